// Saving a long recording to another volume (run by hand): the chunked copy of a sparse
// file of the given size, with its speed, the number of progress calls and this
// process's peak memory before and after (the copy should hold about one chunk).
//
//   recording_copy_bench [GiB=2] [work folder=$TMPDIR or /tmp]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "app/services/live/live_recording_files.h"

namespace {

long recordingBenchPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 gib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 2;
    QTemporaryDir work(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/recording_copy_bench_XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/recording_copy_bench_XXXXXX"));
    const QString source = work.filePath(QStringLiteral("live_1.mp4"));
    const QString destination = work.filePath(QStringLiteral("saved.mp4"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(gib << 30)) { // sparse: no blocks written
            std::fprintf(stderr, "cannot make the %lld GiB source\n", static_cast<long long>(gib));
            return 1;
        }
    }
    int calls = 0;
    const long before = recordingBenchPeakKiB();
    QElapsedTimer timer;
    timer.start();
    try {
        QCoro::waitFor(LiveRecordingFiles::copyChunked(source, destination, [&calls](double) { ++calls; }));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "copy failed: %s\n", e.what());
        return 1;
    }
    const qint64 ms = std::max<qint64>(timer.elapsed(), 1);
    const qint64 bytes = QFileInfo(destination).size();
    std::printf("copied %lld bytes in %lld ms: %.0f MB/s, %d progress calls (chunk %lld KiB)\n",
                static_cast<long long>(bytes), static_cast<long long>(ms), double(bytes) / 1e6 / (double(ms) / 1000),
                calls, static_cast<long long>(LiveRecordingFiles::kChunkBytes / 1024));
    std::printf("peak memory %ld KiB (before the copy %ld KiB, growth %ld KiB)\n", recordingBenchPeakKiB(), before,
                recordingBenchPeakKiB() - before);
    return bytes == (gib << 30) ? 0 : 1;
}
