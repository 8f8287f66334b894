/*
 * Shows the user's editor, live and damaged projects as a column of cards that can be filtered,
 * opened, renamed, duplicated, deleted or restored. loadProjects() gathers everything into a fresh
 * Lists, swaps it in and calls redraw(), which rebuilds the bar and the cards from lists_,
 * filter_, selectMode_ and selected_. Handlers either change that state and redraw, or start a
 * coroutine with launch(); a coroutine that changes stored projects loads the lists again instead
 * of patching them. The page can be destroyed and lists_ replaced during a co_await, so the
 * coroutines hold a QPointer to the page, copy what they need first and check the pointer before
 * using the page again.
 */
#include "app/screens/project_list_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScroller>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <stdexcept>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/widgets/navigator.h"
#include "app/screens/project_duplicate_sheet.h"
#include "app/screens/project_list_text.h"
#include "app/screens/upload_log_dialog.h"
#include "app/utils/app_logger.h"
#include "app/services/live/live_project_service.h"
#include "app/widgets/project_frame_repair_service.h"
#include "app/services/project_service.h"
#include "app/services/settings_service.h"
#include "app/services/upload_log_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/browse_icons.h"
#include "app/widgets/browse_state_views.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/name_prompt_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/pull_refresh.h"
#include "app/widgets/spinner.h"
#include "app/widgets/swipe_card.h"
#include "app/widgets/themed_style.h"

// What one load produced. A load fills its own instance and replaces the old one in a single
// assignment, so the three vectors come from the same load and pointers or references into the old
// ones end there.
struct ProjectListPage::Lists {
    std::vector<ProjectModel> projects; // editor projects, newest first
    std::vector<LiveProject> live;      // newest first
    std::vector<DamagedProject> damaged;
};

namespace {
const QString kProjectListTag = QStringLiteral("Projects");
constexpr int kProjectThumbSize = 72;
constexpr int kProjectListMaxWidth = 1400;

// Makes the text shown to the user for a caught exception. The result is never empty: a what() of
// blanks is trimmed to nothing and becomes "unknown error", which restoreDamaged() relies on to
// tell an exception from a plain refusal.
QString projectListReason(const std::exception& e)
{
    const QString reason = QString::fromUtf8(e.what()).trimmed();
    return reason.isEmpty() ? QObject::tr("unknown error") : reason;
}

// The age line is the card's faintest text; at this share of the ink it still reads
// 4.5:1 on the card in light and in dark.
constexpr double kAgeOpacity = 0.7;

// One line of text cut with an ellipsis to the width it gets.
class ProjectCardLine : public QLabel {
public:
    // The colour is taken from the theme in force when the line is built. The opacity travels as
    // the alpha part of the #AARRGGBB name, so an opacity of 1.0 gives a colour starting with #ff.
    ProjectCardLine(const QString& text, int px, bool bold, double opacity) : full_(text)
    {
        QFont f = font();
        f.setPixelSize(px);
        if (bold)
            f.setWeight(QFont::DemiBold);
        setFont(f);
        QColor c = AppTheme::current().colors.onSurface;
        c.setAlphaF(float(opacity));
        setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
        setMinimumWidth(40);
        // Ignored keeps the text's own width out of the layout. Otherwise a long name would demand
        // its full width, and each elided text set in resizeEvent() would change the size the
        // layout works from. The minimum of 40 keeps the line from vanishing in a narrow row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
        // The tooltip keeps the whole text within reach when the visible line is cut.
        setToolTip(text);
    }
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from full_ and not from text(), which may already be shortened; this way a line
        // that grows wider gets its lost characters back.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

// A 72 x 72 rounded tile with one icon in its middle.
QLabel* projectIconTile(const QPixmap& icon, const QColor& ground)
{
    // The label comes back without a parent; the layout it is added to gives it one.
    QPixmap tile(kProjectThumbSize, kProjectThumbSize);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(tile.rect()), 10, 10);
    // The size in device-independent pixels is the one the painter uses, so a high-density icon is
    // still centred: an icon 30 wide starts at (72 - 30) / 2 = 21.
    const QSizeF iconSize = icon.deviceIndependentSize();
    p.drawPixmap(QPointF((kProjectThumbSize - iconSize.width()) / 2, (kProjectThumbSize - iconSize.height()) / 2), icon);
    // Painting has to end before the pixmap is handed to the label, since a pixmap should not be
    // shared while a painter is active on it.
    p.end();
    auto* label = new QLabel;
    label->setFixedSize(kProjectThumbSize, kProjectThumbSize);
    label->setPixmap(tile);
    return label;
}

// The picture is that of the first step's template. A project with no steps, or whose first
// template has no thumbnail address, gets a film icon on a tile of the same size, so the texts of
// the cards line up.
QWidget* projectThumbnail(const ProjectModel& project)
{
    // The emptiness test must come first, because front() on an empty container is undefined.
    const QString url = project.steps.empty() ? QString() : project.steps.front().template_.thumbnailUrl();
    if (url.isEmpty()) {
        QColor ground = AppTheme::current().colors.primaryContainer;
        ground.setAlpha(140);
        return projectIconTile(GlyphIcons::pixmap(GlyphIcons::Film, 30, AppTheme::current().colors.primary), ground);
    }
    auto* image = new CachedImage(url, CachedImage::Fit::cover);
    image->setObjectName(QStringLiteral("projectThumb"));
    image->setFixedSize(kProjectThumbSize, kProjectThumbSize);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, kProjectThumbSize, kProjectThumbSize), 10, 10);
    // The mask clips the widget itself to the rounded shape, whatever it paints inside its square.
    // A region consists of whole pixels, so this edge is not smoothed like that of the drawn icon
    // tile.
    image->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    return image;
}

// Adds the text column to a card's row with one stretch already at index 0. Callers insert their
// lines from index 1 and then add a closing stretch; the two stretches together keep the lines
// vertically centred.
QVBoxLayout* projectCardTexts(QHBoxLayout* row)
{
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->setContentsMargins(4, 0, 0, 0);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    return texts;
}

// Wraps the content in the glass ground and the swipe card. The result is a SwipeCard in spite of
// the return type, and the card builders depend on that when they static_cast it back. The object
// name, a prefix plus the project's id, is what card() searches for.
QWidget* projectCardFrame(QWidget* content, const QString& objectName)
{
    auto* glass = new GlassContainer(content, 10, {}, 12);
    auto* card = new SwipeCard(glass);
    card->setObjectName(objectName);
    // 72 + 20 = 92 pixels at least, so cards with little text are no lower than those with three
    // lines.
    card->setMinimumHeight(kProjectThumbSize + 20);
    return card;
}

QString liveBadgeStyle()
{
    return QStringLiteral("QLabel { background: #d32f2f; color: white; border-radius: 4px; padding: 1px 6px; "
                          "font-size: 10px; font-weight: 700; }");
}
} // namespace

ProjectListPage::ProjectListPage(QWidget* parent) : QWidget(parent), lists_(std::make_unique<Lists>())
{
    setObjectName(QStringLiteral("projectListPage"));
    // The order of the addWidget() calls below is part of the logic: setLoading() selects index 0
    // and redraw() selects index 3 by number. The two bare widgets hold places 1 and 2 until a
    // failure or empty view is built, so a new page put in between would shift the list.
    stack_ = new QStackedLayout(this);
    auto* loading = new QWidget;
    auto* centre = new QVBoxLayout(loading);
    centre->addWidget(new Spinner(32, 3), 0, Qt::AlignCenter);
    stack_->addWidget(loading);
    failureSlot_ = new QWidget;
    stack_->addWidget(failureSlot_);
    emptySlot_ = new QWidget;
    stack_->addWidget(emptySlot_);

    auto* listPage = new QWidget;
    auto* column = new QVBoxLayout(listPage);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    bar_ = new QWidget;
    bar_->setObjectName(QStringLiteral("projectListBar"));
    bar_->setMaximumWidth(kProjectListMaxWidth);
    // This layout stays for the life of the bar; redrawBar() only exchanges the single widget in
    // it and casts bar_->layout() back to QHBoxLayout.
    auto* barRow = new QHBoxLayout(bar_);
    barRow->setContentsMargins(0, 0, 0, 0);
    bar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The bar spans the list's width (at most 1400 px) and stays centred over it.
    auto* barLine = new QHBoxLayout;
    barLine->setContentsMargins(12, 0, 12, 0);
    barLine->addStretch(0);
    barLine->addWidget(bar_, 1);
    barLine->addStretch(0);
    column->addLayout(barLine);
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("projectListScroll"));
    // Lets the holder follow the width of the viewport. Without it the holder would keep its own
    // size, and with the horizontal scroll bar switched off anything wider could not be reached.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* centred = new QHBoxLayout(holder);
    centred->setContentsMargins(12, 4, 12, 12);
    auto* list = new QWidget;
    // The same limit as the bar's, so that on wide windows the cards and the bar above them keep
    // the same width.
    list->setMaximumWidth(kProjectListMaxWidth);
    entries_ = new QVBoxLayout(list);
    entries_->setContentsMargins(0, 0, 0, 0);
    entries_->setSpacing(8);
    centred->addWidget(list, 1);
    scroll_->setWidget(holder);
    column->addWidget(scroll_, 1);
    stack_->addWidget(listPage);
    // Touch screens flick the list; the mouse keeps its own drag for swiping cards.
    QScroller::grabGesture(scroll_->viewport(), QScroller::TouchGesture);
    PullRefresh::attach(scroll_, this, [this] { launch(loadProjects()); });
}

// Defaulted here, where Lists is a complete type: the unique_ptr in lists_ cannot destroy a type
// that is only declared.
ProjectListPage::~ProjectListPage() = default;

// This reference, like those of the next two accessors, points into lists_. A successful load
// replaces that object, so callers must not keep the reference across a reload.
const std::vector<ProjectModel>& ProjectListPage::projects() const
{
    return lists_->projects;
}

const std::vector<LiveProject>& ProjectListPage::liveProjects() const
{
    return lists_->live;
}

const std::vector<DamagedProject>& ProjectListPage::damagedProjects() const
{
    return lists_->damaged;
}

void ProjectListPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loaded when first shown, and again whenever a screen pushed over the page closes:
    // a project started from the panel's create button is made and saved in the editor,
    // without the page hearing of it. A window coming back from the task bar is left alone.
    // A screen the page opened itself reloads the page when it closes.
    if (loadedOnce_ && (event->spontaneous() || ownScreensOpen_ > 0))
        return;
    // Set before the load starts and whatever its outcome. The very first show gets past the test
    // above even when it is spontaneous, because loadedOnce_ is still false then.
    loadedOnce_ = true;
    launch(loadProjects());
}

// Signal handlers cannot co_await, so they hand their coroutine to runReported() here, with the
// page as its context and one common tag.
void ProjectListPage::launch(QCoro::Task<void> task)
{
    runReported(std::move(task), this, "[Projects]");
}

void ProjectListPage::notify(const QString& text)
{
    Notice::show(this, text, 4000);
}

// Looks an id up under the three card prefixes in turn and gives nullptr when no card carries it,
// for instance when the filter hides that kind of project.
SwipeCard* ProjectListPage::card(const QString& id) const
{
    for (const QString& prefix : {QStringLiteral("projectCard_"), QStringLiteral("liveCard_"),
                                  QStringLiteral("damagedCard_")})
        if (auto* found = findChild<SwipeCard*>(prefix + id); found && found->parent())
            return found;
    return nullptr;
}

// The pointer leads into lists_ and is good only until the next load swaps it. Coroutines
// therefore copy what they need before a co_await, or search again after it. Damaged projects are
// not looked at, so their ids give nullptr.
const ProjectModel* ProjectListPage::findProject(const QString& id) const
{
    for (const ProjectModel& p : lists_->projects)
        if (p.id == id)
            return &p;
    return nullptr;
}

// The counterpart of findProject() for live projects, with the same limit on how long the pointer
// may be used.
const LiveProject* ProjectListPage::findLive(const QString& id) const
{
    for (const LiveProject& p : lists_->live)
        if (p.id == id)
            return &p;
    return nullptr;
}

// ---- loading ---------------------------------------------------------------------------

QCoro::Task<void> ProjectListPage::reloadIfAlive(QPointer<ProjectListPage> page)
{
    // Touches the page only through the guarded pointer, so callers can use it as their last step
    // without testing whether the page outlived their own wait.
    if (!page)
        co_return;
    auto reload = page->loadProjects();
    co_await std::move(reload);
}

QCoro::Task<void> ProjectListPage::changeAndReload(QPointer<ProjectListPage> page, QCoro::Task<void> change,
                                                   QString failure)
{
    // Runs one change to the store and then reloads, whether or not the change worked. The failure
    // text must contain one %1 for the reason. The reload stands after the handler because C++
    // does not allow co_await inside a catch block, and it is what brings back a card that
    // deleteSwiped() had hidden when the delete fails.
    try {
        // An exception thrown anywhere in the change surfaces at this co_await.
        co_await std::move(change);
    } catch (const std::exception& e) {
        // The log gets the raw exception text and is written even if the page is gone; the user
        // gets the trimmed reason with its fallback.
        AppLogger::warn(kProjectListTag, failure.arg(QString::fromUtf8(e.what())));
        if (page)
            page->notify(failure.arg(projectListReason(e)));
    }
    auto reload = reloadIfAlive(page);
    co_await std::move(reload);
}

void ProjectListPage::setLoading()
{
    // While view_ is loading, redraw() returns at once, so a handler that runs during a load
    // cannot bring the old cards back over the spinner.
    view_ = View::loading;
    stack_->setCurrentIndex(0);
}

void ProjectListPage::showFailure(const QString& message)
{
    view_ = View::failure;
    // Kept next to the view until a later load succeeds and clears it.
    failure_ = message;
    QWidget* view = BrowseStateViews::failure(message, [this] { launch(loadProjects()); });
    BrowseStateViews::swapPage(stack_, failureSlot_, view);
    // loaded() marks the end of a load in failure as well as in success; view_ tells the two
    // apart. A load overtaken by a newer one emits nothing.
    emit loaded();
}

QCoro::Task<void> ProjectListPage::loadProjects()
{
    // From the first co_await on, members are reached through self, because the page may be
    // destroyed while the services are read.
    QPointer<ProjectListPage> self(this);
    // Gives each load its own number. If load 4 is still waiting when a pull to refresh starts
    // load 5, load 4 later finds 4 != 5 and drops its result or its error, and the spinner stays
    // until load 5 ends.
    const quint64 generation = ++generation_;
    setLoading();
    // Filled off to the side, so lists_ stays whole and usable until the new data is complete.
    auto lists = std::make_unique<Lists>();
    QStringList withLog;
    // One try covers both sources: if the live listing fails, the editor projects already read are
    // dropped too and the failure view appears, rather than a list that is missing a part.
    try {
        auto listing = ProjectService::loadProjectListing();
        ProjectListing read = co_await std::move(listing);
        // The service's order is kept, as nothing is sorted here. Elements are moved out of read,
        // so read.projects must not be used after this loop.
        for (ProjectModel& project : read.projects)
            if (!project.liveFrame) // live frames share the store but are not listed here
                lists->projects.push_back(std::move(project));
        lists->damaged = std::move(read.damaged);
        // Looked up once per load, so building a card needs only a search in withLog_ to decide on
        // the "Upload log" entry.
        for (const ProjectModel& project : lists->projects)
            if (UploadLogService::has(project.id))
                withLog << project.id;
        auto live = LiveProjectService::list();
        lists->live = co_await std::move(live);
    } catch (const std::exception& e) {
        AppLogger::warn(kProjectListTag, QStringLiteral("Listing failed: ") + QString::fromUtf8(e.what()));
        if (self && generation == self->generation_)
            self->showFailure(tr("Could not load your projects.") + QLatin1Char('\n') + projectListReason(e));
        co_return;
    }
    if (!self || generation != self->generation_)
        co_return; // a newer load decides
    self->lists_ = std::move(lists);
    self->withLog_ = withLog;
    self->failure_.clear();
    // Must come before redraw(), which does nothing while view_ is still loading. If the lists
    // turn out to be empty, redraw() changes the value to empty itself.
    self->view_ = View::list;
    self->redraw();
    emit self->loaded();
}

// ---- drawing ---------------------------------------------------------------------------

void ProjectListPage::redraw()
{
    // The finished load or the failure view decides what is shown next; a changed filter or
    // selection is stored already and takes effect with the redraw after the load.
    if (view_ == View::loading || view_ == View::failure)
        return;
    // The filter plays no part in this test. With only editor projects and the filter at "live",
    // the list page still appears with its chips and no cards, so the user can change the filter
    // back.
    if (lists_->projects.empty() && lists_->live.empty() && lists_->damaged.empty()) {
        view_ = View::empty;
        QWidget* empty = BrowseStateViews::empty(BrowseIcons::Line::folder, tr("No projects yet"), 56,
                                                 tr("Tap + to create your first project"));
        BrowseStateViews::swapPage(stack_, emptySlot_, empty);
        return;
    }
    view_ = View::list;
    redrawBar();
    // redraw() can be reached from a signal of a widget in this very layout, such as a tapped card
    // or a clicked tick. Those widgets must not be destroyed before the handler has returned,
    // hence the deferred clearing here and in redrawBar().
    clearLayoutLater(entries_);
    // Each flag excludes just the opposite filter, so "all" makes both true, "editor" gives true
    // and false, and "live" gives false and true. Damaged projects count as editor projects and
    // come first.
    const bool editor = filter_ != QLatin1String("live");
    const bool live = filter_ != QLatin1String("editor");
    if (editor) {
        for (const DamagedProject& damaged : lists_->damaged)
            entries_->addWidget(buildDamagedCard(damaged));
        for (const ProjectModel& project : lists_->projects)
            entries_->addWidget(buildProjectCard(project));
    }
    if (live)
        for (const LiveProject& project : lists_->live)
            entries_->addWidget(buildLiveCard(project));
    // Takes up the spare height, so a few cards stay at the top instead of being spread over the
    // page.
    entries_->addStretch(1);
    stack_->setCurrentIndex(3);
}

void ProjectListPage::redrawBar()
{
    // The cast holds because the constructor gave bar_ a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(bar_->layout());
    clearLayoutLater(row);
    row->addWidget(selectMode_ ? buildSelectBar() : buildChips(), 1);
}

QWidget* ProjectListPage::buildChips()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const ThemeColors& c = AppTheme::current().colors;
    // The colours are filled in when the chips are built: outline, text, checked ground (used for
    // the border too) and checked text.
    const QString chipStyle =
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 6px 14px; background: "
                       "transparent; color: %2; }"
                       "QPushButton:checked { background: %3; color: %4; border-color: %3; font-weight: 600; }")
            .arg(c.outline.name(), c.onSurfaceVariant.name(), c.secondaryContainer.name(),
                 c.onSecondaryContainer.name());
    const std::pair<QString, QString> chips[] = {{QStringLiteral("all"), tr("All")},
                                                 {QStringLiteral("editor"), tr("Editor")},
                                                 {QStringLiteral("live"), tr("Live")}};
    for (const auto& [key, label] : chips) {
        auto* chip = new QPushButton((filter_ == key ? QStringLiteral("\u2713 ") : QString()) + label);
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setCheckable(true);
        chip->setChecked(filter_ == key);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(chipStyle);
        connect(chip, &QPushButton::clicked, this, [this, key] { setFilter(key); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    // No select button under the live filter, since toggleSelection() accepts editor projects
    // only.
    if (filter_ != QLatin1String("live")) {
        auto* select = new QPushButton(QIcon(BrowseIcons::line(BrowseIcons::Line::boxTicked, 18, c.primary)),
                                       tr("Select"));
        select->setObjectName(QStringLiteral("selectButton"));
        // A line icon: drawn again in the accent of the theme in force after a change.
        ThemedStyle::follow(select, [select] {
            select->setIcon(QIcon(BrowseIcons::line(BrowseIcons::Line::boxTicked, 18, AppTheme::current().colors.primary)));
        });
        DialogStyle::makeText(select);
        select->setCursor(Qt::PointingHandCursor);
        connect(select, &QPushButton::clicked, this, [this] { toggleSelectMode(); });
        row->addWidget(select);
    }
    return bar;
}

// Shows the state of the selection as it is now: the count, the label and the enabled state are
// not updated later, so whatever changes selected_ has to call redraw() to build a new bar.
QWidget* ProjectListPage::buildSelectBar()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("cancelSelect"));
    close->setToolTip(tr("Cancel"));
    // Line icons: drawn again in the colours of the theme in force after a change.
    ThemedStyle::follow(close, [close] {
        close->setIcon(QIcon(BrowseIcons::line(BrowseIcons::Line::close, 20, AppTheme::current().colors.onSurface)));
    });
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { toggleSelectMode(); });
    row->addWidget(close);
    auto* count = new QLabel(tr("%1 selected").arg(selected_.size()));
    count->setObjectName(QStringLiteral("selectedCount"));
    QFont f = count->font();
    f.setWeight(QFont::DemiBold);
    count->setFont(f);
    row->addWidget(count);
    row->addStretch(1);
    // Compares counts, not ids, which relies on selected_ holding ids of listed editor projects
    // without repeats. With three projects, three selected ids give "Deselect All" and two give
    // "Select All". selectAll() makes the same test, so label and action agree.
    const bool all = selected_.size() == qsizetype(lists_->projects.size());
    auto* selectAllButton = new QPushButton(all ? tr("Deselect All") : tr("Select All"));
    selectAllButton->setObjectName(QStringLiteral("selectAllButton"));
    ThemedStyle::follow(selectAllButton, [selectAllButton, all] {
        selectAllButton->setIcon(QIcon(BrowseIcons::line(all ? BrowseIcons::Line::boxEmpty : BrowseIcons::Line::boxTicked, 18,
                                                         AppTheme::current().colors.primary)));
    });
    DialogStyle::makeText(selectAllButton);
    connect(selectAllButton, &QPushButton::clicked, this, [this] { selectAll(); });
    row->addWidget(selectAllButton);
    auto* remove = new QPushButton(QIcon(BrowseIcons::line(BrowseIcons::Line::trash, 18, Qt::white)), tr("Delete"));
    remove->setObjectName(QStringLiteral("deleteSelectedButton"));
    // deleteSelected() also returns on an empty selection, so the button is not the only guard.
    remove->setEnabled(!selected_.isEmpty());
    ThemedStyle::set(remove, QStringLiteral("QPushButton { background: #d32f2f; color: white; border-radius: 8px; "
                                         "padding: 6px 14px; } QPushButton:disabled { background: #e0a0a0; }"));
    connect(remove, &QPushButton::clicked, this, [this] { launch(deleteSelected()); });
    row->addWidget(remove);
    return bar;
}

// Returns a button with an empty menu for the caller to fill. setMenu() does not take ownership,
// so the menu is made a child of the button and goes away with it.
QToolButton* ProjectListPage::menuButton(QWidget* parent, const QString& objectName)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(QIcon(BrowseIcons::line(BrowseIcons::Line::dots, 20, AppTheme::current().colors.onSurface)));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    button->setMenu(new QMenu(button));
    return button;
}

// Builds the card in one of two forms. Normally it has a menu, swipe to delete and long press; in
// select mode it has a tick instead, and a tap toggles the selection. Switching modes therefore
// needs a redraw.
QWidget* ProjectListPage::buildProjectCard(const ProjectModel& project)
{
    // The handlers capture this copy, because the model they were built from is gone once a load
    // replaces lists_.
    const QString id = project.id;
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (selectMode_) {
        auto* tick = new QCheckBox;
        tick->setObjectName(QStringLiteral("selectTick"));
        tick->setChecked(selected_.contains(id));
        // clicked comes from the user only; setChecked() does not emit it, so setting the initial
        // tick cannot change the selection.
        connect(tick, &QCheckBox::clicked, this, [this, id] { toggleSelection(id); });
        row->addWidget(tick);
    }
    row->addWidget(projectThumbnail(project));
    QVBoxLayout* texts = projectCardTexts(row);
    // Index 0 is the stretch from projectCardTexts(), so the name goes to 1, the info to 2 and the
    // age to 3.
    texts->insertWidget(1, new ProjectCardLine(project.name, 15, true, 1.0));
    texts->insertWidget(2, new ProjectCardLine(ProjectListText::projectInfo(project), 12, false, 0.7));
    texts->insertWidget(3, new ProjectCardLine(ProjectListText::age(project.modifiedAt, QDateTime::currentDateTime()),
                                               11, false, kAgeOpacity));
    texts->addStretch(1);
    if (!selectMode_) {
        QToolButton* more = menuButton(content, QStringLiteral("projectMenu"));
        QMenu* menu = more->menu();
        connect(menu->addAction(tr("Rename")), &QAction::triggered, this, [this, id] { launch(renameProject(id)); });
        connect(menu->addAction(tr("Duplicate")), &QAction::triggered, this,
                [this, id] { launch(duplicateProject(id)); });
        // Offered only for ids that had an upload log when the list was loaded.
        if (withLog_.contains(id))
            connect(menu->addAction(tr("Upload log")), &QAction::triggered, this,
                    [this, id] { launch(showUploadLog(id)); });
        connect(menu->addAction(tr("Delete")), &QAction::triggered, this, [this, id] { launch(deleteProject(id)); });
        row->addWidget(more);
    }
    auto* card = static_cast<SwipeCard*>(projectCardFrame(content, QStringLiteral("projectCard_") + id));
    card->setSelected(selectMode_ && selected_.contains(id));
    // In select mode a drag or long press on a card would compete with ticking, so both gestures
    // are off and tapping is left.
    card->setSwipeEnabled(!selectMode_);
    card->setLongPressEnabled(!selectMode_);
    // The mode is read when the tap arrives, not when the card is built.
    connect(card, &SwipeCard::tapped, this, [this, id] {
        if (selectMode_)
            toggleSelection(id);
        else
            launch(openProject(id));
    });
    connect(card, &SwipeCard::longPressed, this, [this, id] {
        if (selectMode_)
            return;
        selectMode_ = true;
        // Replaces the whole selection, so select mode entered this way starts with exactly the
        // pressed project.
        selected_ = {id};
        redraw();
    });
    connect(card, &SwipeCard::swipeReleased, this, [this, id] { launch(deleteSwiped(id)); });
    return card;
}

// Live projects take part in neither swiping, long press nor selection, so deleting goes through
// the menu and its extra checks in deleteLive(). In select mode the card stays visible but loses
// its menu and ignores taps.
QWidget* ProjectListPage::buildLiveCard(const LiveProject& project)
{
    const QString id = project.id;
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(projectIconTile(GlyphIcons::pixmap(GlyphIcons::Broadcast, 30, AppTheme::ink(QColor(0xd3, 0x2f, 0x2f))),
                                   AppTheme::ink(QColor(0xfd, 0xe4, 0xe4))));
    QVBoxLayout* texts = projectCardTexts(row);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(new ProjectCardLine(project.name, 15, true, 1.0), 1);
    auto* badge = new QLabel(QStringLiteral("LIVE"));
    badge->setObjectName(QStringLiteral("liveBadge"));
    badge->setStyleSheet(liveBadgeStyle());
    nameRow->addWidget(badge);
    texts->insertLayout(1, nameRow);
    texts->insertWidget(2, new ProjectCardLine(ProjectListText::sceneCount(project.sceneCount()), 12, false, 0.7));
    texts->insertWidget(3, new ProjectCardLine(ProjectListText::age(project.modifiedAt, QDateTime::currentDateTime()),
                                               11, false, kAgeOpacity));
    texts->addStretch(1);
    if (!selectMode_) {
        QToolButton* more = menuButton(content, QStringLiteral("liveMenu"));
        QMenu* menu = more->menu();
        connect(menu->addAction(tr("Rename")), &QAction::triggered, this, [this, id] { launch(renameLive(id)); });
        connect(menu->addAction(tr("Duplicate")), &QAction::triggered, this, [this, id] { launch(duplicateLive(id)); });
        connect(menu->addAction(tr("Delete")), &QAction::triggered, this, [this, id] { launch(deleteLive(id)); });
        row->addWidget(more);
    }
    auto* card = static_cast<SwipeCard*>(projectCardFrame(content, QStringLiteral("liveCard_") + id));
    card->setSwipeEnabled(false);
    card->setLongPressEnabled(false);
    connect(card, &SwipeCard::tapped, this, [this, id] {
        if (!selectMode_) // live projects cannot be selected
            launch(openLiveProject(id));
    });
    return card;
}

// No tap is connected and there is no menu: a damaged project can only be restored or deleted. Its
// actions stay available in select mode too.
QWidget* ProjectListPage::buildDamagedCard(const DamagedProject& damaged)
{
    const QString id = damaged.id;
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(projectIconTile(PaintedIcons::warningTriangle(32, AppTheme::ink(QColor(0xe6, 0x51, 0x00))),
                                   AppTheme::ink(QColor(0xff, 0xf0, 0xd9))));
    QVBoxLayout* texts = projectCardTexts(row);
    texts->insertWidget(1, new ProjectCardLine(tr("Damaged project %1").arg(id), 15, true, 1.0));
    auto* reason = new QLabel(damaged.reason);
    reason->setObjectName(QStringLiteral("damagedReason"));
    // The reason wraps over several lines instead of being cut like a ProjectCardLine, so the card
    // may grow past its minimum height.
    reason->setWordWrap(true);
    ThemedStyle::set(reason, QStringLiteral("color: #b3261e; font-size: 12px;"));
    texts->insertWidget(2, reason);
    texts->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(6);
    // Restoring is offered only when the listing found the backup readable; otherwise deleting is
    // the one action left.
    if (damaged.backupReadable) {
        auto* restore = new QPushButton(tr("Restore last good version"));
        restore->setObjectName(QStringLiteral("restoreDamaged"));
        DialogStyle::makeFilled(restore);
        connect(restore, &QPushButton::clicked, this, [this, id] { launch(restoreDamaged(id)); });
        actions->addWidget(restore);
    }
    auto* remove = new QPushButton(tr("Delete"));
    remove->setObjectName(QStringLiteral("deleteDamaged"));
    ThemedStyle::set(remove, QStringLiteral("QPushButton { color: #d32f2f; background: transparent; border: 1px solid "
                                         "#d32f2f; border-radius: 8px; padding: 6px 14px; }"));
    connect(remove, &QPushButton::clicked, this, [this, id] { launch(deleteDamaged(id)); });
    actions->addWidget(remove);
    row->addLayout(actions);
    auto* card = static_cast<SwipeCard*>(projectCardFrame(content, QStringLiteral("damagedCard_") + id));
    card->setSwipeEnabled(false);
    card->setLongPressEnabled(false);
    return card;
}

// ---- filter and selection --------------------------------------------------------------

void ProjectListPage::setFilter(const QString& filter)
{
    if (selectMode_ || filter == filter_)
        return; // the chips are hidden in select mode; the current chip keeps its filter
    filter_ = filter;
    redraw();
}

void ProjectListPage::toggleSelection(const QString& id)
{
    if (!findProject(id))
        return; // only editor projects can be selected
    // removeOne() both tests and removes, so this is a toggle. Unticking the last project ends
    // select mode: with only one id selected, tapping that card leaves an empty list and brings
    // the chips back.
    if (selected_.removeOne(id)) {
        if (selected_.isEmpty())
            selectMode_ = false;
    } else {
        // Has no effect when already selecting, but lets this method start select mode by itself.
        selectMode_ = true;
        selected_ << id;
    }
    redraw();
}

void ProjectListPage::toggleSelectMode()
{
    selectMode_ = !selectMode_;
    // Leaving drops the selection, so the next round starts from nothing.
    if (!selectMode_)
        selected_.clear();
    redraw();
}

void ProjectListPage::selectAll()
{
    // Works as a switch: with all projects selected it clears them, otherwise it starts afresh and
    // takes each one, which avoids adding an id twice. Unlike unticking the last card, clearing
    // here keeps select mode on.
    if (selected_.size() == qsizetype(lists_->projects.size())) {
        selected_.clear(); // select mode stays
    } else {
        selected_.clear();
        for (const ProjectModel& p : lists_->projects)
            selected_ << p.id;
    }
    redraw();
}

QCoro::Task<void> ProjectListPage::deleteSelected()
{
    QPointer<ProjectListPage> self(this);
    // A copy, because the selection can change while the question is open or the deletions run;
    // the ids confirmed are the ids deleted.
    const QStringList ids = selected_;
    const qsizetype n = ids.size();
    if (n == 0)
        co_return;
    const QString question = n == 1 ? tr("Delete 1 project? This cannot be undone.")
                                    : tr("Delete %1 projects? This cannot be undone.").arg(n);
    auto ask = ConfirmDialog::ask(this, tr("Delete Projects"), question, tr("Cancel"), tr("Delete"), true);
    // The answer is awaited first and the page tested second, since the page can disappear while
    // the dialog is open.
    if (!co_await std::move(ask) || !self)
        co_return;
    // Every selected project is tried; one that fails stays listed and is reported.
    int failed = 0;
    QString reason;
    for (const QString& id : ids) {
        // The try sits inside the loop so that one failure does not stop the rest. The loop uses
        // no member of the page, which is tested again only afterwards.
        try {
            auto removing = ProjectService::deleteProject(id);
            co_await std::move(removing);
        } catch (const std::exception& e) {
            AppLogger::warn(kProjectListTag, QStringLiteral("Delete of %1 failed: %2").arg(id, e.what()));
            // Counts each failure but keeps the first reason only. If two of three fail, the
            // notice says that 2 of 3 could not be deleted and gives the reason of the first.
            if (failed++ == 0)
                reason = projectListReason(e);
        }
    }
    if (!self)
        co_return;
    // Cleared before the reload, which would otherwise come back in select mode with ids that no
    // longer exist.
    self->selected_.clear();
    self->selectMode_ = false;
    if (failed > 0)
        self->notify(n == 1 ? tr("Could not delete the project: %1").arg(reason)
                            : tr("Could not delete %1 of %2 projects: %3").arg(failed).arg(n).arg(reason));
    auto reload = self->loadProjects();
    co_await std::move(reload);
}

// ---- editor projects -------------------------------------------------------------------

QCoro::Task<void> ProjectListPage::openProject(QString id)
{
    // The id parameter is a value here and in the other coroutines: a reference could dangle after
    // the first suspension, once the caller's string is gone.
    QPointer<ProjectListPage> self(this);
    const ProjectModel* found = findProject(id);
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    if (!found || !nav)
        co_return;
    // The copy lives in the coroutine's frame, so the pointer given to the repair stays valid
    // across the wait even if a load replaces lists_ meanwhile.
    ProjectModel project = *found;
    // An older project whose templates lost their graphics is repaired first; it opens
    // whatever the answer.
    auto repairing = ProjectFrameRepairService::repairIfNeeded(this, &project);
    co_await std::move(repairing);
    // The navigator is looked up again, because the pointer from before the wait may no longer be
    // good.
    if (!self || !(nav = Navigator::of(Navigator::pageOf(self))))
        co_return;
    // While this is above zero, showEvent() starts no load of its own when the page reappears; the
    // reload at the end of this coroutine does it, so the list is not read twice. Each increase
    // needs its decrease after the wait.
    ++ownScreensOpen_;
    auto shown = nav->pushForResult(new EditorScreen(std::move(project), false));
    co_await std::move(shown);
    if (self)
        --self->ownScreensOpen_;
    auto reload = reloadIfAlive(self);
    co_await std::move(reload);
}

QCoro::Task<void> ProjectListPage::renameProject(QString id)
{
    QPointer<ProjectListPage> self(this);
    const ProjectModel* found = findProject(id);
    if (!found)
        co_return;
    const QString current = found->name;
    auto ask = NamePromptDialog::ask(this, {tr("Rename Project"), current, tr("Project name"), 0, false});
    const std::optional<QString> typed = co_await std::move(ask);
    if (!self || !typed)
        co_return;
    const QString name = typed->trimmed();
    // Searched again because the earlier pointer may have died with the old lists while the prompt
    // was open. Building on the fresh entry also keeps whatever a load brought in meanwhile. A
    // blank or unchanged name saves nothing.
    found = self->findProject(id);
    if (name.isEmpty() || name == current || !found)
        co_return;
    ProjectModel renamed = *found;
    renamed.name = name;
    // The new time makes the card's age line count from the rename.
    renamed.modifiedAt = QDateTime::currentDateTime();
    auto saving = changeAndReload(self, ProjectService::saveProject(renamed), tr("Could not rename the project: %1"));
    co_await std::move(saving);
}

QCoro::Task<void> ProjectListPage::duplicateProject(QString id)
{
    QPointer<ProjectListPage> self(this);
    const ProjectModel* found = findProject(id);
    if (!found)
        co_return;
    // Kept as a fallback for the case that the store returns nothing for this id.
    const ProjectModel card = *found;
    try {
        auto loading = ProjectService::loadProject(id);
        const std::optional<ProjectModel> stored = co_await std::move(loading);
        // The stored version is preferred over the one in the list, which is only as recent as the
        // last load.
        const ProjectModel source = stored ? *stored : card;
        const std::vector<ProjectMediaEntry> entries = collectProjectMedia(source);
        // Stays empty when the project has no media and the sheet is skipped. Past this block a
        // value means the user made a choice, and the copy needs a second save.
        std::optional<std::vector<bool>> ticks;
        if (!entries.empty()) {
            if (!self)
                co_return;
            auto sheet = ProjectDuplicateSheet::ask(self, entries);
            ticks = co_await std::move(sheet);
            if (!ticks)
                co_return; // closed without a choice: nothing is copied
        }
        auto duplicating = ProjectService::duplicateProject(source);
        ProjectModel copy = co_await std::move(duplicating);
        if (ticks) {
            // Ticks belong to entries by position. Each ticked entry is cleared in the copy, not
            // in the source; with ticks {true, false} only the first is. The loop stops at the
            // shorter of the two lists, and entries without a tick stay as they were copied.
            for (size_t i = 0; i < entries.size() && i < ticks->size(); ++i)
                if ((*ticks)[i])
                    entries[i].clear(copy);
            auto save = ProjectService::saveProject(copy);
            co_await std::move(save);
        }
        if (!self)
            co_return;
        auto reload = self->loadProjects();
        co_await std::move(reload);
        // Shown after the reload, so the new card is normally in the list when the notice names
        // it.
        if (self)
            self->notify(tr("Duplicated as \"%1\"").arg(copy.name));
    } catch (const std::exception& e) {
        AppLogger::warn(kProjectListTag, QStringLiteral("Duplicate of %1 failed: %2").arg(id, e.what()));
        if (self)
            self->notify(tr("Could not duplicate the project"));
    }
}

QCoro::Task<void> ProjectListPage::deleteProject(QString id)
{
    QPointer<ProjectListPage> self(this);
    const ProjectModel* found = findProject(id);
    if (!found)
        co_return;
    // Copied before the dialog, as found may not outlive the wait and the name is needed again for
    // the failure text.
    const QString name = found->name;
    auto ask = ConfirmDialog::ask(this, tr("Delete Project"), tr("Delete \"%1\"? This cannot be undone.").arg(name),
                                  tr("Cancel"), tr("Delete"), true);
    if (!co_await std::move(ask) || !self)
        co_return;
    // The second argument puts a literal %1 where %2 stood, leaving a place for the reason that
    // changeAndReload() fills in. For a project named Trip the text passed on is: Could not delete
    // "Trip": %1
    auto removing = changeAndReload(self, ProjectService::deleteProject(id),
                                    tr("Could not delete \"%1\": %2").arg(name, QStringLiteral("%1")));
    co_await std::move(removing);
}

QCoro::Task<void> ProjectListPage::deleteSwiped(QString id)
{
    QPointer<ProjectListPage> self(this);
    const ProjectModel* found = findProject(id);
    // Guarded separately from the page, because a redraw during the question can destroy the card
    // while the page lives on.
    QPointer<SwipeCard> swiped = card(id);
    if (!found) {
        // The swipe has left the card out of place, so each path that does not delete has to send
        // it back.
        if (swiped)
            swiped->springBack();
        co_return;
    }
    const QString name = found->name;
    auto ask = ConfirmDialog::ask(this, tr("Delete Project"), tr("Delete \"%1\"?").arg(name), tr("Cancel"),
                                  tr("Delete"), true);
    const bool yes = co_await std::move(ask);
    if (!self)
        co_return;
    if (!yes) {
        if (swiped)
            swiped->springBack();
        co_return;
    }
    // Hidden before the delete has finished. If the delete fails, the reload in changeAndReload()
    // builds the card anew, so nothing has to be undone here.
    if (swiped)
        swiped->hide(); // the card leaves the list at once
    auto removing = changeAndReload(self, ProjectService::deleteProject(id),
                                    tr("Could not delete \"%1\": %2").arg(name, QStringLiteral("%1")));
    co_await std::move(removing);
}

QCoro::Task<void> ProjectListPage::showUploadLog(QString id)
{
    QPointer<ProjectListPage> self(this);
    // The log is read at the moment of opening, not taken from the load that put the entry in the
    // menu.
    auto dialog = UploadLogDialog::run(this, UploadLogService::read(id));
    const bool copied = co_await std::move(dialog);
    if (copied && self)
        self->notify(tr("Upload log copied."));
}

// ---- live projects ---------------------------------------------------------------------

QCoro::Task<void> ProjectListPage::openLiveProject(QString id)
{
    QPointer<ProjectListPage> self(this);
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    // Checks that the project is still listed; the screen is given only the id.
    if (!nav || !findLive(id))
        co_return;
    // Counted as in openProject(), so the reload below is the one that runs on return.
    ++ownScreensOpen_;
    auto shown = nav->pushForResult(new LiveStreamScreen(id));
    co_await std::move(shown);
    if (self)
        --self->ownScreensOpen_;
    auto reload = reloadIfAlive(self);
    co_await std::move(reload);
}

QCoro::Task<void> ProjectListPage::renameLive(QString id)
{
    QPointer<ProjectListPage> self(this);
    const LiveProject* found = findLive(id);
    if (!found)
        co_return;
    // The current name is handed over before the first wait; afterwards only id is used, so found
    // need not be looked up again. Cancelling or entering blanks changes nothing.
    auto ask = NamePromptDialog::ask(this, {tr("Rename Project"), found->name, QString(), 60, true});
    const std::optional<QString> typed = co_await std::move(ask);
    if (!self || !typed || typed->trimmed().isEmpty())
        co_return;
    auto renaming = changeAndReload(self, LiveProjectService::rename(id, *typed), tr("Could not rename the project: %1"));
    co_await std::move(renaming);
}

QCoro::Task<void> ProjectListPage::duplicateLive(QString id)
{
    QPointer<ProjectListPage> self(this);
    // Stays empty if duplicating throws, which later decides whether the success notice is shown.
    // The list is reloaded either way.
    std::optional<LiveProject> copy;
    try {
        auto duplicating = LiveProjectService::duplicate(id);
        copy = co_await std::move(duplicating);
    } catch (const std::exception& e) {
        AppLogger::warn(kProjectListTag, QStringLiteral("Duplicate of %1 failed: %2").arg(id, e.what()));
        if (self)
            self->notify(tr("Could not duplicate the project"));
    }
    if (!self)
        co_return;
    if (copy)
        self->notify(tr("Duplicated as \"%1\"").arg(copy->name));
    auto reload = self->loadProjects();
    co_await std::move(reload);
}

QCoro::Task<void> ProjectListPage::deleteLive(QString id)
{
    QPointer<ProjectListPage> self(this);
    const LiveProject* found = findLive(id);
    if (!found)
        co_return;
    const QString name = found->name;
    // The count comes from the last load. With one live project listed, the request ends here
    // before any question is asked.
    if (lists_->live.size() <= 1) {
        notify(tr("The last live project cannot be deleted."));
        co_return;
    }
    auto activeRead = SettingsService::getLiveActiveProject();
    const std::optional<QString> active = co_await std::move(activeRead);
    if (!self)
        co_return;
    // The project in use by Live is refused before the question. If no active project is stored,
    // nothing is blocked.
    if (active && *active == id) {
        self->notify(tr("This project is open in Live. Open another one there first."));
        co_return;
    }
    auto ask = ConfirmDialog::ask(self, tr("Delete Project"),
                                  tr("Delete \"%1\" and all its scenes? This cannot be undone.").arg(name),
                                  tr("Cancel"), tr("Delete"), true);
    if (!co_await std::move(ask) || !self)
        co_return;
    auto removing = LiveProjectService::remove(id);
    co_await std::move(removing);
    auto reload = reloadIfAlive(self);
    co_await std::move(reload);
}

// ---- damaged projects ------------------------------------------------------------------

QCoro::Task<void> ProjectListPage::restoreDamaged(QString id)
{
    QPointer<ProjectListPage> self(this);
    // There are two ways to fail: the service returns false, which leaves reason empty, or it
    // throws, which fills it. The notice below adds a reason only in the second case.
    bool restored = false;
    QString reason;
    try {
        auto restoring = ProjectService::restoreDamagedProject(id);
        restored = co_await std::move(restoring);
    } catch (const std::exception& e) {
        reason = projectListReason(e);
    }
    if (!self)
        co_return;
    if (restored)
        self->notify(tr("The last good version was restored."));
    else
        self->notify(reason.isEmpty() ? tr("The last good version could not be restored.")
                                      : tr("The last good version could not be restored: %1").arg(reason));
    // Reloads after a failure too, so the card shows the state the store is in now.
    auto reload = self->loadProjects();
    co_await std::move(reload);
}

QCoro::Task<void> ProjectListPage::deleteDamaged(QString id)
{
    // No findProject() check here: a damaged project is not in lists_->projects, so its id would
    // not be found. The delete itself goes through the same service call as for a sound project.
    QPointer<ProjectListPage> self(this);
    auto ask = ConfirmDialog::ask(this, tr("Delete Project"),
                                  tr("Delete this damaged project and everything in its folder? This cannot be "
                                     "undone."),
                                  tr("Cancel"), tr("Delete"), true);
    if (!co_await std::move(ask) || !self)
        co_return;
    auto removing = changeAndReload(self, ProjectService::deleteProject(id), tr("Could not delete the project: %1"));
    co_await std::move(removing);
}
