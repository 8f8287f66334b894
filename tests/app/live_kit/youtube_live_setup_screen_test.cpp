// The YouTube live set-up page over its connection card, against the fake backend on
// 127.0.0.1: the form or the notes by connection and `titles_available`, what "Save"
// hands back through the navigator, the thumbnail, and the card's access-lost reset.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include "app/config/env.h"
#include "app/screens/youtube_live_setup_screen.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/navigator.h"
#include "app/widgets/youtube_connect_card.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::FakeResponse;
using testsupport::run;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;

namespace {

// Drives the real set-up page inside a real navigator while a local server answers its status and
// stream requests. A test sets the status reply, calls open() to push the page, works its widgets,
// then ends the page by Save or by removing it and reads the outcome with closed(). The fixture
// carries the state between those steps: the page's pending task, the stream targets it applied
// and the path the fake picker returns. The reply has to be set before open(), and an earlier page
// closed before the next open() replaces its stored task.
const std::string kSetupApi = "/v19/index.php/";

class YoutubeSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server starts first because the base URL given to the app comes from it. A fatal
        // failure here makes gtest skip the test body, though TearDown() still runs.
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        // The default reply is a connected channel with no `titles_available` field, which is
        // enough for the form to show. Tests that need another state call answer() again before
        // open().
        answer({{"status", true}, {"available", true}, {"connected", true}, {"channel_title", "Desk"}});
        backend.on("GET", kSetupApi + "youtube/stream",
                   FakeResponse::json({{"status", true}, {"ingest_url", "rtmp://yt.example/live2"}, {"stream_key", "k-1"}}));
        // An empty page goes in first, so there is a current page for open() to start from and one
        // left when the set-up page is removed.
        nav = std::make_unique<Navigator>();
        nav->resize(480, 760);
        nav->push(new QWidget);
        nav->show();
    }
    void TearDown() override
    {
        // The navigator goes before the reset, so its pages are gone while the service and the
        // overrides they were opened with are still in place.
        nav.reset();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    // Registers the same route each time; the tests count on the latest reply taking the place of
    // the earlier one.
    void answer(const Json& status) { backend.on("GET", kSetupApi + "youtube/status", FakeResponse::json(status)); }

    // Opens the page through the navigator and waits until the card and the allowance
    // were read.
    YoutubeLiveSetupScreen* open(YoutubeLiveSetup current, bool titlesAllowed = true)
    {
        YoutubeLiveSetupScreen::Options options;
        options.current = std::move(current);
        options.titlesAllowed = titlesAllowed;
        // Each target is kept as one string, address and key joined by a space, so a test can
        // compare whole calls in order.
        options.streamTarget = [this](const QString& url, const QString& key) { applied << url + QLatin1Char(' ') + key; };
        // Reads `picked` when the picker runs, not when the page opens, so a test can change it
        // between two picks. An empty value plays a picker closed without a choice.
        options.pickImage = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return picked; };
        // The task stays unfinished until the page closes, so it is kept in the fixture beyond
        // this call. The page itself is already current when show() returns, as the next line
        // relies on.
        showing.emplace(YoutubeLiveSetupScreen::show(nav->currentPage(), std::move(options)));
        auto* page = qobject_cast<YoutubeLiveSetupScreen*>(nav->currentPage());
        EXPECT_NE(page, nullptr);
        // ASSERT macros need a function that returns void, so the failure is recorded above and
        // null goes back for the caller to assert on.
        if (!page)
            return nullptr;
        // The card and the allowance each ask for the status, so a card that has finished loading
        // is not enough; two requests must have arrived.
        waitUntil([&] { return !page->card()->isLoading() && backend.requestsTo(kSetupApi + "youtube/status").size() >= 2; });
        // A request that has reached the server may still have its reply on the way, so the event
        // loop gets a moment more to deliver it.
        testsupport::spin(30);
        return page;
    }
    std::optional<YoutubeLiveSetup> closed()
    {
        // Moves the task out, so it is called once per open(). Wrapping the optional result in
        // std::optional deduces the same type and adds no second level. A page left without Save
        // gives nullopt; so does a task that never finished, but with a failed expectation.
        EXPECT_TRUE(waitUntil([&] { return showing->isReady(); }));
        return showing->isReady() ? std::optional(run(std::move(*showing))) : std::nullopt;
    }
    static bool shown(YoutubeLiveSetupScreen* page, const char* name)
    {
        // isVisible() needs every ancestor visible too, which is why SetUp() shows the navigator.
        // A missing widget counts as not shown.
        auto* w = page->findChild<QWidget*>(QString::fromLatin1(name));
        return w && w->isVisible();
    }

    // Members are destroyed in reverse order, so the home directory outlasts the server and the
    // navigator.
    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    std::unique_ptr<Navigator> nav;
    std::optional<QCoro::Task<std::optional<YoutubeLiveSetup>>> showing;
    QStringList applied;
    std::optional<QString> picked;
};

TEST_F(YoutubeSetup, TheFormFollowsTheConnectionAndTheTitleAllowance)
{
    struct Row {
        const char* label;
        Json status;
        bool form, connectNote, titlesNote, save;
    };
    const Json connected = {{"status", true}, {"available", true}, {"connected", true}};
    Json refused = connected;
    refused["titles_available"] = false;
    Json allowed = connected;
    allowed["titles_available"] = true;
    // A missing allowance field counts as allowed. A refusal takes away the form and Save, while a
    // missing connection replaces the form with a note but keeps the Save in the bar.
    const Row rows[] = {
        {"titles field missing", connected, true, false, false, true},
        {"titles allowed", allowed, true, false, false, true},
        {"titles refused", refused, false, false, true, false},
        {"not connected", {{"status", true}, {"available", true}, {"connected", false}}, false, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        answer(row.status);
        YoutubeLiveSetupScreen* page = open({});
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(shown(page, "ytSetupForm"), row.form);
        EXPECT_EQ(shown(page, "connectNote"), row.connectNote);
        EXPECT_EQ(shown(page, "titlesNote"), row.titlesNote);
        EXPECT_EQ(shown(page, "barSave"), row.save);
        if (!row.save) {
            EXPECT_FALSE(shown(page, "formSave")) << "no Save anywhere";
        }
        // Removing the page ends its task with no value, which is taken here before the next row
        // opens another page.
        nav->remove(page);
        EXPECT_EQ(closed(), std::nullopt);
    }
}

TEST_F(YoutubeSetup, SaveHandsBackTrimmedTextsAndTheChosenAudience)
{
    // `connected` goes in as false although the status says true; the result below has to follow
    // the status.
    YoutubeLiveSetupScreen* page = open({false, QStringLiteral("  Morning  "), QStringLiteral(" About it \n"), QStringLiteral("members"), {}});
    ASSERT_NE(page, nullptr);
    // The fields hold the texts as given; only the result is trimmed.
    EXPECT_EQ(page->titleField()->text(), QStringLiteral("  Morning  "));
    // Bold marks the chosen chip. "members" matches none of the three, so none may be bold.
    for (const char* chip : {"privacy_public", "privacy_unlisted", "privacy_private"})
        EXPECT_FALSE(page->findChild<QPushButton*>(QString::fromLatin1(chip))->styleSheet().contains(QStringLiteral("font-weight: 700")))
            << chip;
    EXPECT_EQ(page->result().privacy, QStringLiteral("members")) << "an unknown audience goes back unchanged";

    page->titleField()->clear();
    // 101 typed letters meet a limit of 100, so the last is dropped.
    QTest::keyClicks(page->titleField(), QString(101, QLatin1Char('a')));
    EXPECT_EQ(page->titleField()->text().size(), YoutubeLiveSetupScreen::kTitleMax);
    page->findChild<QPushButton*>(QStringLiteral("privacy_unlisted"))->click();
    page->findChild<QPushButton*>(QStringLiteral("formSave"))->click();
    const std::optional<YoutubeLiveSetup> result = closed();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->connected);
    EXPECT_EQ(result->title, QString(100, QLatin1Char('a')));
    EXPECT_EQ(result->description, QStringLiteral("About it"));
    EXPECT_EQ(result->privacy, QStringLiteral("unlisted"));
}

TEST_F(YoutubeSetup, AKeyFetchedOnThePageAppliesEvenWithoutSave)
{
    YoutubeLiveSetupScreen* page = open({});
    ASSERT_NE(page, nullptr);
    for (QPushButton* b : page->card()->findChildren<QPushButton*>())
        if (b->isVisible() && b->text() == QStringLiteral("Use my stream key"))
            b->click();
    // The click only starts the request for the key, so the page must stay open until the callback
    // has run.
    ASSERT_TRUE(waitUntil([&] { return !applied.isEmpty(); }));
    nav->remove(page);
    EXPECT_EQ(closed(), std::nullopt);
    EXPECT_EQ(applied, QStringList{QStringLiteral("rtmp://yt.example/live2 k-1")});
}

TEST_F(YoutubeSetup, APickedThumbnailShowsAndAccessLostEmptiesTheForm)
{
    const QString file = home.path("thumb.png");
    // At 640 by 240 the picture is wider than the 96 by 54 preview. Filling it scales the height
    // 240 to 54 and the width to 144, of which 96 stay.
    QImage wide(640, 240, QImage::Format_RGB32);
    wide.fill(QColor(0x20, 0x80, 0xD0));
    ASSERT_TRUE(wide.save(file));
    YoutubeLiveSetupScreen* page = open({true, QStringLiteral("T"), QStringLiteral("D"), QStringLiteral("private"), {}});
    ASSERT_NE(page, nullptr);
    picked.reset();
    run(page->pickThumbnail());
    EXPECT_FALSE(page->thumbnail().has_value()) << "closing the picker changes nothing";
    picked = file;
    run(page->pickThumbnail());
    EXPECT_EQ(page->thumbnail(), file) << "used where it lies";
    auto* preview = page->findChild<QLabel*>(QStringLiteral("thumbPreview"));
    ASSERT_TRUE(preview->isVisible());
    const QImage shownPicture = preview->pixmap().toImage();
    EXPECT_EQ(shownPicture.size(), QSize(96, 54));
    EXPECT_EQ(QColor(shownPicture.pixel(48, 27)), QColor(0x20, 0x80, 0xD0)) << "cropped to fill, no bars";
    // Fitted whole, the picture would be 96 by 36 with 9 empty rows above it, and this point would
    // lie in them.
    EXPECT_EQ(QColor(shownPicture.pixel(1, 1)), QColor(0x20, 0x80, 0xD0));

    // The reset must clear the picked thumbnail as well as the texts given to open(), and the
    // audience returns to "public", not to an empty string.
    page->forgetSavedDetails();
    const YoutubeLiveSetup after = page->result();
    EXPECT_FALSE(after.connected);
    EXPECT_TRUE(after.title.isEmpty());
    EXPECT_TRUE(after.description.isEmpty());
    EXPECT_EQ(after.privacy, QStringLiteral("public"));
    EXPECT_FALSE(after.thumb.has_value());
    EXPECT_FALSE(shown(page, "ytSetupForm"));
}

TEST_F(YoutubeSetup, Shots)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    const QString file = home.path("thumb.png");
    QImage wide(640, 360, QImage::Format_RGB32);
    wide.fill(QColor(0x20, 0x80, 0xD0));
    ASSERT_TRUE(wide.save(file));
    YoutubeLiveSetupScreen* page = open({true, QStringLiteral("Evening bulletin"), QStringLiteral("Tonight's headlines"),
                                         QStringLiteral("public"), file});
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("youtube_setup_form")));
    nav->remove(page);
    closed();
    Json refused = {{"status", true}, {"available", true}, {"connected", true}, {"titles_available", false}};
    // Set before the next open(), since the page asks for the status while it opens.
    answer(refused);
    page = open({});
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("youtube_setup_titles_note")));
    nav->remove(page);
    closed();
    answer({{"status", true}, {"available", true}, {"connected", false}});
    page = open({});
    EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("youtube_setup_connect_note")));
}

} // namespace
