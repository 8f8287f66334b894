// The login screen: validation, what is sent, refusals and failures in its own words,
// the storage dialog after sign-in, the first screen by role, one sign-in at a time and
// the two layouts.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

#include "app/screens/admin_panel_screen.h"
#include "app/screens/login_screen.h"
#include "app/screens/sales_manager_screen.h"
#include "app/screens/user_panel_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/network_error_handler.h"
#include "app_fixture.h"

using namespace startuptest;

namespace {

// Helpers shared by the login cases. They drive the real widgets inside the running app, while
// replies come from the fixture's fake backend.
class LoginFixture : public AppFixture {
protected:
    // The app at its welcome screen with the login screen pushed on top.
    LoginScreen* openLogin(QSize size = QSize(1280, 800))
    {
        startApp(size);
        // Until the splash has given way the current page is not the welcome screen, and the cast
        // below would yield null.
        waitForFirstScreen();
        auto* welcome = qobject_cast<WelcomeScreen*>(current());
        // ASSERT macros need a void function, so a failure here is recorded and null returned;
        // callers assert the result before using it.
        EXPECT_TRUE(welcome);
        if (!welcome)
            return nullptr;
        // The page is read straight after the click, so the push has to happen within the click
        // itself.
        welcome->loginButton()->click();
        auto* login = qobject_cast<LoginScreen*>(current());
        EXPECT_TRUE(login);
        return login;
    }

    // The event goes directly to the widget, without needing keyboard focus, and has been handled
    // when this returns.
    static void pressEnter(QWidget* w)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }

    static void type(LoginScreen* s, const QString& id, const QString& pw)
    {
        s->identifierField()->setText(id);
        s->passwordField()->setText(pw);
    }

    // A successful sign-in can replace and delete the screen, hence the guarded pointer: a screen
    // that is gone counts as idle. The wait also ends at once if no sign-in was started, so
    // callers must have submitted first.
    bool waitIdle(LoginScreen* s)
    {
        QPointer<LoginScreen> p(s);
        return waitUntil([p] { return !p || !p->isBusy(); });
    }
};

TEST_F(LoginFixture, BrandEditionValidatesOnSubmitOnly)
{
    LoginScreen* s = openLogin();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->identifierField()->placeholderText(), QStringLiteral("User ID"));
    // Visibility is asked relative to the screen, so the answer does not depend on whether its
    // parents are shown.
    EXPECT_FALSE(s->forgotLink()->isVisibleTo(s));
    EXPECT_FALSE(s->registerRow()->isVisibleTo(s));
    // Three spaces must count as an empty id: submitting them gives the "required" message.
    s->identifierField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(s->identifierError()->isVisibleTo(s)) << "nothing is validated while typing";
    s->loginButton()->click();
    EXPECT_EQ(s->identifierError()->text(), QStringLiteral("User ID is required"));
    EXPECT_EQ(s->passwordError()->text(), QStringLiteral("Password is required"));
    EXPECT_FALSE(s->isBusy());
    // Gives a request sent by mistake time to reach the backend before the requests are counted.
    spin(50);
    EXPECT_TRUE(backend.requestsTo(kLogin).empty());
}

TEST_F(LoginFixture, SendsTheTrimmedIdAndThePasswordAsTypedThenOpensTheRolesScreen)
{
    LoginScreen* s = openLogin();
    ASSERT_TRUE(s);
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok"}, {"user", userWith("sales_manager")}}));
    type(s, QStringLiteral("  reporter7  "), QStringLiteral(" pw with spaces "));
    pressEnter(s->passwordField());
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<SalesManagerScreen*>(current()) != nullptr; }));
    const auto sent = backend.requestsTo(kLogin);
    // Stops the case before indexing if nothing was sent, and also fails if the sign-in went out
    // twice.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json()["email"], "reporter7") << "no @ test in the brand edition";
    EXPECT_EQ(sent[0].json()["password"], " pw with spaces ");
    EXPECT_EQ(app->navigator()->depth(), 1) << "no way back to the welcome or login screen";
}

// One refusal: the backend's reply and the text the screen must show for it.
struct RefusalCase {
    const char* name;
    Json reply;
    const char* shown;
};

class LoginRefusal : public LoginFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoginRefusal, ShowsTheMessageAndKeepsTheFields)
{
    LoginScreen* s = openLogin();
    ASSERT_TRUE(s);
    backend.on("POST", kLogin, FakeResponse::json(GetParam().reply));
    type(s, QStringLiteral("u1"), QStringLiteral("secret"));
    s->loginButton()->click();
    // Checked before the event loop runs again, so the screen must turn busy within the click. The
    // idle wait that follows depends on it.
    EXPECT_TRUE(s->isBusy());
    ASSERT_TRUE(waitIdle(s));
    EXPECT_EQ(s->failureMessage(), QString::fromUtf8(GetParam().shown));
    EXPECT_TRUE(s->errorBox()->isVisibleTo(s));
    EXPECT_EQ(s->identifierField()->text(), QStringLiteral("u1"));
    EXPECT_EQ(s->passwordField()->text(), QStringLiteral("secret"));
    EXPECT_TRUE(s->loginButton()->isEnabled());
    // A refusal must leave the same login screen in place, not a new one with copied fields.
    EXPECT_EQ(current(), s);
}

// The second reply carries no message, so the screen falls back to its own "Login failed". The
// last argument names the cases; the test framework accepts only letters, digits and underscores
// there, which new names must respect.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginRefusal,
    ::testing::Values(RefusalCase{"WithMessage", Json{{"status", false}, {"message", "Invalid credentials"}}, "Invalid credentials"},
                      RefusalCase{"WithoutMessage", Json{{"status", false}}, "Login failed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginFixture, OfflineShowsTheSentenceWithItsCodeAndNoDialog)
{
    LoginScreen* s = openLogin();
    ASSERT_TRUE(s);
    // Switched only after the login screen is open, so the startup before it ran against the
    // working backend.
    backendUnreachable();
    bool dialogSeen = false;
    QTimer poll;
    // Looks for a visible dialog every 10 ms while the wait runs the event loop, so one that
    // appears and closes before the sign-in ends can still be noticed.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible())
                dialogSeen = true;
    });
    poll.start(10);
    type(s, QStringLiteral("u1"), QStringLiteral("pw"));
    s->loginButton()->click();
    ASSERT_TRUE(waitIdle(s));
    EXPECT_EQ(s->failureMessage(), NetworkErrorHandler::offlineSentence() + QStringLiteral(" (Code: LG-1)"));
    EXPECT_FALSE(dialogSeen);
}

TEST_F(LoginFixture, EnterWhileBusyStartsNoSecondSignIn)
{
    LoginScreen* s = openLogin();
    ASSERT_TRUE(s);
    FakeResponse slow = FakeResponse::json({{"status", false}, {"message", "no"}});
    // The delay keeps the first sign-in in flight while the next attempts are made. With an
    // instant reply a second request could be legitimate.
    slow.delayMs = 400;
    backend.on("POST", kLogin, slow);
    type(s, QStringLiteral("u1"), QStringLiteral("pw"));
    pressEnter(s->passwordField());
    pressEnter(s->passwordField());
    // Called directly, past the key handling, so the busy guard must hold for this path too.
    s->submit();
    ASSERT_TRUE(waitIdle(s));
    EXPECT_EQ(backend.requestsTo(kLogin).size(), 1u);
}

TEST_F(LoginFixture, StorageProblemAfterSignInIsExplainedThenTheFirstScreenOpens)
{
    LoginScreen* s = openLogin();
    ASSERT_TRUE(s);
    backend.on("POST", kLogin, FakeResponse::json({{"status", true}, {"token", "tok"}, {"user", userWith("admin")}}));
    QString title;
    QTimer poll;
    // The sign-in waits for its dialog to be closed, so something must close it from inside the
    // event loop. Without this timer the admin screen would not open and the case would time out.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            // A visible dialog is left alone until it has a button, so one that is not yet filled
            // is not read or closed early.
            if (d && d->isVisible() && w->findChild<QPushButton*>()) {
                // The window title is a fallback: if the expected sentence is in no label, the
                // final comparison prints what the dialog was called instead.
                title = d->windowTitle();
                for (QLabel* l : d->findChildren<QLabel*>())
                    if (l->text() == QStringLiteral("Signed in, but files could not be saved"))
                        title = l->text();
                d->reject();
            }
        }
    });
    poll.start(20);
    type(s, QStringLiteral("u1"), QStringLiteral("pw"));
    // The click returns while the reply is still to be handled, which lets the failure text below
    // be in place before the sign-in finishes.
    s->loginButton()->click();
    // The failure text is set while the sign-in saves the token.
    StorageHealthService::lastError = QStringLiteral("Permission denied: tarnwick_auth_token");
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<AdminPanelScreen*>(current()) != nullptr; }));
    EXPECT_EQ(title, QStringLiteral("Signed in, but files could not be saved"));
}

TEST_F(LoginFixture, CrossingNineHundredPixelsSwitchesLayoutsAndKeepsTheForm)
{
    LoginScreen* s = openLogin(QSize(1280, 800));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isWide());
    backend.on("POST", kLogin, FakeResponse::json({{"status", false}, {"message", "Invalid credentials"}}));
    type(s, QStringLiteral("u1"), QStringLiteral("pw"));
    // A refused sign-in comes first so that there is a failure message, besides the typed text,
    // for the layout switch to preserve.
    s->loginButton()->click();
    ASSERT_TRUE(waitIdle(s));
    app->resize(900, 800);
    // Lets pending resize and layout events run before the layout is inspected.
    QApplication::processEvents();
    EXPECT_FALSE(s->isWide()) << "900 is narrow";
    EXPECT_EQ(s->identifierField()->text(), QStringLiteral("u1"));
    EXPECT_EQ(s->failureMessage(), QStringLiteral("Invalid credentials"));
    EXPECT_TRUE(s->identifierField()->isVisible());
    // One pixel more brings the wide layout back, which pins the limit: 900 is still narrow, 901
    // is wide.
    app->resize(901, 800);
    QApplication::processEvents();
    EXPECT_TRUE(s->isWide());
    EXPECT_TRUE(s->passwordField()->isVisible());
}

TEST_F(LoginFixture, BackReturnsToTheWelcomeScreen)
{
    LoginScreen* s = openLogin();
    ASSERT_TRUE(s);
    // Found by object name, so renaming the button in the screen breaks this lookup.
    auto* back = s->findChild<QToolButton*>(QStringLiteral("loginBack"));
    ASSERT_TRUE(back);
    back->click();
    // Read without waiting: the welcome screen must be the current page as soon as the click
    // returns.
    EXPECT_TRUE(qobject_cast<WelcomeScreen*>(current()));
}

} // namespace
