#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "app/utils/template_record.h"
#include "app/widgets/template_card.h"

class QStackedLayout;
class QVBoxLayout;
class SizeClassifier;
class StaggerPlan;
class TemplateGrid;
struct SizePolicy;

// The frame of the screens that list one reply's templates in a staggered grid (a
// subcategory, the free templates): loading grid, failure view with "Retry", empty
// view, then an optional search box, the size row and the grid under pull-to-refresh.
// Templates and favourites load together; every load carries a generation number, so
// a reply that ends after a newer load started is dropped.
class GridBrowseScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { loading, failure, empty, list, emptyForSize };
    struct Setup {
        QString title;
        QWidget* titleAction = nullptr;
        bool searchBox = false;
        bool sizeRow = true;
        QString emptyText;
        std::function<QWidget*()> skeleton;
        std::optional<QSize> lock;
    };

    ~GridBrowseScreen() override;

    View view() const { return view_; }
    QString message() const { return message_; }
    const TemplateRecords& templates() const { return templates_; }
    const std::set<QString>& favouriteIds() const { return favouriteIds_; }
    const SizeClassifier& sizes() const { return *sizes_; }
    TemplateGrid* grid() const { return grid_; }
    QWidget* sizeRow() const { return rowSlot_; }

    // Loads again (the loading grid shows meanwhile).
    void reload();
    // Empties the size selection, lets the catalogue cache check its version, reloads.
    void refresh();
    // Redraws from the loaded state (cards follow favourites and assign state).
    void redraw();

signals:
    void loaded();

protected:
    GridBrowseScreen(Setup setup, SizePolicy policy, QWidget* parent);
    // Starts the first load once the screen is up.
    void start();

    virtual QCoro::Task<nlohmann::ordered_json> fetchTemplates() = 0;
    // The gated templates this screen lists.
    virtual TemplateRecords keep(TemplateRecords gated) { return gated; }
    virtual TemplateCard::Options cardFor(const TemplateRecord& record) = 0;

    // Heart: waits for the favourites file, then redraws the heart.
    void toggleFavourite(TemplateRecord record);
    bool isFavourite(const TemplateRecord& record) const;

private:
    friend struct GridBrowseLoad;
    void install(quint64 generation, const nlohmann::ordered_json& reply, TemplateRecords favourites);
    void fail(quint64 generation, const QString& message);
    QWidget* buildCell(int index, QSize cell, const TemplateRecords& shown);
    void showPage(int index);

    Setup setup_;
    std::unique_ptr<SizeClassifier> sizes_;
    std::unique_ptr<StaggerPlan> stagger_;
    TemplateRecords templates_;
    std::set<QString> favouriteIds_;
    View view_ = View::loading;
    QString message_;
    quint64 generation_ = 0;
    QStackedLayout* stack_ = nullptr;
    QWidget* failureSlot_ = nullptr;
    QWidget* listPage_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QWidget* rowSlot_ = nullptr;
    QWidget* emptyForSize_ = nullptr;
    TemplateGrid* grid_ = nullptr;
};
