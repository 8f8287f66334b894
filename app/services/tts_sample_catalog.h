#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

// The ready-made voice samples the backend holds, one address per provider, model,
// voice and language. The last backend list is kept in a cache file so the catalogue
// works at once and offline; each sample is downloaded once into a local folder.
class TtsSampleCatalog {
public:
    static TtsSampleCatalog& instance();

    QCoro::Task<void> ensureLoaded();
    QCoro::Task<void> refresh();
    bool hasSamplesFor(const QString& provider, const QString& model) const;
    QStringList languagesFor(const QString& provider, const QString& model) const;
    QStringList voiceIdsFor(const QString& provider, const QString& model, const QString& language) const;
    std::optional<QString> urlFor(const QString& provider, const QString& model, const QString& voice,
                                  const QString& language) const;
    // A local copy of the sample: only http and https with a host, at most 20 MiB,
    // streamed to a temporary name and renamed, so a torn download is never reused.
    QCoro::Task<std::optional<QString>> localSample(QString url);

    static QString key(const QString& provider, const QString& model, const QString& voice, const QString& language);
    static QString cacheFile();
    static QString extensionFor(const QString& url);

    static constexpr qint64 kMaxSampleBytes = 20ll * 1024 * 1024;
    // Test seams: the download deadline; forgetting the loaded state.
    static void setDownloadDeadlineForTesting(std::chrono::milliseconds deadline);
    void resetForTesting();

private:
    TtsSampleCatalog() = default;
    void loadFromDisk();
    template <class Array>
    void ingest(const Array& samples);

    bool loaded_ = false;
    std::vector<std::pair<QString, QString>> samples_; // key -> address, first-seen order
};
