/*
 * Keeps a list of exported video files that are still unsent, in memory and as a JSON array on
 * disk. The list is read once, on first use, and the adding and removing calls wait for that load
 * before they touch it. A change is made in memory first; then the whole list is written and the
 * listeners are called. Because loading and saving go through coroutines, a caller must await the
 * returned task to learn that a save failed.
 */
#include "app/services/news_export_store.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/models/json_read.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {

// A size or time that is not a number reads as 0: dropping the entry would drop its
// video's protection from the export sweep.
qint64 unsentNumber(const Json* value)
{
    if (!value || !value->is_number())
        return 0;
    // Fractions are cut towards zero, so 12.9 reads as 12 and -1.5 as -1.
    if (value->is_number_float()) {
        const double d = value->get<double>();
        return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
    }
    // An unsigned value above INT64_MAX is capped there, as a plain conversion would turn it
    // negative. Negative integers are stored as signed and take the other branch.
    return value->is_number_unsigned() ? qint64(std::min<std::uint64_t>(value->get<std::uint64_t>(), INT64_MAX))
                                       : value->get<qint64>();
}

// The keys must match those that saveAndNotify() writes; note that createdAtMs is stored as
// "createdAt".
UnsentNewsExport unsentFromJson(const Json& entry)
{
    UnsentNewsExport e;
    e.id = jsonread::textForm(jsonread::find(entry, "id"));
    e.projectId = jsonread::textForm(jsonread::find(entry, "projectId"));
    // A missing or null name leaves the field at its default instead of turning the null into
    // text.
    if (const Json* name = jsonread::find(entry, "projectName"); name && !name->is_null())
        e.projectName = jsonread::textForm(name);
    e.filePath = jsonread::textForm(jsonread::find(entry, "filePath"));
    e.sizeBytes = unsentNumber(jsonread::find(entry, "sizeBytes"));
    e.createdAtMs = unsentNumber(jsonread::find(entry, "createdAt"));
    return e;
}

} // namespace

NewsExportStore& NewsExportStore::instance()
{
    static NewsExportStore store;
    return store;
}

QString NewsExportStore::storeFile() { return AppDirs::files() + QStringLiteral("/tarnwick_unsent_news.json"); }

QCoro::Task<void> NewsExportStore::ensureLoaded()
{
    if (loaded_)
        co_return;
    // The file is small and read at once, so no caller ever finds a load half done.
    loaded_ = true;
    const QString file = storeFile();
    // On a first run neither file exists, and a missing list is then normal. Only when one of them
    // exists does a result that is not an array set unreadable_.
    const bool existed = QFile::exists(file) || QFile::exists(file + QStringLiteral(".bak"));
    Json doc;
    try {
        doc = AtomicJsonFile::readSync(file, AtomicJsonFile::Shape::Array);
    } catch (const std::exception& e) {
        // The document stays null after an exception, so the array test below treats it like
        // content of the wrong shape.
        qWarning().noquote() << "[NewsExportStore] unreadable:" << e.what();
    }
    if (existed && !doc.is_array()) {
        unreadable_ = true;
        qWarning().noquote() << "[NewsExportStore] the unsent list does not read; exported videos are kept this run";
    }
    std::vector<UnsentNewsExport> items;
    if (doc.is_array())
        for (const Json& entry : doc) {
            if (!entry.is_object()) {
                qWarning().noquote() << "[NewsExportStore] skipped an entry that is not an object";
                continue;
            }
            UnsentNewsExport e = unsentFromJson(entry);
            // Entries whose file has vanished are dropped from memory only; the file on disk still
            // lists them until the next save.
            if (!e.filePath.isEmpty() && QFileInfo::exists(e.filePath))
                items.push_back(std::move(e));
        }
    items_ = std::move(items);
    notify();
    co_return;
}

// A path already listed returns without a save or a notification. Paths are compared as exact
// strings, so two spellings of one file count as two entries.
QCoro::Task<void> NewsExportStore::add(QString filePath, QString projectId, QString projectName)
{
    auto load = ensureLoaded();
    co_await load;
    for (const UnsentNewsExport& e : items_)
        if (e.filePath == filePath)
            co_return;
    const std::int64_t now = clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
    // Keeps ids distinct within a run when two adds share a millisecond or the clock steps back:
    // with now 1000 and last id 1000 the new id is "nx_1001", while createdAtMs stays 1000.
    const std::int64_t idMs = std::max(now, lastIdMs_ + 1);
    lastIdMs_ = idMs;
    UnsentNewsExport entry;
    entry.id = QStringLiteral("nx_%1").arg(idMs);
    entry.projectId = projectId;
    entry.projectName = projectName;
    entry.filePath = filePath;
    const QFileInfo info(filePath);
    entry.sizeBytes = info.isFile() ? info.size() : 0;
    entry.createdAtMs = now;
    // New entries go to the front, and saving and loading keep that order, so the newest comes
    // first.
    items_.insert(items_.begin(), entry);
    auto saving = saveAndNotify();
    co_await saving;
}

QCoro::Task<void> NewsExportStore::remove(QString id, bool deleteFile)
{
    auto load = ensureLoaded();
    co_await load;
    const auto it = std::find_if(items_.begin(), items_.end(), [&](const UnsentNewsExport& e) { return e.id == id; });
    if (it == items_.end())
        co_return;
    // Copied because erase() invalidates the iterator.
    const QString path = it->filePath;
    items_.erase(it);
    if (deleteFile && !path.isEmpty()) {
        const QFileInfo info(path);
        // isFile() follows symbolic links, so the second test is what leaves a link in place.
        if (info.isFile() && !info.isSymLink())
            QFile::remove(path);
    }
    auto saving = saveAndNotify();
    co_await saving;
}

// Drops the entries but leaves the video file on disk, unlike remove() with deleteFile set.
QCoro::Task<void> NewsExportStore::removeByPath(QString filePath)
{
    auto load = ensureLoaded();
    co_await load;
    const auto removed = std::erase_if(items_, [&](const UnsentNewsExport& e) { return e.filePath == filePath; });
    if (removed == 0)
        co_return;
    auto saving = saveAndNotify();
    co_await saving;
}

// The JSON copy is complete before the first suspension, so a change made while the write is
// pending does not alter it and is saved by its own call.
QCoro::Task<void> NewsExportStore::saveAndNotify()
{
    Json list = Json::array();
    for (const UnsentNewsExport& e : items_)
        list.push_back({{"id", e.id.toStdString()},
                        {"projectId", e.projectId.toStdString()},
                        {"projectName", e.projectName.toStdString()},
                        {"filePath", e.filePath.toStdString()},
                        {"sizeBytes", e.sizeBytes},
                        {"createdAt", e.createdAtMs}});
    QDir().mkpath(AppDirs::files());
    // The chain writes in call order, so the file ends with the list of the last change.
    auto write = AtomicJsonFile::write(storeFile(), list);
    const bool written = co_await write;
    // Listeners are told even after a failed write, because items_ has already changed. The
    // exception comes afterwards, and the change stays in memory.
    notify();
    if (!written)
        throw std::runtime_error("cannot save " + storeFile().toStdString());
}

void NewsExportStore::notify()
{
    // Iterates over a copy, since a listener may register or remove listeners while it runs. One
    // that is removed during the round is still called in it.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        listener();
}

// Leaves the stored file alone, so the next ensureLoaded() reads it again.
void NewsExportStore::resetForTesting()
{
    loaded_ = false;
    unreadable_ = false;
    lastIdMs_ = 0;
    clock_ = nullptr;
    items_.clear();
    listeners_.clear();
}
