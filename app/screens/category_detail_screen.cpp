/*
 * Shows one category as a vertical list of its subcategories, each a header over a horizontal
 * strip of template cards. The loads in CategoryLoads fetch a reply and pass its templates to
 * process(), which groups them by subcategory and calls redraw(); redraw() decides which sections
 * are listed, and buildVisibleSections() creates widgets just for those near the viewport. Each
 * reload() or refresh() raises generation_, and a template reply carrying an older number is
 * dropped. When an assign controller is given, hearts and template use give way to checkboxes that
 * toggle what is allowed, and the controller's changed signal redraws the list.
 */
#include "app/screens/category_detail_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/config/responsive.h"
#include "app/widgets/navigator.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/template_use.h"
#include "app/services/agency_assign_controller.h"
#include "app/services/api_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/favourite_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/user_roles.h"
#include "app/models/browse_records.h"
#include "app/models/size_classifier.h"
#include "app/models/template_gate.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/browse_state_views.h"
#include "app/widgets/desktop_scroll_wrapper.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/h_scroll_strip.h"
#include "app/widgets/pull_refresh.h"
#include "app/screens/search_box.h"
#include "app/widgets/size_filter_row.h"
#include "app/widgets/skeleton_shapes.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/template_card.h"

using Json = nlohmann::ordered_json;

namespace {
// Both figures enter the section height, which must add up the same way in relayoutSections() and
// buildVisibleSections(). With a strip of 170 a section takes 46 + 170 + 34 + 10 = 260 pixels, of
// which the last 10 are the gap left below it.
constexpr int kCategoryHeaderHeight = 46;
constexpr int kCategorySectionGap = 10;
constexpr int kCategoryMaxWidth = 1400;

// Turns a kind such as "category", "subcategory", "home_sub" or "template" into the string passed
// to the controller's toggle() and isBusy() next to an id. The kind tells apart equal ids of
// different things, and "home_sub" keeps the star's busy state separate from the checkbox of the
// same subcategory.
QString categoryKind(const char* kind)
{
    return QString::fromLatin1(kind);
}
} // namespace

// The loads of the screen; each checks the screen is still shown after every wait and
// drops its answer when a newer load started meanwhile.
struct CategoryLoads {
    // Takes no generation, since the favourites don't depend on which template load is current. If
    // they arrive while the skeleton is up, redraw() returns at once and the ids wait in
    // favouriteIds_ until process() draws the list.
    static QCoro::Task<void> favourites(QPointer<CategoryDetailScreen> screen)
    {
        try {
            auto task = FavouriteService::getAll();
            const TemplateRecords all = co_await std::move(task);
            if (Navigator::holderShown(screen)) {
                screen->favouriteIds_ = BrowseRecords::idTexts(all);
                screen->redraw();
            }
        } catch (const std::exception&) {
            // unreadable favourites leave the hearts as they were
        }
    }

    // The id is copied before the first wait, while the screen is certain to exist; after a wait
    // the pointer may be null and has to be checked again.
    static QCoro::Task<void> first(QPointer<CategoryDetailScreen> screen, quint64 generation)
    {
        const qint64 id = screen->args_.categoryId;
        // Set through the pointer given to the cache service, and it stays valid across the wait
        // because it lives in the coroutine's frame. Reporters take the direct call, so for them
        // it remains false and no update() follows.
        bool stored = false;
        Json reply;
        try {
            if (AuthService::instance().roles().isReporter()) {
                auto direct = AuthService::instance().getTemplatesByCategoryPublic(id);
                reply = co_await std::move(direct);
            } else {
                auto cached = ApiCacheService::instance().getTemplatesByCategory(id, &stored);
                reply = co_await std::move(cached);
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "CategoryDetailScreen._loadData error: " << e.what();
            if (Navigator::holderShown(screen) && generation == screen->generation_)
                screen->showFailure(NetworkErrorHandler::friendly(e));
            co_return;
        }
        // Checked before the status is looked at, so that a late failure can't replace what a
        // newer load has already put on screen.
        if (!Navigator::holderShown(screen) || generation != screen->generation_)
            co_return;
        if (!endpoint::statusTrue(reply)) {
            screen->showFailure(BrowseRecords::messageOr(reply, QObject::tr("Failed to load templates")));
            co_return;
        }
        screen->process(BrowseRecords::listOf(reply, "templates"));
        // Emitted after process(), so a listener finds the groups and the listed sections filled.
        // The background update() starts afterwards and reports its own end through
        // updateFinished().
        emit screen->loaded();
        if (stored)
            update(screen, generation);
    }

    // A stored reply is compared with the backend and replaced when it changed; the
    // refresh goes past both stored copies.
    static QCoro::Task<void> update(QPointer<CategoryDetailScreen> screen, quint64 generation)
    {
        const qint64 id = screen->args_.categoryId;
        // Updating from the check on: what is shown may still change until it answers.
        screen->updating_ = true;
        try {
            auto check = ApiCacheService::instance().checkCategoryNeedsUpdate(id);
            const bool needed = co_await std::move(check);
            if (!needed || !Navigator::holderShown(screen) || generation != screen->generation_) {
                // The branch is also reached when the screen still exists but is not the one
                // shown, so the pointer is tested by itself before the flag is cleared and the
                // signal sent.
                if (screen) {
                    screen->updating_ = false;
                    emit screen->updateFinished();
                }
                co_return;
            }
            // The bar appears once the check has said the stored reply is outdated; an unchanged
            // category shows no sign of the check.
            screen->updateBar_->show();
            auto fresh = ApiCacheService::instance().refreshCategoryTemplates(id);
            const Json reply = co_await std::move(fresh);
            if (!Navigator::holderShown(screen))
                co_return;
            // An unsuccessful reply is passed over without showFailure(), because the stored
            // templates are still on screen and usable.
            if (generation == screen->generation_ && endpoint::statusTrue(reply))
                screen->process(BrowseRecords::listOf(reply, "templates"));
        } catch (const std::exception&) {
            // the shown content stays as it was
        }
        if (!Navigator::holderShown(screen))
            co_return;
        screen->updating_ = false;
        screen->updateBar_->hide();
        emit screen->updateFinished();
    }

    // The order matters: the caches are emptied first so that the following read can't return the
    // old reply, and the favourites are awaited before the templates so that the list is drawn
    // once with fresh hearts. No stored flag is passed, so no update() follows.
    static QCoro::Task<void> refresh(QPointer<CategoryDetailScreen> screen, quint64 generation)
    {
        const qint64 id = screen->args_.categoryId;
        auto invalidate = ApiCacheService::instance().invalidateAll();
        co_await std::move(invalidate);
        auto favs = favourites(screen);
        co_await std::move(favs);
        if (!Navigator::holderShown(screen) || generation != screen->generation_)
            co_return;
        Json reply;
        try {
            auto cached = ApiCacheService::instance().getTemplatesByCategory(id);
            reply = co_await std::move(cached);
        } catch (const std::exception& e) {
            if (Navigator::holderShown(screen) && generation == screen->generation_)
                screen->showFailure(NetworkErrorHandler::friendly(e));
            co_return;
        }
        if (!Navigator::holderShown(screen) || generation != screen->generation_)
            co_return;
        if (!endpoint::statusTrue(reply)) {
            screen->showFailure(QObject::tr("Failed to load"));
            co_return;
        }
        screen->process(BrowseRecords::listOf(reply, "templates"));
        emit screen->loaded();
    }
};

// The pages go into stack_ in a fixed order that the rest of the class addresses by number: 0
// skeleton, 1 failure, 2 no subcategories, 3 list. Adding or moving a page means changing the
// setCurrentIndex() calls as well.
CategoryDetailScreen::CategoryDetailScreen(Args args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), sizes_(std::make_unique<SizeClassifier>(SizePolicy::grid()))
{
    setObjectName(QStringLiteral("CategoryDetailScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (args_.assign) {
        wholeCategory_ = new QToolButton;
        wholeCategory_->setObjectName(QStringLiteral("wholeCategoryAction"));
        wholeCategory_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        wholeCategory_->setText(tr("Whole category"));
        wholeCategory_->setAutoRaise(true);
        // The target state is read from the controller at the time of the click, not when the
        // button was made. The test for null covers a controller destroyed before this screen.
        connect(wholeCategory_, &QToolButton::clicked, this, [this] {
            if (args_.assign)
                args_.assign->toggle(categoryKind("category"), args_.categoryId,
                                 !args_.assign->isCategoryAllowed(args_.categoryId));
        });
        // The cards and headers capture their selected state when they are built, so a change in
        // the controller is shown by building them anew through redraw().
        connect(args_.assign, &AgencyAssignController::changed, this, [this] {
            updateWholeCategory();
            redraw();
        });
        updateWholeCategory();
    }
    column->addWidget(BrowseStateViews::topBar(this, args_.categoryName, wholeCategory_));
    stack_ = new QStackedLayout;
    column->addLayout(stack_, 1);
    stack_->addWidget(SkeletonShapes::categorySections());
    failureSlot_ = new QWidget;
    stack_->addWidget(failureSlot_);
    stack_->addWidget(BrowseStateViews::empty(BrowseIcons::Line::folder, tr("No subcategories")));
    auto* listPage = new QWidget;
    listColumn_ = new QVBoxLayout(listPage);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(0);
    if (!args_.assign)
        listColumn_->addWidget(new SearchBox(tr("Search templates, categories..."), QMargins(12, 6, 12, 6)), 0,
                               Qt::AlignHCenter);
    // An empty placeholder that holds the place of the size filter; redraw() replaces it with the
    // real row, or with another empty widget.
    rowSlot_ = new QWidget;
    listColumn_->addWidget(rowSlot_);
    updateBar_ = new QProgressBar;
    updateBar_->setObjectName(QStringLiteral("categoryUpdateBar"));
    // A range of 0 to 0 makes Qt show a moving busy bar without a percentage.
    updateBar_->setRange(0, 0);
    updateBar_->setTextVisible(false);
    updateBar_->setFixedHeight(2);
    updateBar_->hide();
    listColumn_->addWidget(updateBar_);
    list_ = new QScrollArea;
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas has no layout: relayoutSections() sets its size and each section is placed by
    // coordinates. Letting the scroll area resize it would override the height that makes the list
    // scroll.
    list_->setWidgetResizable(false);
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("categoryCanvas"));
    canvas_->setStyleSheet(QStringLiteral("#categoryCanvas { background: transparent; }"));
    list_->setWidget(canvas_);
    list_->viewport()->installEventFilter(this);
    // Scrolling is what brings further sections into range, so each move of the bar builds those
    // that are still missing.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildVisibleSections(); });
    listColumn_->addWidget(list_, 1);
    stack_->addWidget(listPage);
    PullRefresh::attach(list_, this, [this] { refresh(); });
    // The first load waits for the event loop, so the code that creates the screen can show it and
    // connect to loaded() first. With the screen as context, the call is dropped if it is
    // destroyed before then.
    QTimer::singleShot(0, this, &CategoryDetailScreen::reload);
}

// Defined here, where SizeClassifier is a complete type, as the unique_ptr in sizes_ needs for
// deleting it.
CategoryDetailScreen::~CategoryDetailScreen() = default;

// Keeps the groups and the size selection and may be answered from the cache, unlike refresh().
// Favourites and templates load side by side, and either may finish first.
void CategoryDetailScreen::reload()
{
    const quint64 generation = ++generation_;
    view_ = View::loading;
    message_.clear();
    stack_->setCurrentIndex(0);
    CategoryLoads::favourites(QPointer<CategoryDetailScreen>(this));
    CategoryLoads::first(QPointer<CategoryDetailScreen>(this), generation);
}

// Used by the pull gesture and by the retry of the failure page. A size chosen by the user is
// cleared, while one that follows from a locked width and height is kept.
void CategoryDetailScreen::refresh()
{
    const quint64 generation = ++generation_;
    ApiCacheService::instance().invalidateCategoryMemory(args_.categoryId);
    groups_.clear();
    sizes_->load({});
    if (!(args_.lockWidth && args_.lockHeight))
        sizes_->clearSelection();
    view_ = View::loading;
    message_.clear();
    stack_->setCurrentIndex(0);
    CategoryLoads::refresh(QPointer<CategoryDetailScreen>(this), generation);
}

// Also emits loaded(), so that signal means a load has ended, not that it succeeded; view_ and
// message_ tell which.
void CategoryDetailScreen::showFailure(const QString& message)
{
    view_ = View::failure;
    message_ = message;
    auto* view = BrowseStateViews::failure(message, [this] { refresh(); });
    BrowseStateViews::swapPage(stack_, failureSlot_, view);
    emit loaded();
}

// Unplayable templates are removed before the classifier sees them, so they don't influence the
// size row. A template whose subcategory is absent from args_.subcategories is grouped but not
// displayed, because redraw() walks that list.
void CategoryDetailScreen::process(const TemplateRecords& templates)
{
    const TemplateRecords playable = sizes_->load(TemplateGate::playableTemplates(templates));
    std::map<qint64, TemplateRecords> groups;
    for (const TemplateRecord& r : playable)
        groups[BrowseRecords::idOf(*r, "subcategory_id")].push_back(r);
    groups_ = std::move(groups);
    // A locked size is turned into the class to filter by: 1080 by 1080 gives 1:1, and 864 by 1080
    // gives 4:5. Apart from squares the match is on exact pixels, so 1920 by 1080 selects nothing
    // here and leaves the selection as it was.
    if (args_.lockWidth && args_.lockHeight) {
        const int w = *args_.lockWidth, h = *args_.lockHeight;
        if (w == h)
            sizes_->select(QStringLiteral("1:1"));
        else if (w == 1280 && h == 720)
            sizes_->select(QStringLiteral("16:9"));
        else if (w == 720 && h == 1280)
            sizes_->select(QStringLiteral("9:16"));
        else if (w == 864 && h == 1080)
            sizes_->select(QStringLiteral("4:5"));
    }
    view_ = View::list;
    redraw();
}

bool CategoryDetailScreen::sizeRowShown() const
{
    return !(args_.lockWidth && args_.lockHeight) && sizes_->rowShown();
}

void CategoryDetailScreen::selectSize(const QString& sizeClass)
{
    sizes_->select(sizeClass);
    redraw();
}

// An unknown subcategory gives an empty list, the same as one whose templates are all filtered
// out.
TemplateRecords CategoryDetailScreen::sectionTemplates(qint64 subcategoryId) const
{
    auto it = groups_.find(subcategoryId);
    return it == groups_.end() ? TemplateRecords{} : sizes_->filter(it->second);
}

std::vector<qint64> CategoryDetailScreen::listedSections() const
{
    std::vector<qint64> ids;
    for (const TemplateRecord& sub : listed_)
        ids.push_back(BrowseRecords::idOf(*sub));
    return ids;
}

int CategoryDetailScreen::stripHeight() const
{
    const int w = list_->viewport()->width();
    return w >= 1600 ? 200 : w >= 1200 ? 180 : 170;
}

// Does nothing while loading or after a failure, so late favourites or controller changes can't
// bring the list forward. Otherwise the size row, the listed sections and the widgets are all
// rebuilt from the current state.
void CategoryDetailScreen::redraw()
{
    if (view_ != View::list && view_ != View::noSubcategories)
        return;
    if (args_.subcategories.empty()) {
        view_ = View::noSubcategories;
        stack_->setCurrentIndex(2);
        return;
    }
    QWidget* row = sizeRowShown() ? SizeFilterRow::build(*sizes_, [this](const QString& cls) { selectSize(cls); })
                                  : new QWidget;
    if (!sizeRowShown())
        row->setFixedHeight(0);
    listColumn_->replaceWidget(rowSlot_, row);
    // Deleted later and not at once, because selectSize() is called from this very row, which must
    // outlive its own click handler.
    rowSlot_->deleteLater();
    rowSlot_ = row;
    listed_.clear();
    for (const TemplateRecord& sub : args_.subcategories) {
        // With a selection, a section left with no template of its class is left out.
        if (!sizes_->selection().isEmpty() && sectionTemplates(BrowseRecords::idOf(*sub)).empty())
            continue;
        listed_.push_back(sub);
    }
    // built_ is keyed by position in listed_, so widgets of the former list would stand for the
    // wrong subcategories once the list has changed.
    for (auto& [i, w] : built_)
        delete w;
    built_.clear();
    stack_->setCurrentIndex(3);
    relayoutSections();
}

void CategoryDetailScreen::relayoutSections()
{
    const int sectionHeight = kCategoryHeaderHeight + stripHeight() + 34 + kCategorySectionGap;
    const int w = list_->viewport()->width();
    // At least as tall as the viewport. Five sections of 260 need 5 * 260 + 24 = 1324 pixels.
    canvas_->resize(w, std::max(list_->viewport()->height(), int(listed_.size()) * sectionHeight + 24));
    const int width = std::min(w, kCategoryMaxWidth);
    // Centres the content once the cap applies: a viewport of 1600 gives a width of 1400 and a
    // left margin of 100.
    const int left = (w - width) / 2;
    for (auto& [i, section] : built_)
        section->setGeometry(left, i * sectionHeight, width, sectionHeight - kCategorySectionGap);
    buildVisibleSections();
}

// Skips sections that lie wholly more than kBuildAhead above or below the viewport and those
// already built. Built sections are kept when they scroll away, until redraw() or a resize deletes
// them.
void CategoryDetailScreen::buildVisibleSections()
{
    const int h = stripHeight();
    const int sectionHeight = kCategoryHeaderHeight + h + 34 + kCategorySectionGap;
    const int top = list_->verticalScrollBar()->value() - kBuildAhead;
    const int bottom = list_->verticalScrollBar()->value() + list_->viewport()->height() + kBuildAhead;
    const int w = list_->viewport()->width();
    const int width = std::min(w, kCategoryMaxWidth);
    for (int i = 0; i < int(listed_.size()); ++i) {
        const int y = i * sectionHeight;
        if (y + sectionHeight < top || y > bottom || built_.count(i))
            continue;
        const qint64 id = BrowseRecords::idOf(*listed_[size_t(i)]);
        QWidget* section = buildSection(listed_[size_t(i)], sectionTemplates(id), h);
        section->setParent(canvas_);
        section->setGeometry((w - width) / 2, y, width, sectionHeight - kCategorySectionGap);
        // Needed because a child added to a parent that is already visible stays hidden until it
        // is shown.
        section->show();
        built_[i] = section;
    }
}

// Returns null for a subcategory that is filtered out and also for one not yet scrolled into
// range.
QWidget* CategoryDetailScreen::sectionWidget(qint64 subcategoryId) const
{
    for (const auto& [i, w] : built_)
        if (BrowseRecords::idOf(*listed_[size_t(i)]) == subcategoryId)
            return w;
    return nullptr;
}

QWidget* CategoryDetailScreen::buildSection(const TemplateRecord& subcategory, const TemplateRecords& shown,
                                            int stripHeight)
{
    const qint64 id = BrowseRecords::idOf(*subcategory);
    const QString name = BrowseRecords::text(*subcategory, "name");
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("categorySection"));
    section->setProperty("subcategoryId", id);
    auto* l = new QVBoxLayout(section);
    const int side = Responsive::gridSpacing(list_->viewport()->width());
    l->setContentsMargins(side, 0, side, 0);
    l->setSpacing(0);
    l->addWidget(sectionHeader(id, name, int(shown.size())));
    if (shown.empty()) {
        auto* none = BrowseStateViews::centredText(tr("No templates"), 13, 0.6);
        // As tall as a filled strip, since all sections are placed at equal steps.
        none->setFixedHeight(stripHeight + 34);
        l->addWidget(none);
        return section;
    }
    std::vector<QWidget*> cards;
    for (const TemplateRecord& r : shown)
        cards.push_back(templateCard(r, id, name, stripHeight - 8));
    const ThemeColors& c = AppTheme::current().colors;
    auto* strip = new HScrollStrip(std::move(cards), -1, c.onSurface, c.surfaceContainerHigh);
    strip->setFixedHeight(stripHeight + 34);
    l->addWidget(strip);
    return section;
}

QWidget* CategoryDetailScreen::sectionHeader(qint64 id, const QString& name, int count)
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* content = new QWidget;
    content->setFixedHeight(kCategoryHeaderHeight);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    if (args_.assign) {
        QPointer<AgencyAssignController> assign = args_.assign;
        const bool wholeCategory = assign->isCategoryAllowed(args_.categoryId);
        const bool subBusy = assign->isBusy(categoryKind("subcategory"), id);
        // A subcategory counts as activated when the whole category is allowed, even if it isn't
        // allowed by itself. In that case the box shows a lock and is disabled, so it can't be
        // switched off singly; a running request takes precedence and shows the refresh icon.
        const bool activated = wholeCategory || assign->isSubAllowed(id);
        auto* box = new QToolButton;
        box->setObjectName(QStringLiteral("subCheckbox"));
        box->setAutoRaise(true);
        box->setIconSize(QSize(22, 22));
        box->setIcon(QIcon(subBusy       ? BrowseIcons::line(BrowseIcons::Line::refresh, 22, c.outline)
                           : wholeCategory ? BrowseIcons::lock(22, c.primary)
                                           : BrowseIcons::line(assign->isSubAllowed(id) ? BrowseIcons::Line::boxTicked
                                                                                        : BrowseIcons::Line::boxEmpty,
                                                               22, activated ? c.primary : c.outline)));
        box->setEnabled(!subBusy && !wholeCategory);
        connect(box, &QToolButton::clicked, this, [assign, id, activated] {
            if (assign)
                assign->toggle(categoryKind("subcategory"), id, !activated);
        });
        row->addWidget(box);
        const bool homeBusy = assign->isBusy(categoryKind("home_sub"), id);
        const bool onHome = assign->isHomeSub(id);
        auto* star = new QToolButton;
        star->setObjectName(QStringLiteral("subHomeStar"));
        star->setAutoRaise(true);
        star->setIconSize(QSize(22, 22));
        star->setIcon(QIcon(homeBusy ? BrowseIcons::line(BrowseIcons::Line::refresh, 22, c.outline)
                                     : BrowseIcons::line(onHome ? BrowseIcons::Line::house : BrowseIcons::Line::houseOutline,
                                                         22, onHome ? c.primary : c.outline)));
        star->setToolTip(onHome ? tr("Showing on home") : tr("Show on reporter home"));
        // Unlike the checkbox, the star stays usable when the whole category is allowed; only its
        // own running request disables it.
        star->setEnabled(!homeBusy);
        connect(star, &QToolButton::clicked, this, [assign, id, onHome] {
            if (assign)
                assign->toggle(categoryKind("home_sub"), id, !onHome);
        });
        row->addWidget(star);
    }
    auto* header = BrowseStateViews::sectionHeader(BrowseIcons::Line::sparkle, name, count);
    row->addWidget(header, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(BrowseIcons::chevron(18, c.onSurfaceVariant, true));
    row->addWidget(chevron);
    return new TapArea(content, [this, id, name] { openSubcategory(id, name); });
}

QWidget* CategoryDetailScreen::templateCard(const TemplateRecord& record, qint64 subId, const QString& subName,
                                            int cardHeight)
{
    TemplateCard::Options o;
    o.imageUrl = Env::fileUrl(BrowseRecords::text(*record, "image_path"));
    if (args_.assign) {
        AgencyAssignController* assign = args_.assign.data();
        const qint64 t = BrowseRecords::text(*record, "id").toLongLong();
        // Permission is inherited downwards: a template under an allowed category or subcategory
        // is shown as selected and locked, whatever its own entry says.
        const bool locked = assign->isCategoryAllowed(args_.categoryId) || assign->isSubAllowed(subId);
        const bool selected = locked || assign->isTemplateAllowed(t);
        o.assignSelected = selected;
        o.assignLocked = locked;
        o.assignBusy = assign->isBusy(categoryKind("template"), t);
        QPointer<AgencyAssignController> guard(assign);
        o.onAssignTap = [guard, t, selected] {
            // Busy is asked again at the tap, as a request may have started since the card was
            // built.
            if (guard && !guard->isBusy(categoryKind("template"), t))
                guard->toggle(categoryKind("template"), t, !selected);
        };
    } else {
        o.isFavourite = favouriteIds_.count(BrowseRecords::text(*record, "id")) > 0;
        o.onFavouriteTap = [this, record] { toggleFavourite(record); };
        o.subcategoryId = QString::number(subId);
        o.subcategoryName = subName;
        TemplateUsePolicy policy;
        policy.pickMode = args_.pickMode;
        o.onTap = [this, record, policy] { TemplateUse::useTemplate(this, record, policy); };
    }
    const double aspect = sizes_->aspectOf(record);
    // Keeps extreme formats usable. At a card height of 162, a 16:9 template would be 288 wide and
    // is cut to 280, 9:16 would be about 91 and is widened to 120, and a square stays at 162.
    const double width = std::clamp(aspect * cardHeight, 120.0, 280.0);
    return new GlassMoldCard(width, cardHeight, new TemplateCard(o));
}

// Hands on the size lock, the pick mode and the controller, so the next screen works under the
// same terms. The category id goes along just in assign mode.
void CategoryDetailScreen::openSubcategory(qint64 id, const QString& name)
{
    SubcategoryScreenArgs sub;
    sub.id = id;
    sub.name = name;
    sub.width = args_.lockWidth;
    sub.height = args_.lockHeight;
    sub.pickMode = args_.pickMode;
    sub.assign = args_.assign;
    if (args_.assign)
        sub.categoryId = args_.categoryId;
    TemplateUse::openAndForward(this, new SubcategoryTemplatesScreen(sub), args_.pickMode);
}

void CategoryDetailScreen::toggleFavourite(TemplateRecord record)
{
    TemplateUse::toggleFavourite(this, std::move(record), [this](const QString& id, bool now) {
        if (now)
            favouriteIds_.insert(id);
        else
            favouriteIds_.erase(id);
        // The heart is fixed when a card is built, so the set is changed first and the cards are
        // then made again from it.
        redraw();
    });
}

// Needs a live controller and the button. Both hold where it is called: in the constructor's
// assign branch and from the controller's own signal.
void CategoryDetailScreen::updateWholeCategory()
{
    const ThemeColors& c = AppTheme::current().colors;
    const bool busy = args_.assign->isBusy(categoryKind("category"), args_.categoryId);
    const bool allowed = args_.assign->isCategoryAllowed(args_.categoryId);
    wholeCategory_->setIcon(QIcon(busy ? BrowseIcons::line(BrowseIcons::Line::refresh, 16, c.outline)
                                       : BrowseIcons::line(allowed ? BrowseIcons::Line::boxTicked
                                                                   : BrowseIcons::Line::boxEmpty,
                                                           20, allowed ? c.primary : c.outline)));
    wholeCategory_->setEnabled(!busy);
}

bool CategoryDetailScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Strip height, side margins and card sizes all derive from the viewport width, so moving the
    // old sections wouldn't be enough; they are deleted and those in view are built again. The
    // event is still passed on to the base class.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) {
        for (auto& [i, w] : built_)
            delete w;
        built_.clear();
        relayoutSections();
    }
    return QWidget::eventFilter(watched, event);
}
