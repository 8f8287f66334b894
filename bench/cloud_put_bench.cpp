// The installer upload to cloud storage (run by hand): a 1 GiB sparse file through the
// streamed PUT to the HTTPS test bucket on 127.0.0.1, which hashes and drops the body.
// Prints the peak memory growth of this process, the transfer rate and the time to
// hash the file on a worker as the releases screen does.
//
//   cloud_put_bench [size in MiB, default 1024]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_process.h"
#include "app/services/app_trust_overrides.h"
#include "app/services/auth_service.h"
#include "app/utils/file_sha256.h"
#include "support/fake_bucket.h"

#include <qcoro/qcorotask.h>

using benchprocess::runToEnd;

namespace {

long peakKib()
{
    return benchprocess::statusKib("VmHWM:");
}

} // namespace


int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    QTemporaryDir dir;
    testsupport::FakeBucket bucket(dir.filePath(QStringLiteral("bucket")).toStdString(), "bench", "bench-secret");
    bucket.setKeepBodies(false);
    if (!bucket.start()) {
        std::fprintf(stderr, "cloud_put_bench: the bucket did not start\n");
        return 1;
    }
    AppTrustOverrides::addExtraAnchors(QString::fromStdString(bucket.caPath()));
    const QString path = dir.filePath(QStringLiteral("big.AppImage"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.resize(mib * 1024 * 1024); // sparse: no disk blocks behind it
    }

    QElapsedTimer hashing;
    hashing.start();
    const std::optional<QString> digest = runToEnd(FileSha256::onWorker(path));
    const double hashSeconds = hashing.elapsed() / 1000.0;

    const long before = peakKib();
    QElapsedTimer sending;
    sending.start();
    const std::optional<QString> failure =
        runToEnd(AuthService::instance().putToCloud(QString::fromStdString(bucket.signedUrl("PUT", "big.AppImage", 3600)), path));
    const double sendSeconds = sending.elapsed() / 1000.0;
    const long after = peakKib();
    if (failure) {
        std::fprintf(stderr, "cloud_put_bench: the upload failed: %s\n", failure->toUtf8().constData());
        return 1;
    }
    const bool same = bucket.receivedSha256("big.AppImage").value_or("") == digest.value_or(QString()).toStdString();
    std::printf("size %lld MiB\n", static_cast<long long>(mib));
    std::printf("peak RSS growth during the PUT: %.1f MiB (peak %.1f MiB)\n", (after - before) / 1024.0, after / 1024.0);
    std::printf("PUT: %.2f s, %.1f MB/s\n", sendSeconds, mib * 1.048576 / sendSeconds);
    std::printf("SHA-256 on a worker: %.2f s, %.1f MB/s; bucket digest %s\n", hashSeconds, mib * 1.048576 / hashSeconds,
                same ? "matches" : "DIFFERS");
    bucket.stop();
    return same ? 0 : 1;
}
