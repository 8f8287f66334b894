// The terms page: text shown literally, empty state and retry.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "app/screens/legal_page_screen.h"
#include "app/widgets/reading_text_view.h"
#include "app/startup/app_fixture.h"

using namespace startuptest;

namespace {

// Replies for this path must be set before a page is pushed, since the page asks for its text on
// its own.
constexpr char kPage[] = "/v19/index.php/pages/get";

class Pages : public AppFixture {
protected:
    // The base set-up has to run before the app is started, and the first screen must be up before
    // a page is pushed over it.
    void SetUp() override
    {
        AppFixture::SetUp();
        startApp(QSize(1000, 760));
        waitForFirstScreen();
    }
};

TEST_F(Pages, TermsTextIsShownLiterally)
{
    // Tags, an ampersand and a line break: read as HTML, the tags would be missing from the plain
    // text compared below.
    const std::string text = "1. <b>Use</b> & conduct\n2. Fees";
    backend.on("GET", kPage, FakeResponse::json({{"status", true}, {"page", {{"content", text}, {"title", "Terms"}}}}));
    auto* page = new TermsScreen();
    app->navigator()->push(page);
    ASSERT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    EXPECT_EQ(page->textView()->toPlainText(), QString::fromStdString(text));
    EXPECT_FALSE(page->showsEmptyState());
    EXPECT_EQ(backend.requestsTo(kPage).at(0).param("slug"), "terms");
}

TEST_F(Pages, TermsWithoutTextShowTheEmptyStateAndRetry)
{
    // An empty text with a good status counts as loaded, not as a failure.
    backend.on("GET", kPage, FakeResponse::json({{"status", true}, {"page", {{"content", ""}}}}));
    auto* page = new TermsScreen();
    app->navigator()->push(page);
    ASSERT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    EXPECT_TRUE(page->showsEmptyState());
    // Replaces the earlier reply, and must do so before the click sends the second request.
    backend.on("GET", kPage, FakeResponse::json({{"status", true}, {"page", {{"content", "Now published"}}}}));
    page->retryButton()->click();
    EXPECT_FALSE(page->isLoaded()) << "the spinner returns";
    ASSERT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    EXPECT_EQ(page->text(), std::optional<QString>(QStringLiteral("Now published")));
    // One request from opening the page and one from the retry.
    EXPECT_EQ(backend.requestsTo(kPage).size(), 2u);
}

} // namespace
