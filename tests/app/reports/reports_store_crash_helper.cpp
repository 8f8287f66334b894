// reports_store_crash_helper <mode> [<crash point>]
// Adds unsent news entries (each with a small video file) and queues report logs, one
// of each per round, printing "ack <n>" once both of round n were written.
//   loop            runs until it is killed from outside.
//   point <name>    SIGKILLs itself when the seventh write reaches the writer's named point.
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/services/news_export_store.h"
#include "app/services/raw_report_sync_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {

bool round(int n)
{
    const QString dir = AppDirs::files() + QStringLiteral("/videos");
    QDir().mkpath(dir);
    const QString video = dir + QStringLiteral("/v%1.mp4").arg(n);
    QFile file(video);
    if (!file.open(QIODevice::WriteOnly) || file.write("mp4") != 3)
        return false;
    file.close();
    auto adding = NewsExportStore::instance().add(video, QStringLiteral("p%1").arg(n), QStringLiteral("News %1").arg(n));
    QCoro::waitFor(adding);
    auto queuing = RawReportSyncService::queueNews(nlohmann::ordered_json{{"id", n}, {"file_name", "v.mp4"}});
    if (!QCoro::waitFor(queuing))
        return false;
    std::printf("ack %d\n", n);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    static int writes = 0;
    if (mode == "point" && argc == 3) {
        const std::string point = argv[2];
        AtomicJsonFile::setCrashHookForTesting([point](const char* name) {
            if (std::string(name) == "before_tmp")
                ++writes;
            if (writes == 7 && point == name)
                std::raise(SIGKILL);
        });
    } else if (mode != "loop") {
        std::fprintf(stderr, "usage: %s loop | point <name>\n", argv[0]);
        return 2;
    }
    for (int n = 1;; ++n)
        if (!round(n))
            return 1;
}
