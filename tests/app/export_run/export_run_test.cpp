// Whole exports of a three-step project in a real export screen: the real export plug-in
// on the in-process embedding, real ffmpeg and ffprobe, the fake backend on 127.0.0.1.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cmath>
#include <mutex>
#include <utility>

#include "app/config/env.h"
#include "app/models/project_model.h"
#include "app/screens/export_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/export_log.h"
#include "app/services/export_resource_guard.h"
#include "app/services/export_step_audio.h"
#include "app/services/ffmpeg_service.h"
#include "app/models/global_logo_state.h"
#include "app/services/settings_service.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"
#include "export_test_base.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using Json = nlohmann::ordered_json;

namespace {

// Runs complete exports in a shown ExportScreen and judges them from outside: by the finished
// video, the folders on disk, the export log, the console and the requests that reached the fake
// backend. open() builds a screen for the fixture's project and records the progress it signals,
// waitEnded() waits until the run is over, and then the screen's state is read. Free helpers
// measure loudness, list files and count child processes. Cleanup may lag behind the end of a run,
// so the scratch folder is polled. A test that opens a screen deletes it itself.
QByteArray exportRunProgram(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    // Both streams are joined, because ffmpeg writes its filter reports to standard error while
    // ffprobe prints its JSON to standard output. The exit code is not looked at.
    return p.readAllStandardOutput() + p.readAllStandardError();
}

// The loudest sample of [from, from + seconds) of a file's sound, in dB.
double maxVolumeDb(const QString& file, double from, double seconds)
{
    // -ss and -t stand before -i, so they limit what is read and the filter measures just the
    // wanted window.
    const QByteArray out = exportRunProgram(QStringLiteral("ffmpeg"),
                                            {QStringLiteral("-hide_banner"), QStringLiteral("-ss"), QString::number(from),
                                             QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-i"), file,
                                             QStringLiteral("-vn"), QStringLiteral("-af"), QStringLiteral("volumedetect"),
                                             QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("max_volume: (-?[0-9.]+) dB")).match(QString::fromUtf8(out));
    // Output without a figure, for example from a file that could not be read, gives -1000, which
    // fails a check for sound.
    return m.hasMatch() ? m.captured(1).toDouble() : -1000;
}

QStringList filesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// ffmpeg and ffprobe children of this process still alive.
int mediaChildren()
{
    int n = 0;
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // Some folders in /proc are not processes and have no stat file to open, and a process may
        // end between the listing and this line.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The text looks like "42 (ffmpeg) S 7 ...": the name stands in brackets, then come the
        // state and the parent's id, so the parent is the second word after the bracket.
        const QString text = QString::fromUtf8(stat.readAll());
        const QString name = text.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
        const QString parent = text.section(QLatin1Char(')'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1);
        if (parent == self && (name == QLatin1String("ffmpeg") || name == QLatin1String("ffprobe")))
            ++n;
    }
    return n;
}

// The console lines written while it lives (from any thread), passed on as well.
class ConsoleCapture {
public:
    // Qt takes a plain function pointer without user data, hence the static members; two captures
    // alive at once would share them.
    ConsoleCapture() { previous = qInstallMessageHandler(&ConsoleCapture::handle); }
    ~ConsoleCapture() { qInstallMessageHandler(previous); }
    QStringList take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Hands over the lines since the last take and leaves the list empty, so a test can look
        // at one run at a time.
        return std::exchange(lines, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& line)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            lines << line;
        }
        // Called with the lock released, so slow console output does not hold up take() or other
        // threads. The null test matters because the handler is active before the constructor has
        // stored the previous one.
        if (previous)
            previous(type, context, line);
    }
    static inline std::mutex mutex;
    static inline QStringList lines;
    static inline QtMessageHandler previous = nullptr;
};

class ExportRunTest : public ExportTestBase {
protected:
    // No call starts the export: building and showing the screen is enough.
    ExportScreen* open()
    {
        ExportScreen::Options options;
        ExportRenderSettings settings;
        // The frame-count check multiplies the duration by 25, so the rate must be fixed here.
        settings.fps = 25;
        options.settings = settings;
        options.projectFolder = project.folder;
        screen = new ExportScreen(ProjectModel::fromJson(project.json), options);
        screen->resize(900, 700);
        screen->show();
        // The screen is also the context object, so the connection ends with it.
        QObject::connect(screen, &ExportScreen::stateChanged, screen, [this] { progress.push_back(screen->runState().progress); });
        return screen;
    }
    bool waitEnded() const
    {
        // Both conditions are needed: end tells how the run finished, running() whether it is
        // still active. After three minutes the result is false.
        return testsupport::waitUntil([&] { return screen->runState().end != ExportRun::End::none && !screen->run().running(); }, 180000);
    }
    QString exportsDir() const { return AppDirs::files() + QStringLiteral("/exports"); }
    QString scratchRoot() const { return AppDirs::files() + QStringLiteral("/export_tmp"); }
    QString exportLogText() const
    {
        QFile f(ExportLog::currentFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    ExportScreen* screen = nullptr;
    std::vector<double> progress;
};

} // namespace

TEST_F(ExportRunTest, OneVideoWithSoundForEveryStep)
{
    open();
    ASSERT_TRUE(waitEnded());
    const ExportRun::State& s = screen->runState();
    ASSERT_EQ(s.end, ExportRun::End::success) << s.errorMessage.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1/news_\\d+\\.mp4$").arg(QRegularExpression::escape(exportsDir())))
                    .match(s.outputPath)
                    .hasMatch())
        << s.outputPath.toStdString();

    // The helper returns standard error as well, so -v error keeps ordinary messages out of the
    // text that is parsed as JSON.
    const Json probe = Json::parse(exportRunProgram(QStringLiteral("ffprobe"),
                                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                                     QStringLiteral("-show_entries"),
                                                     QStringLiteral("stream=codec_type,codec_name,pix_fmt,width,height,nb_read_frames:format=duration"),
                                                     QStringLiteral("-of"), QStringLiteral("json"), s.outputPath})
                                       .toStdString());
    ASSERT_EQ(probe["streams"].size(), 2u);
    const Json& video = probe["streams"][0]["codec_type"] == "video" ? probe["streams"][0] : probe["streams"][1];
    const Json& audio = probe["streams"][0]["codec_type"] == "audio" ? probe["streams"][0] : probe["streams"][1];
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["pix_fmt"], "yuv420p");
    EXPECT_EQ(video["width"], 720);
    EXPECT_EQ(video["height"], 404);
    EXPECT_EQ(audio["codec_name"], "aac");
    const double duration = std::stod(probe["format"]["duration"].get<std::string>());
    EXPECT_NEAR(duration, 1.0 + 9.0, 0.1); // cover 1 s, steps 3 + 4 + 2 s
    // Two frames of slack, since the container's duration follows its longest stream and the sound
    // may end a little after the picture.
    EXPECT_NEAR(std::stol(video["nb_read_frames"].get<std::string>()), std::lround(25 * duration), 2);

    // Each step's sound, away from the joins: the tone, the looping music, silence.
    EXPECT_GT(maxVolumeDb(s.outputPath, 1.25, 2.5), -40);
    // After the 1 s cover the steps run from 1 to 4, 4 to 8 and 8 to 10 s, and the windows stay
    // clear of those borders. Played once from 4 s, the music would end at 5.5, so sound from 6.6
    // on proves the loop.
    EXPECT_GT(maxVolumeDb(s.outputPath, 4.25, 3.5), -40);
    EXPECT_GT(maxVolumeDb(s.outputPath, 6.6, 1.2), -40); // the 1.5 s music file looped
    // volumedetect reports about -91 dB for 16-bit digital silence, so -80 leaves a margin for the
    // encoder.
    EXPECT_LT(maxVolumeDb(s.outputPath, 8.25, 1.5), -80);

    ASSERT_FALSE(progress.empty());
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]) << i;
    EXPECT_EQ(progress.back(), 1.0);

    const QString log = exportLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("═══ C++ EXPORT TIMING REPORT ═══")));
    EXPECT_TRUE(log.contains(QStringLiteral("DIAGNOSTICS")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"exportFps\": 25")));
    ASSERT_EQ(backend.requestsTo("/v19/index.php/diagnostic/export_log").size(), 1u);
    const Json summary = Json::parse(backend.requestsTo("/v19/index.php/diagnostic/export_log")[0].body);
    EXPECT_EQ(summary["diagnostics"]["result"], "success");
    EXPECT_EQ(summary["diagnostics"]["exportMethod"], "linux");
    EXPECT_TRUE(testsupport::waitUntil([&] { return QDir(scratchRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(); }, 10000));
    // A user's video is copied into the save folder by itself.
    EXPECT_TRUE(testsupport::waitUntil([&] { return screen->savedPath().has_value(); }, 5000));
    EXPECT_TRUE(QFileInfo(home.path("saved") + QLatin1Char('/') + QFileInfo(s.outputPath).fileName()).isFile());
    delete screen;
}

TEST_F(ExportRunTest, CancelDuringTheSecondStep)
{
    open();
    bool closed = false;
    QObject::connect(screen, &ExportScreen::closed, [&] { closed = true; });
    QObject::connect(screen, &ExportScreen::stateChanged, screen, [this] {
        const ExportRun::State& st = screen->runState();
        // cancelExport may signal stateChanged again while this slot runs; testing cancelled keeps
        // it from being called twice. The status text and the 0.4 make sure that the second step
        // is under way.
        if (!st.cancelled && st.statusText == QLatin1String("Exporting step 2/3...") && st.progress > 0.4)
            screen->cancelExport();
    });
    ASSERT_TRUE(waitEnded());
    EXPECT_TRUE(closed);
    EXPECT_EQ(screen->runState().end, ExportRun::End::cancelled);
    EXPECT_TRUE(testsupport::waitUntil([&] { return QDir(scratchRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(); }, 10000));
    // Hidden files are included, so a partial file with a leading dot would show up here.
    EXPECT_TRUE(filesUnder(exportsDir()).isEmpty());
    // A child that has ended but was not waited for still has its /proc entry and would be
    // counted.
    EXPECT_EQ(mediaChildren(), 0);
    const QString log = exportLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("Export cancelled by user at")));
    // The native render ends with a failure code after a cancel; it belongs in the log, but the
    // result must stay "cancelled" and not become an error.
    EXPECT_TRUE(log.contains(QStringLiteral("Native step 2 ended after the cancel: EXPORT_FAILED")));
    EXPECT_FALSE(log.contains(QStringLiteral("DIAGNOSTICS")));
    // Absence cannot be polled for, so a late request gets half a second to arrive before the
    // check.
    testsupport::spin(500);
    EXPECT_TRUE(backend.requestsTo("/v19/index.php/diagnostic/export_log").empty());
    delete screen;
}

TEST_F(ExportRunTest, FailedStepsNameTheirFailure)
{
    struct Case {
        const char* name;
        // Runs after the project has been made and before the screen opens, so it can spoil the
        // project's files or the target folder.
        std::function<void()> arrange;
        QString message;
    };
    const Case cases[] = {
        {"broken music is the step's only sound",
         [&] {
             QFile music(project.music);
             ASSERT_TRUE(music.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // The file still exists under its path, so the failure comes from its content.
             // Leaving the lambda closes and flushes it before the export starts.
             music.write("not audio at all");
         },
         QStringLiteral("The sound of step 2 could not be mixed. Tap bug icon for logs.")},
        {"the exports folder cannot be written",
         [&] {
             // Not even root may add files under /proc.
             QDir().mkpath(AppDirs::files());
             // The steps render into the scratch folder, so they still succeed and the failure
             // comes when the joined video is to be written.
             ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/fdinfo"), exportsDir()));
         },
         QStringLiteral("Joining segments failed. Tap bug icon for logs.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since the one before may have spoilt its files.
        ASSERT_TRUE(exportfixture::makeNewsProject(home.path("work"), &project));
        // Removes a file or a link but not a folder. The name must be free, or the second case
        // could not put its link there.
        QFile::remove(exportsDir());
        c.arrange();
        progress.clear();
        open();
        ASSERT_TRUE(waitEnded());
        EXPECT_EQ(screen->runState().end, ExportRun::End::error);
        EXPECT_EQ(screen->runState().errorMessage, c.message);
        EXPECT_EQ(screen->runState().phase, ExportRun::Phase::error);
        EXPECT_TRUE(screen->runState().outputPath.isEmpty());
        // With the link in place the listing shows the entries of /proc/self/fdinfo, so the check
        // looks for the export's file name and not for an empty folder.
        EXPECT_TRUE(filesUnder(exportsDir()).filter(QStringLiteral("news_")).isEmpty());
        // The failed run's scratch folder goes with it, not with the next run.
        EXPECT_TRUE(testsupport::waitUntil([&] { return QDir(scratchRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty(); }, 10000))
            << QDir(scratchRoot()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
        delete screen;
    }
    // Takes away the link itself, not what it points to, so the test's home ends without a path
    // into /proc.
    QFile::remove(exportsDir());
}

TEST_F(ExportRunTest, SoundSourcesOfAStep)
{
    const QString dir = home.path("scratch");
    QDir().mkpath(dir);
    const Json templ = {{"id", 1},
                        {"json",
                         {{"width", 1280},
                          {"height", 720},
                          {"input", {{{"type", "video"}, {"postions", {{"w", 1280}, {"h", 720}, {"x", 0}, {"y", 0}}}}}}}}};
    const auto item = [](const char* id, const QString& path, int ms, bool image) {
        return Json{{"id", id}, {"filePath", path.toStdString()}, {"name", id}, {"durationMs", ms}, {"isImage", image}};
    };
    Json quieter = item("b", project.clip, 6000, false);
    quieter["volumeDb"] = -6.0; // mixed at the clip's own level, as the editor's preview plays it
    Json trimmed = item("t", project.clip, 3000, false);
    // Two kept ranges of 1.0 s and 0.5 s, so the sound cut from them must last 1.5 s.
    trimmed["trimSegments"] = {{{"startSec", 1.0}, {"endSec", 2.0}}, {{"startSec", 2.5}, {"endSec", 3.0}}};
    // Item "p" has the path of the clip with sound but the image flag set, so the flag, not the
    // file, must keep its sound out.
    const Json steps = {
        // Clip sound with running offsets: an image and a clip without sound move the next one on.
        {{"templateSource", templ},
         {"inputStates",
          {{"0", {{"videoFiles", {item("a", project.clip, 4000, false), item("p", project.clip, 3000, true),
                                  item("s", project.silent, 2000, false), quieter, trimmed}}}}}}},
        // A voice-over drops the clips' sound; music comes first.
        {{"templateSource", templ},
         {"bgMusicPath", project.music.toStdString()},
         {"voiceOverPath", project.music.toStdString()},
         {"inputStates", {{"0", {{"videoFiles", {item("a", project.clip, 4000, false)}}}}}}}};
    const ProjectModel model = ProjectModel::fromJson({{"id", "s"}, {"name", "S"}, {"steps", steps}});
    using Source = ExportStepAudio::Source;
    ExportStepAudio::Context ctx;
    ctx.exportDir = dir;
    // ctx keeps a pointer into model, so model has to live as long as ctx is used.
    ctx.step = &model.steps[0];
    const std::vector<Source> clips = testsupport::run(ExportStepAudio::gatherSources(ctx));
    const QString wav = dir + QStringLiteral("/step_0_fgaudio_0.wav");
    // Clips follow one another by duration: the first covers 0 to 4 s, the picture adds 3 s and
    // the silent clip 2 s, so the quieter clip starts at 9 and, 6 s later, the trimmed one at 15.
    // A level of -6 dB is a factor of about 0.501. The trimmed clip appears as a new file in the
    // export folder instead of its original path.
    EXPECT_EQ(clips, (std::vector<Source>{{project.clip, 1.0, 0.0, 0.0, 4.0, false, 0},
                                          {project.clip, std::pow(10.0, -6.0 / 20.0), 9.0, 0.0, 6.0, false, 0},
                                          {wav, 1.0, 15.0, 0.0, 0.0, false, 0}}));
    EXPECT_NEAR(testsupport::run(FFmpegService::getVideoDuration(wav)), 1.5, 0.05);

    ctx.step = &model.steps[1];
    ctx.hasVoiceOver = true;
    const std::vector<Source> voice = testsupport::run(ExportStepAudio::gatherSources(ctx));
    // Both entries name the same file, so they differ in how it is played: the music at 0.3 and
    // looping, the voice at full level and once.
    EXPECT_EQ(voice, (std::vector<Source>{{project.music, 0.3, 0.0, 0.0, 0.0, true, 1}, {project.music, 1.0, 0.0, 0.0, 0.0, false, 2}}));
}

// The date/time stamp reaches the video: two steps of a blue photo at 320 × 180 with a
// red stamp box, both stamp sources, and red pixels in a picture of each step.
TEST_F(ExportRunTest, StampShowsInEveryStep)
{
    const QString photo = home.path("stamp_photo.png");
    // The photo has a red value of 20, so it cannot add to the red pixels counted later.
    ASSERT_TRUE(exportfixture::picture(photo, 320, 180, QColor(20, 60, 200)));
    const Json templ = {{"id", 1},
                        {"json",
                         {{"width", 1280},
                          {"height", 720},
                          {"input", {{{"type", "video"}, {"postions", {{"w", 1280}, {"h", 720}, {"x", 0}, {"y", 0}}}}}}}}};
    const Json item = {{"id", "p"}, {"filePath", photo.toStdString()}, {"name", "photo.png"}, {"durationMs", 1000}, {"isImage", true}};
    // A text sticker in a corner, away from the stamp.
    const Json sticker = {{"id", "s1"}, {"text", "HOT"}, {"posX", 0.1}, {"posY", 0.1}, {"scale", 0.1}};
    const Json step = {{"templateSource", templ},
                       {"timestampVisible", true},
                       {"stickers", {sticker}},
                       {"inputStates", {{"0", {{"videoFiles", {item}}}}}}};
    struct Case {
        const char* name;
        Json stamp;
    };
    const Case cases[] = {
        {"the time now", {{"timestampSource", "current"}, {"timestampType", "time"}}},
        {"a date of the project's own", {{"timestampSource", "custom"}, {"timestampCustomEpochMs", 1700000000000LL}, {"timestampType", "date"}}},
    };
    // Installed before the first screen exists, so that the lines of both runs are caught from
    // their start.
    ConsoleCapture console;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = {{"id", "stamp"},
                     {"name", "Stamp"},
                     {"overrideWidth", 320},
                     {"overrideHeight", 180},
                     {"timestampEnabled", true},
                     {"timestampRectColor", 0xFFFF0000u},
                     {"timestampTextColor", 0xFFFFFFFFu},
                     {"timestampFontSize", 60},
                     {"timestampPosX", 0.5},
                     {"timestampPosY", 0.5},
                     {"steps", {step, step}}};
        json.update(c.stamp);
        ExportScreen::Options options;
        ExportRenderSettings settings;
        settings.fps = 25;
        options.settings = settings;
        screen = new ExportScreen(ProjectModel::fromJson(json), options);
        screen->resize(900, 700);
        screen->show();
        ASSERT_TRUE(waitEnded());
        ASSERT_EQ(screen->runState().end, ExportRun::End::success) << screen->runState().errorMessage.toStdString();
        const QString video = screen->runState().outputPath;
        // The steps last 1 s each, so these times are the middles of the first and the second.
        for (const double at : {0.5, 1.5}) {
            const QString still = home.path("stamp_frame.png");
            // The name is reused, so the old picture must go first; otherwise it would be counted
            // again if ffmpeg wrote none.
            QFile::remove(still);
            exportRunProgram(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                                                        QString::number(at), QStringLiteral("-i"), video,
                                                        QStringLiteral("-frames:v"), QStringLiteral("1"), still});
            const QImage frame(still);
            ASSERT_FALSE(frame.isNull()) << "no picture at " << at << " s";
            int red = 0;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x) {
                    const QColor p = frame.pixelColor(x, y);
                    // The limits are wide because H.264 in yuv420p does not keep pure red exactly.
                    // The condition adds 0 or 1 to the count.
                    red += p.red() > 180 && p.green() < 90 && p.blue() < 90;
                }
            EXPECT_GT(red, 300) << "stamp pixels at " << at << " s";
        }
        const QString log = exportLogText();
        EXPECT_TRUE(log.contains(QStringLiteral("Timestamp: ")));
        // One line per step. The second case expects 2 as well, not 4, so the current log must
        // hold the latest run alone.
        EXPECT_EQ(log.count(QStringLiteral("Rendering 1 sticker PNGs...\n")), 2);
        EXPECT_EQ(log.count(QStringLiteral("Sticker PNGs rendered\n")), 2);
        // The save line goes to the console alone, with the finished file's size.
        EXPECT_FALSE(log.contains(QStringLiteral("TWK-SAVE")));
        const QString save = QStringLiteral("TWK-SAVE output=%1 size=%2 bytes elapsed=").arg(video).arg(QFileInfo(video).size());
        // The join of the two steps is told on the console alone: what it joins, then how it ended.
        EXPECT_FALSE(log.contains(QStringLiteral("TWK-CONCAT")));
        // Taken after the run has ended; it also empties the list, so the exact comparisons below
        // see one case's lines.
        const QStringList lines = console.take();
        EXPECT_EQ(lines.filter(save).size(), 1);
        // Each silent step gets its quiet track muxed in, told on the console the same way.
        EXPECT_EQ(lines.filter(QStringLiteral("TWK-MUX")),
                  (QStringList{QStringLiteral("TWK-MUX step=0 starting video+audio mux"), QStringLiteral("TWK-MUX step=0 result=OK"),
                               QStringLiteral("TWK-MUX step=1 starting video+audio mux"), QStringLiteral("TWK-MUX step=1 result=OK")}));
        const QStringList join = lines.filter(QStringLiteral("TWK-CONCAT"));
        EXPECT_EQ(join, (QStringList{QStringLiteral("TWK-CONCAT joining 2 segments → ") + video,
                                     QStringLiteral("TWK-CONCAT result=OK")}));
        delete screen;
    }
}

// The export_project tool exports as the app does: with the stored frame rate (unless
// told another) and the station logo, which it reads from the same store.
TEST_F(ExportRunTest, ExportToolUsesTheStoredSettingsAndTheStationLogo)
{
    // 30 differs from the 25 passed at the end, so each result shows where its rate came from.
    testsupport::run(SettingsService::setExportFps(30));
    const QString logo = home.path("station_logo.png");
    ASSERT_TRUE(exportfixture::picture(logo, 64, 64, QColor(200, 30, 30)));
    ASSERT_TRUE(testsupport::run(GlobalLogoState::instance().setMeta(logo, true, 0, std::nullopt, 1.0, std::nullopt)));
    const auto jobMaps = [&](const QStringList& extra) {
        QProcess tool;
        tool.start(QString::fromStdString(testsupport::builtProgram(EXPORT_PROJECT_TOOL)),
                   QStringList{project.folder, QStringLiteral("--job-maps")} + extra);
        // EXPECT and not ASSERT: the lambda returns a value, while ASSERT needs a function
        // returning void.
        EXPECT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return Json::parse(tool.readAllStandardOutput().toStdString());
    };
    const Json stored = jobMaps({});
    // One map for each step of the project; an ASSERT, because element 0 is read below.
    ASSERT_EQ(stored.size(), 3u);
    for (const Json& map : stored)
        EXPECT_EQ(map["fps"], 30);
    EXPECT_EQ(stored[0]["logoPath"], logo.toStdString());
    EXPECT_EQ(jobMaps({QStringLiteral("--fps"), QStringLiteral("25")})[0]["fps"], 25);
}
