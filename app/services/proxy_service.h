#pragma once
// The index of media proxies: substitute files that the studio screens play in their
// live preview instead of a source video, one entry per source path, kept in
// "<files>/tarnwick_proxies/index.json". Nothing here makes proxies; the index is read
// as found (entries whose proxy file is gone are dropped), listed, measured and
// deleted from. A proxy file is only ever deleted when its resolved path lies inside
// the proxy folder. UI thread only.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct ProxyEntry {
    QString src;      // the source video's path: the key of the index
    qint64 srcSize = 0;
    QString proxy;    // the proxy file's path
    int w = 0;
    int h = 0;
    int rot = 0;      // degrees the preview turns the proxy by
    qint64 at = 0;    // larger is newer

    // The source's file name without its extension (a name whose only dot opens it is kept).
    QString displayName() const;
    nlohmann::ordered_json toJson() const;
    // Text keys take the text form of any value; numbers keep their integer part. A
    // number key holding something else: nothing.
    static std::optional<ProxyEntry> fromJson(const nlohmann::ordered_json& json);
};

class ProxyService {
public:
    static ProxyService& instance();

    // Loads the index once per process; later calls (and calls during the first load)
    // return at once.
    QCoro::Task<void> ensureLoaded();
    // The entry of exactly that source path, from what is loaded; never loads.
    std::optional<ProxyEntry> entryFor(const QString& src) const;
    // All entries, newest (`at`) first.
    QCoro::Task<std::vector<ProxyEntry>> list();
    // The summed size of the proxy files that exist.
    QCoro::Task<qint64> totalBytes();
    // Drops those entries, deletes their proxy files (inside the proxy folder only), saves.
    QCoro::Task<void> deleteBySrc(QStringList sources);
    QCoro::Task<void> deleteAll();

    static QString folder();
    static QString indexFile();
    // True when `path` resolves to a file inside the proxy folder.
    static bool insideProxyFolder(const QString& path);
    // "0 MB", "<m> MB" with one decimal, or "<g> GB" with two from 1024 MB on.
    static QString formatSize(qint64 bytes);

    void resetForTesting();

private:
    ProxyService() = default;
    QCoro::Task<void> save();
    static void deleteProxyFile(const QString& path);

    bool loaded_ = false;
    std::vector<ProxyEntry> entries_; // in insertion order, one per `src`
};
