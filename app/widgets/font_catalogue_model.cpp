/*
 * Keeps the rows of one subset and tells the list view how far each change reaches. setFonts
 * replaces the rows through a model reset, a subset change or toggle asks for a new layout, and a
 * font state change only repaints. familyKey and rowHeight are derived from that same state.
 */
#include "app/widgets/font_catalogue_model.h"

#include "app/models/font_subsets.h"

FontCatalogueModel::FontCatalogueModel(QObject* parent)
    : QAbstractListModel(parent), subset_(&fontSubsets().front())
{
    connect(&FontStateNotifier::instance(), &FontStateNotifier::changed, this, [this] {
        if (!rows_.empty())
            emit dataChanged(index(0), index(int(rows_.size()) - 1));
    });
}

int FontCatalogueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant FontCatalogueModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return entry(index.row()).family;
    return {};
}

void FontCatalogueModel::setFonts(const std::vector<const FontEntry*>& fonts)
{
    beginResetModel();
    rows_.clear();
    rows_.reserve(fonts.size());
    // Each entry is copied into its row, so the pointers need to be valid only during this call.
    for (const FontEntry* e : fonts)
        rows_.push_back({*e, FontPickRules::variantList(e->variants), false});
    endResetModel();
}

void FontCatalogueModel::setSubset(const SubsetDef& subset)
{
    // Only the address is kept, so the definition has to outlive the model.
    subset_ = &subset;
    // Rows rebuilt for another subset start collapsed.
    for (Row& r : rows_)
        r.expanded = false;
    if (!rows_.empty())
        emit layoutChanged();
}

void FontCatalogueModel::setCurrentFamily(const QString& family)
{
    currentFamily_ = family;
}

void FontCatalogueModel::toggleExpanded(int row)
{
    if (row < 0 || row >= int(rows_.size()) || !expandable(row))
        return;
    rows_[size_t(row)].expanded = !rows_[size_t(row)].expanded;
    // The flag changes the row's height, so the view must lay its rows out again.
    emit layoutChanged();
}

QString FontCatalogueModel::familyKey(int row) const
{
    const QString& family = entry(row).family;
    return subset_->useMenuPreview ? family + QStringLiteral("_preview") : family;
}

int FontCatalogueModel::rowHeight(int row) const
{
    // An expanded row with three variants is 72 + 3 * 40 = 192 high.
    return kRowHeight + (isExpanded(row) ? int(variants(row).size()) * kVariantHeight : 0);
}
