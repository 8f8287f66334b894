#include "app/services/project_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <optional>
#include <system_error>

#include "app/models/project_model.h"
#include "app/services/app_dirs.h"
#include "app/services/app_logger.h"

namespace {
std::optional<QString> g_projectsDir;
const QString kProjectFile = QStringLiteral("project.json");
} // namespace

QCoro::Task<QString> ProjectService::projectsDir()
{
    // A copy: QCoro moves a co_returned lvalue, which would empty the kept path.
    if (g_projectsDir)
        co_return QString(*g_projectsDir);
    const QString name = QStringLiteral("tarnwick_projects");
    const QString dir = co_await AppDirs::filesSubDir(name);
    g_projectsDir = dir;
    co_return dir;
}

QCoro::Task<std::set<QString>> ProjectService::listProjectIds()
{
    std::set<QString> ids;
    // Listing must not create the store: an absent store simply has no projects.
    const QDir dir(g_projectsDir.value_or(AppDirs::files() + QStringLiteral("/tarnwick_projects")));
    const QFileInfo store(dir.path());
    if (!store.exists())
        co_return ids;
    // A store that is there but cannot be listed fails: an empty answer would make the
    // thumbnail sweep delete the pictures of every project.
    if (!store.isDir() || !store.isReadable() || !store.isExecutable())
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                "cannot list " + dir.path().toStdString());
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : folders)
        if (QFileInfo::exists(dir.filePath(name + QStringLiteral("/") + kProjectFile)))
            ids.insert(name);
    co_return ids;
}

QCoro::Task<std::vector<ProjectModel>> ProjectService::loadAllProjects()
{
    const QString path = co_await projectsDir();
    const QDir dir(path);
    if (!dir.exists())
        throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory),
                                "projects folder missing");
    std::vector<ProjectModel> projects;
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : folders) {
        const QString file = dir.filePath(name + QStringLiteral("/") + kProjectFile);
        QFile f(file);
        if (!f.exists())
            continue;
        try {
            if (!f.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot open the file");
            const QByteArray bytes = f.readAll();
            projects.push_back(ProjectModel::parse(bytes.toStdString()));
        } catch (const std::exception& e) {
            AppLogger::warn(QStringLiteral("ProjectService"),
                            QStringLiteral("Skipped unreadable project %1: %2").arg(name, QString::fromLocal8Bit(e.what())));
        }
    }
    std::stable_sort(projects.begin(), projects.end(),
                     [](const ProjectModel& a, const ProjectModel& b) { return a.modifiedAt > b.modifiedAt; });
    co_return projects;
}

void ProjectService::resetForTesting()
{
    g_projectsDir.reset();
}
