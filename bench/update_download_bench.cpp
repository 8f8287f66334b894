// The update download (run by hand): a package of 1 GiB (sparse, so the disk holds no
// blocks) from the HTTPS stand-in bucket on 127.0.0.1 through UpdateService's own
// download, checksum included. Prints this process's memory when the download started,
// its peak during the download and the rate; the peak must stay within 64 MiB of the
// start however fast the bytes arrive.
//
//   update_download_bench [size in MiB, default 1024]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "bench_process.h"
#include "app/services/app_trust_overrides.h"
#include "app/services/update_service.h"
#include "app/utils/file_sha256.h"
#include "support/fake_bucket.h"

using benchprocess::resetPeak;
using benchprocess::runToEnd;
using benchprocess::statusKib;


int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // The package lands below the application's cache folder: keep it in the work folder.
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    testsupport::FakeBucket bucket(dir.filePath(QStringLiteral("bucket")).toStdString(), "bench", "bench-secret");
    if (!bucket.start()) {
        std::fprintf(stderr, "update_download_bench: the bucket did not start\n");
        return 1;
    }
    AppTrustOverrides::addExtraAnchors(QString::fromStdString(bucket.caPath()));
    const std::string key = "releases/news-9.0.0.deb";
    const QString object = QString::fromStdString(bucket.objectPath(key));
    QDir().mkpath(QFileInfo(object).absolutePath());
    {
        QFile file(object);
        file.open(QIODevice::WriteOnly);
        file.write("!<arch>\n"); // a few real bytes, then a hole
        file.resize(mib * 1024 * 1024);
    }
    const std::optional<QString> sum = FileSha256::of(object);

    resetPeak();
    const long before = statusKib("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    const UpdateService::Download download = runToEnd(
        UpdateService::downloadPackage(QString::fromStdString(bucket.objectUrl(key)), sum, [](double) {}));
    const double seconds = timer.elapsed() / 1000.0;
    const long peak = statusKib("VmHWM:");
    bucket.stop();
    if (!download.path) {
        std::fprintf(stderr, "update_download_bench: the download failed: %s\n", download.error.toUtf8().constData());
        return 1;
    }
    const qint64 got = QFileInfo(*download.path).size();
    QFile::remove(*download.path);
    std::printf("size %lld MiB, checksum matched\n", static_cast<long long>(got >> 20));
    std::printf("memory at the start %.1f MiB, peak during the download %.1f MiB (growth %.1f MiB)\n",
                before / 1024.0, peak / 1024.0, (peak - before) / 1024.0);
    std::printf("download: %.2f s, %.1f MB/s\n", seconds, got / 1e6 / seconds);
    return peak - before <= 64 * 1024 ? 0 : 2;
}
