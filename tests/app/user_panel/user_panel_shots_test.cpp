// Pictures of the panel for review, in <build>/screenshots/panel_*.png: each kind of
// account at 1280 x 800 and 420 x 860 with every tab, the drawer, a page in the menu
// pane; the logout question, the import's progress and result, the share sheet, the
// profile dialog at start, the brand edition and the dark theme.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "app/config/app_theme.h"
#include "app/screens/locale_setup_dialog.h"
#include "app/screens/user_panel/busy_dialog.h"
#include "app/screens/user_panel/futuristic_bottom_bar.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/screens/user_panel/share_sheet.h"
#include "app/models/project_model.h"
#include "support/pictures_arrived.h"
#include "user_panel_support.h"

using namespace userpanel;

namespace {

struct ShotKind {
    const char* name;
    Json user;
};

// Fixture of the picture tests: PanelFixture's backend and window, with the light theme set before
// and after each test and a saver for the pictures.
class UserPanelShots : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The reports the agency's pages list: none yet, as a fresh account has.
        backend.on("GET", panelApi("report/uploads"), FakeResponse::json({{"status", true}, {"uploads", Json::array()}}));
        backend.on("GET", panelApi("rawreport/list"), FakeResponse::json({{"status", true}, {"reports", Json::array()}}));
        applyTheme(false);
        // shot() may copy the picture from the screen, so the window is placed at the screen's
        // origin.
        window.move(0, 0);
    }
    void TearDown() override
    {
        applyTheme(false);
        PanelFixture::TearDown();
    }

    // The palette and the style sheet belong to the whole application, so a theme set here
    // outlives the test; TearDown() goes back to light for that reason.
    static void applyTheme(bool dark)
    {
        const ThemeData theme = dark ? AppTheme::buildDark() : AppTheme::buildLight();
        AppTheme::setCurrent(theme);
        QApplication::setPalette(theme.palette);
        qApp->setStyleSheet(theme.styleSheet);
    }

    // The window as the screen shows it (dialogs included) on a real X server; the
    // window alone elsewhere.
    void shot(const QString& name)
    {
        // The panel's requests answered, pictures in, highlight fades brought to their end.
        EXPECT_TRUE(waitUntil([] { return !testsupport::repliesRunning(); }, 8000)) << name.toStdString() << ": a request unanswered";
        EXPECT_TRUE(testsupport::waitForPictures(&window)) << name.toStdString() << ": pictures still loading";
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        QImage image;
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            const QRect frame = window.frameGeometry().united(window.geometry());
            // Window id 0 means the whole screen, so separate top-level windows such as message
            // boxes are in the picture too, which window.grab() would leave out.
            image = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        } else {
            image = window.grab().toImage();
        }
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(dir + QStringLiteral("/panel_") + name + QStringLiteral(".png"))) << name.toStdString();
    }

    // Signs one account in, opens a panel for it and walks through its tabs and menu, saving a
    // picture at each stop. Prefix brand_, kind user and a phone width give
    // panel_brand_user_phone_tab0.png for the first tab.
    void shotsOfKind(const ShotKind& kind, QSize size, const QString& prefix)
    {
        // One test calls this several times, so the account of the previous round is dropped
        // before the next login.
        AuthService::instance().resetForTesting();
        signIn(kind.user);
        UserPanelScreen* panel = openPanel(size);
        const bool phone = size.width() < UserPanelScreen::kDesktopMinWidth;
        const QString base = prefix + QString::fromUtf8(kind.name) + (phone ? "_phone" : "_desktop");
        // When newsBlocked() holds, one picture takes the place of the tab pictures; the menu
        // pictures below are taken either way.
        if (panel->newsBlocked()) {
            shot(base + "_news_only");
        } else {
            for (int tab : {0, 1, 3, 4}) {
                panel->selectTab(tab);
                shot(base + "_tab" + QString::number(tab));
            }
            panel->selectTab(0);
        }
        if (phone) {
            panel->drawerButton()->click();
            shot(base + "_drawer");
            panel->drawer()->close();
        } else {
            // The entry is looked up by its object name, so the sidebar's naming scheme must keep
            // the form sidebarEntry:Settings.
            panel->sidebar()->findChild<PanelMenuButton*>("sidebarEntry:Settings")->click();
            shot(base + "_pane_settings");
            panel->closeMenuPane();
        }
        // Takes the panel off the navigator, so panels don't pile up over the rounds of a loop.
        nav->remove(panel);
    }
};

std::vector<ShotKind> shotKinds()
{
    // can_make_news and can_create_agencies are added to the default map; by user_type the last
    // row is an agency like the one before it.
    return {{"user", panelUser("user")},
            {"reporter", panelUser("reporter")},
            {"reporter_no_news", panelUser("reporter", {{"can_make_news", false}})},
            {"agency", panelUser("agency")},
            {"distributor", panelUser("agency", {{"can_create_agencies", true}})}};
}

} // namespace

TEST_F(UserPanelShots, EveryKindAtBothSizes)
{
    for (const ShotKind& kind : shotKinds())
        for (QSize size : {QSize(1280, 800), QSize(420, 860)})
            shotsOfKind(kind, size, QString());
}

TEST_F(UserPanelShots, BrandEditionAndDarkTheme)
{
    useBrandEdition();
    for (QSize size : {QSize(1280, 800), QSize(420, 860)})
        shotsOfKind({"user", panelUser("user")}, size, "brand_");
    useBrandEdition(false);
    applyTheme(true);
    for (QSize size : {QSize(1280, 800), QSize(420, 860)})
        shotsOfKind({"reporter", panelUser("reporter")}, size, "dark_");
}

TEST_F(UserPanelShots, DialogsOfTheAccountMenu)
{
    signIn(panelUser("user", {{"name", "Asha Rao"}}));
    const QDateTime now = QDateTime::currentDateTime();
    // Two saved projects give the export below something to write.
    for (const char* name : {"Flood report", "Budget day"})
        run(ProjectService::saveProject(ProjectModel(ProjectService::nextId(), QString::fromUtf8(name), now, now, {}, 45, true)));
    UserPanelScreen* panel = openPanel(QSize(1280, 800));

    panel->sidebar()->foot()->logoutButton()->click();
    QMessageBox* question = waitForQuestion();
    ASSERT_TRUE(question);
    question->move(window.geometry().center() - question->rect().center());
    shot("dialog_logout");
    press(question, "Cancel");

    // Export, then import the package: the progress dialog while it runs, the result after.
    const QString target = home.path("backup.ntd");
    // Both file dialogs are answered with the same path, so the import reads the package the
    // export has just written.
    PanelFileDialogs::setHooksForTesting([target](QWidget*) { return target; },
                                         [target](QWidget*, const QString&, const QString&) { return target; });
    run(panel->actions().exportProjects());
    // A BusyDialog left from the export could be the one findChild() returns below, so its
    // deletion is waited for first.
    ASSERT_TRUE(waitUntilSettled([panel] { return panel->findChildren<BusyDialog*>().isEmpty(); }));
    // The task is kept instead of passed to run() at once: it has begun, and its dialog is open,
    // while the test goes on. run() below then drives it to its end.
    auto importing = panel->actions().importProject();
    BusyDialog* busy = panel->findChild<BusyDialog*>();
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->text(), "Importing projects...");
    // The import is quick: the dialog is photographed alone, as it is now.
    EXPECT_TRUE(busy->grab().save(QString::fromStdString((testsupport::buildDir() / "screenshots").string())
                                  + QStringLiteral("/panel_dialog_import_progress.png")));
    run(std::move(importing));
    shot("dialog_import_result");

    resize(QSize(420, 860));
    panel->shareButton()->click();
    shot("dialog_share_sheet");
    if (auto* sheet = window.findChild<ShareSheet*>())
        sheet->close();
}

TEST_F(UserPanelShots, ProfileDialogAtStart)
{
    // Puts back the default hooks in place of the fixture's own, brandEdition among them, which is
    // why that one is set again on the next line.
    UserPanelHooks::installDefaults(); // the real profile dialog
    UserPanelHooks::current().brandEdition = [] { return false; };
    // Empty country and channel_name override panelUser()'s complete profile, so the profile check
    // has something to ask for.
    signIn(panelUser("user", {{"country", ""}, {"channel_name", ""}}));
    openPanel(QSize(1280, 800));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<LocaleSetupPage*>(nav->currentPage()) != nullptr; }));
    shot("profile_dialog_at_start");
    resize(QSize(420, 860));
    shot("profile_dialog_at_start_phone");
}
