// System voice file synthesis (run by hand): 20,000 characters of prose to one WAV
// (wall seconds, peak RSS), and the in-process join of 20 PCM parts.

#include "app/services/pcm_wav.h"
#include "app/services/tts_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

// The highest resident size so far, in KiB on Linux. It never falls, so the figure printed after
// the join also includes the peak of the synthesis.
long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QCoro::Task<int> runBench()
{
    QString text;
    // The sentence has 67 characters, so 299 copies give 20,033, which are then cut to exactly
    // 20,000.
    while (text.size() < 20000)
        text += QStringLiteral("The council met on Tuesday to discuss the new bridge and its cost. ");
    text.truncate(20000);
    QElapsedTimer timer;
    timer.start();
    const auto path = co_await TtsService::synthesizeToFile(text);
    const double seconds = timer.elapsed() / 1000.0;
    if (!path) {
        std::fprintf(stderr, "synthesis failed\n");
        co_return 1;
    }
    // The length of the audio is worked out from the file size: 44 bytes of header, then 22,050
    // samples of 2 bytes per second. A file of 4,410,044 bytes counts as 100.0 s.
    const qint64 bytes = QFileInfo(*path).size();
    std::printf("synthesis: 20000 chars -> %.1f s of audio in %.2f s, peak RSS %ld MiB\n",
                (bytes - 44) / 44100.0, seconds, peakRssKb() / 1024);
    QFile::remove(*path);

    QTemporaryDir dir;
    QStringList parts;
    const QByteArray block(22050 * 2 * 60, '\x11'); // a minute of PCM per part
    for (int i = 0; i < 20; ++i) {
        const QString p = dir.path() + QStringLiteral("/part_%1.pcm").arg(i);
        QFile f(p);
        // A short write ends the run, so the join is never timed on incomplete parts. Each file is
        // closed at the end of its pass, which flushes it before the join reads it.
        if (!f.open(QIODevice::WriteOnly) || f.write(block) != block.size())
            co_return 1;
        parts << p;
    }
    timer.restart();
    const bool joined = PcmWav::joinPcmFiles(parts, dir.path() + QStringLiteral("/joined.wav"), 22050);
    std::printf("join: 20 parts of %lld MiB -> %s in %.3f s, peak RSS %ld MiB\n", qint64(block.size()) / (1 << 20),
                joined ? "ok" : "FAILED", timer.elapsed() / 1000.0, peakRssKb() / 1024);
    co_return joined ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Stays a failure unless the coroutine stores a result.
    int rc = 1;
    // Starts the work from inside the event loop, since a quit() issued before exec() would have
    // no effect.
    QTimer::singleShot(0, [&] {
        // The address of rc is passed as a parameter, which is copied into the coroutine's frame;
        // a capture would live in the lambda object, which is gone after the first suspension. An
        // exception becomes code 1, so quit() is still reached.
        [](int* out) -> QCoro::Task<void> {
            try {
                *out = co_await runBench();
            } catch (...) {
                *out = 1;
            }
            QCoreApplication::quit();
        }(&rc);
    });
    app.exec();
    return rc;
}
