#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

// The metadata of a picked content address ("content://") of a mobile build.
struct SafPickedFile {
    QString name;
    qint64 size = 0;
    QString mimeType;
};

// Content addresses exist only on mobile builds: on this platform both calls answer
// nothing at once, so callers treat such a source as unreadable.
class SafPickerService {
public:
    static QCoro::Task<std::optional<QString>> copyUriToCache(QString uri, QString fileName);
    static QCoro::Task<std::optional<SafPickedFile>> metadata(QString uri);
};
