// The registration page against the fake backend: the field rules of both layouts,
// the mobile filter, the terms gate, what is sent, and the first screen by role.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/screens/account_routes.h"
#include "app/screens/admin_panel_screen.h"
#include "app/screens/register_screen.h"
#include "app/screens/sales_manager_screen.h"
#include "app/screens/legal_page_screen.h"
#include "app/screens/user_panel_screen.h"
#include "app/startup/app_fixture.h"

using namespace startuptest;

namespace {

// The tests set the backend's answer for this path before the form submits and later read the
// recorded requests for it. An empty record therefore proves that the form held a registration
// back, and a size of one proves that it was sent once.
constexpr char kRegister[] = "/v19/index.php/auth/register";

// Each test calls open() first, because that starts the app as well as the page. It then writes
// the fields with fill() or fillValid() and drives the page through validate(), submit(), a key or
// a click. The parameterised fixture below inherits the same helpers.
class Register : public AppFixture {
protected:
    // Reaches the page through the AccountRoutes hook, which is checked only once the first screen
    // is up. It returns null after a failed expectation, since the ASSERT macros need a void
    // function, so callers must assert the result before using it.
    RegisterScreen* open(QSize size = QSize(1280, 860))
    {
        startApp(size);
        waitForFirstScreen();
        EXPECT_TRUE(AccountRoutes::registerScreen) << "the root view offers the page";
        // EXPECT_TRUE does not leave the function, so this return is what keeps an empty hook from
        // being called.
        if (!AccountRoutes::registerScreen)
            return nullptr;
        app->navigator()->push(AccountRoutes::registerScreen());
        // The page is read back from the navigator, so a push that ends on another screen gives
        // null here.
        auto* s = qobject_cast<RegisterScreen*>(current());
        EXPECT_TRUE(s);
        return s;
    }

    // Replaces the text of all five fields, so nothing from an earlier case is left when one page
    // is reused. It does not validate; the caller does that.
    static void fill(RegisterScreen* s, const char* name, const char* email, const char* mobile, const char* password,
                     const char* confirm)
    {
        s->nameField()->setText(QString::fromUtf8(name));
        s->emailField()->setText(QString::fromUtf8(email));
        s->mobileField()->setText(QString::fromUtf8(mobile));
        s->passwordField()->setText(QString::fromUtf8(password));
        s->confirmField()->setText(QString::fromUtf8(confirm));
    }
    // The spaces are deliberate: the role test expects name and email to be sent trimmed, but the
    // password with its spaces.
    static void fillValid(RegisterScreen* s) { fill(s, " Asha Rao ", " asha@example.com ", "+919876543210", " secret ", " secret "); }
};

TEST_F(Register, FieldRules)
{
    RegisterScreen* s = open();
    ASSERT_TRUE(s);
    // A row spoils at most one field and checks only that field's label, so a failure points at a
    // single rule.
    struct Case {
        // Length counts after trimming: " a " leaves one character and fails, while "Al" has the
        // two it needs.
        const char* name;
        // Only spaces count as missing. "a@bc" fails for want of a dot, yet "a.b@c" passes, so the
        // dot need not follow the @.
        const char* email;
        // Ten to fifteen digits with an optional leading plus. "+123456789012345" has fifteen
        // digits and passes; sixteen digits, nine digits, or a plus in the middle fail.
        const char* mobile;
        // "short" has five characters, one below the minimum.
        const char* password;
        // Compared without trimming: "secret" and "secret " do not match.
        const char* confirm;
        // A pointer to the page's label getter, so one loop can check a different label for each
        // row.
        QLabel* (RegisterScreen::*label)() const;
        const char* message; // "" = the field passes
    } cases[] = {
        {" a ", "a@b.c", "9876543210", "secret", "secret", &RegisterScreen::nameError, "Name must be at least 2 characters"},
        {"Al", "a@b.c", "9876543210", "secret", "secret", &RegisterScreen::nameError, ""},
        {"Al", "  ", "9876543210", "secret", "secret", &RegisterScreen::emailError, "Email is required"},
        {"Al", "a@bc", "9876543210", "secret", "secret", &RegisterScreen::emailError, "Enter a valid email"},
        {"Al", "a.b@c", "9876543210", "secret", "secret", &RegisterScreen::emailError, ""},
        {"Al", "a@b.c", "", "secret", "secret", &RegisterScreen::mobileError, "Mobile number is required"},
        {"Al", "a@b.c", "+123456789012345", "secret", "secret", &RegisterScreen::mobileError, ""},
        {"Al", "a@b.c", "1234567890123456", "secret", "secret", &RegisterScreen::mobileError, "Enter a valid mobile (10-15 digits)"},
        {"Al", "a@b.c", "12345+67890", "secret", "secret", &RegisterScreen::mobileError, "Enter a valid mobile (10-15 digits)"},
        {"Al", "a@b.c", "123456789", "secret", "secret", &RegisterScreen::mobileError, "Enter a valid mobile (10-15 digits)"},
        {"Al", "a@b.c", "9876543210", "short", "short", &RegisterScreen::passwordError, "Min 6 characters"},
        {"Al", "a@b.c", "9876543210", "secret", "secret ", &RegisterScreen::confirmError, "Passwords do not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.email + "|" + c.mobile + "|" + c.password + "|" + c.confirm);
        fill(s, c.name, c.email, c.mobile, c.password, c.confirm);
        s->validate();
        QLabel* label = (s->*c.label)();
        EXPECT_EQ(label->text(), QString::fromUtf8(c.message));
        // A passing field must also hide its label, not just empty it. isVisibleTo(s) judges the
        // label relative to the page.
        EXPECT_EQ(label->isVisibleTo(s), *c.message != '\0');
    }
}

// The same three-character password is validated in both layouts. The wording is picked when
// validate() runs, with the shorter sentence for password fields that stand side by side.
TEST_F(Register, TheShortPasswordMessageFollowsTheLayout)
{
    RegisterScreen* s = open(QSize(1280, 860));
    ASSERT_TRUE(s);
    fill(s, "Al", "a@b.c", "9876543210", "abc", "abc");
    EXPECT_TRUE(s->passwordsSideBySide());
    s->validate();
    EXPECT_EQ(s->passwordError()->text(), QStringLiteral("Min 6 characters"));
    app->resize(560, 900);
    // Lets the resize be handled before the layout flags are read.
    spin(30);
    EXPECT_FALSE(s->isWide());
    EXPECT_FALSE(s->passwordsSideBySide());
    s->validate();
    EXPECT_EQ(s->passwordError()->text(), QStringLiteral("Password must be at least 6 characters"));
    EXPECT_EQ(s->nameField()->text(), QStringLiteral("Al")) << "the form keeps its text across layouts";
}

// Covers both ways text gets in. Typing "+91 98x76-5" drops the spaces, the x and the dash and
// leaves "+9198765".
TEST_F(Register, TheMobileFieldKeepsOnlyDigitsAndPlusUpToSixteen)
{
    RegisterScreen* s = open();
    ASSERT_TRUE(s);
    s->mobileField()->setFocus();
    QTest::keyClicks(s->mobileField(), QStringLiteral("+91 98x76-5"));
    EXPECT_EQ(s->mobileField()->text(), QStringLiteral("+9198765"));
    // Text set by code is cut as well: twenty digits become the first sixteen. That leaves room
    // for a plus and fifteen digits, so validate() still has to refuse sixteen bare digits.
    s->mobileField()->setText(QStringLiteral("12345678901234567890"));
    EXPECT_EQ(s->mobileField()->text(), QStringLiteral("1234567890123456"));
}

// Tries the button, Return in the last field and a direct submit(), so the gate has to sit in the
// submission itself and not only in the disabled button.
TEST_F(Register, WithoutTheTermsNeitherTheButtonNorEnterRegisters)
{
    RegisterScreen* s = open();
    ASSERT_TRUE(s);
    // A refusal keeps the page open, which lets the second half read its state after the answer.
    backend.on("POST", kRegister, FakeResponse::json({{"status", false}, {"message", "Email taken"}}));
    fillValid(s);
    EXPECT_FALSE(s->createButton()->isEnabled());
    s->createButton()->click();
    QTest::keyClick(s->confirmField(), Qt::Key_Return);
    s->submit();
    // A request that must not happen cannot be waited for, so a stray one gets some time to
    // arrive.
    spin(100);
    EXPECT_TRUE(backend.requestsTo(kRegister).empty());

    s->termsBox()->setChecked(true);
    EXPECT_TRUE(s->createButton()->isEnabled());
    QTest::keyClick(s->confirmField(), Qt::Key_Return);
    // Checked without spinning: the page is busy as soon as Return is handled.
    EXPECT_TRUE(s->isBusy());
    EXPECT_FALSE(s->createButton()->isEnabled()) << "one registration at a time";
    ASSERT_TRUE(waitUntil([s] { return !s->isBusy(); }));
    EXPECT_EQ(s->failureMessage(), QStringLiteral("Email taken"));
    // Still one in total, so the attempts made before the box was ticked were dropped and not
    // queued.
    EXPECT_EQ(backend.requestsTo(kRegister).size(), 1u);
}

TEST_F(Register, RefusalsAndFailuresInTheErrorBox)
{
    RegisterScreen* s = open();
    ASSERT_TRUE(s);
    s->termsBox()->setChecked(true);
    fillValid(s);
    // No message in the answer, so the page falls back to its own sentence.
    backend.on("POST", kRegister, FakeResponse::json({{"status", false}}));
    s->submit();
    ASSERT_TRUE(waitUntil([s] { return !s->isBusy(); }));
    EXPECT_EQ(s->failureMessage(), QStringLiteral("Registration failed"));
    EXPECT_TRUE(s->errorBox()->isVisibleTo(s));
    EXPECT_EQ(s->passwordField()->text(), QStringLiteral(" secret ")) << "typed values stay";

    // The form is submitted again from the same page, which shows that a refusal leaves it usable.
    backendUnreachable();
    s->submit();
    ASSERT_TRUE(waitUntil([s] { return !s->isBusy(); }));
    EXPECT_FALSE(s->failureMessage().isEmpty());
    EXPECT_FALSE(s->failureMessage().contains(QStringLiteral("Code:"))) << "no code, no dialog";
    EXPECT_EQ(current(), s);
}

// Pairs the role in the backend's answer with the class name of the screen expected for it.
struct RoleCase {
    const char* role;
    const char* screen;
};

class RegisterRole : public Register, public ::testing::WithParamInterface<RoleCase> {};

// A new account lands where the start-up would send it.
TEST_P(RegisterRole, SendsTheTrimmedValuesAndOpensTheRolesFirstScreen)
{
    RegisterScreen* s = open();
    ASSERT_TRUE(s);
    backend.on("POST", kRegister, FakeResponse::json({{"status", true}, {"token", "tok"}, {"user", userWith(GetParam().role)}}));
    s->termsBox()->setChecked(true);
    fillValid(s);
    s->createButton()->click();
    // inherits() compares Qt class names, so the table can hold plain strings. current() is tested
    // first because the condition is polled while screens change.
    ASSERT_TRUE(waitUntil([this] { return current() && current()->inherits(GetParam().screen); }));
    // Depth one means the form is off the stack and Back cannot return to it.
    EXPECT_EQ(app->navigator()->depth(), 1);
    const auto sent = backend.requestsTo(kRegister);
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent[0].json();
    EXPECT_EQ(body["name"], "Asha Rao");
    EXPECT_EQ(body["email"], "asha@example.com");
    EXPECT_EQ(body["password"], " secret ");
    // The mobile number goes out under the key "phone", with its plus sign.
    EXPECT_EQ(body["phone"], "+919876543210");
}

// The role doubles as the test's name suffix, so roles must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Roles, RegisterRole,
                         ::testing::Values(RoleCase{"admin", "AdminPanelScreen"}, RoleCase{"sales_manager", "SalesManagerScreen"},
                                           RoleCase{"user", "UserPanelScreen"}),
                         [](const auto& info) { return std::string(info.param.role); });

TEST_F(Register, TheTermsPageOpensOnTopAndBackKeepsTheForm)
{
    RegisterScreen* s = open();
    ASSERT_TRUE(s);
    fillValid(s);
    // The terms page is pushed above the form, which stays alive below it, so s is still valid
    // after the pop.
    s->termsLink()->click();
    ASSERT_TRUE(qobject_cast<TermsScreen*>(current()));
    app->navigator()->pop();
    EXPECT_EQ(current(), s);
    // The spaces are still there: trimming applies to what is sent, not to the field.
    EXPECT_EQ(s->nameField()->text(), QStringLiteral(" Asha Rao "));
    s->loginLink()->click();
    EXPECT_TRUE(current() && current()->inherits("LoginScreen"));
}

} // namespace
