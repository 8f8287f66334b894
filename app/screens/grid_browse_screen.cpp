/*
 * Loads a list of templates and shows the outcome on one of four stacked pages. reload takes a new
 * generation number and starts GridBrowseLoad, which ends in install or fail; both ignore any
 * number but the current one. install stores the templates and the favourite ids, and redraw turns
 * that state into the size row and the grid. Size choices and favourite changes go through redraw
 * alone, without another load.
 */
#include "app/screens/grid_browse_screen.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/widgets/navigator.h"
#include "app/screens/template_use.h"
#include "app/services/api_cache_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/favourite_service.h"
#include "app/services/network_error_handler.h"
#include "app/models/browse_records.h"
#include "app/widgets/reported_task.h"
#include "app/models/size_classifier.h"
#include "app/models/template_gate.h"
#include "app/widgets/browse_state_views.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/pull_refresh.h"
#include "app/screens/search_box.h"
#include "app/widgets/size_filter_row.h"
#include "app/widgets/staggered_item.h"
#include "app/widgets/template_grid.h"

using Json = nlohmann::ordered_json;

// The load of one generation: the templates and the favourites together.
struct GridBrowseLoad {
    // The screen may be destroyed while the replies are pending, so it is held by a QPointer and
    // checked again after the awaits.
    static QCoro::Task<void> run(QPointer<GridBrowseScreen> screen, quint64 generation)
    {
        Json reply;
        TemplateRecords favourites;
        try {
            // QCoro tasks start when they are called, so creating both before awaiting either lets
            // the two loads overlap.
            auto templates = screen->fetchTemplates();
            auto favs = FavouriteService::getAll();
            reply = co_await std::move(templates);
            favourites = co_await std::move(favs);
        } catch (const std::exception& e) {
            if (Navigator::holderShown(screen))
                screen->fail(generation, NetworkErrorHandler::friendly(e));
            co_return;
        }
        if (!Navigator::holderShown(screen))
            co_return;
        // A reply can arrive and still report failure, which ends in the failure view just as an
        // exception does.
        if (!endpoint::statusTrue(reply)) {
            screen->fail(generation, BrowseRecords::messageOr(reply, QObject::tr("Failed to load")));
            co_return;
        }
        screen->install(generation, reply, std::move(favourites));
    }
};

GridBrowseScreen::GridBrowseScreen(Setup setup, SizePolicy policy, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), sizes_(std::make_unique<SizeClassifier>(std::move(policy))),
      stagger_(std::make_unique<StaggerPlan>())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(BrowseStateViews::topBar(this, setup_.title, setup_.titleAction));
    // The order of adding sets the indexes showPage uses: 0 skeleton, 1 failure, 2 empty, 3 list.
    stack_ = new QStackedLayout;
    column->addLayout(stack_, 1);
    stack_->addWidget(setup_.skeleton());
    failureSlot_ = new QWidget;
    stack_->addWidget(failureSlot_);
    stack_->addWidget(BrowseStateViews::empty(BrowseIcons::Line::folder, setup_.emptyText));
    listPage_ = new QWidget;
    listLayout_ = new QVBoxLayout(listPage_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    listLayout_->setSpacing(0);
    if (setup_.searchBox)
        listLayout_->addWidget(new SearchBox(QObject::tr("Search templates, categories..."), QMargins(12, 6, 12, 6)), 0,
                               Qt::AlignHCenter);
    // Only a placeholder: redraw swaps it for the real row or for a spacer.
    rowSlot_ = new QWidget;
    listLayout_->addWidget(rowSlot_);
    grid_ = new TemplateGrid;
    grid_->setSpacedLayout(true);
    listLayout_->addWidget(grid_, 1);
    emptyForSize_ = BrowseStateViews::centredText(QObject::tr("No templates for this size"), 13);
    listLayout_->addWidget(emptyForSize_, 1);
    stack_->addWidget(listPage_);
    PullRefresh::attach(grid_, this, [this] { refresh(); });
}

GridBrowseScreen::~GridBrowseScreen() = default;

void GridBrowseScreen::start()
{
    // Called from a subclass constructor, so the load waits for the event loop, when the object is
    // complete and its overrides can be called.
    QTimer::singleShot(0, this, &GridBrowseScreen::reload);
}

void GridBrowseScreen::showPage(int index)
{
    stack_->setCurrentIndex(index);
}

void GridBrowseScreen::reload()
{
    // If load 1 is pending when load 2 starts, generation_ is 2 and the outcome of load 1 no
    // longer matches.
    const quint64 generation = ++generation_;
    view_ = View::loading;
    message_.clear();
    showPage(0);
    runReported(GridBrowseLoad::run(QPointer<GridBrowseScreen>(this), generation), this, "GridBrowseScreen");
}

void GridBrowseScreen::refresh()
{
    sizes_->clearSelection();
    // Set before the wait so that a redraw from a late favourite change returns early and the
    // skeleton stays up.
    view_ = View::loading;
    showPage(0);
    // The lambda object is gone after this statement, while the coroutine may still be suspended.
    // Passing the pointer as a parameter keeps it in the coroutine's own frame; a capture would
    // dangle.
    [](QPointer<GridBrowseScreen> self) -> QCoro::Task<void> {
        auto check = ApiCacheService::instance().invalidateAll();
        co_await std::move(check);
        if (Navigator::holderShown(self))
            self->reload();
    }(QPointer<GridBrowseScreen>(this));
}

void GridBrowseScreen::fail(quint64 generation, const QString& message)
{
    if (generation != generation_)
        return; // a newer load decides
    view_ = View::failure;
    message_ = message;
    auto* view = BrowseStateViews::failure(message, [this] { reload(); });
    BrowseStateViews::swapPage(stack_, failureSlot_, view);
    emit loaded();
}

void GridBrowseScreen::install(quint64 generation, const Json& reply, TemplateRecords favourites)
{
    if (generation != generation_)
        return; // a newer load decides
    const TemplateRecords gated = TemplateGate::playableTemplates(BrowseRecords::listOf(reply, "templates"));
    // The subclass filter runs after the gate and before the size classifier, so sizes are worked
    // out from listed templates only.
    templates_ = sizes_->load(keep(gated), setup_.lock);
    favouriteIds_ = BrowseRecords::idTexts(favourites);
    // Has to leave loading here, or redraw would return at once; redraw then corrects it to empty
    // or emptyForSize where needed.
    view_ = View::list;
    redraw();
    emit loaded();
}

bool GridBrowseScreen::isFavourite(const TemplateRecord& record) const
{
    return favouriteIds_.count(BrowseRecords::text(*record, "id")) > 0;
}

void GridBrowseScreen::redraw()
{
    if (view_ == View::loading || view_ == View::failure)
        return;
    // Nothing loaded at all gets its own page. A size without matches stays on the list page, so
    // the row remains there to pick another.
    if (templates_.empty()) {
        view_ = View::empty;
        showPage(2);
        return;
    }
    QWidget* row = setup_.sizeRow ? SizeFilterRow::build(*sizes_, [this](const QString& cls) {
        sizes_->select(cls);
        redraw();
    }) : new QWidget;
    if (!setup_.sizeRow)
        row->setFixedHeight(8);
    listLayout_->replaceWidget(rowSlot_, row);
    // redraw may be running inside a callback of this very row, so its deletion waits for the
    // event loop.
    rowSlot_->deleteLater();
    rowSlot_ = row;
    const TemplateRecords shown = setup_.sizeRow ? sizes_->filter(templates_) : templates_;
    view_ = shown.empty() ? View::emptyForSize : View::list;
    grid_->setVisible(!shown.empty());
    emptyForSize_->setVisible(shown.empty());
    stagger_->reset();
    // The cell shape follows the templates shown, so choosing another size can change it.
    const double aspect = SizeClassifier::gridCellAspect(sizes_->dominantAspect(shown));
    // The lambda owns a copy of shown, so an index still fits its list if templates_ is replaced
    // before a cell is built.
    grid_->setCells(int(shown.size()), aspect,
                    [this, shown](int index, QSize cell) { return buildCell(index, cell, shown); });
    showPage(3);
}

QWidget* GridBrowseScreen::buildCell(int index, QSize cell, const TemplateRecords& shown)
{
    // The card is 10 pixels smaller than its cell each way, but at least 1: a 180 by 270 cell
    // gives 170 by 260.
    auto* card = new GlassMoldCard(std::max(1, cell.width() - 10), std::max(1, cell.height() - 10),
                                   new TemplateCard(cardFor(shown[size_t(index)])));
    const int delay = stagger_->delayMs(index, TemplateGrid::columnsFor(grid_->viewport()->width()), grid_->buildPass());
    // A negative delay means the card goes in directly, without the StaggeredItem wrapper.
    if (delay < 0)
        return card;
    return new StaggeredItem(delay, card);
}

void GridBrowseScreen::toggleFavourite(TemplateRecord record)
{
    // The set is changed locally and redrawn, so the hearts follow through isFavourite without a
    // new load.
    TemplateUse::toggleFavourite(this, std::move(record), [this](const QString& id, bool now) {
        if (now)
            favouriteIds_.insert(id);
        else
            favouriteIds_.erase(id);
        redraw();
    });
}
