/*
 * Shows accounts page by page with search, filters, export and actions per row. The request is
 * made from searchQuery_, filters_ and a page number; loadUsers() sends it, stores the reply in
 * members and has the list, header and count strip rebuilt from them. Those rebuild functions
 * discard their widgets and make new ones from the current state, so state must be changed before
 * they are called. A filter change therefore sets filters_, rebuilds the filter bar and count
 * strip, then loads page 1. Coroutines hold a QPointer to the page and test it after a wait, since
 * the page may be gone by then.
 */
#include "app/screens/admin_panel/user_management_page.h"

#include "app/config/app_theme.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/world_languages.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_panel/admin_user_record.h"
#include "app/screens/admin_panel/call_log_dialog.h"
#include "app/screens/admin_panel/joined_range_dialog.h"
#include "app/screens/admin_panel/password_actions.h"
#include "app/screens/admin_panel/user_account_actions.h"
#include "app/screens/admin_panel/user_info_sheet.h"
#include "app/screens/admin_panel/user_edit_dialog.h"
#include "app/screens/admin_panel/user_card.h"
#include "app/screens/admin_panel/user_contact_links.h"
#include "app/screens/admin_panel/user_list_rules.h"
#include "app/screens/admin_panel/users_export.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_forms.h"
#include "app/widgets/chosen_menu_entry.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/painted_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/pull_refresh.h"
#include "platform/url_launcher.h"
#include "app/widgets/followup_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/once_signal.h"
#include "app/widgets/themed_style.h"

namespace {
using Json = nlohmann::ordered_json;
using Option = UserManagementPage::FilterOption;

const QColor kUsersPrimary(0x15, 0x65, 0xc0);
const QColor kUsersMuted(0x75, 0x75, 0x75);
// Darker for a menu's icons: the checked entry's icon sits on the toolkit's sunken frame.
const QColor kUsersMenuIcon(0x55, 0x55, 0x55);
const QColor kUsersError(0xc6, 0x28, 0x28);

// These titles are captions and keys at once: optionsFor(), currentValue() and chooseFilter()
// compare against them. A new filter needs a title here, a branch in each of the three and a chip
// in rebuildFilterBar().
const QString kTitleReseller = QStringLiteral("Reseller");
const QString kTitleFollowUp = QStringLiteral("Follow-Up");
const QString kTitleOutcome = QStringLiteral("Outcome");
const QString kTitleJoined = QStringLiteral("Joined");
const QString kTitleLanguage = QStringLiteral("Language");
const QString kTitleCountry = QStringLiteral("Country");
const QString kTitleProfession = QStringLiteral("Profession");
const QString kTitleVersion = QStringLiteral("Version");
const QString kTitleRole = QStringLiteral("Role");

// A null `value` becomes nullopt, the mark of an entry that switches the filter off. An empty text
// would be a set value and so something else.
Option usersOption(const char* glyph, const char* label, QColor tint, const char* value)
{
    return {QString::fromUtf8(glyph), QString::fromUtf8(label), tint,
            value ? std::optional<QString>(QString::fromUtf8(value)) : std::nullopt};
}

// Empties a layout for a rebuild but keeps the layout itself. takeAt() hands each item over to the
// caller, hence the delete at the end; the widgets belong to their parent and have to be removed
// separately.
void usersClearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden at once: a rebuilt row is laid out before the old widgets go.
            w->hide();
            // Deferred, because a rebuild can be started by a click on one of these very widgets,
            // such as the filter toggle, whose signal is still being delivered.
            w->deleteLater();
        }
        // A nested layout is its own item: it is emptied here first and then freed by the delete
        // below. Without this step its widgets would remain on the parent, outside any layout.
        if (QLayout* inner = item->layout())
            usersClearLayout(inner);
        delete item;
    }
}

// A calendar emoji's silhouette is a plain square, so calendars are painted.
const QString kUsersCalendarGlyph = QStringLiteral("📅");

QPixmap usersGlyphPixmap(const QString& glyph, int size, const QColor& colour)
{
    if (glyph == kUsersCalendarGlyph)
        return PaintedIcons::calendar(size, colour);
    return GlyphIcons::pixmapOf(glyph, size, colour);
}

// The export's download sign, drawn as lines: the arrow-to-bar symbol of the fonts is
// only a hairline at this size and reads as an exclamation mark.
QIcon usersDownloadIcon(int size, const QColor& colour)
{
    return QIcon(PaintedIcons::download(size, AppTheme::ink(colour)));
}

// The icon is painted once in the given colour. The glyph may be empty when the caller sets an
// icon of its own, as the compact export button does.
QToolButton* usersIconButton(QWidget* parent, const QString& glyph, const QString& tip, QColor colour)
{
    auto* b = new QToolButton(parent);
    b->setIcon(QIcon(usersGlyphPixmap(glyph, 20, colour)));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
// A page arrow in the theme's primary colour, drawn again after a theme change: the
// thin chevrons with firmer strokes.
QToolButton* usersPageButton(QWidget* parent, const QString& glyph, const QString& tip)
{
    auto* b = new QToolButton(parent);
    b->setIcon(GlyphIcons::strongRoleIcon(glyph, 20, &ThemeColors::primary));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

// ---- option tables ----

const std::vector<Option>& UserManagementPage::followupStateOptions()
{
    static const std::vector<Option> options = {
        usersOption("☰", "Any", QColor(), nullptr),
        usersOption("✔", "Contacted", QColor(0x2e, 0x7d, 0x32), "has"),
        usersOption("⊘", "Not Contacted", QColor(0x75, 0x75, 0x75), "none"),
        usersOption("⏰", "Due Today", QColor(0xef, 0x6c, 0x00), "due_today"),
        usersOption("⚠", "Overdue", QColor(0xc6, 0x28, 0x28), "overdue"),
        usersOption("➜", "Upcoming", QColor(0x15, 0x65, 0xc0), "upcoming"),
    };
    return options;
}

const std::vector<Option>& UserManagementPage::outcomeOptions()
{
    static const std::vector<Option> options = {
        usersOption("☰", "Any", QColor(), nullptr),
        usersOption("👍", "Interested", QColor(0x2e, 0x7d, 0x32), "interested"),
        usersOption("☎", "Callback", QColor(0x15, 0x65, 0xc0), "callback"),
        usersOption("✆", "No Answer", QColor(0xef, 0x6c, 0x00), "no_answer"),
        usersOption("⌛", "Busy", QColor(0xff, 0xb3, 0x00), "busy"),
        usersOption("✖", "Not Interested", QColor(0xc6, 0x28, 0x28), "not_interested"),
        usersOption("★", "Converted", QColor(0x6a, 0x1b, 0x9a), "converted"),
        usersOption("…", "Other", QColor(0x75, 0x75, 0x75), "other"),
    };
    return options;
}

// A custom range has no entry here. It is set by pickJoinedRange() under the value "range", which
// the chip functions handle on their own.
const std::vector<Option>& UserManagementPage::joinedOptions()
{
    static const std::vector<Option> options = {
        usersOption("☰", "Any time", QColor(), nullptr),
        usersOption("◉", "Today", QColor(0x2e, 0x7d, 0x32), "today"),
        usersOption("◐", "Yesterday", QColor(0x00, 0x83, 0x8f), "yesterday"),
        usersOption("7", "Last 7 days", QColor(0x15, 0x65, 0xc0), "last_7"),
        usersOption("#", "Last 30 days", QColor(0x39, 0x49, 0xab), "last_30"),
        usersOption("▦", "This month", QColor(0x6a, 0x1b, 0x9a), "this_month"),
        usersOption("▤", "Last month", QColor(0x5d, 0x40, 0x37), "last_month"),
    };
    return options;
}

// The entries carry no tint, so an active role chip falls back to the primary colour and the menu
// draws their icons in its own grey.
const std::vector<Option>& UserManagementPage::roleOptions()
{
    static const std::vector<Option> options = {
        usersOption("☰", "All roles", QColor(), nullptr),
        usersOption("👤", "Customers", QColor(), "user"),
        usersOption("🛡", "Admins", QColor(), "admin"),
        usersOption("🛡", "Sub Admins", QColor(), "sub_admin"),
        usersOption("🏢", "Resellers", QColor(), "reseller"),
        usersOption("☎", "Sales Managers", QColor(), "sales_manager"),
        usersOption("🎨", "Designers", QColor(), "designer"),
    };
    return options;
}

// The lambda runs once, on the first call, because the table is as long as the list of languages.
// A language's name is both its label and the value stored in the filter.
const std::vector<Option>& UserManagementPage::languageOptions()
{
    static const std::vector<Option> options = [] {
        std::vector<Option> out = {usersOption("🌐", "All languages", QColor(), nullptr)};
        for (const LanguageEntry& entry : kWorldLanguages)
            out.push_back({QStringLiteral("🗣"), entry.nameText(), QColor(), entry.nameText()});
        return out;
    }();
    return options;
}

// Both fixed entries carry real values, so unlike the other tables this one has no entry for an
// unset filter. Keys are put in upper case before they become values, which is also how
// resellerName() compares them.
std::vector<Option> UserManagementPage::resellerOptions() const
{
    std::vector<Option> out = {usersOption("🌐", "All Resellers", QColor(0x51, 0x2d, 0xa8), "ALL"),
                               usersOption("★", "MASTER", QColor(0xff, 0xb3, 0x00), "MASTER")};
    // The panel may be missing or already gone; then only the two fixed entries are offered.
    const Json list = panel_ ? panel_->resellersList() : Json::array();
    for (const Json& record : list) {
        const QString stored = AdminReply::text(record, "reseller_key");
        const QString key = stored.toUpper();
        // A record without a key could not be filtered by, and "MASTER" is already in the list
        // above.
        if (key.isEmpty() || key == QLatin1String("MASTER"))
            continue;
        QString label = AdminReply::text(record, "name");
        // A reseller without a name is shown by the key as stored, with its own letter case, while
        // the value stays in upper case.
        if (label.isEmpty())
            label = stored.isEmpty() ? key : stored;
        out.push_back({QStringLiteral("🏢"), label, QColor(0x00, 0x89, 0x7b), key});
    }
    return out;
}

// The countries come from the last reply that carried such a list, so before the first one only
// "All countries" is offered.
std::vector<Option> UserManagementPage::countryOptions() const
{
    std::vector<Option> out = {usersOption("🌐", "All countries", QColor(), nullptr)};
    for (const QString& c : countries_)
        out.push_back({QStringLiteral("⚑"), c, QColor(), c});
    return out;
}

std::vector<Option> UserManagementPage::professionOptions() const
{
    std::vector<Option> out = {usersOption("☰", "All professions", QColor(), nullptr)};
    QStringList fixed = {QStringLiteral("News Reporter"), QStringLiteral("News Channel Owner"), QStringLiteral("Video Editor"),
                         QStringLiteral("Graphic Designer"), QStringLiteral("Content Creator")};
    for (const QString& p : fixed)
        out.push_back({QStringLiteral("💼"), p, QColor(), p});
    // Only what the fixed five lack is appended: a reply with "Video Editor" and "Teacher" adds
    // just "Teacher".
    for (const QString& p : professions_)
        if (!fixed.contains(p))
            out.push_back({QStringLiteral("💼"), p, QColor(), p});
    return out;
}

// The "v" belongs to the label alone; the filter gets the bare version. For "5.1" the menu shows
// "v5.1" and the value is "5.1".
std::vector<Option> UserManagementPage::versionOptions() const
{
    std::vector<Option> out = {usersOption("☰", "All versions", QColor(), nullptr)};
    for (const QString& v : appVersions_)
        out.push_back({QStringLiteral("⚙"), QStringLiteral("v") + v, QColor(), v});
    return out;
}

// ---- building ----

UserManagementPage::UserManagementPage(AdminPanelScreen* panel, QWidget* parent)
    : QWidget(parent), panel_(panel)
{
    // Builds the lasting frame: header, filter bar, search field, count strip and the stack with
    // the list. Header, bar and strip get only an empty layout here, which the rebuild functions
    // called at the end fill. The constructor requests no users itself.
    setObjectName(QStringLiteral("userManagementPage"));
    // The role flags decide which chips and buttons the rebuild functions make, so they have to be
    // set before the first rebuild below.
    const UserRoles roles = AuthService::instance().roles();
    admin_ = roles.isAdmin();
    subAdmin_ = roles.isSubAdmin();
    // When there is a panel, its answer counts, and the signed-in user's roles are asked only
    // without one.
    salesManager_ = panel ? panel->isSalesManagerRole() : roles.isSalesManager();
    UserAccountActions::Hooks accountHooks;
    // With a panel the whole panel is refreshed; a page standing alone reloads just its own list.
    // The panel is tested at the time of the call, as it may have gone since.
    accountHooks.refreshAll = [this] {
        if (panel_)
            AppErrorHooks::runGuarded(panel_->refreshAll());
        else
            AppErrorHooks::runGuarded(loadUsers(page_));
    };
    accountHooks.reloadPage = [this] { AppErrorHooks::runGuarded(loadUsers(page_)); };
    // The hook takes over the page it is given: either the navigator gets it or it is deleted
    // here, otherwise it would leak.
    accountHooks.openPage = [this](QWidget* page) {
        if (Navigator* nav = Navigator::of(panel_ ? static_cast<QWidget*>(panel_.data()) : this))
            nav->push(page);
        else
            delete page;
    };
    accountActions_ = std::make_unique<UserAccountActions>(this, std::move(accountHooks));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("usersHeader"));
    // A layout constructed with a widget installs itself there, so no pointer is kept. The rebuild
    // functions cast layout() back to the concrete type, so the type chosen here has to match
    // theirs.
    new QHBoxLayout(header_);
    header_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(header_);
    filterHost_ = new QWidget(this);
    filterHost_->setObjectName(QStringLiteral("usersFilterBar"));
    new QVBoxLayout(filterHost_);
    filterHost_->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(filterHost_);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("usersSearch"));
    search_->setPlaceholderText(QStringLiteral("Search by name, email or phone..."));
    // In the field's grey as the theme in force shows it (the field itself is re-inked).
    search_->addAction(GlyphIcons::themedIcon(QStringLiteral("🔍"), 18, kUsersMuted), QLineEdit::LeadingPosition);
    auto* clear = search_->addAction(GlyphIcons::themedIcon(QStringLiteral("✕"), 16, kUsersMuted), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("usersSearchClear"));
    clear->setToolTip(QStringLiteral("Clear"));
    clear->setVisible(false);
    ThemedStyle::set(search_, QStringLiteral("QLineEdit { border: 1px solid #cfd8dc; border-radius: 8px; padding: 7px 6px;"
                                          " font-size: 14px; background: white; }"));
    // textEdited reports typing only, not setText(). That lets onSearchChanged() write the cleaned
    // text back without calling itself again.
    connect(search_, &QLineEdit::textEdited, this, &UserManagementPage::onSearchChanged);
    connect(search_, &QLineEdit::returnPressed, this, &UserManagementPage::submitSearch);
    // The cross also stays while the field is empty but a query is still in force, so that the
    // query can be taken off. textChanged is used here because it covers changes made by code as
    // well.
    connect(search_, &QLineEdit::textChanged, clear,
            [this, clear] { clear->setVisible(!search_->text().isEmpty() || !searchQuery_.isEmpty()); });
    connect(clear, &QAction::triggered, this, &UserManagementPage::clearSearch);
    column->addWidget(search_);

    countHost_ = new QWidget(this);
    countHost_->setObjectName(QStringLiteral("usersCountStrip"));
    new QVBoxLayout(countHost_);
    countHost_->layout()->setContentsMargins(0, 0, 0, 0);
    countHost_->layout()->setSpacing(6);
    column->addWidget(countHost_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    ThemedStyle::set(divider, QStringLiteral("color: #e0e0e0;"));
    column->addWidget(divider);

    listStack_ = new QStackedWidget(this);
    auto* spinnerPage = new QWidget(listStack_);
    auto* spinnerColumn = new QVBoxLayout(spinnerPage);
    auto* spinner = new QProgressBar(spinnerPage);
    spinner->setObjectName(QStringLiteral("usersSpinner"));
    // Equal limits turn the bar into a busy indicator that shows no progress value.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    spinnerColumn->addWidget(spinner, 0, Qt::AlignCenter);
    empty_ = new QLabel(QStringLiteral("No users found"), listStack_);
    empty_->setObjectName(QStringLiteral("usersEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(empty_, QStringLiteral("color: #757575; font-size: 15px;"));
    scroll_ = new QScrollArea(listStack_);
    scroll_->setObjectName(QStringLiteral("usersList"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    listColumn_ = new QWidget(scroll_);
    auto* rowsLayout = new QVBoxLayout(listColumn_);
    // The last row scrolls clear of the floating button.
    rowsLayout->setContentsMargins(12, 12, 12, 12 + 80);
    rowsLayout->setSpacing(4);
    scroll_->setWidget(listColumn_);
    // The spinner page has to be added first: showState() selects it by index 0, the other two by
    // pointer.
    listStack_->addWidget(spinnerPage);
    listStack_->addWidget(empty_);
    listStack_->addWidget(scroll_);
    column->addWidget(listStack_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &UserManagementPage::onUserListScroll);
    PullRefresh::attach(scroll_, this, [this] { AppErrorHooks::runGuarded(loadUsers(page_)); });

    // The button is a direct child of the page and in no layout, so it can float above the list.
    // placeBackToTop() has to move it whenever the list's place may have changed.
    backToTop_ = new QToolButton(this);
    backToTop_->setObjectName(QStringLiteral("usersBackToTop"));
    backToTop_->setToolTip(QStringLiteral("Back to top"));
    backToTop_->setIcon(GlyphIcons::themedIcon(QStringLiteral("↑"), 20, Qt::white));
    backToTop_->setFixedSize(40, 40);
    ThemedStyle::set(backToTop_, QStringLiteral("QToolButton { background: #1565c0; border-radius: 20px; border: none; }"));
    backToTop_->hide();
    connect(backToTop_, &QToolButton::clicked, this, &UserManagementPage::scrollToTop);
    // Animating the scroll bar's value makes each step emit valueChanged, so onUserListScroll()
    // hides the button by itself once the list is near the top.
    scrollAnimation_ = new QPropertyAnimation(scroll_->verticalScrollBar(), "value", this);
    scrollAnimation_->setDuration(280);
    scrollAnimation_->setEasingCurve(QEasingCurve::OutCubic);

    // Reseller names appear in the chip, its menu and the count strip, and a list that arrives
    // late would leave bare keys there. The header shows none of them and stays.
    if (panel)
        connect(panel, &AdminPanelScreen::resellersListChanged, this, [this] {
            rebuildFilterBar();
            rebuildCountStrip();
        });
    // The width here is still that of a widget not yet laid out. If the real one falls on the
    // other side of the limit, resizeEvent() notices the difference from this value and rebuilds.
    compactShown_ = compact();
    rebuildHeader();
    rebuildFilterBar();
    rebuildCountStrip();
    showState();
}

// Defined here, where UserAccountActions is a complete type: the unique_ptr needs that to delete
// its object.
UserManagementPage::~UserManagementPage() = default;

bool UserManagementPage::compact() const
{
    return width() < kCompactBelow;
}

// Header and filter bar are rebuilt only when the width crosses the limit, not on each step of a
// drag. The floating button, by contrast, has to follow every resize.
void UserManagementPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (compact() != compactShown_) {
        compactShown_ = compact();
        rebuildHeader();
        rebuildFilterBar();
    }
    placeBackToTop();
}

// Page and list share one coordinate system, as the list stack is a child of the page. With a
// right edge at 799 and a button 40 wide, x is 799 - 20 - 40 = 739. raise() keeps the button above
// its siblings.
void UserManagementPage::placeBackToTop()
{
    const QRect area = listStack_->geometry();
    backToTop_->move(area.right() - 20 - backToTop_->width(), area.bottom() - 20 - backToTop_->height());
    backToTop_->raise();
}

// Makes the header anew from page_, pages_, exporting_ and the width. It has to run after any
// change of these, since nothing in the header updates itself.
void UserManagementPage::rebuildHeader()
{
    auto* row = static_cast<QHBoxLayout*>(header_->layout());
    usersClearLayout(row);
    // The old widgets are about to be destroyed, so their pointers are dropped first. Whatever
    // this pass does not create stays null, such as the wide buttons in the compact header.
    prev_ = next_ = nullptr;
    pageLabel_ = nullptr;
    exportButton_ = nullptr;
    exportIcon_ = nullptr;
    exportSpinner_ = nullptr;
    addButton_ = nullptr;
    addIcon_ = nullptr;
    const bool small = compact();
    title_ = new QLabel(header_);
    title_->setObjectName(QStringLiteral("usersTitle"));
    ThemedStyle::set(title_, QStringLiteral("font-size: 18px; font-weight: bold;"));
    title_->setMinimumWidth(60);
    // With its size hint ignored, the title is the first to give way when space is short, down to
    // 60 pixels, while the buttons keep their width.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setText(QStringLiteral("All Users"));
    row->addWidget(title_, 1);
    // A single page needs no arrows. At the ends the matching arrow is disabled, so page_ - 1 and
    // page_ + 1 stay within 1 and pages_: on page 1 of 3 only "next" works and asks for page 2.
    if (pages_ >= 2) {
        prev_ = usersPageButton(header_, QStringLiteral("‹"), QStringLiteral("Previous page"));
        prev_->setObjectName(QStringLiteral("usersPrev"));
        prev_->setEnabled(page_ > 1);
        connect(prev_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(loadUsers(page_ - 1)); });
        pageLabel_ = new QLabel(QStringLiteral("%1 / %2").arg(page_).arg(pages_), header_);
        pageLabel_->setObjectName(QStringLiteral("usersPageLabel"));
        ThemedStyle::set(pageLabel_, QStringLiteral("font-weight: 600;"));
        next_ = usersPageButton(header_, QStringLiteral("›"), QStringLiteral("Next page"));
        next_->setObjectName(QStringLiteral("usersNext"));
        next_->setEnabled(page_ < pages_);
        connect(next_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(loadUsers(page_ + 1)); });
        row->addWidget(prev_);
        row->addWidget(pageLabel_);
        row->addWidget(next_);
        row->addSpacing(8);
    }
    // A sales manager gets the title and the page arrows only; export and adding users are left
    // out in both widths.
    if (salesManager_)
        return;
    if (small) {
        // While an export runs, the spinner stands in for the button, so there is nothing to
        // click. The wide header keeps its button and disables it instead.
        if (exporting_) {
            exportSpinner_ = new QProgressBar(header_);
            exportSpinner_->setObjectName(QStringLiteral("usersExportSpinner"));
            exportSpinner_->setRange(0, 0);
            exportSpinner_->setTextVisible(false);
            exportSpinner_->setFixedSize(24, 6);
            exportSpinner_->setToolTip(QStringLiteral("Exporting..."));
            row->addWidget(exportSpinner_);
        } else {
            exportIcon_ = usersIconButton(header_, QString(), QStringLiteral("Export Excel"), kUsersPrimary);
            exportIcon_->setIcon(usersDownloadIcon(20, kUsersPrimary));
            exportIcon_->setObjectName(QStringLiteral("usersExportIcon"));
            connect(exportIcon_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(exportUsersExcel()); });
            row->addWidget(exportIcon_);
        }
        row->addSpacing(4);
        addIcon_ = usersIconButton(header_, QStringLiteral("+"), QStringLiteral("Add User"), kUsersPrimary);
        addIcon_->setObjectName(QStringLiteral("usersAddIcon"));
        connect(addIcon_, &QToolButton::clicked, this, [this] { showAddEditDialog(); });
        row->addWidget(addIcon_);
        return;
    }
    exportButton_ = new QPushButton(header_);
    exportButton_->setObjectName(QStringLiteral("usersExport"));
    exportButton_->setText(exporting_ ? QStringLiteral("Exporting...") : QStringLiteral("Export Excel"));
    exportButton_->setIcon(exporting_ ? GlyphIcons::themedIcon(QStringLiteral("⟳"), 18, kUsersMuted) : usersDownloadIcon(18, kUsersPrimary));
    exportButton_->setEnabled(!exporting_);
    ThemedStyle::set(exportButton_, QStringLiteral("QPushButton { border: 1px solid #1565c0; color: #1565c0; border-radius: 6px;"
                                                " padding: 6px 12px; background: white; }"
                                                " QPushButton:disabled { color: #9e9e9e; border-color: #bdbdbd; }"));
    connect(exportButton_, &QPushButton::clicked, this, [this] { AppErrorHooks::runGuarded(exportUsersExcel()); });
    row->addWidget(exportButton_);
    row->addSpacing(8);
    addButton_ = new QPushButton(QStringLiteral("Add User"), header_);
    addButton_->setObjectName(QStringLiteral("usersAdd"));
    // The plus in the button's own word colour, re-inked with it in the dark theme.
    addButton_->setIcon(GlyphIcons::themedIcon(QStringLiteral("＋"), 18, Qt::white));
    ThemedStyle::set(addButton_, QStringLiteral("QPushButton { background: #1565c0; color: white; border-radius: 6px;"
                                             " padding: 7px 14px; border: none; font-weight: 600; }"));
    connect(addButton_, &QPushButton::clicked, this, [this] { showAddEditDialog(); });
    row->addWidget(addButton_);
}

// Makes one chip and registers it in chips_ under its title. The lookups take the first match, so
// chips_ must be cleared before a new set is made and each title added once.
QWidget* UserManagementPage::makeChip(const QString& title, const QString& glyph, const QString& label, bool active,
                                      QColor tint)
{
    // The tint counts only while the filter is active, and a filter without one uses the primary
    // colour. An inactive chip is grey whatever tint is passed.
    const QColor colour = active ? (tint.isValid() ? tint : kUsersPrimary) : kUsersMuted;
    auto* chip = new QPushButton(filterHost_);
    chip->setObjectName(QStringLiteral("filterChip"));
    chip->setProperty("chipTitle", title);
    chip->setToolTip(title);
    chip->setCursor(Qt::PointingHandCursor);
    // The active background is the chip's own colour at an alpha of 31 out of 255, about 12 %, so
    // border and text in the same colour stay legible on it.
    ThemedStyle::set(chip, 
        active ? QStringLiteral("QPushButton#filterChip { background: rgba(%1, %2, %3, 31); border: 1.5px solid %4;"
                                " border-radius: 18px; }")
                     .arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.name())
               : QStringLiteral("QPushButton#filterChip { background: white; border: 1px solid #d0d0d0; border-radius: 18px; }"));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 4, 10, 4);
    row->setSpacing(6);
    auto* icon = new QLabel(chip);
    icon->setPixmap(usersGlyphPixmap(glyph, 16, colour));
    // The labels lie on top of the button and would otherwise take the mouse from it. Every label
    // of the chip needs this, or clicks on that part would be lost.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* small = new QLabel(title.toUpper(), chip);
    // 9 px print: its strokes never cover a pixel whole, so the chip's colour is taken
    // well darker for it to read (4.5:1 as drawn) on the chip.
    ThemedStyle::set(small, QStringLiteral("font-size: 9px; color: %1; letter-spacing: 1px;")
                                .arg(AppTheme::readableOn(colour, QColor(Qt::white), 8.0).name()));
    small->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* value = new QLabel(label, chip);
    value->setObjectName(QStringLiteral("filterChipLabel"));
    // The label may be a country, profession or version taken from a reply, so it must not be read
    // as markup.
    value->setTextFormat(Qt::PlainText);
    ThemedStyle::set(value, QStringLiteral("font-size: 12px; font-weight: bold; color: %1;")
                             .arg(active ? colour.name() : QStringLiteral("#424242")));
    value->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(small);
    texts->addWidget(value);
    row->addLayout(texts);
    auto* arrow = new QLabel(chip);
    arrow->setPixmap(GlyphIcons::pixmap(GlyphIcons::DropDown, 14, colour));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
    // A button does not size itself by a layout of its own: it takes the layout's size.
    chip->setFixedSize(row->totalSizeHint());
    // The title is captured, not the chip, because a rebuild replaces the chip. The menu looks up
    // the current one when it opens.
    connect(chip, &QPushButton::clicked, this, [this, title] { openFilterMenu(title); });
    chips_.emplace_back(title, chip);
    return chip;
}

// Returns a copy, because some lists are static and others are put together on each call from the
// latest reply or reseller list. An unknown title gives an empty list.
std::vector<Option> UserManagementPage::optionsFor(const QString& title) const
{
    if (title == kTitleReseller)
        return resellerOptions();
    if (title == kTitleFollowUp)
        return followupStateOptions();
    if (title == kTitleOutcome)
        return outcomeOptions();
    if (title == kTitleJoined)
        return joinedOptions();
    if (title == kTitleLanguage)
        return languageOptions();
    if (title == kTitleCountry)
        return countryOptions();
    if (title == kTitleProfession)
        return professionOptions();
    if (title == kTitleVersion)
        return versionOptions();
    if (title == kTitleRole)
        return roleOptions();
    return {};
}

std::optional<QString> UserManagementPage::currentValue(const QString& title) const
{
    if (title == kTitleReseller)
        return filters_.resellerFilter;
    if (title == kTitleFollowUp)
        return filters_.followupState;
    if (title == kTitleOutcome)
        return filters_.followupOutcome;
    // A custom range matches no menu entry, so it is reported as no value. labelFor() and
    // chipActive() read filters_ directly to recognise it.
    if (title == kTitleJoined)
        return filters_.joined == QStringLiteral("range") ? std::nullopt : filters_.joined;
    if (title == kTitleLanguage)
        return filters_.language;
    if (title == kTitleCountry)
        return filters_.country;
    if (title == kTitleProfession)
        return filters_.profession;
    if (title == kTitleVersion)
        return filters_.appVersion;
    if (title == kTitleRole)
        return filters_.role;
    return std::nullopt;
}

// Finds the chip's text from the most specific source to the most general: a custom range, the
// value itself, the matching table entry, and last a fallback.
QString UserManagementPage::labelFor(const QString& title) const
{
    const std::optional<QString> value = currentValue(title);
    // This has to come first, since currentValue() hides a custom range. From 1 February to 15
    // February the chip reads "1/2 → 15/2".
    if (title == kTitleJoined && filters_.joined == QStringLiteral("range") && filters_.joinedRange)
        return UserListRules::fmtShort(filters_.joinedRange->first) + QStringLiteral(" → ")
               + UserListRules::fmtShort(filters_.joinedRange->second);
    if (value) {
        // For these filters the value is its own label. The chip therefore keeps its text even
        // when a later reply no longer lists that country, profession or version.
        if (title == kTitleLanguage || title == kTitleCountry || title == kTitleProfession)
            return *value;
        if (title == kTitleVersion)
            return QStringLiteral("v") + *value;
    }
    const std::vector<Option> options = optionsFor(title);
    // An unset filter equals the entry without a value, so this loop also yields "Any" or "All
    // roles".
    for (const Option& o : options)
        if (o.value == value)
            return o.label;
    if (title == kTitleRole && value)
        return *value;
    // A set value that no entry has, for example a reseller key missing from the panel's list, is
    // shown as "All".
    return value ? QStringLiteral("All") : options.front().label;
}

// Only these four tables have tinted entries, so the others need no search. An invalid colour
// tells makeChip() to use the primary one.
QColor UserManagementPage::tintFor(const QString& title) const
{
    if (title != kTitleReseller && title != kTitleFollowUp && title != kTitleOutcome && title != kTitleJoined)
        return QColor();
    const std::optional<QString> value = currentValue(title);
    for (const Option& o : optionsFor(title))
        if (o.value == value)
            return o.tint;
    return QColor();
}

// "MASTER" is the resting state of the reseller filter, the value chooseFilter() falls back to, so
// that chip counts as active only with another key.
bool UserManagementPage::chipActive(const QString& title) const
{
    if (title == kTitleReseller)
        return filters_.resellerFilter != QLatin1String("MASTER");
    if (title == kTitleJoined)
        return filters_.joined || filters_.joinedRange;
    return currentValue(title).has_value();
}

// Builds the chips anew from filters_ and the option lists. In the compact layout with the filters
// folded it stops early and chips_ stays empty, so chip() and openFilterMenu() then return null.
void UserManagementPage::rebuildFilterBar()
{
    auto* column = static_cast<QVBoxLayout*>(filterHost_->layout());
    usersClearLayout(column);
    // The chips behind these pointers were just handed to deletion, so the list must not keep
    // them.
    chips_.clear();
    toggle_ = nullptr;
    reset_ = nullptr;
    resetIcon_ = nullptr;
    rangeButton_ = nullptr;
    const int n = filters_.activeCount();
    if (compact()) {
        auto* row = new QHBoxLayout();
        toggle_ = new QPushButton(compactToggleText(), filterHost_);
        toggle_->setObjectName(QStringLiteral("usersFilterToggle"));
        const QColor colour = n > 0 ? kUsersPrimary : kUsersMuted;
        toggle_->setIcon(GlyphIcons::themedIcon(showFilters_ ? QStringLiteral("▴") : QStringLiteral("⏷"), 16, colour));
        ThemedStyle::set(toggle_, QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 6px;"
                                              " padding: 7px; background: white; }")
                                   .arg(colour.name()));
        connect(toggle_, &QPushButton::clicked, this, [this] {
            showFilters_ = !showFilters_;
            rebuildFilterBar();
        });
        row->addWidget(toggle_, 1);
        // The small reset button is for the folded state only; unfolded, the row of chips ends
        // with its own "Reset".
        if (!showFilters_ && n > 0) {
            resetIcon_ = usersIconButton(filterHost_, QStringLiteral("⌫"), QStringLiteral("Reset filters"), kUsersError);
            resetIcon_->setObjectName(QStringLiteral("usersResetIcon"));
            resetIcon_->setAutoRaise(false);
            connect(resetIcon_, &QToolButton::clicked, this, &UserManagementPage::resetAllFilters);
            row->addWidget(resetIcon_);
        }
        column->addLayout(row);
        if (!showFilters_) {
            filterHost_->updateGeometry();
            return;
        }
    }
    // The flow layout wraps the chips onto further lines when the width runs out, so one set of
    // chips serves narrow and wide pages alike.
    auto* wrap = new QWidget(filterHost_);
    auto* flow = new FlowLayout(wrap, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Reads label, state and tint from filters_ at this moment. makeChip() creates the chip on
    // filterHost_; adding it to the flow moves it to `wrap`.
    const auto add = [&](const QString& title, const QString& glyph) {
        flow->addWidget(makeChip(title, glyph, labelFor(title), chipActive(title), tintFor(title)));
    };
    if (admin_ || subAdmin_) {
        // The reseller chip wears the symbol of the chosen entry, a star for "MASTER" and a globe
        // for "ALL". The building remains when the key is not in the list.
        QString glyph = QStringLiteral("🏢");
        for (const Option& o : resellerOptions())
            if (o.value == filters_.resellerFilter)
                glyph = o.glyph;
        add(kTitleReseller, glyph);
    }
    add(kTitleFollowUp, QStringLiteral("☎"));
    add(kTitleOutcome, QStringLiteral("✔"));
    add(kTitleJoined, kUsersCalendarGlyph);
    // Stands beside the "Joined" chip because it sets the same filter. It is coloured only for a
    // custom range; for a fixed period the chip alone is.
    rangeButton_ = usersIconButton(wrap, kUsersCalendarGlyph, QStringLiteral("Custom join-date range"),
                                   filters_.joined == QStringLiteral("range") ? kUsersPrimary : kUsersMuted);
    rangeButton_->setObjectName(QStringLiteral("usersRangeButton"));
    rangeButton_->setAutoRaise(false);
    rangeButton_->setFixedSize(38, 38);
    connect(rangeButton_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(pickJoinedRange()); });
    flow->addWidget(rangeButton_);
    add(kTitleLanguage, QStringLiteral("🗣"));
    // Without values from a reply the menu would hold nothing but "All countries", so the chip is
    // left out until there are some. The profession chip needs no such test, because its list has
    // fixed entries.
    if (!countries_.isEmpty())
        add(kTitleCountry, QStringLiteral("⚑"));
    add(kTitleProfession, QStringLiteral("💼"));
    if (!appVersions_.isEmpty())
        add(kTitleVersion, QStringLiteral("⚙"));
    if (admin_)
        add(kTitleRole, QStringLiteral("🛡"));
    if (n > 0) {
        reset_ = new QPushButton(QStringLiteral("Reset"), wrap);
        reset_->setObjectName(QStringLiteral("usersReset"));
        reset_->setIcon(GlyphIcons::themedIcon(QStringLiteral("⌫"), 16, kUsersError));
        reset_->setFlat(true);
        reset_->setProperty("variant", "text");
        ThemedStyle::set(reset_, QStringLiteral("QPushButton { color: #c62828; border: none; padding: 6px; }"));
        connect(reset_, &QPushButton::clicked, this, &UserManagementPage::resetAllFilters);
        flow->addWidget(reset_);
    }
    column->addWidget(wrap);
    filterHost_->updateGeometry();
}

// The count shows that filters are at work while they are folded away: "Filters (3)" with three
// active, plain "Filters" with none.
QString UserManagementPage::compactToggleText() const
{
    if (showFilters_)
        return QStringLiteral("Hide Filters");
    const int n = filters_.activeCount();
    return n == 0 ? QStringLiteral("Filters") : QStringLiteral("Filters (%1)").arg(n);
}

// `key` is expected in upper case, as only the stored key is converted before comparing. An
// unknown reseller or one without a name is shown by its key.
QString UserManagementPage::resellerName(const QString& key) const
{
    const Json list = panel_ ? panel_->resellersList() : Json::array();
    for (const Json& record : list)
        if (AdminReply::text(record, "reseller_key").toUpper() == key) {
            const QString name = AdminReply::text(record, "name").trimmed();
            return name.isEmpty() ? key : name;
        }
    return key;
}

QString UserManagementPage::totalText() const
{
    return QStringLiteral("%1 users").arg(total_);
}

// Shows the total and, for an admin viewing all resellers, one chip per reseller. It depends on
// filters_ as well as on the reply, so it is rebuilt both on a filter change and after a load.
void UserManagementPage::rebuildCountStrip()
{
    auto* column = static_cast<QVBoxLayout*>(countHost_->layout());
    usersClearLayout(column);
    countChips_.clear();
    auto* line = new QHBoxLayout();
    line->setSpacing(6);
    auto* icon = new QLabel(countHost_);
    icon->setPixmap(GlyphIcons::pixmapOf(QStringLiteral("👥"), 16, kUsersMuted));
    line->addWidget(icon);
    auto* word = new QLabel(QStringLiteral("Total: "), countHost_);
    ThemedStyle::set(word, QStringLiteral("color: #757575;"));
    line->addWidget(word);
    total_label_ = new QLabel(totalText(), countHost_);
    total_label_->setObjectName(QStringLiteral("usersTotal"));
    ThemedStyle::set(total_label_, QStringLiteral("font-weight: bold; color: #1565c0;"));
    line->addWidget(total_label_);
    // All four conditions are needed: the counts are an admin's view, they make sense only while
    // no single reseller is chosen, and the last reply must have brought a list with entries.
    const bool perEdition = admin_ && filters_.resellerFilter == QLatin1String("ALL") && hasByReseller_ && !byReseller_.empty();
    if (perEdition) {
        auto* hint = new QLabel(QStringLiteral("· tap a reseller to filter"), countHost_);
        ThemedStyle::set(hint, QStringLiteral("color: #9e9e9e; font-size: 11px;"));
        line->addWidget(hint);
    }
    line->addStretch(1);
    column->addLayout(line);
    if (!perEdition)
        return;
    auto* strip = new QScrollArea(countHost_);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    strip->setWidgetResizable(true);
    auto* inner = new QWidget(strip);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (const auto& [key, count] : byReseller_) {
        const bool master = key == QLatin1String("MASTER");
        // Dark amber and teal deep enough to read on their own tint (4.5:1 and more).
        const QColor colour = master ? QColor(0xa1, 0x5c, 0x00) : QColor(0x00, 0x79, 0x6b);
        auto* chip = new QPushButton(inner);
        chip->setObjectName(QStringLiteral("usersCountChip"));
        chip->setProperty("resellerKey", key);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIcon(GlyphIcons::themedIcon(master ? QStringLiteral("★") : QStringLiteral("🏢"), 14, colour));
        chip->setText(resellerName(key));
        // The number is kept as a property too, so countChipLabels() can read it without searching
        // for the badge.
        chip->setProperty("chipCount", count);
        // The count sits in a small filled badge of the chip's colour at its right end.
        auto* badge = new QLabel(QString::number(count), chip);
        badge->setObjectName(QStringLiteral("usersCountBadge"));
        ThemedStyle::set(badge, QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 0px 6px;"
                                               " font-size: 11px; font-weight: 600;").arg(colour.name()));
        auto* badgeRow = new QHBoxLayout(chip);
        badgeRow->setContentsMargins(0, 0, 8, 0);
        badgeRow->addStretch(1);
        badgeRow->addWidget(badge, 0, Qt::AlignVCenter);
        // The padding on the right keeps the text clear of the badge: a badge 22 wide reserves 36
        // pixels. sizeHint() is read only after the badge has its style, because its font and
        // padding count towards the width.
        ThemedStyle::set(chip, QStringLiteral("QPushButton { border: 1px solid %1; color: %1; border-radius: 14px;"
                                           " padding: 4px %5px 4px 10px; text-align: left;"
                                           " background: rgba(%2, %3, %4, 20); font-weight: 600; }")
                                .arg(colour.name()).arg(colour.red()).arg(colour.green()).arg(colour.blue())
                                .arg(badge->sizeHint().width() + 14));
        // The key is copied into the handler, since the next load clears byReseller_ while the
        // click is handled.
        connect(chip, &QPushButton::clicked, this, [this, k = key] { chooseResellerCount(k); });
        row->addWidget(chip);
        countChips_.push_back(chip);
    }
    row->addStretch(1);
    strip->setWidget(inner);
    // With the vertical bar off, anything taller than the strip would be out of reach, so its
    // height follows the chips, with 14 pixels to spare.
    strip->setFixedHeight(inner->sizeHint().height() + 14);
    column->addWidget(strip);
}

// Connects one card to the page's actions. The handlers may use `this` directly because the card
// is a child of listColumn_ and is destroyed with the page.
QWidget* UserManagementPage::userRow(const Json& record)
{
    UserCard::Hooks hooks;
    hooks.followup = [this](const Json& r) { AppErrorHooks::runGuarded(openFollowupSheet(r)); };
    hooks.copy = [this](const QString& text) { copyEmail(text); };
    hooks.whatsapp = [this](const Json& r) { openWhatsapp(AdminReply::text(r, "phone")); };
    hooks.call = [this](const Json& r) { AppErrorHooks::runGuarded(placeCall(r, AdminReply::text(r, "phone"))); };
    hooks.info = [this](const Json& r) { AppErrorHooks::runGuarded(showUserInfoSheet(r)); };
    hooks.action = [this](const QString& value, const Json& r) { runCardAction(value, r); };
    // The card is also given the signed-in user and role. Without a signed-in user an empty object
    // takes their place, so the card still gets a valid value.
    const auto own = AuthService::instance().user();
    const Json ownUser = own ? *own : Json::object();
    return new UserCard(record, ownUser, AdminUserRecord::role(ownUser), std::move(hooks), listColumn_);
}

// Does nothing when the phone text yields no usable digits. The launcher's answer comes through a
// callback that may outlive the page, so it holds a QPointer and stays silent once the page is
// gone.
void UserManagementPage::openWhatsapp(const QString& phone)
{
    const QString digits = UserContactLinks::whatsappDigits(phone);
    if (digits.isEmpty())
        return;
    QPointer<UserManagementPage> self = this;
    platform::UrlLauncher::open(UserContactLinks::chatUrl(digits).toString(QUrl::FullyEncoded), [self](bool opened) {
        if (!opened && self)
            Notice::showError(self, QStringLiteral("Could not open WhatsApp"), 4000);
    });
}

// Editing and the two password actions are handled here, and every other value goes to
// accountActions_. A new menu action has to be known in one of the two places.
void UserManagementPage::runCardAction(const QString& value, const Json& record)
{
    if (value == QLatin1String("edit"))
        showAddEditDialog(record);
    else if (value == QLatin1String("view_password"))
        AppErrorHooks::runGuarded(PasswordActions::viewUserPassword(this, record));
    else if (value == QLatin1String("reset_password"))
        AppErrorHooks::runGuarded(PasswordActions::resetUserPassword(this, record));
    else
        accountActions_->run(value, record);
}

void UserManagementPage::copyEmail(const QString& text)
{
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    Notice::show(this, QStringLiteral("Copied: %1").arg(text), 2000);
}

// Differs from copyEmail() in the notice only: it names the field instead of repeating the text.
void UserManagementPage::copyText(const QString& text, const QString& label)
{
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
    Notice::show(this, QStringLiteral("%1 copied").arg(label), 2000);
}

void UserManagementPage::launchExternalUrl(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    // The text may not make a usable address, in which case externalUrl() returns nothing. That
    // case and a launcher that refuses end in the same message.
    const std::optional<QUrl> url = UserContactLinks::externalUrl(text);
    QPointer<UserManagementPage> self = this;
    // Holds the QPointer and its own copy of the text, as it may run from the launcher's callback
    // long after this function has returned.
    const auto refused = [self, text] {
        if (self)
            Notice::showError(self, QStringLiteral("Could not open: %1").arg(text), 4000);
    };
    if (!url) {
        refused();
        return;
    }
    platform::UrlLauncher::open(url->toString(QUrl::FullyEncoded), [refused](bool opened) {
        if (!opened)
            refused();
    });
}

// Opens the dialer, waits for the outcome, pauses, then asks whether to log the call and leads on
// to the follow-up sheet. Record and phone are taken by value because they are needed after
// several waits, when the caller's own may be gone.
QCoro::Task<void> UserManagementPage::placeCall(Json record, QString phone)
{
    if (phone.isEmpty())
        co_return;
    // Taken before the first wait. After each co_await it has to be tested before `this` is
    // touched again.
    QPointer<UserManagementPage> self = this;
    // The launcher answers once, from the event loop: its answer ends the wait.
    auto answer = std::make_shared<OnceSignal>();
    // The callback shares ownership of the signal, so the object lives as long as either side
    // needs it, even if this coroutine ends first.
    platform::UrlLauncher::open(UserContactLinks::telUrl(phone).toString(QUrl::FullyEncoded),
                                [answer](bool ok) { answer->fire(ok ? 1 : 0); });
    const int opened = co_await qCoro(answer.get(), &OnceSignal::firedWith);
    if (!self)
        co_return;
    if (!opened) {
        Notice::showError(this, QStringLiteral("No dialer app available"), 4000);
        co_return;
    }
    QTimer pause;
    pause.setSingleShot(true);
    // A coarse timer may end up to 5 % early; the dialer gets its full 600 ms.
    pause.setTimerType(Qt::PreciseTimer);
    pause.start(600);
    co_await pause;
    if (!self)
        co_return;
    auto asking = CallLogDialog::ask(this, AdminReply::text(record, "name").trimmed(), AdminReply::text(record, "email").trimmed(), phone);
    const bool log = co_await asking;
    if (log && self) {
        // openFollowupSheet() takes the record by reference. Awaiting it here keeps this
        // coroutine's copy alive until the sheet is done.
        auto following = openFollowupSheet(record);
        co_await following;
    }
}

// The hooks hold a QPointer instead of `this`, since the call and chat hooks run once the sheet is
// already closing. Each forwards to the same method that the list's cards use.
QCoro::Task<void> UserManagementPage::showUserInfoSheet(Json record)
{
    UserInfoSheet::Hooks hooks;
    QPointer<UserManagementPage> self = this;
    hooks.copy = [self](const QString& text, const QString& label) {
        if (self)
            self->copyText(text, label);
    };
    hooks.launch = [self](const QString& text) {
        if (self)
            self->launchExternalUrl(text);
    };
    hooks.call = [self](const Json& r, const QString& phone) {
        if (self)
            AppErrorHooks::runGuarded(self->placeCall(r, phone));
    };
    hooks.whatsapp = [self](const QString& phone) {
        if (self)
            self->openWhatsapp(phone);
    };
    auto showing = UserInfoSheet::open(this, std::move(record), std::move(hooks));
    co_await showing;
}

// `record` is a reference the coroutine does not own, so everything needed from it is copied into
// `inputs` before the first wait. Do not read it after co_await.
QCoro::Task<void> UserManagementPage::openFollowupSheet(const Json& record)
{
    const qint64 id = AdminUserRecord::userId(record);
    // A record without a proper id is refused before the sheet opens, so nobody types a note that
    // could not be assigned to a user.
    if (id <= 0) {
        Notice::showError(this, QStringLiteral("Invalid user ID"), 4000);
        co_return;
    }
    QPointer<UserManagementPage> self = this;
    FollowupSheet::Inputs inputs;
    inputs.userId = id;
    inputs.name = AdminReply::text(record, "name");
    inputs.lastNote = AdminReply::text(record, "last_followup_note");
    inputs.lastOutcome = AdminReply::text(record, "last_followup_outcome");
    // Without the key the input keeps its default instead of being set from a field that is not
    // there.
    if (record.contains("next_followup_at"))
        inputs.nextFollowupAt = AdminReply::text(record, "next_followup_at");
    auto showing = FollowupSheet::open(this, inputs);
    const bool saved = co_await showing;
    // Saving changes data shown on the card, so the same page is loaded again quietly: no spinner,
    // and the scroll position is kept.
    if (saved && self)
        AppErrorHooks::runGuarded(self->loadUsers(self->page_, true));
}

// Replaces all cards by new ones for users_. The old ones are deleted at once, not deferred as in
// usersClearLayout(), so none of them is left in the column when the new ones are laid out.
void UserManagementPage::rebuildList()
{
    auto* rowsLayout = static_cast<QVBoxLayout*>(listColumn_->layout());
    while (QLayoutItem* item = rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Json& record : users_)
        rowsLayout->addWidget(userRow(record));
    // Keeps a few cards at the top instead of spreading them over the height. It is an item
    // without a widget, which is why rows() tests for one.
    rowsLayout->addStretch(1);
}

std::vector<QWidget*> UserManagementPage::rows() const
{
    std::vector<QWidget*> out;
    auto* rowsLayout = listColumn_->layout();
    for (int i = 0; i < rowsLayout->count(); ++i)
        if (QWidget* w = rowsLayout->itemAt(i)->widget())
            out.push_back(w);
    return out;
}

// Shows one of three pages: the spinner while loading, the notice for an empty list, or the list.
// It has to run after changes to usersLoading_, users_ or showBackToTop_.
void UserManagementPage::showState()
{
    if (usersLoading_)
        listStack_->setCurrentIndex(0);
    else
        listStack_->setCurrentWidget(users_.empty() ? static_cast<QWidget*>(empty_) : scroll_);
    // Hiding the button over the spinner leaves showBackToTop_ as it is, so the button comes back
    // with the list if it is still scrolled down.
    backToTop_->setVisible(showBackToTop_ && listStack_->currentWidget() == scroll_);
    placeBackToTop();
}

void UserManagementPage::onUserListScroll()
{
    // The signal comes with each scroll step, but the page is updated only when the threshold is
    // crossed in either direction.
    const bool show = scroll_->verticalScrollBar()->value() > kBackToTopAfter;
    if (show == showBackToTop_)
        return;
    showBackToTop_ = show;
    showState();
}

void UserManagementPage::scrollToTop()
{
    // A second click during the run restarts it from where the list is now. Without a fresh start
    // value the list would jump back to the position of an earlier run.
    scrollAnimation_->stop();
    scrollAnimation_->setStartValue(scroll_->verticalScrollBar()->value());
    scrollAnimation_->setEndValue(0);
    scrollAnimation_->start();
}

// The titles come in the order in which rebuildFilterBar() made the chips, and the list is empty
// while the compact filters are folded.
QStringList UserManagementPage::chipTitles() const
{
    QStringList out;
    for (const auto& [title, chip] : chips_)
        out << title;
    return out;
}

// Reads the label widget itself and not labelFor(), so it reports what is on screen. A chip that
// is not shown gives a null string.
QString UserManagementPage::chipLabel(const QString& title) const
{
    for (const auto& [t, chip] : chips_)
        if (t == title)
            return chip->findChild<QLabel*>(QStringLiteral("filterChipLabel"))->text();
    return QString();
}

QWidget* UserManagementPage::chip(const QString& title) const
{
    for (const auto& [t, chip] : chips_)
        if (t == title)
            return chip;
    return nullptr;
}

// Joins name and count by two blanks, so a reseller "North" with 12 users gives "North  12".
QStringList UserManagementPage::countChipLabels() const
{
    QStringList out;
    for (QPushButton* chip : countChips_)
        out << chip->text() + QStringLiteral("  ") + QString::number(chip->property("chipCount").toLongLong());
    return out;
}

// ---- behaviour ----

qint64 UserManagementPage::totalOf(const Json& reply)
{
    // A reply without "total" counts as 0; the number of rows received is not used in its place,
    // as it covers one page only.
    const auto it = reply.find("total");
    return it == reply.end() ? 0 : AdminReply::intByTruncation(*it);
}

// Requests one page and puts the reply on screen. With preserveScroll the reload is quiet: the old
// list stays visible and keeps its position. Otherwise the spinner shows and the new list starts
// at the top.
QCoro::Task<void> UserManagementPage::loadUsers(int page, bool preserveScroll)
{
    QPointer<UserManagementPage> self = this;
    // Each load takes the next number, and only the newest may store its reply. If loads 4 and 5
    // overlap, the reply to 4 finds loads_ at 5 and is ignored, whichever arrives first.
    const int load = ++loads_;
    const bool listShown = listStack_->currentWidget() == scroll_;
    // The position has to be read before the wait, while the old rows still stand. It is 0 when
    // another page of the stack is showing, as there is nothing to keep then.
    const int offset = preserveScroll && listShown ? scroll_->verticalScrollBar()->value() : 0;
    if (!preserveScroll) {
        // Remembers which load turned the spinner on, because only that one may turn it off at the
        // end.
        spinnerLoad_ = load;
        usersLoading_ = true;
        showState();
    }
    try {
        // Search text and filters are read here, before the wait, so later changes do not alter a
        // request already made.
        auto asking = AuthService::instance().getUsers(searchQuery_, filters_.toRequest(page, admin_, subAdmin_));
        const Json reply = co_await asking;
        // A reply of an older load (an earlier search, filter or page) is dropped.
        if (self && load == loads_ && AdminReply::ok(reply)) {
            users_.clear();
            // Entries that are not objects are skipped, because the cards and actions read named
            // fields from each record.
            if (const auto it = reply.find("users"); it != reply.end() && it->is_array())
                for (const Json& u : *it)
                    if (u.is_object())
                        users_.push_back(u);
            // A missing or null number counts as 1. Without "pages" the result is therefore a
            // single page, and rebuildHeader() shows no arrows.
            const auto number = [&reply](const char* key) {
                const auto it = reply.find(key);
                return it == reply.end() || it->is_null() ? 1 : int(AdminReply::intByText(*it));
            };
            page_ = number("page");
            pages_ = number("pages");
            total_ = totalOf(reply);
            byReseller_.clear();
            const auto by = reply.find("by_reseller");
            // Remembers whether the reply had the list at all. Without it the strip falls back to
            // the plain total.
            hasByReseller_ = by != reply.end() && by->is_array();
            if (hasByReseller_)
                for (const Json& entry : *by) {
                    // find() is called on objects only. An entry of another kind gives an empty
                    // key and a count of 0.
                    const auto count = entry.is_object() ? entry.find("count") : entry.end();
                    byReseller_.emplace_back(entry.is_object() ? AdminReply::text(entry, "reseller_key") : QString(),
                                             entry.is_object() && count != entry.end() ? AdminReply::intByTruncation(*count) : 0);
                }
            const std::pair<const char*, QStringList*> optionLists[] = {
                {"countries", &countries_}, {"professions", &professions_}, {"app_versions", &appVersions_}};
            // Copied before the lists are refilled, so that the comparison further down can tell
            // whether anything changed.
            const QStringList optionsBefore[] = {countries_, professions_, appVersions_};
            for (auto [key, list] : optionLists) {
                const auto it = reply.find(key);
                // A list missing from the reply keeps its former options, so the menus do not lose
                // entries to a shorter reply.
                if (it == reply.end() || !it->is_array())
                    continue;
                list->clear();
                for (const Json& v : *it)
                    if (const QString t = AdminReply::text(v); !t.isEmpty())
                        *list << t;
            }
            rebuildList();
            rebuildHeader();
            // Every other change of what the filter bar shows rebuilds it where it is made:
            // of a reply only the option lists reach it, and most replies repeat them.
            if (countries_ != optionsBefore[0] || professions_ != optionsBefore[1] || appVersions_ != optionsBefore[2])
                rebuildFilterBar();
            rebuildCountStrip();
            if (preserveScroll) {
                // The kept offset is put back once the new rows are laid out, clamped
                // to the shorter page's end.
                QTimer::singleShot(0, this, [this, offset] {
                    if (listStack_->currentWidget() != scroll_)
                        return;
                    // Brings the layout up to date first, so that the bar's maximum belongs to the
                    // new rows and not to the old ones.
                    listColumn_->layout()->activate();
                    QScrollBar* bar = scroll_->verticalScrollBar();
                    // An offset of 900 with a new maximum of 640 ends at 640.
                    bar->setValue(qBound(0, offset, bar->maximum()));
                });
            } else {
                scroll_->verticalScrollBar()->setValue(0);
            }
            // A quiet load returns before the showState() at the end, but its reply may have
            // emptied or filled the list, so the page is chosen here.
            if (preserveScroll)
                showState();
        }
    } catch (...) {
        // Silent: the list keeps what it showed.
    }
    // Reached after a failed request too, so the spinner does not stay. If load 7 showed it and a
    // quiet load 8 followed, the reply to 7 is dropped, yet 7 still ends the spinner, because
    // spinnerLoad_ is 7.
    if (!self || preserveScroll || load != spinnerLoad_)
        co_return;
    usersLoading_ = false;
    showState();
}

void UserManagementPage::onSearchChanged(const QString& text)
{
    const QString cleaned = UserListRules::sanitizeSearchInput(text);
    // The field is rewritten only if cleaning did more than trim the ends. Otherwise the blank
    // typed after "anna" would vanish at once and "anna b" could not be entered.
    if (cleaned != text && cleaned != text.trimmed()) {
        search_->setText(cleaned);
        search_->setCursorPosition(int(cleaned.size()));
    }
    // Emptying the field takes the search off straight away, while other text waits for Return.
    // The query is cleared before the load, which reads it.
    if (cleaned.isEmpty() && !searchQuery_.isEmpty()) {
        searchQuery_.clear();
        AppErrorHooks::runGuarded(loadUsers(1));
    }
}

// Starts at page 1, because the current page number belongs to the previous result, which may have
// had more pages.
void UserManagementPage::submitSearch()
{
    searchQuery_ = UserListRules::sanitizeSearchInput(search_->text());
    AppErrorHooks::runGuarded(loadUsers(1));
}

void UserManagementPage::clearSearch()
{
    // Noted before the query is cleared. clear() does not emit textEdited, so onSearchChanged()
    // does not reload; that is done here, and only if a query was in force.
    const bool applied = !searchQuery_.isEmpty();
    search_->clear();
    searchQuery_.clear();
    if (applied)
        AppErrorHooks::runGuarded(loadUsers(1));
}

// Stores one choice and refreshes everything that depends on it. An empty value switches the
// filter off, and an unknown title changes nothing but still reloads.
void UserManagementPage::chooseFilter(const QString& title, const std::optional<QString>& value)
{
    // This filter has no unset state, so a missing value becomes "MASTER".
    if (title == kTitleReseller)
        filters_.resellerFilter = value.value_or(QStringLiteral("MASTER"));
    else if (title == kTitleFollowUp)
        filters_.followupState = value;
    else if (title == kTitleOutcome)
        filters_.followupOutcome = value;
    else if (title == kTitleJoined) {
        // Period and dates belong together: choosing a fixed period or "Any time" drops the dates
        // of an earlier custom range, which would otherwise keep the chip active.
        filters_.joined = value;
        filters_.joinedRange.reset();
    } else if (title == kTitleLanguage)
        filters_.language = value;
    else if (title == kTitleCountry)
        filters_.country = value;
    else if (title == kTitleProfession)
        filters_.profession = value;
    else if (title == kTitleVersion)
        filters_.appVersion = value;
    else if (title == kTitleRole)
        filters_.role = value;
    rebuildFilterBar();
    rebuildCountStrip();
    AppErrorHooks::runGuarded(loadUsers(1));
}

// Tapping a count narrows the list to that reseller. Unless the key is "ALL" the strip then loses
// its chips, as rebuildCountStrip() shows them only for "ALL".
void UserManagementPage::chooseResellerCount(const QString& key)
{
    filters_.resellerFilter = key;
    rebuildFilterBar();
    rebuildCountStrip();
    AppErrorHooks::runGuarded(loadUsers(1));
}

void UserManagementPage::resetAllFilters()
{
    // The search text is not part of filters_ and stays in force.
    filters_.reset();
    rebuildFilterBar();
    rebuildCountStrip();
    AppErrorHooks::runGuarded(loadUsers(1));
}

// Opens the options of a chip below it and returns the menu, or null when the chip is not on
// screen. The menu deletes itself on closing, so the pointer must not be kept beyond that.
QMenu* UserManagementPage::openFilterMenu(const QString& title)
{
    QWidget* anchor = chip(title);
    if (!anchor)
        return nullptr;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("filterMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<QString> current = currentValue(title);
    for (const Option& o : optionsFor(title)) {
        // An option's own tint (amber, orange) as dark or light as the menu needs to show it.
        const ThemeColors& colours = AppTheme::current().colors;
        const QColor ink = AppTheme::readableOn(AppTheme::ink(o.tint.isValid() ? o.tint : kUsersMenuIcon), colours.surface, 3.6);
        const QIcon icon(GlyphIcons::pixmapOf(o.glyph, 16, ink));
        QAction* action = nullptr;
        // Two unset values compare equal, so without a filter the entry "Any" is the one marked.
        if (o.value == current) {
            // The value in force: bold in the primary colour, its check mark at the right end.
            action = chosenMenuEntry(icon, o.label, menu);
            menu->addAction(action);
        } else {
            action = menu->addAction(icon, o.label);
        }
        // The value is copied into the handler, because the list of options exists only while this
        // loop runs.
        connect(action, &QAction::triggered, this, [this, title, value = o.value] { chooseFilter(title, value); });
    }
    // popup() returns at once, and the choice arrives later through the connected actions.
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
    return menu;
}

QCoro::Task<void> UserManagementPage::pickJoinedRange()
{
    QPointer<UserManagementPage> self = this;
    const QDate today = QDate::currentDate();
    // The earliest date on offer is 1 January five years back, so any day in 2024 gives 1 January
    // 2019.
    const QDate first(today.year() - 5, 1, 1);
    const QDateTime now = QDateTime::currentDateTime();
    // The dialog starts with the range in force, or with the last 30 days when there is none.
    const std::pair<QDate, QDate> initial =
        filters_.joinedRange ? *filters_.joinedRange : std::pair{now.addSecs(-30LL * 24 * 3600).date(), now.date()};
    auto picking = JoinedRangeDialog::pick(this, first, today, initial);
    const std::optional<std::pair<QDate, QDate>> chosen = co_await picking;
    // A cancelled dialog leaves filter and list as they were.
    if (!self || !chosen)
        co_return;
    // Both fields are set together: "range" marks the kind of filter, and labelFor() needs the
    // dates as well to show them.
    filters_.joined = QStringLiteral("range");
    filters_.joinedRange = chosen;
    rebuildFilterBar();
    rebuildCountStrip();
    AppErrorHooks::runGuarded(loadUsers(1));
}

QCoro::Task<void> UserManagementPage::exportUsersExcel()
{
    // Only one export at a time. Flag and header change before the first wait, so a second click
    // finds the export already marked as running.
    if (exporting_)
        co_return;
    QPointer<UserManagementPage> self = this;
    exporting_ = true;
    rebuildHeader();
    // The request is collected now: paging or filtering meanwhile does not change it.
    const UsersFilter request = filters_.toRequest(std::nullopt, admin_, subAdmin_);
    const QString search = searchQuery_;
    try {
        auto saving = UsersExport::run(this, search, request);
        co_await saving;
    } catch (...) {
    }
    if (!self)
        co_return;
    // Reached after success and after an exception alike, since the handler above swallows it.
    // Otherwise the header would go on showing a running export.
    exporting_ = false;
    rebuildHeader();
}

// Opens the dialog without a record, for a new user. The callback holds the panel's guarded
// pointer and not the page, so it still works if the page has gone; without a panel it does
// nothing.
void UserManagementPage::showAddEditDialog()
{
    UserEditDialog::open(this, std::nullopt, [panel = panel_] {
        if (panel)
            AppErrorHooks::runGuarded(panel->refreshAll());
    });
}

// The same dialog filled from an existing record. A saved change refreshes the whole panel, not
// just this list.
void UserManagementPage::showAddEditDialog(const Json& user)
{
    UserEditDialog::open(this, user, [panel = panel_] {
        if (panel)
            AppErrorHooks::runGuarded(panel->refreshAll());
    });
}
