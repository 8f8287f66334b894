#pragma once

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

// A query program run to its end within a time limit; a run that outlives the limit
// is killed (never left running in the background).
struct BoundedRun {
    bool started = false;
    bool finished = false; // ended within the limit
    int exitCode = -1;     // -1 after a crash
    QByteArray out;
    QString failure; // why it did not start

    bool ok() const { return finished && exitCode == 0; }
    static QCoro::Task<BoundedRun> run(QString program, QStringList args, int limitMs);
};
