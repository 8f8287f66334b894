// The recordings screen's player shows a file in the colours ffmpeg decodes it to: a
// recording the real program engine wrote of a picture of red, green, blue and light grey
// bars, and clips ffmpeg tagged BT.709 (studio and full range). The pixels are read from
// the X server's screen, where the popup opened by a click on the tile's play button
// shows them, and compared with `ffmpeg -f rawvideo -pix_fmt rgb24` of the same file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "app/screens/live_recordings_screen.h"
#include "app/services/live/live_recording_files.h"
#include "app/widgets/popup_playback.h"
#include "app/widgets/video_popup.h"
#include "composed_frame.h"
#include "live_fakes.h"
#include "studio_on_the_engine.h"
#include "support/ffmpeg_tool.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << c.r << ',' << c.g << ',' << c.b; }

bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Four upright bars side by side: red, green, blue and a light grey, which shows a range
// read wrong (224 comes out 242 or 208) where the pure colours would clip.
constexpr int kBars = 4;
QString barsFilter(const char* size)
{
    return QStringLiteral("color=c=black:s=%1:r=30:d=6,"
                          "drawbox=x=0:y=0:w=iw/4:h=ih:color=red:t=fill,"
                          "drawbox=x=iw/4:y=0:w=iw/4:h=ih:color=lime:t=fill,"
                          "drawbox=x=iw/2:y=0:w=iw/4:h=ih:color=blue:t=fill,"
                          "drawbox=x=3*iw/4:y=0:w=iw/4+1:h=ih:color=0xE0E0E0:t=fill,format=rgb24")
        .arg(QLatin1String(size));
}

// Where a bar is read: its middle, a third of the way down (clear of the play mark).
QPointF barPoint(int bar) { return {(bar + 0.5) / kBars, 1.0 / 3}; }

// The picture size of the file's first video stream.
QSize pictureSize(const QString& file)
{
    const QStringList wh =
        testsupport::ffprobe({"-select_streams", "v:0", "-show_entries", "stream=width,height", "-of", "csv=p=0", file})
            .split(QLatin1Char(','));
    return wh.size() == 2 ? QSize(wh[0].toInt(), wh[1].toInt()) : QSize();
}

// ffmpeg's own decode of the file's first picture at each bar.
std::array<Rgb, kBars> ffmpegBars(const QString& file, int width, int height)
{
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-i", file, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    decode.waitForFinished(120000);
    const QByteArray rgb = decode.readAllStandardOutput();
    std::array<Rgb, kBars> bars{};
    if (rgb.size() < qsizetype(width) * height * 3)
        return bars;
    for (int i = 0; i < kBars; ++i) {
        const QPointF at = barPoint(i);
        const qsizetype offset = (qsizetype(at.y() * height) * width + qsizetype(at.x() * width)) * 3;
        bars[size_t(i)] = Rgb{uchar(rgb[offset]), uchar(rgb[offset + 1]), uchar(rgb[offset + 2])};
    }
    return bars;
}

// The bars as the X server shows the popup's picture: the video fitted in its widget.
std::array<Rgb, kBars> shownBars(QWidget& view, QSize video)
{
    const QSize fitted = video.scaled(view.size(), Qt::KeepAspectRatio);
    const QPoint origin = view.mapToGlobal(QPoint((view.width() - fitted.width()) / 2, (view.height() - fitted.height()) / 2));
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    std::array<Rgb, kBars> bars{};
    for (int i = 0; i < kBars; ++i) {
        const QPointF at = barPoint(i);
        const QRgb p = screen.pixel(origin.x() + int(at.x() * fitted.width()), origin.y() + int(at.y() * fitted.height()));
        bars[size_t(i)] = Rgb{qRed(p), qGreen(p), qBlue(p)};
    }
    return bars;
}

class RecordingPlayerColours : public enginefixtures::StudioOnTheEngine {
protected:
    void SetUp() override
    {
        StudioOnTheEngine::SetUp();
        // A desk that sounds a tone: a recording is kept only with its sound, and the
        // machine has no sound card.
        auto factory = std::make_shared<livetest::FakeSourceFactory>();
        factory->deskSounds = true;
        plugins.program->engine().setSourceFactory(factory);
    }

    // A short recording by the program engine of a scene that is the bars picture, put
    // into the recordings folder as `file` once finished (the studio's own look through
    // that folder at its opening clears away a recording it finds unfinished).
    QString recordBars(const QString& file)
    {
        const QString written = home.path("show.mp4");
        const QString picture = home.path("bars.png");
        EXPECT_TRUE(testsupport::ffmpeg({"-f", "lavfi", "-i", barsFilter("640x360"), "-frames:v", "1", picture}));
        SceneBook book;
        LiveScene studio(QStringLiteral("a"), QStringLiteral("Bars"));
        SceneRect whole;
        whole.w = 1;
        whole.h = 1;
        studio.customRects = std::vector<SceneRect>{whole};
        studio.windows = {LiveSource(LiveSourceType::image, picture)};
        book.landscape = LiveScenes({studio}, 0);
        openStudio(QStringLiteral("Bars"), book);
        enginefixtures::ComposedFrame frame;
        const bool composed = waitUntil(
            [&] {
                if (!frame.grab())
                    return false;
                const auto red = frame.at(frame.w / 8, frame.h / 2);
                return red.r > 200 && red.g < 40;
            },
            30000);
        EXPECT_TRUE(composed) << "the program never showed the bars";
        EXPECT_TRUE(run(LiveStreamService::goLive(QString(), QString(), 4000, true, written)));
        run(LiveStreamService::armRecording());
        // Enough pictures that the file is no empty recording the screen would clear away.
        EXPECT_TRUE(waitUntil([&] { return plugins.program->engine().framesSent.load() >= 90; }, 60000));
        EXPECT_TRUE(run(LiveStreamService::stopLive()));
        screen.reset();
        EXPECT_TRUE(QFile::copy(written, file));
        return file;
    }

    // Opens the recordings screen, presses the play button of `file`'s tile and returns
    // the bars once the popup shows a picture.
    std::array<Rgb, kBars> playedBars(const QString& file, QSize video)
    {
        QWidget window;
        window.resize(900, 700);
        auto* recordings = new LiveRecordingsScreen(std::nullopt, &window);
        recordings->resize(window.size());
        window.show();
        EXPECT_TRUE(waitUntil([&] { return !recordings->loading(); }));
        QPushButton* play = nullptr;
        for (QWidget* tile : recordings->findChildren<QWidget*>())
            if (tile->property("recordingPath").toString() == file)
                play = tile->findChild<QPushButton*>(QStringLiteral("play"));
        if (!play) {
            ADD_FAILURE() << "no tile plays " << file.toStdString();
            return {};
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(play, Qt::LeftButton);
        VideoPopup* popup = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            popup = window.findChild<VideoPopup*>();
            return popup && popup->isVisible();
        }));
        if (!popup)
            return {};
        QWidget& view = *popup->playback()->view();
        std::array<Rgb, kBars> bars{};
        // A picture is shown once the bars differ and none is black: not the plain white
        // of a video surface before its first picture, nor the black between two loops
        // of the file. That grab is the one compared.
        const auto lit = [](const Rgb& c) { return std::max({c.r, c.g, c.b}) > 100; };
        const auto differ = [](const Rgb& a, const Rgb& b) { return !near(a, b, 60); };
        const bool shown = waitUntil(
            [&] {
                bars = shownBars(view, video);
                return std::all_of(bars.begin(), bars.end(), lit) && differ(bars[0], bars[1])
                    && differ(bars[0], bars[3]);
            },
            30000);
        EXPECT_TRUE(shown) << "no whole picture shown; the bars read " << bars[0] << " " << bars[1] << " " << bars[2]
                           << " " << bars[3];
        popup->reject();
        return bars;
    }
};

} // namespace

TEST_F(RecordingPlayerColours, ThePlayerShowsTheBarsAsFfmpegDecodesThem)
{
    const QString folder = LiveRecordingFiles::recordDir();
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto clip = [&](const char* name, const char* size, QStringList coding) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        QStringList args{"-f", "lavfi", "-i", barsFilter(size)};
        // Every picture a key picture: larger than an empty recording.
        args << coding << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-g", "1", path};
        EXPECT_TRUE(testsupport::ffmpeg(args));
        return path;
    };
    const struct {
        const char* name;
        QString file;
    } rows[] = {
        {"the studio's recording (BT.601, studio range)", recordBars(folder + QStringLiteral("/live_1741205220001.mp4"))},
        {"an HD clip tagged BT.709",
         clip("live_1741205220002.mp4", "1920x1080",
              {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-colorspace", "bt709",
               "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv"})},
        {"a full-range clip tagged BT.709",
         clip("live_1741205220003.mp4", "1280x720",
              {"-vf", "scale=out_color_matrix=bt709:out_range=pc,format=yuvj420p", "-colorspace", "bt709",
               "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "pc"})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QSize size = pictureSize(row.file);
        ASSERT_TRUE(size.isValid()) << row.file.toStdString();
        const std::array<Rgb, kBars> decoded = ffmpegBars(row.file, size.width(), size.height());
        EXPECT_GT(decoded[0].r, 230) << "ffmpeg reads the red bar as " << decoded[0];
        const std::array<Rgb, kBars> shown = playedBars(row.file, size);
        for (int i = 0; i < kBars; ++i)
            EXPECT_TRUE(near(shown[size_t(i)], decoded[size_t(i)], 6))
                << "bar " << i << ": shown " << shown[size_t(i)] << ", ffmpeg " << decoded[size_t(i)];
    }
}
