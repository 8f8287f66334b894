// The profile page against the fake backend: the password rules, the reporter's
// read-only page, the state row, and the account deletion request.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "app/screens/profile_screen.h"
#include "app/screens/welcome_screen.h"
#include "app/services/auth_service.h"
#include "devices_test_support.h"
#include "support/run_task.h"

using namespace devicetest;
using testsupport::FakeResponse;

namespace {

// Signs a user in through the fake backend, opens the profile page for that account and checks
// which fields and cards exist for it. The deletion test replaces the page's two static dialog
// hooks with functions that answer at once, then changes the backend's answer between two
// attempts. Sign-in has to come before the page is opened, because the page is built for the
// current account. The password rules are checked separately, without a page or an account.
constexpr char kDelete[] = "/v19/index.php/account/request_delete";

class Profile : public startuptest::AppFixture {
protected:
    // The login answer is registered first and then used by a real login call, so the session is
    // filled by the same path as in the app. Calling it again with another user registers a new
    // answer and signs in afresh.
    void signIn(Json user)
    {
        backend.on("POST", startuptest::kLogin, FakeResponse::json({{"status", true}, {"token", "t"}, {"user", user}}));
        ASSERT_TRUE(testsupport::run(auth().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")))["status"]);
    }
    ProfileScreen* open()
    {
        host.nav->resize(1000, 900);
        // With this page below it the profile sits at depth 2, so the later check for depth 1
        // shows that the whole stack was replaced and not just the profile closed.
        host.nav->push(new QWidget); // the page the profile was opened from
        return host.push(new ProfileScreen);
    }
    void TearDown() override
    {
        // The hooks are static and would otherwise still answer in the next test.
        ProfileScreen::askDeletion = nullptr;
        ProfileScreen::showDeletionDone = nullptr;
        AppFixture::TearDown();
    }
    Hosted host;
};

TEST(ProfileRules, PasswordTable)
{
    // An empty current or new password is reported as unfilled, but an empty confirmation counts
    // as a mismatch. Five characters are too few and six are enough.
    struct Case {
        const char *current, *fresh, *confirm, *problem;
    } cases[] = {
        {"", "secret1", "secret1", "Please fill all password fields"},
        {"old", "", "", "Please fill all password fields"},
        {"old", "abcde", "abcde", "New password must be at least 6 characters"},
        {"old", "abcdef", "abcdef", ""},
        {"old", "abcdef", "", "Passwords do not match"},
        {"old", "abcdef", "abcdeg", "Passwords do not match"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileScreen::passwordProblem(c.current, c.fresh, c.confirm), QString::fromLatin1(c.problem))
            << c.fresh << "/" << c.confirm;
}

TEST_F(Profile, ReporterSeesAReadOnlyPage)
{
    signIn(startuptest::userWith("", "reporter"));
    auto* page = open();
    EXPECT_TRUE(page->nameField()->isReadOnly());
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("saveProfile")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("localeCard")));
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("deleteCard")));
    // No field for the current password means that a reporter has no way to change it here.
    EXPECT_FALSE(page->currentField());
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("avatar"))->text(), QStringLiteral("A"));
}

TEST_F(Profile, StateRowOnlyForIndia)
{
    // Both rounds carry the same state name and code, so the country code alone decides whether
    // the row appears. It is given in lower case for India.
    for (const char* code : {"in", "NP"}) {
        Json user = startuptest::userWith("");
        user["country"] = "Somewhere";
        user["country_code"] = code;
        user["profile_state_name"] = "Karnataka";
        user["profile_state_code"] = "KA";
        signIn(user);
        auto* page = open();
        auto* state = page->findChild<QLabel*>(QStringLiteral("stateValue"));
        EXPECT_EQ(state != nullptr, QString::fromLatin1(code) == QLatin1String("in")) << code;
        if (state) {
            EXPECT_EQ(state->text(), QStringLiteral("Karnataka  (KA)"));
        }
        // The profile is taken off before the next sign-in, so no page built for the previous user
        // stays on top.
        host.nav->remove(page);
    }
}

TEST_F(Profile, RefusedDeletionStaysSignedInAcceptedLandsOnWelcome)
{
    signIn(startuptest::userWith(""));
    // Stands for the user confirming with a reason; the text is looked for in the request body at
    // the end.
    ProfileScreen::askDeletion = [](QWidget*) { return std::optional<QString>(QStringLiteral("moving on")); };
    ProfileScreen::showDeletionDone = [](QWidget*) {};
    auto* page = open();

    // The refusal comes first because the accepted request ends the session. The user must stay on
    // the same page and read the backend's own message.
    backend.on("POST", kDelete, FakeResponse::json({{"status", false}, {"message", "Not now"}}));
    testsupport::run(page->deleteAccount());
    EXPECT_TRUE(auth().isSignedIn());
    EXPECT_EQ(host.nav->currentPage(), page);
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Not now"));

    saveShot(host.nav.get(), QStringLiteral("profile"));
    // The later answer for the same route takes the place of the refusal.
    backend.on("POST", kDelete, FakeResponse::json({{"status", true}}));
    backend.on("POST", "/v19/index.php/auth/logout", FakeResponse::json({{"status", true}}));
    testsupport::run(page->deleteAccount());
    EXPECT_FALSE(auth().isSignedIn());
    // The change of pages may finish after the task has, so it is waited for. The profile is then
    // off the stack, and the checks below no longer use it.
    ASSERT_TRUE(waitUntil([&] { return host.nav->depth() == 1; }));
    EXPECT_TRUE(qobject_cast<WelcomeScreen*>(host.nav->currentPage()));
    const auto sent = backend.requestsTo(kDelete);
    ASSERT_FALSE(sent.empty());
    // The refused attempt was recorded too, so the last request is the accepted one.
    EXPECT_EQ(sent.back().json()["reason"], "moving on");
}

} // namespace

// The profile's cards: 20 inside, 8 above and below.
TEST_F(Profile, CardsKeepTheirRoom)
{
    signIn(startuptest::userWith(""));
    auto* page = open();
    // One entry in the list means that the visible cards share one spacing; a card with other
    // margins would add a second.
    EXPECT_EQ(cardRooms(page), QStringList{QStringLiteral("padding 20, above 8, below 8, radius 12")});
}
