// Live packages and the live media library (run by hand):
// - pack and unpack of sparse media files (2 GiB in all by default): MB/s each way and
//   this process's peak memory, which stays far below one file's size because files are
//   streamed in pieces of 1 MiB;
// - importFolder over a tree of 200,000 entries (mostly not media): time of the walk;
// - "lists", "strings62", "strings62deep", "strings1": packages at the caps written by
//   the application's own writer, whose data is {"x":[...]} of twenty million empty
//   lists (60 MB), 990,000 strings of 62 bytes (64 MB; "deep": {"x":{"y":[...]}}) or
//   999,000 one-character strings (4 MB): time until each is imported or refused and
//   this process's peak memory (the package is made by a process of its own). Under
//   /usr/bin/time -v, whose figure is the largest of the process and its children, make
//   the package first and time the import alone:
//     live_package_bench make strings62deep /tmp/s.mbproj
//     /usr/bin/time -v live_package_bench import /tmp/s.mbproj
//   The command-line reader (/usr/bin/time -v live_package read /tmp/s.mbproj) prints the
//   data as it walks it, so its peak stays that of the import.
//
//   live_package_bench [MiB=2048] [work folder=$TMPDIR or /tmp]
//   live_package_bench lists|strings62|strings62deep|strings1 [work folder]
//   live_package_bench make KIND FILE | import FILE
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "app/services/live_media_library.h"
#include "app/services/live_package.h"


namespace {

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool sparseFile(const QString& path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // A few real bytes at the start so the file is not all zeros.
    f.write("bench media");
    return f.resize(bytes);
}

double mbPerSecond(qint64 bytes, qint64 ms)
{
    return ms > 0 ? double(bytes) / 1e6 / (double(ms) / 1000.0) : 0.0;
}

int benchPackages(const QString& root, qint64 totalMiB)
{
    const int files = 4;
    const qint64 each = totalMiB * 1024 * 1024 / files;
    nlohmann::ordered_json data = {{"book", nlohmann::ordered_json::object()}};
    for (int i = 0; i < files; ++i) {
        const QString path = QStringLiteral("%1/media/still%2.png").arg(root).arg(i);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!sparseFile(path, each)) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
            return 1;
        }
        data["book"]["p" + std::to_string(i)] = path.toStdString();
    }
    const QString target = root + QStringLiteral("/bench.mbproj");
    const long before = peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    if (!QCoro::waitFor(LivePackage::write(data, LivePackage::kProjectKind, QStringLiteral("Bench"), target))) {
        std::fprintf(stderr, "write failed\n");
        return 1;
    }
    const qint64 packMs = timer.restart();
    const auto read = QCoro::waitFor(LivePackage::read(target));
    const qint64 unpackMs = timer.elapsed();
    if (!read) {
        std::fprintf(stderr, "read failed\n");
        return 1;
    }
    const qint64 bytes = each * files;
    std::printf("media %lld MiB in %d sparse files\n", static_cast<long long>(bytes >> 20), files);
    std::printf("pack   %lld ms, %.0f MB/s\n", static_cast<long long>(packMs), mbPerSecond(bytes, packMs));
    std::printf("unpack %lld ms, %.0f MB/s\n", static_cast<long long>(unpackMs), mbPerSecond(bytes, unpackMs));
    std::printf("peak memory %ld KiB (before packing %ld KiB; one file is %lld KiB)\n", peakRssKiB(), before,
                static_cast<long long>(each >> 10));
    QFile::remove(target);
    QDir(read->folder).removeRecursively();
    return 0;
}

int benchImport(const QString& root)
{
    const QString tree = root + QStringLiteral("/tree");
    const int folders = 400;
    const int perFolder = 500; // 200,400 entries with the folders themselves
    for (int d = 0; d < folders; ++d) {
        const QString dir = QStringLiteral("%1/d%2").arg(tree).arg(d);
        QDir().mkpath(dir);
        for (int f = 0; f < perFolder; ++f) {
            QFile file(QStringLiteral("%1/n%2.%3").arg(dir).arg(f).arg(f == 0 ? QStringLiteral("mp4") : QStringLiteral("txt")));
            file.open(QIODevice::WriteOnly);
        }
    }
    QElapsedTimer timer;
    timer.start();
    const auto result = QCoro::waitFor(LiveMediaLibrary::instance().importFolder(tree));
    std::printf("import over %d entries: %lld ms, %d files found, %d added\n", folders * (perFolder + 1),
                static_cast<long long>(timer.elapsed()), result.found, result.added);
    return 0;
}

// The data of the packages at the caps, each written by the application's own writer
// (its manifest is {"data": ..., "files": [...]}, so a member follows the large value):
// twenty million empty lists (60 MB), 990,000 strings of 62 bytes (64 MB) under one key
// or under one more level of keys, or 999,000 one-character strings.
nlohmann::ordered_json capData(const QByteArray& kind)
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    if (kind == "lists") {
        for (int i = 0; i < 20'000'000; ++i)
            items.push_back(nlohmann::ordered_json::array());
    } else {
        const bool wide = kind.startsWith("strings62");
        const int count = wide ? 990'000 : 999'000;
        const std::string one(wide ? 62 : 1, 'a');
        for (int i = 0; i < count; ++i)
            items.push_back(one);
    }
    if (kind == "strings62deep")
        return {{"x", {{"y", std::move(items)}}}};
    return {{"x", std::move(items)}};
}

bool writeCapPackage(const QString& path, const QByteArray& kind)
{
    return QCoro::waitFor(LivePackage::write(capData(kind), LivePackage::kProjectKind, QStringLiteral("Caps"), path));
}

// Imports one package and tells its time and this process's peak memory.
int benchRead(const QString& path, const QString& label)
{
    const long before = peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    const auto read = QCoro::waitFor(LivePackage::read(path));
    std::printf("%s package of %lld bytes: %s in %lld ms; peak memory %ld KiB (%ld KiB when the import started)\n",
                qPrintable(label), static_cast<long long>(QFileInfo(path).size()), read ? "imported" : "refused",
                static_cast<long long>(timer.elapsed()), peakRssKiB(), before);
    // A package without files has no folder (an empty path would name the working folder).
    if (read && !read->folder.isEmpty())
        QDir(read->folder).removeRecursively();
    return 0;
}

int benchHostile(const QString& root, const QString& kind)
{
    const QString path = root + QStringLiteral("/%1.mbproj").arg(kind);
    QProcess maker;
    maker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("make"), kind, path});
    if (!maker.waitForFinished(300000) || maker.exitCode() != 0 || !QFileInfo::exists(path)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
        return 1;
    }
    return benchRead(path, kind);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // "lists", "strings62" or "strings1" stand where the size would: the work folder
    // stays the second argument.
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool hostile = first == QLatin1String("lists") || first == QLatin1String("strings62")
        || first == QLatin1String("strings62deep") || first == QLatin1String("strings1");
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 2048;
    QTemporaryDir work(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/live_package_bench_XXXXXX")
                                : QDir::tempPath() + QStringLiteral("/live_package_bench_XXXXXX"));
    // The application's folders (live_import, the library index) go below the work folder.
    qputenv("XDG_DATA_HOME", work.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", work.filePath(QStringLiteral("cache")).toLocal8Bit());
    if (hostile)
        return benchHostile(work.path(), first);
    if (argc > 3 && first == QLatin1String("make"))
        return writeCapPackage(QString::fromLocal8Bit(argv[3]), argv[2]) ? 0 : 1;
    if (argc > 2 && first == QLatin1String("import"))
        return benchRead(QString::fromLocal8Bit(argv[2]), QFileInfo(QString::fromLocal8Bit(argv[2])).completeBaseName());
    if (const int code = benchPackages(work.path(), mib))
        return code;
    return benchImport(work.path());
}
