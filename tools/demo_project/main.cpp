// demo_project: writes a demo news project (clips, music, voice-over, a sticker and a
// graphics made by ffmpeg from its test sources) into the user's project store, so that
// `make run` has a project to open. Prints the project's id and folder.
// --store DIR keeps the application's data folder (the project store and the demo
// media) under DIR instead of the user's own, as XDG_DATA_HOME=DIR would, and its cache
// and settings in DIR/cache and DIR/config.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "app/models/project_model.h"
#include "app/utils/app_dirs.h"
#include "app/services/project_service.h"
#include "support/demo_project.h"

namespace {

int demoUsage(std::FILE* to, int code)
{
    std::fprintf(to, "usage: demo_project [--store DIR]\n"
                     "Writes a demo news project with media made by ffmpeg into the project store\n"
                     "(the user's own, or the one under DIR) and prints its id and folder.\n");
    return code;
}

QCoro::Task<int> writeDemo()
{
    const QString media = AppDirs::filesSubDirSync(QStringLiteral("demo_media"));
    testsupport::DemoMedia files;
    if (!testsupport::makeDemoMedia(media, &files)) {
        std::fprintf(stderr, "demo_project: ffmpeg could not make the demo media in %s\n", qPrintable(media));
        co_return 1;
    }
    const ProjectModel project = testsupport::demoProject(ProjectService::nextId(), QStringLiteral("Demo: city council vote"), files);
    try {
        auto save = ProjectService::saveProject(project);
        co_await save;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo_project: the project could not be saved: %s\n", e.what());
        co_return 1;
    }
    const QString dir = co_await ProjectService::projectsDir();
    std::printf("%s %s/%s\n", qPrintable(project.id), qPrintable(dir), qPrintable(project.id));
    co_return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Read before the application object exists: the data folder follows XDG_DATA_HOME.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h"))
            return demoUsage(stdout, 0);
        if (!std::strcmp(argv[i], "--store") && i + 1 < argc) {
            const QString store = QDir(QString::fromLocal8Bit(argv[++i])).absolutePath();
            if (!QDir().mkpath(store)) {
                std::fprintf(stderr, "demo_project: cannot create %s\n", qPrintable(store));
                return 1;
            }
            // Its cache and settings stay there too: nothing reaches the user's home.
            qputenv("XDG_DATA_HOME", store.toLocal8Bit());
            qputenv("XDG_CACHE_HOME", (store + QStringLiteral("/cache")).toLocal8Bit());
            qputenv("XDG_CONFIG_HOME", (store + QStringLiteral("/config")).toLocal8Bit());
            continue;
        }
        return demoUsage(stderr, 2);
    }
    QCoreApplication app(argc, argv);
    int code = 1;
    QTimer::singleShot(0, &app, [&] {
        [](int* result) -> QCoro::Task<void> {
            auto task = writeDemo();
            *result = co_await task;
            QCoreApplication::quit();
        }(&code);
    });
    app.exec();
    return code;
}
