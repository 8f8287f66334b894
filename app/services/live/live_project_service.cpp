/*
 * Keeps live studio projects on disk, one JSON record each, and answers them as plain values.
 * Saves, renames and duplicates read the record at their turn on the queue, not when they are
 * called, so each builds on what the step before it left. Scene text does not travel with its
 * step: it waits in a map shared by the process, where a newer text replaces an older one. Loading
 * and creating take no turn, which lets queued steps use them. Listing and opening the active
 * project first wait for the migration, so the migration itself must call neither.
 */
#include "app/services/live/live_project_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <map>
#include <memory>
#include <stdexcept>

#include "app/models/json_read.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"
#include "app/services/settings_service.h"

using Json = nlohmann::ordered_json;

namespace {
const QString kLiveStoreTag = QStringLiteral("LiveProjects");

QString liveText(const Json& map, const char* key) { return jsonread::textForm(jsonread::find(map, key)); }

// A missing or unreadable time becomes the present moment, so a record without a usable modifiedAt
// sorts as just changed in the project list.
QDateTime liveTime(const Json& map, const char* key)
{
    const QDateTime read = QDateTime::fromString(liveText(map, key), Qt::ISODateWithMs);
    return read.isValid() ? read : QDateTime::currentDateTime();
}

// Answers 0 for an absent side, a side that is not an object and a "scenes" that is not an array,
// so a half-built book still gets a count.
int liveSceneListLength(const Json& book, const char* side)
{
    const auto part = book.find(side);
    if (part == book.end() || !part->is_object())
        return 0;
    const auto scenes = part->find("scenes");
    return scenes != part->end() && scenes->is_array() ? int(scenes->size()) : 0;
}

// Only joins text and checks nothing, so an id from a caller has to pass isValidId first.
QString liveFile(const QString& id)
{
    return LiveProjectService::folder() + QLatin1Char('/') + id + QStringLiteral(".json");
}

std::optional<LiveProject> readLiveFile(const QString& path)
{
    const Json document = AtomicJsonFile::readSync(path, AtomicJsonFile::Shape::Object);
    return document.is_object() ? LiveProject::fromJson(document) : std::nullopt;
}

// Goes up before the outcome is known, so a write that fails counts too; a folder that cannot be
// created does not.
int liveWriteCount = 0;

// No copy fallback after a failed rename: the write fails and the old file stays.
QCoro::Task<void> writeLive(const LiveProject& project)
{
    if (!QDir().mkpath(LiveProjectService::folder()))
        throw std::runtime_error("cannot create the live projects folder");
    const QString path = liveFile(project.id);
    ++liveWriteCount;
    auto write = AtomicJsonFile::write(path, project.toJson());
    if (!co_await std::move(write))
        throw std::runtime_error(("cannot save live project: " + AtomicJsonFile::lastError(path)).toStdString());
}

// The store's queue is the write chain of the folder's own path: no document lives
// there, so only the store's steps take turns on it.
QCoro::Task<void> liveQueued(std::function<QCoro::Task<void>()> step)
{
    return AtomicJsonFile::runExclusive(LiveProjectService::folder(), std::move(step));
}

// Scene books handed over and not yet written, by data folder and project id.
std::map<QString, QString>& livePendingScenes()
{
    static std::map<QString, QString> pending;
    return pending;
}

// The same id can exist under two data folders; the folder in the key keeps a waiting text from
// landing in the other one's project.
QString livePendingKey(const QString& id) { return LiveProjectService::folder() + QLatin1Char('/') + id; }

// One migration run that any number of callers wait for.
struct LiveMigrationRun {
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;
    // Once the run is done a caller goes straight on. Those who came earlier are parked in
    // `waiters` until ensureMigrated resumes them.
    bool await_ready() const noexcept { return done; }
    void await_suspend(std::coroutine_handle<> h) { waiters.push_back(h); }
    void await_resume() const noexcept {}
};

std::map<QString, std::shared_ptr<LiveMigrationRun>>& liveMigrations()
{
    // A finished run stays in the map as long as the process lives: finding it is what keeps the
    // migration from running twice for one folder.
    static std::map<QString, std::shared_ptr<LiveMigrationRun>> runs;
    return runs;
}

// Goes by file names alone, so a damaged ".json" file also counts and stops the migration. A
// folder not made yet counts as empty.
bool liveFolderHasProjects()
{
    const QDir dir(LiveProjectService::folder());
    if (!dir.exists())
        return false;
    const QStringList names = dir.entryList(QDir::Files);
    return std::any_of(names.begin(), names.end(),
                       [](const QString& n) { return n.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive); });
}

QCoro::Task<void> liveMigrate()
{
    try {
        if (liveFolderHasProjects())
            co_return;
        auto reading = SettingsService::getLiveScenes();
        const std::optional<QString> book = co_await reading;
        // With nothing to move, no project is made here: the projects page of a new user
        // stays empty, and the studio's first `active` makes "My Live Show" itself.
        if (!book)
            co_return;
        auto creating = LiveProjectService::create(QStringLiteral("My Live Show"), *book);
        const LiveProject project = co_await creating;
        // The old setting is not cleared here. What stops a second move at the next start is the
        // project file just written, which liveFolderHasProjects finds.
        auto storing = SettingsService::setLiveActiveProject(project.id);
        co_await storing;
    } catch (const std::exception& e) {
        // The error ends here because ensureMigrated must get past its await to wake the waiting
        // callers. The move is not tried again in this process.
        AppLogger::warn(kLiveStoreTag, QStringLiteral("Moving the single scene book into a project failed: ") +
                                           QString::fromUtf8(e.what()));
    }
}

// Runs at its turn on the queue: the newest waiting text of the project, if any is
// still waiting, goes into its file.
QCoro::Task<bool> liveFlushScenes(QString id)
{
    auto& pending = livePendingScenes();
    const auto it = pending.find(livePendingKey(id));
    if (it == pending.end())
        co_return false; // an earlier turn wrote the newest text
    const QString text = it->second;
    // The entry goes before the first co_await: a text handed over while the load or write is
    // under way then makes a new entry for its own turn. Erased after the write, that newer text
    // would be lost.
    pending.erase(it);
    auto loading = LiveProjectService::load(id);
    std::optional<LiveProject> project = co_await loading;
    if (!project)
        co_return false; // gone or unreadable: the text is dropped, never written over it
    project->scenes = text;
    project->modifiedAt = QDateTime::currentDateTime();
    auto write = writeLive(*project);
    co_await std::move(write);
    co_return true;
}
} // namespace

int LiveProject::sceneCount() const
{
    // Text that does not parse becomes a null value and stops at the object check. A book with two
    // landscape scenes and no portrait side counts 2 + 0 = 2.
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
    // The book is taken as text and not parsed, so a project with a damaged book still loads, and
    // a rename writes that book back unchanged.
    p.scenes = liveText(map, "scenes");
    return p;
}

Json LiveProject::toJson() const
{
    // The keys must match those fromJson reads. Each inner list is a pair starting with a string,
    // which is what makes nlohmann build an object here and not an array.
    return Json{{"id", id.toStdString()},
                {"name", name.toStdString()},
                {"createdAt", LiveProjectService::timeText(createdAt).toStdString()},
                {"modifiedAt", LiveProjectService::timeText(modifiedAt).toStdString()},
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
    // Neither "." nor "/" is in the set, so "../x" fails at its first character. The ranges are
    // plain ASCII, so a letter such as "é" fails too.
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'-';
    });
}

QString LiveProjectService::newId()
{
    // Two projects made within one tick, or an id already on disk, would share a file.
    static std::int64_t last = 0;
    const std::int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // Taking at least last + 1 keeps ids apart when two calls share a microsecond or the system
    // clock steps back. For example 1700000000123005 gives "lp_1700000000123_5": the second part
    // is not padded with zeros.
    std::int64_t us = std::max(now, last + 1);
    const auto idAt = [](std::int64_t t) { return QStringLiteral("lp_%1_%2").arg(t / 1000).arg(t % 1000); };
    while (QFileInfo::exists(liveFile(idAt(us))))
        ++us;
    // Stored after the search, so the next id also starts past the ones skipped because their
    // files exist.
    last = us;
    return idAt(us);
}

QString LiveProjectService::timeText(const QDateTime& time)
{
    // The text carries no zone and liveTime reads it as local time, so the conversion has to come
    // first. At UTC+2, 10:00 UTC is stored as 12:00 and read back as 12:00 local; stored as 10:00
    // it would come back two hours early.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

int LiveProjectService::writeCountForTesting()
{
    return liveWriteCount;
}

QCoro::Task<std::vector<LiveProject>> LiveProjectService::list()
{
    auto migrating = ensureMigrated();
    co_await migrating;
    // Waits for the steps queued so far, so the files read below already hold their saves and
    // renames.
    auto draining = AtomicJsonFile::flush(folder());
    co_await draining;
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
    // Projects with equal times keep the order of the folder listing. `active` relies on this sort
    // when it takes the first one as the newest.
    std::stable_sort(projects.begin(), projects.end(),
                     [](const LiveProject& a, const LiveProject& b) { return a.modifiedAt > b.modifiedAt; });
    co_return projects;
}

QCoro::Task<std::optional<LiveProject>> LiveProjectService::load(QString id)
{
    // The id is checked before it becomes part of a path. The answer is what the disk holds now: a
    // scene book still waiting for its turn is not in it.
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

QCoro::Task<void> LiveProjectService::saveScenes(QString id, QString text, std::function<void(bool written)> onWritten)
{
    // Stored before the step is queued, so the first turn to run finds the newest text. With A and
    // then B handed over together, the first turn writes B and calls its own callback; the second
    // finds nothing waiting and stays silent.
    livePendingScenes()[livePendingKey(id)] = std::move(text);
    return liveQueued([id, onWritten = std::move(onWritten)]() -> QCoro::Task<void> {
        // The turn starts on a later pass of the event loop, so saves handed over
        // together are written once.
        auto nextPass = QCoro::sleepFor(std::chrono::milliseconds(0));
        co_await nextPass;
        // Three outcomes: true for written, false for a failed write, and empty when there was
        // nothing to write, in which case the callback is not called.
        std::optional<bool> written;
        try {
            auto flushing = liveFlushScenes(id);
            if (co_await flushing)
                written = true;
        } catch (const std::exception& e) {
            written = false;
            AppLogger::warn(kLiveStoreTag, QStringLiteral("Scene save of %1 failed: %2").arg(id, QString::fromUtf8(e.what())));
        }
        if (written && onWritten)
            onWritten(*written);
    });
}

QCoro::Task<QString> LiveProjectService::keepDamagedBook(QString id, QString text)
{
    if (!isValidId(id))
        co_return QString();
    // The queued step returns nothing, so the path comes back through this shared string, which
    // stays empty when the write fails.
    auto written = std::make_shared<QString>();
    auto queued = liveQueued([id, text, written]() -> QCoro::Task<void> {
        QDir().mkpath(folder());
        // The name ends in digits and not in ".json", so neither the project list nor the
        // migration check takes it for a project.
        const QString path = QStringLiteral("%1/%2.damaged-%3").arg(folder(), id).arg(QDateTime::currentMSecsSinceEpoch());
        QSaveFile file(path);
        // QSaveFile gives the file its real name only at commit, so a failed write leaves no
        // half-written book under it.
        if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) {
            *written = path;
            AppLogger::warn(kLiveStoreTag, QStringLiteral("Scene book of %1 kept as %2").arg(id, path));
        } else {
            AppLogger::warn(kLiveStoreTag, QStringLiteral("Scene book of %1 could not be kept: %2").arg(id, file.errorString()));
        }
        co_return;
    });
    co_await queued;
    co_return *written;
}

QCoro::Task<void> LiveProjectService::rename(QString id, QString name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !isValidId(id))
        co_return;
    auto queued = liveQueued([id, trimmed]() -> QCoro::Task<void> {
        auto loading = load(id);
        // Loaded inside the step because the whole record is written back: a copy read at call
        // time would undo a scene save that was queued earlier.
        std::optional<LiveProject> project = co_await loading;
        if (!project)
            co_return;
        project->name = trimmed;
        project->modifiedAt = QDateTime::currentDateTime();
        auto write = writeLive(*project);
        co_await std::move(write);
    });
    co_await queued;
}

QCoro::Task<std::optional<LiveProject>> LiveProjectService::duplicate(QString id)
{
    auto copy = std::make_shared<std::optional<LiveProject>>();
    if (!isValidId(id))
        co_return std::nullopt;
    auto queued = liveQueued([id, copy]() -> QCoro::Task<void> {
        auto loading = load(id);
        const std::optional<LiveProject> source = co_await loading;
        if (!source)
            co_return;
        // create must stay off the queue. As a queued step it would wait for this one to end,
        // while this one waits for it.
        auto creating = create(source->name + QStringLiteral(" copy"), source->scenes);
        *copy = co_await creating;
    });
    co_await queued;
    co_return *copy;
}

QCoro::Task<void> LiveProjectService::remove(QString id)
{
    if (!isValidId(id))
        co_return;
    auto queued = liveQueued([id]() -> QCoro::Task<void> {
        // Saves whose turn comes after this one then find no text and write nothing. This also
        // covers a save handed over after the call but before this turn.
        livePendingScenes().erase(livePendingKey(id));
        if (QFile::exists(liveFile(id)) && !QFile::remove(liveFile(id)))
            AppLogger::warn(kLiveStoreTag, QStringLiteral("Could not delete live project ") + id);
        // Tried even when the project file was missing or could not be deleted, so no older copy
        // of the project stays behind; a failure here is ignored.
        QFile::remove(liveFile(id) + QStringLiteral(".bak"));
        co_return;
    });
    co_await queued;
}

QCoro::Task<void> LiveProjectService::ensureMigrated()
{
    auto& runs = liveMigrations();
    const QString key = folder();
    if (auto it = runs.find(key); it != runs.end()) {
        const std::shared_ptr<LiveMigrationRun> run = it->second;
        co_await *run;
        co_return;
    }
    auto run = std::make_shared<LiveMigrationRun>();
    // Registered before the first co_await, so a caller arriving while the migration is suspended
    // finds this run and does not start a second one.
    runs[key] = run;
    auto migrating = liveMigrate();
    co_await migrating;
    // Set before anyone is resumed: a resumed `active` may call list, which comes back here and
    // must find the run done. Emptying `waiters` first keeps the loop on a list that resumed code
    // cannot change.
    run->done = true;
    for (std::coroutine_handle<> h : std::exchange(run->waiters, {}))
        h.resume();
}

QCoro::Task<LiveProject> LiveProjectService::active()
{
    auto migrating = ensureMigrated();
    co_await migrating;
    auto readingId = SettingsService::getLiveActiveProject();
    const std::optional<QString> stored = co_await readingId;
    // A stored id that is empty, not valid, or whose file is gone or unreadable falls through to
    // the choice below.
    if (stored && !stored->isEmpty()) {
        auto loading = load(*stored);
        std::optional<LiveProject> project = co_await loading;
        if (project)
            co_return *project;
    }
    auto listing = list();
    std::vector<LiveProject> all = co_await listing;
    LiveProject chosen;
    if (!all.empty()) {
        chosen = std::move(all.front());
    } else {
        auto creating = create(QStringLiteral("My Live Show"));
        chosen = co_await creating;
    }
    // Storing the choice makes the next call open this same project, even if another one has been
    // changed more recently by then.
    auto storing = SettingsService::setLiveActiveProject(chosen.id);
    co_await storing;
    co_return chosen;
}
