// upload_queue_kill_helper <backend url> <mode> [args] [--crash-after-file N --crash-point P]
// Runs the upload queue in its own process against the fake backend and the fake Drive
// (the Drive address is the stored setting), so a test can SIGKILL it mid-upload and
// start it again. The data folders come from the environment (XDG_*).
//   project <project.json>          sends that project (direct mode, as an agency)
//   news <video> <project id> <title>   sends an exported news video
//   resend                          loads the saved task, prints it, resends it
// --crash-after-file N --crash-point P: SIGKILLs itself at the writer's point P of the
// first state write after file N was sent.
// --restore-session: restores the signed-in session of the data folders first, as the
// application's start does (for a backend that checks tokens).
// Prints JSON lines: {"loaded": ...} (resend) and {"final": ...} when the task ended.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/config/env.h"
#include "app/models/project_model.h"
#include "app/services/auth_service.h"
#include "app/services/upload_queue_service.h"
#include "app/utils/atomic_json_file.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"

namespace {

using Json = nlohmann::ordered_json;

void printTask(const char* key)
{
    const auto& task = UploadQueueService::instance().current();
    Json line = Json::object();
    line[key] = task ? Json{{"status", uploadTaskStatusName(task->status).toStdString()},
                            {"stage", task->stageLabel.toStdString()},
                            {"error", task->errorMsg ? Json(task->errorMsg->toStdString()) : Json(nullptr)},
                            {"uploaded", task->uploadedCount()}}
                     : Json(nullptr);
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

void waitForEnd()
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const UploadQueueService& q = UploadQueueService::instance();
        if (!q.running() && (!q.current() || !q.current()->isActive()))
            loop.quit();
    });
    poll.start(50);
    loop.exec();
}

void armCrash(int afterFile, std::string point)
{
    static bool armed = false;
    AtomicJsonFile::setCrashHookForTesting([afterFile, point](const char* name) {
        const auto& task = UploadQueueService::instance().current();
        if (!armed && std::string(name) == "before_tmp" && task && int(task->files.size()) >= afterFile
            && task->files[size_t(afterFile - 1)].isUploaded())
            armed = true;
        if (armed && point == name)
            std::raise(SIGKILL);
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    const int crashAt = args.indexOf(QStringLiteral("--crash-after-file"));
    if (crashAt >= 0 && crashAt + 3 < args.size() && args.value(crashAt + 2) == QLatin1String("--crash-point")) {
        armCrash(args.value(crashAt + 1).toInt(), args.value(crashAt + 3).toStdString());
        args.erase(args.begin() + crashAt, args.begin() + crashAt + 4);
    }
    const bool restoreSession = args.removeAll(QStringLiteral("--restore-session")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: upload_queue_kill_helper <backend url> project|news|resend ...\n");
        return 2;
    }
    engine_qt::Embedding embedding;
    FrameForgePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("FrameForgePlugin"));
    Env::setOverrides(args[0], QStringLiteral("s"));
    if (restoreSession && !QCoro::waitFor(AuthService::instance().init()))
        return 5;
    UploadQueueService& queue = UploadQueueService::instance();
    const QString mode = args[1];
    if (mode == QLatin1String("project") && args.size() == 3) {
        QFile file(args[2]);
        if (!file.open(QIODevice::ReadOnly))
            return 3;
        const ProjectModel project = ProjectModel::fromJson(Json::parse(file.readAll().toStdString()));
        auto enqueuing = queue.enqueue(project, QStringLiteral("direct"), {}, false, false);
        if (!QCoro::waitFor(enqueuing))
            return 4;
    } else if (mode == QLatin1String("news") && args.size() == 5) {
        auto enqueuing = queue.enqueueNews(args[2], args[3], args[4]);
        if (!QCoro::waitFor(enqueuing))
            return 4;
    } else if (mode == QLatin1String("resend")) {
        auto loading = queue.ensureLoaded();
        QCoro::waitFor(loading);
        printTask("loaded");
        auto resending = queue.resend();
        QCoro::waitFor(resending);
    } else {
        return 2;
    }
    waitForEnd();
    printTask("final");
    return 0;
}
