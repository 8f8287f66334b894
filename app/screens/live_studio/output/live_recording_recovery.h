#pragma once
// Recordings still in the app's record folder when the studio opens (a crash while
// recording, a save that failed, a save folder without room): part files are finished
// first, what does not look like a playable MP4 is removed as damaged, and the rest is
// offered for saving into the save folder by the one move of recordings. One per studio
// screen; it fills the screen's start-up step.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LiveStudio;
class QWidget;

class LiveRecordingRecovery : public QObject {
    Q_OBJECT
public:
    // A part file no larger than this holds no picture.
    static constexpr qint64 kEmptyPartBytes = 16384;
    // A finished file no larger than this is damaged.
    static constexpr qint64 kDamagedFinalBytes = 4096;

    struct Found {
        QStringList files;  // offered, newest first
        int damaged = 0;    // removed
        // Part files that could not be finished this time: kept as they are, with the
        // reason for each ("live_1.part.mp4: write header: No space left on device").
        QStringList unfinished;
        // The folder of one of them left for want of room on its disk; empty when none was.
        QString fullDisk;
    };

    static LiveRecordingRecovery* attach(LiveStudio* screen);
    static LiveRecordingRecovery* of(const LiveStudio* screen);

    QCoro::Task<void> offerUnsavedRecordings();
    // The recordings to offer, the running one (and its part file) left out; nothing when
    // the scan itself failed (then nothing was removed after the failure either).
    static QCoro::Task<std::optional<Found>> unsavedRecordings(QString inProgress);
    QCoro::Task<void> offerUnsavedRecordingsWindows(QStringList files);

    static QString damagedToast(int removed);
    // Why `count` recordings stay unfinished; `fullDisk` as in Found.
    static QString unfinishedMessage(int count, const QString& fullDisk);
    static QString summaryToast(int saved, int total, const QString& spaceNote);

    // "Save now" (true) or "Later"; the studio's dialog by default.
    std::function<QCoro::Task<bool>(QWidget* at, int count)> offerDialog;
    // Tells why recordings were left unfinished; the studio's error dialog by default.
    std::function<QCoro::Task<void>(QWidget* at, QString title, QString message, QString details)> errorDialog;

private:
    explicit LiveRecordingRecovery(LiveStudio* screen);
    void toast(const QString& text);

    QPointer<LiveStudio> screen_;
};
