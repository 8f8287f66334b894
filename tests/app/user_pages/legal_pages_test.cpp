// The legal and information pages: fetched text, the offline copy, the placeholder.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include "app/config/app_theme.h"
#include "app/screens/about_screen.h"
#include "app/screens/legal_page_screen.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/reading_text_view.h"
#include "app/utils/app_dirs.h"
#include "app/services/page_content_service.h"
#include "app/utils/atomic_json_file.h"
#include "user_pages_fixture.h"

using namespace userpagestest;

namespace {

// Runs the text pages against a fake backend and an offline copy on disk. Tests set the backend's
// reply, and sometimes the cache bytes, before open() creates a page and waits until it reports
// itself loaded. They then compare what the page shows with the requests received and the file
// left behind. This covers fresh text, a fallback to the cache, the placeholder with its retry
// button, line spacing, and a page deleted during its fetch.
class LegalPages : public UserPagesFixture {
protected:
    template <class Screen>
    Screen* open()
    {
        auto* page = new Screen();
        page->resize(900, 700);
        page->show();
        // The fixture takes ownership before the wait, so the returned pointer stays valid for the
        // rest of the test and several pages can coexist.
        pages.emplace_back(page);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([page] { return page->isLoaded(); }));
        return page;
    }

    static void writeCache(const QString& slug, const QByteArray& bytes)
    {
        const QString file = PageContentService::cacheFile(slug);
        // No page may have written a copy yet, so the folder is created first.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    std::vector<std::unique_ptr<QWidget>> pages;
};

TEST_F(LegalPages, AFetchedTextIsKeptAndShownWhenTheBackendIsGone)
{
    backend.on("GET", kPagePath, FakeResponse::json(pageReply("Refunds within 7 days.")));
    PrivacyPolicyScreen* first = open<PrivacyPolicyScreen>();
    EXPECT_EQ(first->text(), std::optional<QString>(QStringLiteral("Refunds within 7 days.")));
    EXPECT_EQ(backend.requestsTo(kPagePath).at(0).param("slug"), "privacy_policy");
    const Json cached = AtomicJsonFile::readSync(PageContentService::cacheFile(QStringLiteral("privacy_policy")));
    // The whole object is compared, so an additional key in the cache file would fail the test.
    EXPECT_EQ(cached, Json({{"content", "Refunds within 7 days."}, {"title", "Page"}}));

    // With no backend to answer, the second page can get this text only from the copy the first
    // one left.
    backend.stop();
    PrivacyPolicyScreen* offline = open<PrivacyPolicyScreen>();
    EXPECT_FALSE(offline->showsEmptyState());
    EXPECT_EQ(offline->textView()->toPlainText(), QStringLiteral("Refunds within 7 days."));
}

TEST_F(LegalPages, AnEmptyTextLaterReportedKeepsTheCachedCopy)
{
    writeCache(QStringLiteral("refund_policy"), R"({"content":"Old policy","title":null})");
    backend.on("GET", kPagePath, FakeResponse::json(pageReply("")));
    RefundPolicyScreen* page = open<RefundPolicyScreen>();
    EXPECT_EQ(page->text(), std::optional<QString>(QStringLiteral("Old policy")));
    // The file is checked as well as the page: an empty reply must not overwrite the older text.
    EXPECT_EQ(AtomicJsonFile::readSync(PageContentService::cacheFile(QStringLiteral("refund_policy")))["content"],
              "Old policy");
}

TEST_F(LegalPages, WithoutAnyTextThePlaceholderShowsAndRetryFetchesAgain)
{
    backend.on("GET", kPagePath, FakeResponse::json(pageReply("")));
    CopyrightScreen* page = open<CopyrightScreen>();
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_EQ(page->text(), std::nullopt);

    backend.on("GET", kPagePath, FakeResponse::json(pageReply("All rights reserved.")));
    page->retryButton()->click();
    // Checked right after the click, before events run. The page has already left its loaded
    // state, so the wait below cannot succeed on the earlier load.
    EXPECT_TRUE(page->showsSpinner());
    ASSERT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    EXPECT_EQ(page->text(), std::optional<QString>(QStringLiteral("All rights reserved.")));
    // One request came from opening the page and one from the retry.
    EXPECT_EQ(backend.requestsTo(kPagePath).size(), 2u);
}

TEST_F(LegalPages, ACacheThatIsNotAUsableCopyCountsAsNone)
{
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"not JSON", "{\"content\": \"cut off"},
        {"content not a text", R"({"content": 5})"},
        {"not an object", R"(["Terms"])"},
        {"empty text", R"({"content": ""})"},
    };
    // This reply carries no text, so the outcome depends on the cache bytes of each case.
    backend.on("GET", kPagePath, FakeResponse::json({{"status", false}}));
    for (const auto& [label, bytes] : cases) {
        SCOPED_TRACE(label);
        writeCache(QStringLiteral("terms"), bytes);
        // A backup beside the file could stand in for the broken bytes, so it is removed to leave
        // them as the sole candidate.
        QFile::remove(PageContentService::cacheFile(QStringLiteral("terms")) + QStringLiteral(".bak"));
        TermsScreen* page = open<TermsScreen>();
        EXPECT_TRUE(page->showsEmptyState());
    }
}

TEST_F(LegalPages, MarkupIsShownAsTypedAndAFailedCacheWriteIsIgnored)
{
    // The cache folder's place is taken by a file: the copy cannot be written.
    QDir().mkpath(AppDirs::files());
    QFile blocker(AppDirs::files() + QStringLiteral("/cache"));
    // Opening for writing creates the file, and a folder of the same name can then no longer be
    // made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    backend.on("GET", kPagePath, FakeResponse::json(pageReply("<b>x</b> & <i>y</i>")));
    TermsScreen* page = open<TermsScreen>();
    // Had the text been read as HTML, the plain text would be "x & y"; the surviving tags show it
    // was inserted literally.
    EXPECT_EQ(page->textView()->toPlainText(), QStringLiteral("<b>x</b> & <i>y</i>"));
}

TEST_F(LegalPages, TheTextLinesAreSpacedAtOnePointSevenAndNoneIsCutOff)
{
    backend.on("GET", kPagePath, FakeResponse::json(pageReply("1. Use\n2. Fees\n3. Conduct")));
    TermsScreen* page = open<TermsScreen>();
    ReadingTextView* view = page->textView();
    int blocks = 0;
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next(), ++blocks) {
        // Proportional height is a percentage of the normal line height, so 170 means a factor of
        // 1.7.
        EXPECT_EQ(b.blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
        EXPECT_EQ(b.blockFormat().lineHeight(), 170.0);
    }
    EXPECT_EQ(blocks, 3);
    // The view is as tall as its spaced lines: the page scrolls it, nothing is cut off.
    const qreal line = QFontMetricsF(view->font()).height();
    // For a font height of 16, three lines need 3 * 16 * 1.7 = 81.6, cut to 81; less 2 for
    // rounding, the view must be at least 79 pixels high.
    EXPECT_GE(view->height(), int(3 * line * 1.7) - 2);
    EXPECT_GE(view->height(), int(view->document()->size().height()));
}

TEST_F(LegalPages, AboutShowsThePlaceholderThenTheBuildVersionAboveTheText)
{
    // A successful status without any page text must still lead to the placeholder.
    backend.on("GET", kPagePath, FakeResponse::json({{"status", true}}));
    AboutScreen* page = open<AboutScreen>();
    EXPECT_EQ(backend.requestsTo(kPagePath).at(0).param("slug"), "about_us");
    EXPECT_TRUE(page->showsEmptyState());

    backend.on("GET", kPagePath, FakeResponse::json(pageReply("We make news tools.")));
    page->retryButton()->click();
    ASSERT_TRUE(waitUntil([page] { return page->isLoaded(); }));
    auto* version = page->findChild<QLabel*>(QStringLiteral("aboutVersion"));
    ASSERT_TRUE(version);
    // Without this check, an empty version would let the next comparison pass on the bare word
    // "Version ".
    EXPECT_FALSE(ApiService::appVersion().isEmpty());
    EXPECT_EQ(version->text(), QStringLiteral("Version ") + ApiService::appVersion());
    EXPECT_TRUE(version->isVisibleTo(page));
    EXPECT_EQ(page->textView()->toPlainText(), QStringLiteral("We make news tools."));
    // The badge above the name holds a collection of videos, from the icon font.
    auto* badge = page->findChild<QLabel*>(QStringLiteral("aboutBadge"));
    ASSERT_TRUE(badge);
    const QColor ink = AppTheme::current().colors.onPrimaryContainer;
    const QImage want = MaterialIcon::icon(QStringLiteral("video_library"), 48, ink).pixmap(48, 48).toImage();
    // QImage comparison also takes the pixel format into account, so the badge is converted to the
    // expected image's format first.
    EXPECT_EQ(badge->pixmap().toImage().convertToFormat(want.format()), want);
}

TEST_F(LegalPages, LeavingAPageWhileItLoadsChangesNothing)
{
    FakeResponse late = FakeResponse::json(pageReply("Late text"));
    // The delay keeps the reply outstanding while the page is shown and deleted.
    late.delayMs = 300;
    backend.on("GET", kPagePath, late);
    // Created directly because open() would wait for the load to finish and keep ownership of the
    // page.
    auto* page = new TermsScreen();
    page->show();
    delete page;
    // The fetch still ends (it refreshes the offline copy) and touches no page.
    ASSERT_TRUE(waitUntil([] { return QFile::exists(PageContentService::cacheFile(QStringLiteral("terms"))); }));
    // The file can appear before the code waiting on the fetch has resumed; this extra time lets a
    // late access to the deleted page come to light.
    spin(50);
    EXPECT_TRUE(crashes.empty());
}

} // namespace
