// Downloads one graphics URL into the asset cache, printing "piece" after every
// progress report, for a test that kills this process in the middle of the write.
#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>

#include "app/services/asset_cache_service.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString url = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(0, [url] {
        [](QString url) -> QCoro::Task<void> {
            try {
                co_await AssetCacheService::getFileWithProgress(
                    url, [](double) { std::puts("piece"), std::fflush(stdout); }, CacheType::gfx);
                std::puts("done");
            } catch (...) {
                std::puts("failed");
            }
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }(url);
    });
    return app.exec();
}
