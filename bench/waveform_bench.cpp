// Waveform loading of a long file (run by hand): makes a one-hour lavfi file, loads it
// through the audio editor's load path (duration probe, 8 kHz extraction, peaks built
// from the samples read in chunks) and prints the time and this process's peak memory
// (ffmpeg's own memory is not counted: it is a child process).
//
//   waveform_bench [seconds=3600] [work folder=$TMPDIR or /tmp]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <cstdio>

#include "app/widgets/audio_editor_sheet/waveform_loader.h"

namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool makeLongFile(const QString& path, int seconds)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             QStringLiteral("sine=frequency=330:sample_rate=22050:duration=%1").arg(seconds), "-c:a", "flac", path});
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3600;
    QTemporaryDir work(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/waveform_bench_XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/waveform_bench_XXXXXX"));
    // The loader's scratch file goes to the private temporary folder below XDG_CACHE_HOME.
    qputenv("XDG_CACHE_HOME", work.filePath(QStringLiteral("cache")).toLocal8Bit());
    const QString input = work.filePath(QStringLiteral("long.flac"));
    std::printf("making a %d s file...\n", seconds);
    if (!makeLongFile(input, seconds)) {
        std::fprintf(stderr, "ffmpeg could not make the input\n");
        return 1;
    }
    const long before = peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    const WaveformLoader::Result r = QCoro::waitFor(WaveformLoader::load(input));
    const qint64 ms = timer.elapsed();
    if (!r.error.isEmpty()) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(r.error));
        return 1;
    }
    std::printf("duration %.1f s, %zu peaks\n", r.durationSec, r.peaks.size());
    std::printf("load time %lld ms\n", static_cast<long long>(ms));
    std::printf("peak memory %ld KiB (before the load %ld KiB; the samples were %lld KiB)\n", peakRssKiB(), before,
                static_cast<long long>(r.durationSec * WaveformLoader::kSampleRate * 2 / 1024));
    return 0;
}
