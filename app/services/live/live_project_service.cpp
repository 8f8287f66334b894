#include "app/services/live/live_project_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <stdexcept>

#include "app/models/json_read.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"

using Json = nlohmann::ordered_json;

namespace {
const QString kLiveStoreTag = QStringLiteral("LiveProjects");

QString liveText(const Json& map, const char* key) { return jsonread::textForm(jsonread::find(map, key)); }

QDateTime liveTime(const Json& map, const char* key)
{
    const QDateTime read = QDateTime::fromString(liveText(map, key), Qt::ISODateWithMs);
    return read.isValid() ? read : QDateTime::currentDateTime();
}

int liveSceneListLength(const Json& book, const char* side)
{
    const auto part = book.find(side);
    if (part == book.end() || !part->is_object())
        return 0;
    const auto scenes = part->find("scenes");
    return scenes != part->end() && scenes->is_array() ? int(scenes->size()) : 0;
}

QString liveFile(const QString& id)
{
    return LiveProjectService::folder() + QLatin1Char('/') + id + QStringLiteral(".json");
}

std::optional<LiveProject> readLiveFile(const QString& path)
{
    const Json document = AtomicJsonFile::readSync(path, AtomicJsonFile::Shape::Object);
    return document.is_object() ? LiveProject::fromJson(document) : std::nullopt;
}

QCoro::Task<void> writeLive(const LiveProject& project)
{
    if (!QDir().mkpath(LiveProjectService::folder()))
        throw std::runtime_error("cannot create the live projects folder");
    const QString path = liveFile(project.id);
    auto write = AtomicJsonFile::write(path, project.toJson());
    if (!co_await std::move(write))
        throw std::runtime_error(("cannot save live project: " + AtomicJsonFile::lastError(path)).toStdString());
}
} // namespace

int LiveProject::sceneCount() const
{
    const Json book = readJson(scenes.toUtf8(), kJsonFileCap).value_or(Json());
    if (!book.is_object())
        return 0;
    return liveSceneListLength(book, "landscape") + liveSceneListLength(book, "portrait");
}

std::optional<LiveProject> LiveProject::fromJson(const Json& map)
{
    LiveProject p;
    p.id = liveText(map, "id");
    if (p.id.isEmpty())
        return std::nullopt;
    p.name = liveText(map, "name").trimmed();
    if (p.name.isEmpty())
        p.name = QStringLiteral("Live project");
    p.createdAt = liveTime(map, "createdAt");
    p.modifiedAt = liveTime(map, "modifiedAt");
    p.scenes = liveText(map, "scenes");
    return p;
}

Json LiveProject::toJson() const
{
    return Json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"createdAt", createdAt.toString(Qt::ISODateWithMs).toStdString()},
                {"modifiedAt", modifiedAt.toString(Qt::ISODateWithMs).toStdString()},
                {"scenes", scenes.toStdString()}};
}

QString LiveProjectService::folder()
{
    return AppDirs::files() + QStringLiteral("/live_projects");
}

bool LiveProjectService::isValidId(const QString& id)
{
    if (id.isEmpty() || id.size() > 128)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-';
    });
}

QString LiveProjectService::newId()
{
    const QDateTime now = QDateTime::currentDateTime();
    QString id = QStringLiteral("lp_%1_%2").arg(now.toMSecsSinceEpoch()).arg(now.time().msec());
    // Two projects made within one millisecond would share a file: step past it.
    for (int n = 1; QFileInfo::exists(liveFile(id)); ++n)
        id = QStringLiteral("lp_%1_%2_%3").arg(now.toMSecsSinceEpoch()).arg(now.time().msec()).arg(n);
    return id;
}

QCoro::Task<std::vector<LiveProject>> LiveProjectService::list()
{
    std::vector<LiveProject> projects;
    const QDir dir(folder());
    if (!dir.exists())
        co_return projects;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files)) {
        if (!entry.fileName().endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
            continue;
        std::optional<LiveProject> project = readLiveFile(entry.filePath());
        if (!project)
            continue;
        // A record under another file's name would be saved to a different file later.
        if (project->id != entry.completeBaseName()) {
            AppLogger::warn(kLiveStoreTag, QStringLiteral("Skipped a record whose id is not its file name: ") +
                                               entry.fileName());
            continue;
        }
        projects.push_back(std::move(*project));
    }
    std::stable_sort(projects.begin(), projects.end(),
                     [](const LiveProject& a, const LiveProject& b) { return a.modifiedAt > b.modifiedAt; });
    co_return projects;
}

QCoro::Task<std::optional<LiveProject>> LiveProjectService::load(QString id)
{
    if (!isValidId(id) || !QFileInfo::exists(liveFile(id)))
        co_return std::nullopt;
    co_return readLiveFile(liveFile(id));
}

QCoro::Task<LiveProject> LiveProjectService::create(QString name, QString scenesJson)
{
    LiveProject project;
    project.id = newId();
    project.name = name.trimmed().isEmpty() ? QStringLiteral("My Live Show") : name.trimmed();
    project.createdAt = project.modifiedAt = QDateTime::currentDateTime();
    project.scenes = std::move(scenesJson);
    auto write = writeLive(project);
    co_await std::move(write);
    co_return project;
}

QCoro::Task<void> LiveProjectService::rename(QString id, QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        co_return;
    auto loading = load(id);
    std::optional<LiveProject> project = co_await std::move(loading);
    if (!project)
        co_return;
    project->name = trimmed;
    project->modifiedAt = QDateTime::currentDateTime();
    auto write = writeLive(*project);
    co_await std::move(write);
}

QCoro::Task<std::optional<LiveProject>> LiveProjectService::duplicate(QString id)
{
    auto loading = load(id);
    const std::optional<LiveProject> source = co_await std::move(loading);
    if (!source)
        co_return std::nullopt;
    auto creating = create(source->name + QStringLiteral(" copy"), source->scenes);
    LiveProject copy = co_await std::move(creating);
    co_return copy;
}

QCoro::Task<void> LiveProjectService::remove(QString id)
{
    if (!isValidId(id))
        co_return;
    if (QFile::exists(liveFile(id)) && !QFile::remove(liveFile(id)))
        AppLogger::warn(kLiveStoreTag, QStringLiteral("Could not delete live project ") + id);
    QFile::remove(liveFile(id) + QStringLiteral(".bak"));
}
