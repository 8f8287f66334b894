/*
 * Shows the stored favourites as a grid of cards, with a placeholder while the first load runs and
 * separate texts for no favourites at all and none in the chosen size. reload() starts loadInto(),
 * which fetches the records and hands them to install(); that keeps the list and calls redraw(),
 * which picks the view. Choosing a size only redraws from favourites_, while removing a favourite
 * goes through the service and then reloads. generation_ numbers the loads so that only the latest
 * one is installed.
 */
#include "app/screens/favourite_templates_page.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/models/json_read.h"
#include "app/screens/template_use.h"
#include "app/services/favourite_service.h"
#include "app/models/size_classifier.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/size_filter_row.h"
#include "app/widgets/skeleton_shapes.h"
#include "app/widgets/template_card.h"
#include "app/widgets/template_grid.h"

namespace {
QLabel* text(const QString& s, int px, double opacity = 1.0)
{
    auto* l = new QLabel(s);
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPixelSize(px);
    l->setFont(f);
    QColor c = AppTheme::current().colors.onSurface;
    c.setAlphaF(opacity);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
    return l;
}

QWidget* emptyView()
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(BrowseIcons::heartBroken(44, AppTheme::current().colors.onSurfaceVariant));
    icon->setAlignment(Qt::AlignCenter);
    l->addWidget(icon);
    l->addWidget(text(QObject::tr("No favourites yet"), 14));
    // Fainter than the first line, yet 4.5:1 on the page.
    l->addWidget(text(QObject::tr("Tap heart on any template to save it here"), 12, 0.72));
    l->addStretch();
    return w;
}

QCoro::Task<void> loadInto(QPointer<FavouriteTemplatesPage> page, quint64 generation,
                           std::function<void(TemplateRecords, quint64)> install)
{
    TemplateRecords all;
    try {
        auto task = FavouriteService::getAll();
        all = co_await std::move(task);
    } catch (const std::exception&) {
        all.clear(); // an unreadable file reads as no favourites
    }
    // install carries a raw pointer to the page from reload(), so it may be called only after this
    // test.
    if (page)
        install(std::move(all), generation);
}
} // namespace

FavouriteTemplatesPage::FavouriteTemplatesPage(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), sizes_(std::make_unique<SizeClassifier>(SizePolicy::grid()))
{
    setObjectName(QStringLiteral("FavouriteTemplatesPage"));
    if (!options_.sizeLabel.isEmpty())
        sizes_->select(options_.sizeLabel);
    stack_ = new QStackedLayout(this);
    // The order of the addWidget calls fixes the indexes redraw() switches by: 0 placeholder, 1 no
    // favourites, 2 list page.
    stack_->addWidget(SkeletonShapes::favouritesGrid());
    stack_->addWidget(emptyView());
    listPage_ = new QWidget;
    listLayout_ = new QVBoxLayout(listPage_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    rowSlot_ = new QWidget;
    listLayout_->addWidget(rowSlot_);
    grid_ = new TemplateGrid;
    listLayout_->addWidget(grid_, 1);
    emptyForSize_ = text(tr("No favourites for this size"), 13);
    listLayout_->addWidget(emptyForSize_, 1);
    stack_->addWidget(listPage_);
    // The first load starts once the page is up, so it always opens on the placeholder.
    QTimer::singleShot(0, this, &FavouriteTemplatesPage::reload);
}

FavouriteTemplatesPage::~FavouriteTemplatesPage() = default;

void FavouriteTemplatesPage::reload()
{
    // With two quick calls the loads carry 1 and 2. If load 1 ends last, its 1 no longer equals
    // generation_ and its records are ignored.
    const quint64 generation = ++generation_;
    loadInto(QPointer<FavouriteTemplatesPage>(this), generation, [this](TemplateRecords all, quint64 gen) {
        if (gen == generation_) // an older load that ends later is dropped
            install(std::move(all));
    });
}

void FavouriteTemplatesPage::refresh()
{
    sizes_->clearSelection();
    reload();
}

void FavouriteTemplatesPage::install(TemplateRecords all)
{
    // What load() returns under the size lock is kept, not the raw list, and every later redraw
    // starts from it. loaded() is emitted last, when view_ already matches the new list.
    favourites_ = sizes_->load(all, options_.sizeLock);
    redraw();
    emit loaded();
}

void FavouriteTemplatesPage::redraw()
{
    if (favourites_.empty()) {
        view_ = View::empty;
        stack_->setCurrentIndex(1);
        return;
    }
    // The row is built anew on each redraw. A page opened for a fixed size offers no choice, so a
    // blank widget takes the slot.
    auto* row = options_.sizeLabel.isEmpty()
                    ? SizeFilterRow::build(*sizes_, [this](const QString& cls) {
                          sizes_->select(cls);
                          redraw();
                      })
                    : new QWidget;
    listLayout_->replaceWidget(rowSlot_, row);
    // Deleted later and not at once, because redraw() may have been called from a click in this
    // very row, whose code is still running.
    rowSlot_->deleteLater();
    rowSlot_ = row;
    const TemplateRecords shown = sizes_->filter(favourites_);
    view_ = shown.empty() ? View::emptyForSize : View::list;
    grid_->setVisible(!shown.empty());
    emptyForSize_->setVisible(shown.empty());
    const double aspect = SizeClassifier::gridCellAspect(sizes_->dominantAspect(shown));
    // The builder captures its own copy of shown, so an index still finds its record after this
    // function has returned or favourites_ has been replaced.
    grid_->setCells(int(shown.size()), aspect,
                    [this, shown](int index, QSize cell) { return buildCell(index, cell, shown); });
    stack_->setCurrentIndex(2);
}

QWidget* FavouriteTemplatesPage::buildCell(int index, QSize cell, const TemplateRecords& shown)
{
    const TemplateRecord record = shown[size_t(index)];
    TemplateCard::Options o;
    o.imageUrl = Env::fileUrl(jsonread::textForm(jsonread::find(*record, "image_path")));
    o.isFavourite = true;
    o.onFavouriteTap = [this, record] { removeFavourite(record); };
    if (const Json* sub = jsonread::find(*record, "subcategory_id"))
        o.subcategoryId = jsonread::textForm(sub);
    if (const Json* name = jsonread::find(*record, "subcategory_name"))
        o.subcategoryName = jsonread::textForm(name);
    TemplateUsePolicy policy;
    policy.pickMode = options_.pickMode;
    o.onTap = [this, record, policy] { TemplateUse::useTemplate(this, record, policy); };
    // The card is 10 pixels smaller than its cell each way, so 200 by 150 gives 190 by 140. The
    // lower bound keeps a cell of 8 pixels from giving -2.
    return new GlassMoldCard(std::max(1, cell.width() - 10), std::max(1, cell.height() - 10), new TemplateCard(o));
}

void FavouriteTemplatesPage::removeFavourite(TemplateRecord record)
{
    // The page and the record are passed as parameters and not captured: the lambda object dies at
    // the end of this statement, while the coroutine frame keeps its parameters until it finishes.
    [](QPointer<FavouriteTemplatesPage> page, TemplateRecord r) -> QCoro::Task<void> {
        try {
            auto task = FavouriteService::toggle(r);
            co_await std::move(task);
        } catch (const std::exception&) {
            co_return; // the heart stays as it was
        }
        if (page)
            page->reload();
    }(QPointer<FavouriteTemplatesPage>(this), std::move(record));
}
