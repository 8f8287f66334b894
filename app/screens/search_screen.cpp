/*
 * Runs template searches and shows one of four stacked pages for the current state. Typed text
 * passes through a debounce timer, while Enter and a recent chip go straight to runSearch(), whose
 * coroutine stores the answer, filters it and calls redraw(). redraw() picks the page from the
 * field text, result_ and playable_, in that order, so those must be up to date before it is
 * called. The recent list arrives separately through loadRecent(), which rebuilds the idle page
 * even while another page is showing. Coroutines hold the screen by QPointer and check it again
 * after waiting, because the screen can be destroyed meanwhile.
 */
#include "app/screens/search_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/models/json_read.h"
#include "app/screens/category_detail_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/screen_icons.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/template_use.h"
#include "app/models/browse_records.h"
#include "app/models/size_classifier.h"
#include "app/models/template_gate.h"
#include "app/widgets/browse_state_views.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/glass_category_chip.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/h_scroll_strip.h"
#include "app/widgets/size_filter_row.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/template_card.h"
#include "app/widgets/template_grid.h"

using Json = nlohmann::ordered_json;

namespace {
constexpr int kSearchDebounceMs = 300;

// Gives "1 template" for 1 and "12 templates" for 12. An empty result tells subcategoryStrip() to
// leave the count out of the caption.
QString searchCountCaption(const Json& subcategory)
{
    const std::optional<qint64> n = jsonread::toIntLenient(jsonread::find(subcategory, "template_count"));
    const Json* raw = jsonread::find(subcategory, "template_count");
    // A real or a text that is not a whole number gives no count.
    if (!n || (raw && raw->is_number_float()))
        return {};
    return *n == 1 ? QObject::tr("1 template") : QObject::tr("%1 templates").arg(*n);
}

QWidget* searchStrip(std::vector<QWidget*> items, int height)
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* strip = new HScrollStrip(std::move(items), -1, c.onSurface, c.surfaceContainerHigh);
    strip->setFixedHeight(height);
    return strip;
}
} // namespace

// Builds the widgets first, then connects the signals, and only then sets the initial query, so
// that the textChanged connection already shows the clear button for a query passed in.
SearchScreen::SearchScreen(QString initialQuery, QWidget* parent)
    : QWidget(parent), sizes_(std::make_unique<SizeClassifier>(SizePolicy::search()))
{
    setObjectName(QStringLiteral("SearchScreen"));
    const ThemeColors& c = AppTheme::current().colors;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("browseBack"));
    back->setIcon(ScreenIcons::backArrow(c.onSurface));
    back->setAutoRaise(true);
    // The navigator is looked up at click time, since the screen is built before it is pushed onto
    // one.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->pop();
    });
    row->addWidget(back);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setPlaceholderText(tr("Search templates, categories..."));
    field_->addAction(QIcon(BrowseIcons::line(BrowseIcons::Line::search, 20, c.onSurfaceVariant)),
                      QLineEdit::LeadingPosition);
    QFont f = field_->font();
    f.setPixelSize(15);
    field_->setFont(f);
    field_->setMinimumHeight(40);
    row->addWidget(field_, 1);
    clear_ = new QToolButton;
    clear_->setObjectName(QStringLiteral("searchClear"));
    clear_->setToolTip(tr("Clear"));
    clear_->setIcon(QIcon(BrowseIcons::line(BrowseIcons::Line::close, 18, c.onSurfaceVariant)));
    clear_->setAutoRaise(true);
    clear_->hide();
    row->addWidget(clear_);
    column->addWidget(bar);

    busy_ = new QProgressBar;
    // A range of 0 to 0 makes the bar run as a busy indicator without a percentage.
    busy_->setRange(0, 0);
    busy_->setTextVisible(false);
    busy_->setFixedHeight(2);
    busy_->hide();
    column->addWidget(busy_);

    auto* body = new QWidget;
    body->setMaximumWidth(1400);
    // The order of adding fixes the indexes: 0 idle, 1 waiting, 2 no results, 3 results. redraw()
    // selects the first two by number, so a page inserted before them would break it.
    stack_ = new QStackedLayout(body);
    idle_ = new QWidget;
    stack_->addWidget(idle_);
    stack_->addWidget(new QWidget); // waiting: nothing under the bar
    noResults_ = new QWidget;
    stack_->addWidget(noResults_);
    resultsPage_ = new QWidget;
    stack_->addWidget(resultsPage_);
    auto* centre = new QHBoxLayout;
    centre->addWidget(body);
    column->addLayout(centre, 1);

    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(kSearchDebounceMs);
    connect(debounce_, &QTimer::timeout, this, &SearchScreen::firePendingSearch);
    // textEdited fires for the user's edits but not for setText() or clear(). The initial query
    // and a chosen recent search therefore start no debounce; textChanged below fires for both
    // kinds and keeps the clear button right.
    connect(field_, &QLineEdit::textEdited, this, &SearchScreen::onChanged);
    connect(field_, &QLineEdit::returnPressed, this, [this] { submit(field_->text()); });
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { clear_->setVisible(!t.isEmpty()); });
    // clear() emits no textEdited, so onChanged() is called by hand. The field has to be emptied
    // first, because redraw() reads the field and not the text passed to onChanged().
    connect(clear_, &QToolButton::clicked, this, [this] {
        field_->clear();
        onChanged(QString());
        field_->setFocus();
    });

    // Set before redraw(), which would otherwise choose the idle page for a screen opened with a
    // query.
    field_->setText(initialQuery);
    loadRecent();
    redraw();
    // An initial query is searched at once but treated like typed text, so it is remembered only
    // if something is found. Without one, focus waits for the next turn of the event loop, when
    // the screen can already be on show; the timer is dropped if the screen is destroyed first.
    if (!initialQuery.trimmed().isEmpty())
        runSearch(initialQuery, false);
    else
        QTimer::singleShot(0, this, [this] {
            if (Navigator::holderShown(this))
                field_->setFocus();
        });
}

SearchScreen::~SearchScreen() = default;

// Each edit restarts the wait, so a quick "c", "ca", "cat" leads to one search for "cat". Until
// the timer fires the page stays as it was, and an answer to the previous search may still arrive
// and be shown.
void SearchScreen::onChanged(const QString& text)
{
    debounce_->stop();
    if (text.trimmed().isEmpty()) {
        result_.reset();
        searching_ = false;
        // With latestQuery_ empty, an answer still on its way no longer matches its query and is
        // dropped, so results cannot appear over the idle page.
        latestQuery_.clear();
        redraw();
        return;
    }
    pending_ = text;
    debounce_->start();
}

void SearchScreen::firePendingSearch()
{
    // Matters when this is called directly instead of by the timer: a timer left running would
    // search the same text a second time.
    debounce_->stop();
    runSearch(pending_, false);
}

// Stopping the timer keeps text typed just before Enter from being searched again 300 ms later.
// Blank text starts no search, as runSearch() returns early.
void SearchScreen::submit(const QString& text)
{
    debounce_->stop();
    runSearch(text, true);
}

void SearchScreen::useRecent(const QString& text)
{
    // The field is filled before submit(), because redraw() takes an empty field to mean the idle
    // page, whatever search is running.
    field_->setText(text);
    field_->setCursorPosition(int(text.size()));
    submit(text);
}

// Starts a search and returns without waiting for it. latestQuery_ serves as the ticket: it holds
// the trimmed text, and only an answer to that same text is accepted. If "cat" is followed by
// "cats" before the first answer arrives, the answer for "cat" is dropped. result_ is not reset
// here, so earlier results stay visible under the busy bar; with no result held, the waiting page
// shows.
void SearchScreen::runSearch(const QString& raw, bool remember)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return;
    latestQuery_ = text;
    searching_ = true;
    redraw();
    // The lambda captures nothing and takes parameters instead. Parameters are copied into the
    // coroutine frame, while captures would live in the temporary lambda, which is gone after this
    // statement although the coroutine may still be suspended.
    [](QPointer<SearchScreen> self, QString typed, bool keep) -> QCoro::Task<void> {
        auto task = SearchService::search(typed);
        SearchResult found = co_await std::move(task);
        // A dropped answer leaves searching_ alone: the newer search has set it for itself, or
        // onChanged() has already cleared it.
        if (!Navigator::holderShown(self) || self->latestQuery_ != typed)
            co_return; // the screen closed or a newer search started
        self->result_ = found;
        // The order counts: the gate's playable templates are stored first, the size filter is
        // loaded from them, and redraw() then reads both.
        self->playable_ = TemplateGate::playableTemplates(found.templates);
        self->sizes_->load(self->playable_);
        self->searching_ = false;
        self->redraw();
        emit self->settled();
        // A typed search that found nothing ends here, which keeps half-typed words out of the
        // recent list. A submitted one goes on and is stored even when empty.
        if (!keep && found.isEmpty())
            co_return;
        auto add = SearchService::addRecent(typed);
        co_await std::move(add);
        // Checked again, since storing the query is another wait during which the screen may have
        // closed. The reload puts the new entry on the idle page for when the field is next
        // emptied.
        if (Navigator::holderShown(self))
            self->loadRecent();
    }(QPointer<SearchScreen>(this), text, remember);
}

// Fetches the recent list and rebuilds the idle page from it. Until the first answer arrives the
// idle page is the blank widget made in the constructor.
void SearchScreen::loadRecent()
{
    [](QPointer<SearchScreen> self) -> QCoro::Task<void> {
        auto task = SearchService::recent();
        const QStringList list = co_await std::move(task);
        if (!self)
            co_return;
        self->recent_ = list;
        self->rebuildIdle();
        emit self->recentReloaded();
    }(QPointer<SearchScreen>(this));
}

// Two filters apply in turn: the gate has already reduced the answer to playable_, and the chosen
// size narrows that here. The section count and the grid both use this list.
TemplateRecords SearchScreen::shownTemplates() const
{
    return sizes_->filter(playable_);
}

// Sets view_ and brings up the matching page. The field is tested first, so an empty field shows
// the idle page even if a result is held. The busy bar is independent of the page and can run
// above older results.
void SearchScreen::redraw()
{
    busy_->setVisible(searching_ && !field_->text().trimmed().isEmpty());
    if (field_->text().trimmed().isEmpty()) {
        view_ = View::idle;
        stack_->setCurrentIndex(0);
        return;
    }
    if (!result_) {
        view_ = View::waiting;
        stack_->setCurrentIndex(1);
        return;
    }
    // Nothing showable (templates all hidden by the gate and no categories) reads as
    // no results rather than a blank page.
    const bool nothing = result_->categories.empty() && result_->subcategories.empty() && playable_.empty();
    if (nothing) {
        view_ = View::noResults;
        // The heading quotes the query stored in the result, not the field, which may already hold
        // newer text.
        auto* view = BrowseStateViews::empty(
            BrowseIcons::Line::searchOff, tr("No results for \"%1\"").arg(result_->query), 48,
            result_->offline ? tr("You are offline. Connect to the internet to search templates.")
                             : tr("Try a different word, or a shorter one."));
        BrowseStateViews::swapPage(stack_, noResults_, view);
        return;
    }
    view_ = View::results;
    rebuildResults();
}

// Builds a fresh idle page, either a hint or the recent chips, and puts it in the stack in place
// of the old one. It reads view_ to decide whether the new page may be shown now.
void SearchScreen::rebuildIdle()
{
    const ThemeColors& c = AppTheme::current().colors;
    QWidget* view = nullptr;
    if (recent_.isEmpty()) {
        view = BrowseStateViews::empty(BrowseIcons::Line::search, tr("Search by template, category or keyword"), 48);
    } else {
        view = new QWidget;
        auto* l = new QVBoxLayout(view);
        l->setContentsMargins(16, 12, 16, 12);
        auto* header = new QHBoxLayout;
        auto* icon = new QLabel;
        icon->setPixmap(BrowseIcons::line(BrowseIcons::Line::history, 18, c.onSurfaceVariant));
        header->addWidget(icon);
        auto* title = BrowseStateViews::centredText(tr("Recent searches"), 14, 1.0, true);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->addWidget(title, 1);
        auto* clearAll = new QPushButton(tr("Clear"));
        clearAll->setObjectName(QStringLiteral("recentClear"));
        clearAll->setFlat(true);
        // The list is reloaded only after the service has finished clearing, so the page shows
        // what is really stored. An empty list brings back the hint.
        connect(clearAll, &QPushButton::clicked, this, [this] {
            [](QPointer<SearchScreen> self) -> QCoro::Task<void> {
                co_await SearchService::clearRecent();
                if (self)
                    self->loadRecent();
            }(QPointer<SearchScreen>(this));
        });
        header->addWidget(clearAll);
        l->addLayout(header);
        auto* chips = new QWidget;
        auto* grid = new QGridLayout(chips); // five chips a line
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(8);
        int col = 0, line = 0;
        for (const QString& text : recent_) {
            auto* chip = new QWidget;
            chip->setObjectName(QStringLiteral("recentChip"));
            chip->setAttribute(Qt::WA_StyledBackground);
            // The selector names the chip by its object name, so the background is not inherited
            // by the two buttons inside it.
            chip->setStyleSheet(QStringLiteral("#recentChip { background: %1; border-radius: 16px; }")
                                    .arg(c.surfaceContainerHigh.name()));
            auto* chipRow = new QHBoxLayout(chip);
            chipRow->setContentsMargins(12, 4, 4, 4);
            auto* use = new QPushButton(text);
            use->setObjectName(QStringLiteral("recentUse"));
            use->setFlat(true);
            use->setCursor(Qt::PointingHandCursor);
            // The text is captured by value, because recent_ is replaced on each reload.
            connect(use, &QPushButton::clicked, this, [this, text] { useRecent(text); });
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("recentRemove"));
            remove->setIcon(QIcon(BrowseIcons::line(BrowseIcons::Line::close, 14, c.onSurfaceVariant)));
            remove->setAutoRaise(true);
            connect(remove, &QToolButton::clicked, this, [this, text] {
                [](QPointer<SearchScreen> self, QString t) -> QCoro::Task<void> {
                    co_await SearchService::removeRecent(t);
                    if (self)
                        self->loadRecent();
                }(QPointer<SearchScreen>(this), text);
            });
            chipRow->addWidget(use);
            chipRow->addWidget(remove);
            grid->addWidget(chip, line, col, Qt::AlignLeft);
            if (++col == 5) {
                col = 0;
                ++line;
            }
        }
        l->addWidget(chips, 0, Qt::AlignLeft);
        l->addStretch(1);
    }
    // The new page takes over the old one's position, so idle stays at index 0 as redraw()
    // expects.
    stack_->replaceWidget(idle_, view);
    // Deletion is deferred because the rebuild can be reached from a click on a button of this
    // very page, and deleting that button inside its own signal would crash.
    idle_->deleteLater();
    idle_ = view;
    if (view_ == View::idle)
        stack_->setCurrentWidget(idle_);
    else
        idle_->hide(); // a replaced page would otherwise show over the current one
}

// Builds the whole results page anew from result_, playable_ and sizes_, then swaps it in. It
// reads result_ unchecked, so a result must be held; redraw() makes sure of that before calling
// it.
void SearchScreen::rebuildResults()
{
    const ThemeColors& c = AppTheme::current().colors;
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    if (sizes_->rowShown())
        l->addWidget(SizeFilterRow::build(*sizes_, [this](const QString& cls) {
            sizes_->select(cls);
            rebuildResults();
        }));
    if (result_->offline) {
        auto* banner = new QWidget;
        banner->setObjectName(QStringLiteral("offlineBanner"));
        banner->setAttribute(Qt::WA_StyledBackground);
        banner->setStyleSheet(QStringLiteral("#offlineBanner { background: %1; border-radius: 10px; }")
                                  .arg(c.errorContainer.name()));
        auto* row = new QHBoxLayout(banner);
        auto* icon = new QLabel;
        icon->setPixmap(BrowseIcons::line(BrowseIcons::Line::offline, 18, c.onErrorContainer));
        row->addWidget(icon);
        auto* text = new QLabel(tr("Offline — showing categories only."));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(c.onErrorContainer.name()));
        row->addWidget(text, 1);
        l->addWidget(banner);
    }
    if (!result_->categories.empty()) {
        l->addWidget(BrowseStateViews::sectionHeader(BrowseIcons::Line::folder, tr("Categories"),
                                                     int(result_->categories.size())));
        l->addWidget(categoryStrip());
    }
    if (!result_->subcategories.empty()) {
        l->addWidget(BrowseStateViews::sectionHeader(BrowseIcons::Line::folder, tr("Subcategories"),
                                                     int(result_->subcategories.size())));
        l->addWidget(subcategoryStrip());
    }
    const TemplateRecords shown = shownTemplates();
    // Reset first because the old grid belongs to the page being replaced. It stays null when no
    // template is shown, so callers of grid() must allow for that.
    grid_ = nullptr;
    if (!shown.empty()) {
        l->addWidget(BrowseStateViews::sectionHeader(BrowseIcons::Line::sparkle, tr("Templates"), int(shown.size())));
        grid_ = new TemplateGrid;
        grid_->setSpacedLayout(true);
        // The cell shape follows the dominant aspect of the templates actually shown, so it can
        // change with the size filter.
        grid_->setCells(int(shown.size()), SizeClassifier::gridCellAspect(sizes_->dominantAspect(shown)),
                        [this, shown](int index, QSize cell) {
                            const TemplateRecord& r = shown[size_t(index)];
                            TemplateCard::Options o;
                            o.imageUrl = Env::fileUrl(BrowseRecords::text(*r, "image_path"));
                            o.subcategoryId = BrowseRecords::optText(*r, "subcategory_id");
                            o.subcategoryName = BrowseRecords::optText(*r, "subcategory_name");
                            o.onTap = [this, r] { TemplateUse::useTemplate(this, r, TemplateUsePolicy{}); };
                            // The card is 10 smaller than its cell each way, so a 180 by 240 cell
                            // holds a 170 by 230 card. The lower bound of 1 keeps tiny cells from
                            // giving a zero or negative size.
                            return new GlassMoldCard(std::max(1, cell.width() - 10), std::max(1, cell.height() - 10),
                                                     new TemplateCard(o));
                        });
        l->addWidget(grid_, 1);
    } else {
        // Without a grid to fill the remaining height, the stretch keeps the strips at the top.
        l->addSpacing(24);
        l->addStretch(1);
    }
    BrowseStateViews::swapPage(stack_, resultsPage_, page);
}

// Makes one tappable item per category, with its name over its subcategory count: "1 subcategory"
// for one, "0 subcategories" for none. Needs a held result, like rebuildResults().
QWidget* SearchScreen::categoryStrip()
{
    std::vector<QWidget*> items;
    for (const TemplateRecord& category : result_->categories) {
        const int subs = int(BrowseRecords::listOf(*category, "subcategories").size());
        auto* item = new QWidget;
        auto* l = new QVBoxLayout(item);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        l->addWidget(new GlassCategoryChip(150, 66, Env::fileUrl(BrowseRecords::text(*category, "image_path")),
                                           BrowseRecords::text(*category, "name")));
        l->addWidget(BrowseStateViews::centredText(subs == 1 ? tr("1 subcategory") : tr("%1 subcategories").arg(subs),
                                                   11, 0.7));
        // The tap keeps its own copy of the record handle instead of a reference into result_,
        // which a later search replaces.
        items.push_back(new TapArea(item, [this, category] { openCategory(category); }));
    }
    return searchStrip(std::move(items), 96 + 20);
}

// Makes one fixed-size tile per subcategory: a picture or icon, the name and a caption. The
// picture takes 86 of the 132 height and the two gaps take 4, leaving 42 for both texts, so
// wrapping is off to hold each to one line.
QWidget* SearchScreen::subcategoryStrip()
{
    const ThemeColors& c = AppTheme::current().colors;
    std::vector<QWidget*> items;
    for (const TemplateRecord& sub : result_->subcategories) {
        auto* tile = new QWidget;
        tile->setFixedSize(150, 132);
        auto* l = new QVBoxLayout(tile);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        // The subcategory's own picture comes first, then that of its first template. The folder
        // icon is used when the chosen path gives no URL.
        QString picture = BrowseRecords::text(*sub, "image_path");
        if (picture.isEmpty())
            picture = BrowseRecords::text(*sub, "first_template_image");
        if (const std::optional<QString> url = Env::fileUrl(picture)) {
            auto* image = new CachedImage(*url, CachedImage::Fit::cover);
            image->setFixedSize(150, 86);
            l->addWidget(image);
        } else {
            auto* icon = new QLabel;
            icon->setPixmap(BrowseIcons::line(BrowseIcons::Line::folder, 40, c.onSurfaceVariant));
            icon->setAlignment(Qt::AlignCenter);
            icon->setFixedSize(150, 86);
            l->addWidget(icon);
        }
        auto* name = BrowseStateViews::centredText(BrowseRecords::text(*sub, "name"), 13, 1.0, true);
        name->setWordWrap(false);
        l->addWidget(name);
        // Parts are collected before joining, so a missing one leaves no stray dot: "Cards · 12
        // templates" with both, "Cards" without a count, and an empty line with neither.
        QStringList caption;
        if (const QString cat = BrowseRecords::text(*sub, "category_name"); !cat.isEmpty())
            caption << cat;
        if (const QString count = searchCountCaption(*sub); !count.isEmpty())
            caption << count;
        auto* line = BrowseStateViews::centredText(caption.join(QStringLiteral(" · ")), 11, 0.7);
        line->setObjectName(QStringLiteral("subcategoryCaption"));
        line->setWordWrap(false);
        l->addWidget(line);
        items.push_back(new TapArea(tile, [this, sub] { openSubcategory(sub); }));
    }
    return searchStrip(std::move(items), 132 + 8);
}

// Hands over the subcategories already held in the search record along with the id and name.
void SearchScreen::openCategory(const TemplateRecord& category)
{
    CategoryScreenArgs args;
    args.categoryId = BrowseRecords::idOf(*category);
    args.categoryName = BrowseRecords::text(*category, "name");
    args.subcategories = BrowseRecords::listOf(*category, "subcategories");
    TemplateUse::openAndForward(this, new CategoryDetailScreen(args), false);
}

// Passes just the id and name; unlike openCategory(), no child records go along.
void SearchScreen::openSubcategory(const TemplateRecord& subcategory)
{
    SubcategoryScreenArgs args;
    args.id = BrowseRecords::idOf(*subcategory);
    args.name = BrowseRecords::text(*subcategory, "name");
    TemplateUse::openAndForward(this, new SubcategoryTemplatesScreen(args), false);
}
