#pragma once
// The catalogue fonts of one subset as the font picker lists them: one row per family,
// 72 high, painted by FontCatalogueDelegate (no widget per row). A row with two or more
// usable variants expands into one line per variant. The rows follow the font service:
// every registration or failure repaints what is in view.

#include <QAbstractListModel>

#include <vector>

#include "app/services/font_service.h"
#include "app/widgets/font_pick_rules.h"

struct SubsetDef;

class FontCatalogueModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 72;
    static constexpr int kVariantHeight = 40;

    explicit FontCatalogueModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void setFonts(const std::vector<const FontEntry*>& fonts);
    void setSubset(const SubsetDef& subset);
    void setCurrentFamily(const QString& family);

    const FontEntry& entry(int row) const { return rows_[size_t(row)].entry; }
    const std::vector<FontPickRules::VariantInfo>& variants(int row) const { return rows_[size_t(row)].variants; }
    bool expandable(int row) const { return variants(row).size() >= 2; }
    bool isExpanded(int row) const { return rows_[size_t(row)].expanded; }
    void toggleExpanded(int row);
    bool isCurrent(int row) const { return entry(row).family == currentFamily_; }

    const SubsetDef& subset() const { return *subset_; }
    // The name the row's preview face is registered under.
    QString familyKey(int row) const;
    int rowHeight(int row) const;

private:
    struct Row {
        FontEntry entry;
        std::vector<FontPickRules::VariantInfo> variants;
        bool expanded = false;
    };
    std::vector<Row> rows_;
    const SubsetDef* subset_;
    QString currentFamily_;
};
