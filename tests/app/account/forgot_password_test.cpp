// The password reset page against the fake backend: the rules of both forms, the code
// lifetime, going back for another address, refusals, and the success step.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/screens/account_routes.h"
#include "app/screens/forgot_password_screen.h"
#include "app/startup/app_fixture.h"
#include "support/dark_look.h"

using namespace startuptest;

namespace {

// These paths select both the fake replies and the recorded requests, so they must match what the
// page posts to.
constexpr char kForgot[] = "/v19/index.php/auth/forgot_password";
constexpr char kReset[] = "/v19/index.php/auth/reset_password";

// Opens the page through the route registered in AccountRoutes and offers helpers that bring it to
// the state a test starts from. The helpers return values and so cannot use ASSERT; they record a
// failure with EXPECT and may return null, which the callers check first.
class Forgot : public AppFixture {
protected:
    ForgotPasswordScreen* open()
    {
        startApp(QSize(1000, 800));
        waitForFirstScreen();
        EXPECT_TRUE(AccountRoutes::passwordResetScreen);
        if (!AccountRoutes::passwordResetScreen)
            return nullptr;
        app->navigator()->push(AccountRoutes::passwordResetScreen());
        // Null as well when the page on top is of another type.
        return qobject_cast<ForgotPasswordScreen*>(current());
    }
    static bool idle(ForgotPasswordScreen* s)
    {
        return waitUntil([s] { return !s->isBusy(); });
    }
    // Step 0 done with a reply that has no lifetime.
    ForgotPasswordScreen* atStep1()
    {
        ForgotPasswordScreen* s = open();
        if (!s)
            return nullptr;
        backend.on("POST", kForgot, FakeResponse::json({{"status", true}, {"message", "sent"}}));
        // The blanks around the address are there for the tests that check what is sent and what
        // the field keeps.
        s->emailField()->setText(QStringLiteral("  asha@example.com  "));
        // Return in the field has to submit the form just as the button does in other tests.
        QTest::keyClick(s->emailField(), Qt::Key_Return);
        EXPECT_TRUE(idle(s));
        EXPECT_EQ(s->step(), 1);
        return s;
    }
};

TEST_F(Forgot, EmailRules)
{
    ForgotPasswordScreen* s = open();
    ASSERT_TRUE(s);
    // Three blanks count as an empty address. The last two have no dot after the @; in a.b@example
    // the only dot comes before it, which is not enough.
    struct Case {
        const char* email;
        const char* message;
    } cases[] = {{"   ", "Email is required"},     {"asha example.com", "Enter a valid email"},
                 {"as ha@ex.com", "Enter a valid email"}, {"a@b@c.com", "Enter a valid email"},
                 {"asha@example", "Enter a valid email"}, {"a.b@example", "Enter a valid email"}};
    for (const Case& c : cases) {
        s->emailField()->setText(QString::fromUtf8(c.email));
        s->sendButton()->click();
        EXPECT_EQ(s->emailError()->text(), QString::fromUtf8(c.message)) << c.email;
    }
    // A request sent by mistake would need a moment to arrive, so the empty list is checked only
    // after this wait.
    spin(50);
    EXPECT_TRUE(backend.requestsTo(kForgot).empty());
}

TEST_F(Forgot, AMissingLifetimeReadsAsTenMinutesAndTheAddressGoesTrimmed)
{
    ForgotPasswordScreen* s = atStep1();
    ASSERT_TRUE(s);
    EXPECT_EQ(backend.requestsTo(kForgot).at(0).json()["email"], "asha@example.com");
    // The reply in atStep1() has no expiry_min, so the page falls back to 10.
    EXPECT_EQ(s->lifetimeMinutes(), 10);
    EXPECT_EQ(s->infoMessage(),
              QStringLiteral("OTP sent to asha@example.com. Check your inbox (and spam folder). It expires in 10 minutes."));
    // isVisibleTo() asks whether the box would show if the page did, so the result does not depend
    // on the window being on screen.
    EXPECT_TRUE(s->infoBox()->isVisibleTo(s));
    EXPECT_EQ(s->sentLine()->text(), QStringLiteral("Sent to asha@example.com \u2014 expires in 10 min."));
}

TEST_F(Forgot, TheLifetimeOfTheReplyIsShown)
{
    ForgotPasswordScreen* s = open();
    ASSERT_TRUE(s);
    backend.on("POST", kForgot, FakeResponse::json({{"status", true}, {"expiry_min", 15}}));
    s->emailField()->setText(QStringLiteral("asha@example.com"));
    s->sendButton()->click();
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(s->lifetimeMinutes(), 15);
    // Compares only the ending, as the rest of the line is covered by the test with the fallback.
    EXPECT_TRUE(s->sentLine()->text().endsWith(QStringLiteral("expires in 15 min.")));
}

// The "OTP sent" note is green on a pale green box: in the dark look the light look's
// green read about 2:1 on the box and had to take the dark look's ink.
TEST_F(Forgot, TheSentNoteReadsInBothLooks)
{
    startApp(QSize(1000, 800));
    waitForFirstScreen();
    ASSERT_TRUE(AccountRoutes::passwordResetScreen);
    backend.on("POST", kForgot, FakeResponse::json({{"status", true}, {"expiry_min", 15}}));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Set before the page is built and held to the end of the round, so the page is created
        // and checked under one look.
        const auto look = testsupport::appearance(dark);
        app->navigator()->push(AccountRoutes::passwordResetScreen());
        auto* s = qobject_cast<ForgotPasswordScreen*>(current());
        ASSERT_TRUE(s);
        s->emailField()->setText(QStringLiteral("asha@example.com"));
        QTest::keyClick(s->emailField(), Qt::Key_Return);
        ASSERT_TRUE(idle(s));
        ASSERT_TRUE(s->infoBox()->isVisibleTo(s));
        testsupport::expectReadable(s, dark ? QStringLiteral("forgot_sent_note_dark") : QStringLiteral("forgot_sent_note_light"));
        // Each round takes its page off again, so the second page is not piled on the first.
        app->navigator()->pop();
    }
}

TEST_F(Forgot, CodeAndPasswordRules)
{
    ForgotPasswordScreen* s = atStep1();
    ASSERT_TRUE(s);
    s->codeField()->setFocus();
    // Typed as key events, so the field filters each character: the a is dropped, 1 to 8 fill the
    // field and the 9 no longer fits.
    QTest::keyClicks(s->codeField(), QStringLiteral("12a3456789"));
    EXPECT_EQ(s->codeField()->text(), QStringLiteral("12345678")) << "letters and a ninth digit cannot be typed";

    // The second and third rows sit on either side of the limits: three digits fail and four pass,
    // five characters fail and six pass.
    struct Case {
        const char* code;
        const char* password;
        const char* confirm;
        const char* codeMessage;
        const char* passwordMessage;
        const char* confirmMessage;
    } cases[] = {
        {"", "", "", "OTP is required", "Password is required", "Re-enter the new password"},
        {"123", "abcde", "abcdf", "Enter the digits from email", "At least 6 characters", "Passwords do not match"},
        {"1234", "abcdef", "abcdef", "", "", ""},
    };
    // A refusal keeps the page on the code step; for the last row only the sending matters.
    backend.on("POST", kReset, FakeResponse::json({{"status", false}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        s->codeField()->setText(QString::fromUtf8(c.code));
        s->newPasswordField()->setText(QString::fromUtf8(c.password));
        s->confirmField()->setText(QString::fromUtf8(c.confirm));
        s->resetButton()->click();
        EXPECT_EQ(s->codeError()->text(), QString::fromUtf8(c.codeMessage));
        EXPECT_EQ(s->newPasswordError()->text(), QString::fromUtf8(c.passwordMessage));
        EXPECT_EQ(s->confirmError()->text(), QString::fromUtf8(c.confirmMessage));
        ASSERT_TRUE(idle(s));
    }
    EXPECT_EQ(backend.requestsTo(kReset).size(), 1u) << "only the valid form was sent";
}

TEST_F(Forgot, ARefusedResetStaysOnTheCodeStepWithoutTheInformation)
{
    ForgotPasswordScreen* s = atStep1();
    ASSERT_TRUE(s);
    backend.on("POST", kReset, FakeResponse::json({{"status", false}, {"message", "Wrong OTP"}}));
    // The blanks are part of the check: the request carries "123456" while the field keeps them.
    s->codeField()->setText(QStringLiteral(" 123456 "));
    s->newPasswordField()->setText(QStringLiteral("new pass"));
    s->confirmField()->setText(QStringLiteral("new pass"));
    QTest::keyClick(s->confirmField(), Qt::Key_Return);
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(s->step(), 1);
    EXPECT_EQ(s->errorMessage(), QStringLiteral("Wrong OTP"));
    EXPECT_FALSE(s->infoBox()->isVisibleTo(s));
    EXPECT_EQ(s->codeField()->text(), QStringLiteral(" 123456 ")) << "the fields keep their text";
    const Json sent = backend.requestsTo(kReset).at(0).json();
    EXPECT_EQ(sent["otp"], "123456");
    EXPECT_EQ(sent["new_password"], "new pass");
    EXPECT_EQ(sent["email"], "asha@example.com");

    backend.on("POST", kReset, FakeResponse::json({{"status", true}}));
    // No field is filled in again; the text kept after the refusal is sent a second time.
    s->resetButton()->click();
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(s->step(), 2);
    EXPECT_FALSE(s->infoBox()->isVisibleTo(s));
    EXPECT_TRUE(s->errorMessage().isEmpty());
    s->backToLoginButton()->click();
    // Only the pointer is compared, since the page may already be gone after the step back.
    EXPECT_NE(current(), s) << "back to the page below";
}

TEST_F(Forgot, UsingADifferentEmailKeepsOnlyTheAddress)
{
    ForgotPasswordScreen* s = atStep1();
    ASSERT_TRUE(s);
    s->codeField()->setText(QStringLiteral("1234"));
    s->newPasswordField()->setText(QStringLiteral("abcdef"));
    s->confirmField()->setText(QStringLiteral("abcdef"));
    s->differentEmailButton()->click();
    EXPECT_EQ(s->step(), 0);
    // Still with its blanks: trimming applies to what is sent, not to the field.
    EXPECT_EQ(s->emailField()->text(), QStringLiteral("  asha@example.com  "));
    EXPECT_TRUE(s->codeField()->text().isEmpty());
    EXPECT_TRUE(s->newPasswordField()->text().isEmpty());
    EXPECT_TRUE(s->confirmField()->text().isEmpty());
    EXPECT_TRUE(s->infoMessage().isEmpty());
    EXPECT_TRUE(s->errorMessage().isEmpty());
}

TEST_F(Forgot, RequestRefusalsAndFailures)
{
    ForgotPasswordScreen* s = open();
    ASSERT_TRUE(s);
    s->emailField()->setText(QStringLiteral("asha@example.com"));
    // No message in the reply, so the page shows its own text.
    backend.on("POST", kForgot, FakeResponse::json({{"status", false}}));
    s->sendButton()->click();
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(s->errorMessage(), QStringLiteral("Failed to send OTP"));
    EXPECT_EQ(s->step(), 0);
    backendUnreachable();
    s->sendButton()->click();
    ASSERT_TRUE(idle(s));
    EXPECT_FALSE(s->errorMessage().isEmpty());
    // The wording for a failed connection is left open; it only has to differ from the refusal
    // text.
    EXPECT_NE(s->errorMessage(), QStringLiteral("Failed to send OTP"));
    EXPECT_EQ(s->step(), 0);
}

} // namespace
