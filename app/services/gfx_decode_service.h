#pragma once

#include <qcoro/qcorofwd.h>

#include <QObject>

#include <vector>

class QProcess;

// The graphics decode state of the template graphics: the ffmpeg and ffprobe children
// that the graphics decode itself started, and listeners told when the state is cleared.
// clearGfxStates() stops only those children, never an export's or an upload's.
class GfxDecodeService : public QObject {
    Q_OBJECT
public:
    static GfxDecodeService& instance();

    // A child process of the graphics decode; it leaves the list when it finishes or
    // goes away.
    void track(QProcess* process);
    int runningCount() const;

    // Stops every tracked child (failures ignored), then notifies. Never fails.
    static QCoro::Task<void> clearGfxStates();

signals:
    void statesCleared();

private:
    GfxDecodeService() = default;
    std::vector<QProcess*> processes_;
};
