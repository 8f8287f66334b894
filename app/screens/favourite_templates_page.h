#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/utils/template_record.h"

class QStackedLayout;
class QVBoxLayout;
class SizeClassifier;
class TemplateGrid;

struct FavouritesPageOptions {
    QString sizeLabel;             // not empty: the first selection, and no size row
    bool pickMode = false;
    std::optional<QSize> sizeLock; // only favourites of exactly this size
};

// The grid of the user's favourite templates: a heart removes one, a tap uses it. The
// template picker opens it with its size class, pick mode and project size.
class FavouriteTemplatesPage : public QWidget {
    Q_OBJECT
public:
    using Options = FavouritesPageOptions;
    explicit FavouriteTemplatesPage(Options options = {}, QWidget* parent = nullptr);
    ~FavouriteTemplatesPage() override;

    enum class View { loading, empty, list, emptyForSize };
    View view() const { return view_; }
    const TemplateRecords& favourites() const { return favourites_; }
    const SizeClassifier& sizes() const { return *sizes_; }
    TemplateGrid* grid() const { return grid_; }

    // Loads the favourites again (the skeleton is shown only before the first load).
    void reload();
    // Empties the size selection and reloads, as pulling the grid down does.
    void refresh();

signals:
    void loaded();

private:
    void install(TemplateRecords favourites);
    void redraw();
    void removeFavourite(TemplateRecord record);
    QWidget* buildCell(int index, QSize cell, const TemplateRecords& shown);

    Options options_;
    std::unique_ptr<SizeClassifier> sizes_;
    TemplateRecords favourites_;
    View view_ = View::loading;
    QStackedLayout* stack_ = nullptr;
    QWidget* listPage_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QWidget* rowSlot_ = nullptr;
    QWidget* emptyForSize_ = nullptr;
    TemplateGrid* grid_ = nullptr;
    quint64 generation_ = 0;
};
