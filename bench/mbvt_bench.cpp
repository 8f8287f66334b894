// Live template packages (run by hand): pack and open of a sparse frame video (1 GiB by
// default): MB/s each way and this process's peak memory, which stays far below the
// video's size because it is streamed through the cipher in blocks of 1 MiB.
//
//   mbvt_bench [MiB=1024] [work folder=$TMPDIR or /tmp]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <sys/resource.h>

#include <cstdio>

#include "app/services/live/mbvt_store.h"

namespace {

// Makes a sparse video, times packing it and then opening the package just written, and prints
// both rates with the peak memory. main checks the arguments, starts the bench coroutine from the
// event loop and gets its result back through an int, which becomes the exit code once the loop
// ends.
long mbvtBenchPeakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double mbvtBenchRate(qint64 bytes, qint64 ms)
{
    // Decimal megabytes: 1048576 bytes in 1 ms give 1048.6. A time below 1 ms arrives as 0 and
    // gives 0 instead of a division by zero.
    return ms > 0 ? double(bytes) / 1e6 / (double(ms) / 1000.0) : 0.0;
}

QCoro::Task<int> mbvtBench(QString root, qint64 mib)
{
    const qint64 bytes = mib * 1024 * 1024;
    const QString video = root + "/frame.mp4";
    {
        QFile f(video);
        // resize only extends the file past the eleven bytes written; the enclosing block closes
        // it before pack takes it by path.
        if (!f.open(QIODevice::WriteOnly) || f.write("bench frame") < 0 || !f.resize(bytes)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(video));
            co_return 1;
        }
    }
    // Set before the first store call, so that data paths looked up from here on fall inside the
    // temporary folder.
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    const QString package = root + "/Bench.mbvt";
    const nlohmann::ordered_json header = {{"name", "Bench"}, {"createdMs", 0}, {"canvasW", 1920},
                                           {"canvasH", 1080}, {"durationSec", 10.0}, {"videoExt", "mp4"}};
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!MbvtStore::pack(package, header, {}, R"({"studio":{},"rects":[]})", video, MbvtStore::key(), &error)) {
        std::fprintf(stderr, "pack failed: %s\n", qPrintable(error));
        co_return 1;
    }
    // restart returns the pack time and sets the clock to zero for the open.
    const qint64 packMs = clock.restart();
    auto opening = MbvtStore::open(package);
    const auto opened = co_await std::move(opening);
    const qint64 openMs = clock.elapsed();
    if (!opened) {
        std::fprintf(stderr, "open failed\n");
        co_return 1;
    }
    std::printf("video %lld MiB\npack  %lld ms, %.0f MB/s\nopen  %lld ms, %.0f MB/s\npeak RSS %ld KiB\n",
                static_cast<long long>(mib), static_cast<long long>(packMs), mbvtBenchRate(bytes, packMs),
                static_cast<long long>(openMs), mbvtBenchRate(bytes, openMs), mbvtBenchPeakRssKiB());
    co_return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    const QString base = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
    QTemporaryDir dir(base + "/mbvt-bench-XXXXXX");
    if (!dir.isValid() || mib <= 0)
        return 2;
    int code = 0;
    // The callback waits for exec, because an exit requested before the loop runs would have no
    // effect.
    QTimer::singleShot(0, [&] {
        [](QString root, qint64 m, int* out) -> QCoro::Task<void> {
            // The values this needs are coroutine parameters, not captures, so they outlive the
            // temporary closure across the suspension.
            auto task = mbvtBench(root, m);
            *out = co_await std::move(task);
            QCoreApplication::exit(0);
        }(dir.path(), mib, &code);
    });
    QCoreApplication::exec();
    return code;
}
