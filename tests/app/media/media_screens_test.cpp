// The media screens: the "Converted Videos" page over a real index and copies folder,
// the video popup playing a local clip and a clip served on 127.0.0.1 with a request
// header, and pictures of the import dialogs (under Xvfb: <build>/screenshots).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/config/app_theme.h"
#include "app/models/video_file_item.h"
#include "app/screens/converted_videos_screen.h"
#include "app/widgets/media_normalize_flow.h"
#include "app/services/media_service.h"
#include "app/services/media_normalize_index.h"
#include "app/services/media_normalize_service.h"
#include "app/services/normalize_progress_controller.h"
#include "app/widgets/normalize_progress_dialog.h"
#include "app/widgets/normalize_prompt_dialog.h"
#include "app/widgets/popup_playback.h"
#include "app/widgets/video_popup.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "media_fixtures.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/test_paths.h"
#include "support/real_input.h"

using testsupport::run;
namespace fx = mediafixtures;

namespace {

// Runs the event loop until `done` holds or a generous limit passes.
bool spinUntil(const std::function<bool()>& done, int limitMs = 30000)
{
    QDeadlineTimer deadline(limitMs);
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // Asks once more after the loop, so a condition that came true during the last batch of events
    // still counts although the time is up.
    return done();
}

// Every platform except offscreen counts as a display, Xvfb included. The popup tests skip without
// one, and shot() chooses its way of grabbing by it.
bool onRealDisplay()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

// Always runs the loop for the full time, for painting and timers that offer no condition to wait
// on; where there is one, spinUntil returns sooner.
void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    QTimer wake; // the loop below sleeps until an event or this tick
    wake.start(10);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Saves a picture of the widget and returns false if it could not be grabbed or written. It runs
// the event loop for 150 ms first, so a window shown just before has time to be painted, and
// anything else pending moves on as well.
bool shot(QWidget* w, const QString& name)
{
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(dir);
    spin(150);
    // On a display the window is read back from the screen, so the video player's
    // own surface is in the picture too.
    const QImage image = onRealDisplay() && w->isWindow()
        ? QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage()
        : w->grab().toImage();
    return !image.isNull() && image.save(dir + QStringLiteral("/media_") + name + QStringLiteral(".png"));
}

// Gives each test its own home folder and engine embedding. Members are built in the order
// declared and destroyed in reverse, so the home exists before the embedding starts and outlives
// it; keep `home` first.
class MediaScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        fx::keepDownloadsInside(home);
        FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    }
    // The confirm hook is static and outlives the page, while some tests install lambdas that
    // refer to their own locals. Clearing it here, which happens even after a failed ASSERT, keeps
    // the next test from calling into a dead stack frame.
    void TearDown() override { ConvertedVideosScreen::setConfirmForTesting(nullptr); }
    // Makes a test-pattern clip in the home and returns its path. The faststart flag puts the mp4
    // index at the front, so a player reading over HTTP can begin before it has the end of the
    // file.
    QString clip(const char* name, int seconds = 1, const char* size = "320x180")
    {
        const QString p = home.path(name);
        fx::ffmpeg({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=%1:rate=25:duration=%2").arg(size).arg(seconds),
                    "-pix_fmt", "yuv420p", "-movflags", "+faststart", p});
        return p;
    }
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
};

TEST(ConvertedVideosTexts, Formats)
{
    // Only a final underscore with eight lower-case hex digits is dropped, before the extension or
    // at the end of the name. So "_01" stays, and so does the upper-case "_0123ABCD".
    const std::pair<const char*, const char*> names[] = {{"Interview_01_688e4aa6.mp4", "Interview_01.mp4"},
                                                         {"clip.mp4", "clip.mp4"},
                                                         {"clip_0123abcd", "clip"},
                                                         {"name_0123ABCD.mp4", "name_0123ABCD.mp4"},
                                                         {".hidden_0123abcd", ".hidden"}};
    for (auto [in, out] : names)
        EXPECT_EQ(ConvertedVideosScreen::stripHashSuffix(in), out);
    // Units step by 1024: 1023 is still bytes and 1048576 (1024 x 1024) is 1.0 MB. Gigabytes show
    // two decimals, the smaller units one.
    const std::pair<qint64, const char*> sizes[] = {
        {1023, "1023 B"}, {1024, "1.0 KB"}, {1048576, "1.0 MB"}, {1073741824, "1.00 GB"}};
    for (auto [bytes, shown] : sizes)
        EXPECT_EQ(ConvertedVideosScreen::formatBytes(bytes), shown);
    // Rounding comes before the split into minutes, so 59.6 s becomes 60 s and shows 1:00, not
    // 0:60.
    EXPECT_EQ(ConvertedVideosScreen::formatDuration(59.6), "1:00");
    EXPECT_EQ(ConvertedVideosScreen::formatDuration(65), "1:05");
    EXPECT_EQ(VideoPopup::formatTime(7000), "00:07");
    EXPECT_EQ(VideoPopup::formatTime(205000), "03:25");
    // formatTime takes milliseconds: 3723 s is 3600 + 120 + 3. An hour field appears only when
    // needed, and the minutes are padded to two digits.
    EXPECT_EQ(VideoPopup::formatTime(3723000), "1:02:03");
}

// Takes the page through loading, checking and deleting with three entries: one with a real file,
// one whose file is absent and one whose name climbs out of the folder.
TEST_F(MediaScreens, ConvertedVideosPage)
{
    const QString dir = MediaNormalizeService::getStorageDir();
    QFile::copy(clip("a.mp4"), dir + "/Interview_01_688e4aa6.mp4");
    // This file stands where the hostile entry's "../keep.mp4" points, outside the copies folder.
    // It must exist beforehand, or the later check that it survived would prove nothing.
    ASSERT_TRUE(testsupport::writeFile(home.path("Downloads/keep.mp4"), "not mine"));
    ConvertedEntry good{"Interview_01_688e4aa6.mp4", "/src/Interview 01.MTS", 1048576, 1, 52000, 1.0, 320, 180, 3000, "MTS"};
    ConvertedEntry gone{"Gone_0badf00d.mp4", "/src/gone.mp4", 10, 1, 2048, 12.4, 1920, 1080, 2000, "HEVC"};
    ConvertedEntry hostile{"../keep.mp4", "/src/x.mp4", 10, 1, 10, 1, 2, 2, 1000, ""};
    // Added in the order hostile, gone, good, so the entry stored last is the one the page has to
    // list first.
    for (const auto& e : {hostile, gone, good})
        run(MediaNormalizeIndex::add(e));

    ConvertedVideosScreen page;
    page.resize(900, 700);
    page.show();
    ASSERT_TRUE(spinUntil([&] { return !page.isLoading(); })) << "the page reads its list by itself";
    ASSERT_EQ(page.entries().size(), 3u);
    EXPECT_EQ(page.entries().front().filename, good.filename); // newest first
    // Loading ends before the files have been looked at. The broken marks and thumbnails can be
    // relied on only once all three checks are done, and broken entries count as done too.
    ASSERT_TRUE(spinUntil([&] { return page.checksDone() == 3; }));
    EXPECT_FALSE(page.isBroken(good.filename));
    EXPECT_TRUE(page.hasThumbnail(good.filename));
    EXPECT_TRUE(page.isBroken(gone.filename));
    EXPECT_TRUE(page.isBroken(hostile.filename));
    EXPECT_TRUE(shot(&page, "converted_videos"));

    // A name that would leave the copies folder deletes nothing but its entry.
    QStringList asked;
    // Answers yes in place of the user and records each question, so the test can check the
    // wording as well as the result.
    ConvertedVideosScreen::setConfirmForTesting([&](const QString& title, const QString& text) {
        asked << title + "|" + text;
        return true;
    });
    run(page.deleteOne(hostile.filename));
    EXPECT_TRUE(QFile::exists(home.path("Downloads/keep.mp4")));
    EXPECT_EQ(asked.last(), "Delete this video?|../keep.mp4");
    EXPECT_EQ(run(MediaNormalizeIndex::loadAll()).size(), 2u);

    // Now the answer is no: the question must still be asked, with the count of the 2 entries
    // left, and nothing may be removed.
    ConvertedVideosScreen::setConfirmForTesting([&](const QString& title, const QString& text) {
        asked << title + "|" + text;
        return false;
    });
    run(page.deleteAll());
    EXPECT_EQ(asked.last(), "Delete all converted videos?|This will permanently delete 2 converted files from disk.");
    EXPECT_EQ(page.entries().size(), 2u);
    ConvertedVideosScreen::setConfirmForTesting([](const QString&, const QString&) { return true; });
    // One of the two entries has no file on disk. Its entry must go all the same, leaving both the
    // page and the index empty.
    run(page.deleteAll());
    EXPECT_TRUE(page.entries().empty());
    EXPECT_FALSE(QFile::exists(dir + "/" + good.filename));
    EXPECT_TRUE(run(MediaNormalizeIndex::loadAll()).empty());
    EXPECT_TRUE(shot(&page, "converted_videos_empty"));
}

TEST_F(MediaScreens, PopupPlaysALocalClip)
{
    if (!onRealDisplay())
        GTEST_SKIP() << "needs a display (run under Xvfb)";
    QWidget window;
    window.resize(1280, 800);
    window.show();
    VideoPopup popup("Clip of the day.mp4", clip("local.mp4", 4, "640x360"), std::nullopt, {}, &window);
    popup.show();
    // Waits for the position to pass 500 ms, which shows that the clip is playing and not merely
    // opened. The clip lasts 4 s, so it is still running when the pause is tested.
    ASSERT_TRUE(spinUntil([&] { return popup.playback()->positionMs() > 500; })) << popup.errorText().toStdString();
    EXPECT_TRUE(popup.errorText().isEmpty());
    EXPECT_TRUE(shot(&popup, "video_popup"));
    popup.togglePlay();
    // No event loop runs between the toggle and this check, so the playing state has to change
    // within the call itself.
    EXPECT_FALSE(popup.playback()->isPlaying());
    EXPECT_TRUE(shot(&popup, "video_popup_paused"));
}

// Qt takes a plain function as message handler, which cannot capture anything, so the handler
// finds the test's list through this pointer. Null means messages are dropped.
QStringList* capturedLog = nullptr;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLog)
        capturedLog->append(message);
}

TEST_F(MediaScreens, PopupSendsRequestHeadersAndLogsNone)
{
    if (!onRealDisplay())
        GTEST_SKIP() << "needs a display (run under Xvfb)";
    const QByteArray bytes = testsupport::readFile(clip("served.mp4", 3));
    testsupport::FakeBackend backend;
    ASSERT_TRUE(backend.start());
    backend.on("GET", "/media/clip.mp4", testsupport::FakeResponse::bytes(bytes.toStdString(), "video/mp4"));
    const QString secret = "Bearer s3cret-popup-token";
    QStringList log;
    capturedLog = &log;
    // From here on messages go to the list and are not passed on to the earlier handler, so they
    // are missing from the test's output.
    auto* previous = qInstallMessageHandler(captureLog);
    {
        // The inner scope destroys the popup while the handler is still in place, so messages
        // logged during its teardown are searched for the token too.
        VideoPopup popup("Report clip", std::nullopt, QString::fromStdString(backend.baseUrl()) + "/media/clip.mp4",
                         {{"Authorization", secret}, {"X-Device", "desk-1"}});
        popup.resize(800, 560);
        popup.show();
        ASSERT_TRUE(spinUntil([&] { return popup.playback()->positionMs() > 300; })) << popup.errorText().toStdString();
        EXPECT_TRUE(shot(&popup, "video_popup_network"));
    }
    // The handler is put back before the pointer is cleared, and both happen before `log` goes out
    // of scope.
    qInstallMessageHandler(previous);
    capturedLog = nullptr;
    const auto requests = backend.requestsTo("/media/clip.mp4");
    ASSERT_FALSE(requests.empty());
    // Header names do not depend on case in HTTP; the popup was given "Authorization" and the
    // lookup here uses lower case.
    EXPECT_EQ(requests.front().header("authorization"), secret.toStdString());
    EXPECT_EQ(requests.front().header("x-device"), "desk-1");
    // Looks for a piece of the token rather than the whole header value, so a line that shows it
    // without "Bearer" is caught as well.
    for (const auto& line : log)
        EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
}

TEST_F(MediaScreens, MediaPickerPicture)
{
    // The picker as the media pick opens it, over a folder of mixed files.
    for (const char* name : {"clip.mp4", "camera.MTS", "photo.jpg", "phone.heic", "notes.txt", "song.mp3"})
        testsupport::writeFile(home.path(std::string("pick/") + name), "x");
    QFileDialog dialog(nullptr, "Choose media", home.path("pick"), MediaService::mediaNameFilter(false, false));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Qt's own dialog is a widget in this process, which can be grabbed and looks alike on every
    // desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(900, 560);
    dialog.show();
    // The file dialog reads its folder in the background, so the names need some time to appear
    // before the picture is taken.
    spin(400);
    EXPECT_TRUE(shot(&dialog, "media_picker"));
}

// Compares pixel colours inside the two tiles with the dialog's ground, before and after a click,
// in both appearances. The theme is shared by the whole process, so the earlier one is put back at
// the end.
TEST_F(MediaScreens, CameraPromptMarksOnlyTheChosenTile)
{
    // The app's theme fills every push button; the tiles must still show which one is chosen.
    const ThemeData before = AppTheme::current();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        NormalizeProbe p;
        p.path = QStringLiteral("/media/card/00012.MTS");
        p.codec = "h264";
        p.pixFmt = "yuv420p";
        p.width = 1920;
        p.height = 1080;
        p.durationSec = 4;
        NormalizePromptDialog prompt({p}, 1);
        prompt.show();
        spin(150);
        auto* fast = qobject_cast<QPushButton*>(testsupport::shownButton(&prompt, "Fast Convert\nReady in seconds"));
        // The tick is part of the button's text, so finding this label also shows that reducing
        // the frame rate is the choice the prompt opens with.
        auto* reduce = qobject_cast<QPushButton*>(testsupport::shownButton(&prompt, "✓ Reduce Frame Rate\nTakes longer, exports much faster"));
        ASSERT_TRUE(fast && reduce);
        // A point inside the tile, right of its text and inside its border.
        auto fill = [&prompt](QWidget* tile) {
            // Grabs the prompt anew on each call, so the same helper gives the colours before and
            // after the click.
            return prompt.grab().toImage().pixelColor(tile->mapTo(&prompt, QPoint(tile->width() - 12, tile->height() / 2)));
        };
        const QColor ground = prompt.grab().toImage().pixelColor(4, prompt.height() / 2);
        EXPECT_EQ(fill(fast), ground) << "an unchosen tile looks like the dialog, not like a filled button";
        EXPECT_NE(fill(reduce), fill(fast));

        testsupport::clickOn(fast);
        spin(50);
        EXPECT_TRUE(fast->text().startsWith("✓ "));
        // The roles have swapped: the tile that was chosen must fall back to the ground colour,
        // not merely differ from the new choice.
        EXPECT_EQ(fill(reduce), ground);
        EXPECT_NE(fill(fast), ground);
        EXPECT_TRUE(shot(&prompt, dark ? "prompt_camera_fast_dark" : "prompt_camera_fast_light"));
    }
    AppTheme::apply(before);
}

TEST_F(MediaScreens, ImportDialogPictures)
{
    auto probe = [](const char* name, const char* codec, const char* pixFmt, int w, int h) {
        NormalizeProbe p;
        p.path = QStringLiteral("/media/card/") + name;
        p.codec = codec;
        p.pixFmt = pixFmt;
        p.width = w;
        p.height = h;
        p.durationSec = 42.3;
        return p;
    };
    NormalizePromptDialog camera({probe("00012.MTS", "h264", "yuv420p", 1920, 1080)}, 1);
    camera.show();
    EXPECT_TRUE(shot(&camera, "prompt_camera"));
    NormalizeProbe failed = probe("broken clip.mp4", "unknown", "unknown", 0, 0);
    failed.probeFailed = true;
    NormalizePromptDialog generic({probe("drone_4k.mp4", "hevc", "yuv420p10le", 3840, 2160), failed}, 5);
    generic.show();
    EXPECT_TRUE(shot(&generic, "prompt_generic"));

    // The dialog and the test share this controller, so the test can play the conversion job and
    // the dialog has to follow: 0.46 is shown as 46%.
    auto controller = std::make_shared<NormalizeProgressController>();
    controller->setFile(false, 2, "Interview with the mayor (full).mp4", 3);
    controller->updateProgress(0.46);
    NormalizeProgressDialog progress(controller);
    progress.show();
    spin(250);
    EXPECT_EQ(progress.statusText(), "46%");
    EXPECT_TRUE(shot(&progress, "progress_mid_run"));
    // Only the token is touched here. The dialog has to notice by itself within the wait and
    // change its text, and it stays open until the job reports its end.
    controller->cancelToken->cancel();
    spin(250);
    EXPECT_EQ(progress.statusText(), "Cancelling...");
    EXPECT_TRUE(shot(&progress, "progress_cancelling"));
    progress.close(); // only the job closes it
    EXPECT_TRUE(progress.isVisible());
    progress.finishJob();
    EXPECT_FALSE(progress.isVisible());

    // The failure summary, as a pick with a sound file among its videos shows it.
    QWidget screen;
    screen.resize(900, 600);
    screen.show();
    const QString voice = home.path("Voice memo 12.mp4");
    // An mp4 by name, but with an audio stream only, so there is no picture to convert and the
    // import has to report a failure.
    ASSERT_TRUE(fx::ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", voice}));
    std::vector<VideoFileItem> picked{VideoFileItem(voice, "Voice memo 12.mp4", 1000, 1, false)};
    const auto imported = run(MediaNormalizeFlow::processPicked(&screen, picked));
    // The result must hold a value, and that value is an empty list: the flow finished, but no
    // file came through it.
    ASSERT_TRUE(imported);
    EXPECT_TRUE(imported->empty());
    QDialog* summary = nullptr;
    // The summary may appear only after the flow has returned, so the event loop runs until a
    // visible top-level window with that title turns up.
    ASSERT_TRUE(spinUntil([&] {
        for (auto* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == "Some files could not be converted")
                summary = qobject_cast<QDialog*>(w);
        return summary != nullptr;
    }));
    EXPECT_TRUE(shot(summary, "failure_summary"));
    // The pointer came from the window search, not from an object the test owns, so the test
    // closes the dialog and does not delete it.
    summary->accept();
}

} // namespace
