// The tutorial videos page: grid columns, replies, and which addresses may be opened.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

#include "app/screens/how_to_use_screen.h"
#include "app/widgets/cached_image.h"
#include "app/widgets/notice.h"
#include "app/widgets/tutorial_card.h"
#include "platform/url_launcher.h"
#include "support/real_input.h"
#include "user_pages_fixture.h"

using namespace userpagestest;

namespace {

// Builds n entries that count from 0 in the addresses and from 1 in the titles. For n = 2 these
// are "Lesson 1" with address v0 and no thumbnail, and "Lesson 2" with v1 and thumbs/1.jpg. The
// first entry is always the one without a picture.
Json videos(int n)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"title", "Lesson " + std::to_string(i + 1)},
                        {"thumbnail_url", i == 0 ? "" : "thumbs/" + std::to_string(i) + ".jpg"},
                        {"youtube_url", "https://youtu.be/v" + std::to_string(i)}});
    return list;
}

// Replaces the page's launcher with one that records each address and returns launcherAnswer, so
// the tests start no browser. The launcher is set on the class and not on a page, so it has to be
// taken away again after each test.
class Tutorials : public UserPagesFixture {
protected:
    void SetUp() override
    {
        UserPagesFixture::SetUp();
        // The lambda holds the fixture's address and reads launcherAnswer at each call, so a test
        // can change the answer while a page is open.
        HowToUseScreen::setUrlLauncherForTesting([this](const QUrl& url) {
            launched.push_back(url);
            return launcherAnswer;
        });
    }
    void TearDown() override
    {
        // The page goes first, then the launcher that points into this fixture. Left in place, the
        // launcher would refer to a destroyed object in the next test.
        screen.reset();
        HowToUseScreen::setUrlLauncherForTesting(nullptr);
        UserPagesFixture::TearDown();
    }

    // Replaces the page held by the fixture, so a pointer from an earlier call is dead once this
    // one returns. The wait uses EXPECT because gtest's ASSERT needs a function that returns void.
    HowToUseScreen* open(int width)
    {
        screen = std::make_unique<HowToUseScreen>();
        screen->resize(width, 800);
        screen->show();
        EXPECT_TRUE(waitUntil([this] { return !screen->isLoading(); }));
        return screen.get();
    }
    // The cards are laid out in the viewport, which can be narrower than the page when a scroll
    // bar takes room, so the expectations measure this and not the page.
    int viewportWidth() const { return screen->findChild<QScrollArea*>(QStringLiteral("tutorialList"))->viewport()->width(); }

    std::unique_ptr<HowToUseScreen> screen;
    std::vector<QUrl> launched;
    bool launcherAnswer = true;
};

TEST_F(Tutorials, ColumnsFollowTheWidthUpToFourAndTheGridStopsAt1400)
{
    struct Case { int width; int columns; };
    for (const Case c : {Case{400, 1}, Case{1000, 2}, Case{1800, 3}, Case{360, 1}, Case{1472, 3}})
        EXPECT_EQ(HowToUseScreen::columnsFor(c.width), c.columns) << c.width;
    EXPECT_EQ(HowToUseScreen::columnsFor(5000), 3) << "the 1400 limit comes first";
    // At 1000 the subtractions leave 954, so each of the two columns gets 477.
    EXPECT_EQ(HowToUseScreen::cardWidthFor(1000), (1000 - 32 - 14) / 2);

    // Five cards are enough for a second row even with three columns, which the index
    // cards()[c.columns] below relies on.
    backend.on("GET", kTutorialPath, FakeResponse::json({{"status", true}, {"videos", videos(5)}}));
    for (const Case c : {Case{400, 1}, Case{1000, 2}, Case{1800, 3}}) {
        SCOPED_TRACE(c.width);
        HowToUseScreen* page = open(c.width);
        ASSERT_EQ(page->cards().size(), 5);
        EXPECT_EQ(page->columns(), c.columns);
        const QRect first = page->cards()[0]->geometry();
        EXPECT_EQ(first.width(), HowToUseScreen::cardWidthFor(viewportWidth()));
        // The picture keeps 16:9 and the title area adds a fixed 64. The division drops the
        // fraction: a card 477 wide is 268 + 64 = 332 high.
        EXPECT_EQ(first.height(), first.width() * 9 / 16 + 64);
        // Card columns - 1 ends the first row and card columns begins the second. The pair shows
        // that the row breaks exactly there.
        const QRect last = page->cards()[c.columns - 1]->geometry();
        EXPECT_EQ(last.top(), first.top()) << "one row holds the columns";
        EXPECT_GT(page->cards()[c.columns]->geometry().top(), first.bottom());
        // The grid's edge lies one margin outside the first card, and the same margin is added on
        // the right below, so the limit is checked with the margins included.
        const int gridLeft = first.left() - HowToUseScreen::kMargin;
        EXPECT_LE(last.right() + HowToUseScreen::kMargin - gridLeft, HowToUseScreen::kMaxGridWidth);
        // QRect::right() is the last pixel inside the rectangle, hence the + 1. Whole-number card
        // widths can lose up to columns - 1 pixels on the right, which the tolerance of c.columns
        // absorbs.
        EXPECT_NEAR(gridLeft, viewportWidth() - (last.right() + HowToUseScreen::kMargin + 1), c.columns) << "centred";
    }
}

TEST_F(Tutorials, RepliesWithoutVideosShowTheirMessageAndThePullHint)
{
    struct Case { const char* label; FakeResponse reply; QString message; };
    // A refusal shows the server's own message when there is one and a fixed text otherwise. A
    // good reply without a "videos" key is no failure and gets its own wording.
    const std::vector<Case> cases{
        {"refused without message", FakeResponse::json({{"status", false}}), QStringLiteral("Could not load tutorials")},
        {"refused with message", FakeResponse::json({{"status", false}, {"message", "Not for your plan"}}),
         QStringLiteral("Not for your plan")},
        {"no videos", FakeResponse::json({{"status", true}}), QStringLiteral("No tutorials available yet")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        backend.on("GET", kTutorialPath, c.reply);
        HowToUseScreen* page = open(1000);
        EXPECT_TRUE(page->cards().isEmpty());
        EXPECT_TRUE(page->showsEmptyView());
        EXPECT_EQ(page->emptyMessage()->text(), c.message);
        EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("tutorialPullHint"))->isVisibleTo(page));
    }
    // With the backend stopped the request gets no answer, which must end in the same text as a
    // refusal without a message and not in an endless spinner.
    backend.stop();
    EXPECT_EQ(open(1000)->emptyMessage()->text(), QStringLiteral("Could not load tutorials")) << "no reply at all";
}

TEST_F(Tutorials, OnlyWebAddressesReachTheLauncher)
{
    backend.on("GET", kTutorialPath, FakeResponse::json({{"status", true}, {"videos", videos(1)}}));
    HowToUseScreen* page = open(1000);
    struct Case { const char* address; bool launches; bool failureShown; };
    const std::vector<Case> cases{
        {"  https://youtu.be/abc  ", true, false},
        {"http://example.com/watch?v=1", true, false},
        {"   ", false, false},
        {"file:///etc/passwd", false, true},
        {"javascript:alert(1)", false, true},
        {"vnd.youtube:abc", false, true},
        {"https://", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        launched.clear();
        // Deleted at once, since a notice left from the case before would be taken for this one's.
        if (Notice* old = Notice::current(page))
            delete old;
        page->openVideo(QString::fromUtf8(c.address));
        EXPECT_EQ(launched.size(), c.launches ? 1u : 0u);
        if (c.launches) {
            EXPECT_EQ(launched.front().toString(), QString::fromUtf8(c.address).trimmed());
        }
        Notice* notice = Notice::current(page);
        EXPECT_EQ(notice != nullptr, c.failureShown);
        if (notice) {
            EXPECT_EQ(notice->text(), QStringLiteral("Could not open YouTube"));
        }
    }

    launched.clear();
    launcherAnswer = false; // nothing on the system handles the address
    // Goes through the card and not through openVideo(), which also checks that the card passes on
    // its own address.
    page->cards().front()->tap();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched.front().toString(), QStringLiteral("https://youtu.be/v0"));
    ASSERT_TRUE(Notice::current(page));
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Could not open YouTube"));
}

// The desktop's handler (a stand-in xdg-open on PATH) gets the address of the card the
// user clicks; when it ends with a failure status nothing opened, and the page says so.
TEST_F(Tutorials, AClickedCardGoesToTheDesktopsHandlerWhoseFailureIsShown)
{
    backend.on("GET", kTutorialPath, FakeResponse::json({{"status", true}, {"videos", videos(1)}}));
    // Takes the recording launcher away, so the page uses the real one, which starts a program.
    HowToUseScreen::setUrlLauncherForTesting(nullptr);
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front of the old PATH, so the script is found before any installed
    // xdg-open while the shell's tools stay reachable.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    struct Case { int exitStatus; bool failureShown; };
    for (const Case c : {Case{0, false}, Case{4, true}}) { // 4: xdg-open's "the action failed"
        SCOPED_TRACE(c.exitStatus);
        // Each exit status writes to a file of its own, so a file left by the first round cannot
        // pass for the second's.
        const QString asked = bin.filePath(QStringLiteral("asked-%1").arg(c.exitStatus));
        QFile script(bin.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script writes its first argument, without a line end, to the file and leaves with
        // the wanted status. QString::arg() fills %1 and %2 and leaves the %s for printf alone.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(asked).arg(c.exitStatus).toUtf8());
        // Closed before the click, so that the whole script is on disk when it is started.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);

        HowToUseScreen* page = open(1000);
        ASSERT_EQ(page->cards().size(), 1);
        testsupport::clickOn(page->cards().front());
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(asked); }, 5000)) << "the handler was not started";
        QFile got(asked);
        // The shell creates the file before printf writes into it, so finding the file is not
        // enough; reading at once could give an empty address.
        ASSERT_TRUE(waitUntil([&] { return got.size() > 0; }, 2000));
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), QByteArray("https://youtu.be/v0"));
        // A failure is known after the script has ended, so the notice may be late and gets up to
        // 5000 ms. When none should come, the full 500 ms are waited to see that it stays away.
        const bool shown = waitUntil([page] { return Notice::current(page) != nullptr; }, c.failureShown ? 5000 : 500);
        EXPECT_EQ(shown, c.failureShown);
        if (shown) {
            EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Could not open YouTube"));
        }
    }
    qputenv("PATH", path);
}

TEST_F(Tutorials, ALongTitleIsCutAfterTwoLines)
{
    // Three copies of the sentence are far more than two lines can hold at a width of 300, so the
    // cut must happen.
    const QString title = QStringLiteral("How to record, trim, caption and send a long interview to your agency ").repeated(3);
    TutorialCard card(title, QString(), nullptr);
    card.resize(300, TutorialCard::heightFor(300));
    card.show();
    auto* label = card.findChild<QLabel*>(QStringLiteral("tutorialTitle"));
    // The shortened text ends in an ellipsis (0x2026). One line break in it means two lines, while
    // title() still returns the whole text.
    ASSERT_TRUE(waitUntil([label] { return label->text().endsWith(QChar(0x2026)); }));
    EXPECT_EQ(label->text().count(QLatin1Char('\n')), 1);
    EXPECT_EQ(card.title(), title);
}

TEST_F(Tutorials, CardsWithoutAPictureAndPullingDownReloads)
{
    backend.on("GET", kTutorialPath, FakeResponse::json({{"status", true}, {"videos", videos(2)}}));
    HowToUseScreen* page = open(1000);
    ASSERT_EQ(page->cards().size(), 2);
    EXPECT_EQ(page->cards()[0]->image(), nullptr) << "no thumbnail: the neutral area";
    ASSERT_TRUE(page->cards()[1]->image());
    // Just the end is compared, as the relative path from the reply may have been completed with
    // an address in front.
    EXPECT_TRUE(page->cards()[1]->image()->url().endsWith(QStringLiteral("thumbs/1.jpg")));
    EXPECT_EQ(page->cards()[1]->title(), QStringLiteral("Lesson 2"));

    FakeResponse later = FakeResponse::json({{"status", true}, {"videos", videos(3)}});
    // The delay keeps the second load going long enough for the isLoading() check below to see it.
    later.delayMs = 200;
    backend.on("GET", kTutorialPath, later);
    QWidget* viewport = page->findChild<QScrollArea*>(QStringLiteral("tutorialList"))->viewport();
    const QPointF at(20, 20);
    // The list is already at its top, so turning the wheel up cannot scroll and counts as pulling.
    // One notch is an angle of 120.
    for (int i = 0; i < 4; ++i) { // four notches past the top
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    EXPECT_TRUE(page->isLoading()) << "the spinner replaces the grid";
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }));
    EXPECT_EQ(page->cards().size(), 3);
    // One request from opening the page and one from the pull: four notches together cause a
    // single reload.
    EXPECT_EQ(backend.requestsTo(kTutorialPath).size(), 2u);
}

} // namespace
