#pragma once
// The one-task upload queue: a whole project (converted into a staging folder, sent
// into its own Drive folder, recorded as a raw report and in the upload registry) or
// one exported news video (sent into its news report's folder). The task lives in
// "<files>/tarnwick_upload_queue.json", written through the crash-safe writer after
// every step that must survive a restart, so a killed app resumes where it stopped:
// a task found active at start reads as failed, "Interrupted", and Resend goes on with
// the files not yet sent.
//
// Nothing is sent twice: files are sent one at a time and the state is written after
// each; a resumed run first looks in the task's own Drive folder for the next file by
// its exact name and adopts a file of the same size there (its reply was lost, or the
// app died before writing the state).
//
// UI thread only. Listeners are told of every change; while a file streams, at most
// every 100 ms.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "app/models/upload_task.h"

class ProjectModel;
class QTimer;

class UploadQueueService : public QObject {
    Q_OBJECT

public:
    using Sample = std::pair<qint64, double>; // (ms since the epoch, overall progress)

    static constexpr int kRedrawIntervalMs = 100;
    static constexpr int kSampleIntervalMs = 1000;
    static constexpr int kSampleKeepMs = 120000;
    static constexpr int kEtaWindowMs = 15000;

    static UploadQueueService& instance();

    // The first call reads the state file; callers arriving meanwhile wait for that
    // read. A state file that exists but does not read (nor its backup) gives no task
    // and sets stateUnreadable(); the crash-safe writer keeps the damaged file aside
    // before anything replaces it.
    QCoro::Task<void> ensureLoaded();
    const std::optional<UploadTask>& current() const { return current_; }
    const QString& currentFile() const { return currentFile_; }
    bool running() const { return running_; }
    bool stateUnreadable() const { return stateUnreadable_; }

    // False while the current task is active. Otherwise the new task replaces a
    // finished one (a replaced project task's staging folder is deleted), is saved and
    // starts. Raises when the new task could not be saved (it would not survive a restart).
    QCoro::Task<bool> enqueue(const ProjectModel& project, QString convertMode, QSet<QString> compressPaths,
                              bool isReporter, bool replace);
    QCoro::Task<bool> enqueueNews(QString videoPath, QString projectId, QString projectName);
    // Asks the running task to stop at its next cancel test.
    void cancel();
    // A failed or cancelled task goes on where it stopped.
    QCoro::Task<void> resend();
    // Forgets a task that is not active, with its staging folder and state file.
    QCoro::Task<void> remove();

    std::optional<qint64> etaSeconds() const;
    std::optional<QString> etaText() const;
    // "<stage> · <file> · <pct>% · <time left>", as the notice seam gets it.
    QString progressLine() const;

    // Called after every change of the current task; the id removes it.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // ---- the rules, for their tests ----
    static std::optional<qint64> etaFrom(const std::deque<Sample>& samples);
    static std::optional<QString> etaTextFor(std::optional<qint64> seconds);
    // Records (now, overall) unless the last sample is under a second old; drops
    // samples older than two minutes while more than two remain.
    static void addSample(std::deque<Sample>& samples, qint64 nowMs, double overall);
    // The update rule: which new files reuse an earlier upload and which earlier ids go.
    static void planReplacements(UploadTask& task);

    static QString stateFile();

    // ---- test seams ----
    void resetForTesting();
    void setClockForTesting(std::function<qint64()> clock);
    // Whether the signed-in user is a reporter (news tasks); the session's user when unset.
    void setReporterTestForTesting(std::function<bool()> test);
    const std::deque<Sample>& samplesForTesting() const { return samples_; }

signals:
    void loadFinished();

private:
    UploadQueueService();
    qint64 now() const;
    QCoro::Task<bool> install(UploadTask task);
    QCoro::Task<void> persist();
    void notifyNow();
    void progressStep(bool chunk);
    void startProcessing();
    QCoro::Task<void> process();
    QCoro::Task<QString> accessToken(const UploadTask& task);
    QCoro::Task<void> convert(QString token);
    QCoro::Task<void> prepareReport(QString token);
    QCoro::Task<void> checkFreeSpace(QString token);
    QCoro::Task<void> adoptStoredFile(QString token);
    QCoro::Task<void> sendFiles(QString token);
    QCoro::Task<void> deleteReplaced(QString token);
    QCoro::Task<bool> postLog();
    QCoro::Task<void> finishDone(bool logged);
    QCoro::Task<void> endWith(std::exception_ptr failure);
    void cleanupStaging(const UploadTask& task);
    void throwIfCancelled() const;
    bool stale(int generation) const { return generation != generation_; }

    bool loaded_ = false;
    bool loading_ = false;
    bool installing_ = false;
    bool stateUnreadable_ = false;
    bool running_ = false;
    bool cancelRequested_ = false;
    bool resumed_ = false;
    int generation_ = 0;
    std::optional<UploadTask> current_;
    QString currentFile_;
    QString notificationTitle_;
    std::deque<Sample> samples_;
    std::map<int, std::function<void()>> listeners_;
    int nextListener_ = 1;
    qint64 lastNotifyMs_ = 0;
    QTimer* redrawTimer_ = nullptr;
    std::function<qint64()> clock_;
    std::function<bool()> reporterTest_;
};
