#pragma once
// The checks the editor runs when a project opens: a frame that was never prepared
// (blocks the page), the debug session and its reminder, low storage, an old graphics
// adapter, and the hint to re-pick a video logo. Each check swallows its own failures.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QStringList>

class EditorScreen;
class ProjectModel;

class OpeningChecks {
public:
    static constexpr qint64 kLowStorageMB = 2048;

    // "Step <n> — <template name>" for each video template without a graphics file.
    static QStringList missingFrameSteps(const ProjectModel& project);
    // True for a known free space below 2 GiB (0 means unknown).
    static bool isLowStorage(qint64 freeMB) { return freeMB > 0 && freeMB < kLowStorageMB; }

    // "Frame not available"; after OK the page leaves the navigator.
    static QCoro::Task<void> showFrameMissingDialog(QPointer<EditorScreen> screen);
    // With Debug Mode on: a new log session, "Project opened" and the reminder.
    static QCoro::Task<void> startDebugSession(QPointer<EditorScreen> screen);
    static QCoro::Task<void> showDebugModeReminder(QPointer<EditorScreen> screen);
    static void checkStorageWarning(EditorScreen* screen);
    static void checkGpuCompatibility(EditorScreen* screen);
    static QCoro::Task<void> showGpuWarningDialog(QPointer<EditorScreen> screen, QString adapter);
    // Shows "Update your logo" once, some seconds after the page opened.
    static void maybeSuggestLogoUpgrade(EditorScreen* screen);
};
