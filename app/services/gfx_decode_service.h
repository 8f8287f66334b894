#pragma once

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <vector>

class QProcess;

// How far the preparation of one graphics (GFX) file has come, as the editor's decode
// icon tells them apart. Graphics play straight from the asset cache, so every state
// handed out is idle.
enum class GfxDecodeStatus { idle, waiting, decoding, done, failed };

struct GfxDecodeState {
    GfxDecodeStatus status = GfxDecodeStatus::idle;
    int value = 0;
    double progress = 0.0;
};

// The graphics decode state that the editor and the export run follow, the free space
// of the data folder's file system, and the graphics work of this service: the ffmpeg
// runs of its own run group and the children handed to track(). Clearing or cancelling
// stops only that work, never an export's, a conversion's or an upload's.
class GfxDecodeService : public QObject {
    Q_OBJECT
public:
    static GfxDecodeService& instance();

    // Always idle, 0, 0.0: nothing is decoded in advance.
    GfxDecodeState getState(const QString& key) const;
    // The last path segment of the URL without its query and extension; when that is
    // empty, "gfx_" + the asset cache's URL hash in decimal.
    static QString gfxKeyFromUrl(const QString& url);

    // The run group under which graphics work of the editor starts ffmpeg.
    static quint64 runGroup();
    // A child process of the graphics work; it leaves the list when it finishes or
    // goes away.
    void track(QProcess* process);
    int runningCount() const;

    // Stops this service's work (failures ignored), then notifies. Never fails.
    static QCoro::Task<void> clearGfxStates();
    // The same without the notification (the editor calls it when it closes).
    static QCoro::Task<void> cancelActiveDecodes();

    // Free megabytes (whole) on the file system of the data folder, by statvfs on the
    // folder or its nearest existing parent; 0 when it cannot be read.
    static qint64 getFreeSpaceMB();
    // The decode folder of older versions: <files>/cache/gfxdecodefolder.
    static QString legacyCacheRoot();

signals:
    void statesCleared();

private:
    GfxDecodeService() = default;
    void stopOwnWork();
    std::vector<QProcess*> processes_;
};
