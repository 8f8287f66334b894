/*
 * Holds the proxy index in memory and removes entries, with their files, on request.
 * ensureLoaded() fills entries_ from the JSON index; list(), totalBytes() and both deletions await
 * it first, while entryFor() looks at whatever is in memory and finds nothing before a load has
 * run. The deletions change memory and the proxy files, then save() rewrites the whole index. If
 * that save fails, the older list stays on disk, and the next process drops the entries whose
 * files are gone.
 */
#include "app/services/proxy_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

namespace {

using Json = nlohmann::ordered_json;

// A missing or null key gives an empty text, so text keys alone never make an entry malformed.
// Other values become their JSON text: the number 12 reads as "12", true as "true".
QString proxyTextOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// false when the key holds something other than a number.
bool proxyNumberOf(const Json& object, const char* key, qint64& out)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        // Missing counts as 0 and as success, so an entry stored without "rot" still loads.
        out = 0;
        return true;
    }
    if (!it->is_number())
        return false;
    // Fractions are cut towards zero: 1.9 gives 1 and -1.9 gives -1.
    out = it->is_number_float() ? qint64(std::trunc(it->get<double>())) : it->get<qint64>();
    return true;
}

} // namespace

QString ProxyEntry::displayName() const
{
    // Both separators count, whichever comes last. With neither, both searches give -1 and mid(0)
    // keeps the whole text. "/v/clip.final.mp4" becomes "clip.final".
    const qsizetype cut = std::max(src.lastIndexOf(QLatin1Char('/')), src.lastIndexOf(QLatin1Char('\\')));
    const QString name = src.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

Json ProxyEntry::toJson() const
{
    return Json{{"src", src.toStdString()}, {"srcSize", srcSize}, {"proxy", proxy.toStdString()},
                {"w", w},                   {"h", h},             {"rot", rot},
                {"at", at}};
}

std::optional<ProxyEntry> ProxyEntry::fromJson(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    ProxyEntry e;
    e.src = proxyTextOf(json, "src");
    // Paths are kept as stored: a backslash is a legal character of a file name here.
    e.proxy = proxyTextOf(json, "proxy");
    // Read as 64-bit values first because proxyNumberOf() fills a qint64; the three are narrowed
    // to int below.
    qint64 w = 0, h = 0, rot = 0;
    if (!proxyNumberOf(json, "srcSize", e.srcSize) || !proxyNumberOf(json, "w", w) || !proxyNumberOf(json, "h", h)
        || !proxyNumberOf(json, "rot", rot) || !proxyNumberOf(json, "at", e.at))
        return std::nullopt;
    e.w = int(w);
    e.h = int(h);
    e.rot = int(rot);
    return e;
}

ProxyService& ProxyService::instance()
{
    static ProxyService service;
    return service;
}

QString ProxyService::folder() { return AppDirs::files() + QStringLiteral("/tarnwick_proxies"); }

QString ProxyService::indexFile() { return folder() + QStringLiteral("/index.json"); }

bool ProxyService::insideProxyFolder(const QString& path)
{
    // canonicalFilePath() resolves links and ".." and is empty for a path that does not exist, so
    // a missing folder or file gives false. The slash added to the root keeps out siblings that
    // share its prefix: "/f/tarnwick_proxies_old/a.mp4" does not start with
    // "/f/tarnwick_proxies/".
    const QString root = QFileInfo(folder()).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !resolved.isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

QString ProxyService::formatSize(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 MB");
    // 1572864 bytes give "1.5 MB" and 1610612736 give "1.50 GB". The unit is picked before
    // rounding, so a value just under 1024 MB can show as "1024.0 MB".
    const double mb = double(bytes) / 1048576.0;
    if (mb >= 1024)
        return QString::number(mb / 1024.0, 'f', 2) + QStringLiteral(" GB");
    return QString::number(mb, 'f', 1) + QStringLiteral(" MB");
}

QCoro::Task<void> ProxyService::ensureLoaded()
{
    if (loaded_)
        co_return;
    // Set before the first co_await, so a call that arrives while this one is suspended starts no
    // second read; it goes on with the entries loaded by then.
    loaded_ = true; // a failed or partial load is not tried again in this process
    try {
        auto making = AppDirs::filesSubDir(QStringLiteral("tarnwick_proxies"));
        co_await making;
        // No index yet is a normal state: the list stays empty and nothing is logged.
        if (!QFileInfo::exists(indexFile()))
            co_return;
        auto reading = AtomicJsonFile::read(indexFile(), AtomicJsonFile::Shape::Array);
        const Json document = co_await reading;
        // Caught at the end of this function, so a wrong document ends as a warning and an empty
        // list.
        if (!document.is_array())
            throw std::runtime_error("the index holds no list");
        for (const Json& element : document) {
            std::optional<ProxyEntry> entry = ProxyEntry::fromJson(element);
            if (!entry) {
                qWarning().noquote() << "[proxy] skipped a malformed entry";
                continue;
            }
            // Dropped from memory only; the index on disk keeps the entry until the next save().
            if (entry->proxy.isEmpty() || !QFileInfo(entry->proxy).isFile())
                continue;
            // Keeps one entry per source. Stored as A, B, A2, where A2 has A's source, the list
            // becomes A2, B.
            const auto same = std::find_if(entries_.begin(), entries_.end(),
                                           [&](const ProxyEntry& e) { return e.src == entry->src; });
            if (same != entries_.end())
                *same = std::move(*entry); // the later entry wins, in the earlier one's place
            else
                entries_.push_back(std::move(*entry));
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[proxy] load failed:" << e.what();
    }
}

std::optional<ProxyEntry> ProxyService::entryFor(const QString& src) const
{
    // An empty source matches nothing, even if an entry was loaded without a "src". The result is
    // a copy, so it stays valid when entries_ changes later.
    if (src.isEmpty())
        return std::nullopt;
    for (const ProxyEntry& e : entries_)
        if (e.src == src)
            return e;
    return std::nullopt;
}

QCoro::Task<std::vector<ProxyEntry>> ProxyService::list()
{
    auto loading = ensureLoaded();
    co_await loading;
    // Sorting a copy leaves entries_ in insertion order, which is the order save() writes. The
    // stable sort keeps that order among entries with equal `at`.
    std::vector<ProxyEntry> out = entries_;
    std::stable_sort(out.begin(), out.end(), [](const ProxyEntry& a, const ProxyEntry& b) { return a.at > b.at; });
    co_return out;
}

QCoro::Task<qint64> ProxyService::totalBytes()
{
    auto loading = ensureLoaded();
    co_await loading;
    qint64 total = 0;
    // Sizes are taken from the disk at this moment; a proxy that vanished since the load adds
    // nothing.
    for (const ProxyEntry& e : entries_)
        if (const QFileInfo info(e.proxy); info.isFile())
            total += info.size();
    co_return total;
}

void ProxyService::deleteProxyFile(const QString& path)
{
    // The path comes from the index file; only files of the proxy folder are ours to delete.
    if (QFileInfo(path).isFile() && insideProxyFolder(path))
        QFile::remove(QFileInfo(path).canonicalFilePath());
}

QCoro::Task<void> ProxyService::deleteBySrc(QStringList sources)
{
    auto loading = ensureLoaded();
    co_await loading;
    for (const QString& src : sources) {
        const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const ProxyEntry& e) { return e.src == src; });
        if (it == entries_.end())
            continue;
        // Copied before the erase, which invalidates the iterator and destroys the entry.
        const QString proxy = it->proxy;
        entries_.erase(it);
        deleteProxyFile(proxy);
    }
    // One save after the loop covers the whole batch; it also runs when no source matched.
    auto saving = save();
    co_await saving;
}

QCoro::Task<void> ProxyService::deleteAll()
{
    auto loading = ensureLoaded();
    co_await loading;
    // A proxy outside the folder keeps its file, but its entry goes with the others.
    for (const ProxyEntry& e : entries_)
        deleteProxyFile(e.proxy);
    entries_.clear();
    auto saving = save();
    co_await saving;
}

// Failures end here as a warning, so callers get no sign of them. A false result from the write is
// turned into an exception to share that path.
QCoro::Task<void> ProxyService::save()
{
    try {
        auto making = AppDirs::filesSubDir(QStringLiteral("tarnwick_proxies"));
        co_await making;
        Json document = Json::array();
        for (const ProxyEntry& e : entries_)
            document.push_back(e.toJson());
        auto writing = AtomicJsonFile::write(indexFile(), document);
        if (!co_await writing)
            throw std::runtime_error(AtomicJsonFile::lastError(indexFile()).toStdString());
    } catch (const std::exception& e) {
        qWarning().noquote() << "[proxy] save failed:" << e.what();
    }
}

void ProxyService::resetForTesting()
{
    // Makes the next ensureLoaded() read the disk again, into an empty list.
    loaded_ = false;
    entries_.clear();
}
