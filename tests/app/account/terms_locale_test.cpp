// The terms page (text shown literally, empty state and retry) and the locale set-up
// page (values from the user, the state row for India, the save).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "app/screens/locale_setup_dialog.h"
#include "app/screens/terms_screen.h"
#include "app/startup/app_fixture.h"

using namespace startuptest;

namespace {

constexpr char kPage[] = "/v19/index.php/pages/get";
constexpr char kLocale[] = "/v19/index.php/auth/locale_update";

class Pages : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        startApp(QSize(1000, 760));
        waitForFirstScreen();
    }
};

TEST_F(Pages, TermsTextIsShownLiterally)
{
    const std::string text = "1. <b>Use</b> & conduct\n2. Fees";
    backend.on("GET", kPage, FakeResponse::json({{"status", true}, {"page", {{"content", text}, {"title", "Terms"}}}}));
    auto* page = new TermsScreen();
    app->navigator()->push(page);
    ASSERT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    EXPECT_EQ(page->textLabel()->text(), QString::fromStdString(text));
    EXPECT_EQ(page->textLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(page->showsEmptyState());
    EXPECT_EQ(backend.requestsTo(kPage).at(0).param("slug"), "terms");
}

TEST_F(Pages, TermsWithoutTextShowTheEmptyStateAndRetry)
{
    backend.on("GET", kPage, FakeResponse::json({{"status", true}, {"page", {{"content", ""}}}}));
    auto* page = new TermsScreen();
    app->navigator()->push(page);
    ASSERT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    EXPECT_TRUE(page->showsEmptyState());
    backend.on("GET", kPage, FakeResponse::json({{"status", true}, {"page", {{"content", "Now published"}}}}));
    page->retryButton()->click();
    EXPECT_FALSE(page->isLoaded()) << "the spinner returns";
    ASSERT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    EXPECT_EQ(page->text(), std::optional<QString>(QStringLiteral("Now published")));
    EXPECT_EQ(backend.requestsTo(kPage).size(), 2u);
}

TEST_F(Pages, LocaleSetupSavesTheChosenValues)
{
    signInAndRestart(userWith("user"));
    backend.on("GET", kMe, FakeResponse::json({{"status", true}, {"user", userWith("user")}}));
    ASSERT_TRUE(run(auth().init()));
    std::optional<bool> result;
    AppErrorHooks::runGuarded([](QWidget* context, std::optional<bool>* out) -> QCoro::Task<void> {
        *out = co_await LocaleSetupDialog::show(context);
    }(current(), &result));
    auto* page = qobject_cast<LocaleSetupPage*>(current());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->countryBox()->currentData().toString(), QStringLiteral("IN")) << "India when the user has no country";
    EXPECT_TRUE(page->stateRow()->isVisibleTo(page));
    page->countryBox()->setCurrentIndex(page->countryBox()->findData(QStringLiteral("NP")));
    EXPECT_FALSE(page->stateRow()->isVisibleTo(page)) << "the state is asked only for India";
    page->countryBox()->setCurrentIndex(page->countryBox()->findData(QStringLiteral("IN")));
    page->saveButton()->click();
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Select your state"));

    page->stateBox()->setCurrentIndex(page->stateBox()->findData(QStringLiteral("MH")));
    page->languageBox()->setCurrentIndex(page->languageBox()->findData(QStringLiteral("Marathi")));
    Json updated = userWith("user");
    updated["country_code"] = "IN";
    backend.on("POST", kLocale, FakeResponse::json({{"status", true}, {"user", updated}}));
    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([&result] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_NE(current(), static_cast<QWidget*>(page));
    const Json sent = backend.requestsTo(kLocale).at(0).json();
    EXPECT_EQ(sent["country"], "India");
    EXPECT_EQ(sent["country_code"], "IN");
    EXPECT_EQ(sent["profile_state_name"], "Maharashtra");
    EXPECT_EQ(sent["profile_state_code"], "MH");
    EXPECT_EQ(sent["preferred_language"], "Marathi");
}

TEST_F(Pages, ARefusedSaveKeepsThePageAndClosingItAnswersFalse)
{
    std::optional<bool> result;
    AppErrorHooks::runGuarded([](QWidget* context, std::optional<bool>* out) -> QCoro::Task<void> {
        *out = co_await LocaleSetupDialog::show(context, false);
    }(current(), &result));
    auto* page = qobject_cast<LocaleSetupPage*>(current());
    ASSERT_TRUE(page);
    page->countryBox()->setCurrentIndex(page->countryBox()->findData(QStringLiteral("GB")));
    page->languageBox()->setCurrentIndex(page->languageBox()->findData(QStringLiteral("English")));
    backend.on("POST", kLocale, FakeResponse::json({{"status", false}, {"message", "Not allowed"}}));
    page->saveButton()->click();
    ASSERT_TRUE(waitUntil([page] { return !page->isSaving(); }));
    EXPECT_EQ(page->errorLabel()->text(), QStringLiteral("Not allowed"));
    EXPECT_EQ(current(), static_cast<QWidget*>(page));
    EXPECT_EQ(backend.requestsTo(kLocale).at(0).json()["profile_state_code"], "") << "no state outside India";
    app->navigator()->pop();
    ASSERT_TRUE(waitUntil([&result] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

} // namespace
