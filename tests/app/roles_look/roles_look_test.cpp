// One walk per role through the running app against the stand-in backend: sign in as
// the demo prints it, open every page and tab the role's panel offers through its own
// menu, and look at each as drawn with the app's theme (contrast, cut text, icon names).
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "app/config/env.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/agency_blocked_gate.h"
#include "app/screens/agency_reporters_screen.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/project_size_picker_dialog.h"
#include "app/models/project_model.h"
#include "app/screens/locale_setup_dialog.h"
#include "app/screens/login_screen.h"
#include "app/screens/sales_manager_screen.h"
#include "app/screens/tarnwick_app.h"
#include "app/screens/user_panel/panel_menu_button.h"
#include "app/screens/user_panel_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/api_cache_service.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/navigator_key.h"
#include "app/services/project_service.h"
#include "app/services/reseller_config_service.h"
#include "app/services/search_service.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "app/services/theme_notifier.h"
#include "app/widgets/navigator.h"
#include "app/widgets/network_picture.h"
#include "app/widgets/spinner.h"
#include "app/widgets/template_card.h"
#include "demo_server.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/look_faults.h"
#include "support/reading_contrast.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::waitUntil;

namespace {

constexpr int kPageMs = 15000;

struct World {
    testsupport::IsolatedHome home;
    demobackend::DemoServer server;
    bool ready = false;
};

class RolesLook : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        world_ = new World;
        TarnwickApp::setThemeFadeForTesting(false);
        QFile::remove(QString::fromStdString((testsupport::buildDir() / "screenshots" / "roles_contrast.txt").string()));
        world_->ready = world_->server.start(world_->home.path("backend").toStdString()) > 0;
    }
    static void TearDownTestSuite()
    {
        TarnwickApp::setThemeFadeForTesting(true);
        world_->server.stop();
        delete world_;
        world_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(world_->ready) << world_->server.lastError();
        Env::setOverrides(QString::fromStdString(world_->server.baseUrl()), QStringLiteral("s"));
    }
    void TearDown() override
    {
        if (app_) {
            testsupport::run(AuthService::instance().logout());
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->done(0);
            app_.reset();
            AuthService::navigatorKey().detach();
            QApplication::processEvents();
        }
    }

    QWidget* current() const { return app_ && app_->navigator() ? app_->navigator()->currentPage() : nullptr; }
    template <class Screen>
    Screen* waitForPage(int ms = kPageMs)
    {
        waitUntil([this] { return qobject_cast<Screen*>(current()) != nullptr; }, ms);
        return qobject_cast<Screen*>(current());
    }

    // From a fresh start through the welcome and login screens, as the demo's user does.
    void signInAs(const std::string& role)
    {
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        ResellerConfigService::instance().resetForTesting();
        ApiCacheService::instance().resetForTesting();
        SmartLogger::resetForTesting();
        ThemeNotifier::instance().resetForTesting();
        AssetCacheService::resetForTesting();
        ProjectService::resetForTesting();
        SearchService::resetForTesting();
        // The first start of the installation asks to agree to the terms of use.
        const bool asksToAgree = !testsupport::run(SettingsService::isDisclaimerAccepted());
        app_ = std::make_unique<TarnwickApp>();
        app_->resize(1280, 800);
        app_->show();
        auto* welcome = waitForPage<WelcomeScreen>();
        ASSERT_TRUE(welcome) << "the splash never gave way to the welcome screen";
        welcome->loginButton()->click();
        auto* login = waitForPage<LoginScreen>();
        ASSERT_TRUE(login);
        const demobackend::DemoAccount account = world_->server.account(role);
        QTest::keyClicks(login->identifierField(), QString::fromStdString(account.email));
        QTest::keyClicks(login->passwordField(), QString::fromStdString(account.password));
        QTest::keyClick(login->passwordField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([this] { return current() && !qobject_cast<LoginScreen*>(current()); }, kPageMs))
            << "still on the login screen: " << login->failureMessage().toStdString();
        QPointer<QAbstractButton> agree;
        if (asksToAgree) {
            ASSERT_TRUE(waitUntil([&] {
                agree = app_->findChild<QAbstractButton*>(QStringLiteral("disclaimerAgree"));
                return agree && agree->isVisible();
            }, kPageMs)) << "the first start did not ask to agree to the terms of use";
            agree->click();
            ASSERT_TRUE(waitUntil([&] { return !agree || !agree->isVisible(); }, kPageMs)) << "the agreement stayed open";
        }
        // An account without a country is asked for it once, over its first page: looked
        // at, then left for later.
        waitUntil([this] { return qobject_cast<LocaleSetupPage*>(current()) || qobject_cast<AdminPanelScreen*>(current())
                                  || qobject_cast<UserPanelScreen*>(current()) || qobject_cast<SalesManagerScreen*>(current()); },
                  kPageMs);
        // Both panels ask on the turn after they were first shown.
        if (QPointer<QWidget> panel = current(); qobject_cast<AdminPanelScreen*>(panel) || qobject_cast<UserPanelScreen*>(panel)) {
            waitUntil([&] { return !panel || panel->isVisible(); }, kPageMs);
            testsupport::drawQueued();
        }
        if (qobject_cast<LocaleSetupPage*>(current())) {
            look(QString::fromStdString(role), QStringLiteral("location_setup"));
            app_->navigator()->pop();
            ASSERT_TRUE(waitUntil([this] { return !qobject_cast<LocaleSetupPage*>(current()); }, kPageMs));
        }
    }

    // What the page still waits for: a spinner turning, a picture on its way, a request
    // to the backend unanswered, a change still animating.
    bool pageLoading() const
    {
        // A spinner scrolled out of view (a list's "more on scrolling" row) waits for the
        // user, not for the page.
        for (Spinner* s : app_->findChildren<Spinner*>())
            if (s->isVisible() && !s->visibleRegion().isEmpty())
                return true;
        for (NetworkPicture* p : app_->findChildren<NetworkPicture*>())
            if (p->isVisible() && p->state() == NetworkPicture::State::loading)
                return true;
        for (QNetworkReply* r : QCoreApplication::instance()->findChildren<QNetworkReply*>())
            if (r->isRunning())
                return true;
        for (QAbstractAnimation* a : app_->findChildren<QAbstractAnimation*>())
            if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0)
                return true;
        return false;
    }

    // Waits until what the page loads has come (see pageLoading), then looks at it as
    // drawn in the light appearance and again in the dark one (switched at run time, as
    // the settings page does), and keeps a picture of the whole screen in each.
    void look(const QString& role, const QString& page, QWidget* part = nullptr)
    {
        waitUntil([this] { return !pageLoading(); }, kPageMs);
        testsupport::drawQueued();
        // The page is looked at in the appearance in force, then in the other one; the
        // next page starts in that one (one switch per page).
        QPointer<QWidget> shown(part);
        const auto nameOf = [](bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); };
        lookIn(nameOf(dark_), role, page, part);
        dark_ = !dark_;
        setAppearance(dark_ ? ThemeMode::dark : ThemeMode::light);
        lookIn(nameOf(dark_), role, page, part ? shown.data() : nullptr);
    }

    void setAppearance(ThemeMode mode)
    {
        testsupport::run(ThemeNotifier::instance().setMode(mode));
        // Without the fade (switched off for the walk) no picture of the old look lies over
        // the window; one left would be waited out here.
        waitUntil([this] { return app_->findChildren<QGraphicsOpacityEffect*>().isEmpty(); }, 3000);
        testsupport::drawQueued();
    }

    void lookIn(const QString& appearance, const QString& role, const QString& page, QWidget* part)
    {
        // A sheet over the page is looked at alone: what it covers is not for reading.
        QWidget* root = part ? part : app_.get();
        const QString where = QStringLiteral("%1 / %2 / %3").arg(role, page, appearance);
        // Cut text and icon names do not change with the colours: looked for in light.
        if (appearance == QLatin1String("light")) {
            const QStringList faults = testsupport::lookFaults(root);
            EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        }
        const testsupport::ReadingReport reading = testsupport::readingFaults(root);
        EXPECT_TRUE(reading.faults.isEmpty()) << where.toStdString() << ":\n  " << reading.faults.join(QStringLiteral("\n  ")).toStdString();
        recordWorst(where, reading);
        QString name = QStringLiteral("role_%1_%2%3").arg(role, page, appearance == QLatin1String("dark") ? QStringLiteral("_dark") : QString()).toLower();
        name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]+")), QStringLiteral("_"));
        EXPECT_TRUE(testsupport::saveRootShot(name));
        // A dialog of its own is also kept as drawn: without a window manager the X
        // server may keep it under the main window on the root picture.
        if (part && part->isWindow()) {
            EXPECT_TRUE(testsupport::saveShot(part, name + QStringLiteral("_window")));
        }
    }

    // One line per screen and appearance: its lowest contrast ratio of text, of
    // placeholders and of icons and what showed each, in <build>/screenshots/roles_contrast.txt.
    static void recordWorst(const QString& where, const testsupport::ReadingReport& reading)
    {
        const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/roles_contrast.txt"));
        if (file.open(QIODevice::Append | QIODevice::Text))
            file.write(QStringLiteral("%1: %2\n").arg(where, reading.summary()).toUtf8());
    }

    // Every tab of the admin panel, chosen from its side menu.
    void walkAdminPanel(const QString& role)
    {
        auto* panel = waitForPage<AdminPanelScreen>();
        ASSERT_TRUE(panel) << role.toStdString() << " lands on the admin panel, not "
                           << (current() ? current()->metaObject()->className() : "no page");
        const auto tabs = panel->tabs();
        ASSERT_FALSE(tabs.empty());
        for (size_t i = 0; i < tabs.size(); ++i) {
            const auto items = panel->findChildren<QPushButton*>(QStringLiteral("adminTabItem"));
            QPushButton* item = nullptr;
            for (QPushButton* b : items)
                if (testsupport::shownText(b->text()) == tabs[i].title)
                    item = b;
            ASSERT_TRUE(item) << "no menu entry for " << tabs[i].title.toStdString();
            item->click();
            ASSERT_TRUE(waitUntil([&] { return panel->selectedTab() == int(i); }, kPageMs)) << tabs[i].title.toStdString();
            look(role, tabs[i].title);
            // A page with a choice of sources is read with the other source picked too.
            QPushButton* byUser = panel->findChild<QPushButton*>(QStringLiteral("byUser"));
            if (byUser && byUser->isVisible() && !byUser->isChecked()) {
                QTest::mouseClick(byUser, Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return byUser->isChecked(); }, kPageMs));
                look(role, tabs[i].title + QStringLiteral(" by user"));
            }
        }
    }

    // Every page of the user panel: the side menu's pages, then each entry of the
    // account list that opens a page of the app (not the file dialogs of export and
    // import, nor the studio of Go Live).
    void walkUserPanel(const QString& role)
    {
        auto* panel = waitForPage<UserPanelScreen>();
        ASSERT_TRUE(panel) << role.toStdString() << " lands on the user panel, not "
                           << (current() ? current()->metaObject()->className() : "no page");
        look(role, QStringLiteral("home"));
        QStringList navNames;
        for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
            if (b->objectName().startsWith(QLatin1String("sidebarNav:")) && b->isVisible())
                navNames << b->objectName();
        for (const QString& name : navNames) {
            auto* b = panel->findChild<QAbstractButton*>(name);
            if (!b || name.endsWith(QLatin1String("Create")))
                continue;
            const int tab = b->property("tab").toInt();
            b->click();
            // The panel shows the tab, or a page of its own came over it.
            waitUntil([&] { return current() != panel || panel->currentTab() == tab; }, kPageMs);
            if (current() != panel) // a page of its own (the new project): back to the panel
                app_->navigator()->pop();
            ASSERT_TRUE(waitUntil([&] { return current() == panel; }, kPageMs));
            look(role, name.mid(11));
        }
        static const QStringList skipped = {QStringLiteral("Export"), QStringLiteral("Import"), QStringLiteral("Go Live")};
        QStringList entryNames;
        for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
            if (b->objectName().contains(QLatin1String("Entry:")) && b->isVisibleTo(panel))
                entryNames << b->objectName();
        entryNames.removeDuplicates();
        for (const QString& name : entryNames) {
            const QString label = name.section(QLatin1Char(':'), 1);
            if (std::any_of(skipped.begin(), skipped.end(), [&](const QString& s) { return label.startsWith(s); }))
                continue;
            auto* b = panel->findChild<QAbstractButton*>(name);
            if (!b || !b->isVisibleTo(panel))
                continue;
            const int serial = panel->paneSerial();
            b->click();
            if (!waitUntil([&] { return panel->paneSerial() != serial; }, 3000))
                continue; // an entry that opens no page here (a web page of the edition)
            look(role, label);
            for (PanelMenuButton* nav : panel->findChildren<PanelMenuButton*>())
                if (nav->objectName().startsWith(QLatin1String("sidebarNav:"))) {
                    EXPECT_FALSE(nav->isHighlighted()) << nav->objectName().toStdString() << " lit beside " << label.toStdString();
                }
            panel->closeMenuPane();
            testsupport::settle();
        }
    }

    // A template of the home page opened in the editor: the output size it asks for
    // first, the editor, and each of its side panels.
    void walkEditor(const QString& role)
    {
        auto* panel = waitForPage<UserPanelScreen>();
        ASSERT_TRUE(panel);
        TemplateCard* card = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (TemplateCard* c : panel->findChildren<TemplateCard*>())
                if (c->isVisible() && !c->visibleRegion().isEmpty())
                    return (card = c) != nullptr;
            return false;
        }, kPageMs)) << role.toStdString() << "'s home shows no template";
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        auto* editor = waitForPage<EditorScreen>(kPageMs * 2);
        ASSERT_TRUE(editor) << "the template did not open in the editor";
        QPointer<ProjectSizePickerDialog> size;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<ProjectSizePickerDialog*>(w); d && d->isVisible())
                    size = d;
            return !size.isNull();
        }, kPageMs)) << "a new project asks for its output size";
        look(role, QStringLiteral("output_size"), size);
        ASSERT_TRUE(size);
        for (QPushButton* b : size->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Use This Size"))
                QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return editor->project().sizeLocked; }, kPageMs));
        look(role, QStringLiteral("editor"));
        const std::pair<EditorScreen::Panel, const char*> panels[] = {
            {EditorScreen::Panel::logo, "editor_logo"},           {EditorScreen::Panel::scroll, "editor_ticker"},
            {EditorScreen::Panel::lband, "editor_lower_band"},    {EditorScreen::Panel::sticker, "editor_stickers"},
            {EditorScreen::Panel::timestamp, "editor_timestamp"},
        };
        for (const auto& [which, name] : panels) {
            editor->openPanel(which);
            if (!waitUntil([&] { return editor->panelOpen(which); }, 3000))
                continue; // a panel this template does not offer
            look(role, QString::fromLatin1(name));
            editor->closePanel(which);
            testsupport::settle();
        }
    }

    static World* world_;
    std::unique_ptr<TarnwickApp> app_;
    bool dark_ = false; // the appearance in force (each walk starts in light)
};

World* RolesLook::world_ = nullptr;

} // namespace

TEST_F(RolesLook, AdminOnXvfb)
{
    signInAs("admin");
    walkAdminPanel(QStringLiteral("admin"));
}

TEST_F(RolesLook, AdminOpensUsersAndDevicesFromTheAgencyDirectoryOnXvfb)
{
    signInAs("admin");
    auto* panel = waitForPage<AdminPanelScreen>();
    ASSERT_TRUE(panel);
    QPushButton* item = nullptr;
    for (QPushButton* b : panel->findChildren<QPushButton*>(QStringLiteral("adminTabItem")))
        if (testsupport::shownText(b->text()) == QLatin1String("Agency Users"))
            item = b;
    ASSERT_TRUE(item) << "the admin has the agency directory";
    item->click();
    QWidget* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = panel->findChild<QWidget*>(QStringLiteral("agencyCard"));
        return card && card->isVisible();
    }, kPageMs)) << "the demo's agency is listed";
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(20, card->height() / 2));
    QWidget* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->objectName() == QLatin1String("agencyAction") && w->property("entry").toString() == QLatin1String("Users & Devices")
                && w->isVisible())
                row = w;
        return row != nullptr;
    }, kPageMs));
    look(QStringLiteral("admin"), QStringLiteral("agency_actions"), row->window() == app_->window() ? row->parentWidget() : row->window());
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    auto* reporters = waitForPage<AgencyReportersScreen>();
    ASSERT_TRUE(reporters) << "Users & Devices opens the agency's reporters from inside the panel";
    look(QStringLiteral("admin"), QStringLiteral("users_and_devices"));
}

TEST_F(RolesLook, SalesManagerOnXvfb)
{
    signInAs("sales_manager");
    auto* desk = waitForPage<SalesManagerScreen>();
    ASSERT_TRUE(desk) << "a sales manager lands on the sales desk";
    QStringList lenses;
    for (QAbstractButton* b : desk->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith(QLatin1String("lens_")))
            lenses << b->objectName();
    ASSERT_FALSE(lenses.isEmpty());
    for (const QString& lens : lenses) {
        desk->findChild<QAbstractButton*>(lens)->click();
        waitUntil([&] { return !desk->isLoading(); }, kPageMs);
        look(QStringLiteral("sales_manager"), lens);
    }
}

TEST_F(RolesLook, ResellerOnXvfb)
{
    signInAs("reseller");
    if (qobject_cast<AdminPanelScreen*>(current()))
        walkAdminPanel(QStringLiteral("reseller"));
    else
        walkUserPanel(QStringLiteral("reseller"));
}

TEST_F(RolesLook, AgencyOnXvfb)
{
    signInAs("agency");
    walkUserPanel(QStringLiteral("agency"));
}

TEST_F(RolesLook, ReporterOnXvfb)
{
    signInAs("reporter");
    walkUserPanel(QStringLiteral("reporter"));
}

TEST_F(RolesLook, ReporterEditorOnXvfb)
{
    signInAs("reporter");
    walkEditor(QStringLiteral("reporter"));
}

// A blocked agency's account signs in to the notice over its panel, and "Logout" leads
// back to the welcome screen.
TEST_F(RolesLook, BlockedAgencyOnXvfb)
{
    world_->server.setAgencyBlocked(true);
    // The later walks sign in to an agency that is not blocked, whatever happens here.
    const std::shared_ptr<void> unblock(nullptr, [](void*) { world_->server.setAgencyBlocked(false); });
    signInAs("agency");
    auto* gate = app_->findChild<AgencyBlockedGate*>();
    ASSERT_TRUE(gate);
    ASSERT_TRUE(waitUntil([gate] { return gate->isBlocking(); }, kPageMs)) << "the panel of a blocked agency is covered";
    look(QStringLiteral("blocked_agency"), QStringLiteral("notice"), gate->barrier());
    gate->logoutButton()->click();
    EXPECT_TRUE(waitForPage<WelcomeScreen>()) << "Logout leads to the welcome screen";
}

TEST_F(RolesLook, UserOnXvfb)
{
    signInAs("user");
    walkUserPanel(QStringLiteral("user"));
}
