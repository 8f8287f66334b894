// The panel's two layouts, its news-only form, the menu pane of the desktop layout,
// Create, signing out and the switch to the administration panel.
#include <QScrollArea>
#include <QTest>

#include "app/screens/admin_panel_screen.h"
#include "app/screens/converted_videos_screen.h"
#include "app/screens/new_project_screen.h"
#include "app/screens/news_reports_screen.h"
#include "app/screens/profile_screen.h"
#include "app/screens/project_list_page.h"
#include "app/screens/settings_screen.h"
#include "app/screens/user_panel/futuristic_bottom_bar.h"
#include "app/screens/user_panel/panel_avatar.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/screens/welcome_screen.h"
#include "app/widgets/report_status_watcher.h"
#include "user_panel_support.h"

using namespace userpanel;

namespace {

// Drives a signed-in panel through its real child widgets and checks which page, bar or pane
// results. Each test signs in first and then opens the panel at a chosen size, since the user's
// role and the window width decide what is built and shown. A menu page has two possible homes:
// the panel's own menu pane on the desktop layout, or the outer navigator `nav` on the phone
// layout. Some closings and deletions finish only in a later event turn, so those tests wait on a
// condition or watch a QPointer instead of checking at once.
class UserPanelLayout : public PanelFixture {
protected:
    // The label is part of the object name, so it must match the entry's text exactly. An unknown
    // label gives null, which the callers dereference without a check. Tab entries carry the
    // prefix "sidebarNav:" and are not found here.
    PanelMenuButton* sidebarEntry(UserPanelScreen* panel, const QString& label)
    {
        return panel->sidebar()->findChild<PanelMenuButton*>(QStringLiteral("sidebarEntry:") + label);
    }
    // Clicks the back arrow of the page's title bar.
    static void goBack(QWidget* page)
    {
        // The first button that matches by name or by tooltip is clicked and the search ends
        // there, so one call means one step back. A page without such a button records a failure
        // but lets the test run on.
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>())
            if (b->objectName().endsWith(QStringLiteral("Back")) || b->toolTip() == QStringLiteral("Back")) {
                b->click();
                return;
            }
        ADD_FAILURE() << "no back button on " << page->objectName().toStdString();
    }
};

} // namespace

TEST_F(UserPanelLayout, TheLayoutFollowsThePanelsOwnWidth)
{
    signIn(panelUser("user"));
    // 799 is the widest phone layout: one pixel more, as in the resize further down, gives the
    // desktop layout.
    UserPanelScreen* panel = openPanel(QSize(799, 700));
    EXPECT_FALSE(panel->isDesktop());
    EXPECT_TRUE(panel->bottomBar()->isVisible());
    EXPECT_FALSE(panel->sidebar()->isVisible());
    // The QPointer turns null if the page is destroyed, so the check after the tab change accepts
    // both a deleted page and a hidden one.
    QPointer<QWidget> home = panel->mainPage();
    panel->selectTab(UserPanelScreen::favourites);
    EXPECT_TRUE(home.isNull() || !home->isVisible()) << "only the shown page is there";

    resize(QSize(800, 700));
    EXPECT_TRUE(panel->isDesktop());
    EXPECT_TRUE(panel->sidebar()->isVisible());
    EXPECT_EQ(panel->topBarTitle()->text(), "Favourites");
    EXPECT_EQ(panel->currentTab(), UserPanelScreen::favourites) << "the tab outlives the switch";
    EXPECT_TRUE(panel->importButton()->isVisible());
    EXPECT_TRUE(panel->newProjectButton()->isVisible());
}

TEST_F(UserPanelLayout, AReporterWithoutTheNewsRightSeesOnlyTheEmbeddedNewsPage)
{
    // Both the role and the switched-off right matter here; together they reduce the panel to the
    // news page.
    signIn(panelUser("reporter", {{"can_make_news", false}}));
    UserPanelScreen* panel = openPanel(QSize(420, 860));
    auto* news = qobject_cast<NewsReportsScreen*>(panel->mainPage());
    ASSERT_TRUE(news);
    EXPECT_TRUE(news->isEmbedded());
    EXPECT_FALSE(news->findChild<QWidget*>(QStringLiteral("newsReportsScreenTopBar"))) << "no title bar of its own";
    EXPECT_FALSE(panel->bottomBar()->isVisible());

    resize(QSize(1280, 800));
    ASSERT_TRUE(panel->isDesktop());
    // Comparing pointers shows that the page itself is carried into the desktop layout, so
    // whatever it holds survives the resize.
    EXPECT_EQ(panel->mainPage(), news);
    EXPECT_EQ(panel->topBarTitle()->text(), "Send News");
    EXPECT_FALSE(panel->importButton()->isVisible());
    EXPECT_FALSE(panel->newProjectButton()->isVisible());
    // Only the tab section is hidden; the sidebar's list of menu entries remains and still offers
    // the news page.
    EXPECT_FALSE(panel->sidebar()->navigationSection()->isVisible());
    EXPECT_TRUE(panel->sidebar()->list()->labels().contains("News Reports"));
}

TEST_F(UserPanelLayout, BackFromTheMenuPageClosesThePaneAfterOneEventTurn)
{
    signIn(panelUser("user"));
    UserPanelScreen* panel = openPanel();
    panel->selectTab(UserPanelScreen::projects);
    // Kept so that the end of the test can tell the same page coming back from a newly built one.
    QWidget* projectsPage = panel->mainPage();

    PanelMenuButton* profile = sidebarEntry(panel, "Profile");
    // Sends a real press and release at the centre, so the entry's own mouse handling is covered;
    // the other tests call click() directly.
    QTest::mouseClick(profile, Qt::LeftButton, {}, profile->rect().center());
    ASSERT_TRUE(panel->menuPaneOpen());
    Navigator* pane = panel->menuPane();
    ASSERT_TRUE(pane);
    // The number in the name is the pane's serial, which starts at 1 for a new panel and grows
    // with each opening.
    EXPECT_EQ(pane->objectName(), "menu_pane_1");
    EXPECT_EQ(pane->depth(), 2) << "an empty base page under the menu page";
    EXPECT_TRUE(qobject_cast<ProfileScreen*>(pane->currentPage()));
    EXPECT_FALSE(panel->mainColumn()->isVisible());
    EXPECT_TRUE(sidebarEntry(panel, "Profile")->isHighlighted());
    EXPECT_TRUE(panel->sidebar()->findChild<PanelMenuButton*>("sidebarNav:Projects")->isHighlighted())
        << "the current tab stays lit beside the open page";
    for (const char* other : {"sidebarNav:Home", "sidebarNav:Favourites", "sidebarNav:My Frames"})
        EXPECT_FALSE(panel->sidebar()->findChild<PanelMenuButton*>(other)->isHighlighted()) << other;

    // The arrow belongs to a page inside the pane, so the pane has to outlive the click that
    // closes it. That is why it still counts as open on the next line and the test then waits.
    goBack(pane->currentPage());
    EXPECT_TRUE(panel->menuPaneOpen()) << "closes after the current event, not inside it";
    ASSERT_TRUE(waitUntil([panel] { return !panel->menuPaneOpen(); }));
    EXPECT_TRUE(panel->mainColumn()->isVisible());
    EXPECT_EQ(panel->mainPage(), projectsPage) << "the main column comes back as it was";
    EXPECT_FALSE(sidebarEntry(panel, "Profile")->isHighlighted());
    EXPECT_TRUE(panel->sidebar()->findChild<PanelMenuButton*>("sidebarNav:Projects")->isHighlighted());
}

TEST_F(UserPanelLayout, BackFromADeeperPaneReturnsToTheMenuPage)
{
    signIn(panelUser("user"));
    UserPanelScreen* panel = openPanel();
    sidebarEntry(panel, "Settings")->click();
    Navigator* pane = panel->menuPane();
    QWidget* menuPage = pane->currentPage();
    auto* deeper = new QLabel(QStringLiteral("deeper"));
    // The pane goes from two pages to three and the pop brings it back to two. Only going back
    // from the menu page itself closes the pane.
    pane->push(deeper);
    ASSERT_TRUE(pane->pop());
    // Closing is deferred, so the event loop must turn before the checks; without this they would
    // pass even if a close were already queued.
    spin(50);
    EXPECT_TRUE(panel->menuPaneOpen());
    EXPECT_EQ(panel->menuPane(), pane);
    EXPECT_EQ(pane->currentPage(), menuPage);
}

TEST_F(UserPanelLayout, EachOpeningStartsAFreshPaneAndANavigationEntryClosesIt)
{
    signIn(panelUser("user"));
    UserPanelScreen* panel = openPanel();
    sidebarEntry(panel, "Converted Videos")->click();
    // Watches the first pane, which the second opening is expected to delete; a plain pointer
    // could not show that.
    QPointer<Navigator> first = panel->menuPane();
    auto* converted = qobject_cast<ConvertedVideosScreen*>(first->currentPage());
    ASSERT_TRUE(converted);
    EXPECT_TRUE(waitUntil([converted] { return !converted->isLoading(); })) << "the page opened from the menu loads its list";
    // Clicking the entry that is already open does not keep the pane: the serial goes from 1 to 2
    // and a new navigator takes its place.
    sidebarEntry(panel, "Converted Videos")->click();
    EXPECT_EQ(panel->paneSerial(), 2);
    EXPECT_EQ(panel->menuPane()->objectName(), "menu_pane_2");
    EXPECT_NE(panel->menuPane(), first.data());
    // The replaced pane may live on for a few event turns, so its deletion is awaited, not
    // expected at once.
    EXPECT_TRUE(waitUntilSettled([&] { return first.isNull(); }));

    // A tab entry closes the pane within the click, so no wait is needed here, unlike with the
    // back arrow.
    panel->sidebar()->findChild<PanelMenuButton*>("sidebarNav:My Frames")->click();
    EXPECT_FALSE(panel->menuPaneOpen());
    EXPECT_EQ(panel->currentTab(), UserPanelScreen::myFrames);
    EXPECT_EQ(panel->topBarTitle()->text(), "My Frames");
}

TEST_F(UserPanelLayout, ThePaneOutlivesAShrinkBelow800)
{
    signIn(panelUser("user"));
    UserPanelScreen* panel = openPanel();
    panel->selectTab(UserPanelScreen::favourites);
    sidebarEntry(panel, "Settings")->click();
    QPointer<Navigator> pane = panel->menuPane();

    // The pane is out of use at this width, but it must not be destroyed, because widening the
    // window has to bring it back with its page.
    resize(QSize(600, 800));
    EXPECT_FALSE(panel->isDesktop());
    EXPECT_TRUE(panel->mainPage()->isVisible()) << "the phone layout shows the current tab";
    // The tab was chosen on the desktop layout, so this shows that the bottom bar takes over the
    // panel's current tab.
    EXPECT_EQ(panel->bottomBar()->currentIndex(), UserPanelScreen::favourites);

    resize(QSize(1280, 800));
    EXPECT_TRUE(panel->menuPaneOpen());
    // The same navigator returns, so pages opened in it before the shrink are not lost.
    EXPECT_EQ(panel->menuPane(), pane.data());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(qobject_cast<SettingsScreen*>(pane->currentPage()));
}

TEST_F(UserPanelLayout, OnAPhoneAMenuPageOpensOverThePanel)
{
    signIn(panelUser("user"));
    UserPanelScreen* panel = openPanel(QSize(420, 860));
    panel->drawerButton()->click();
    ASSERT_TRUE(panel->drawer()->isOpen());
    panel->drawer()->findChild<PanelMenuButton*>("drawerEntry:Converted Videos")->click();
    EXPECT_FALSE(panel->drawer()->isOpen());
    // The page is looked up on the outer navigator, because the phone layout opens it over the
    // whole panel and leaves the menu pane closed.
    auto* converted = qobject_cast<ConvertedVideosScreen*>(nav->currentPage());
    ASSERT_TRUE(converted);
    EXPECT_TRUE(waitUntil([converted] { return !converted->isLoading(); }));
    EXPECT_FALSE(panel->menuPaneOpen());
}

TEST_F(UserPanelLayout, CreateOpensTheNewProjectPageAndKeepsTheTab)
{
    signIn(panelUser("user"));
    UserPanelScreen* panel = openPanel(QSize(420, 860));
    panel->bottomBar()->slotButton(UserPanelScreen::projects)->click();
    EXPECT_TRUE(qobject_cast<ProjectListPage*>(panel->mainPage()));
    // Create sits in the bar like a tab but is not one: it opens a page on the outer navigator,
    // and both the panel's tab and the bar's index stay on projects.
    panel->bottomBar()->slotButton(FuturisticBottomBar::kCreateSlot)->click();
    EXPECT_TRUE(qobject_cast<NewProjectScreen*>(nav->currentPage()));
    EXPECT_EQ(panel->currentTab(), UserPanelScreen::projects);
    EXPECT_EQ(panel->bottomBar()->currentIndex(), UserPanelScreen::projects);
}

TEST_F(UserPanelLayout, AnEmptyNameShowsAQuestionMarkAndUser)
{
    signIn(panelUser("user", {{"name", ""}}));
    UserPanelScreen* panel = openPanel();
    // The drawer is checked without being opened; it exists on the desktop layout too and has to
    // use the same fallbacks as the sidebar.
    for (PanelAvatar* avatar : {panel->sidebar()->avatar(), panel->drawer()->avatar()})
        EXPECT_EQ(avatar->letter(), "?");
    EXPECT_EQ(panel->sidebar()->nameLabel()->text(), "User");
    EXPECT_EQ(panel->drawer()->nameLabel()->text(), "User");
}

TEST_F(UserPanelLayout, LogoutAsksThenLeavesTheWelcomeScreenAlone)
{
    backend.on("POST", panelApi("auth/logout"), FakeResponse::json({{"status", true}}));
    signIn(panelUser("agency"));
    UserPanelScreen* panel = openPanel();

    panel->sidebar()->foot()->logoutButton()->click();
    // The click returns while the question is still open, so the test can look for the box and
    // press its buttons itself.
    QMessageBox* question = waitForQuestion();
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->informativeText().contains("Are you sure you want to logout?"));
    press(question, "Cancel");
    // Gives a sign-out started by mistake time to show before the state is checked.
    spin(50);
    EXPECT_TRUE(AuthService::instance().isSignedIn());
    EXPECT_EQ(nav->currentPage(), panel);

    panel->sidebar()->foot()->logoutButton()->click();
    // The second click raises a new question, so the box is fetched again; the pointer to the
    // answered one must not be reused.
    question = waitForQuestion();
    ASSERT_TRUE(question);
    press(question, "Logout");
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<WelcomeScreen*>(nav->currentPage()) != nullptr; }));
    EXPECT_EQ(nav->depth(), 1) << "the welcome screen alone";
    EXPECT_FALSE(AuthService::instance().isSignedIn());
    // The count covers both rounds: one stop in total means that the cancelled question did not
    // stop the watcher.
    EXPECT_EQ(watcherStops, 1);
}

TEST_F(UserPanelLayout, TheAdminSwitchReplacesThePanel)
{
    signIn(panelUser("user", {{"role", "admin"}}));
    UserPanelScreen* panel = openPanel();
    QPointer<UserPanelScreen> guard(panel);
    panel->sidebar()->foot()->adminSwitch()->click();
    EXPECT_TRUE(qobject_cast<AdminPanelScreen*>(nav->currentPage()));
    // Two pages are the administration panel and one page below it; a depth of 3 would mean the
    // user panel was still underneath.
    EXPECT_EQ(nav->depth(), 2) << "the panel is not kept beneath";
    EXPECT_TRUE(waitUntilSettled([&] { return guard.isNull(); }));
}

TEST_F(UserPanelLayout, SigningOutStopsTheReportWatcherOfThePanel)
{
    // Both lists answer with no entries, so a check can run to its end without any report to
    // follow.
    for (const char* list : {"report/uploads", "rawreport/list"})
        backend.on("GET", panelApi(list), FakeResponse::json({{"status", true}, {"data", Json::array()}}));
    backend.on("POST", panelApi("auth/logout"), FakeResponse::json({{"status", true}}));
    ReportStatusWatcher& watcher = ReportStatusWatcher::instance();
    // The watcher is one instance for the whole process, so it is reset here and again at the end
    // to keep state from passing between tests.
    watcher.resetForTesting();
    watcher.setManualTicksForTesting(true);
    UserPanelHooks::installDefaults(); // the real watcher
    // Set after the defaults are installed, so that it replaces the default hook, and before the
    // panel opens and uses it.
    UserPanelHooks::current().brandEdition = [] { return false; };
    signIn(panelUser("agency"));
    UserPanelScreen* panel = openPanel();
    auto reportRequests = [this] {
        return backend.requestsTo(panelApi("report/uploads")).size() + backend.requestsTo(panelApi("rawreport/list")).size();
    };
    // Waiting for the check to end as well as for its requests keeps a running check from adding
    // requests later in the test.
    ASSERT_TRUE(waitUntil([&] { return reportRequests() > 0 && !watcher.isChecking(); })) << "checks at once";

    panel->sidebar()->foot()->logoutButton()->click();
    QMessageBox* question = waitForQuestion();
    ASSERT_TRUE(question);
    press(question, "Logout");
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<WelcomeScreen*>(nav->currentPage()) != nullptr; }));
    EXPECT_EQ(nav->depth(), 1);
    // Drops the requests made while signed in, so the count below holds only what the tick causes.
    backend.clearRequests();
    // Ticks are manual in this test, so one is forced; otherwise the zero below would prove only
    // that no tick had come.
    run(watcher.tickForTesting());
    EXPECT_EQ(reportRequests(), 0u) << "no check after the sign-out";
    EXPECT_FALSE(watcher.isRunning());
    watcher.resetForTesting();
}
