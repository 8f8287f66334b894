// The desk's media library panel over a full library (run by hand): 2000 items, photos of
// 4000 × 3000 and short clips, and a folder import that walks 200,000 entries. Reported:
// the longest stall of the UI thread while the grid fills and while the walk runs, the
// time until the tiles in view are painted with their pictures, and the peak memory.
// Usage: media_panel_bench [WORK_DIR]   (files are made there; a temporary folder else)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/models/live/live_scene.h"
#include "app/models/live/scene_book.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/sources/media_panel.h"
#include "app/screens/live_studio/sources/media_thumbs.h"
#include "app/screens/live_studio/sources/media_tile.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live_media_library.h"
#include "engine_qt/embedding.h"

namespace {

// Measures how long the UI thread is held up while a media panel fills its grid and while a folder
// import walks many small files. main points the data folders at a temporary home, makes or reuses
// the media files, fills the library, opens a project screen and then times the panel and the walk
// in turn. The stall meter is a timer on the same event loop as the measured work, so both
// measurements count on that loop being turned, by spinUntil or by runTask.
constexpr int kPhotos = 1500;
constexpr int kClips = 500;
constexpr int kWalkDirs = 400;
constexpr int kWalkFilesPerDir = 500;

// The longest gap between turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter()
    {
        // A zero interval fires whenever the loop comes round, so the gap between two timeouts
        // shows how long other work held the thread.
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        // Zero matches the freshly started clock, so the time before the first timeout counts as a
        // gap too.
        last_ = 0;
        timer_.start();
    }
    double stopMs()
    {
        timer_.stop();
        // Work done since the last timeout has not been seen by the timer yet. With the last turn
        // at 40 ms and a stop at 100 ms, this adds a gap of 60 ms.
        longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
        return double(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// Tests the condition before the first turn, so one that already holds returns without handling
// events; after that it is tested again between short turns of the loop.
void spinUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Waits in a nested event loop, so timers go on firing until the task ends. The stall measurement
// of the folder walk depends on this.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Encodes one photo and one clip and copies them for the rest, which saves encoding 2000 files.
// Returns false if either original cannot be made.
bool makeFiles(const QString& dir)
{
    QDir().mkpath(dir + "/photos");
    QDir().mkpath(dir + "/clips");
    QImage photo(4000, 3000, QImage::Format_RGB32);
    // Setting one column in eight means 500 writes per row and 1.5 million in all, instead of 12
    // million.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); x += 8)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    const QString first = dir + "/photos/p0000.jpg";
    if (!photo.save(first, "JPG", 85))
        return false;
    // Starts at 1 because the original is number 0. The number is padded to four digits, so 7
    // gives p0007.jpg and sorting by name follows the numbers.
    for (int i = 1; i < kPhotos; ++i)
        QFile::copy(first, QStringLiteral("%1/photos/p%2.jpg").arg(dir).arg(i, 4, 10, QChar('0')));
    const QString clip = dir + "/clips/c0000.mp4";
    // execute returns a negative value when ffmpeg cannot start or crashes, so comparing with 0
    // covers these cases as well as a failed encode.
    if (QProcess::execute(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                     "testsrc2=size=1280x720:rate=25:duration=2", "-c:v", "libx264",
                                                     "-preset", "ultrafast", "-pix_fmt", "yuv420p", clip})
        != 0)
        return false;
    for (int i = 1; i < kClips; ++i)
        QFile::copy(clip, QStringLiteral("%1/clips/c%2.mp4").arg(dir).arg(i, 4, 10, QChar('0')));
    // Comes after the photos and clips, because main takes an existing walk folder as the sign
    // that the media need not be made again.
    for (int d = 0; d < kWalkDirs; ++d) {
        const QString sub = QStringLiteral("%1/walk/d%2").arg(dir).arg(d);
        QDir().mkpath(sub);
        for (int f = 0; f < kWalkFilesPerDir; ++f) {
            QFile file(QStringLiteral("%1/n%2.txt").arg(sub).arg(f));
            file.open(QIODevice::WriteOnly);
        }
    }
    return true;
}

QStringList filesIn(const QString& dir)
{
    QStringList out;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name))
        out << dir + "/" + name;
    return out;
}

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so this gives MiB. It is the highest value since the process
    // started, not the present use.
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    const QString root = home.path();
    ::setenv("XDG_DATA_HOME", (root + "/data").toUtf8().constData(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").toUtf8().constData(), 1);
    // Must be settled before QApplication is built, since that is when the platform plugin is
    // loaded. A platform chosen by the caller is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1]) : root + "/media";
    if (!QFileInfo::exists(work + "/walk") && !makeFiles(work)) {
        std::fprintf(stderr, "could not make the bench files in %s\n", qPrintable(work));
        return 1;
    }
    engine_qt::Embedding embedding;
    LiveMediaLibrary& library = LiveMediaLibrary::instance();
    runTask(library.addMany(filesIn(work + "/clips"), std::nullopt));
    runTask(library.addMany(filesIn(work + "/photos"), std::nullopt));
    std::printf("library: %zu items\n", library.items().size());

    SceneBook book;
    book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("A"))}, 0);
    const LiveProject project = runTask(LiveProjectService::create(QStringLiteral("Bench"), book.encode()));
    auto screen = std::make_unique<LiveStreamScreen>(project.id, nullptr);
    // The screen reports itself opened only after the loop has turned, so this wait keeps the
    // opening out of the panel's times.
    spinUntil([&] { return screen->opened(); });
    screen->resize(1280, 800);
    screen->show();

    StallMeter stall;
    QElapsedTimer clock;
    stall.start();
    clock.start();
    auto* panel = new MediaPanel(*screen, screen.get());
    // Taken before the loop turns again, so this is the constructor's cost alone.
    const double built = double(clock.nsecsElapsed()) / 1e6;
    panel->setGeometry(0, 0, 420, 760);
    panel->show();
    // The tiles in view: their pictures ready, then painted once.
    const auto inView = [&] {
        std::vector<MediaTile*> shown;
        auto* scroll = panel->findChild<QScrollArea*>();
        // The rectangle starts at 0,0 and so stands for a grid scrolled to its top. With a
        // viewport 600 high, a tile starting at y 599 counts and one at y 600 does not. Without a
        // scroll area the list stays empty.
        for (MediaTile* t : panel->tiles())
            if (scroll && t->geometry().intersects(QRect(QPoint(0, 0), scroll->viewport()->size())))
                shown.push_back(t);
        return shown;
    };
    spinUntil([&] {
        // Collected afresh on each pass, because the panel may still be adding tiles.
        const std::vector<MediaTile*> shown = inView();
        if (shown.empty())
            return false;
        for (MediaTile* t : shown) {
            // repaint paints at once instead of queuing. The first tile whose picture is not ready
            // ends the pass, so success needs one pass in which no tile is waiting; a tile without
            // a picture file is not waited for.
            t->repaint();
            if (!t->pictureFile().isEmpty() && !MediaThumbs::instance().picture(t->pictureFile()))
                return false;
        }
        return true;
    });
    const double visible = double(clock.nsecsElapsed()) / 1e6;
    spinUntil([&] { return panel->gridFilled(); });
    const double filled = double(clock.nsecsElapsed()) / 1e6;
    // Building the panel holds the UI thread from start to end, so its time is the least the
    // reported stall can be.
    const double fillStall = std::max(built, stall.stopMs());
    std::printf("panel: built %.1f ms, tiles in view painted %.1f ms (%zu tiles), grid of %zu filled %.1f ms\n", built,
                visible, inView().size(), panel->tiles().size(), filled);
    std::printf("longest UI-thread stall while the grid fills: %.1f ms\n", fillStall);

    stall.start();
    clock.start();
    const LiveMediaLibrary::ImportResult walked = runTask(library.importFolder(work + "/walk"));
    // The folders count as entries too: 400 × 501 = 200,400.
    std::printf("walk of %d entries: %.1f ms, %d media found, longest UI-thread stall %.1f ms\n",
                kWalkDirs * (kWalkFilesPerDir + 1), double(clock.nsecsElapsed()) / 1e6, walked.found, stall.stopMs());
    std::printf("picture cache: %.1f MB; peak memory: %.1f MB\n", double(MediaThumbs::instance().cachedBytes()) / 1048576.0,
                peakMb());
    // Widgets have to be gone before the application object, and the screen is also destroyed
    // ahead of the embedding's shutdown.
    screen.reset();
    embedding.shutdown();
    return 0;
}
