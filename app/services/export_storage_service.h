#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <set>

// The export folder "<files>/exports", where finished news videos
// ("news_<milliseconds>.mp4") wait until nothing needs them any more.
//
// A video is in use while the upload queue's current task still has to send it (a
// staged file without an uploaded file id) or while it stands in the list of unsent
// news exports. Paths are compared with "\" turned into "/" and in lower case.
//
// Only exported videos are this store's: backup packages and any other file or folder
// in the export folder are never measured, swept or released. When the queue or the
// unsent list cannot be read, nothing is deleted.
class ExportStorageService {
public:
    struct Sizes {
        qint64 freeable = 0;
        qint64 inUse = 0;
    };

    // The in-use set; fails when the queue or the unsent list cannot be read.
    static QCoro::Task<std::set<QString>> inUsePaths();
    static QCoro::Task<Sizes> measure();
    // Deletes every exported video not in use; the bytes freed.
    static QCoro::Task<qint64> sweepOnStart();
    // Deletes one exported video once `done`, unless it is still in use.
    static QCoro::Task<bool> release(QString path, bool done);

    static QString norm(const QString& path);
    // "news_" + digits + ".mp4".
    static bool isExportedVideo(const QString& fileName);
};
