/*
 * Runs one upload at a time and keeps its state on disk, so that an interrupted or failed one can
 * be resumed. enqueue, enqueueNews and resend prepare current_ and start process, which fetches a
 * token, converts, creates report and folder, checks free space, sends the files, deletes replaced
 * ones and posts the log. Results that a resume needs are persisted as they arise, and finished
 * work is skipped. A wait can outlive its task, so the run compares generation_ and tests current_
 * afterwards. Errors and cancellation meet in endWith; progress leaves through progressStep and
 * notifyNow.
 */
#include "app/services/upload_queue_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/models/json_read.h"
#include "app/models/project_model.h"
#include "app/utils/app_dirs.h"
#include "app/services/auth_service.h"
#include "app/services/drive_upload_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/news_export_store.h"
#include "app/services/project_convert_service.h"
#include "app/services/raw_report_sync_service.h"
#include "app/services/upload_log_service.h"
#include "app/services/upload_registry_service.h"
#include "app/services/upload_service_bridge.h"
#include "app/services/user_roles.h"
#include "app/utils/atomic_json_file.h"

namespace {

using Json = nlohmann::ordered_json;

const char* const kQueueInterrupted = "Upload was interrupted. Tap Resend to continue.";
const char* const kQueueFilesGone = "Prepared files are no longer available. Please send the project again.";

// Raised inside a run whose task was dropped meanwhile (tests reset the queue).
struct UploadQueueGone : std::runtime_error {
    UploadQueueGone() : std::runtime_error("upload queue reset") {}
};

qint64 uploadQueueSizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

qint64 uploadQueueRound(double v)
{
    return static_cast<qint64>(std::llround(v)); // halves away from zero
}

QString uploadQueueLocalDate()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Only a boolean true counts; a reply with 1 or "true" as its status is treated as a failure.
bool uploadQueueReplyOk(const Json& reply)
{
    return reply.is_object() && reply.contains("status") && reply["status"].is_boolean() && reply["status"].get<bool>();
}

// A file name without its extension; a name whose only "." leads stays whole.
QString uploadQueueStem(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// The parameter keeps the task alive until it ends. Nobody awaits the result, so an exception that
// leaves process would go unnoticed without this log line.
QCoro::Task<void> uploadQueueDetached(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[UploadQueue] processing failed:" << e.what();
    }
}

} // namespace

UploadQueueService& UploadQueueService::instance()
{
    // Allocated and not deleted, so no destructor runs at exit after the Qt application object has
    // gone.
    static UploadQueueService* service = new UploadQueueService;
    return *service;
}

UploadQueueService::UploadQueueService()
{
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    connect(redrawTimer_, &QTimer::timeout, this, [this] { notifyNow(); });
    // The hook keeps a bare pointer to this object, which relies on the instance living until the
    // process ends.
    UploadServiceBridge::setCancelHook([this] { cancel(); });
}

QString UploadQueueService::stateFile()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_upload_queue.json");
}

qint64 UploadQueueService::now() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// ---- loading and saving ----

QCoro::Task<void> UploadQueueService::ensureLoaded()
{
    // The first caller reads the file, callers during that read wait for loadFinished, and later
    // ones return here.
    if (loaded_)
        co_return;
    if (loading_) {
        co_await qCoro(this, &UploadQueueService::loadFinished);
        co_return;
    }
    loading_ = true;
    // Asked before the read, to tell an empty queue (no file) from a state that exists but cannot
    // be used.
    const bool existed = QFile::exists(stateFile()) || QFile::exists(stateFile() + QStringLiteral(".bak"));
    std::optional<UploadTask> task;
    try {
        auto reading = AtomicJsonFile::read(stateFile(), AtomicJsonFile::Shape::Object);
        const Json doc = co_await reading;
        if (doc.is_object())
            task = UploadTask::fromJson(doc);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[UploadQueue] state file unreadable:" << e.what();
    }
    stateUnreadable_ = existed && !task;
    // An active state on disk belongs to a run that ended with its process. Nothing is working on
    // it now, so it becomes failed, a status that resend accepts.
    if (task && task->isActive()) {
        task->status = UploadTaskStatus::failed;
        task->errorMsg = QString::fromLatin1(kQueueInterrupted);
        task->stageLabel = QStringLiteral("Interrupted");
    }
    current_ = std::move(task);
    loaded_ = true;
    // Flags and task are set before the signal, because a waiting caller may continue inside the
    // emit and must find the queue loaded.
    loading_ = false;
    emit loadFinished();
    notifyNow();
}

// Stores what current_ holds at the time of the call; with no task it removes the stored state
// instead. A failed save gives only a warning, so a running upload goes on, whereas install
// refuses a new task it cannot save.
QCoro::Task<void> UploadQueueService::persist()
{
    const QString path = stateFile();
    if (current_) {
        QDir().mkpath(AppDirs::files());
        auto writing = AtomicJsonFile::write(path, current_->toJson());
        if (!co_await writing)
            qWarning().noquote() << "[UploadQueue] state not saved:" << AtomicJsonFile::lastError(path);
        co_return;
    }
    // No task: the file and its backup go, or the backup would bring the task back.
    auto flushing = AtomicJsonFile::flush(path);
    co_await flushing;
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bak"));
}

// ---- notifications ----

int UploadQueueService::addListener(std::function<void()> listener)
{
    const int id = nextListener_++;
    listeners_[id] = std::move(listener);
    return id;
}

void UploadQueueService::removeListener(int id)
{
    listeners_.erase(id);
}

void UploadQueueService::notifyNow()
{
    // This call shows the newest state, so a redraw still pending has nothing to add.
    redrawTimer_->stop();
    lastNotifyMs_ = QDateTime::currentMSecsSinceEpoch();
    // The bridge gets progress only during a run. The percentage is clamped, so rounding or an odd
    // fraction cannot leave 0 to 100.
    if (running_ && current_)
        UploadServiceBridge::call(notificationTitle_, progressLine(), int(std::clamp<qint64>(uploadQueueRound(current_->overall * 100), 0, 100)));
    // Iterates over a copy, because a listener may add or remove listeners while it is called. One
    // removed during the round can still be called this once.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        if (listener)
            listener();
}

// One progress step: a sample for the time left, then the listeners; chunks of a file
// being sent reach them at most every kRedrawIntervalMs, the last one always.
void UploadQueueService::progressStep(bool chunk)
{
    // Samples are offered at each step, even when the redraw is put off, so the time left does not
    // depend on how often listeners are called.
    if (current_ && current_->isActive())
        addSample(samples_, now(), current_->overall);
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - lastNotifyMs_;
    if (!chunk || since >= kRedrawIntervalMs) {
        notifyNow();
        return;
    }
    // The first step that comes too early starts the timer for the rest of the interval. Further
    // ones find it running, and when it fires it shows the state of that moment, so the last chunk
    // is not lost.
    if (!redrawTimer_->isActive())
        redrawTimer_->start(int(kRedrawIntervalMs - since));
}

// ---- taking tasks ----

QCoro::Task<bool> UploadQueueService::install(UploadTask task)
{
    // The old task is held back until the new one is on disk, and returns to current_ if saving
    // fails.
    std::optional<UploadTask> previous = std::move(current_);
    current_ = std::move(task);
    QDir().mkpath(AppDirs::files());
    auto writing = AtomicJsonFile::write(stateFile(), current_->toJson());
    const bool written = co_await writing;
    // Set by enqueue or enqueueNews before they call this, and cleared for both outcomes, or the
    // queue would refuse later tasks.
    installing_ = false;
    if (!written) {
        // A task that is not saved would be lost at the next start: refuse it loudly.
        current_ = std::move(previous);
        throw std::runtime_error("the upload queue could not be saved: " + AtomicJsonFile::lastError(stateFile()).toStdString());
    }
    // The old staging folder goes only after the new task is saved; earlier, a restored task would
    // have lost its files. News tasks send the video from its own place and have no staged copy.
    if (previous && !previous->isNews() && previous->id != current_->id)
        cleanupStaging(*previous);
    notifyNow();
    // The true below means accepted, not uploaded: the run continues by itself.
    startProcessing();
    co_return true;
}

QCoro::Task<bool> UploadQueueService::enqueue(const ProjectModel& project, QString convertMode, QSet<QString> compressPaths,
                                              bool isReporter, bool replace)
{
    // Everything read from `project` is taken before the first wait.
    UploadTask task;
    task.createdAt = QDateTime::currentMSecsSinceEpoch();
    // The time makes the id differ for each send, so project "p7" sent twice gets "p7_<ms>" with
    // two different times and its own staging folder each time.
    task.id = QStringLiteral("%1_%2").arg(project.id).arg(task.createdAt);
    task.projectId = project.id;
    task.projectName = project.name;
    task.setProjectSnapshot(project.toJson());
    task.isReporter = isReporter;
    task.convertMode = convertMode;
    task.convertPaths = std::vector<QString>(compressPaths.begin(), compressPaths.end());
    // QSet has no fixed order; sorting gives the same saved list for the same choice.
    std::sort(task.convertPaths->begin(), task.convertPaths->end());

    auto loading = ensureLoaded();
    co_await loading;
    // The test for an active task and the installation are one step.
    if (installing_ || (current_ && current_->isActive()))
        co_return false;
    // Stays set across the waits for the registry and the save. Without it, a second call in that
    // time would pass the test above as well.
    installing_ = true;
    try {
        if (replace) {
            auto reading = UploadRegistryService::get(task.projectId);
            // With an entry the task takes over report and folder, so process skips prepareReport,
            // and the old files feed planReplacements. Without one, a replace is carried out as a
            // new upload.
            if (const std::optional<UploadRegistryEntry> entry = co_await reading) {
                task.isUpdate = true;
                task.reportId = entry->reportId;
                task.driveFolderId = entry->driveFolderId;
                task.priorFiles = entry->files;
            }
        }
    } catch (...) {
        // Without this, a failed registry read would block the queue for later tasks.
        installing_ = false;
        throw;
    }
    auto installing = install(std::move(task));
    co_return co_await installing;
}

QCoro::Task<bool> UploadQueueService::enqueueNews(QString videoPath, QString projectId, QString projectName)
{
    auto loading = ensureLoaded();
    co_await loading;
    if (installing_ || (current_ && current_->isActive()))
        co_return false;
    installing_ = true;
    UploadTask task;
    task.createdAt = QDateTime::currentMSecsSinceEpoch();
    task.id = QStringLiteral("news_%1_%2").arg(projectId).arg(task.createdAt);
    task.kind = QStringLiteral("news");
    task.projectId = projectId;
    task.projectName = projectName;
    // Decided once and stored with the task, so a resumed run asks for the same kind of token.
    task.isReporter = reporterTest_ ? reporterTest_() : UserRoles(AuthService::instance().user()).isReporter();
    task.convertMode = QStringLiteral("direct");
    // Nothing has to be converted: process goes straight to the upload with the single file set
    // below.
    task.convertDone = true;
    UploadFileRef file;
    file.stagePath = videoPath;
    // Accepts both separators. When neither occurs both searches give -1, and mid(0) keeps the
    // whole text.
    const qsizetype cut = std::max(videoPath.lastIndexOf(QLatin1Char('/')), videoPath.lastIndexOf(QLatin1Char('\\')));
    file.driveName = videoPath.mid(cut + 1);
    file.mime = QStringLiteral("video/mp4");
    file.size = uploadQueueSizeOf(videoPath);
    task.files = {file};
    auto installing = install(std::move(task));
    co_return co_await installing;
}

// Only raises a flag. The running step notices it at its next test and throws, and endWith then
// sets the final status, so the task stays active for a while after this returns.
void UploadQueueService::cancel()
{
    if (!current_ || !current_->isActive())
        return;
    // The converter asks the cancel test at each progress poll and stops its own native
    // job by that job's key; the channel's plain "cancel" would also stop an unrelated
    // export, so it is not sent.
    cancelRequested_ = true;
    current_->stageLabel = QStringLiteral("Cancelling…");
    notifyNow();
}

QCoro::Task<void> UploadQueueService::resend()
{
    if (!current_ || (current_->status != UploadTaskStatus::failed && current_->status != UploadTaskStatus::cancelled))
        co_return;
    // Changed before the wait, so a second call during the save fails the test above and does not
    // start another run.
    current_->status = UploadTaskStatus::queued;
    current_->errorMsg.reset();
    current_->stageLabel = QStringLiteral("Resuming…");
    auto saving = persist();
    co_await saving;
    notifyNow();
    // Tells the next run to look on Drive for a file whose upload finished unnoticed; process
    // takes the flag and clears it.
    resumed_ = true;
    startProcessing();
}

QCoro::Task<void> UploadQueueService::remove()
{
    if (!current_ || current_->isActive())
        co_return;
    // Copied because current_ is emptied before the wait. The empty current_ is also what makes
    // persist delete the stored state.
    const UploadTask gone = *current_;
    if (!gone.isNews())
        cleanupStaging(gone);
    current_.reset();
    currentFile_.clear();
    auto saving = persist();
    co_await saving;
    UploadServiceBridge::stop();
    notifyNow();
}

void UploadQueueService::cleanupStaging(const UploadTask& task)
{
    // Only a folder directly inside the staging root: an id read back from the state
    // file never names anything else.
    if (const std::optional<QString> folder = ProjectConvertService::stagingFolderFor(task.id))
        QDir(*folder).removeRecursively();
}

// ---- processing ----

void UploadQueueService::startProcessing()
{
    // A call during a run does no harm, since process returns at once when running_ is set.
    uploadQueueDetached(process());
}

void UploadQueueService::throwIfCancelled() const
{
    // endWith recognises a cancellation by this exact text, so it must stay the same constant.
    if (cancelRequested_)
        throw std::runtime_error(ProjectConvertService::kCancelled);
}

// The whole run, in an order where each step relies on the one before: files need a folder, the
// folder needs the report's id, and the log needs the files' Drive ids. Finished steps are skipped
// by what the task already holds, which is what makes a resume continue rather than start over.
QCoro::Task<void> UploadQueueService::process()
{
    if (running_ || !current_)
        co_return;
    running_ = true;
    // A cancel left from the previous run must not end this one.
    cancelRequested_ = false;
    samples_.clear();
    // The number of this run. resetForTesting counts generation_ up, which lets a run notice after
    // a wait that it has been dropped.
    const int gen = generation_;
    const bool resumed = std::exchange(resumed_, false);
    const bool reporter = current_->isReporter;
    notificationTitle_ = current_->isNews() ? (reporter ? QStringLiteral("Sending news") : QStringLiteral("Uploading video"))
                                            : (reporter ? QStringLiteral("Sending project") : QStringLiteral("Uploading project"));
    UploadServiceBridge::start(notificationTitle_);
    // To be called after each wait and before current_ is used again; the task may have been
    // dropped in the meantime.
    const auto gone = [this, gen] {
        if (stale(gen) || !current_)
            throw UploadQueueGone();
    };
    std::exception_ptr failure;
    try {
        auto tokening = accessToken(*current_);
        const QString token = co_await tokening;
        gone();
        if (!current_->convertDone) {
            auto converting = convert(token);
            co_await converting;
            gone();
        }
        throwIfCancelled();
        for (const UploadFileRef& f : current_->files)
            if (!f.isUploaded() && !f.stagePath.startsWith(QLatin1String("content://")) && !QFileInfo(f.stagePath).isFile())
                throw std::runtime_error(kQueueFilesGone);
        // An update and a resumed task may bring both values with them, and then keep their report
        // and folder.
        if (current_->reportId == 0 || current_->driveFolderId.isEmpty()) {
            auto preparing = prepareReport(token);
            co_await preparing;
            gone();
        }
        auto checking = checkFreeSpace(token);
        co_await checking;
        gone();
        current_->status = UploadTaskStatus::uploading;
        // A fresh run has no lost upload to look for, so the extra search is left out.
        if (resumed) {
            auto adopting = adoptStoredFile(token);
            co_await adopting;
            gone();
        }
        auto sending = sendFiles(token);
        co_await sending;
        gone();
        auto deleting = deleteReplaced(token);
        co_await deleting;
        gone();
        current_->status = UploadTaskStatus::finalizing;
        current_->stageLabel = QStringLiteral("Finishing…");
        current_->overall = 1;
        progressStep(false);
        auto posting = postLog();
        const bool logged = co_await posting;
        gone();
        auto finishing = finishDone(logged);
        co_await finishing;
    } catch (const UploadQueueGone&) {
        // running_ is left alone: the reset has already cleared it, and a new run may have set it
        // again.
        co_return;
    } catch (...) {
        // co_await is not allowed inside a catch handler, so the exception is kept and dealt with
        // below.
        failure = std::current_exception();
    }
    if (failure && !stale(gen) && current_) {
        try {
            auto ending = endWith(failure);
            co_await ending;
        } catch (...) {
            // If even endWith fails, running_ must still drop, or no later resend could start. The
            // exception goes on to uploadQueueDetached, which logs it.
            if (!stale(gen))
                running_ = false;
            throw;
        }
    }
    if (!stale(gen))
        running_ = false;
}

QCoro::Task<QString> UploadQueueService::accessToken(const UploadTask& task)
{
    const bool reporter = task.isReporter;
    // Reporters send into their agency's Drive, others into their own, hence the two token sources
    // and the two texts below.
    auto asking = reporter ? AuthService::instance().reporterDriveAccessToken() : AuthService::instance().driveAccessToken();
    const Json reply = co_await asking;
    const Json* token = reply.is_object() ? jsonread::find(reply, "access_token") : nullptr;
    const QString text = token ? jsonread::textForm(token) : QString();
    // A refused reply, a missing token and an empty one all end in the same sentence, since the
    // user's next step is the same.
    if (!uploadQueueReplyOk(reply) || text.isEmpty())
        throw std::runtime_error(reporter ? "Sending to your agency isn't set up yet. Please ask your agency to enable it, then resend."
                                          : "Google Drive is not connected. Please connect it, then resend.");
    co_return text;
}

QCoro::Task<void> UploadQueueService::convert(QString)
{
    current_->status = UploadTaskStatus::converting;
    current_->stageLabel = QStringLiteral("Converting…");
    progressStep(false);
    const std::optional<QString> staging = ProjectConvertService::stagingFolderFor(current_->id);
    if (!staging)
        throw std::runtime_error("The upload's staging folder is not valid.");
    // Built from the snapshot taken by enqueue, so edits made to the project since then do not
    // change this upload.
    const ProjectModel project = ProjectModel::fromJson(current_->projectSnapshot());
    QSet<QString> compress;
    if (current_->convertPaths)
        for (const QString& p : *current_->convertPaths)
            compress.insert(p);
    const int gen = generation_;
    // Conversion fills the first half of the bar. With the second of four files half done, index
    // is 1 and fraction 0.5, which gives 0.5 * 1.5 / 4 = 0.1875, shown as 19%. A total of 0 gives
    // 0 instead of a division by zero.
    auto progress = [this, gen](int index, int total, double fraction, const QString& name) {
        if (stale(gen) || !current_)
            return;
        currentFile_ = name;
        current_->overall = total > 0 ? 0.5 * (index + fraction) / total : 0;
        // Keeps the label set by cancel, which the next progress call would otherwise replace.
        current_->stageLabel = cancelRequested_ ? QStringLiteral("Cancelling…")
                                                : QStringLiteral("Converting %1 of %2").arg(index + 1).arg(total);
        progressStep(false);
    };
    auto cancelled = [this, gen] { return stale(gen) || cancelRequested_; };
    auto converting = ProjectConvertService::convertProject(project, compress, cancelled, progress, *staging);
    const ProjectConvertResult result = co_await converting;
    if (stale(gen) || !current_)
        throw UploadQueueGone();
    UploadLogService::write(current_->projectId, current_->projectName, result.issues,
                            current_->convertMode == QLatin1String("direct") ? QStringLiteral("Direct upload") : QStringLiteral("Net Saver"),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    current_->issueCount = result.issues.size();
    // A conversion that runs again after an interruption must not add its files to an old list.
    current_->files.clear();
    for (const ConvertedUploadItem& item : result.items) {
        UploadFileRef f;
        f.stagePath = item.stagePath;
        f.driveName = item.driveName;
        f.mime = item.mime;
        f.isProjectFile = item.isProjectFile;
        f.signature = item.signature;
        f.size = uploadQueueSizeOf(item.stagePath);
        current_->files.push_back(f);
    }
    if (current_->isUpdate && !current_->priorFiles.empty())
        planReplacements(*current_);
    // Set after list and replacement plan are complete, and saved together with them. A resume
    // therefore finds either the whole list or a task that is still to be converted.
    current_->convertDone = true;
    currentFile_.clear();
    auto saving = persist();
    co_await saving;
}

// Compares the new files with those of the last upload by name. Say a, b and c are on Drive, a is
// unchanged, b has a new signature and c has left the project: a takes over its old Drive id and
// is not sent, b is sent and its old id listed for deletion, and c's id is listed too.
void UploadQueueService::planReplacements(UploadTask& task)
{
    std::map<QString, UploadFileRef> prior;
    for (const UploadFileRef& p : task.priorFiles)
        if (p.isUploaded())
            prior[p.driveName] = p; // a later one of the same name wins
    std::vector<QString> deletes;
    for (UploadFileRef& f : task.files) {
        auto it = prior.find(f.driveName);
        if (it == prior.end())
            continue;
        // An empty signature proves nothing, so such a file is sent again even if both are empty.
        if (!it->second.signature.isEmpty() && it->second.signature == f.signature)
            f.uploadedFileId = it->second.uploadedFileId;
        else
            deletes.push_back(*it->second.uploadedFileId);
        // Matched names leave the map, so what remains afterwards are files the project no longer
        // has.
        prior.erase(it);
    }
    // Walks the old list rather than the map to keep its order. The id test picks the entry that
    // the map holds when a name occurs twice.
    for (const UploadFileRef& p : task.priorFiles) {
        auto it = prior.find(p.driveName);
        if (it != prior.end() && it->second.uploadedFileId == p.uploadedFileId) {
            deletes.push_back(*p.uploadedFileId);
            prior.erase(it);
        }
    }
    // Only planned here; deleteReplaced carries it out after the new files have been sent.
    task.deleteFileIds = deletes;
}

QCoro::Task<void> UploadQueueService::prepareReport(QString token)
{
    current_->status = UploadTaskStatus::uploading;
    current_->stageLabel = QStringLiteral("Preparing upload…");
    // The second half of the bar belongs to sending. News tasks start here as well, as they have
    // nothing to convert.
    current_->overall = 0.5;
    progressStep(false);
    const int gen = generation_;
    // Taken before the first wait, so a run that crosses midnight still uses the day it began.
    const QString date = uploadQueueLocalDate();
    const bool news = current_->isNews();
    const QString title = news ? (current_->files.empty() ? current_->projectName : current_->files.front().driveName)
                               : current_->projectName;
    auto creating = news ? AuthService::instance().createReport(title) : AuthService::instance().createRawReport(title, QStringLiteral("project"));
    const Json reply = co_await creating;
    if (stale(gen) || !current_)
        throw UploadQueueGone();
    const Json* idValue = reply.is_object() ? jsonread::find(reply, "id") : nullptr;
    // A missing or unreadable id becomes 0 and is refused below, since valid ids start at 1.
    const qint64 id = jsonread::toIntLenient(idValue).value_or(0);
    if (id < 1)
        throw std::runtime_error(news ? "Could not start the send. Please try again." : "Could not start the upload. Please try again.");
    current_->reportId = id;
    if (news) {
        // A news video can do without its own folder: on failure the task gets "root", which
        // sendFiles and postLog turn into no parent. For a project the same failure ends the run.
        try {
            auto folding = DriveUploadService::ensureReportFolder(token, date, id);
            const QString folder = co_await folding;
            if (stale(gen) || !current_)
                throw UploadQueueGone();
            current_->driveFolderId = folder;
        } catch (const UploadQueueGone&) {
            // UploadQueueGone is a std::exception too, so without this handler the next one would
            // swallow it and write to a task that is gone.
            throw;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[UploadQueue] news folder not made, sending into the Drive root:" << e.what();
            current_->driveFolderId = QStringLiteral("root");
        }
    } else {
        auto folding = DriveUploadService::ensureProjectUploadFolder(token, date, id, current_->projectName);
        const QString folder = co_await folding;
        if (stale(gen) || !current_)
            throw UploadQueueGone();
        current_->driveFolderId = folder;
    }
    // Saved before the first file goes out, so a resume uses the same report and folder.
    auto saving = persist();
    co_await saving;
}

QCoro::Task<void> UploadQueueService::checkFreeSpace(QString token)
{
    qint64 needed = 0;
    // Sizes are read from disk again, and files already on Drive need no more room.
    for (const UploadFileRef& f : current_->files)
        if (!f.isUploaded())
            needed += uploadQueueSizeOf(f.stagePath);
    if (needed <= 0)
        co_return;
    const bool reporter = current_->isReporter;
    auto asking = DriveUploadService::freeSpaceBytes(token);
    const std::optional<qint64> free = co_await asking;
    // When Drive does not tell its free space, the upload is tried anyway. Exactly enough space
    // passes.
    if (free && *free < needed)
        throw std::runtime_error(reporter ? "Your agency's storage is full. Please ask your agency to free up space, then resend."
                                          : "Your Google Drive is full. Free up some space, then resend.");
}

// A resumed run may find the next file already on Drive: its upload finished but the
// reply was lost, or the app died before the state was written. The task's own folder
// is searched for that exact name; a file of the same size that is not one the update
// replaces is taken as sent.
QCoro::Task<void> UploadQueueService::adoptStoredFile(QString token)
{
    const QString folder = current_->driveFolderId;
    // The Drive root is not the task's own folder, so a file of the same name there could be
    // something else.
    if (folder.isEmpty() || folder == QLatin1String("root"))
        co_return;
    // Looking at the first unsent file is enough: files go out one by one in this order, and each
    // is saved before the next begins.
    auto next = std::find_if(current_->files.begin(), current_->files.end(), [](const UploadFileRef& f) { return !f.isUploaded(); });
    if (next == current_->files.end())
        co_return;
    // An index survives the wait; the iterator might not.
    const size_t index = size_t(next - current_->files.begin());
    const QString name = next->driveName;
    const qint64 size = uploadQueueSizeOf(next->stagePath);
    const int gen = generation_;
    auto searching = DriveUploadService::findFilesInFolder(token, name, folder);
    const std::vector<DriveFileMatch> found = co_await searching;
    if (stale(gen) || !current_)
        throw UploadQueueGone();
    // An id planned for deletion must not be adopted, or deleteReplaced would remove the file just
    // counted as sent. An id already linked to another entry belongs to that file.
    const auto taken = [this](const QString& id) {
        for (const QString& d : current_->deleteFileIds)
            if (d == id)
                return true;
        for (const UploadFileRef& f : current_->files)
            if (f.uploadedFileId == id)
                return true;
        return false;
    };
    for (const DriveFileMatch& match : found) {
        // Name and folder were matched by the search; the size rules out another version with the
        // same name.
        if (match.size != size || taken(match.id))
            continue;
        qInfo().noquote() << "[UploadQueue] file" << (index + 1) << "is on Drive already; not sent again";
        current_->files[index].uploadedFileId = match.id;
        current_->files[index].size = size;
        auto saving = persist();
        co_await saving;
        co_return;
    }
}

QCoro::Task<void> UploadQueueService::sendFiles(QString token)
{
    const std::optional<QString> parent =
        current_->driveFolderId == QLatin1String("root") ? std::nullopt : std::optional<QString>(current_->driveFolderId);
    const int gen = generation_;
    const int n = int(current_->files.size());
    for (int i = 0; i < n; ++i) {
        throwIfCancelled();
        if (current_->files[size_t(i)].isUploaded())
            continue;
        // A copy, because current_ may be replaced while the upload is waiting.
        const UploadFileRef file = current_->files[size_t(i)];
        currentFile_ = file.driveName;
        current_->stageLabel = QStringLiteral("Uploading %1 of %2").arg(i + 1).arg(n);
        // With four files, the third (i = 2) starts at 0.5 + 0.5 * 2 / 4 = 0.75 and stands at
        // 0.8125 when half sent. Skipped files count as done, so a resumed bar does not fall back
        // to the middle.
        current_->overall = 0.5 + 0.5 * i / n;
        progressStep(false);
        auto progress = [this, gen, i, n](double fraction) {
            if (stale(gen) || !current_)
                return;
            current_->overall = 0.5 + 0.5 * (i + fraction) / n;
            // Marked as a chunk, so that frequent network progress does not redraw the listeners
            // each time.
            progressStep(true);
        };
        auto cancelled = [this, gen] { return stale(gen) || cancelRequested_; };
        auto uploading = DriveUploadService::uploadFile(token, file.driveName, file.stagePath, progress, parent, cancelled, file.mime);
        const DriveUploadResult result = co_await uploading;
        if (stale(gen) || !current_)
            throw UploadQueueGone();
        // Without an id the file would count as unsent and go again: fail instead, and
        // let the resumed run find it by name.
        if (!result.id)
            throw std::runtime_error("Upload failed: Drive did not name the file it stored.");
        UploadFileRef& sent = current_->files[size_t(i)];
        sent.uploadedFileId = result.id;
        // Drive's own figure is preferred; when it gives none above 0, the size on disk is used.
        sent.size = result.size >= 1 ? result.size : uploadQueueSizeOf(file.stagePath);
        // Saved after each file, so an interruption costs at most the file being sent.
        auto saving = persist();
        co_await saving;
    }
    currentFile_.clear();
}

QCoro::Task<void> UploadQueueService::deleteReplaced(QString token)
{
    // Runs after all files have been sent, so an update that fails halfway still has the old files
    // on Drive.
    if (current_->deleteFileIds.empty())
        co_return;
    const int gen = generation_;
    std::vector<QString> kept;
    const std::vector<QString> ids = current_->deleteFileIds;
    for (const QString& id : ids) {
        if (cancelRequested_)
            break; // the files not tried stay on Drive; the task still finishes
        auto deleting = DriveUploadService::deleteFile(token, id);
        const bool deleted = co_await deleting;
        if (stale(gen) || !current_)
            throw UploadQueueGone();
        // A failed deletion is remembered with the task and does not fail the upload, whose new
        // files are already in place.
        if (!deleted)
            kept.push_back(id);
    }
    current_->deleteFileIds = kept;
    auto saving = persist();
    co_await saving;
}

// Reports the finished upload to the server and returns whether the server accepted it. A failure
// here does not fail the task, because the files are on Drive: the same log is handed to
// RawReportSyncService instead.
QCoro::Task<bool> UploadQueueService::postLog()
{
    const UploadTask& t = *current_;
    const std::optional<QString> parent =
        t.driveFolderId == QLatin1String("root") || t.driveFolderId.isEmpty() ? std::nullopt : std::optional<QString>(t.driveFolderId);
    Json log = Json::object();
    if (t.isNews()) {
        const UploadFileRef* first = t.files.empty() ? nullptr : &t.files.front();
        // The id is left out when the task has no report.
        if (t.reportId > 0)
            log["id"] = t.reportId;
        log["file_name"] = first ? first->driveName.toStdString() : std::string();
        log["drive_file_id"] = first && first->uploadedFileId ? Json(first->uploadedFileId->toStdString()) : Json(nullptr);
        log["drive_link"] = first && first->uploadedFileId ? Json(DriveUploadService::webFileLink(*first->uploadedFileId).toStdString())
                                                           : Json(nullptr);
        log["drive_folder_id"] = parent ? Json(parent->toStdString()) : Json(nullptr);
        log["file_size"] = first ? first->size : 0;
    } else {
        Json files = Json::array();
        for (const UploadFileRef& f : t.files)
            files.push_back({{"name", f.driveName.toStdString()},
                             {"id", f.uploadedFileId ? Json(f.uploadedFileId->toStdString()) : Json(nullptr)},
                             {"mime", f.mime.toStdString()},
                             {"size", f.size}});
        log["id"] = t.reportId;
        log["files"] = files;
        log["drive_folder_id"] = t.driveFolderId.toStdString();
        log["drive_folder_link"] = DriveUploadService::webFolderLink(t.driveFolderId).toStdString();
        log["title"] = t.projectName.toStdString();
        log["finalize"] = true;
        if (t.isUpdate)
            log["replace_files"] = true;
    }
    // Copied because it is needed after the wait, when the reference t may no longer be valid.
    const bool news = t.isNews();
    bool logged = false;
    try {
        auto posting = news ? AuthService::instance().postReportLog(log) : AuthService::instance().postRawLog(log);
        logged = uploadQueueReplyOk(co_await posting);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[UploadQueue] log not posted, kept for a later sync:" << e.what();
    }
    // Reached both by an exception and by a reply without a true status. It stands outside the
    // handler because co_await is not allowed inside one.
    if (!logged) {
        auto queuing = news ? RawReportSyncService::queueNews(log) : RawReportSyncService::queue(log);
        co_await queuing;
    }
    co_return logged;
}

QCoro::Task<void> UploadQueueService::finishDone(bool logged)
{
    UploadTask& t = *current_;
    if (t.isNews() && !t.files.empty()) {
        // The video is sent by now, so trouble with the unsent list gives a warning and does not
        // turn the upload into a failure.
        try {
            auto forgetting = NewsExportStore::instance().removeByPath(t.files.front().stagePath);
            co_await forgetting;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[UploadQueue] unsent list not updated:" << e.what();
        }
        if (!current_)
            co_return;
    }
    // Taken anew after the wait, once current_ has been found to hold a task.
    UploadTask& task = *current_;
    task.status = UploadTaskStatus::done;
    task.stageLabel = logged ? QStringLiteral("Sent") : QStringLiteral("Uploaded — finishing sync later");
    task.errorMsg.reset();
    task.overall = 1;
    currentFile_.clear();
    // Records what is on Drive for this project. A later enqueue with `replace` reads this entry
    // as its prior files, so the Drive ids and signatures must be kept.
    if (!task.isNews()) {
        UploadRegistryEntry entry;
        entry.reportId = task.reportId;
        entry.driveFolderId = task.driveFolderId;
        entry.title = task.projectName;
        for (const UploadFileRef& f : task.files) {
            if (!f.isUploaded())
                continue;
            UploadFileRef kept = f;
            // The path into the staging folder has no meaning once that folder is removed.
            kept.stagePath.clear();
            entry.files.push_back(kept);
        }
        auto saving = UploadRegistryService::save(task.projectId, entry);
        co_await saving;
        if (!current_)
            co_return;
    }
    auto persisting = persist();
    co_await persisting;
    if (!current_)
        co_return;
    // Comes before the closing message: running_ is still set, so this call sends one more
    // progress line to the bridge, which must not follow the final one.
    notifyNow();
    const bool reporter = current_->isReporter;
    const bool news = current_->isNews();
    const QString title = news ? (reporter ? QStringLiteral("News sent") : QStringLiteral("Video uploaded"))
                               : (reporter ? QStringLiteral("Project sent") : QStringLiteral("Uploaded to Drive"));
    const QString text = !logged ? QStringLiteral("Files are safe. Sync will finish automatically.")
                                 : (reporter ? QStringLiteral("Sent to your agency.") : QStringLiteral("Saved to your Google Drive."));
    UploadServiceBridge::done(title, text);
}

QCoro::Task<void> UploadQueueService::endWith(std::exception_ptr failure)
{
    QString text;
    // An exception_ptr can only be looked into by throwing it again.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown error");
    }
    UploadTask& task = *current_;
    // Cancellation travels as an ordinary exception and is told apart by its text. Anything that
    // wraps or rewords that text on the way would make a cancelled task look failed.
    if (text == QLatin1String(ProjectConvertService::kCancelled) || text == QLatin1String(DriveUploadService::kCancelled)) {
        task.status = UploadTaskStatus::cancelled;
        task.stageLabel = QStringLiteral("Cancelled");
        task.errorMsg.reset();
        // Cancelling gives up the prepared files, while a failed task keeps them so that resend
        // can go on with them.
        if (!task.isNews())
            cleanupStaging(task);
    } else {
        task.status = UploadTaskStatus::failed;
        task.stageLabel = QStringLiteral("Failed");
        // The task gets a sentence meant for the user; the log below keeps the original error
        // text.
        task.errorMsg = NetworkErrorHandler::friendly(failure);
        UploadLogService::append(task.projectId, QStringLiteral("Upload failed: ") + text);
    }
    currentFile_.clear();
    auto saving = persist();
    co_await saving;
    notifyNow();
    // Last, because notifyNow above would otherwise call the bridge again after it was told to
    // stop.
    UploadServiceBridge::stop();
}

// ---- time left ----

void UploadQueueService::addSample(std::deque<Sample>& samples, qint64 nowMs, double overall)
{
    // Steps that come faster than the sampling interval are dropped, which keeps the queue short.
    if (!samples.empty() && nowMs - samples.back().first < kSampleIntervalMs)
        return;
    samples.emplace_back(nowMs, overall);
    // Two samples stay however old they are, so a slow upload still has a pair to estimate from.
    while (samples.size() > 2 && nowMs - samples.front().first > kSampleKeepMs)
        samples.pop_front();
}

std::optional<qint64> UploadQueueService::etaFrom(const std::deque<Sample>& samples)
{
    if (samples.size() < 2)
        return std::nullopt;
    const Sample& last = samples.back();
    const Sample* base = &samples.front();
    // Samples run from old to new. The base becomes the newest one that is at least kEtaWindowMs
    // older than the last, so the speed is a recent one; while none is that old, the first sample
    // serves.
    for (const Sample& s : samples) {
        if (last.first - s.first < kEtaWindowMs)
            break;
        base = &s;
    }
    const double elapsed = (last.first - base->first) / 1000.0;
    const double gained = last.second - base->second;
    // Under three seconds, or with a gain of 0.05% or less, the speed would be too rough to show.
    if (elapsed < 3 || gained <= 0.0005)
        return std::nullopt;
    // The remaining share at the measured speed: from 0.50 to 0.60 in 20 s leaves 0.40 * 20 / 0.10
    // = 80 seconds.
    const double estimate = (1 - last.second) * elapsed / gained;
    if (!std::isfinite(estimate) || estimate < 0)
        return std::nullopt;
    return uploadQueueRound(estimate);
}

std::optional<QString> UploadQueueService::etaTextFor(std::optional<qint64> seconds)
{
    if (!seconds)
        return std::nullopt;
    const qint64 s = *seconds;
    if (s < 10)
        return QStringLiteral("Almost done");
    if (s < 90)
        return QStringLiteral("~%1 sec left").arg(uploadQueueRound(s / 10.0) * 10);
    // The minutes are rounded before the test for an hour: 90 seconds give 2 minutes, and 3,570
    // seconds (59.5 minutes) become 60 and so read "~1 hr left", not "~60 min left".
    const qint64 m = uploadQueueRound(s / 60.0);
    if (m < 60)
        return QStringLiteral("~%1 min left").arg(m);
    const qint64 h = m / 60;
    const qint64 r = m % 60;
    return r == 0 ? QStringLiteral("~%1 hr left").arg(h) : QStringLiteral("~%1 hr %2 min left").arg(h).arg(r);
}

std::optional<qint64> UploadQueueService::etaSeconds() const
{
    // The samples stay after a run ends, so a finished or failed task must be ruled out here.
    if (!current_ || !current_->isActive())
        return std::nullopt;
    return etaFrom(samples_);
}

std::optional<QString> UploadQueueService::etaText() const
{
    return etaTextFor(etaSeconds());
}

QString UploadQueueService::progressLine() const
{
    if (!current_)
        return QString();
    const qint64 percent = std::clamp<qint64>(uploadQueueRound(current_->overall * 100), 0, 100);
    // While cancelling, file name and time left are dropped, as the upload will not reach its end.
    if (cancelRequested_)
        return QStringLiteral("Cancelling… · %1%").arg(percent);
    // Empty parts are left out rather than joined, giving for example "Uploading 2 of 5 · clip ·
    // 63% · ~3 min left".
    QStringList parts{current_->stageLabel};
    if (!currentFile_.isEmpty())
        parts << uploadQueueStem(currentFile_);
    parts << QStringLiteral("%1%").arg(percent);
    if (const auto eta = etaText())
        parts << *eta;
    return parts.join(QStringLiteral(" · "));
}

// ---- test seams ----

void UploadQueueService::resetForTesting()
{
    // Runs that are still waiting compare their own number with this one when they continue, and
    // give up.
    ++generation_;
    redrawTimer_->stop();
    installing_ = false;
    // The state file is not deleted; the next ensureLoaded reads it again, as after a restart.
    loaded_ = false;
    loading_ = false;
    stateUnreadable_ = false;
    running_ = false;
    cancelRequested_ = false;
    resumed_ = false;
    current_.reset();
    currentFile_.clear();
    samples_.clear();
    // nextListener_ keeps counting, so an id handed out before the reset cannot remove a listener
    // added after it.
    listeners_.clear();
    clock_ = {};
    reporterTest_ = {};
}

void UploadQueueService::setClockForTesting(std::function<qint64()> clock)
{
    // Feeds now(), from which the time-left samples are stamped. Task ids and the redraw limit
    // keep using the system clock.
    clock_ = std::move(clock);
}

void UploadQueueService::setReporterTestForTesting(std::function<bool()> test)
{
    // An empty function brings back the role of the signed-in user in enqueueNews.
    reporterTest_ = std::move(test);
}
