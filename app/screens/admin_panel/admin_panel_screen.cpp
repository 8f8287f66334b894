/*
 * Runs the panel: it picks the tabs for the signed-in role, builds the sidebar, title bar, drawer
 * and page stack, and swaps pages. A choice in either tab list reaches switchTab, which drops
 * repeats and passes on to showTab. Three pages live as long as the screen; the others are created
 * on entry and deleted on leaving, so at most one of them exists. The selection is a position in
 * tabs_, but pages are chosen by origIndex, which does not follow the display order. Coroutines
 * that use the screen after an await test a QPointer to it first.
 */
#include "app/screens/admin_panel/admin_panel_screen.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/admin_agencies/admin_agencies_screen.h"
#include "app/screens/admin_content/ordered_list_screen.h"
#include "app/screens/admin_resellers/admin_resellers_screen.h"
#include "app/screens/admin_all_templates_screen.h"
#include "app/screens/admin_crash_debug_screen.h"
#include "app/screens/admin_deletion_requests_screen.h"
#include "app/screens/admin_home_order_screen.h"
#include "app/screens/admin_testers_screen.h"
#include "app/screens/category_manage/category_manage_screen.h"
#include "app/screens/admin_export_logs_screen.h"
#include "app/screens/admin_pages_screen.h"
#include "app/screens/admin_storage_screen.h"
#include "app/screens/admin_releases_screen.h"
#include "app/screens/admin_cloud_upload_screen.h"
#include "app/screens/admin_mobile_versions_screen.h"
#include "app/screens/admin_gfx_v3_report_screen.h"
#include "app/screens/admin_tts_samples_screen.h"
#include "app/screens/admin_panel/admin_dashboard.h"
#include "app/screens/admin_panel/admin_panel_drawer.h"
#include "app/screens/admin_panel/admin_panel_nav.h"
#include "app/screens/admin_panel/admin_settings_page.h"
#include "app/screens/admin_panel/user_management_page.h"
#include "app/screens/locale_setup_dialog.h"
#include "app/screens/page_slot_screen.h"
#include "app/screens/user_panel_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/utils/app_logger.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

namespace {
using Json = nlohmann::ordered_json;

// What each foreign tab body is for, shown by its page slot until its screen lands.
QString adminSlotPurpose(int origIndex)
{
    switch (origIndex) {
    case 1: return QStringLiteral("The users of your scope, page by page, with search and filters.");
    case 19: return QStringLiteral("The agencies with their sub-agencies, frame limits and logos.");
    case 4: return QStringLiteral("The export logs of the installed applications.");
    case 5: return QStringLiteral("The legal and help pages the applications show.");
    case 6: return QStringLiteral("The releases of each edition.");
    case 7: return QStringLiteral("Crash and debug reports sent by the applications.");
    case 9: return QStringLiteral("The edition records with their keys, colours and contacts.");
    case 12: return QStringLiteral("The mobile application versions.");
    case 13: return QStringLiteral("The account deletion requests.");
    case 14: return QStringLiteral("The tutorial videos the applications list.");
    case 18: return QStringLiteral("The useful apps list.");
    case 26: return QStringLiteral("The server voice samples of text-to-speech.");
    case 30: return QStringLiteral("Sending template files to the cloud bucket.");
    default: return QString();
    }
}

// The flag counts as set when it is true, the number 1 or the string "1". A missing key, null,
// "true" or any other value counts as not set.
bool adminMustChangePassword(const Json& user)
{
    const auto it = user.find("must_change_password");
    if (it == user.end())
        return false;
    return (it->is_boolean() && it->get<bool>()) || (it->is_number() && it->get<double>() == 1)
           || (it->is_string() && it->get<std::string>() == "1");
}
} // namespace

// Row order is display order, while origIndex is the key that buildTabs, showTab and
// makeForeignBody compare. Moving a row therefore changes only the order, and with it possibly the
// tab that opens first; renumbering one means changing all three.
const std::vector<AdminPanelScreen::TabRecord>& AdminPanelScreen::tabTable()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const std::vector<TabRecord> table = {
        {0, QStringLiteral("Dashboard"), QStringLiteral("▦")},
        {1, QStringLiteral("User Management"), QStringLiteral("👥")},
        {19, QStringLiteral("Agency Users"), QStringLiteral("👥")},
        {2, QStringLiteral("Categories"), QStringLiteral("◆")},
        {25, QStringLiteral("Home Order"), QStringLiteral("☰")},
        {20, QStringLiteral("All Templates"), QStringLiteral("▤")},
        {31, QStringLiteral("Test Access"), QStringLiteral("✔")},
        {28, QStringLiteral("GFX MP4 Link"), QStringLiteral("🎞")},
        {4, QStringLiteral("Export Logs"), QStringLiteral("📄")},
        {5, QStringLiteral("App Pages"), QStringLiteral("📃")},
        {6, QStringLiteral("Releases"), QStringLiteral("⟳")},
        {7, QStringLiteral("Crash & Debug"), QStringLiteral("🐞")},
        {8, QStringLiteral("Settings"), QStringLiteral("⚙")},
        {9, QStringLiteral("Resellers"), QStringLiteral("🏢")},
        {12, QStringLiteral("Mobile Versions"), QStringLiteral("📱")},
        {13, QStringLiteral("Deletion Requests"), QStringLiteral("✖")},
        {14, QStringLiteral("Tutorial Videos"), QStringLiteral("▶")},
        {18, QStringLiteral("Useful Apps"), QStringLiteral("▩")},
        {26, QStringLiteral("Voice Samples"), QStringLiteral("🗣")},
        {29, QStringLiteral("Cloud Storage"), QStringLiteral("☁")},
        {30, QStringLiteral("Cloud Upload"), QStringLiteral("⇪")},
    };
    return table;
}

// The roles are tried from the top, so the first match decides for an account that has several.
// The lists only say what is visible and the order comes from the table: a reseller's 31 is listed
// last here, yet it shows before 4.
std::vector<AdminPanelScreen::TabRecord> AdminPanelScreen::buildTabs(const UserRoles& roles)
{
    std::vector<int> visible;
    // Administrators take the whole table. A new row reaches them at once, but the other roles
    // only after its number is added to their lists below.
    if (roles.isAdmin())
        return tabTable();
    if (roles.isSubAdmin())
        visible = {0, 1, 2, 25, 20, 31, 28, 4, 5, 14, 18, 26};
    else if (roles.isSalesManager())
        visible = {1};
    else if (roles.isReseller())
        visible = {0, 1, 2, 4, 14, 18, 31};
    else
        visible = {0, 2, 20, 31};
    std::vector<TabRecord> out;
    for (const TabRecord& tab : tabTable())
        if (std::find(visible.begin(), visible.end(), tab.origIndex) != visible.end())
            out.push_back(tab);
    return out;
}

// With more than one flag set the first in this order wins, and with none the text is "Admin". The
// badge colours in buildBody test the flags in the same order, which keeps text and colours in
// step.
QString AdminPanelScreen::sidebarRoleLine(bool reseller, bool designer, bool salesManager)
{
    return reseller ? QStringLiteral("Reseller Admin")
           : designer ? QStringLiteral("Graphic Designer")
           : salesManager ? QStringLiteral("Sales Manager")
                          : QStringLiteral("Admin");
}

QString AdminPanelScreen::drawerBadge(bool reseller, bool designer, bool salesManager)
{
    return sidebarRoleLine(reseller, designer, salesManager).toUpper();
}

QString AdminPanelScreen::avatarLetter(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("A") : name.left(1).toUpper();
}

// The role flags and tabs_ must be set before buildBody, which reads them, and applyWidth needs
// the widgets that buildBody creates. The tabs are worked out only here, so a role that changes
// later does not alter an open panel.
AdminPanelScreen::AdminPanelScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("adminPanelScreen"));
    AuthService& auth = AuthService::instance();
    const UserRoles roles = auth.roles();
    designerRole_ = roles.isDesigner();
    resellerRole_ = roles.isReseller();
    salesManagerRole_ = roles.isSalesManager();
    tabs_ = buildTabs(roles);
    buildBody();
    applyWidth();

    // The first tab was shown without loading, so the first loads start here. They follow the role
    // and not the tab in front: the user list can be loading while the dashboard shows. A sales
    // manager has no dashboard tab and skips its figures.
    if (!roles.isSalesManager())
        AppErrorHooks::runGuarded(dashboard_->loadStats());
    if (roles.isAdmin() || roles.isSubAdmin())
        AppErrorHooks::runGuarded(loadResellersList());
    if (roles.canManageUserList())
        AppErrorHooks::runGuarded(users_->loadUsers(1));
}

AdminPanelScreen::~AdminPanelScreen() = default;

// Runs once, from the constructor. The showTab call at the end touches the title, both tab lists
// and the page stack, so it has to stay last.
void AdminPanelScreen::buildBody()
{
    const UserRoles roles = AuthService::instance().roles();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new AdminPanelNav(AdminPanelNav::Mode::sidebar, this);
    sidebar_->setFixedWidth(kSidebarWidth);
    row->addWidget(sidebar_);
    auto* edge = new QWidget(this);
    edge->setFixedWidth(1);
    ThemedStyle::set(edge, QStringLiteral("background: #e0e0e0;"));
    // applyWidth looks the edge up by this name, as no member points to it.
    edge->setObjectName(QStringLiteral("adminSidebarEdge"));
    row->addWidget(edge);

    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(main);
    bar->setObjectName(QStringLiteral("adminTitleBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    ThemedStyle::set(bar, QStringLiteral("#adminTitleBar { background: white; border-bottom: 1px solid #e0e0e0; }"));
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 0, 12, 0);
    menuButton_ = new QToolButton(bar);
    menuButton_->setObjectName(QStringLiteral("adminMenuButton"));
    menuButton_->setToolTip(QStringLiteral("Menu"));
    menuButton_->setIcon(GlyphIcons::themedIcon(QStringLiteral("☰"), 22, QColor(0x21, 0x21, 0x21)));
    menuButton_->setAutoRaise(true);
    barRow->addWidget(menuButton_);
    title_ = new QLabel(bar);
    title_->setObjectName(QStringLiteral("adminTitle"));
    ThemedStyle::set(title_, QStringLiteral("font-size: 18px; font-weight: 600; padding-left: 8px;"));
    barRow->addWidget(title_, 1);
    auto* name = new QLabel(roles.userName(), bar);
    name->setObjectName(QStringLiteral("adminTitleName"));
    name->setTextFormat(Qt::PlainText);
    ThemedStyle::set(name, QStringLiteral("font-weight: 500; font-size: 14px;"));
    barRow->addWidget(name);
    logoutButton_ = new QToolButton(bar);
    logoutButton_->setObjectName(QStringLiteral("adminLogoutButton"));
    logoutButton_->setToolTip(QStringLiteral("Logout"));
    logoutButton_->setIcon(GlyphIcons::themedIcon(QStringLiteral("⎋"), 22, QColor(0x21, 0x21, 0x21)));
    logoutButton_->setAutoRaise(true);
    barRow->addWidget(logoutButton_);
    column->addWidget(bar);

    auto* holder = new QWidget(main);
    bodies_ = new QStackedLayout(holder);
    // These three pages are created for every role, even one without a tab for them, so the loads
    // in the constructor and in refreshAll can use the pointers without a null test.
    dashboard_ = new AdminDashboard(this, holder);
    settings_ = new AdminSettingsPage(this, holder);
    users_ = new UserManagementPage(this, holder);
    bodies_->addWidget(dashboard_);
    bodies_->addWidget(settings_);
    bodies_->addWidget(users_);
    column->addWidget(holder, 1);
    row->addWidget(main, 1);

    // A child of the panel but not part of the row layout, since it has to lie over everything in
    // it.
    drawer_ = new AdminPanelDrawer(this);

    std::vector<std::pair<QString, QString>> items;
    for (const TabRecord& tab : tabs_)
        items.emplace_back(tab.title, tab.glyph);
    const QString line = sidebarRoleLine(resellerRole_, designerRole_, salesManagerRole_);
    const QString badge = drawerBadge(resellerRole_, designerRole_, salesManagerRole_);
    const QString badgeStyle = resellerRole_ ? QStringLiteral("color: #4a148c; background: #ede7f6;")
                               : designerRole_ ? QStringLiteral("color: #0d47a1; background: #e3f2fd;")
                               : salesManagerRole_ ? QStringLiteral("color: #004d40; background: #e0f2f1;")
                                                   : QStringLiteral("color: #e65100; background: #fff3e0;");
    // Both lists get the same user, tabs and handlers. A position then means the same tab in
    // either, and switchTab need not know which one sent it.
    for (AdminPanelNav* nav : {sidebar_, drawer_->nav()}) {
        nav->setUser(roles.userName(), roles.userEmail(), line, badge, badgeStyle);
        nav->setTabs(items);
        connect(nav, &AdminPanelNav::tabChosen, this, &AdminPanelScreen::switchTab);
        connect(nav, &AdminPanelNav::userPanelChosen, this, &AdminPanelScreen::switchToUserPanel);
        connect(nav, &AdminPanelNav::logoutChosen, this, [this] { AppErrorHooks::runGuarded(logout()); });
    }
    connect(logoutButton_, &QToolButton::clicked, this, [this] { AppErrorHooks::runGuarded(logout()); });
    connect(menuButton_, &QToolButton::clicked, drawer_, &AdminPanelDrawer::open);

    // The first tab shows at once, with its own loading indicators; the start decides
    // which loads run.
    showTab(0, false);
}

// Gives -1 when the selection lies outside tabs_, which includes an empty list.
int AdminPanelScreen::currentOrigIndex() const
{
    if (selectedTab_ < 0 || selectedTab_ >= int(tabs_.size()))
        return -1;
    return tabs_[size_t(selectedTab_)].origIndex;
}

bool AdminPanelScreen::isWide() const
{
    // A panel exactly kNarrowMaxWidth wide still counts as narrow.
    return width() > kNarrowMaxWidth;
}

// Shows either the sidebar with its edge or the menu button, so one way to the tabs is there at
// any width. Widening also closes an open drawer, because the sidebar then takes its place;
// narrowing does not open it.
void AdminPanelScreen::applyWidth()
{
    const bool wide = isWide();
    sidebar_->setVisible(wide);
    if (QWidget* edge = findChild<QWidget*>(QStringLiteral("adminSidebarEdge")))
        edge->setVisible(wide);
    menuButton_->setVisible(!wide);
    if (wide)
        drawer_->hide();
}

void AdminPanelScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyWidth();
}

QWidget* AdminPanelScreen::currentBody() const
{
    return bodies_->currentWidget();
}

// The new body has no parent yet. The caller has to add it to bodies_, which gives it one, and
// delete it when the tab is left.
QWidget* AdminPanelScreen::makeForeignBody(int origIndex, const QString& title)
{
    if (origIndex == 28)
        return new AdminGfxV3ReportScreen();
    if (origIndex == 26)
        return new AdminTtsSamplesScreen();
    switch (origIndex) {
    case 19: return new AdminAgenciesScreen();
    case 9: return new AdminResellersScreen();
    case 4: return new AdminExportLogsScreen();
    case 5: return new AdminPagesScreen();
    case 7: return new AdminCrashDebugScreen();
    case 13: return new AdminDeletionRequestsScreen();
    case 14: return new AdminTutorialVideosScreen();
    case 18: return new AdminUsefulAppsScreen();
    case 2: return new CategoryManageScreen();
    case 20: return new AdminAllTemplatesScreen();
    case 25: return new AdminHomeOrderScreen();
    case 31: return new AdminTestersScreen();
    case 29: return new AdminStorageScreen();
    case 6: return new AdminReleasesScreen();
    case 12: return new AdminMobileVersionsScreen();
    case 30: return new AdminCloudUploadScreen();
    default: break;
    }
    // A number without a case above gets a slot page named after it, so 40 would give
    // "adminTabSlot40".
    return new PageSlotScreen(title, QStringLiteral("adminTabSlot%1").arg(origIndex), adminSlotPurpose(origIndex), false);
}

// Choosing the current tab again does nothing: its page is neither reloaded nor rebuilt.
void AdminPanelScreen::switchTab(int position)
{
    if (position == selectedTab_ || position < 0 || position >= int(tabs_.size()))
        return;
    showTab(position, true);
}

// buildBody passes load as false because the constructor starts the first loads itself, and a
// lasting page would otherwise load twice. The flag has no effect on a page created here. A
// position outside tabs_ leaves the screen as it is.
void AdminPanelScreen::showTab(int position, bool load)
{
    if (position < 0 || position >= int(tabs_.size()))
        return;
    // Set first, so currentOrigIndex already names the new tab while its page is built and loaded.
    selectedTab_ = position;
    const TabRecord& tab = tabs_[size_t(position)];
    title_->setText(tab.title);
    // Both lists are marked, the hidden one too, so the mark is right when a resize swaps them.
    sidebar_->setSelected(position);
    drawer_->nav()->setSelected(position);
    if (foreignBody_) {
        // Tab bodies load by themselves and watch their own pointer after each await,
        // so the old one can go at once.
        bodies_->removeWidget(foreignBody_);
        delete foreignBody_.data();
        foreignBody_ = nullptr;
    }
    if (tab.origIndex == 0) {
        bodies_->setCurrentWidget(dashboard_);
        if (load)
            AppErrorHooks::runGuarded(dashboard_->loadStats());
    } else if (tab.origIndex == 8) {
        // The lasting pages are only brought to the front, so their widgets survive a visit to
        // another tab; load decides whether they fetch again.
        bodies_->setCurrentWidget(settings_);
        if (load)
            settings_->enter();
    } else if (tab.origIndex == 1) {
        bodies_->setCurrentWidget(users_);
        if (load)
            AppErrorHooks::runGuarded(users_->loadUsers(1));
    } else {
        // Made anew on each entry, so nothing typed or scrolled in an earlier visit is kept in the
        // widget.
        foreignBody_ = makeForeignBody(tab.origIndex, tab.title);
        bodies_->addWidget(foreignBody_);
        bodies_->setCurrentWidget(foreignBody_);
    }
}

// Without a navigator around the panel nothing happens, and no UserPanelScreen is created that
// would have no owner.
void AdminPanelScreen::switchToUserPanel()
{
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->replace(this, new UserPanelScreen());
}

// Asks, signs out, then clears the page stack, in that order. A refusal, or the panel going away
// while the question is open, ends it before the session is touched.
QCoro::Task<void> AdminPanelScreen::logout()
{
    // The panel can be deleted while an await is suspended. The QPointer then reads as null,
    // whereas "this" would dangle, so it is tested before each further use.
    QPointer<AdminPanelScreen> self = this;
    try {
        auto asking = ConfirmDialog::ask(this, QStringLiteral("Logout"), QStringLiteral("Are you sure you want to logout?"),
                                         QStringLiteral("Cancel"), QStringLiteral("Logout"));
        if (!co_await asking || !self)
            co_return;
        auto leaving = AuthService::instance().logout();
        co_await leaving;
        // The sign-out is done by this point whether or not the panel still exists; only the
        // navigation below needs it.
        if (!self)
            co_return;
        if (Navigator* nav = Navigator::of(self))
            nav->pushAndRemoveAll(new WelcomeScreen());
    } catch (...) {
        // The panel stays open: the session service keeps its own state.
        AppLogger::warn(QStringLiteral("AdminPanel"),
                        QStringLiteral("sign-out failed: ") + AdminReply::failureText(std::current_exception()));
    }
}

// The members are written only after all tests have passed. A refused reply, a wrong type or an
// exception therefore leaves the earlier count and list in place, and no signal is sent.
QCoro::Task<void> AdminPanelScreen::loadResellersList()
{
    QPointer<AdminPanelScreen> self = this;
    try {
        auto asking = AuthService::instance().getResellers();
        const Json reply = co_await asking;
        if (!self || !AdminReply::ok(reply))
            co_return;
        const auto it = reply.find("resellers");
        // A missing key is taken as an empty list further down, but a value that is present and
        // not an array, null included, ends the load here.
        if (it != reply.end() && !it->is_array())
            co_return;
        // Two entries give a count of 2; without the key the count is 0 and the list is [].
        self->resellerCount_ = it == reply.end() ? 0 : int(it->size());
        // A new constant object replaces the old one instead of changing it, so code still holding
        // the earlier pointer keeps an unchanged list.
        self->resellers_ = std::make_shared<const Json>(it == reply.end() ? Json::array() : *it);
        // Sent after both members are set, so a listener that calls resellersList() at once reads
        // the new entries.
        emit self->resellersListChanged();
    } catch (...) {
        // The user filter simply offers no editions.
    }
}

// Returns a copy. Before the first good reply it is an empty array and not null, so callers can
// loop over it without a test.
nlohmann::ordered_json AdminPanelScreen::resellersList() const
{
    return resellers_ ? *resellers_ : Json::array();
}

// A QCoro task begins to run when its function is called and not when it is awaited, which is what
// lets the two loads overlap. After the first await only local variables are used, so no QPointer
// to the panel is needed here.
QCoro::Task<void> AdminPanelScreen::refreshAll()
{
    // Both start at once; each is awaited to its end.
    auto stats = dashboard_->loadStats();
    const bool users = AuthService::instance().roles().canManageUserList();
    // Making the task already starts the load, so the optional stays empty for roles that may not
    // manage the user list.
    std::optional<QCoro::Task<void>> list;
    // Asks for the page the list is on now; entering the tab through showTab goes back to page 1
    // instead.
    if (users)
        list.emplace(users_->loadUsers(users_->page()));
    co_await stats;
    // The list load may have ended during the first await, in which case this continues at once.
    if (list)
        co_await std::move(*list);
}

void AdminPanelScreen::showSnack(const QString& text, bool success)
{
    if (success)
        Notice::showSuccess(this, text, 4000);
    else
        Notice::showError(this, text, 4000);
}

void AdminPanelScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyWidth();
    if (localeChecked_)
        return;
    // Set before the check has run, so the check is tried on the first show only, even if
    // checkLocaleSetup then returns early.
    localeChecked_ = true;
    // The zero timer runs the check from the event loop, once the show event has been handled.
    // With the panel as its context, the call is dropped if the panel is deleted before that.
    QTimer::singleShot(0, this, [this] { checkLocaleSetup(); });
}

// Asks for the locale only when the panel is the page in front, a user record is there, no
// password change is due and the country is blank. Each failed condition just returns, and the
// user is not asked again on this panel.
void AdminPanelScreen::checkLocaleSetup()
{
    // Outside a navigator, being visible is enough; inside one, the panel must also be the page it
    // shows.
    if (!isVisible() || (Navigator::of(Navigator::pageOf(this)) && !Navigator::isShown(this)))
        return;
    const auto user = AuthService::instance().user();
    if (!user || !user->is_object() || adminMustChangePassword(*user))
        return;
    // Trimming makes a country of spaces count as blank, so the dialog still appears.
    if (!AdminReply::text(*user, "country").trimmed().isEmpty())
        return;
    // The pointer is a parameter and not a capture: parameters are copied into the coroutine's
    // frame, while captures live in the lambda object, a temporary that is gone once this
    // statement ends. The coroutine would then resume on dead captures.
    AppErrorHooks::runGuarded([](QPointer<AdminPanelScreen> self) -> QCoro::Task<void> {
        try {
            auto showing = LocaleSetupDialog::show(self, false);
            co_await showing;
        } catch (...) {
        }
    }(this));
}
