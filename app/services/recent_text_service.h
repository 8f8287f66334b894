#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

// The texts typed last ("<files>/tarnwick_recent_texts.json"): trimmed, newest first,
// no two equal, at most 50. Loaded once per process; every change runs on the file's
// write chain, so changes started together never lose each other.
class RecentTextService {
public:
    static constexpr int kCap = 50;

    static QString filePath();
    static QCoro::Task<QStringList> getRecents();
    static QCoro::Task<void> addRecent(QString text);
    // Removes the entry at `index` of the current list; out of range changes nothing.
    static QCoro::Task<void> removeAt(int index);
    // Removes the entry equal to `text`, wherever it is now (another panel may have
    // added texts since the caller's copy was made).
    static QCoro::Task<void> remove(QString text);

    static void resetForTesting();
};
