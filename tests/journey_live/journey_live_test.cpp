// A live show from sign-in to the reopened project, as a reporter makes it, on the real
// widgets and the real program engine against the stand-in backend: each stage hands its
// studio to the next and leaves pictures in <build>/journey_live.
#include "journey_fixture.h"

#include <QAbstractButton>
#include "engine_qt/texture_view.h"
#include <QDirIterator>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QElapsedTimer>
#include <QProcess>
#include <QPointer>
#include <QRegularExpression>

#include <csignal>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

#include "app/models/live/live_source.h"
#include "app/models/live/live_preset_set.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_recordings_screen.h"
#include "app/screens/video_call_screen/video_call_screen.h"
#include "app/screens/live_studio/desk/desk_monitors.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/go_live_sheet.h"
#include "app/screens/live_studio/output/live_go_live.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/multistream.h"
#include "app/screens/live_studio/output/pc_multistream.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/screens/live_studio/frames/layout_maker_tile.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/screens/live_studio/scenes/scene_tile.h"
#include "app/screens/live_studio/scenes/scenes_panel.h"
#include "app/screens/live_studio/sources/source_picker_dialog.h"
#include "app/screens/live_studio/sources/source_picker_tile.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/live_dialog_field.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/services/app_trust_overrides.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_recording_files.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/video_call_service.h"
#include "native/live/engine/live_engine_win.h"
#include "native/live/guests/gst/lib_webrtc_transport.h"
#include "native/live/guests/gst/live_gst_plugins.h"
#include "native/live/plugin/live_stream_plugin.h"
#include "native/live/web/live_cef_source_win.h"
#include "support/fake_backend.h"
#include "support/frame_index.h"
#include "support/loopback_rtmp.h"
#include "support/spawned_process.h"

using namespace journey;
using Field = GoLiveSheet::Field;

namespace {

// The key the journey streams with: it must never reach a log line.
const QString kLiveKey = QStringLiteral("jrnyLiveKey4711");
constexpr const char* kKillChildVariable = "TARNWICK_JOURNEY_LIVE_CHILD_DIR";
// Where the first run keeps its media: the studio it starts and kills records its picture.
constexpr const char* kKillChildMediaVariable = "TARNWICK_JOURNEY_LIVE_CHILD_MEDIA";
constexpr int kStudioMs = 120000;
// A second of a recording's packets: 30 pictures and 47 blocks of sound.
constexpr int64_t kPicturesASecond = 30;
constexpr int64_t kWriterBacklogPackets = 77;
// How long a listener that stays on air may go without receiving while another drops.
constexpr int kKeptListenerMs = 5000;

const char* const kJourneyPage = R"(<html><head><title>Harbour desk</title></head>
<body style="margin:0;background:#1d3557;color:#f1faee;font:64px sans-serif">Harbour live</body></html>)";

struct LiveJourneyMedia {
    QStringList clips; // two 6 s clips with sound, their frame numbers burnt in
    QString picture;   // 1280 x 720 PNG
};

// The clips' frame numbers lie in a row of blocks (testsupport::FrameIndex) along their
// top edge, inside the part of the 640 x 360 clip that the left box of "Side by side" (the
// canvas's left half, 640 x 720) shows: the clip fills it twice its size, cut to its
// middle 320 pixels.
constexpr int kIndexBlock = 24;
constexpr int kIndexClipX = 160;
// A received clip may stand still on one picture for two seconds at most (a frozen one
// stands for the whole stream), and at least one frame in four brings a new picture: on
// two loaded cores the program repeated up to half of its slots (172 new pictures in 408
// frames, the engine counting 229 repeated), and held the playlist's first picture for
// up to 37 frames as the show went live.
constexpr int kLongestHoldFrames = 60;
constexpr int kNewPictureShare = 4;
const QRect kIndexRowInProgram(0, 0, testsupport::FrameIndex::kBits * kIndexBlock * 2, kIndexBlock * 2);

LiveJourneyMedia liveJourneyMediaIn(const QString& dir)
{
    return {{dir + "/clip_one.mp4", dir + "/clip_two.mp4"}, dir + "/studio_wall.png"};
}

bool makeLiveJourneyMedia(const QString& dir, LiveJourneyMedia* out)
{
    QDir().mkpath(dir);
    const LiveJourneyMedia m = liveJourneyMediaIn(dir);
    bool made = testsupport::ffmpeg({"-f", "lavfi", "-i", "smptebars=size=1280x720", "-frames:v", "1", m.picture});
    // Two patterns that are cheap to draw, each picture carrying its clip's number and its
    // own: a stream's new pictures are counted from them.
    const char* sources[] = {"testsrc2=size=640x360:rate=30:duration=6", "testsrc=size=640x360:rate=30:duration=6"};
    for (int i = 0; i < 2 && made; ++i)
        made = testsupport::ffmpeg({"-f", "lavfi", "-i", sources[i], "-f", "lavfi", "-i",
                                    QStringLiteral("sine=frequency=%1:duration=6").arg(440 + 110 * i), "-vf",
                                    testsupport::FrameIndex::burnFilter(i, kIndexBlock, kIndexClipX), "-t", "6",
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                    m.clips[i]});
    *out = m;
    return made;
}

QString liveProbe(const QString& file, const QStringList& select)
{
    return testsupport::ffprobe(select + QStringList{"-of", "csv=p=0", file}).trimmed();
}

// The codecs of a file's streams, then its picture as "1280x720".
QStringList liveStreamsOf(const QString& file)
{
    QStringList out = liveProbe(file, {"-show_entries", "stream=codec_name"}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    out << liveProbe(file, {"-select_streams", "v:0", "-show_entries", "stream=width,height"}).replace(QLatin1Char(','), QLatin1Char('x'));
    return out;
}

// The mean volume of a file's sound from `fromSec` on, in dB (-1000 when there is none).
double liveMeanVolumeDb(const QString& file, double fromSec)
{
    QProcess measure;
    measure.start(QStringLiteral("ffmpeg"), {"-v", "info", "-nostats", "-ss", QString::number(fromSec), "-i", file, "-vn",
                                             "-af", "volumedetect", "-f", "null", "-"});
    if (!measure.waitForFinished(60000))
        return -1000;
    const auto m = QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+) dB"))
                       .match(QString::fromUtf8(measure.readAllStandardError()));
    return m.hasMatch() ? m.captured(1).toDouble() : -1000;
}

double liveDurationOf(const QString& file)
{
    return liveProbe(file, {"-show_entries", "format=duration"}).toDouble();
}

int liveFramesOf(const QString& file)
{
    return liveProbe(file, {"-select_streams", "v:0", "-count_frames", "-show_entries", "stream=nb_read_frames"}).toInt();
}

// Every frame of the file decodes.
bool liveDecodesWhole(const QString& file, QString* errors)
{
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"});
    if (!decode.waitForFinished(120000))
        return false;
    *errors = QString::fromUtf8(decode.readAllStandardError());
    return decode.exitCode() == 0;
}

// What a listener received, counted from the clips' burnt-in frame numbers, clip by clip.
// `engineRepeated` is what the engine counted as repeated slots for the health line over
// at least the stream's frames: the viewer saw no more repeats than it told.
void expectNewPicturesInTheStream(const QString& stream, int64_t engineRepeated)
{
    const testsupport::FrameIndex::Count count = testsupport::FrameIndex::read(stream, kIndexRowInProgram, 2);
    std::cout << "[journey] " << QFileInfo(stream).fileName().toStdString() << ": " << count.frames << " frames, "
              << count.unreadable << " without a clip's number, " << count.fresh() << " new pictures; the engine counted "
              << engineRepeated << " repeated slots" << std::endl;
    for (const auto& [number, clip] : count.clips)
        std::cout << "[journey]   clip " << number << ": " << clip.frames << " frames, " << clip.fresh << " new, "
                  << clip.repeats << " repeated, " << clip.skipped << " skipped, at most " << clip.longestHold
                  << " frames on one picture" << std::endl;
    ASSERT_GE(count.frames, 150) << "the stream is shorter than five seconds";
    EXPECT_LE(count.unreadable, count.frames / 50) << "frames in which the playlist's box showed no clip picture";
    ASSERT_FALSE(count.clips.empty());
    for (const auto& [number, clip] : count.clips)
        EXPECT_LE(clip.longestHold, kLongestHoldFrames)
            << "clip " << number << " stood still on one picture for " << clip.longestHold << " frames";
    EXPECT_GE(count.fresh() * kNewPictureShare, count.frames) << "new pictures in the stream";
    int repeated = 0;
    for (const auto& [number, clip] : count.clips)
        repeated += clip.repeats;
    EXPECT_LE(repeated, engineRepeated + count.frames / 5)
        << "the stream repeated more pictures than the engine's health count told";
}

// The book as text without the moment it was saved.
QString liveBookWithoutSaveTime(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\"(savedAt|updatedAt|modifiedAt)\":\"[^\"]*\"")), QString());
}

// A visible button of a visible window, by its text (a dialog's answer, a menu entry).
QAbstractButton* liveVisibleButton(const QString& text)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && b->text() == text)
                return b;
    }
    return nullptr;
}

QAbstractButton* visibleDisclaimerAgree()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->objectName() == QStringLiteral("disclaimerDialog"))
            return top->findChild<QAbstractButton*>(QStringLiteral("disclaimerAgree"));
    return nullptr;
}

// Standard error, this process's and the engine's tagged lines, goes to a file while the
// journey runs, so the stream key can be looked for in it; the file is echoed at the end.
class StderrCapture {
public:
    void start(const QString& file)
    {
        path_ = file;
        ::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    void stop()
    {
        if (saved_ < 0)
            return;
        ::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
        const QByteArray text = testsupport::readFile(path_);
        ::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    }
    QString path() const { return path_; }

private:
    QString path_;
    int saved_ = -1;
};

} // namespace

class JourneyLive : public Journey {
protected:
    static void SetUpTestSuite()
    {
        shotFolder = QStringLiteral("journey_live");
        // The show makes its own media; the editor journeys' clips are not played here.
        makesMedia = false;
        Journey::SetUpTestSuite();
        if (!world_ || !world_->ready)
            return;
        live_ = new LiveWorld;
        live_->capture.start(world_->home.path("stderr.txt"));
        tarnwicklive::LiveCefSourceWin::useHelperPath(testsupport::builtProgram(REAL_BROWSER_HELPER));
        live_->plugins = tarnwicklive::LiveStreamPlugin::registerChannels(
            world_->embedding.pluginRegistry()->registrarForPlugin("LiveStreamPlugin"));
        LiveStreamService::forgetLayers();
        live_->ready = live_->plugins.program && liveMediaReady() && live_->pages.start();
        // The app trusts the stand-in's authorities (the call server's among them) as the
        // demo gives them, and the call's link guests send the SMPTE bars.
        AppTrustOverrides::addExtraAnchors(QString::fromStdString(world_->backend.server.trustBundlePath()));
        world_->backend.server.setVideoCallGuestPicture("smpte");
        live_->pages.on("GET", "/desk.html", testsupport::FakeResponse::text(kJourneyPage, 200, "text/html"));
        testsupport::run(SettingsService::setExportPath(world_->home.path("Saved recordings")));
    }
    static void TearDownTestSuite()
    {
        if (live_ && world_) {
            // The studio and its engines go before the embedding they answer through.
            world_->app.reset();
            QApplication::processEvents();
            testsupport::run(LiveStreamService::stopLive());
            world_->embedding.shutdown();
            live_->capture.stop();
        }
        Journey::TearDownTestSuite();
        delete live_;
        live_ = nullptr;
    }
    void SetUp() override
    {
        Journey::SetUp();
        if (qEnvironmentVariableIsEmpty(kKillChildVariable)) {
            ASSERT_TRUE(live_ && live_->ready) << "the live engine, the media or the page server could not be made";
        }
    }

    struct LiveWorld {
        tarnwicklive::LiveStreamPlugin::Registered plugins;
        LiveJourneyMedia media;
        testsupport::FakeBackend pages;
        StderrCapture capture;
        bool ready = false;
        // Handed from stage to stage.
        QString projectId;
        QString bookText;
        QString recording;
    };

    static LiveWorld& live() { return *live_; }
    // The first run makes the media; the studio it starts for the kill stage records
    // them from where they lie.
    static bool liveMediaReady()
    {
        const QString given = qEnvironmentVariable(kKillChildMediaVariable);
        if (given.isEmpty())
            return makeLiveJourneyMedia(world_->home.path("live_media"), &live_->media);
        live_->media = liveJourneyMediaIn(given);
        return QFileInfo::exists(live_->media.picture);
    }
    // The studio as the desktop panel shows it: a page of the panel's menu pane.
    // The waits ask for it on every turn of the event loop: the studio found last answers
    // while it is still on show in the application, and a walk over every widget of the
    // application looks for it only when it is not.
    static LiveStreamScreen* studio()
    {
        if (!world_->app)
            return nullptr;
        if (shownStudio_ && shownStudio_->isVisible() && world_->app->isAncestorOf(shownStudio_))
            return shownStudio_;
        shownStudio_ = nullptr;
        for (LiveStreamScreen* s : world_->app->findChildren<LiveStreamScreen*>())
            if (s->isVisible())
                return shownStudio_ = s;
        return nullptr;
    }
    static LiveStudioState& st() { return studio()->state(); }
    static int64_t framesSent() { return live_->plugins.program->engine().framesSent.load(); }
    // Packets, pictures and sound, handed to the output that its writer has not written
    // yet: a killed run loses them with the process.
    static int64_t packetsQueued() { return int64_t(live_->plugins.program->engine().outputPacketsQueued()); }
    // The pictures among them.
    static int64_t picturesQueued() { return int64_t(live_->plugins.program->engine().outputPicturesQueued()); }
    static bool sends(int64_t frames, int ms = kStudioMs)
    {
        return waitUntil([&] { return framesSent() >= frames; }, ms);
    }

    // From the user panel's "Go Live" entry to a studio whose engine preview runs; the
    // go-live flow's questions answered as the stages say.
    void openStudioFromPanel()
    {
        auto* panel = waitForPage<UserPanelScreen>();
        ASSERT_TRUE(panel) << "not on the user panel";
        // The desk's wide layout: the studio beside the panel's sidebar is wider than tall.
        world_->app->resize(1600, 900);
        QAbstractButton* entry = nullptr;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
                    if (b->isVisible() && b->objectName().endsWith(QStringLiteral("Entry:Go Live")))
                        entry = b;
                return entry != nullptr;
            },
            kScreenMs))
            << "the panel shows no Go Live entry";
        entry->click();
        ASSERT_TRUE(waitUntil([] { return studio() != nullptr; }, kScreenMs)) << "the studio did not open";
        ASSERT_TRUE(waitUntil([] { return studio()->opened() && st().previewOn; }, kStudioMs))
            << LiveStreamService::lastStartError.value_or(QString()).toStdString();
        answerTheGoLiveFlow();
    }

    void answerTheGoLiveFlow()
    {
        LiveGoLive* goLive = LiveGoLive::of(studio());
        ASSERT_NE(goLive, nullptr);
        goLive->startTipsDialog = [](QWidget*, bool) -> QCoro::Task<std::pair<bool, bool>> { co_return {true, false}; };
        goLive->errorDialog = [](QWidget*, QString title, QString, QString details) -> QCoro::Task<void> {
            errors_ << title + QStringLiteral(" | ") + details;
            co_return;
        };
        goLive->infoDialog = [](QWidget*, QString title, QString message) -> QCoro::Task<void> {
            errors_ << title + QStringLiteral(" | ") + message;
            co_return;
        };
        goLive->savedDialog = [](QWidget*, QString) -> QCoro::Task<void> { co_return; };
        // The studio brings its own output part: the desk's Go Live asks it for the sheet.
        LiveOutput* output = LiveOutput::of(studio());
        ASSERT_NE(output, nullptr) << "the studio has no output part; Go Live would show nothing";
        output->sheetShown = [](QWidget* shown) {
            QPointer<GoLiveSheet> sheet = qobject_cast<GoLiveSheet*>(shown);
            QTimer::singleShot(0, shown, [sheet] {
                if (sheet && answerSheet_)
                    answerSheet_(*sheet);
            });
        };
        QObject::connect(studio(), &LiveStreamScreen::toasted, studio(), [](const QString& t) { toasts_ << t; });
    }

    // The go-live sheet sends the show to a custom RTMP listener on 127.0.0.1:`port`.
    static void answerSheetWithListener(int port)
    {
        answerSheet_ = [port](GoLiveSheet& s) {
            s.choose(QStringLiteral("custom"));
            s.pressPrimary();
            s.setText(Field::customUrl, QStringLiteral("rtmp://127.0.0.1:%1/app").arg(port));
            s.setText(Field::customKey, kLiveKey);
            s.pressPrimary();
        };
    }

    // The desk's "Go Live" or "Record", to a running output or a start that gave up.
    bool startOutput(bool record)
    {
        LiveGoLive* goLive = LiveGoLive::of(studio());
        // As a user does: wait until the desk offers the button, then press it. The desk
        // greys it out on its next turn once its program preview restarts (1.5 s after a
        // stop) and ignores a press meanwhile: it offers the button while it is not busy.
        const QString name = record ? QStringLiteral("deskRecord") : QStringLiteral("deskGoLive");
        QPointer<QAbstractButton> button;
        if (!waitUntil([&] { return (button = visibleButton(name)) && button->isEnabled() && !goLive->busy(); },
                       kStudioMs))
            return false;
        button->click();
        waitUntil([&] { return st().onAir || (!goLive->run().toggling && !goLive->busy()); }, kStudioMs);
        return st().onAir;
    }
    bool stopOutput()
    {
        LiveGoLive* goLive = LiveGoLive::of(studio());
        studio()->desk()->zqStart(st().recordMode);
        // Stopped: the engine has stopped and the stop flow ended. The desk brings the
        // program preview back 1.5 s later on its own, or a start brings it up at once;
        // what needs the picture waits for it (waitForProgramPreview).
        return waitUntil([&] { return !st().onAir && !goLive->run().toggling && !goLive->busy(); }, kStudioMs);
    }
    // The program preview running again after a stop, as the desk brings it back.
    static bool waitForProgramPreview()
    {
        return waitUntil([] { return st().previewOn && !st().restarting && !st().starting; }, kStudioMs);
    }

    // Quits with the output stopped and the stores written, then starts again on the
    // stored session.
    void restartToPanel()
    {
        testsupport::run(LiveStreamService::stopLive());
        quitApp();
        startApp();
        if (waitUntil([] { return qobject_cast<UserPanelScreen*>(current()) || qobject_cast<WelcomeScreen*>(current()); },
                      kScreenMs)
            && qobject_cast<WelcomeScreen*>(current())) {
            quitApp();
            signInAs("reporter");
        }
    }

    // A desk button on show (a rebuilt desk leaves its old one hidden until deleted).
    static QAbstractButton* visibleButton(const QString& name)
    {
        for (QAbstractButton* b : studio()->findChildren<QAbstractButton*>(name))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    static QAbstractButton* visibleTake() { return visibleButton(QStringLiteral("deskTake")); }

    // The custom server and the second platform (by its own key) on two loopback
    // listeners, both chosen in the sheet; the studio's "Not live on" question noted.
    static Multistream* aimMultistream(int customPort, int facebookPort)
    {
        StreamTargets& t = LiveOutput::of(studio())->targets();
        t.fbConnected = false;
        t.fbOwnKey = true;
        t.platformUrls.set(QStringLiteral("facebook"), QStringLiteral("rtmp://127.0.0.1:%1/rtmp/").arg(facebookPort));
        t.platformKeys.set(QStringLiteral("facebook"), QStringLiteral("fbJourneyKey"));
        t.platformUrls.set(QStringLiteral("custom"), QStringLiteral("rtmp://127.0.0.1:%1/app").arg(customPort));
        t.platformKeys.set(QStringLiteral("custom"), kLiveKey);
        // The custom server's fields still hold an earlier listener, as the desk shows them.
        t.urlText = t.platformUrls.value(t.livePlatform);
        t.keyText = t.platformKeys.value(t.livePlatform);
        answerSheet_ = [](GoLiveSheet& s) {
            s.multi = true;
            s.chosen = {QStringLiteral("custom"), QStringLiteral("facebook")};
            s.rebuild();
            s.pressPrimary();
        };
        Multistream* ms = Multistream::of(studio());
        if (ms)
            ms->notLiveDialog = [](QWidget*, QString title, QString, bool) -> QCoro::Task<bool> {
                errors_ << title;
                co_return false;
            };
        return ms;
    }

    // Presses the button `find` gives as soon as it is on show and enabled, in the same
    // turn of the event loop: the desk rebuilds its controls at a change and deletes the
    // old ones, so a button kept across a wait or a picture can be gone by the click.
    static bool press(const std::function<QAbstractButton*()>& find, int ms = kStudioMs)
    {
        bool pressed = false;
        waitUntil(
            [&] {
                if (pressed)
                    return true;
                QAbstractButton* b = find();
                if (!b || !b->isVisible() || !b->isEnabled())
                    return false;
                b->click();
                pressed = true;
                return true;
            },
            ms);
        return pressed;
    }

    // A widget on show with that object name (any, for an empty name) that `also` accepts:
    // the studio's first, then any window's (a page over the studio, which hides it, or a
    // dialog).
    template <class W>
    static W* shown(const QString& name, const std::function<bool(W*)>& also = {})
    {
        QList<W*> all;
        if (LiveStreamScreen* s = studio())
            all = s->findChildren<W*>(name);
        for (QWidget* top : QApplication::topLevelWidgets())
            all += top->findChildren<W*>(name);
        for (W* w : all)
            if (w->isVisible() && (!also || also(w)))
                return w;
        return nullptr;
    }
    // A mouse click on what `find` gives, as soon as it is on show and enabled (see press()).
    static bool clickOn(const std::function<QWidget*()>& find, int ms = kStudioMs)
    {
        bool clicked = false;
        waitUntil(
            [&] {
                if (clicked)
                    return true;
                QWidget* w = find();
                if (!w || !w->isVisible() || !w->isEnabled())
                    return false;
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
                clicked = true;
                return true;
            },
            ms);
        return clicked;
    }
    static QWidget* sceneTile(int index)
    {
        ScenesPanel* panel = shown<ScenesPanel>(QString());
        const QList<SceneTile*> tiles = panel ? panel->tiles() : QList<SceneTile*>();
        return index < tiles.size() ? tiles[index] : nullptr;
    }
    // The scene's tile in the Scenes panel, clicked (again after the hold of a switch that
    // just happened) until the scene is the one edited.
    static bool tapScene(int index)
    {
        return waitUntil(
            [index] {
                if (st().scenes().active == index && st().editIdx == index)
                    return true;
                if (QWidget* tile = sceneTile(index); tile && !studio()->switchHeld())
                    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
                return false;
            },
            kScreenMs);
    }
    // The chooser's layout of that title.
    static bool chooseLayout(const QString& title)
    {
        return clickOn([&] {
            return shown<LayoutMakerTile>(QString(), [&](LayoutMakerTile* t) { return t->spec().title == title; });
        });
    }
    // A layout chosen on the chooser's page opens in the frame studio: its "Use in live"
    // brings it into the scene and the studio back.
    static bool useInLive()
    {
        bool used = false;
        return waitUntil(
            [&used] {
                if (used && studio())
                    return true;
                if (used)
                    return false;
                QPushButton* use = shown<QPushButton>(
                    QString(), [](QPushButton* b) { return b->text() == QStringLiteral("Use in live") && b->isEnabled(); });
                if (!use)
                    return false;
                QTest::mouseClick(use, Qt::LeftButton, {}, use->rect().center());
                used = true;
                return false;
            },
            kStudioMs);
    }
    // The inspector's "Box N" row, then the picker's tile of that label.
    static bool addSourceToBox(int box, const QString& tile)
    {
        if (!clickOn([box] { return shown<QWidget>(QStringLiteral("msSrcBox.%1").arg(box)); }))
            return false;
        SourcePickerDialog* picker = nullptr;
        if (!waitUntil([&] { return (picker = shown<SourcePickerDialog>(QStringLiteral("sourcePickerDialog"))) != nullptr; },
                       kScreenMs))
            return false;
        SourcePickerTile* chosen = picker->tile(tile);
        if (!chosen)
            return false;
        QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
        return true;
    }
    // The next one-line question (the page's address) answered with `text`, typed and
    // confirmed with Return.
    // The web page dialog, answered as a user does once it is on show: the address typed
    // over its "https://" and "Use page" clicked.
    static void answerWebPageDialog(const QString& address)
    {
        auto* timer = new QTimer(studio());
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, address] {
            LiveDialogField* field = shown<LiveDialogField>(QStringLiteral("webPageAddressField"));
            QLineEdit* edit = field ? field->lineEdit() : nullptr;
            if (!edit || !edit->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            edit->setFocus();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, address);
            QAbstractButton* use = shown<QAbstractButton>(
                QString(), [](QAbstractButton* b) { return b->text() == QStringLiteral("Use page"); });
            if (use)
                QTest::mouseClick(use, Qt::LeftButton, {}, use->rect().center());
        });
        timer->start();
    }

    // What the desk's Program monitor paints: the page box (dark blue, right half) and the
    // ticker (red, along the bottom) of the first scene over its red background.
    static bool programShowsFirstScene()
    {
        for (auto* view : studio()->findChildren<engine_qt::TextureView*>()) {
            QWidget* surface = view->parentWidget();
            if (!view->isVisible() || !surface || surface->objectName() != QStringLiteral("pcPreviewSurface"))
                continue;
            const QImage& frame = view->lastFrame();
            if (frame.isNull())
                return false;
            const QColor page = frame.pixelColor(frame.width() * 3 / 4, frame.height() / 2);
            // The ticker's text scrolls over its band: most of the band is red, not all.
            int red = 0;
            for (int i = 2; i < 10; ++i) {
                const QColor band = frame.pixelColor(frame.width() * i / 10, frame.height() * 97 / 100);
                red += band.red() > 180 && band.green() < 80 && band.blue() < 80;
            }
            return page.blue() > page.red() + 40 && red >= 5;
        }
        return false;
    }

    // Selects scene `index` as the program, again after the desk's hold of a switch
    // that just happened.
    static bool putOnProgram(int index)
    {
        return waitUntil(
            [index] {
                if (st().scenes().active == index)
                    return true;
                if (!studio()->switchHeld())
                    testsupport::run(studio()->selectScene(index));
                return st().scenes().active == index;
            },
            kScreenMs);
    }

    static inline LiveWorld* live_ = nullptr;
    static inline QPointer<LiveStreamScreen> shownStudio_;
    // What the go-live flow said and the studio toasted; the sheet's answers. Static: the
    // studio's hooks outlive each stage's fixture object.
    static inline QStringList errors_;
    static inline QStringList toasts_;
    static inline std::function<void(GoLiveSheet&)> answerSheet_;
};

// Stage 1: the reporter signs in and opens the live studio from the user panel, on a
// new live project.
TEST_F(JourneyLive, Stage1AReporterOpensTheStudioOnANewLiveProject)
{
    signInAs("reporter", QStringLiteral("01"));
    // A first sign-in shows the terms of use over the panel; the reporter agrees.
    if (waitUntil([] { return liveVisibleButton(QStringLiteral("I agree")) || visibleDisclaimerAgree(); }, kScreenMs)) {
        visibleDisclaimerAgree()->click();
        ASSERT_TRUE(waitUntil([] { return !visibleDisclaimerAgree(); }, kScreenMs));
    }
    openStudioFromPanel();
    EXPECT_EQ(st().projectName, QStringLiteral("My Live Show"));
    EXPECT_EQ(testsupport::run(LiveProjectService::list()).size(), 1u) << "a new user has one live project";
    live().projectId = st().projectId;
    shot(QStringLiteral("01-studio"));

}

// Stage 2: two scenes built through the desk's own controls: "Add scene" and the layout
// chooser, each box's "add a source" in the scene inspector and the source picker (a clip
// playlist, a web page served on 127.0.0.1 through the page host, a picture), a text
// typed into the inspector; the clock and a ticker;
// in studio mode the second scene prepared on Preview and taken with TAKE (cover).
TEST_F(JourneyLive, Stage2TwoScenesAndATakeInStudioMode)
{
    ASSERT_TRUE(studio()) << "stage 1 left no studio";
    LiveStudioDesk* desk = studio()->desk();
    ASSERT_TRUE(desk);
    // The new project's desk opens in studio mode; the scenes are built outside it.
    if (st().desk.studioMode) {
        QAbstractButton* exit = liveVisibleButton(QStringLiteral("Exit studio mode"));
        ASSERT_TRUE(exit);
        exit->click();
        ASSERT_TRUE(waitUntil([] { return !st().desk.studioMode; }, kScreenMs));
    }
    // The first scene from the empty Scenes panel, its layout chosen at once; the second
    // from File → New scene, its layout from the inspector's "Change layout".
    ASSERT_TRUE(clickOn([] { return shown<QAbstractButton>(QStringLiteral("scenesAddScene")); }))
        << "the empty Scenes panel offers no Add scene";
    ASSERT_TRUE(chooseLayout(QStringLiteral("Side by side")));
    ASSERT_TRUE(waitUntil([] { return st().scenes().scenes.size() == 1u; }, kScreenMs));
    QAction* newScene = nullptr;
    for (QMenu* menu : studio()->findChildren<QMenu*>(QStringLiteral("deskFileMenu")))
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("New scene"))
                newScene = action;
    ASSERT_TRUE(newScene) << "the File menu has no New scene";
    newScene->trigger();
    ASSERT_TRUE(waitUntil([] { return st().scenes().scenes.size() == 2u; }, kScreenMs));
    ASSERT_TRUE(tapScene(1));
    ASSERT_TRUE(clickOn([] { return shown<QAbstractButton>(QStringLiteral("msChangeLayout")); }));
    ASSERT_TRUE(chooseLayout(QStringLiteral("Full")));
    ASSERT_TRUE(useInLive()) << "the frame studio never handed the layout back";
    ASSERT_TRUE(waitUntil([] { return st().scenes().scenes[1].windows.size() == 1u; }, kScreenMs))
        << "the second scene did not take the one-box layout";

    // The first scene: the playlist in the left box, the page in the right.
    ASSERT_TRUE(tapScene(0));
    ASSERT_EQ(st().scenes().scenes[0].windows.size(), 2u) << "Side by side has two boxes";
    nextPick_ = live().media.clips;   // what the file dialog answers
    ASSERT_TRUE(addSourceToBox(0, QStringLiteral("Playlist")));
    ASSERT_TRUE(waitUntil([] { return st().scenes().scenes[0].windows[0].has_value(); }, kStudioMs))
        << "the playlist never reached the left box";
    EXPECT_EQ(st().scenes().scenes[0].windows[0]->clips, live().media.clips);
    const QString pageUrl = QString::fromStdString(live().pages.baseUrl()) + QStringLiteral("/desk.html");
    answerWebPageDialog(pageUrl);
    ASSERT_TRUE(addSourceToBox(1, QStringLiteral("Web page")));
    ASSERT_TRUE(waitUntil([] { return st().scenes().scenes[0].windows[1].has_value(); }, kStudioMs))
        << "the page never reached the right box";
    EXPECT_EQ(st().scenes().scenes[0].windows[1]->type, LiveSourceType::browser);
    ASSERT_TRUE(waitUntil(
        [] {
            const auto titles = testsupport::run(LiveStreamService::browserTitles());
            return titles.count(1) && titles.at(1) == QStringLiteral("Harbour desk");
        },
        kStudioMs))
        << "the page host never loaded the page";

    // A text, from the picker, its words typed into the inspector's line.
    ASSERT_TRUE(addSourceToBox(0, QStringLiteral("Text")));
    ASSERT_TRUE(waitUntil([] { return st().scenes().scenes[0].texts.size() == 1u; }, kScreenMs));
    // The new text opens its own inspector; "Back" leads to the scene's, which lists its lines.
    ASSERT_TRUE(clickOn([] { return shown<QWidget>(QStringLiteral("deskInspectorBack")); }));
    const QString lineName = QStringLiteral("msTextLine.%1.0").arg(st().scenes().scenes[0].texts[0].id);
    QLineEdit* field = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (field = shown<QLineEdit>(lineName)) != nullptr; }, kScreenMs))
        << "the inspector shows no line for the new text";
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Harbour reopens tonight"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [] { return st().scenes().scenes[0].texts[0].items == QStringList{QStringLiteral("Harbour reopens tonight")}; },
        kScreenMs))
        << "the typed line never reached the text";

    // The studio's tip on microphones, shown once, read and closed.
    if (QAbstractButton* gotIt = liveVisibleButton(QStringLiteral("Got it")))
        gotIt->click();

    // The channel's clock and ticker.
    LiveChannelGraphics* graphics = LiveChannelGraphics::of(studio());
    ASSERT_TRUE(graphics);
    graphics->stamp.on = true;
    graphics->stamp.visible = true;
    graphics->saveStamp();
    graphics->applyStamp();
    graphics->scrollFields.text = QStringLiteral("Ferries run every hour from 6 pm");
    graphics->scrollFields.visible = true;
    graphics->saveScroll();
    graphics->applyScroll();
    ASSERT_TRUE(waitUntil([] { return st().graphics.stampOn && st().graphics.tickers[0].visible; }, kScreenMs));
    // A scene added with its layout starts with the channel graphics off: the first one
    // carries the clock and the ticker.
    for (const char* key : {"clock", "scroll0"})
        ScenePresets(*studio()).setScene(st().scenes().scenes[0].id, QString::fromLatin1(key), true);
    // Off air too the Program monitor shows the program picture with every layer, once the
    // engine has drawn what the desk just sent.
    ASSERT_TRUE(waitUntil([] { return programShowsFirstScene(); }, kStudioMs))
        << "the Program monitor does not show the first scene's page box and ticker";
    shot(QStringLiteral("02-first-scene"));
    // The second scene: the studio wall picture.
    ASSERT_TRUE(tapScene(1));
    nextPick_ = {live().media.picture};
    ASSERT_TRUE(addSourceToBox(0, QStringLiteral("Image")));
    ASSERT_TRUE(waitUntil([] { return st().scenes().scenes[1].windows[0].has_value(); }, kStudioMs))
        << "the picture never reached the box";
    EXPECT_EQ(st().scenes().scenes[1].windows[0]->path, live().media.picture);
    // A new layout keeps the box's source: "Back" from the box's card to the scene's,
    // "Change layout" to two boxes and back to one.
    for (const char* layout : {"Side by side", "Full"}) {
        SCOPED_TRACE(layout);
        ASSERT_TRUE(waitUntil(
            [] {
                if (shown<QAbstractButton>(QStringLiteral("msChangeLayout")))
                    return true;
                if (auto* back = shown<QAbstractButton>(QStringLiteral("deskInspectorBack")))
                    back->click();
                return false;
            },
            kScreenMs))
            << "no way back to the scene's card from " << studio()->desk()->propsCardSlot().toStdString();
        ASSERT_TRUE(clickOn([] { return shown<QAbstractButton>(QStringLiteral("msChangeLayout")); }));
        ASSERT_TRUE(chooseLayout(QString::fromLatin1(layout)));
        ASSERT_TRUE(useInLive());
        const std::size_t boxes = QLatin1String(layout) == QLatin1String("Full") ? 1u : 2u;
        ASSERT_TRUE(waitUntil([boxes] { return st().scenes().scenes[1].windows.size() == boxes; }, kScreenMs));
        ASSERT_TRUE(st().scenes().scenes[1].windows[0].has_value()) << "the new layout dropped the box's source";
        EXPECT_EQ(st().scenes().scenes[1].windows[0]->path, live().media.picture);
    }
    ASSERT_TRUE(tapScene(0));
    shot(QStringLiteral("03-second-scene"));

    // Studio mode: the second scene on Preview, then TAKE with the cover transition.
    ASSERT_TRUE(clickOn([] { return liveVisibleButton(QStringLiteral("Studio mode")); }));
    ASSERT_TRUE(waitUntil([] { return st().desk.studioMode; }, kScreenMs));
    st().desk.take = QStringLiteral("cover");
    desk->saveStudioPrefs();
    ScenesPanel* scenes = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (scenes = studio()->findChild<ScenesPanel*>()) != nullptr && scenes->isVisible(); },
                          kScreenMs));
    ASSERT_TRUE(clickOn([] { return sceneTile(1); }));
    ASSERT_TRUE(waitUntil([&] { return desk->monitors() && desk->monitors()->takeEnabled(); }, kStudioMs))
        << "TAKE never became ready: studio mode " << st().desk.studioMode << ", stage " << st().stageIdx()
        << ", program " << st().scenes().active << ", held " << studio()->switchHeld();
    ASSERT_TRUE(waitUntil(
        [] {
            QAbstractButton* take = visibleTake();
            return take && take->isEnabled();
        },
        kScreenMs))
        << "the TAKE button stayed grey";
    ASSERT_TRUE(waitUntil([] { return programShowsFirstScene(); }, kStudioMs))
        << "in studio mode the Program monitor does not show the program scene";
    shot(QStringLiteral("04-preview-before-take"));
    ASSERT_TRUE(press(visibleTake)) << "the TAKE button went away";
    ASSERT_TRUE(waitUntil([] { return st().scenes().active == 1; }, kStudioMs)) << "TAKE left the program where it was";
    shot(QStringLiteral("05-after-take"));
    live().bookText = st().book.encode();
}

// Stage 3: the show goes live to a listener on 127.0.0.1 for five seconds and the
// listener's file is probed; then a recording, finalised and listed with the recordings.
TEST_F(JourneyLive, Stage3LiveToAListenerThenARecording)
{
    ASSERT_TRUE(studio()) << "stage 2 left no studio";
    const int port = testsupport::freeLoopbackPort();
    const QString got = world_->home.path("listener.flv");
    testsupport::LoopbackRtmpServer listener(port, got.toStdString(), kLiveKey.toStdString());
    ASSERT_TRUE(listener.started());
    answerSheetWithListener(port);
    ASSERT_TRUE(startOutput(false)) << errors_.join(QStringLiteral("\n")).toStdString();
    // Five seconds on air by the studio's own clock (past two key frames, and the status
    // poll seeing the output run several times, its frame rate reported).
    const std::uint64_t ticks = st().run.statusTick;
    ASSERT_TRUE(waitUntil([&] { return st().run.uptimeSec >= 5 && framesSent() >= 140; }, kStudioMs))
        << "on air " << st().run.uptimeSec << " s, " << framesSent() << " frames";
    EXPECT_GT(st().run.statusTick, ticks);
    EXPECT_GT(st().run.fps, 0);
    shot(QStringLiteral("06-on-air"));
    ASSERT_TRUE(stopOutput()) << errors_.join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(listener.finish(60000));
    EXPECT_EQ(liveStreamsOf(got), (QStringList{"h264", "aac", "1280x720"}));
    EXPECT_GE(liveDurationOf(got), 4.0);
    const QString dir = QString::fromStdString((testsupport::buildDir() / "journey_live").string());
    testsupport::ffmpeg({"-y", "-ss", "3", "-i", got, "-frames:v", "1", dir + "/07-received-frame.png"});

    // A recording of the same show, saved into the save folder and listed.
    ASSERT_TRUE(startOutput(true)) << errors_.join(QStringLiteral("\n")).toStdString() << " / toasts: "
                                   << toasts_.join(QStringLiteral(" / ")).toStdString();
    // Two seconds: more than one of the recording's one-second fragments.
    ASSERT_TRUE(waitUntil([&] { return st().run.uptimeSec >= 2; }, kStudioMs));
    ASSERT_TRUE(stopOutput()) << errors_.join(QStringLiteral("\n")).toStdString();
    QStringList saved;
    ASSERT_TRUE(waitUntil(
        [&] {
            saved.clear();
            for (QDirIterator it(world_->home.path("Saved recordings"), {QStringLiteral("*.mp4")}, QDir::Files); it.hasNext();)
                saved << it.next();
            return saved.size() == 1;
        },
        kStudioMs))
        << saved.join(QLatin1Char(' ')).toStdString() << errors_.join(QStringLiteral("\n")).toStdString();
    live().recording = saved[0];
    EXPECT_EQ(liveStreamsOf(saved[0]).mid(0, 2), (QStringList{"h264", "aac"}));
    EXPECT_GE(liveDurationOf(saved[0]), 1.5);
    const QString name = QFileInfo(saved[0]).fileName();
    EXPECT_NE(testsupport::run(LiveRecordingFiles::saved()).dump().find(name.toStdString()), std::string::npos);
    auto listing = LiveOutput::of(studio())->openRecordings(studio());
    LiveRecordingsScreen* list = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            list = world_->app->findChild<LiveRecordingsScreen*>();
            return list && list->isVisible() && !list->loading();
        },
        kScreenMs));
    EXPECT_NE(list->saved().dump().find(name.toStdString()), std::string::npos) << list->saved().dump();
    shot(QStringLiteral("08-recordings"));
    Navigator::of(list)->pop();
    ASSERT_TRUE(waitUntil([] { return studio() != nullptr; }, kScreenMs));
}

// Stage 3, with a guest: the desk opens the video call, makes the first box's link, a
// loopback guest (a webrtcbin peer sending the SMPTE bars at full strength and a tone)
// opens it, the host admits them and the guest is put into the first box of a side-by-side
// scene, with a lower third linked to that box saying who it is. The show goes to a
// listener: a frame of what it received has the bars inside the box and nowhere else, and
// the plate; a recording carries the guest's picture and sound. The scene is put back
// afterwards, so the later stages find the show as it was.
TEST_F(JourneyLive, Stage3GuestAGuestInAProgramBoxIsStreamedWithTheirName)
{
    ASSERT_TRUE(studio()) << "stage 3 left no studio";
    if (!tarnwicklive::checkLiveGstPlugins().library)
        GTEST_SKIP() << "the call elements are not installed (scripts/setup-deps)";
    tarnwicklive::LiveEngineWin& engine = live().plugins.program->engine();
    engine.videoCall().setTransportFactory([] {
        tarnwicklive::LibWebrtcTransport::Options o;
        o.defaultStun.clear();
        o.loopbackOnly = true;
        return std::make_unique<tarnwicklive::LibWebrtcTransport>(o);
    });
    VideoCallService& call = VideoCallService::instance();

    // The top bar's "Video call": the call page, its first box's link.
    QAbstractButton* open = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (open = world_->app->findChild<QAbstractButton*>(QStringLiteral("deskVideoCall"))); }, kScreenMs));
    open->click();
    VideoCallScreen* page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = world_->app->findChild<VideoCallScreen*>();
        return page && page->isVisible() && !page->busy();
    }, kStudioMs)) << "the call page did not open";
    ASSERT_FALSE(page->error().has_value()) << page->error()->toStdString();
    const auto pageButton = [&](const QString& name) -> QPushButton* {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->isVisible() && b->isEnabled() && b->accessibleName() == name)
                return b;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return pageButton(QStringLiteral("Make link")) != nullptr; }, kStudioMs));
    pageButton(QStringLiteral("Make link"))->click();
    ASSERT_TRUE(waitUntil([&] { return !call.guests.empty() && call.guests[0].hasLink(); }, kStudioMs));
    const QString slot = call.guests[0].slot;

    // The guest opens the link as a browser does, waits, is admitted and shows on the page.
    QNetworkAccessManager browser;
    std::unique_ptr<QNetworkReply> opened(browser.get(QNetworkRequest(QUrl(call.guests[0].link))));
    ASSERT_TRUE(waitUntil([&] { return opened->isFinished(); }, kStudioMs));
    ASSERT_EQ(opened->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
        << opened->errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return pageButton(QStringLiteral("Admit")) != nullptr; }, kStudioMs))
        << "the guest never waited to be admitted";
    pageButton(QStringLiteral("Admit"))->click();
    ASSERT_TRUE(waitUntil([&] {
        const VcGuest* g = call.guestBySlot(slot);
        return g && g->hasPicture();
    }, kStudioMs)) << "the admitted guest never connected: ice " << call.guests[0].iceState.toStdString()
                   << ", state " << call.guests[0].state.toStdString();
    shot(QStringLiteral("07-guest-admitted"));
    Navigator::of(page)->pop();
    ASSERT_TRUE(waitUntil([] { return studio() != nullptr && studio()->isVisible(); }, kScreenMs));

    // The guest in the first box of a side-by-side scene, a lower third linked to it.
    LiveScene& scene = st().scenes().scenes[size_t(st().scenes().active)];
    const LiveScene before = scene;
    scene.setLayout(SceneLayout::dual);
    for (auto& window : scene.windows)
        window.reset();
    scene.texts.clear();
    scene.windows[0] = LiveSource(LiveSourceType::guest, slot);
    LivePresetSet::pcCallsWithGuest(scene); // a scene with a guest plays the call's sound
    const SceneRect box = scene.effectiveRects(false)[0];
    ASSERT_LT(box.w * box.h, 0.75) << "the guest's box is the whole canvas";
    LiveText lower(QStringLiteral("guest-name"), {QString()}, QStringLiteral("none"));
    lower.linkWin = 0;
    lower.x = 0.1;
    lower.y = 0.74;
    lower.boxW = 0.5;
    lower.boxH = 0.14;
    lower.plateEnabled = true;
    lower.plateColor = 0xFFE07000;
    scene.texts.push_back(lower);
    testsupport::run(studio()->pushActiveScene());
    const QString guestName = call.guests[0].name;
    auto linked = [] { return st().scenes().scenes[size_t(st().scenes().active)].texts.back(); };
    EXPECT_TRUE(waitUntil([&] { return !guestName.isEmpty() && linked().engineLines == QStringList{guestName}; }, kStudioMs))
        << "the lower third shows " << linked().items.join(QLatin1Char('|')).toStdString() << " for "
        << guestName.toStdString();

    // Bars at full strength, each channel near 0 or 255 and not grey, are the guest's alone:
    // counted inside the box and outside it (the lower third's plate and letters are not),
    // above the show's ticker band at the bottom, whose plate is pure red. Inside, across
    // the box, the bars stand in their order (yellow, cyan, green, magenta, red, blue; as
    // many as the box's crop leaves): swapped colour channels or a mirrored picture put
    // them in another.
    struct Bars {
        bool inOrder = false;
        QString seen;
        int outside = 0;
    };
    const auto barOf = [](const QColor& c) -> char {
        const bool r = c.red() > 225, g = c.green() > 225, bl = c.blue() > 225;
        if ((!r && c.red() >= 50) || (!g && c.green() >= 50) || (!bl && c.blue() >= 50))
            return 0;
        return r && g && !bl ? 'Y' : !r && g && bl ? 'C' : !r && g && !bl ? 'G' : r && !g && bl ? 'M'
             : r && !g && !bl ? 'R' : !r && !g && bl ? 'B' : 0;
    };
    const auto barsOf = [box, barOf](const std::function<QColor(double, double)>& at) {
        Bars b;
        QString runs;
        QList<int> widths;
        for (int ix = 0; ix < 256; ++ix) {
            const char bar = barOf(at(box.x + box.w * (ix + 0.5) / 256, box.y + box.h * 0.3));
            if (!bar)
                continue;
            if (!runs.isEmpty() && runs.back() == QLatin1Char(bar)) {
                ++widths.back();
            } else {
                runs += QLatin1Char(bar);
                widths << 1;
            }
        }
        // The blend at a bar's edge is no bar: runs of a few samples are left out.
        QString bars;
        for (qsizetype i = 0; i < runs.size(); ++i)
            if (widths[i] >= 4 && (bars.isEmpty() || bars.back() != runs[i]))
                bars += runs[i];
        b.seen = bars;
        b.inOrder = bars.size() >= 4 && QStringLiteral("YCGMRB").contains(bars);
        for (int iy = 0; iy < 64; ++iy)
            for (int ix = 0; ix < 128; ++ix) {
                const double x = (ix + 0.5) / 128, y = (iy + 0.5) / 72;
                const QColor c = at(x, y);
                const int hi = (c.red() > 225) + (c.green() > 225) + (c.blue() > 225);
                const int lo = (c.red() < 50) + (c.green() < 50) + (c.blue() < 50);
                if (hi + lo != 3 || hi == 0 || hi == 3)
                    continue;
                b.outside += !(x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h);
            }
        return b;
    };
    const auto imageAt = [](const QImage& image) {
        return [&image](double x, double y) { return image.pixelColor(int(x * image.width()), int(y * image.height())); };
    };
    const auto programBars = [&] {
        std::vector<uint8_t> pixels;
        int32_t w = 0, h = 0;
        if (!engine.GrabPreview(pixels, w, h) || w <= 0 || h <= 0)
            return Bars{};
        const QImage picture(pixels.data(), w, h, w * 4, QImage::Format_RGBA8888);
        return barsOf(imageAt(picture));
    };
    ASSERT_TRUE(waitUntil([&] { return programBars().inOrder; }, kStudioMs))
        << "program: the guest's bars are not in their order in their box:" << programBars().seen.toStdString();
    EXPECT_LT(programBars().outside, 20) << "program: the guest's bars reach outside their box";

    const int port = testsupport::freeLoopbackPort();
    const QString got = world_->home.path("guest_listener.flv");
    testsupport::LoopbackRtmpServer listener(port, got.toStdString(), kLiveKey.toStdString());
    ASSERT_TRUE(listener.started());
    answerSheetWithListener(port);
    ASSERT_TRUE(startOutput(false)) << errors_.join(QStringLiteral("\n")).toStdString();
    // Five seconds: the frame looked at is past the second key frame, and the sound is
    // measured over four seconds.
    ASSERT_TRUE(waitUntil([&] { return st().run.uptimeSec >= 5; }, kStudioMs));
    shot(QStringLiteral("07a-guest-on-air"));
    ASSERT_TRUE(stopOutput()) << errors_.join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(listener.finish(60000));
    const QString dir = QString::fromStdString((testsupport::buildDir() / "journey_live").string());
    const QString framePath = dir + QStringLiteral("/07b-guest-received-frame.png");
    ASSERT_TRUE(testsupport::ffmpeg({"-y", "-ss", "3", "-i", got, "-frames:v", "1", framePath}));
    const QImage frame(framePath);
    ASSERT_FALSE(frame.isNull());
    const Bars received = barsOf(imageAt(frame));
    EXPECT_TRUE(received.inOrder) << "received frame: the guest's bars are not in their order in their box:"
                                  << received.seen.toStdString();
    EXPECT_LT(received.outside, 20) << "received frame: the guest's bars reach outside their box";
    // The lower third: its plate, with the name's letters on it.
    int plate = 0, letters = 0;
    for (int y = int(0.74 * frame.height()); y < int(0.88 * frame.height()); ++y)
        for (int x = int(0.1 * frame.width()); x < int(0.6 * frame.width()); ++x) {
            const QColor c = frame.pixelColor(x, y);
            plate += c.red() > 190 && c.green() > 80 && c.green() < 140 && c.blue() < 60;
            letters += c.red() > 230 && c.green() > 230 && c.blue() > 230;
        }
    EXPECT_GT(plate, 2000) << "no plate of the lower third in the received frame";
    EXPECT_GT(letters, 200) << "no letters on the lower third";
    // The guest's tone (the scene plays nothing else) in what the listener received.
    const double streamed = liveMeanVolumeDb(got, 1.0);
    std::cout << "[journey] the guest's sound in the received stream: mean " << streamed << " dB" << std::endl;
    EXPECT_GT(streamed, -40.0) << "the guest's tone is not in the received stream";

    // A recording of the guest: the saved file's picture has the guest in the box.
    ASSERT_TRUE(startOutput(true)) << errors_.join(QStringLiteral("\n")).toStdString();
    // Three seconds: the frame looked at (at 2 s) lies inside the file.
    ASSERT_TRUE(waitUntil([&] { return st().run.uptimeSec >= 3; }, kStudioMs));
    ASSERT_TRUE(stopOutput()) << errors_.join(QStringLiteral("\n")).toStdString();
    QString recorded;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QDirIterator it(world_->home.path("Saved recordings"), {QStringLiteral("*.mp4")}, QDir::Files); it.hasNext();)
                if (const QString file = it.next(); file != live().recording)
                    recorded = file;
            return !recorded.isEmpty();
        },
        kStudioMs))
        << "the guest's recording was not saved";
    const QString recordedPath = dir + QStringLiteral("/07c-guest-recorded-frame.png");
    ASSERT_TRUE(testsupport::ffmpeg({"-y", "-ss", "2", "-i", recorded, "-frames:v", "1", recordedPath}));
    const QImage recordedFrame(recordedPath);
    ASSERT_FALSE(recordedFrame.isNull());
    const Bars inRecording = barsOf(imageAt(recordedFrame));
    EXPECT_TRUE(inRecording.inOrder) << "recorded frame: the guest's bars are not in their order in their box:"
                                     << inRecording.seen.toStdString();
    EXPECT_LT(inRecording.outside, 20) << "recorded frame: the guest's bars reach outside their box";
    // A recording started after the stream carries the guest's sound as the stream did.
    const double recordedDb = liveMeanVolumeDb(recorded, 1.0);
    std::cout << "[journey] the guest's sound in the recording: mean " << recordedDb << " dB" << std::endl;
    EXPECT_GT(recordedDb, -40.0) << "the guest's tone is not in the recording started after the stream";

    // The call ends; the show goes back to what it was, in the stored book too: the lower
    // third's renders saved the book with the guest in it (the last one, for the call's
    // end, lands before or after this restore as the machine's load has it), and the
    // next stage starts the app again from what is stored.
    testsupport::run(call.endCall());
    st().scenes().scenes[size_t(st().scenes().active)] = before;
    studio()->saveScenes();
    testsupport::run(studio()->pushActiveScene());
    const auto projects = testsupport::run(LiveProjectService::list()); // waits for the queued saves
    const auto stored = std::find_if(projects.begin(), projects.end(), [](const LiveProject& p) { return p.id == st().projectId; });
    ASSERT_NE(stored, projects.end());
    const SceneBook storedBook = SceneBook::decode(stored->scenes).book;
    const LiveScene& storedScene = storedBook.scenes(st().portrait()).scenes.at(size_t(st().scenes().active));
    ASSERT_FALSE(storedScene.windows.empty());
    EXPECT_TRUE(storedScene.windows[0] && storedScene.windows[0]->type != LiveSourceType::guest)
        << "the stored book keeps the guest's box after the show was put back";
}

// Not a stage: the second run of the studio that stage 4 starts and kills. It records
// as the desk does and reports its part file, its home, the frames written so far and
// the packets its recording's writer has not written yet.
TEST_F(JourneyLive, RecordingStudioForTheKillStage)
{
    const QString reportDir = qEnvironmentVariable(kKillChildVariable);
    if (reportDir.isEmpty())
        GTEST_SKIP() << "started only by stage 4";
    SceneBook book;
    LiveScene wall(QStringLiteral("w"), QStringLiteral("Wall"));
    wall.windows[0] = LiveSource(LiveSourceType::image, live().media.picture);
    book.landscape = LiveScenes({wall}, 0);
    const LiveProject project = testsupport::run(LiveProjectService::create(QStringLiteral("Night"), book.encode()));
    auto screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks{});
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return screen->opened() && screen->state().previewOn; }, kStudioMs));
    LiveGoLive* goLive = LiveGoLive::of(screen.get());
    ASSERT_TRUE(goLive);
    goLive->startTipsDialog = [](QWidget*, bool) -> QCoro::Task<std::pair<bool, bool>> { co_return {true, false}; };
    screen->state().startModePreset = true;
    auto starting = goLive->toggleLive();
    ASSERT_TRUE(waitUntil([&] { return screen->state().onAir; }, kStudioMs));
    const QString part = LiveRecordingFiles::partPathFor(goLive->run().recordingPath.value_or(QString()));
    const QString ownHome = QString::fromStdString(world_->home.dir().path().string());
    QFile report(reportDir + QStringLiteral("/report.txt"));
    for (;;) {
        waitUntil([] { return false; }, 200);
        if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
            continue;
        // The pictures the writer has taken so far (the queue holds the rest), and the
        // queue's packets of either kind.
        const int64_t queued = packetsQueued();
        const int64_t written = std::max<int64_t>(0, framesSent() - picturesQueued());
        report.write(QStringLiteral("%1\n%2\n%3\n%4\n").arg(part, ownHome).arg(written).arg(queued).toUtf8());
        report.close();
    }
}

// Stage 4: a second run killed with SIGKILL mid-recording; at the next start the studio
// offers the recording, saves it, and every frame written before the kill plays.
TEST_F(JourneyLive, Stage4ARecordingKilledMidwayIsRecoveredAtTheNextStart)
{
    ASSERT_TRUE(studio()) << "stage 3 left no studio";
    // The first run ends.
    testsupport::run(LiveStreamService::stopLive());
    quitApp();

    testsupport::TempDir reports;
    testsupport::SpawnedProcess second;
    const bool spawned = second.start({QCoreApplication::applicationFilePath().toStdString(),
                                       "--gtest_filter=JourneyLive.RecordingStudioForTheKillStage"},
                                      (reports / "studio.log").string(),
                                      {std::string(kKillChildVariable) + "=" + reports.path().string(),
                                       std::string(kKillChildMediaVariable) + "=" + world_->home.path("live_media").toStdString()});
    ASSERT_TRUE(spawned);
    QStringList report;
    const auto framesReported = [&] {
        QFile f(QString::fromStdString((reports / "report.txt").string()));
        report = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')) : QStringList();
        return report.size() >= 4 ? report[2].toLongLong() : 0;
    };
    const auto secondGone = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(second.pid()));
        return !stat.open(QIODevice::ReadOnly)
               || QString::fromLatin1(stat.readAll()).section(QLatin1Char(')'), 1).trimmed().startsWith(QLatin1Char('Z'));
    };
    // Four seconds of pictures written, then killed without a word.
    ASSERT_TRUE(waitUntil([&] { return framesReported() >= 120 || secondGone(); }, 300000) && !secondGone())
        << "the second run never recorded; its log: " << (reports / "studio.log").string();
    second.kill();
    const int64_t framesAtKill = framesReported();
    ASSERT_GE(report.size(), 4) << "the second run's last report is cut short";
    std::cout << "[journey] at the kill: " << framesAtKill << " pictures written, " << report[3].toStdString()
              << " packets queued" << std::endl;
    // The writer's backlog at the kill is lost with the process: a writer that lags its
    // encoder by more than a second loses more of the show than a crash should.
    EXPECT_LE(report[3].toLongLong(), kWriterBacklogPackets)
        << "packets the writer had not written at the kill (of " << framesAtKill << " pictures written)";
    const QString part = report[0];
    const QString secondHome = report[1];
    ASSERT_TRUE(part.endsWith(QStringLiteral(".part.mp4"))) << part.toStdString();
    ASSERT_TRUE(QFileInfo::exists(part));
    // The same user's files: the part lies in this run's record folder.
    const QString left = LiveRecordingFiles::recordDir() + QLatin1Char('/') + QFileInfo(part).fileName();
    QDir().mkpath(LiveRecordingFiles::recordDir());
    ASSERT_TRUE(QFile::copy(part, left));
    if (secondHome.startsWith(QDir::tempPath() + QStringLiteral("/tarnwick-test-")))
        QDir(secondHome).removeRecursively();

    // The next start: the panel on the stored session, the studio, the offer.
    startApp();
    ASSERT_TRUE(waitForPage<UserPanelScreen>()) << "the session did not carry over to the next start";
    openStudioFromPanel();
    const auto saveNow = [] { return liveVisibleButton(QStringLiteral("Save now")); };
    ASSERT_TRUE(waitUntil([&] { return saveNow() != nullptr; }, kStudioMs)) << "the recording was not offered";
    shot(QStringLiteral("09-recovery-offer"));
    ASSERT_TRUE(press(saveNow)) << "the offer went away";
    ASSERT_TRUE(waitUntil([&] { return toasts_.contains(QStringLiteral("Recording saved to your files.")); }, kStudioMs))
        << toasts_.join(QStringLiteral(" / ")).toStdString();
    shot(QStringLiteral("10-recovered"));
    const QString saved = world_->home.path("Saved recordings") + QLatin1Char('/')
                          + LiveRecordingFiles::finalPathFor(QFileInfo(part).fileName());
    ASSERT_TRUE(QFileInfo(saved).isFile()) << saved.toStdString();
    QString decodeErrors;
    EXPECT_TRUE(liveDecodesWhole(saved, &decodeErrors)) << decodeErrors.toStdString();
    EXPECT_EQ(liveStreamsOf(saved).value(0), QStringLiteral("h264"));
    // Every picture the writer had taken before the kill, but for at most a second of them:
    // the fragment still open at the kill.
    const int64_t recovered = liveFramesOf(saved);
    std::cout << "[journey] recovered " << recovered << " of the " << framesAtKill << " pictures written" << std::endl;
    EXPECT_GE(recovered, framesAtKill - kPicturesASecond) << "pictures written at the kill: " << framesAtKill;
}

// Stage 5: the first scene taken back, then a multistream to two listeners, one of which
// goes away mid-stream: the other keeps receiving, the dropped one shows that it is
// reconnecting and comes back when its listener does. What the kept listener received is
// counted picture by picture from the playlist's burnt-in frame numbers.
TEST_F(JourneyLive, Stage5AMultistreamKeepsOneListenerWhenTheOtherDrops)
{
    ASSERT_TRUE(studio()) << "stage 4 left no studio";
    ScenesPanel* scenes = studio()->findChild<ScenesPanel*>();
    ASSERT_TRUE(scenes);
    scenes->tapScene(0);
    ASSERT_TRUE(press(visibleTake));
    ASSERT_TRUE(waitUntil([] { return st().scenes().active == 0; }, kStudioMs));

    const int keptPort = testsupport::freeLoopbackPort();
    const QString keptGot = world_->home.path("kept.flv");
    testsupport::LoopbackRtmpServer kept(keptPort, keptGot.toStdString(), kLiveKey.toStdString());
    ASSERT_TRUE(kept.started());
    const int droppedPort = testsupport::freeLoopbackPort();
    auto dropped = std::make_unique<testsupport::LoopbackRtmpServer>(
        droppedPort, world_->home.path("dropped.flv").toStdString(), "fbJourneyKey", "", "", "rtmp");
    ASSERT_TRUE(dropped->started());
    Multistream* ms = aimMultistream(keptPort, droppedPort);
    ASSERT_TRUE(ms);
    toasts_.clear();
    ASSERT_TRUE(startOutput(false)) << errors_.join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(LiveOutput::of(studio())->multistream().msTargets.size(), 2);
    const auto chipOf = [&](const QString& id) {
        QWidget parent;
        QWidget* row = ms->liveChips(&parent);
        QWidget* chip = row ? row->findChild<QWidget*>(QStringLiteral("msChip_") + id) : nullptr;
        return chip ? chip->property("chipState").toString() : QString();
    };
    const QString droppedGot = world_->home.path("dropped.flv");
    const auto received = [](const QString& file) { return QFileInfo(file).size() > 0; };
    // Both on air as the status poll saw them (a loss is told only of an output it saw
    // live) and both listeners writing what they receive.
    ASSERT_TRUE(waitUntil(
        [&] {
            return chipOf(QStringLiteral("custom")) == QStringLiteral("live")
                   && chipOf(QStringLiteral("facebook")) == QStringLiteral("live") && received(keptGot)
                   && received(droppedGot);
        },
        kStudioMs))
        << "chips " << chipOf(QStringLiteral("custom")).toStdString() << " / "
        << chipOf(QStringLiteral("facebook")).toStdString();
    EXPECT_EQ(chipOf(QStringLiteral("custom")), QStringLiteral("live"));
    EXPECT_EQ(chipOf(QStringLiteral("facebook")), QStringLiteral("live"));
    shot(QStringLiteral("11-multistream"));

    // The second listener goes away: its toast and a reconnecting chip; the first goes on.
    dropped->kill();
    ASSERT_TRUE(waitUntil([] { return toasts_.contains(QStringLiteral("Facebook lost the connection. Reconnecting...")); },
                          kStudioMs))
        << toasts_.join(QStringLiteral(" / ")).toStdString();
    EXPECT_EQ(chipOf(QStringLiteral("facebook")), QStringLiteral("reconnecting"));
    EXPECT_EQ(chipOf(QStringLiteral("custom")), QStringLiteral("live"));
    shot(QStringLiteral("12-one-listener-dropped"));
    // The show goes on while the other output tries its listener again: the kept
    // listener's file grows within seconds, twice over (a listener cut off writes what it
    // had buffered once, then nothing).
    for (int second = 0; second < 2; ++second) {
        const qint64 keptBytes = QFileInfo(keptGot).size();
        ASSERT_TRUE(sends(framesSent() + 30, kKeptListenerMs)) << "the show stalled while one listener was away";
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(keptGot).size() > keptBytes; }, kKeptListenerMs))
            << "the kept listener stopped receiving";
    }
    // Its listener back: live again on its own.
    dropped = std::make_unique<testsupport::LoopbackRtmpServer>(
        droppedPort, world_->home.path("dropped-again.flv").toStdString(), "fbJourneyKey", "", "", "rtmp");
    ASSERT_TRUE(dropped->started());
    ASSERT_TRUE(waitUntil([] { return toasts_.contains(QStringLiteral("Facebook is live again.")); }, kStudioMs))
        << toasts_.join(QStringLiteral(" / ")).toStdString();
    // The returned listener writes once it has found both streams, which takes a key
    // frame after the return.
    ASSERT_TRUE(waitUntil([&] { return received(world_->home.path("dropped-again.flv")); }, kStudioMs))
        << "the returned listener never received the show";
    const int64_t engineRepeated = live().plugins.program->engine().repeatedSlots.load();
    ASSERT_TRUE(stopOutput()) << errors_.join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(kept.finish(60000));
    ASSERT_TRUE(dropped->finish(60000));
    EXPECT_EQ(liveStreamsOf(keptGot), (QStringList{"h264", "aac", "1280x720"}));
    EXPECT_EQ(liveStreamsOf(world_->home.path("dropped-again.flv")).mid(0, 2), (QStringList{"h264", "aac"}));
    const QString dir = QString::fromStdString((testsupport::buildDir() / "journey_live").string());
    testsupport::ffmpeg({"-y", "-sseof", "-2", "-i", keptGot, "-frames:v", "1", dir + "/13-first-scene-received.png"});
    expectNewPicturesInTheStream(keptGot, engineRepeated);
}

// Stage 6: the project closed with the application and opened again: scenes, boxes and
// graphics as they were, the scene book equal apart from its save time. Then nothing
// the journey printed or logged holds its stream key.
TEST_F(JourneyLive, Stage6TheReopenedProjectIsAsItWasAndNoLogHoldsTheKey)
{
    ASSERT_TRUE(studio()) << "stage 5 left no studio";
    const QString before = st().book.encode();
    restartToPanel();
    openStudioFromPanel();
    EXPECT_EQ(st().projectId, live().projectId);
    EXPECT_EQ(liveBookWithoutSaveTime(st().book.encode()), liveBookWithoutSaveTime(before));
    ASSERT_EQ(st().scenes().scenes.size(), 2u);
    const LiveScene& first = st().scenes().scenes[0];
    ASSERT_GE(first.windows.size(), 2u);
    ASSERT_TRUE(first.windows[0] && first.windows[1]);
    EXPECT_EQ(first.windows[0]->clips, live().media.clips);
    EXPECT_TRUE(first.windows[1]->browserUrl.value_or(QString()).endsWith(QStringLiteral("/desk.html")));
    ASSERT_EQ(first.texts.size(), 1u);
    EXPECT_EQ(first.texts[0].items, QStringList{QStringLiteral("Harbour reopens tonight")});
    const LiveScene& second = st().scenes().scenes[1];
    ASSERT_TRUE(second.windows[0]);
    EXPECT_EQ(second.windows[0]->path, live().media.picture);
    ASSERT_TRUE(waitUntil([] { return st().graphics.stampOn && st().graphics.tickers[0].visible; }, kScreenMs));
    shot(QStringLiteral("14-reopened"));

    // The key never reached a log line, this process's or a file's.
    ::fflush(stderr);
    QStringList holding;
    if (testsupport::readFile(live().capture.path()).contains(kLiveKey.toUtf8()))
        holding << QStringLiteral("standard error");
    for (QDirIterator it(world_->home.path(""), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if ((file.endsWith(QStringLiteral(".log")) || file.endsWith(QStringLiteral(".txt")) || file.contains(QStringLiteral("log")))
            && !file.endsWith(QStringLiteral(".flv.log")) && testsupport::readFile(file).contains(kLiveKey.toUtf8()))
            holding << file;
    }
    EXPECT_TRUE(holding.isEmpty()) << holding.join(QLatin1Char(' ')).toStdString();
}

// Fault stage: a single stream to a custom server whose listener is stopped mid-show
// ends the show by itself (the engine stops, the status reads "Ended", the reporter is
// told "Connection lost"); then a multistream stopped by hand leaves no chip lit.
TEST_F(JourneyLive, FaultStageALostListenerEndsTheShowAndNoChipOutlivesTheStop)
{
    ASSERT_TRUE(studio()) << "stage 6 left no studio";
    const int port = testsupport::freeLoopbackPort();
    auto listener = std::make_unique<testsupport::LoopbackRtmpServer>(
        port, world_->home.path("lost.flv").toStdString(), kLiveKey.toStdString());
    ASSERT_TRUE(listener->started());
    answerSheet_ = [port](GoLiveSheet& s) {
        s.multi = false;
        s.rebuild();
        s.choose(QStringLiteral("custom"));
        s.pressPrimary();
        s.setText(Field::customUrl, QStringLiteral("rtmp://127.0.0.1:%1/app").arg(port));
        s.setText(Field::customKey, kLiveKey);
        s.pressPrimary();
    };
    errors_.clear();
    ASSERT_TRUE(startOutput(false)) << errors_.join(QStringLiteral("\n")).toStdString();
    // Mid-show: the listener writes what it receives.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(world_->home.path("lost.flv")).size() > 0; }, kStudioMs))
        << "the listener never received the show";
    ASSERT_TRUE(waitUntil([] { return st().run.statusText.startsWith(QStringLiteral("Live \u00b7 ")); }, kScreenMs))
        << st().run.statusText.toStdString();

    // The listener goes as a server does when it is stopped.
    ::kill(listener->pid(), SIGINT);
    QElapsedTimer sinceKill;
    sinceKill.start();
    const auto connectionLost = [] {
        for (const QString& e : errors_)
            if (e.startsWith(QStringLiteral("Connection lost | session ended by itself")))
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return connectionLost() && st().run.statusText == QStringLiteral("Ended"); }, kStudioMs))
        << "status " << st().run.statusText.toStdString() << "; " << errors_.join(QStringLiteral("\n")).toStdString();
    EXPECT_LE(sinceKill.elapsed(), 5000) << "the show ended only after " << sinceKill.elapsed() << " ms";
    EXPECT_FALSE(st().onAir);
    EXPECT_FALSE(live().plugins.program->engine().live.load()) << "the engine still sends";
    // The desk's status line says it.
    EXPECT_TRUE(waitUntil(
        [] {
            for (QLabel* line : studio()->findChildren<QLabel*>(QStringLiteral("liveStatusLine")))
                if (line->isVisible() && line->text() == QStringLiteral("Ended"))
                    return true;
            return false;
        },
        kScreenMs))
        << "the desk shows no \"Ended\"";
    shot(QStringLiteral("15-connection-lost"));
    listener->finish(10000);
    // The engine took its preview down with the output. Record brings the program
    // picture back up first and records; the stop leaves the picture running.
    EXPECT_FALSE(st().previewOn);
    ASSERT_TRUE(waitUntil([] { return !st().starting && !st().busy; }, kScreenMs));
    toasts_.clear();
    ASSERT_TRUE(startOutput(true)) << errors_.join(QStringLiteral("\n")).toStdString() << " / toasts: "
                                   << toasts_.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(st().previewOn);
    EXPECT_FALSE(toasts_.contains(QStringLiteral("Add the camera first.")));
    ASSERT_TRUE(stopOutput()) << errors_.join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(waitForProgramPreview());

    // A multistream to two listeners, stopped by hand: the chips go with it.
    const int keptPort = testsupport::freeLoopbackPort();
    testsupport::LoopbackRtmpServer kept(keptPort, world_->home.path("ms-a.flv").toStdString(), kLiveKey.toStdString());
    const int otherPort = testsupport::freeLoopbackPort();
    testsupport::LoopbackRtmpServer other(otherPort, world_->home.path("ms-b.flv").toStdString(), "fbJourneyKey", "", "",
                                          "rtmp");
    ASSERT_TRUE(kept.started() && other.started());
    ASSERT_TRUE(aimMultistream(keptPort, otherPort));
    const auto litChips = [] {
        QStringList lit;
        for (QWidget* chip : studio()->findChildren<QWidget*>())
            if (chip->objectName().startsWith(QStringLiteral("msChip_")) && chip->isVisible())
                lit << chip->objectName() + QLatin1Char('=') + chip->property("chipState").toString();
        return lit;
    };
    ASSERT_TRUE(startOutput(false)) << errors_.join(QStringLiteral("\n")).toStdString() << " / toasts: "
                                    << toasts_.join(QStringLiteral(" / ")).toStdString();
    ASSERT_TRUE(waitUntil([&] { return litChips().size() == 2; }, kStudioMs)) << litChips().join(' ').toStdString();
    shot(QStringLiteral("16-multistream-chips"));
    ASSERT_TRUE(stopOutput()) << errors_.join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(waitUntil([&] { return litChips().isEmpty(); }, kScreenMs)) << litChips().join(' ').toStdString();
    shot(QStringLiteral("17-multistream-stopped"));
    EXPECT_TRUE(kept.finish(60000));
    EXPECT_TRUE(other.finish(60000));

    // The narrow desk (not wider than tall) has the go-live pill in its bottom bar. The
    // window keeps its least width; the desk beside the panel's sidebar turns tall.
    world_->app->resize(760, 1400);
    EXPECT_TRUE(waitUntil(
        [] {
            for (QWidget* pill : studio()->findChildren<QWidget*>(QStringLiteral("goLivePill")))
                if (pill->isVisible())
                    return true;
            return false;
        },
        kScreenMs))
        << "no go-live pill on the narrow desk";
    shot(QStringLiteral("18-narrow-desk-pill"));
    world_->app->resize(1600, 900);
}
