// A web page box with the real program engine and page host, on a page served from
// 127.0.0.1: its title reaches the Web pages list, the player state of the page's video
// reaches the player bar, and the bar's pause, seek and volume reach the page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <QProcess>

#include <xcb/xcb.h>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/desk/desk_aspect_box.h"
#include "app/screens/live_studio/sources/player_bars.h"
#include "app/screens/live_studio/sources/web_page_list.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "engine_qt/embedding.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "native/live/web/live_cef_source_win.h"
#include "native/live/web/live_player_page.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/ffmpeg_tool.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

const char* const kTitledPage = R"(<html><head><title>Harbour camera</title></head>
<body style="margin:0;background:#223">harbour</body></html>)";

// A stand-in for a video site's embed player around a real looping video: it reports the
// video's own state to the player page and carries out its commands on the video.
const char* const kVideoEmbed = R"(<html><body style="margin:0;background:#000">
<video id="v" src="/clip.webm" autoplay muted loop playsinline style="width:100%;height:100%"></video><script>
var v = document.getElementById('v');
function report() {
  window.parent.postMessage(JSON.stringify({event: 'infoDelivery', info: {currentTime: v.currentTime,
    duration: isFinite(v.duration) ? v.duration : 0, playerState: v.paused ? 2 : 1,
    volume: Math.round(v.volume * 100)}}), '*');
}
window.addEventListener('message', function (e) {
  if (e.source !== window.parent) return;
  var m = JSON.parse(e.data);
  if (m.event === 'command') {
    if (m.func === 'pauseVideo') v.pause();
    if (m.func === 'playVideo') v.play();
    if (m.func === 'seekTo') v.currentTime = m.args[0];
    if (m.func === 'setVolume') v.volume = m.args[0] / 100;
  }
  report();
});
setInterval(report, 200);
</script></body></html>)";

// The page's own window on the display, found by its title; "" when there is none.
QString pageWindow()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Browser source$")});
    search.waitForFinished(10000);
    return QString::fromUtf8(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// What a window manager's close box does: asks the window to close.
void askToClose(const QString& window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xcb_window_t(window.toULong());
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, ev.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    xcb_disconnect(c);
}

class WebPagesOnTheEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarnwicklive::LiveCefSourceWin::useHelperPath(testsupport::builtProgram(REAL_BROWSER_HELPER));
        plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        ASSERT_TRUE(plugins.program);
        LiveStreamService::forgetLayers();
    }
    void TearDown() override
    {
        tarnwicklive::playerpage::useSiteNames({});
        screen.reset();
        run(LiveStreamService::stopLive());
        embedding.shutdown();
    }
    // The server plays the video site: its embed player page and a 20 s clip, with the
    // engine's player page pointed at it.
    void serveThePlayer()
    {
        const QString clip = home.path("clip.webm");
        ASSERT_TRUE(testsupport::ffmpeg({"-y", "-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-t", "20", "-c:v", "libvpx-vp9",
                                         "-b:v", "200k", "-deadline", "realtime", clip}));
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(server.start());
        server.on("GET", "/embed/vid1", testsupport::FakeResponse::text(kVideoEmbed, 200, "text/html"));
        server.on("GET", "/clip.webm", testsupport::FakeResponse::bytes(file.readAll().toStdString(), "video/webm"));
        // The video site's host is this server: the engine wraps its embed player in its player page.
        tarnwicklive::PlayerSiteNames names;
        names.youtube = "127.0.0.1:" + std::to_string(server.port());
        names.youtubeNoCookie = "";
        names.facebook = "";
        names.scheme = "http";
        tarnwicklive::playerpage::useSiteNames(names);
    }
    // The media state of the player box (window `win`) once `ok` holds for it, polled as the
    // studio's timer does.
    bool mediaWithin(const std::function<bool(const BrowserMedia&)>& ok, int ms = 60000, int win = 1)
    {
        WebPages& pages = *WebPages::of(screen.get());
        return waitUntil(
            [&] {
                run(pages.pollBrowserMedia());
                const auto it = pages.browserMedia().find(win);
                return it != pages.browserMedia().end() && ok(it->second);
            },
            ms);
    }

    testsupport::IsolatedHome home;
    testsupport::FakeBackend server;
    engine_qt::Embedding embedding;
    tarnwicklive::LiveStreamPlugin::Registered plugins;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace

TEST_F(WebPagesOnTheEngine, APagesTitleAndPlayerReachTheDeskAndTheBarsCommandsReachThePage)
{
    ASSERT_NO_FATAL_FAILURE(serveThePlayer());
    server.on("GET", "/page.html", testsupport::FakeResponse::text(kTitledPage, 200, "text/html"));

    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Studio"));
    LiveSource page(LiveSourceType::browser);
    page.browserUrl = QString::fromStdString(server.baseUrl()) + QStringLiteral("/page.html");
    page.browserW = 640;
    page.browserH = 360;
    LiveSource player(LiveSourceType::browser);
    player.browserUrl = QString::fromStdString(server.baseUrl()) + QStringLiteral("/embed/vid1");
    player.browserW = 640;
    player.browserH = 360;
    SceneRect left, right;
    left.w = right.w = 0.5;
    left.h = right.h = 1;
    right.x = 0.5;
    studio.customRects = std::vector<SceneRect>{left, right};
    studio.windows = {page, player};
    book.landscape = LiveScenes({studio}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Pages"), book.encode()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
    ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();
    WebPages& pages = *WebPages::of(screen.get());
    PlayerBars& bars = *PlayerBars::of(screen.get());

    // The page's title, as the list shows it.
    std::map<int, QString> titles;
    ASSERT_TRUE(waitUntil(
        [&] {
            titles = run(LiveStreamService::browserTitles());
            return titles.count(0) && titles.at(0) == QStringLiteral("Harbour camera");
        },
        120000));
    WebPageList list(pages, titles);
    const auto* title = list.findChild<QLabel*>(QStringLiteral("webPageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->property("fullText").toString(), QStringLiteral("Harbour camera"));

    // The video plays: its position moves on between two polls.
    ASSERT_TRUE(mediaWithin([](const BrowserMedia& m) { return m.durationSec > 10 && m.positionSec > 0.5 && !m.paused; }, 120000));
    const double before = pages.browserMedia().at(1).positionSec;
    EXPECT_TRUE(mediaWithin([&](const BrowserMedia& m) { return m.positionSec > before + 0.3; }));
    ASSERT_EQ(bars.playerBarWins(), std::vector<int>{1});

    QWidget host;
    auto* column = new QVBoxLayout(&host);
    QWidget* bar = bars.playerBar(1, &host);
    column->addWidget(bar);
    host.resize(640, 40);
    host.show();
    // Pause from the bar.
    bar->findChild<QToolButton*>(QStringLiteral("webBarPlay"))->click();
    EXPECT_TRUE(mediaWithin([](const BrowserMedia& m) { return m.paused; }));
    // Seek to 12 s on release of the slider.
    auto* seek = bar->findChild<QSlider*>(QStringLiteral("webBarSeek"));
    ASSERT_TRUE(seek->isEnabled());
    seek->setSliderDown(true);
    seek->setSliderPosition(12000);
    seek->setSliderDown(false);
    EXPECT_TRUE(mediaWithin([](const BrowserMedia& m) { return std::abs(m.positionSec - 12) < 0.6; }))
        << pages.browserMedia().at(1).positionSec;
    // Volume follows the slider while it moves.
    auto* volume = bar->findChild<QSlider*>(QStringLiteral("webBarVolume"));
    volume->setSliderDown(true);
    volume->setSliderPosition(250);
    volume->setSliderDown(false);
    EXPECT_TRUE(mediaWithin([](const BrowserMedia& m) { return std::abs(m.volume - 0.25) < 0.01; }))
        << pages.browserMedia().at(1).volume;

    // "Interact" opens the page's own window; closed as a user would, the next poll turns it off.
    pages.toggleBrowserInteract(1);
    QString window;
    ASSERT_TRUE(waitUntil([&] { return !(window = pageWindow()).isEmpty(); }, 30000));
    int tries = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            // A first request can come before the window takes part in the protocol.
            if (tries++ % 20 == 0)
                askToClose(window);
            run(pages.pollBrowserInteract());
            return !pages.interactWin();
        },
        30000));
    EXPECT_TRUE(waitUntil([&] { return pageWindow().isEmpty(); }, 20000));
}

// Outside studio mode the desk's program picture carries a player bar for a page that plays
// media, right under the picture and as wide as it, in the landscape desk and in the portrait
// one; its play button and seek slider work the page under the operator's hand.
TEST_F(WebPagesOnTheEngine, TheDesksProgramPictureCarriesThePlayerBarOfAPlayingPage)
{
    ASSERT_NO_FATAL_FAILURE(serveThePlayer());
    run(SettingsService::write(QStringLiteral("live_studio_prefs"), QStringLiteral("{\"studio\":false}")));

    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Studio"));
    LiveSource player(LiveSourceType::browser);
    player.browserUrl = QString::fromStdString(server.baseUrl()) + QStringLiteral("/embed/vid1");
    player.browserW = 640;
    player.browserH = 360;
    studio.windows = {player};
    book.landscape = LiveScenes({studio}, 0);
    const LiveProject project = run(LiveProjectService::create(QStringLiteral("Bars"), book.encode()));
    screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    screen->resize(1400, 900);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->opened(); }, 60000));
    ASSERT_TRUE(screen->state().previewOn) << LiveStreamService::lastStartError.value_or(QString()).toStdString();
    ASSERT_FALSE(screen->state().desk.studioMode);
    WebPages& pages = *WebPages::of(screen.get());
    ASSERT_TRUE(mediaWithin([](const BrowserMedia& m) { return m.durationSec > 10 && !m.paused; }, 120000, 0));

    // The shown bar of window 0 under the desk, or null.
    const auto shownBar = [&]() -> QWidget* {
        for (QWidget* bar : screen->findChildren<QWidget*>(QStringLiteral("webPlayerBar")))
            if (bar->isVisible() && bar->property("win").toInt() == 0 && bar->findChild<QToolButton*>(QStringLiteral("webBarPlay")))
                return bar;
        return nullptr;
    };
    const auto globalRect = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    QWidget* bar = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bar = shownBar()) != nullptr; }, 20000)) << "no player bar on the desk";
    EXPECT_EQ(bar->height(), PlayerBars::kBarHeight);
    auto* box = qobject_cast<DeskAspectBox*>(bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr);
    for (QWidget* up = bar; up && !box; up = up->parentWidget())
        box = qobject_cast<DeskAspectBox*>(up);
    ASSERT_NE(box, nullptr) << "the bar is not under the program picture";
    const QRect picture = globalRect(box->content());
    const QRect placed = globalRect(bar);
    EXPECT_EQ(placed.top(), picture.bottom() + 1);
    EXPECT_EQ(placed.left(), picture.left());
    EXPECT_EQ(placed.width(), picture.width());

    // Pause with a click on the bar's button.
    QTest::mouseClick(bar->findChild<QToolButton*>(QStringLiteral("webBarPlay")), Qt::LeftButton);
    EXPECT_TRUE(mediaWithin([](const BrowserMedia& m) { return m.paused; }, 60000, 0));
    // Drag the seek handle to 12 s: the page is sought on release.
    ASSERT_TRUE(waitUntil([&] { return (bar = shownBar()) != nullptr; }, 5000));
    auto* seek = bar->findChild<QSlider*>(QStringLiteral("webBarSeek"));
    ASSERT_TRUE(seek->isEnabled());
    ASSERT_TRUE(testsupport::dragSliderThrough(seek, {6000, 12000}));
    EXPECT_TRUE(mediaWithin([](const BrowserMedia& m) { return std::abs(m.positionSec - 12) < 0.6; }, 60000, 0))
        << pages.browserMedia().at(0).positionSec;

    // The portrait desk: the bar stands under its preview.
    screen->resize(700, 1100);
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("deskPortrait")) != nullptr; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return (bar = shownBar()) != nullptr; }, 10000)) << "no player bar on the portrait desk";
    QWidget* preview = nullptr;
    for (QWidget* w : screen->findChildren<QWidget*>())
        if (w->isVisible() && w->property("deskSlot").toString() == QLatin1String("portraitPreview"))
            preview = w;
    ASSERT_NE(preview, nullptr);
    EXPECT_GE(globalRect(bar).top(), globalRect(preview).bottom());
    // Under the picture alone, not under the tool rail beside it.
    EXPECT_EQ(globalRect(bar).left(), globalRect(preview).left());
    EXPECT_EQ(globalRect(bar).right(), globalRect(preview).right());
    QTest::mouseClick(bar->findChild<QToolButton*>(QStringLiteral("webBarPlay")), Qt::LeftButton);
    EXPECT_TRUE(mediaWithin([](const BrowserMedia& m) { return !m.paused; }, 60000, 0));
}
