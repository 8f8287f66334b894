/*
 * Makes a network manager on first demand, or again once the last was destroyed, and tests paths
 * for non-empty regular files.
 */
#include "app/services/cache_download_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>

QNetworkAccessManager* LazyNetworkManager::manager()
{
    if (!manager_)
        manager_ = new QNetworkAccessManager(QCoreApplication::instance());
    return manager_;
}

bool isUsableCacheFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}
