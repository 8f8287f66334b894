// One walk per role through the running app against the stand-in backend: sign in as
// the demo prints it, open every page and tab the role's panel offers through its own
// menu, and look at each as drawn with the app's theme (contrast, cut text, icon names).
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <iostream>
#include <functional>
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
#include "app/screens/splash_screen.h"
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
#include "app/widgets/audio_edit_panel/audio_edit_panel.h"
#include "app/widgets/navigator.h"
#include "app/widgets/network_picture.h"
#include "app/widgets/spinner.h"
#include "app/widgets/template_card.h"
#include "demo_server.h"
#include "dialog_openers.h"
#include "support/demo_media_seed.h"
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
        // The splash's least time on screen is a pause for the eye that the start-up cases
        // check; each role's sign-in here would only sit through it.
        SplashSteps::active().minimumMs = 0;
        QFile::remove(QString::fromStdString((testsupport::buildDir() / "screenshots" / "roles_contrast.txt").string()));
        // The agency reviews the demo reporter's uploads: its news reports show each row's
        // actions (approve and reject a waiting one, view, download).
        world_->server.setSeedNewsReports(true);
        world_->ready = testsupport::DemoMediaSeed::start(world_->server, world_->home.path("backend").toStdString()) > 0;
    }
    static void TearDownTestSuite()
    {
        TarnwickApp::setThemeFadeForTesting(true);
        SplashSteps::active().minimumMs = SplashSteps::kMinimumMs;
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
        if (!opened_.isEmpty())
            std::cout << "opened: " << opened_.join(QStringLiteral("; ")).toStdString() << "\n";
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
    // the settings page does), and keeps a picture of the whole screen in each. With
    // `dialogsOf`, every dialog, sheet and menu its controls open is opened in each
    // appearance too (see openDialogs). Inside walkInBoth the page is looked at in the
    // appearance of the pass alone (see there).
    void look(const QString& role, const QString& page, QWidget* part = nullptr, QWidget* dialogsOf = nullptr)
    {
        waitUntil([this] { return !pageLoading(); }, kPageMs);
        testsupport::drawQueued();
        if (inPasses_) {
            lookInPass(role, page, part, dialogsOf);
            return;
        }
        // The page is looked at in the appearance in force, then in the other one; the
        // next page starts in that one (one switch per page).
        QPointer<QWidget> shown(part);
        QPointer<QWidget> host(dialogsOf);
        QStringList openers;
        lookIn(appearanceName(), role, page, part);
        if (host)
            openers = openDialogs(role, page, host, {});
        dark_ = !dark_;
        setAppearance(dark_ ? ThemeMode::dark : ThemeMode::light);
        lookIn(appearanceName(), role, page, part ? shown.data() : nullptr);
        if (host && !openers.isEmpty())
            openDialogs(role, page, host, openers);
    }

    // A page of a walk in two passes: looked at in the pass's appearance; its dialogs found
    // in the first pass, and the same ones opened again in the second.
    void lookInPass(const QString& role, const QString& page, QWidget* part, QWidget* dialogsOf)
    {
        QStringList& pages = passPages_[second_ ? 1 : 0];
        // A page's name may come twice in one walk: its dialogs are kept per visit.
        const QString visit = QStringLiteral("%1|%2|%3").arg(role, page).arg(pages.count(page));
        pages << page;
        QPointer<QWidget> host(dialogsOf);
        lookIn(appearanceName(), role, page, part);
        if (!host)
            return;
        if (!second_) {
            passOpeners_.insert(visit, openDialogs(role, page, host, {}));
            return;
        }
        const QStringList kinds = passOpeners_.value(visit);
        if (kinds.isEmpty())
            return;
        QStringList again = openDialogs(role, page, host, kinds);
        QStringList first = kinds;
        again.sort();
        first.sort();
        EXPECT_EQ(again, first) << page.toStdString() << ": the " << appearanceName().toStdString()
                                << " pass opened other dialogs than the first";
    }

    // Runs `walk` in the appearance in force, switches the appearance once at run time
    // with the walk's last page still shown (that screen read again as it comes out of
    // the switch), and runs the walk again: every page, dialog and question of the walk
    // reached by the same clicks in each appearance. For the admin panel, whose switch
    // restyles about a thousand widgets (most of a second, against the fifth of one a
    // user panel takes): making each tab's page a second time costs less than a switch
    // per tab. The user panel's walks keep one switch per page, the cheaper way there.
    void walkInBoth(const QString& role, const std::function<void()>& walk)
    {
        inPasses_ = true;
        walk();
        if (::testing::Test::HasFatalFailure())
            return;
        dark_ = !dark_;
        setAppearance(dark_ ? ThemeMode::dark : ThemeMode::light);
        waitUntil([this] { return !pageLoading(); }, kPageMs);
        lookIn(appearanceName(), role, passPages_[0].value(passPages_[0].size() - 1) + QStringLiteral(" after the switch"), nullptr);
        second_ = true;
        walk();
        EXPECT_EQ(passPages_[1], passPages_[0]) << role.toStdString() << ": the second appearance's walk reached other pages";
        inPasses_ = second_ = false;
    }

    QString appearanceName() const { return dark_ ? QStringLiteral("dark") : QStringLiteral("light"); }

    void setAppearance(ThemeMode mode)
    {
        // What the pages let go with deleteLater() is gone before the switch, as the app's
        // own loop (and QTest::qWait) would have deleted it: the switch restyles every
        // widget alive, and the walk's bare processEvents() turns leave a closed pane's
        // or sheet's widgets (up to a few hundred) waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
        // Both checks read the same screen at the same moment: from one picture of each window.
        testsupport::WindowPictures pictures;
        // Cut text and icon names do not change with the colours: looked for in light.
        if (appearance == QLatin1String("light")) {
            const QStringList faults = testsupport::lookFaults(root, 60, &pictures);
            EXPECT_TRUE(faults.isEmpty()) << where.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        }
        const testsupport::ReadingReport reading = testsupport::readingFaults(root, &pictures);
        EXPECT_TRUE(reading.faults.isEmpty()) << where.toStdString() << ":\n  " << reading.faults.join(QStringLiteral("\n  ")).toStdString();
        recordWorst(where, reading);
        QString name = QStringLiteral("role_%1_%2%3").arg(role, page, appearance == QLatin1String("dark") ? QStringLiteral("_dark") : QString()).toLower();
        name.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]+")), QStringLiteral("_"));
        // A dialog or menu of its own is kept as drawn, not from the root: without a
        // window manager the X server may keep it under the main window there, and the
        // root picture (read back from the server) was the dearer half of the two.
        if (part && part->isWindow()) {
            EXPECT_TRUE(testsupport::saveShot(part, name + QStringLiteral("_window")));
        } else {
            EXPECT_TRUE(testsupport::saveRootShot(name));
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

    // A control's kind on its page: rows of a list offer the same controls, opened once.
    static QString openerKind(const QWidget* w)
    {
        return QStringLiteral("%1|%2|%3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), roleslook::openerLabel(w));
    }

    // Every dialog, sheet and menu the controls under `root` open (see
    // roleslook::opensSomething), each opened by a click, looked at alone in the
    // appearance in force and closed again as a user leaves it (Escape, else its own
    // Cancel). A control met on an earlier page (the panel's own bars) is opened once;
    // of the rows of a list, the first row's; what an earlier role's walk judged on the
    // same page, not again (see judged_). With `kinds` (what opened something the
    // first time, in the other appearance), the same controls again. Answers the kinds
    // that opened something.
    QStringList openDialogs(const QString& role, const QString& page, QWidget* root, const QStringList& kinds)
    {
        QStringList found;
        QList<QPointer<QWidget>> openers;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            if (!w->isVisible() || !w->isEnabled() || w->visibleRegion().isEmpty())
                continue;
            const QString kind = openerKind(w);
            if (!kinds.isEmpty()) {
                if (kinds.contains(kind) && !found.contains(kind)) {
                    found << kind;
                    openers << w;
                }
                continue;
            }
            if (tried_.contains(w) || judged_.contains(page + QLatin1Char('|') + kind)
                || (!qobject_cast<QComboBox*>(w) && !roleslook::opensSomething(w) && !roleslook::asksBeforeActing(w)))
                continue;
            tried_.insert(w);
            if (!found.contains(kind)) {
                found << kind;
                openers << w;
            }
        }
        QStringList opened;
        const QPointer<QWidget> host(root);
        for (const QPointer<QWidget>& w : openers)
            if (w && w->isVisible() && !w->visibleRegion().isEmpty()) {
                const QString kind = openerKind(w);
                const QString name = QStringLiteral("%1 > %2").arg(page, roleslook::openerLabel(w));
                const Untouched untouched = untouchedNow(root, kind);
                asked_ = depth_ == 0 ? roleslook::asksBeforeActing(w) : asked_ || roleslook::asksBeforeActing(w);
                if (openOne(role, page, w)) {
                    opened << kind;
                    judged_.insert(page + QLatin1Char('|') + kind);
                    // A sheet closes on the row chosen: opened again for each further row.
                    if (depth_ == 0) {
                        for (rowIndex_ = 1; rowIndex_ < deeper_.value(name).size() && w && w->isVisible(); ++rowIndex_)
                            openOne(role, page, w);
                        rowIndex_ = 0;
                    }
                }
                if (depth_ == 0 && asked_)
                    expectUntouched(name, host, kind, untouched);
            }
        return opened;
    }

    // What a declined question must leave as it was: the rows like the one asked about,
    // and the backend, which gets no call that changes anything.
    struct Untouched {
        int rows = 0;
        size_t calls = 0;
    };
    static int rowsLike(QWidget* root, const QString& kind)
    {
        int rows = 0;
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->isVisible() && openerKind(w) == kind)
                ++rows;
        return rows;
    }
    Untouched untouchedNow(QWidget* root, const QString& kind) const
    {
        return {rowsLike(root, kind), world_->server.apiCalls().size()};
    }
    void expectUntouched(const QString& name, const QPointer<QWidget>& root, const QString& kind, const Untouched& before)
    {
        static const QRegularExpression changes(
            QStringLiteral("delete|remove|finali[sz]e|reset|logout|clear|clean|unlink|disable|enable|block|status_set|set_status|upload_log|debug_report"));
        const std::vector<std::string> calls = world_->server.apiCalls();
        for (size_t i = before.calls; i < calls.size(); ++i) {
            EXPECT_FALSE(QString::fromStdString(calls[i]).contains(changes)) << name.toStdString() << ": declined, yet the app called " << calls[i];
        }
        if (!root)
            return;
        // A list that draws itself again after the question draws the same rows.
        waitUntil([&] { return rowsLike(root, kind) == before.rows; }, 2000);
        EXPECT_EQ(rowsLike(root, kind), before.rows) << name.toStdString() << ": declined, yet the rows changed";
    }

    // Waits until `happened`, or until the click it follows has plainly done nothing: its
    // requests answered, nothing animating, and a few turns later still nothing. A fixed
    // wait for what never comes was most of the walk's idle time.
    bool waitForEffect(const std::function<bool()>& happened)
    {
        QElapsedTimer since;
        since.start();
        qint64 asked = 0;
        int quiet = 0;
        return waitUntil([&] {
            if (happened())
                return true;
            // What loads is asked every 40 ms, not on every turn: it walks the window.
            if (since.elapsed() < 150 || since.elapsed() - asked < 40)
                return false;
            asked = since.elapsed();
            quiet = pageLoading() ? 0 : quiet + 1;
            return quiet > 1;
        }, 4000) && happened();
    }

    // The page each navigator of the window shows (the panels hold navigators of their own).
    QHash<Navigator*, QWidget*> shownPages() const
    {
        QHash<Navigator*, QWidget*> pages;
        for (Navigator* n : app_->findChildren<Navigator*>())
            pages.insert(n, n->currentPage());
        return pages;
    }

    // The navigator a click pushed a page onto, if any.
    Navigator* pushedOnto(const QHash<Navigator*, QWidget*>& before) const
    {
        for (Navigator* n : app_->findChildren<Navigator*>())
            if (before.contains(n) && n->currentPage() != before.value(n) && n->depth() > 1)
                return n;
        return nullptr;
    }

    // Clicks `opener`; what it opened is looked at and closed. True when it opened something.
    bool openOne(const QString& role, const QString& page, QWidget* opener)
    {
        QWidget* main = app_.get();
        const QHash<Navigator*, QWidget*> pagesBefore = shownPages();
        const QSet<QWidget*> before = roleslook::overlaysShown(main);
        const QString name = QStringLiteral("%1 > %2").arg(page, roleslook::openerLabel(opener));
        bool handled = false;
        // A dialog run by exec() holds the click until it closes: it is looked at and
        // closed from inside its own event loop.
        QTimer probe;
        probe.setInterval(30);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            // What a page the click pushed shows over itself is that page's, read with it.
            QWidget* shown = handled || pushedOnto(pagesBefore) ? nullptr : roleslook::overlayOpened(main, before);
            if (!shown)
                return;
            handled = true;
            probe.stop();
            lookAtAndClose(role, name, shown);
        });
        probe.start();
        QPointer<QWidget> clicked(opener);
        const QSet<QAbstractButton*> backsBefore = backControls();
        QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
        // A row of a sheet goes with its sheet before what it opens comes.
        waitForEffect([&] { return handled || pushedOnto(pagesBefore) != nullptr || (depth_ == 0 && (!clicked || !clicked->isVisible())); });
        probe.stop();
        if (handled && !opened_.contains(name))
            opened_ << name;
        // A control that led to a page of its own instead (an editor of the profile's
        // place, a new project): looked at as it comes, then back to where it was.
        if (Navigator* nav = handled ? nullptr : pushedOnto(pagesBefore)) {
            QPointer<QWidget> pushed = nav->currentPage();
            waitUntil([this] { return !pageLoading(); }, kPageMs);
            testsupport::drawQueued();
            if (pushed) {
                lookIn(appearanceName(), role, name, pushed);
                handled = true;
                if (!opened_.contains(name))
                    opened_ << name;
            }
            nav->pop();
            EXPECT_TRUE(waitUntil([&] { return nav->currentPage() == pagesBefore.value(nav); }, kPageMs)) << name.toStdString() << " left its page";
        }
        // A row that swapped the page's view in place (a category's subcategories): the
        // view looked at, then back by its own back control, or the controls the other
        // appearance opens again are out of sight.
        if (!handled && clicked && !clicked->isVisible() && roleslook::listCard(clicked))
            handled = lookAtViewAndGoBack(role, name, backsBefore);
        return handled;
    }

    // The back controls shown now: one the click brought is the swapped view's own.
    QSet<QAbstractButton*> backControls() const
    {
        QSet<QAbstractButton*> backs;
        for (QAbstractButton* b : app_->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->visibleRegion().isEmpty()
                && (b->objectName().startsWith(QLatin1String("back")) || b->toolTip().startsWith(QLatin1String("Back"))))
                backs.insert(b);
        return backs;
    }

    bool lookAtViewAndGoBack(const QString& role, const QString& name, const QSet<QAbstractButton*>& backsBefore)
    {
        waitUntil([this] { return !pageLoading(); }, kPageMs);
        testsupport::drawQueued();
        QAbstractButton* back = nullptr;
        for (QAbstractButton* b : backControls())
            if (!backsBefore.contains(b))
                back = b;
        if (!back)
            return false;
        lookIn(appearanceName(), role, name, nullptr);
        QPointer<QAbstractButton> leaving(back);
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        // The view it left is drawn anew (its rows new widgets): back when the back control went.
        EXPECT_TRUE(waitUntil([&] { return !leaving || !leaving->isVisible(); }, kPageMs)) << name.toStdString() << ": its back control did not lead back";
        waitUntil([this] { return !pageLoading(); }, kPageMs);
        return true;
    }

    void lookAtAndClose(const QString& role, const QString& name, QWidget* overlay)
    {
        QPointer<QWidget> shown(overlay);
        waitUntil([this] { return !pageLoading(); }, kPageMs);
        testsupport::drawQueued();
        ASSERT_TRUE(shown) << name.toStdString() << " closed by itself";
        // A sheet opened again for its next row was read the first time.
        if (rowIndex_ == 0 || depth_ > 0)
            lookIn(appearanceName(), role, name, overlay);
        ASSERT_TRUE(shown);
        openDeeper(role, name, overlay);
        // A sheet closes itself when a row is chosen: the row's dialog was what was left open.
        if (!shown || !shown->isVisible())
            return;
        const auto gone = [&] { return !shown || !shown->isVisible(); };
        // The key goes where the keyboard is: the focused widget of the overlay.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !(focus == shown || shown->isAncestorOf(focus)))
            focus = shown->focusWidget() ? shown->focusWidget() : shown.data();
        QTest::keyClick(focus, Qt::Key_Escape);
        if (waitUntil(gone, 1000))
            return;
        static const QRegularExpression dismiss(QStringLiteral("^(cancel|close|not now|later|no|dismiss|done|ok|✕|×|x)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        for (QAbstractButton* b : shown->findChildren<QAbstractButton*>())
            if (b->isVisible() && (testsupport::shownText(b->text()).simplified().contains(dismiss)
                                   || b->objectName().contains(QLatin1String("close"), Qt::CaseInsensitive)
                                   || b->objectName().contains(QLatin1String("cancel"), Qt::CaseInsensitive))) {
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                if (waitUntil(gone, 1000))
                    return;
                break;
            }
        ADD_FAILURE() << name.toStdString() << " (" << shown->metaObject()->className() << ") closes neither on Escape nor by a Cancel of its own";
        if (auto* d = qobject_cast<QDialog*>(shown.data()))
            d->reject();
        else
            shown->hide();
    }

    // What the rows of a sheet open in turn (the rights dialog of a reporter's sheet, a
    // frame's editor, the questions before a delete or a sign-out), one level deep. A sheet
    // closes on the row chosen: each opening of the sheet opens one of its rows (see
    // rowIndex_), and the walk opens the sheet again for the next. The rows found in the
    // first appearance are opened again in the other one.
    void openDeeper(const QString& role, const QString& name, QWidget* overlay)
    {
        if (depth_ > 0 || !QString::fromLatin1(overlay->metaObject()->className()).contains(QLatin1String("Sheet")))
            return;
        auto rows = deeper_.constFind(name);
        if (rows == deeper_.constEnd())
            rows = deeper_.insert(name, rowsThatOpen(overlay));
        if (rowIndex_ >= rows->size())
            return;
        ++depth_;
        const QStringList opened = openDialogs(role, name, overlay, {rows->at(rowIndex_)});
        EXPECT_FALSE(opened.isEmpty()) << name.toStdString() << " > " << rows->at(rowIndex_).toStdString() << " opened nothing";
        --depth_;
    }

    static QStringList rowsThatOpen(QWidget* sheet)
    {
        QStringList kinds;
        for (QWidget* w : sheet->findChildren<QWidget*>())
            if (w->isVisible() && w->isEnabled() && !w->visibleRegion().isEmpty() && roleslook::rowOpens(w)
                && !kinds.contains(openerKind(w)))
                kinds << openerKind(w);
        return kinds;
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
            look(role, tabs[i].title, nullptr, panel);
            // A page with a choice of sources is read with the other source picked too.
            QPushButton* byUser = panel->findChild<QPushButton*>(QStringLiteral("byUser"));
            if (byUser && byUser->isVisible() && !byUser->isChecked()) {
                QTest::mouseClick(byUser, Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return byUser->isChecked(); }, kPageMs));
                look(role, tabs[i].title + QStringLiteral(" by user"), nullptr, panel);
            }
        }
    }

    // Every page of the user panel: each entry of the account list that opens a page of
    // the app (not the file dialogs of export and import, nor the studio of Go Live),
    // then the side menu's pages. The frames' page shows web views, and a window that
    // held one is drawn through the GL compositor (software on the virtual screen) for
    // the rest of its life, at about twice the CPU per page: that page comes last.
    void walkUserPanel(const QString& role)
    {
        auto* panel = waitForPage<UserPanelScreen>();
        ASSERT_TRUE(panel) << role.toStdString() << " lands on the user panel, not "
                           << (current() ? current()->metaObject()->className() : "no page");
        look(role, QStringLiteral("home"), nullptr, panel);
        // Import's file dialog is the toolkit's own (the app asks for no platform dialog):
        // read in both appearances once, by the first role that offers it, and left by
        // Escape, which imports nothing.
        if (auto* import = panel->findChild<QPushButton*>(QStringLiteral("panelImportButton"));
            import && import->isVisible() && !judged_.contains(QStringLiteral("Import|file"))) {
            judged_.insert(QStringLiteral("Import|file"));
            const size_t before = testsupport::run(ProjectService::listProjectIds()).size();
            openInBoth(role, QStringLiteral("Import"), import);
            EXPECT_EQ(testsupport::run(ProjectService::listProjectIds()).size(), before) << "a file dialog left by Escape imported something";
        }
        static const QStringList skipped = {QStringLiteral("Export"), QStringLiteral("Import"), QStringLiteral("Go Live")};
        QStringList entryNames;
        for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
            if (b->objectName().contains(QLatin1String("Entry:")) && b->isVisibleTo(panel))
                entryNames << b->objectName();
        entryNames.removeDuplicates();
        for (const QString& name : entryNames) {
            const QString label = name.section(QLatin1Char(':'), 1);
            auto* b = panel->findChild<QAbstractButton*>(name);
            if (std::any_of(skipped.begin(), skipped.end(), [&](const QString& s) { return label.startsWith(s); }))
                continue;
            if (!b || !b->isVisibleTo(panel))
                continue;
            const int serial = panel->paneSerial();
            b->click();
            if (!waitForEffect([&] { return panel->paneSerial() != serial; }))
                continue; // an entry that opens no page here (a web page of the edition)
            look(role, label, nullptr, panel);
            // The tab shown behind the page stays lit beside it; no other tab is.
            static const QStringList tabLabels = {QStringLiteral("Home"), QStringLiteral("Projects"), QString(),
                                                  QStringLiteral("Favourites"), QStringLiteral("My Frames")};
            const QString currentTab = QStringLiteral("sidebarNav:") + tabLabels.value(panel->currentTab());
            for (PanelMenuButton* nav : panel->findChildren<PanelMenuButton*>())
                if (nav->objectName().startsWith(QLatin1String("sidebarNav:"))) {
                    EXPECT_EQ(nav->isHighlighted(), nav->objectName() == currentTab)
                        << nav->objectName().toStdString() << " beside " << label.toStdString();
                }
            panel->closeMenuPane();
            testsupport::settle();
        }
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
            look(role, name.mid(11), nullptr, panel);
            walkSelectMode(role, name.mid(11), panel);
        }
        confirmLogoutAndStay(role, panel);
    }

    // Opens `opener`'s dialog in the appearance in force and again in the other one, each
    // closed by Escape or its Cancel: for the confirmations of what deletes or leaves,
    // which wait for the user and change nothing when declined. Inside walkInBoth, once
    // in the pass's appearance.
    void openInBoth(const QString& role, const QString& page, QWidget* opener)
    {
        QPointer<QWidget> control(opener);
        EXPECT_TRUE(openOne(role, page, control)) << page.toStdString() << " > " << roleslook::openerLabel(control).toStdString() << " asked nothing";
        if (inPasses_)
            return;
        dark_ = !dark_;
        setAppearance(dark_ ? ThemeMode::dark : ThemeMode::light);
        if (control && control->isVisible()) {
            EXPECT_TRUE(openOne(role, page, control));
        }
    }

    // The projects' selection mode, entered by its own button: its bar in both
    // appearances, with everything selected the confirmation of deleting them, declined;
    // then left by its Cancel.
    void walkSelectMode(const QString& role, const QString& page, UserPanelScreen* panel)
    {
        QPushButton* select = nullptr;
        for (QPushButton* b : panel->findChildren<QPushButton*>(QStringLiteral("selectButton")))
            if (b->isVisible() && !b->visibleRegion().isEmpty())
                select = b;
        if (!select)
            return;
        QTest::mouseClick(select, Qt::LeftButton, {}, select->rect().center());
        QPointer<QPushButton> all;
        ASSERT_TRUE(waitUntil([&] {
            for (QPushButton* b : panel->findChildren<QPushButton*>(QStringLiteral("selectAllButton")))
                if (b->isVisible())
                    all = b;
            return !all.isNull();
        }, kPageMs)) << page.toStdString() << ": Select shows no selection bar";
        const QString selecting = page + QStringLiteral(" select mode");
        look(role, selecting);
        if (all && testsupport::shownText(all->text()) == QLatin1String("Select All")) {
            QTest::mouseClick(all, Qt::LeftButton, {}, all->rect().center());
            waitUntil([&] {
                auto* remove = panel->findChild<QPushButton*>(QStringLiteral("deleteSelectedButton"));
                return remove && remove->isVisible() && remove->isEnabled();
            }, 2000);
        }
        QPushButton* remove = nullptr;
        for (QPushButton* b : panel->findChildren<QPushButton*>(QStringLiteral("deleteSelectedButton")))
            if (b->isVisible() && b->isEnabled())
                remove = b;
        const int projects = panel->findChildren<QWidget*>(QStringLiteral("selectTick")).size();
        if (remove)
            openInBoth(role, selecting, remove);
        EXPECT_EQ(panel->findChildren<QWidget*>(QStringLiteral("selectTick")).size(), projects) << "a declined delete removed projects";
        for (QToolButton* b : panel->findChildren<QToolButton*>(QStringLiteral("cancelSelect")))
            if (b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                break;
            }
        EXPECT_TRUE(waitUntil([&] {
            for (QPushButton* b : panel->findChildren<QPushButton*>(QStringLiteral("selectAllButton")))
                if (b->isVisible())
                    return false;
            return true;
        }, kPageMs)) << page.toStdString() << ": the selection bar stayed";
    }

    // "Logout" asks first: its question looked at in both appearances and declined, and
    // the role is still on its panel.
    void confirmLogoutAndStay(const QString& role, UserPanelScreen* panel)
    {
        QAbstractButton* logout = nullptr;
        for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
            if (b->objectName().endsWith(QLatin1String("Logout")) && b->isVisible() && !b->visibleRegion().isEmpty())
                logout = b;
        ASSERT_TRUE(logout) << role.toStdString() << "'s panel shows no Logout";
        openInBoth(role, QStringLiteral("logout"), logout);
        EXPECT_TRUE(waitUntil([&] { return current() == panel; }, 2000)) << "a declined logout left the panel";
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
        look(role, QStringLiteral("editor"), nullptr, editor);
        const std::pair<EditorScreen::Panel, const char*> panels[] = {
            {EditorScreen::Panel::logo, "editor_logo"},           {EditorScreen::Panel::scroll, "editor_ticker"},
            {EditorScreen::Panel::lband, "editor_lower_band"},    {EditorScreen::Panel::sticker, "editor_stickers"},
            {EditorScreen::Panel::timestamp, "editor_timestamp"},
        };
        for (const auto& [which, name] : panels) {
            editor->openPanel(which);
            if (!waitForEffect([&] { return editor->panelOpen(which); }))
                continue; // a panel this template does not offer
            look(role, QString::fromLatin1(name), nullptr, editor);
            editor->closePanel(which);
            testsupport::settle();
        }
        // The step's two audio tracks, music and voice-over, and the voice's choice of a
        // text-to-speech source, opened by its own chip.
        for (const auto& [track, name] : {std::pair{"bg", "editor_music"}, std::pair{"vo", "editor_voice_over"}}) {
            editor->openAudioEdit(QString::fromLatin1(track));
            AudioEditPanel* audio = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                audio = editor->findChild<AudioEditPanel*>();
                return audio && audio->isVisible() && audio->isBg() == (QLatin1String(track) == QLatin1String("bg"));
            }, kPageMs)) << name << " opens";
            // Read in both appearances without its pickers: a file picker's waiting sheet
            // stays over the panel a while after the picker is left.
            look(role, QString::fromLatin1(name));
            // The panel is made again in the other appearance: its chip is found anew.
            for (int pass = 0; QLatin1String(track) == QLatin1String("vo") && pass < 2; ++pass) {
                if (pass == 1) {
                    dark_ = !dark_;
                    setAppearance(dark_ ? ThemeMode::dark : ThemeMode::light);
                }
                QPushButton* tts = nullptr;
                for (QPushButton* b : editor->findChildren<QPushButton*>(QStringLiteral("chip_TTS")))
                    if (b->isVisible() && !b->visibleRegion().isEmpty())
                        tts = b;
                ASSERT_TRUE(tts) << "the voice-over offers text to speech";
                EXPECT_TRUE(openOne(role, QStringLiteral("editor_text_to_speech"), tts)) << "TTS opens its choice of sources";
            }
            editor->closeAudioEdit();
            testsupport::settle();
        }
    }

    static World* world_;
    std::unique_ptr<TarnwickApp> app_;
    QSet<QWidget*> tried_;   // the controls clicked already
    // The dialogs judged already, "page|control kind": a second role on the same page
    // (the reseller's admin tabs, every panel's settings) opens the same dialog of the
    // same code, and is not made to wait for it again.
    static inline QSet<QString> judged_;
    QStringList opened_;     // what they opened, "page > control"
    bool dark_ = false; // the appearance in force (each walk starts in light)
    int depth_ = 0;     // 1 while the rows of an open sheet are opened
    int rowIndex_ = 0;  // which of a sheet's rows that open something this opening opens
    bool asked_ = false; // a question before a delete or a sign-out was opened (and declined)
    bool inPasses_ = false; // inside walkInBoth: each page looked at in the pass's appearance
    bool second_ = false;   // in walkInBoth's second pass
    QStringList passPages_[2]; // the pages each pass looked at, in order
    // The kinds of control that opened something on each page of the first pass,
    // "role|page|visit" (see lookInPass).
    QHash<QString, QStringList> passOpeners_;
    // The kinds of the rows of each sheet ("page > control") that open something.
    static inline QHash<QString, QStringList> deeper_;
};

World* RolesLook::world_ = nullptr;

} // namespace

TEST_F(RolesLook, AdminOnXvfb)
{
    signInAs("admin");
    walkInBoth(QStringLiteral("admin"), [this] { walkAdminPanel(QStringLiteral("admin")); });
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
    look(QStringLiteral("admin"), QStringLiteral("users_and_devices"), nullptr, reporters);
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
        look(QStringLiteral("sales_manager"), lens, nullptr, desk);
    }
}

TEST_F(RolesLook, ResellerOnXvfb)
{
    signInAs("reseller");
    if (qobject_cast<AdminPanelScreen*>(current()))
        walkInBoth(QStringLiteral("reseller"), [this] { walkAdminPanel(QStringLiteral("reseller")); });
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
