// Web page boxes on the live studio screen against the fake engines: the player-only
// rewrite and start times (pure), page sizes, the one interacting page, the two polls,
// the Web pages list, the "Page" section of the source panel and the player and scrub
// bars under the preview, with screenshots under Xvfb.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/data/video_service_hosts.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/player_bars.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/sources/source_picker_dialog.h"
#include "app/screens/live_studio/sources/source_picker_tile.h"
#include "app/screens/live_studio/sources/source_panel.h"
#include "app/screens/live_studio/sources/video_boxes.h"
#include "app/screens/live_studio/sources/web_page_section.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live_appearance.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_field.h"
#include "canvas_fixtures.h"
#include "studio_on_fakes.h"
#include "engine_qt/embedding.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/test_paths.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {
namespace web_pages_test {

using Answer = testsupport::FakeLiveChannel::Answer;

// Host names come from the application's own table, so the expected addresses follow it when it
// changes.
QString hostOf(VideoService service, VideoHostRole role)
{
    return QString::fromLatin1(videoServiceHost(service, role));
}

const QString kYt = hostOf(VideoService::youTube, VideoHostRole::main);
const QString kYtShort = hostOf(VideoService::youTube, VideoHostRole::shortLink);
const QString kYtNoCookie = hostOf(VideoService::youTube, VideoHostRole::noCookie);
const QString kFb = hostOf(VideoService::facebook, VideoHostRole::main);
// The fixed options of a player address, compared as text, so their order matters. Start time and
// list come after them.
const QString kPlayerQuery = QStringLiteral("?autoplay=1&playsinline=1&rel=0&modestbranding=1&iv_load_policy=3&controls=0&enablejsapi=1");

// With "abc" and "&start=90" this gives the embed path of "abc", the fixed options and then the
// start time. The tail is appended as it is, so the caller supplies the leading ampersand.
QString embed(const QString& id, const QString& tail = {})
{
    return QStringLiteral("https://www.") + kYt + QStringLiteral("/embed/") + id + kPlayerQuery + tail;
}

// Four boxes: two web pages, a video and an empty one; a second scene with a web page.
SceneBook pagesBook()
{
    LiveScene four(QStringLiteral("four"), QStringLiteral("Four"));
    four.customRects = std::vector<SceneRect>{canvasfixtures::canvasRect(0, 0, 0.5, 0.5), canvasfixtures::canvasRect(0.5, 0, 0.5, 0.5),
                                              canvasfixtures::canvasRect(0, 0.5, 0.5, 0.5), canvasfixtures::canvasRect(0.5, 0.5, 0.5, 0.5)};
    LiveSource news(LiveSourceType::browser);
    news.browserUrl = QStringLiteral("https://news.example.org/live");
    LiveSource clip(LiveSourceType::browser);
    // This address is already in player form, unlike the news page, which belongs to a site
    // without a player choice.
    clip.browserUrl = embed(QStringLiteral("abc"));
    // 1600 x 900 is one of the preset sizes. The page of the second scene has 1000 x 600, which is
    // not, and so reads as a custom size.
    clip.browserW = 1600;
    clip.browserH = 900;
    LiveSource video(LiveSourceType::video);
    video.addClips({"/c/a.mp4"});
    // The tests address boxes by these indices: 0 is the news page, 1 the video, 2 the clip page
    // and 3 the empty box. The order differs from that of the declarations above.
    four.windows = {news, video, clip, std::nullopt};
    LiveScene other(QStringLiteral("other"), QStringLiteral("Other"));
    other.customRects = std::vector<SceneRect>{canvasfixtures::canvasRect(0, 0, 1, 1)};
    LiveSource custom(LiveSourceType::browser);
    custom.browserUrl = QStringLiteral("https://other.example.org");
    custom.browserW = 1000;
    custom.browserH = 600;
    other.windows = {custom};
    SceneBook book;
    book.landscape = LiveScenes({four, other}, 0);
    return book;
}

// False covers four cases: arguments that are no map, a missing key, a value that is no bool, and
// a real false. A test that needs to tell them apart has to look at the call itself.
bool argOn(const engine::EncodableValue& args, const char* key)
{
    const auto* map = args.getIf<engine::EncodableMap>();
    // Without a map the iterator is a default one that must not be compared or read, so the map
    // pointer is tested first in the line below.
    const auto it = map ? map->find(engine::EncodableValue(key)) : engine::EncodableMap::const_iterator();
    return map && it != map->end() && it->second.getIf<bool>() && *it->second.getIf<bool>();
}

// A call without a window gives -1, which no real box index can be.
int argWin(const engine::EncodableValue& args)
{
    const auto* map = args.getIf<engine::EncodableMap>();
    const auto it = map ? map->find(engine::EncodableValue("win")) : engine::EncodableMap::const_iterator();
    if (!map || it == map->end())
        return -1;
    return int(it->second.longValue());
}

// "method win on" for every call of the given methods, in order.
QStringList browserCalls(const testsupport::FakeLiveChannel& fake, const std::set<std::string>& methods)
{
    // The pause call names its flag "paused" and the interaction call "on", so either one counts.
    // Giving window 0 the interaction reads "setBrowserInteractive 0 1", and taking it away reads
    // "setBrowserInteractive 0 0".
    QStringList out;
    for (const auto& call : fake.calls)
        if (methods.count(call.method))
            out << QStringLiteral("%1 %2 %3").arg(QString::fromStdString(call.method)).arg(argWin(call.args)).arg(argOn(call.args, "on") || argOn(call.args, "paused"));
    return out;
}

// The scene text of a "setScene" call.
QString sceneText(const engine::EncodableValue& args)
{
    // Gives an empty text when the call has no scene, so a search in it simply finds nothing.
    const auto* map = args.getIf<engine::EncodableMap>();
    const auto it = map ? map->find(engine::EncodableValue("scene")) : engine::EncodableMap::const_iterator();
    const std::string* text = map && it != map->end() ? it->second.getIf<std::string>() : nullptr;
    return text ? QString::fromStdString(*text) : QString();
}

// The pictures are for people to look at: the result of the save is not checked, so no test
// depends on it.
void saveWebShot(QWidget& w, const char* name)
{
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    w.grab().save(QString::fromStdString((dir / name).string()));
}

} // namespace web_pages_test
} // namespace

namespace wpt = web_pages_test;

TEST(WebPageAddresses, ServiceLinksBecomePlayerPagesAndOtherTextStaysAsTyped)
{
    struct Row {
        QString in;
        QString out;
    };
    // Parentheses are kept unescaped, so "(1)" survives while the colon and slashes become %3A and
    // %2F. The scheme is part of the encoded address although the matching row is typed without
    // one.
    const QString fbHref = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("https://m.") + wpt::kFb + QStringLiteral("/news/videos/77?x=(1)"), "!*'()"));
    // Each row pairs typed text with the address expected. A start of 1m30s becomes 90, a list
    // follows the start time, and an escaped letter in an id is decoded, so L%41 gives LA. A
    // playlist or shorts link that names no id has nothing to play and stays as typed, as do
    // addresses already in player form and other sites. Outer spaces go, and blank text gives an
    // empty string.
    const std::vector<Row> rows = {
        {QStringLiteral("https://") + wpt::kYtShort + QStringLiteral("/abc?t=1m30s"), wpt::embed(QStringLiteral("abc"), QStringLiteral("&start=90"))},
        {QStringLiteral("  www.") + wpt::kYt + QStringLiteral("/watch?v=v1&t=45&list=PL9 "),
         wpt::embed(QStringLiteral("v1"), QStringLiteral("&start=45&list=PL9"))},
        {QStringLiteral("https://") + wpt::kYt + QStringLiteral("/watch?v=v1&start=12"), wpt::embed(QStringLiteral("v1"), QStringLiteral("&start=12"))},
        {QStringLiteral("https://") + wpt::kYt + QStringLiteral("/playlist?list=PL1"),
         QStringLiteral("https://www.") + wpt::kYt + QStringLiteral("/embed/videoseries?list=PL1&autoplay=1&playsinline=1&controls=0&enablejsapi=1")},
        {QStringLiteral("https://") + wpt::kYt + QStringLiteral("/playlist"), QStringLiteral("https://") + wpt::kYt + QStringLiteral("/playlist")},
        {QStringLiteral("https://") + wpt::kYt + QStringLiteral("/shorts"), QStringLiteral("https://") + wpt::kYt + QStringLiteral("/shorts")},
        {QStringLiteral("https://m.") + wpt::kYt + QStringLiteral("/shorts/xyz"), wpt::embed(QStringLiteral("xyz"))},
        {QStringLiteral("https://") + wpt::kYt + QStringLiteral("/live/L%41"), wpt::embed(QStringLiteral("LA"))},
        {QStringLiteral("https://") + wpt::kYtNoCookie + QStringLiteral("/embed/q"), QStringLiteral("https://") + wpt::kYtNoCookie + QStringLiteral("/embed/q")},
        {QStringLiteral("https://www.") + wpt::kFb + QStringLiteral("/plugins/video.php?href=x"),
         QStringLiteral("https://www.") + wpt::kFb + QStringLiteral("/plugins/video.php?href=x")},
        {QStringLiteral("m.") + wpt::kFb + QStringLiteral("/news/videos/77?x=(1)"),
         QStringLiteral("https://www.") + wpt::kFb + QStringLiteral("/plugins/video.php?href=") + fbHref
             + QStringLiteral("&show_text=false&autoplay=true&width=1280")},
        {QStringLiteral("news.example.org/live"), QStringLiteral("news.example.org/live")},
        {QStringLiteral("file:///etc/hostname"), QStringLiteral("file:///etc/hostname")},
        {QStringLiteral("   "), QString()},
    };
    for (const Row& r : rows) {
        const QString out = WebPages::playerOnlyUrl(r.in);
        EXPECT_EQ(out, r.out) << r.in.toStdString();
        // Whatever the rewrite makes offers the player choice; what it keeps of another site does not.
        if (out != r.in.trimmed()) {
            EXPECT_TRUE(WebPages::hasBuiltInPlayer(out)) << out.toStdString();
        }
    }
    // Checks the expected value itself, so that a mistake in building it cannot hide behind a
    // matching mistake in the rewrite.
    EXPECT_TRUE(fbHref.contains(QStringLiteral("(1)")) && fbHref.startsWith(QStringLiteral("https%3A%2F%2F")));
    // An embed path alone is not enough; the host has to be one of a known service.
    EXPECT_FALSE(WebPages::hasBuiltInPlayer(QStringLiteral("https://news.example.org/embed/x")));
    EXPECT_FALSE(WebPages::hasBuiltInPlayer(std::nullopt));

    struct Start {
        std::optional<QString> text;
        int seconds;
    };
    // Units work in either case: 1H2M3S is 3600 + 120 + 3 = 3723. Digits without a unit after a
    // part with one are ignored, so 1m30 is 60. Negative or unreadable text gives 0. Results stop
    // at 2147483647, the largest 32-bit int, whether one number is too long or, as in the last
    // row, the sum goes past it.
    const std::vector<Start> starts = {
        {std::nullopt, 0},
        {QStringLiteral("0"), 0},
        {QStringLiteral("-5"), 0},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("1H2M3S"), 3723},
        {QStringLiteral("1m30"), 60},
        {QStringLiteral("99999999999999999999"), 2147483647},
        {QString(30, QLatin1Char('9')) + QStringLiteral("h"), 2147483647},
        {QStringLiteral("2147483647s1s"), 2147483647},
    };
    for (const Start& s : starts)
        EXPECT_EQ(WebPages::youTubeSeconds(s.text), s.seconds) << s.text.value_or(QStringLiteral("<none>")).toStdString();
    // A start of zero must not appear in the address at all, whether it was typed as 0 or came
    // from text that cannot be used.
    for (const char* t : {"0", "-5", "abc"})
        EXPECT_FALSE(WebPages::playerOnlyUrl(QStringLiteral("https://") + wpt::kYtShort + QStringLiteral("/abc?t=") + QLatin1String(t))
                         .contains(QStringLiteral("&start=")));
}

TEST(WebPageAddresses, PageSizesAreTakenOnlyWithinTheirLimitsAndTheCurrentChoiceIsNamed)
{
    struct Row {
        const char* w;
        const char* h;
        bool taken;
    };
    // The rows sit on the edges: widths 160 and 3840 pass while 159 and 3841 fail, and heights 120
    // and 2160 pass while 2161 fails. Spaces around a number are allowed, letters are not.
    for (const Row& r : {Row{"159", "720", false}, Row{"3841", "720", false}, Row{"160", "120", true}, Row{"3840", "2160", true},
                         Row{" 1280 ", "720", true}, Row{"abc", "720", false}, Row{"1280", "2161", false}}) {
        const auto size = WebPages::readPageSize(QString::fromLatin1(r.w), QString::fromLatin1(r.h));
        EXPECT_EQ(size.has_value(), r.taken) << r.w << " x " << r.h;
    }
    // Key and label are joined into one text so that a single comparison checks both of them and
    // the order of the choices.
    QStringList keys;
    for (const auto& c : WebPages::sizeChoices())
        keys << c.key + QLatin1Char('=') + c.label;
    EXPECT_EQ(keys, (QStringList{"1280x720=1280 x 720", "1920x1080=1920 x 1080", "1600x900=1600 x 900", "854x480=854 x 480",
                                 "1080x1920=1080 x 1920", "fit=Fit to box", "custom=Custom size..."}));
    LiveSource page(LiveSourceType::browser);
    page.browserW = 1600;
    page.browserH = 900;
    EXPECT_EQ(WebPages::currentSizeChoice(page), QStringLiteral("1600x900"));
    // The width alone changes. 1000 x 900 matches no preset, so the choice falls back to custom.
    page.browserW = 1000;
    EXPECT_EQ(WebPages::currentSizeChoice(page), QStringLiteral("custom"));
    // Fit wins over the numbers, which stay stored in the box.
    page.browserFit = true;
    EXPECT_EQ(WebPages::currentSizeChoice(page), QStringLiteral("fit"));
}

namespace {

// Each test opens the four-box book through open() and then drives the page and bar objects that
// belong to the screen. The fake engine supplies scripted answers and records the calls, so the
// checks look at both the desk's state and what was sent.
class WebPagesTest : public canvasfixtures::StudioOnFakes {
protected:
    // Scripted before a test calls open(), so the answer is in place by the time the studio asks
    // for a preview.
    void SetUp() override { fake.script("startPreview", {wpt::Answer::of(int64_t(7))}); }
    // TearDown runs even after a failed ASSERT has left the test early, so the shared preview
    // session is stopped in that case too.
    void TearDown() override
    {
        closeStudio();
    }
    LiveStreamScreen& open(const SceneBook& book = wpt::pagesBook())
    {
        openStudio(QStringLiteral("Pages show"), book);
        // The sections keep static state, so it is reset to give each test the same start whatever
        // ran before.
        ZqSection::resetForTesting();
        return *screen;
    }
    // Looked up from the screen at each call, so it may be used only after open() has created one.
    WebPages& pages() { return *WebPages::of(screen.get()); }
    PlayerBars& bars() { return *PlayerBars::of(screen.get()); }
    template <class W>
    W* waitFor(QWidget& root, const char* name)
    {
        // The child is searched for again in every round, since it may be created late or
        // replaced. After a timeout the result of the last search is returned, null when there is
        // no such child, and the callers assert on that.
        W* found = nullptr;
        waitUntil([&] {
            found = root.findChild<W*>(QString::fromLatin1(name));
            return found && found->isVisible();
        });
        return found;
    }

};

} // namespace

TEST_F(WebPagesTest, InteractionIsOnePageAtATimeAndAPausedPageResumesFirst)
{
    open();
    const std::set<std::string> methods{"setBrowserInteractive", "setBrowserPaused"};
    // Drops the calls made while the studio opened, so that the list below starts with the first
    // toggle.
    fake.clear();
    pages().toggleBrowserInteract(0);
    pages().togglePaused(2);
    pages().toggleBrowserInteract(2);
    settle();
    // The third toggle accounts for the last three calls. Page 2 was paused, so it is resumed
    // first; then page 0 loses the interaction, and then page 2 gets it. Giving before taking
    // would leave two interacting pages for a moment.
    EXPECT_EQ(wpt::browserCalls(fake, methods),
              (QStringList{"setBrowserInteractive 0 1", "setBrowserPaused 2 1", "setBrowserPaused 2 0", "setBrowserInteractive 0 0",
                           "setBrowserInteractive 2 1"}));
    EXPECT_EQ(pages().interactWin(), 2);
    EXPECT_EQ(screen->pcLayout().interactiveBrowser, 2) << "the preview's touch icon follows";
    EXPECT_TRUE(pages().paused().isEmpty());

    // Off again; a mute and a pause are forgotten by the next push, interaction by a new program scene.
    pages().toggleBrowserInteract(2);
    EXPECT_FALSE(pages().interactWin());
    pages().toggleMuted(0);
    pages().togglePaused(2);
    // A mute or a pause counts as a mark, and both are set here. The push that follows has to
    // forget them.
    EXPECT_TRUE(screen->hooks().desk.browserMarked());
    run(screen->pushActiveScene());
    EXPECT_TRUE(pages().paused().isEmpty() && pages().muted().isEmpty());
    pages().toggleBrowserInteract(0);
    // Window numbers belong to one scene. Box 0 of the new scene is a different page, so the mark
    // must not carry over to it.
    run(screen->selectScene(1));
    EXPECT_FALSE(pages().interactWin());
    EXPECT_FALSE(screen->pcLayout().interactiveBrowser);
}

TEST_F(WebPagesTest, ThePollsRunOneAtATimeAndFollowTheEngine)
{
    open();
    // Media: a five-field line is skipped, a volume that is no number reads 1, "true" is not "1".
    fake.script("browserMedia", {wpt::Answer::of(std::string("0|10|60|true|0|x\n1|1|2|1|0\n2|5|0.5|1|1|0.001"))});
    bool rebuilt = false;
    QObject::connect(screen.get(), &LiveStreamScreen::studioChanged, screen.get(), [&] { rebuilt = true; });
    run(pages().pollBrowserMedia());
    // The fields of a line are window, position, duration, paused, live and volume. Window 1 sent
    // five of them and is dropped whole, which leaves windows 0 and 2.
    const auto& m = pages().browserMedia();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_FALSE(m.at(0).paused);
    EXPECT_DOUBLE_EQ(m.at(0).volume, 1.0);
    EXPECT_TRUE(m.at(2).paused && m.at(2).live);
    EXPECT_TRUE(rebuilt) << "a new set of pages rebuilds";
    // The same windows with new positions only bump the tick.
    rebuilt = false;
    // The tick is taken before the second poll, so the check is on the step of one and not on an
    // absolute count.
    const auto tick = pages().playerBarTick();
    fake.script("browserMedia", {wpt::Answer::of(std::string("0|11|60|0|0|1\n2|6|0.5|1|1|0.001"))});
    run(pages().pollBrowserMedia());
    EXPECT_EQ(pages().playerBarTick(), tick + 1);
    EXPECT_FALSE(rebuilt) << "the same pages: repainted, not rebuilt";
    EXPECT_DOUBLE_EQ(pages().browserMedia().at(0).positionSec, 11);
    // A slow reply while the next tick fires stays one call.
    fake.clear();
    fake.script("browserMedia", {wpt::Answer::held()});
    auto slow = pages().pollBrowserMedia();
    // Waits until the first call has really reached the engine. Without that the second poll might
    // run before there is anything in flight.
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    auto skipped = pages().pollBrowserMedia();
    // The second poll returns at once without asking, which keeps a slow engine from collecting a
    // queue of calls.
    EXPECT_TRUE(skipped.isReady());
    EXPECT_EQ(fake.count("browserMedia"), 1);
    fake.release("browserMedia", std::string("0|12|60|0|0|1"));
    ASSERT_TRUE(waitUntil([&] { return slow.isReady(); }));
    // The late answer names one page where there were two, so the smaller map proves that the held
    // reply was still taken in.
    EXPECT_EQ(pages().browserMedia().size(), 1u);

    // Interaction: asked only while a page has it; -1 clears the mark; a raced answer is dropped.
    fake.clear();
    run(pages().pollBrowserInteract());
    EXPECT_EQ(fake.count("browserInteracting"), 0);
    // Box 3 is empty in this book; the mark is kept by window number, and it is the engine's
    // answer that confirms or clears it.
    pages().toggleBrowserInteract(3);
    fake.script("browserInteracting", {wpt::Answer::of(int64_t(3))});
    run(pages().pollBrowserInteract());
    EXPECT_EQ(pages().interactWin(), 3);
    // The engine reports that no page is interacting any more, and the desk follows by dropping
    // its own mark.
    fake.script("browserInteracting", {wpt::Answer::of(int64_t(-1))});
    run(pages().pollBrowserInteract());
    EXPECT_FALSE(pages().interactWin());
    pages().toggleBrowserInteract(3);
    fake.script("browserInteracting", {wpt::Answer::held()});
    auto racing = pages().pollBrowserInteract();
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    auto second = pages().pollBrowserInteract();
    EXPECT_TRUE(second.isReady());
    // Two polls were answered above and a third is held. A fourth call would mean that the guard
    // against overlapping polls had failed.
    EXPECT_EQ(fake.count("browserInteracting"), 3) << "one call in flight";
    // The interaction moves to page 4 while the question about page 3 is still open. Applying the
    // late -1 would wrongly clear the new mark.
    pages().toggleBrowserInteract(4);
    fake.release("browserInteracting", int64_t(-1));
    ASSERT_TRUE(waitUntil([&] { return racing.isReady(); }));
    EXPECT_EQ(pages().interactWin(), 4) << "the answer was about page 3";
    // Off and on again on the same page while an answer travels: it tells of the window before.
    fake.script("browserInteracting", {wpt::Answer::held()});
    auto offAndOn = pages().pollBrowserInteract();
    ASSERT_TRUE(waitUntil([&] { return fake.heldCount() == 1; }));
    // After both toggles the window number is 4 again, the same as when the question was asked.
    // Comparing numbers is therefore not enough to recognise the stale answer; the poll has to
    // notice the switch itself.
    pages().toggleBrowserInteract(4);
    pages().toggleBrowserInteract(4);
    fake.release("browserInteracting", int64_t(-1));
    ASSERT_TRUE(waitUntil([&] { return offAndOn.isReady(); }));
    EXPECT_EQ(pages().interactWin(), 4) << "the answer came from before the switch";
}

TEST_F(WebPagesTest, TheListShowsTitlesAsTextAndThePagesMarks)
{
    open();
    // The window must be shown, because waitFor accepts a widget only once it is visible.
    screen->resize(1100, 760);
    screen->show();
    fake.script("browserTitles", {wpt::Answer::of(std::string("0|<b>Morning</b> news\n2| \nx|bad"))});
    // Boxes 0 and 2 hold pages; the video and the empty box do not count.
    EXPECT_EQ(screen->hooks().desk.browserWindowsInScene(), 2);
    pages().toggleBrowserInteract(2);
    // The task ends when the dialog closes, so it is kept and awaited on the last line of the
    // test.
    auto opening = pages().openBrowserList();
    auto* dialog = waitFor<LiveDialog>(*screen, "webPagesDialog");
    ASSERT_NE(dialog, nullptr);
    settle();
    auto rows = dialog->findChildren<QWidget*>(QStringLiteral("webPageRow"));
    ASSERT_EQ(rows.size(), 2);
    auto text = [](QWidget* row, const char* name) { return row->findChild<QLabel*>(QString::fromLatin1(name))->property("fullText").toString(); };
    EXPECT_EQ(text(rows[0], "webPageTitle"), QStringLiteral("<b>Morning</b> news"));
    // Page titles come from the web. A label left to detect the format itself would take the tags
    // for rich text and show the title in bold instead of as written.
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("webPageTitle"))->textFormat(), Qt::PlainText);
    // The box is numbered from 1 for the reader, so window 0 is "Box 1", and the address is
    // reduced to its host.
    EXPECT_EQ(text(rows[0], "webPageSubtitle"), QStringLiteral("Box 1 · news.example.org"));
    EXPECT_FALSE(text(rows[1], "webPageTitle").isEmpty()) << "an empty title shows the source label";

    // Pausing the interacting page clears the mark and disables its mute until it plays.
    fake.clear();
    // The second row is window 2, the page that has the interaction at this point.
    rows[1]->findChild<QToolButton*>(QStringLiteral("webPagePlay"))->click();
    settle();
    EXPECT_FALSE(pages().interactWin());
    // The pause is the one call sent. The mark goes on the desk's side without a separate call
    // that takes the interaction away.
    EXPECT_EQ(wpt::browserCalls(fake, {"setBrowserPaused", "setBrowserInteractive"}), (QStringList{"setBrowserPaused 2 1"}));
    // The rows are looked up again, since the list has been built anew after the click and the old
    // pointers may no longer be valid.
    rows = dialog->findChildren<QWidget*>(QStringLiteral("webPageRow"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(text(rows[1], "webPageSubtitle").endsWith(QStringLiteral(" · Paused")));
    EXPECT_EQ(rows[1]->findChild<QToolButton*>(QStringLiteral("webPagePlay"))->toolTip(), QStringLiteral("Play"));
    EXPECT_FALSE(rows[1]->findChild<QToolButton*>(QStringLiteral("webPageMute"))->isEnabled());
    EXPECT_TRUE(screen->hooks().desk.browserMarked());
    wpt::saveWebShot(*screen, "web_pages_list.png");

    // A program scene without pages: the note after the next rebuild.
    run(screen->selectScene(1));
    // The box is emptied directly in the model, which tells nobody. The rebuild on the next line
    // is what makes the open list notice.
    scene(1).windows = {std::nullopt};
    screen->pcLayout().rebuild();
    settle();
    EXPECT_NE(dialog->findChild<QLabel*>(QStringLiteral("webPagesEmpty")), nullptr);
    EXPECT_EQ(screen->hooks().desk.browserWindowsInScene(), 0);
    dialog->close(QVariant());
    ASSERT_TRUE(waitUntil([&] { return opening.isReady(); }));
}

TEST_F(WebPagesTest, ThePageSectionOffersThePlayerChoiceSizesAndProgramOnlyControls)
{
    open();
    screen->resize(1100, 760);
    screen->show();
    st().editIdx = 0;
    // The panel in a window of its own, the size sheet opens over it.
    QWidget host;
    host.resize(360, 720);
    host.show();
    // The selection must be set before the panel is constructed, so that it is built for the right
    // box. Each block below makes a panel of its own and drops it at its end, so what is checked
    // reflects the scene at that moment.
    auto panelOn = [&](int win) {
        st().selWindow = win;
        auto panel = std::make_unique<SourcePanel>(*screen, &host);
        panel->setGeometry(0, 0, 360, 720);
        panel->show();
        return panel;
    };
    // A plain address: no player choice. "Change" to a watch address: shown, on "Player".
    {
        auto panel = panelOn(0);
        // A page without a built-in player gets no mode control at all, not a disabled one.
        EXPECT_EQ(panel->findChild<ZqSegmented*>(QStringLiteral("mBrowserMode")), nullptr);
        EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("mBrowserReload"))->isEnabled());
        auto changing = WebPageSection::changeUrl(*screen, scene(0).id, 0);
        auto* dialog = waitFor<LiveDialog>(*screen, "webPageAddress");
        ASSERT_NE(dialog, nullptr);
        QLineEdit* edit = dialog->findChild<LiveDialogField*>(QStringLiteral("webPageAddressField"))->lineEdit();
        // The field starts with the address the box has now, so a small correction does not need
        // the whole text again.
        EXPECT_EQ(edit->text(), QStringLiteral("https://news.example.org/live"));
        edit->setText(QStringLiteral(" https://") + wpt::kYt + QStringLiteral("/watch?v=w9 "));
        wpt::saveWebShot(*screen, "web_page_address.png");
        // Return confirms the dialog. The address is then trimmed and rewritten, so the scene
        // holds the player form and not the typed text.
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return changing.isReady(); }));
        EXPECT_EQ(scene(0).windows[0]->browserUrl, wpt::embed(QStringLiteral("w9")));
        // The scene changes at once but the project is written later, so the stored copy is polled
        // until it agrees.
        EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[0].windows[0]->browserUrl == wpt::embed(QStringLiteral("w9")); }));
    }
    {
        auto panel = panelOn(0);
        auto* mode = panel->findChild<ZqSegmented*>(QStringLiteral("mBrowserMode"));
        ASSERT_NE(mode, nullptr);
        // False is the "Player" side of the control and true is the raw page. The tap below must
        // therefore end up as browserRaw in the box.
        EXPECT_EQ(mode->value(), QVariant(false));
        emit mode->tapped(QVariant(true));
        EXPECT_TRUE(scene(0).windows[0]->browserRaw);
    }
    // An address of another site stays as typed, even one the page host will refuse to open.
    {
        auto changing = WebPageSection::changeUrl(*screen, scene(0).id, 0);
        auto* dialog = waitFor<LiveDialog>(*screen, "webPageAddress");
        ASSERT_NE(dialog, nullptr);
        QLineEdit* edit = dialog->findChild<LiveDialogField*>(QStringLiteral("webPageAddressField"))->lineEdit();
        edit->setText(QStringLiteral("file:///etc/hostname"));
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return changing.isReady(); }));
        EXPECT_EQ(scene(0).windows[0]->browserUrl, QStringLiteral("file:///etc/hostname"));
    }
    // 1600 × 900 marks its preset; "Fit to box" keeps the size; the current preset again still pushes.
    {
        auto panel = panelOn(2);
        auto* tile = panel->findChild<ZqTile*>(QStringLiteral("mBrowserSize"));
        EXPECT_EQ(tile->subtitle(), QStringLiteral("1600 x 900"));
        emit tile->clicked();
        ZqSheet* sheet = nullptr;
        // The sheet opens over the panel's window, which is the host here, so it is searched for
        // there and not on the screen.
        ASSERT_TRUE(waitUntil([&] {
            sheet = host.findChild<ZqSheet*>();
            return sheet && sheet->isVisible();
        }));
        settle();
        QStringList marked;
        ZqTile* fit = nullptr;
        // One pass collects the titles of all marked options, which would reveal a second mark,
        // and finds the "fit" tile by its key rather than by its label.
        for (ZqTile* o : sheet->findChildren<ZqTile*>(QStringLiteral("pageSizeOption"))) {
            if (o->isSelected())
                marked << o->title();
            if (o->property("key") == QStringLiteral("fit"))
                fit = o;
        }
        EXPECT_EQ(marked, QStringList{"1600 x 900"});
        wpt::saveWebShot(host, "web_page_size_sheet.png");
        ASSERT_NE(fit, nullptr);
        emit fit->clicked();
        ASSERT_TRUE(waitUntil([&] { return scene(0).windows[2]->browserFit; }));
        // The size stays in the box while fit is on, so the numbers are still there when fit is
        // turned off.
        EXPECT_EQ(scene(0).windows[2]->browserW, 1600);
        EXPECT_EQ(scene(0).windows[2]->browserH, 900);
    }
    fake.clear();
    // Choosing a preset must also end fit, which was turned on just above. The second call picks
    // the size that is already current.
    run(WebPageSection::chooseSize(*screen, scene(0).id, 2, QStringLiteral("1280x720")));
    EXPECT_FALSE(scene(0).windows[2]->browserFit);
    run(WebPageSection::chooseSize(*screen, scene(0).id, 2, QStringLiteral("1280x720")));
    settle();
    EXPECT_TRUE(waitUntil([&] { return stored().landscape.scenes[0].windows[2]->browserW == 1280; }));
    // The custom size dialog: a refused size changes nothing, an allowed one is taken.
    for (const auto& [w, taken] : {std::pair<const char*, bool>{"3841", false}, {"3840", true}}) {
        auto choosing = WebPageSection::chooseSize(*screen, scene(0).id, 2, QStringLiteral("custom"));
        auto* dialog = waitFor<LiveDialog>(*screen, "webPageSize");
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<LiveDialogField*>(QStringLiteral("webPageWidth"))->lineEdit()->setText(QString::fromLatin1(w));
        // The height stays at its upper limit in both rounds, so the width alone decides whether
        // the size is accepted.
        dialog->findChild<LiveDialogField*>(QStringLiteral("webPageHeight"))->lineEdit()->setText(QStringLiteral("2160"));
        if (taken)
            wpt::saveWebShot(*screen, "web_page_custom_size.png");
        // The last action is the one that confirms. It closes the dialog for a refused size too,
        // so the task ends in both rounds.
        qobject_cast<QAbstractButton*>(dialog->actions().back())->click();
        ASSERT_TRUE(waitUntil([&] { return choosing.isReady(); }));
        // After the refused 3841 the width is still the 1280 chosen before; then 3840, the largest
        // allowed, replaces it.
        EXPECT_EQ(scene(0).windows[2]->browserW, taken ? 3840 : 1280) << w;
    }
    // Off the program scene "Reload" and "Interact" are disabled; 1000 × 600 is a custom size.
    st().editIdx = 1;
    {
        auto panel = panelOn(0);
        // Scene 1 is being edited while scene 0 is still the program. These two controls act on
        // the page that the engine is running, and this one is not on the program.
        EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("mBrowserReload"))->isEnabled());
        EXPECT_FALSE(panel->findChild<ZqSwitchRow*>(QStringLiteral("mBrowserInteract"))->isEnabled());
        EXPECT_EQ(panel->findChild<ZqTile*>(QStringLiteral("mBrowserSize"))->subtitle(), QStringLiteral("1000 x 600"));
        EXPECT_EQ(WebPages::currentSizeChoice(*scene(1).windows[0]), QStringLiteral("custom"));
    }
    // Back to the program scene, so that the picture shows the section of a page with its controls
    // available.
    st().editIdx = 0;
    {
        auto panel = panelOn(2);
        wpt::saveWebShot(*panel, "web_page_section.png");
    }
}

TEST_F(WebPagesTest, TheBarsShowWhatThePagesAndVideosReportAndASeekHoldsItsPlace)
{
    open();
    // The clock rounds to the nearest second: 3599.6 becomes 3600 and so 1:00:00, while 65.4
    // becomes 65. Negative times show as zero.
    EXPECT_EQ(PlayerBars::clock(3599.6), QStringLiteral("1:00:00"));
    EXPECT_EQ(PlayerBars::clock(65.4), QStringLiteral("1:05"));
    EXPECT_EQ(PlayerBars::clock(-3), QStringLiteral("0:00"));
    // Unlike clock, fmtMs cuts off the rest of a second, so 3599999 stays 59:59. It has no hours
    // either: 3725 seconds are shown as 62:05.
    EXPECT_EQ(PlayerBars::fmtMs(3599999), QStringLiteral("59:59"));
    EXPECT_EQ(PlayerBars::fmtMs(3725000), QStringLiteral("62:05"));

    // Box 9 lies beyond the scene's four boxes: no bar.
    fake.script("browserMedia", {wpt::Answer::of(std::string("0|30|0.5|0|0|0.001\n2|10|100|1|0|0.002\n3|0|0|0|1|1\n9|1|2|0|0|1"))});
    run(pages().pollBrowserMedia());
    // Windows 0, 2 and 3 lie within the scene's four boxes and get bars. Window 3 gets one
    // although its box is empty, because the engine reports a page for it.
    EXPECT_EQ(bars().playerBarWins(), (std::vector<int>{0, 2, 3}));
    QWidget host;
    host.resize(640, 140);
    auto* column = new QVBoxLayout(&host);
    std::map<int, QWidget*> bar;
    for (int w : bars().playerBarWins())
        column->addWidget(bar[w] = bars().playerBar(w, &host));
    host.show();
    auto seekOf = [&](int w) { return bar[w]->findChild<QSlider*>(QStringLiteral("webBarSeek")); };
    auto timeOf = [&](int w) { return bar[w]->findChild<QLabel*>(QStringLiteral("webBarTime"))->text(); };
    auto mutedOf = [&](int w) { return bar[w]->findChild<QLabel*>(QStringLiteral("webBarSpeaker"))->property("muted").toBool(); };
    // The page reports a length of half a second at position 30. That is no length one could seek
    // in, so the slider is off and rests at 0.
    EXPECT_FALSE(seekOf(0)->isEnabled());
    EXPECT_EQ(seekOf(0)->value(), 0);
    // A live page has no end to seek towards, so its slider is off and the word "Live" replaces
    // the times.
    EXPECT_FALSE(seekOf(3)->isEnabled());
    EXPECT_EQ(timeOf(3), QStringLiteral("Live"));
    EXPECT_TRUE(seekOf(2)->isEnabled());
    // Position 10 and length 100, both in seconds, give 0:10 and 1:40.
    EXPECT_EQ(timeOf(2), QStringLiteral("0:10 / 1:40"));
    // A volume of 0.001 already counts as muted, while 0.002 on the next bar does not.
    EXPECT_TRUE(mutedOf(0));
    EXPECT_FALSE(mutedOf(2));

    // Play on a paused page asks it to play; a drag sends the seek on release only; a new poll repaints.
    fake.clear();
    bar[2]->findChild<QToolButton*>(QStringLiteral("webBarPlay"))->click();
    // Holding the slider down and moving its position imitates a drag. The time label follows at
    // 50000 ms, but nothing may be sent until the slider is let go.
    seekOf(2)->setSliderDown(true);
    seekOf(2)->setSliderPosition(50000);
    EXPECT_EQ(timeOf(2), QStringLiteral("0:50 / 1:40"));
    EXPECT_EQ(fake.count("browserSeek"), 0);
    seekOf(2)->setSliderDown(false);
    settle();
    EXPECT_EQ(fake.count("browserSeek"), 1);
    // The page was reported as paused, so its button asks for play. The flag is read from the last
    // such call.
    EXPECT_TRUE(wpt::argOn(fake.lastArgs("browserPlay"), "on"));
    fake.script("browserMedia", {wpt::Answer::of(std::string("0|30|0.5|0|0|0.001\n2|51|100|0|0|0.002\n3|0|0|0|1|1"))});
    run(pages().pollBrowserMedia());
    EXPECT_EQ(timeOf(2), QStringLiteral("0:51 / 1:40"));
    // Setting the slider from a poll must not pass for a move by the user. Otherwise each poll
    // would send a seek back to the page, and the count below would grow.
    EXPECT_EQ(seekOf(2)->value(), 51000) << "a poll's value sends nothing back";
    EXPECT_EQ(fake.count("browserSeek"), 1);
    wpt::saveWebShot(host, "web_player_bars.png");

    // Scrub bars: one video box, no badge; three boxes, badges 1 2 3; a seek pauses a playing box first.
    st().onAir = true;
    VideoBoxes& videos = *VideoBoxes::of(screen.get());
    // The first number is the position and the second the length, both in milliseconds. The checks
    // on box positions below rest on these two.
    fake.script("windowStatus", {wpt::Answer::of(std::string("1000,10000,false,true"))});
    run(videos.pollSourceStatus());
    // Made without a parent, so the unique pointer is its owner and deletes it.
    std::unique_ptr<QWidget> scrubs(bars().videoScrubBars(nullptr));
    EXPECT_EQ(scrubs->findChildren<QWidget*>(QStringLiteral("videoScrubBar")).size(), 1);
    // With a single video there is nothing to tell apart, so no number is shown.
    EXPECT_EQ(scrubs->findChild<QLabel*>(QStringLiteral("scrubBadge")), nullptr);
    LiveSource v(LiveSourceType::video);
    v.addClips({"/c/b.mp4"});
    // With these two the videos are boxes 0, 1 and 3. The bars made earlier are kept, and the next
    // poll has to bring them up to the new number of boxes.
    scene(0).windows[0] = v;
    scene(0).windows[3] = v;
    run(videos.pollSourceStatus());
    settle();
    QStringList badges;
    for (QLabel* b : scrubs->findChildren<QLabel*>(QStringLiteral("scrubBadge")))
        badges << b->text();
    // The badges count the bars, not the boxes: the video in box 3 is the third bar and shows 3,
    // where its box number would be 4.
    EXPECT_EQ(badges, (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(scrubs->property("deskOwnHeight").toBool()) << "the desk leaves the column its height";
    EXPECT_GE(scrubs->sizeHint().height(), 3 * 32) << "every bar has its row";
    fake.clear();
    bars().seekTo(1, 0.5);
    bars().seekTo(1, 0.25);
    settle();
    std::vector<std::string> sent;
    for (const std::string& m : fake.methods())
        if (m == "setWindowPaused" || m == "seekWindow")
            sent.push_back(m);
    // The first seek finds box 1 playing and pauses it before moving. The second finds it already
    // paused, so the pause is not sent again.
    EXPECT_EQ(sent, (std::vector<std::string>{"setWindowPaused", "seekWindow", "seekWindow"}));
    // A quarter of the 10000 ms length is 2500, the target of the second seek.
    EXPECT_EQ(videos.videoPosMs().at(1), 2500);
    fake.script("windowStatus", {wpt::Answer::of(std::string("9000,10000,false,true"))});
    run(videos.pollSourceStatus());
    // The engine may still report the place from before the seek. Taking that in would make the
    // bar jump back, so the sought place is held for box 1 while box 0, which was not moved,
    // follows the poll to 9000.
    EXPECT_EQ(videos.videoPosMs().at(1), 2500) << "held against the poll";
    EXPECT_EQ(videos.videoPosMs().at(0), 9000);
    settle();
    // The bars follow the order of the boxes, so index 1 is the bar of box 1.
    auto* box1 = scrubs->findChildren<QWidget*>(QStringLiteral("videoScrubBar"))[1];
    // The 2500 ms are cut to whole seconds, not rounded to 0:03.
    EXPECT_EQ(box1->findChild<QLabel*>(QStringLiteral("scrubElapsed"))->text(), QStringLiteral("0:02"));
    // The seek paused the box, so its button now offers to play it.
    EXPECT_EQ(box1->findChild<QToolButton*>(QStringLiteral("scrubPlay"))->toolTip(), QStringLiteral("Play"));
    scrubs->resize(640, 100);
    scrubs->show();
    wpt::saveWebShot(*scrubs, "web_scrub_bars.png");
}

// On air the polls refresh every scrub bar a few times a second for hours: each play
// button keeps one icon per state, where a new icon on every refresh left a new scaled copy
// in the pixmap cache each time (the desk's memory crept up all show long).
TEST_F(WebPagesTest, AScrubBarKeepsOnePlayIconPerStateOverAShowOfPolls)
{
    open();
    st().onAir = true;
    VideoBoxes& videos = *VideoBoxes::of(screen.get());
    fake.script("windowStatus", {wpt::Answer::of(std::string("0,10000,false,true"))});
    run(videos.pollSourceStatus());
    std::unique_ptr<QWidget> scrubs(bars().videoScrubBars(nullptr));
    auto* play = scrubs->findChild<QToolButton*>(QStringLiteral("scrubPlay"));
    ASSERT_TRUE(play);
    // Copies of one icon share this key, while an icon built anew gets another. The key therefore
    // shows whether a refresh reused the icon or replaced it.
    const qint64 playing = play->icon().cacheKey();
    // Asking the bars for the same state, size and colour gives the very same icon, so the button
    // takes it from a shared store and does not make its own.
    EXPECT_EQ(playing, bars().playIcon(false, play->iconSize().width(), QColor::fromRgba(ZqColors::of(play).text)).cacheKey());
    std::set<qint64> shown;
    for (int poll = 1; poll <= 300; ++poll) {
        // The box is paused at poll 100 and plays again from poll 200, which makes the button go
        // through both states and back.
        if (poll == 100 || poll == 200)
            scene(0).windows[1]->paused = poll == 100;
        // The position changes on every round, so the bar has something new to show each time and
        // a refresh cannot be skipped as unchanged.
        fake.script("windowStatus", {wpt::Answer::of(std::to_string(poll * 33) + ",10000,false,true")});
        run(videos.pollSourceStatus());
        shown.insert(play->icon().cacheKey());
    }
    // The last poll sent 300 x 33 = 9900, which shows that the loop reached the bar to its end.
    EXPECT_EQ(videos.videoPosMs().at(1), 9900) << "every poll moved the bar";
    EXPECT_EQ(shown.size(), 2u) << "one icon for playing, one for paused";
    // After the pause the button must return to the first icon, not to a fresh one that merely
    // looks the same.
    EXPECT_EQ(play->icon().cacheKey(), playing);
    EXPECT_EQ(play->toolTip(), QStringLiteral("Pause"));
}

// The scrub bars lie on the desk's own ground: the slider's track beyond the handle, the
// handle and the play button's glyph must stand out from it (3:1) in both looks. The web
// bars' white track and handle, made for their dark strip, vanished on the light desk, and
// the style's dark play icon on the dark one.
TEST_F(WebPagesTest, AScrubBarsTrackHandleAndPlayButtonStandOutOnTheDeskInEitherLook)
{
    open();
    st().onAir = true;
    VideoBoxes& videos = *VideoBoxes::of(screen.get());
    fake.script("windowStatus", {wpt::Answer::of(std::string("5000,10000,true,true"))});
    run(videos.pollSourceStatus());
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        QCoro::waitFor(LiveAppearance::instance().setMode(mode));
        const char* look = mode == ThemeMode::dark ? "dark" : "light";
        QWidget host;
        // The host paints the desk's background colour itself, because the picture is taken of the
        // host and its children and would otherwise not contain the ground that the colours are
        // measured against.
        host.setAttribute(Qt::WA_StyledBackground);
        host.setStyleSheet(QStringLiteral("background:%1;").arg(QColor::fromRgba(ZqColors::of(&host).bg).name()));
        auto* column = new QVBoxLayout(&host);
        column->addWidget(bars().videoScrubBars(&host));
        host.resize(640, 40);
        host.show();
        settle();
        auto* slider = host.findChild<QSlider*>(QStringLiteral("scrubSlider"));
        ASSERT_NE(slider, nullptr) << look;
        // 5000 of 10000 ms puts the slider in the middle at 500. The point measured at nine tenths
        // of the width is then surely track beyond the handle.
        ASSERT_EQ(slider->value(), 500) << look;
        const QImage shot = host.grab().toImage();
        const QColor ground = QColor::fromRgba(ZqColors::of(&host).bg);
        // All points are mapped into the host, since the picture was taken of the host and not of
        // the slider.
        const int y = slider->mapTo(&host, QPoint(0, slider->height() / 2)).y();
        const QColor track = shot.pixelColor(slider->mapTo(&host, QPoint(slider->width() * 9 / 10, 0)).x(), y);
        // The handle's place is worked out for the current value, so the sample hits the handle
        // even when its size changes.
        const QRect handle = testsupport::sliderHandle(slider, slider->value());
        const QColor knob = shot.pixelColor(slider->mapTo(&host, handle.center()));
        EXPECT_GE(AppTheme::contrast(ground, track), 3.0) << "track in " << look;
        EXPECT_GE(AppTheme::contrast(ground, knob), 3.0) << "handle in " << look;
        // The play button's glyph: its strongest pixel against the ground.
        auto* play = host.findChild<QToolButton*>(QStringLiteral("scrubPlay"));
        ASSERT_NE(play, nullptr) << look;
        const QRect button(play->mapTo(&host, QPoint()), play->size());
        // One is the contrast of a colour with itself, the lowest possible value, so any pixel
        // that differs from the ground raises it.
        double glyph = 1;
        // The whole button is scanned for its strongest pixel, so the check does not depend on the
        // shape of the glyph. A QRect's right and bottom are its last pixels, hence the inclusive
        // limits.
        for (int x = button.left(); x <= button.right(); ++x)
            for (int yy = button.top(); yy <= button.bottom(); ++yy)
                glyph = std::max(glyph, AppTheme::contrast(ground, shot.pixelColor(x, yy)));
        EXPECT_GE(glyph, 3.0) << "play button in " << look;
    }
    // The appearance is a shared object that outlives the test, and the loop leaves it dark.
    // Without the reset the next test would start with that look.
    LiveAppearance::instance().resetForTesting();
}

TEST_F(WebPagesTest, EveryRoadIntoABoxAsksTheWebPageDialogAndStoresThePlayerAddress)
{
    open();
    QWidget host;
    host.resize(1280, 800);
    // The screen becomes a child of a local widget although the fixture's unique pointer owns it.
    // It has to be released again on the last line, before the host is destroyed, because Qt
    // deletes children with their parent.
    screen->setParent(&host);
    screen->resize(1280, 800);
    host.show();
    // The clicks further down go through real windows, so the host has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    st().desk.studioMode = true;
    st().editIdx = 0;
    screen->pcLayout().undoScope();
    SourcePicker& picker = *SourcePicker::of(screen.get());
    // An ASSERT in here ends the lambda alone. The callers notice a failed click by the address
    // dialog not appearing.
    const auto clickWebPageTile = [&] {
        auto* dialog = static_cast<SourcePickerDialog*>(picker.dialog());
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        SourcePickerTile* web = dialog->tile(QStringLiteral("Web page"));
        ASSERT_NE(web, nullptr);
        // The tile may lie below the visible part of the picker. A click at its place would then
        // hit something else, so it is scrolled into view and the layout is given time to settle.
        dialog->body()->ensureWidgetVisible(web);
        settle();
        // The click goes to the window and not straight to the tile, so Qt finds the target itself
        // and a widget lying over the tile would be noticed.
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, {}, web->mapTo(dialog, web->rect().center()));
    };
    // Gives null when the dialog does not come up in time, which the callers assert on before they
    // type.
    const auto addressField = [&]() -> QLineEdit* {
        auto* dialog = waitFor<LiveDialog>(host, "webPageAddress");
        if (!dialog)
            return nullptr;
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("liveDialogTitle"))->text(), QStringLiteral("Web page"));
        return dialog->findChild<LiveDialogField*>(QStringLiteral("webPageAddressField"))->lineEdit();
    };

    // Add source without a box: the new box's dialog starts at "https://"; the rest is typed
    // and "Use page" pressed. A watch link with a start time becomes the player address.
    const std::size_t before = scene(0).windows.size();
    // The index -1 stands for no box, so the picker has to append a new one rather than fill an
    // existing one.
    picker.open(-1, false);
    clickWebPageTile();
    QLineEdit* edit = addressField();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("https://"));
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    // The cursor goes to the end so that the typed text follows the scheme already in the field.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral("www.") + wpt::kYt + QStringLiteral("/watch?v=w9&t=45"));
    // The search through the engine calls below must not find scenes sent before the button was
    // pressed.
    fake.clear();
    testsupport::clickOn(testsupport::shownButton(edit->window(), QStringLiteral("Use page")));
    const QString player = wpt::embed(QStringLiteral("w9"), QStringLiteral("&start=45"));
    // The list can grow before the box is filled, so both are waited for. The new box sits at the
    // old length, which is its index from here on.
    ASSERT_TRUE(waitUntil([&] { return scene(0).windows.size() == before + 1 && scene(0).windows.back().has_value(); }));
    const std::size_t added = before;
    EXPECT_EQ(scene(0).windows[added]->type, LiveSourceType::browser);
    EXPECT_EQ(scene(0).windows[added]->browserUrl, player);
    // The size is checked before the index, because the project read back may still be the one
    // with four boxes.
    EXPECT_TRUE(waitUntil([&] {
        const SceneBook book = stored();
        return book.landscape.scenes[0].windows.size() > added && book.landscape.scenes[0].windows[added]
               && book.landscape.scenes[0].windows[added]->browserUrl == player;
    }));
    // All recorded calls are searched, not just the last, as other scene updates may follow the
    // one with the new address.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& call : fake.calls)
            if (call.method == "setScene" && wpt::sceneText(call.args).contains(QStringLiteral("\"browserUrl\":\"") + player))
                return true;
        return false;
    })) << "the engine gets the player address";
    // The box now offers the player choice.
    {
        // The new box is selected before the panel is made, since the panel is built for the
        // selected box.
        st().selWindow = int(added);
        SourcePanel panel(*screen, nullptr);
        EXPECT_NE(panel.findChild<ZqSegmented*>(QStringLiteral("mBrowserMode")), nullptr);
    }

    // The scene panel's box row of a web page box asks again from its current address.
    settle();
    auto* row = screen->findChild<ZqTile*>(QStringLiteral("msSrcBox.0"));
    ASSERT_NE(row, nullptr);
    testsupport::clickOn(row);
    clickWebPageTile();
    edit = addressField();
    ASSERT_NE(edit, nullptr);
    // An existing page opens with its own address, where the new box above started with the bare
    // scheme.
    EXPECT_EQ(edit->text(), QStringLiteral("https://news.example.org/live"));
    // The short link is typed without a scheme over the old address, and its 1m30s must arrive as
    // a start of 90 seconds.
    ASSERT_TRUE(testsupport::typeAndReturn(edit, wpt::kYtShort + QStringLiteral("/abc?t=1m30s")));
    const QString shortPlayer = wpt::embed(QStringLiteral("abc"), QStringLiteral("&start=90"));
    EXPECT_TRUE(waitUntil([&] { return scene(0).windows[0]->browserUrl == shortPlayer; }))
        << scene(0).windows[0]->browserUrl.value_or(QString()).toStdString();
    // Takes the screen out of the host, which is destroyed at the end of this function, so that
    // the fixture remains the one to delete it.
    screen->setParent(nullptr);
}
