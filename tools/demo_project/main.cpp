// demo_project: writes a demo news project (clips, music, voice-over, a sticker and a
// graphics made by ffmpeg from its test sources) into the user's project store, so that
// `make run` has a project to open. Prints the project's id and folder.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "app/models/project_model.h"
#include "app/utils/app_dirs.h"
#include "app/services/project_service.h"
#include "support/demo_project.h"

namespace {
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
