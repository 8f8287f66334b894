/*
 * Runs the real admin panel widgets against a fake backend and checks both what the user sees and
 * which requests go out. The shared fixture starts the backend, points the services at it, signs a
 * role in and shows the panel on a navigator; the test groups build on it. Sign-in has to come
 * before opening, because the panel takes its tabs and loads from the session. Many tests then set
 * a fault on the organisation data to delay, refuse, drop or replace a reply, and wait on a
 * condition before asserting. The services are process-wide, so session, widgets and overrides are
 * cleared between rounds and tests.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "app/config/env.h"
#include "app/screens/category_manage/category_manage_screen.h"
#include "app/screens/admin_panel/admin_dashboard.h"
#include "app/screens/admin_panel/admin_panel_drawer.h"
#include "app/screens/admin_panel/admin_panel_nav.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_panel/admin_settings_page.h"
#include "app/screens/admin_panel/youtube_usage_card.h"
#include "app/screens/locale_setup_dialog.h"
#include "app/screens/page_slot_screen.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/screens/template_editor_screen/template_page_canvas.h"
#include "app/screens/welcome_screen.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/pictures_arrived.h"
#include "support/real_input.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/org_data_set.h"
#include "support/root_shot.h"
#include "support/run_task.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::OrgDataSet;
using testsupport::spin;
using testsupport::waitUntil;
using Fault = OrgDataSet::Fault;

// Gives the full path under which the backend records a call: "admin/stats" becomes
// "/v19/index.php/admin/stats". Faults on the organisation data take the bare call instead, so
// don't pass this result to setFault().
std::string adminApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// A signed-in role on a fake backend that serves the organisation, and the panel on a
// navigator as the application shows it.
class AdminPanelFixture : public ::testing::Test {
protected:
    // The backend has to be running before the services are pointed at it. If the start fails, the
    // assertion leaves this method with org still null, and GoogleTest then skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        org = std::make_unique<OrgDataSet>(backend, 60);
    }

    // The order matters: the widgets go first and their pending events run while the services
    // still hold their state, then the process-wide singletons and environment overrides are reset
    // so that nothing reaches the next test. GoogleTest calls this after a failed assertion too.
    void TearDown() override
    {
        nav.reset();
        QApplication::processEvents();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Signs in through the real login call with a prepared reply. Fields in extra replace or add
    // to the default user: {"country", "Nepal"} takes the place of India, while
    // {"must_change_password", 1} is added. A failed assertion here leaves this helper but not the
    // calling test.
    void signIn(const std::string& role, const Json& extra = Json::object())
    {
        Json user = {{"id", 42}, {"name", "Asha Rao"}, {"email", "asha@example.com"}, {"user_type", "user"},
                     {"role", role}, {"country", "India"}};
        for (auto& [k, v] : extra.items())
            user[k] = v;
        // The token is made for the role, which lets the backend tell one role's later calls from
        // another's. Email and password play no part in choosing the role.
        backend.on("POST", adminApi("auth/login"),
                   FakeResponse::json({{"status", true}, {"token", org->tokenFor(role)}, {"user", user}}));
        const Json reply = testsupport::run(AuthService::instance().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
        // Drops the login from the record, so the counts a test reads start with what the panel
        // itself sends.
        backend.clearRequests();
    }

    // Needs a signed-in user. The size is set before the panel is pushed, so the panel starts in
    // the layout for that width; the default of 1280 is wide. Replies to the first loads may still
    // be on their way on return, so callers wait with settled() or answered() before looking at
    // loaded data.
    AdminPanelScreen* open(QSize size = QSize(1280, 800))
    {
        nav = std::make_unique<Navigator>();
        nav->resize(size);
        panel = new AdminPanelScreen();
        nav->push(panel);
        nav->show();
        QApplication::processEvents();
        return panel;
    }

    // Whether every request sent so far has had its answer, and what the answers led to
    // has run: a request a step sends goes out at once, so after this it has reached the
    // backend if it was sent at all.
    static bool answered()
    {
        // The result is taken before the queued work runs, so it says whether the replies ended
        // within the wait. Tests use this before checking that a request was not sent, where there
        // is no condition to wait for.
        const bool done = waitUntil([] { return !testsupport::repliesRunning(); });
        testsupport::drawQueued();
        return done;
    }

    // Counts since the last clearRequests(), which signIn() also runs.
    size_t calls(const std::string& call) const { return backend.requestsTo(adminApi(call)).size(); }

    // Looks at the dashboard figures alone; other loads the panel started may still be running.
    bool settled() const
    {
        return !panel->dashboard()->statsLoading();
    }

    // Turns a tab's fixed number into its place in the current role's list, which differs between
    // roles: All Templates has number 20 but stands at place 4 for a sub_admin. Returns -1 when
    // the role lacks the tab.
    int positionOf(int origIndex) const
    {
        for (size_t i = 0; i < panel->tabs().size(); ++i)
            if (panel->tabs()[i].origIndex == origIndex)
                return int(i);
        return -1;
    }

    // Needs a role that has the settings tab, number 8. The wait ends when the three loads have
    // stopped, whether they succeeded or failed, so tests with a faulty reply can use it too. It
    // relies on the tab switch having raised the loading flags before it returns.
    void openSettings()
    {
        panel->switchTab(positionOf(8));
        AdminSettingsPage* page = panel->settingsPage();
        ASSERT_TRUE(waitUntil([page] {
            return !page->appSettingsLoading() && !page->adSettingsLoading() && !page->usageCard()->loading();
        }));
    }

    // An empty string means that no notice is showing, which is how tests check that a failure
    // stayed silent.
    QString snack() const
    {
        Notice* n = Notice::current(panel);
        return n ? n->text() : QString();
    }

    // Finds the confirmation box by polling the visible top-level windows, since the code that
    // asks does not hand it out. This works because the click that asks returns while the box is
    // still open. Gives null if no box shows in time; press() turns that into a failure.
    static QMessageBox* question()
    {
        QMessageBox* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                    found = box;
            return found != nullptr;
        });
        return found;
    }

    // Matches the label exactly. It returns straight after the click, because the click may close
    // the box and its buttons should not be touched after that. A missing label fails the test
    // without stopping the caller.
    static void press(QMessageBox* box, const QString& text)
    {
        ASSERT_TRUE(box);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    // Members are destroyed in reverse order, so the isolated home outlives the others and the
    // backend outlives the organisation data that was built on it. Keep this order when adding
    // members.
    testsupport::IsolatedHome home;
    FakeBackend backend;
    std::unique_ptr<OrgDataSet> org;
    std::unique_ptr<Navigator> nav;
    // Not owned here. After nav.reset() it must not be used until open() has set it again.
    AdminPanelScreen* panel = nullptr;
};

// ---- shell ----

class AdminPanelShell : public AdminPanelFixture {};

// Goes through the roles in one test and compares titles, role line and start-up requests with a
// table. The roles that have a Dashboard ask for the figures; sales_manager starts on User
// Management and must not. Reseller editions are loaded for admin and sub_admin alone.
TEST_F(AdminPanelShell, EachRoleSeesItsTabsLooksAndLoads)
{
    // The line is the role text as the sidebar shows it; the drawer shows the same text in
    // capitals. The two flags say whether admin/stats and admin/resellers must be called at start.
    struct RoleCase {
        std::string role;
        std::vector<QString> tabs;
        QString line;
        bool stats;
        bool editions;
    };
    // The administrator's expected tabs come from the panel's own table, so a new tab there needs
    // no change here. The other lists are written out, so giving a role another tab means editing
    // its row.
    std::vector<QString> all;
    for (const auto& t : AdminPanelScreen::tabTable())
        all.push_back(t.title);
    // The last row is a role that gets the designer's tabs but the "Admin" line, so tabs and role
    // line have to be checked separately.
    const std::vector<RoleCase> cases = {
        {"admin", all, "Admin", true, true},
        {"sub_admin",
         {"Dashboard", "User Management", "Categories", "Home Order", "All Templates", "Test Access", "GFX MP4 Link",
          "Export Logs", "App Pages", "Tutorial Videos", "Useful Apps", "Voice Samples"},
         "Admin", true, true},
        {"reseller",
         {"Dashboard", "User Management", "Categories", "Test Access", "Export Logs", "Tutorial Videos", "Useful Apps"},
         "Reseller Admin", true, false},
        {"sales_manager", {"User Management"}, "Sales Manager", false, false},
        {"designer", {"Dashboard", "Categories", "All Templates", "Test Access"}, "Graphic Designer", true, false},
        {"night_editor", {"Dashboard", "Categories", "All Templates", "Test Access"}, "Admin", true, false},
    };
    for (const RoleCase& c : cases) {
        SCOPED_TRACE(c.role);
        signIn(c.role);
        open();
        std::vector<QString> titles;
        for (const auto& t : panel->tabs())
            titles.push_back(t.title);
        EXPECT_EQ(titles, c.tabs);
        EXPECT_EQ(panel->sidebar()->roleText(), c.line);
        EXPECT_EQ(panel->drawer()->nav()->roleText(), c.line.toUpper());
        EXPECT_EQ(int(panel->sidebar()->tabButtons().size()), int(c.tabs.size()));
        EXPECT_EQ(panel->titleLabel()->text(), c.tabs.front()) << "the first tab is chosen at start";
        // The loads start with the panel: once no reply is on its way, each one it started
        // has reached the backend.
        ASSERT_TRUE(answered());
        EXPECT_EQ(calls("admin/stats") > 0, c.stats);
        EXPECT_EQ(calls("admin/resellers") > 0, c.editions);
        if (c.editions) {
            // A recorded request does not prove that the reply was used, so this waits until the
            // panel holds the page's entries.
            EXPECT_TRUE(waitUntil([this] { return panel->resellerCount() == testsupport::OrgDataSet::kEditionsPerPage; })) << "the first page";
        }
        if (c.stats) {
            EXPECT_TRUE(waitUntil([this] { return settled(); }));
        }
        // The panel goes before its session does, and the record is emptied so that this role's
        // requests can't count for the next.
        nav.reset();
        AuthService::instance().resetForTesting();
        backend.clearRequests();
    }
}

// The settings page exists even for roles whose tabs don't include it, so its card can be used
// directly. That sends the call past the hidden tab and puts the backend's own role check to the
// test.
TEST_F(AdminPanelShell, TheBackendRefusesCallsOutsideARolesGatesAndTheMessageIsShown)
{
    // Each role saves the YouTube allowance (a call only administrators may make) from
    // the settings page the panel keeps; the refusal's own words reach the user.
    for (const std::string role : {"admin", "sub_admin", "reseller", "sales_manager", "designer", "night_editor"}) {
        SCOPED_TRACE(role);
        signIn(role);
        open();
        YoutubeUsageCard* card = panel->settingsPage()->usageCard();
        card->unitsField()->setText(QStringLiteral("500"));
        testsupport::run(card->saveLimit());
        // The expectation is read from the backend's table of allowed roles, so the test follows a
        // change to that table.
        const bool allowed = OrgDataSet::rolesAllowed("admin/youtube_usage_save").count(role) > 0;
        EXPECT_EQ(snack(), allowed ? QStringLiteral("Allowance saved") : QStringLiteral("Your role may not use admin/youtube_usage_save"));
        EXPECT_EQ(Notice::current(panel)->isError(), !allowed);
        nav.reset();
        AuthService::instance().resetForTesting();
    }
    // Shows that an allowed save was stored, beyond the notice that reported it.
    EXPECT_EQ(org->youtubeUsage()["limit"], 500);
}

// A screen inside the panel opens its pages on the panel's navigator: "Add Template" on
// All Templates shows the designer (the page was dropped when the screen itself was
// looked up as the navigator's page).
TEST_F(AdminPanelShell, AllTemplatesOpensTheDesignerOnThePanelsNavigator)
{
    // The factory is static and would carry over to later tests, so it is replaced here and
    // cleared again at the end.
    TemplatePageCanvas::setEnvironmentFactoryForTesting([] { return QStringLiteral("no browser"); });
    signIn("admin");
    open();
    const int tab = positionOf(20);
    ASSERT_GE(tab, 0);
    panel->switchTab(tab);
    QAbstractButton* add = nullptr;
    // The tab's body may take a few turns to show its button, so the lookup is repeated and its
    // result kept in add.
    ASSERT_TRUE(waitUntil([&] { return (add = testsupport::shownButton(panel, QStringLiteral("＋  Add Template"))) != nullptr; }));
    // Taken before the click, so that the check for one more page proves the editor was pushed
    // above the panel rather than put in its place.
    const int depth = nav->depth();
    testsupport::clickOn(add);
    EXPECT_TRUE(waitUntil([&] { return qobject_cast<TemplateEditorScreen*>(nav->currentPage()) != nullptr; }));
    EXPECT_EQ(nav->depth(), depth + 1);
    TemplatePageCanvas::setEnvironmentFactoryForTesting({});
}

// Follows one session through the narrow and wide layouts, the tab bodies and both logout
// controls. The border lies between 800, which is narrow and uses the menu button and drawer, and
// 801, which is wide and uses the sidebar.
TEST_F(AdminPanelShell, WidthTabsAndSignOut)
{
    signIn("admin");
    open(QSize(800, 700));
    EXPECT_FALSE(panel->isWide()) << "800 is narrow";
    EXPECT_FALSE(panel->sidebar()->isVisible());
    EXPECT_TRUE(panel->menuButton()->isVisible());
    panel->menuButton()->click();
    EXPECT_TRUE(panel->drawer()->isOpen());
    // A choice in the drawer closes it and switches.
    panel->drawer()->nav()->tabButtons()[3]->click();
    EXPECT_FALSE(panel->drawer()->isOpen());
    EXPECT_EQ(panel->titleLabel()->text(), QStringLiteral("Categories"));
    EXPECT_TRUE(qobject_cast<CategoryManageScreen*>(panel->currentBody()));
    nav->resize(801, 700);
    // The layout change follows from the resize event, so pending events run before the checks.
    QApplication::processEvents();
    EXPECT_TRUE(panel->isWide());
    EXPECT_TRUE(panel->sidebar()->isVisible());
    EXPECT_FALSE(panel->menuButton()->isVisible());

    // Only the chosen foreign body lives; choosing the chosen tab again loads nothing.
    QPointer<QWidget> slot = panel->currentBody();
    // The QPointer above becomes null when its widget is destroyed. That may happen some turns
    // after the switch, hence the wait below instead of an immediate check.
    panel->switchTab(0);
    ASSERT_TRUE(waitUntil([this] { return settled(); }));
    EXPECT_TRUE(waitUntil([&] { return slot.isNull(); })) << "the other body is deleted";
    // Read after the dashboard has settled, so the load caused by coming back to it is already
    // counted. The two repeated choices below, one by call and one by click, must not raise the
    // number.
    const size_t before = calls("admin/stats");
    panel->switchTab(0);
    panel->sidebar()->tabButtons()[0]->click();
    ASSERT_TRUE(answered());
    EXPECT_EQ(calls("admin/stats"), before);

    // Declining "Logout" keeps the session and the panel.
    panel->logoutButton()->click();
    press(question(), QStringLiteral("Cancel"));
    // Gives a wrongly sent logout time to be answered before the session is checked.
    ASSERT_TRUE(answered());
    EXPECT_TRUE(AuthService::instance().isSignedIn());
    EXPECT_EQ(nav->currentPage(), panel);
    panel->sidebar()->logoutItem()->click();
    press(question(), QStringLiteral("Logout"));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<WelcomeScreen*>(nav->currentPage()) != nullptr; }));
    EXPECT_FALSE(AuthService::instance().isSignedIn());
}

// Covers when the location page is put over the panel after sign-in. A pending password change
// holds it back even when the country is missing.
TEST_F(AdminPanelShell, LocationIsAskedOnlyWithoutCountryAndWithoutAPendingPasswordChange)
{
    struct Case {
        Json extra;
        bool asked;
    };
    // A country of blanks counts as missing. The password flag counts as set in three forms: the
    // text "1", the number 1 and true. Each list of key and value pairs becomes a JSON object,
    // which signIn() lays over the default user.
    const Case cases[] = {{{{"country", "  "}}, true},
                          {{{"country", nullptr}, {"must_change_password", "1"}}, false},
                          {{{"country", ""}, {"must_change_password", 1}}, false},
                          {{{"country", ""}, {"must_change_password", true}}, false},
                          {{{"country", "Nepal"}}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra.dump());
        signIn("admin", c.extra);
        open();
        // The question comes from the turn after the panel shows.
        testsupport::drawQueued();
        if (c.asked)
            waitUntil([this] { return qobject_cast<LocaleSetupPage*>(nav->currentPage()) != nullptr; }, 5000);
        // One comparison serves both outcomes: where the page is expected, the wait above gave it
        // time to come; elsewhere the queued turn in which it would appear has already run.
        EXPECT_EQ(qobject_cast<LocaleSetupPage*>(nav->currentPage()) != nullptr, c.asked);
        nav.reset();
        AuthService::instance().resetForTesting();
    }
}

// Checks the fallback letter and that a lower-case name gives a capital: "ravi" shows R.
TEST_F(AdminPanelShell, AnEmptyNameGivesTheAvatarA)
{
    EXPECT_EQ(AdminPanelScreen::avatarLetter(QString()), QStringLiteral("A"));
    signIn("admin", {{"name", "ravi"}});
    open();
    EXPECT_EQ(panel->sidebar()->avatarText(), QStringLiteral("R"));
}

// ---- dashboard ----

class AdminDashboardTest : public AdminPanelFixture {};

// Takes the figures through a slow first reply, a refusal and an incomplete reply, in that order,
// because the refusal check needs figures already on the cards.
TEST_F(AdminDashboardTest, SpinnerUntilTheFirstReplyThenTheFourFigures)
{
    signIn("admin");
    // Set before open(), since the panel asks for the figures as it starts. The delay keeps the
    // reply away long enough to see the spinner.
    org->setFault("admin/stats", {Fault::Kind::delay, 400, {}, 1});
    open();
    EXPECT_TRUE(panel->dashboard()->statsLoading());
    EXPECT_TRUE(panel->dashboard()->spinner()->isVisible());
    ASSERT_TRUE(waitUntil([this] { return settled(); }));
    // The expected numbers come from the same data set that answers the call. The cards show
    // total, active, administrators and inactive, in that order.
    const Json stats = org->stats();
    EXPECT_EQ(panel->dashboard()->cardValues(),
              (QStringList{QString::number(stats["total_users"].get<int>()), QString::number(stats["active_users"].get<int>()),
                           QString::number(stats["admin_count"].get<int>()), QString::number(stats["inactive"].get<int>())}));
    EXPECT_FALSE(panel->dashboard()->spinner()->isVisible());

    // A refusal after a success keeps the cards.
    org->setFault("admin/stats", {Fault::Kind::refuse, 0, {}, -1});
    testsupport::run(panel->dashboard()->loadStats());
    EXPECT_EQ(panel->dashboard()->cardValues().size(), 4);
    EXPECT_EQ(panel->dashboard()->cardValues()[0], QString::number(stats["total_users"].get<int>()));
    EXPECT_FALSE(panel->dashboard()->statsLoading());
    EXPECT_TRUE(snack().isEmpty()) << "stats failures are silent";

    // A figure the reply lacks shows a dash.
    org->setFault("admin/stats", {Fault::Kind::answer, 0, {{"status", true}, {"stats", {{"total_users", "7"}}}}, -1});
    // The one figure given is the text "7", so this also shows that a number sent as a string is
    // accepted. The three missing keys give dashes, not zeros.
    testsupport::run(panel->dashboard()->loadStats());
    EXPECT_EQ(panel->dashboard()->cardValues(), (QStringList{QStringLiteral("7"), QStringLiteral("—"), QStringLiteral("—"), QStringLiteral("—")}));
}

// Two loads overlap and the one sent first is answered last; the cards must keep the result of the
// later load.
TEST_F(AdminDashboardTest, ASlowOlderReplyIsDropped)
{
    signIn("sub_admin");
    open();
    ASSERT_TRUE(waitUntil([this] { return settled(); }));
    // The fault applies to a single call, so it holds back the older load and leaves the newer one
    // alone. Its total of 1 marks the old reply and makes it easy to recognise if it reaches a
    // card.
    org->setFault("admin/stats", {Fault::Kind::delay, 700, {{"status", true}, {"stats", {{"total_users", 1}}}}, 1});
    AdminDashboard* dash = panel->dashboard();
    // The load starts at once without being waited for; the task is kept so that it can be run to
    // its end further down.
    auto older = dash->loadStats();
    // The first call came from opening the panel, so the second is the older load. Waiting until
    // it has arrived makes sure that it, and not the newer one, takes the delay.
    ASSERT_TRUE(waitUntil([&] { return calls("admin/stats") == 2; }));
    testsupport::run(dash->loadStats());
    const QString newest = dash->cardValues().value(0);
    EXPECT_FALSE(dash->statsLoading());
    testsupport::run(std::move(older)); // its reply has come and been handled
    testsupport::drawQueued();
    EXPECT_EQ(dash->cardValues().value(0), newest) << "the older reply arrived last and was dropped";
    // Without this, the comparison above would also hold if the marked reply had been shown from
    // the start.
    EXPECT_NE(newest, QStringLiteral("1"));
    EXPECT_EQ(dash->refreshContentButton(), nullptr) << "only administrators refresh content";
}

// Goes through declining, a slow success and a lost connection. The content call must go out after
// the confirmation and not before it.
TEST_F(AdminDashboardTest, AdministratorsRefreshContentAfterConfirming)
{
    signIn("admin");
    open();
    ASSERT_TRUE(waitUntil([this] { return settled(); }));
    QPushButton* button = panel->dashboard()->refreshContentButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral("Refresh app content"));
    button->click();
    press(question(), QStringLiteral("Cancel"));
    ASSERT_TRUE(answered());
    EXPECT_EQ(calls("admin/refresh_content"), 0u);

    // Delayed so that the busy label and the disabled button can be seen before the reply ends
    // them.
    org->setFault("admin/refresh_content", {Fault::Kind::delay, 400, {}, 1});
    button->click();
    press(question(), QStringLiteral("Refresh"));
    ASSERT_TRUE(waitUntil([&] { return panel->dashboard()->refreshingContent(); }));
    EXPECT_EQ(button->text(), QStringLiteral("Refreshing…"));
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !panel->dashboard()->refreshingContent(); }));
    EXPECT_EQ(snack(), QStringLiteral("Done. Apps will load the latest content on next open."));
    EXPECT_FALSE(Notice::current(panel)->isError());
    // One refresh in total: the declined question added none.
    EXPECT_EQ(org->contentRefreshes(), 1);

    org->setFault("admin/refresh_content", {Fault::Kind::drop, 0, {}, 1});
    button->click();
    press(question(), QStringLiteral("Refresh"));
    // Checks for a notice before asking its kind, because there may be none at that moment. The
    // success notice from the step before is not an error, so it can't end this wait.
    ASSERT_TRUE(waitUntil([&] { return Notice::current(panel) && Notice::current(panel)->isError(); }));
    EXPECT_TRUE(button->isEnabled());
}

// ---- settings ----

class AdminSettingsTest : public AdminPanelFixture {};

// If a load failed, the fields are empty, and saving them would overwrite the stored values with
// nothing. Both saves must therefore stay off until their group has loaded.
TEST_F(AdminSettingsTest, AFailedLoadLeavesBothSavesOffAndPostsNothing)
{
    signIn("admin");
    open();
    // Set after open() because these groups load when the settings tab is entered. One group is
    // refused and the other loses its connection, so both ways of failing are covered; each fault
    // applies to one call.
    org->setFault("admin/settings", {Fault::Kind::refuse, 0, {}, 1});
    org->setFault("admin/ad_settings", {Fault::Kind::drop, 0, {}, 1});
    openSettings();
    AdminSettingsPage* page = panel->settingsPage();
    EXPECT_FALSE(page->saveAppButton()->isEnabled());
    EXPECT_FALSE(page->saveAdButton()->isEnabled());
    EXPECT_TRUE(page->field(QStringLiteral("jq_project_secret"))->text().isEmpty());
    // Tries the buttons as well as the save methods themselves. A disabled button ignores click(),
    // so the direct calls are what prove that the methods refuse too.
    page->saveAppButton()->click();
    page->saveAdButton()->click();
    testsupport::run(page->saveAppSettings());
    testsupport::run(page->saveAdSettings());
    EXPECT_EQ(calls("admin/settings_update") + calls("admin/ad_settings_update"), 0u);
    EXPECT_EQ(org->settings().at("jq_project_secret"), "report-phrase-22");

    // Leaving and entering again loads both groups again, and now they load.
    panel->switchTab(0);
    openSettings();
    // Two calls for two visits: opening the panel by itself doesn't load this group.
    EXPECT_EQ(calls("admin/settings"), 2u);
    EXPECT_EQ(calls("admin/ad_settings"), 2u);
    EXPECT_TRUE(page->saveAppButton()->isEnabled());
    EXPECT_TRUE(page->saveAdButton()->isEnabled());
    EXPECT_EQ(page->field(QStringLiteral("jq_project_secret"))->text(), QStringLiteral("report-phrase-22"));
}

// Checks the exact body of a save, then a failed save, then the look of the button while a save
// runs. The three parts share one page, so text entered first is still there for the later ones.
TEST_F(AdminSettingsTest, SavesSendTrimmedValuesInOrderAndStoreThem)
{
    signIn("admin");
    open();
    openSettings();
    AdminSettingsPage* page = panel->settingsPage();
    EXPECT_EQ(page->field(QStringLiteral("google_drive_client_secret"))->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->field(QStringLiteral("videocall_base_url"))->echoMode(), QLineEdit::Normal);
    page->field(QStringLiteral("google_drive_client_id"))->setText(QStringLiteral("  new-id  "));
    page->field(QStringLiteral("videocall_base_url"))->setText(QStringLiteral(" http://call.local/x "));
    page->field(QStringLiteral("videocall_link_secret"))->clear();
    testsupport::run(page->saveAppSettings());
    const auto posts = backend.requestsTo(adminApi("admin/settings_update"));
    ASSERT_EQ(posts.size(), 1u);
    // The settings go out as a list of key and value entries, which is why their order can be
    // checked. A cleared field is sent as an empty value and not left out.
    const Json sent = posts[0].json()["settings"];
    ASSERT_EQ(sent.size(), 5u);
    const char* order[] = {"google_drive_client_id", "google_drive_client_secret", "jq_project_secret", "videocall_base_url",
                           "videocall_link_secret"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(sent[i]["setting_key"], order[i]);
    EXPECT_EQ(sent[0]["value"], "new-id");
    EXPECT_EQ(sent[3]["value"], "http://call.local/x") << "sent as typed, only trimmed";
    EXPECT_EQ(sent[4]["value"], "");
    // This key has no entry in the list sent, and saving must not remove it from the store.
    EXPECT_EQ(org->settings().at("maintenance_note"), "kept by the server");
    EXPECT_EQ(snack(), QStringLiteral("Settings saved"));
    EXPECT_FALSE(Notice::current(panel)->isError());

    // A transport failure shows the friendly sentence in red; the fields keep the text.
    org->setFault("admin/settings_update", {Fault::Kind::drop, 0, {}, 1});
    testsupport::run(page->saveAppSettings());
    EXPECT_TRUE(Notice::current(panel)->isError());
    // The spaces are still there after one successful and one failed save: trimming applies to
    // what is sent and does not change the field.
    EXPECT_EQ(page->field(QStringLiteral("google_drive_client_id"))->text(), QStringLiteral("  new-id  "));

    // The button carries its save sign; while a save runs it keeps its label, shows the
    // busy sign in its place and takes no press.
    QPushButton* save = page->saveAppButton();
    // QIcon has no comparison of its own, so the sign is drawn at a fixed size and compared as an
    // image.
    const QImage idle = save->icon().pixmap(18, 18).toImage();
    ASSERT_FALSE(idle.isNull()) << "a save sign";
    org->setFault("admin/settings_update", {Fault::Kind::delay, 400, {}, 1});
    // Starts the save without waiting for it, so the test can look at the button while the delayed
    // reply is outstanding.
    AppErrorHooks::runGuarded(page->saveAppSettings());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !save->isEnabled(); }));
    EXPECT_EQ(save->text(), QStringLiteral("Save app settings"));
    EXPECT_NE(save->icon().pixmap(18, 18).toImage(), idle);
    ASSERT_TRUE(testsupport::waitUntil([&] { return save->isEnabled(); }));
    EXPECT_EQ(save->icon().pixmap(18, 18).toImage(), idle);
}

// The switch is on for 1 and off for 0, 2 and a missing value. The text "x" makes the whole load
// count as failed, which turns the save off.
TEST_F(AdminSettingsTest, AdsEnabledIsOnOnlyForTheNumberOne)
{
    signIn("admin");
    struct Case {
        Json value;
        bool loaded;
        bool on;
    };
    // An empty Json stands for a reply without the key; the loop removes the key in that case
    // rather than sending null.
    const Case cases[] = {{1, true, true}, {0, true, false}, {2, true, false}, {Json(), true, false}, {"x", false, false}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Json ads = org->adSettings();
        if (c.value.is_null())
            ads.erase("ads_enabled");
        else
            ads["ads_enabled"] = c.value;
        ads["whatsapp_number"] = "  919812345678 ";
        org->setFault("admin/ad_settings", {Fault::Kind::answer, 0, {{"status", true}, {"ad_settings", ads}}, -1});
        // Entering the settings tab is what loads the values, and choosing the tab already shown
        // loads nothing. Going to the first tab in between makes each round read its own reply.
        panel->switchTab(0);
        openSettings();
        AdminSettingsPage* page = panel->settingsPage();
        EXPECT_EQ(page->adSettingsLoaded(), c.loaded);
        EXPECT_EQ(page->saveAdButton()->isEnabled(), c.loaded);
        if (!c.loaded)
            continue;
        EXPECT_EQ(page->adsEnabledSwitch()->isChecked(), c.on);
        // Leaves this round's save as the single recorded update.
        backend.clearRequests();
        testsupport::run(page->saveAdSettings());
        const auto posts = backend.requestsTo(adminApi("admin/ad_settings_update"));
        ASSERT_EQ(posts.size(), 1u);
        const Json body = posts[0].json();
        EXPECT_EQ(body["ads_enabled"], c.on);
        EXPECT_EQ(body["whatsapp_number"], "919812345678");
        // A field the test did not touch goes out with the rest, so a save carries the loaded
        // values along.
        EXPECT_EQ(body["banner_ad_unit_android"], "ca-app-pub-1111/2222");
    }
}

// Collects the log lines while the settings are fetched and looks for the secret values in them,
// going by the keys that contain "secret".
TEST_F(AdminSettingsTest, TheSettingsReplyIsLoggedWithoutItsSecrets)
{
    QStringList lines;
    // The sink holds a reference to a local list, so it has to be removed before the test ends.
    ApiService::instance().setLogSinkForTesting([&lines](const QString& line) { lines << line; });
    signIn("admin");
    const Json reply = testsupport::run(AuthService::instance().getAdminSettings());
    ASSERT_TRUE(reply.value("status", false));
    const QString all = lines.join(QLatin1Char('\n'));
    for (const auto& [key, value] : org->settings()) {
        if (key.find("secret") != std::string::npos) {
            EXPECT_FALSE(all.contains(QString::fromStdString(value))) << key;
        }
    }
    // Also proves that the reply was logged at all; with an empty log the checks above would pass
    // without showing anything.
    EXPECT_TRUE(all.contains(QStringLiteral("google_drive_client_secret"))) << "the row names stay readable";
    ApiService::instance().setLogSinkForTesting(nullptr);
}

// ---- YouTube usage ----

class YoutubeUsageTest : public AdminPanelFixture {};

// Checks the card's calculations on plain values first, then the same card in the panel with the
// allowance used up.
TEST_F(YoutubeUsageTest, FiguresBarAndLine)
{
    YoutubeUsageCard::Usage none;
    EXPECT_EQ(YoutubeUsageCard::fillOf(none), 0.0);
    EXPECT_EQ(YoutubeUsageCard::leftLine(0), QStringLiteral("0 units left — about 0 more lives with a custom title, or 0 with "
                                                            "a thumbnail. Streaming on a stream key costs nothing."));
    EXPECT_TRUE(YoutubeUsageCard::leftLine(1000).startsWith(QStringLiteral("1000 units left — about 10 more lives with a custom title, or 6 with")));
    struct Case {
        qint64 used, limit;
        bool blocked;
        QColor colour;
    };
    // With 100 units allowed, 70 used is still green and 75 is orange. Blocked turns the bar red
    // even at 10 of 100, so it goes before the share used. A limit of 0 stays green whatever was
    // used, here 500.
    const Case cases[] = {{75, 100, false, QColor(0xef, 0x6c, 0x00)},
                          {70, 100, false, QColor(0x2e, 0x7d, 0x32)},
                          {10, 100, true, QColor(0xc6, 0x28, 0x28)},
                          {500, 0, false, QColor(0x2e, 0x7d, 0x32)}};
    for (const Case& c : cases) {
        YoutubeUsageCard::Usage u;
        u.used = c.used;
        u.limit = c.limit;
        u.blocked = c.blocked;
        EXPECT_EQ(YoutubeUsageCard::barColour(u), c.colour) << c.used << "/" << c.limit;
    }

    signIn("admin");
    org->setYoutubeUsage(9000, 9000, true);
    open();
    openSettings();
    YoutubeUsageCard* card = panel->settingsPage()->usageCard();
    EXPECT_TRUE(card->titlesOffPill()->isVisible());
    // 9000 of 9000 used is a full bar, shown as 1000: the bar's value follows the share used and
    // not the units. The units left are 9000 - 9000 = 0.
    EXPECT_EQ(card->bar()->value(), 1000);
    EXPECT_EQ(card->unitsField()->text(), QStringLiteral("9000"));
    EXPECT_TRUE(card->leftLabel()->text().startsWith(QStringLiteral("0 units left")));
}

// An allowance of 0 and an empty field mean the same in both directions: 0 is shown as an empty
// field with the "Standard" hint, and a field of blanks is sent as 0.
TEST_F(YoutubeUsageTest, TheAllowanceFieldIsCheckedThenSent)
{
    signIn("admin");
    org->setYoutubeUsage(0, 0, false);
    open();
    openSettings();
    YoutubeUsageCard* card = panel->settingsPage()->usageCard();
    EXPECT_TRUE(card->unitsField()->text().isEmpty()) << "a limit of 0 shows the empty field";
    EXPECT_EQ(card->unitsField()->placeholderText(), QStringLiteral("Standard"));
    for (const char* bad : {"-5", "abc", "12a"}) {
        card->unitsField()->setText(QString::fromLatin1(bad));
        testsupport::run(card->saveLimit());
        EXPECT_EQ(snack(), QStringLiteral("Enter a number")) << bad;
        EXPECT_TRUE(Notice::current(panel)->isError());
    }
    // The bad entries were turned down in the card itself, without asking the backend.
    EXPECT_EQ(calls("admin/youtube_usage_save"), 0u);
    card->unitsField()->setText(QStringLiteral("  "));
    testsupport::run(card->saveLimit());
    auto posts = backend.requestsTo(adminApi("admin/youtube_usage_save"));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].json()["limit"], 0);
    card->unitsField()->setText(QStringLiteral(" 12000 "));
    testsupport::run(card->saveLimit());
    // The field was given " 12000 " with spaces; once the card has finished loading it shows the
    // plain number.
    ASSERT_TRUE(waitUntil([&] { return !card->loading() && card->unitsField()->text() == QStringLiteral("12000"); }));

    org->setFault("admin/youtube_usage_save", {Fault::Kind::drop, 0, {}, 1});
    testsupport::run(card->saveLimit());
    EXPECT_TRUE(Notice::current(panel)->isError()) << "a transport failure shows the friendly sentence in red";
    EXPECT_NE(snack(), QStringLiteral("Saved"));
}

// Runs the question twice, once with the box left ticked and once unticked, and checks that the
// choice is what the backend receives.
TEST_F(YoutubeUsageTest, ClearingAsksWithTheBoxTicked)
{
    signIn("admin");
    org->setYoutubeUsage(300, 1000, false);
    open();
    openSettings();
    YoutubeUsageCard* card = panel->settingsPage()->usageCard();
    for (const bool untick : {false, true}) {
        backend.clearRequests();
        // The reset waits for the dialog's answer, so it is started without waiting; running it to
        // its end here would keep the test from ever pressing the button.
        AppErrorHooks::runGuarded(card->reset());
        QDialog* dialog = nullptr;
        // The dialog is looked up by object name. Visibility is checked as well, because a closed
        // dialog from the first round could still be found in the second.
        ASSERT_TRUE(waitUntil([&] {
            dialog = panel->window()->findChild<QDialog*>(QStringLiteral("youtubeClearDialog"));
            return dialog && dialog->isVisible();
        }));
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("youtubeClearUsers"));
        EXPECT_TRUE(box->isChecked());
        if (untick)
            box->setChecked(false);
        dialog->findChild<QPushButton*>(QStringLiteral("youtubeClearConfirm"))->click();
        ASSERT_TRUE(waitUntil([&] { return calls("admin/youtube_usage_reset") == 1; }, 5000)) << snack().toStdString();
        // Left ticked, users is true; unticked, it is false.
        EXPECT_EQ(backend.requestsTo(adminApi("admin/youtube_usage_reset"))[0].json()["users"], !untick);
        ASSERT_TRUE(waitUntil([&] { return snack() == QStringLiteral("Today's count cleared"); }));
    }
}
} // namespace

namespace {
// ---- pictures on a real X server ----

class AdminPanelShots : public AdminPanelFixture {
protected:
    // Saves two pictures per name: the navigator as admin_<name>, and the whole screen as
    // admin_<name>_root. The pause before them gives pending drawing time to finish.
    void shot(const QString& name)
    {
        spin(250);
        EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("admin_") + name));
        EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("admin_") + name + QStringLiteral("_root")));
    }
};

// Takes the pictures of the wide dashboard, the narrow drawer, the settings and a sub_admin's
// sidebar, with a few checks that the pictured state was really reached.
TEST_F(AdminPanelShots, AdministratorSubAdministratorAndTheSettings)
{
    signIn("admin", {{"name", "Asha Rao"}});
    open(QSize(1280, 800));
    // Puts the window in the screen's corner, so that the picture of the whole screen shows it
    // from a known place.
    nav->move(0, 0);
    ASSERT_TRUE(waitUntil([this] { return settled(); }));
    EXPECT_EQ(panel->dashboard()->cardValues().size(), 4);
    shot(QStringLiteral("dashboard_wide"));

    // Below the 800 border, where the menu button and the drawer are in use.
    nav->resize(760, 800);
    QApplication::processEvents();
    panel->menuButton()->click();
    shot(QStringLiteral("drawer_narrow"));
    panel->drawer()->hide();
    nav->resize(1280, 800);

    // Set before the settings tab is entered, since the card reads the usage on entry; a used-up,
    // blocked allowance makes the pill appear.
    org->setYoutubeUsage(10000, 10000, true);
    openSettings();
    shot(QStringLiteral("settings"));
    EXPECT_TRUE(panel->settingsPage()->usageCard()->titlesOffPill()->isVisible());
    nav.reset();
    AuthService::instance().resetForTesting();

    signIn("sub_admin", {{"name", "Ravi Patel"}});
    open(QSize(1280, 800));
    nav->move(0, 0);
    ASSERT_TRUE(waitUntil([this] { return settled(); }));
    shot(QStringLiteral("sub_admin_sidebar"));
    // Every sidebar item shows its whole title.
    for (QPushButton* item : panel->sidebar()->tabButtons())
        EXPECT_GE(item->width(), item->sizeHint().width()) << item->text().toStdString();
}
} // namespace
