#pragma once

#include <QPointer>

class QNetworkAccessManager;
class QString;

// What the download caches share.

// A network manager made on first use and owned by the application, so it outlives
// every reply it hands out. Each holder has its own, with its own connections per
// host: one cache's transfers never queue behind another's.
class LazyNetworkManager {
public:
    QNetworkAccessManager* manager();

private:
    QPointer<QNetworkAccessManager> manager_;
};

// A regular file with at least one byte: what a finished download or a cached copy
// must be before it is handed out.
bool isUsableCacheFile(const QString& path);
