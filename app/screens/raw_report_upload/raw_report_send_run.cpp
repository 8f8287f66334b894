/*
 * Takes a raw report from the chosen files to a Drive folder and a log posted to the server, for a
 * new report or an existing one. send() works in a fixed order: token, free space, report id,
 * folder, files one by one, script, final log. Ids and finished files stay in members, so a second
 * send() after a failure resumes instead of creating them again. Draft logs are saved along the
 * way, and those that cannot be posted are handed to a queue. tell() passes progress to the
 * `changed` callback.
 */
#include "app/screens/raw_report_upload/raw_report_send_run.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/services/auth_service.h"
#include "app/services/drive_download_service.h"
#include "app/services/drive_upload_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/raw_report_sync_service.h"
#include "app/utils/app_logger.h"

namespace {

using Json = nlohmann::ordered_json;

// Accepts a field sent as text or as a number: "12" and 12 both give "12". A missing or null
// field, a boolean, an array or an object gives an empty string.
QString rawRunText(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return {};
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    if (it->is_number())
        return QString::number(it->get<double>());
    return {};
}

// Only the boolean true counts as success; 1 or "true" does not. On a reply that is not an object
// find() returns end() instead of throwing, so it may run before the type test.
bool rawRunOk(const Json& reply)
{
    const auto it = reply.find("status");
    return reply.is_object() && it != reply.end() && it->is_boolean() && it->get<bool>();
}

// Zero means no usable number, which send() reads as no report id yet. A numeric string also gives
// 0, and a fraction is cut: 7.9 becomes 7.
qint64 rawRunInt(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number())
        return 0;
    return it->is_number_integer() ? it->get<qint64>() : qint64(it->get<double>());
}

// The size on disk wins; the item's own figure serves when its path is not a regular file.
qint64 rawRunSizeOf(const VideoFileItem& item)
{
    const QFileInfo info(item.path);
    return info.isFile() ? info.size() : item.fileSize;
}

} // namespace

// Passing a record marks the run as an edit, and send() then creates no new report. The ids read
// here make it reuse the existing folder and replace the existing script.
RawReportSendRun::RawReportSendRun(const Json* existing, bool reporter) : edit_(existing != nullptr), reporter_(reporter)
{
    if (!existing || !existing->is_object())
        return;
    reportId_ = rawRunInt(*existing, "id");
    folderId_ = rawRunText(*existing, "drive_folder_id");
    // Counted so that an edit without new files still passes the check for content in send().
    if (const auto it = existing->find("files"); it != existing->end() && it->is_array())
        existingCount_ = int(it->size());
    scriptFileId_ = rawRunText(*existing, "script_drive_id");
}

RawReportSendRun::~RawReportSendRun() = default;

void RawReportSendRun::tell()
{
    if (changed)
        changed();
}

void RawReportSendRun::addVisuals(const std::vector<VideoFileItem>& items)
{
    for (const VideoFileItem& item : items)
        visuals_.push_back(Visual{item, FileState::waiting, 0});
    tell();
}

void RawReportSendRun::removeVisual(int index)
{
    // Refused during an upload because send() and its progress callback address the visuals by
    // index; erasing one would shift the rest.
    if (uploading_ || index < 0 || index >= int(visuals_.size()))
        return;
    visuals_.erase(visuals_.begin() + index);
    tell();
}

void RawReportSendRun::requestCancel()
{
    if (!uploading_)
        return;
    // Just a flag: send() tests it before each file, and the callback handed to uploadFile()
    // reports it during a transfer. The run stays in the uploading state until send() has wound
    // down.
    cancelRequested_ = true;
    status_ = QStringLiteral("Cancelling…");
    tell();
}

QString RawReportSendRun::defaultTitle(const QDateTime& at)
{
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = at.date();
    const QTime t = at.time();
    // Hours and minutes are padded to two digits, the day is not: five past nine gives 09:05.
    return QStringLiteral("Report %1 %2 %3:%4")
        .arg(d.day())
        .arg(QLatin1String(kMonths[d.month() - 1]))
        .arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString RawReportSendRun::nameOf(const VideoFileItem& item)
{
    if (!item.name.isEmpty())
        return item.name;
    const QString& p = item.path;
    // Takes what follows the last separator of either kind, so C:\a/b.mp4 gives b.mp4. Without a
    // separator both searches return -1 and mid(0) keeps the whole path.
    return p.mid(std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\'))) + 1);
}

QString RawReportSendRun::mimeFor(const VideoFileItem& item)
{
    const QString name = nameOf(item);
    // A name without a dot becomes its own extension: "clip" matches nothing below and ends at the
    // default. isImage picks the family first, so unknown extensions become JPEG for images and
    // MP4 for the rest.
    const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (item.isImage) {
        if (ext == QLatin1String("png"))
            return QStringLiteral("image/png");
        if (ext == QLatin1String("webp"))
            return QStringLiteral("image/webp");
        if (ext == QLatin1String("gif"))
            return QStringLiteral("image/gif");
        return QStringLiteral("image/jpeg");
    }
    if (ext == QLatin1String("mov"))
        return QStringLiteral("video/quicktime");
    if (ext == QLatin1String("webm"))
        return QStringLiteral("video/webm");
    if (ext == QLatin1String("mkv"))
        return QStringLiteral("video/x-matroska");
    if (ext == QLatin1String("avi"))
        return QStringLiteral("video/x-msvideo");
    return QStringLiteral("video/mp4");
}

// A refused reply or an empty token gives nullopt, which lets send() report noToken separately
// from a failure. Exceptions from the service pass through to the caller.
QCoro::Task<std::optional<QString>> RawReportSendRun::accessToken(bool reporter)
{
    auto asking = reporter ? AuthService::instance().reporterDriveAccessToken() : AuthService::instance().driveAccessToken();
    const Json reply = co_await asking;
    const QString token = rawRunText(reply, "access_token");
    if (!rawRunOk(reply) || token.isEmpty())
        co_return std::nullopt;
    co_return token;
}

// `accepted` is false when the files are uploaded but the server has not confirmed the log, so
// those texts speak of pending work and not of an error.
std::pair<QString, QString> RawReportSendRun::doneTexts(bool accepted, bool reporter)
{
    if (accepted)
        return {QStringLiteral("Raw report sent"),
                reporter ? QStringLiteral("Your raw files have been sent to your agency. Track the status in Raw Reports.")
                         : QStringLiteral("Raw files saved to your Google Drive. Track them in Raw Reports.")};
    if (reporter)
        return {QStringLiteral("Files saved"),
                QStringLiteral("Your files are safe. Sending them to your agency is still finishing — it will complete "
                               "automatically next time you open Raw Reports.")};
    return {QStringLiteral("Uploaded to Drive"),
            QStringLiteral("Your files are safely in Google Drive. Syncing the report to the server is still pending — it "
                           "will finish automatically next time you open Raw Reports.")};
}

std::pair<QString, QString> RawReportSendRun::connectTexts(bool reporter)
{
    if (reporter)
        return {QStringLiteral("Uploads not ready"),
                QStringLiteral("Sending to your agency isn't set up yet. Please ask your agency to enable this, then try again.")};
    return {QStringLiteral("Google Drive not connected"), QStringLiteral("Google Drive is not connected.")};
}

// Static with a shared_ptr parameter: the coroutine frame holds the run, so it outlives each wait
// even if its owner lets go. Failures do not reach the caller; they set scriptLoadFailed_, which
// send() consults before touching the stored script.
QCoro::Task<void> RawReportSendRun::loadExistingScript(std::shared_ptr<RawReportSendRun> run)
{
    if (run->scriptFileId_.isEmpty())
        co_return;
    run->loadingScript_ = true;
    run->scriptLoadFailed_ = false;
    run->tell();
    try {
        auto asking = accessToken(run->reporter_);
        const std::optional<QString> token = co_await asking;
        // Thrown so that a missing token takes the same path as a failed download.
        if (!token)
            throw std::runtime_error("no drive token");
        auto fetching = DriveDownloadService::fetchText(*token, run->scriptFileId_);
        run->loadedScript_ = co_await fetching;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("raw_report"), QStringLiteral("script not loaded: ") + NetworkErrorHandler::friendly(e));
        run->scriptLoadFailed_ = true;
    }
    // Placed after the try block, so success and failure both end the loading state.
    run->loadingScript_ = false;
    run->tell();
}

// Builds the record used for drafts and for the final log alike; send() adds the finalize mark and
// any script change. It lists the files this run has uploaded, not those the report already had.
Json RawReportSendRun::logFor(const QString& title) const
{
    Json files = Json::array();
    for (const Uploaded& u : uploaded_)
        files.push_back({{"name", u.name.toStdString()}, {"id", u.id.toStdString()}, {"mime", u.mime.toStdString()}, {"size", u.size}});
    // nlohmann turns a list of pairs that start with a string into an object.
    return {{"id", reportId_},
            {"files", files},
            {"drive_folder_id", folderId_.toStdString()},
            {"drive_folder_link", DriveUploadService::webFolderLink(folderId_).toStdString()},
            {"title", title.toStdString()}};
}

// Posts the log, and queues it if posting throws or the reply is not a success. True means the
// server confirmed it; false covers both a queued log and one that could not be queued. Standard
// exceptions are logged here, so they do not break off an upload.
QCoro::Task<bool> RawReportSendRun::logResilient(Json log)
{
    try {
        auto posting = AuthService::instance().postRawLog(log);
        const Json reply = co_await posting;
        if (rawRunOk(reply))
            co_return true;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("raw_report"), QStringLiteral("log not posted: ") + NetworkErrorHandler::friendly(e));
    }
    try {
        auto queuing = RawReportSyncService::queue(log);
        co_await queuing;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("raw_report"), QStringLiteral("log not queued: ") + e.what());
    }
    co_return false;
}

QCoro::Task<void> RawReportSendRun::saveDraft(QString title)
{
    // A draft needs both the report and its folder, so before they exist this does nothing.
    if (reportId_ <= 0 || folderId_.isEmpty())
        co_return;
    auto logging = logResilient(logFor(title));
    co_await logging;
}

// The run is taken as a shared_ptr, so `r` stays valid across the waits. The checks up front
// return before any state changes, leaving a rejected call without effect on the run.
QCoro::Task<RawReportSendRun::Outcome> RawReportSendRun::send(std::shared_ptr<RawReportSendRun> run, QString title, QString script)
{
    RawReportSendRun& r = *run;
    title = title.trimmed();
    script = script.trimmed();
    // A second call during an upload is turned away with an empty message, unlike the other
    // invalid cases.
    if (r.uploading_)
        co_return Outcome{Ending::invalid, QString(), false};
    if (title.isEmpty())
        co_return Outcome{Ending::invalid, QStringLiteral("Please add a title."), false};
    // Any one source of content is enough: new files, files already in the report, a typed script
    // or a stored one. Emptying the script field of a report that has a stored script therefore
    // passes.
    if (r.visuals_.empty() && r.existingCount_ == 0 && script.isEmpty() && r.loadedScript_.isEmpty() && r.scriptFileId_.isEmpty())
        co_return Outcome{Ending::invalid, QStringLiteral("Add at least one video/photo or a script."), false};
    r.uploading_ = true;
    r.cancelRequested_ = false;
    r.status_ = QStringLiteral("Preparing…");
    // Files that an earlier attempt finished keep their state and are skipped below; the others
    // start again from zero.
    for (Visual& v : r.visuals_)
        if (v.state != FileState::uploaded) {
            v.state = FileState::waiting;
            v.progress = 0;
        }
    r.tell();
    // Filled in the catch block but returned after it, because co_await is not allowed inside a
    // handler and the draft still has to be saved.
    Outcome failure;
    try {
        auto asking = accessToken(r.reporter_);
        const std::optional<QString> token = co_await asking;
        if (!token) {
            r.uploading_ = false;
            r.tell();
            co_return Outcome{Ending::noToken, QString(), false};
        }
        // Counts only what is still to be sent, so a retry after most files went through needs
        // little free space.
        qint64 total = 0;
        for (const Visual& v : r.visuals_)
            if (v.state != FileState::uploaded)
                total += rawRunSizeOf(v.item);
        if (total > 0) {
            auto asking2 = DriveUploadService::freeSpaceBytes(*token);
            const std::optional<qint64> free = co_await asking2;
            // An unknown amount of free space does not stop the upload, and an exact fit passes:
            // 500 bytes free for 500 bytes is accepted.
            if (free && *free < total)
                throw std::runtime_error(r.reporter_ ? "Your agency's storage is full. Please ask your agency to free up space, then try again."
                                                     : "Your Google Drive is full. Free up some space, then try again.");
        }
        // An id from an earlier attempt is kept, so a retry does not create a second report.
        if (!r.edit_ && r.reportId_ < 1) {
            auto creating = AuthService::instance().createRawReport(title, QStringLiteral("raw"));
            const Json reply = co_await creating;
            r.reportId_ = rawRunInt(reply, "id");
            if (r.reportId_ < 1)
                throw std::runtime_error("Could not start the report. Please try again.");
        }
        const QString date = (r.now ? r.now() : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd"));
        if (r.folderId_.isEmpty()) {
            auto making = DriveUploadService::ensureRawReportFolder(*token, date, r.reportId_, title);
            r.folderId_ = co_await making;
            // For a new report this is the first moment with both an id and a folder, so progress
            // is recorded before any file is sent.
            auto drafting = r.saveDraft(title);
            co_await drafting;
        }
        const int n = int(r.visuals_.size());
        for (int i = 0; i < n; ++i) {
            if (r.visuals_[i].state == FileState::uploaded)
                continue;
            // Cancelling leaves through the same catch block as errors, which recognises it by
            // this text.
            if (r.cancelRequested_)
                throw std::runtime_error(DriveUploadService::kCancelled);
            r.visuals_[i].state = FileState::uploading;
            r.status_ = QStringLiteral("Uploading %1 of %2").arg(i + 1).arg(n);
            r.tell();
            // Copied because addVisuals() may reallocate the vector while the upload is awaited.
            const VideoFileItem item = r.visuals_[i].item;
            const QString name = nameOf(item);
            const QString mime = mimeFor(item);
            // The callbacks hold a weak pointer, so keeping them does not keep the run alive. If
            // it is gone, progress is dropped and the cancel check answers true.
            std::weak_ptr<RawReportSendRun> weak = run;
            auto uploading = DriveUploadService::uploadFile(
                *token, name, item.path,
                [weak, i](double fraction) {
                    if (auto self = weak.lock(); self && i < int(self->visuals_.size())) {
                        self->visuals_[i].progress = fraction;
                        self->tell();
                    }
                },
                r.folderId_, [weak] { auto self = weak.lock(); return !self || self->cancelRequested_; }, mime);
            const DriveUploadResult result = co_await uploading;
            const QFileInfo local(item.path);
            // Added before the draft so that the draft includes this file. Marking the visual as
            // uploaded follows, and that mark makes a later attempt skip it.
            r.uploaded_.push_back(Uploaded{name, result.id.value_or(QString()), mime, local.isFile() ? local.size() : result.size});
            auto drafting = r.saveDraft(title);
            co_await drafting;
            r.visuals_[i].state = FileState::uploaded;
            r.visuals_[i].progress = 1.0;
            r.tell();
        }
        Json log = r.logFor(title);
        // This key sets the final log apart from the drafts, which are built by the same logFor().
        log["finalize"] = true;
        // A script that could not be read is left alone: the field never showed it.
        if (!r.scriptLoadFailed_ && script != r.loadedScript_.trimmed()) {
            // Stays empty when the user has cleared the script, and the log then carries null. For
            // an unchanged script this block is skipped and the log has no script_drive_id key at
            // all.
            std::optional<QString> newId;
            if (!script.isEmpty()) {
                r.status_ = QStringLiteral("Saving script…");
                r.tell();
                // The new script is stored before the old one is deleted, so a failed upload
                // leaves the old file in place.
                auto saving = DriveUploadService::uploadText(*token, script, r.folderId_);
                newId = co_await saving;
            }
            if (!r.scriptFileId_.isEmpty()) {
                // Detached: the old script's deletion may fail; the report no longer points at it.
                [](QString t, QString id) -> QCoro::Task<void> {
                    // Token and id are parameters and not captures: parameters are copied into the
                    // coroutine frame, while captures would die with the temporary lambda at the
                    // first suspension.
                    try {
                        auto deleting = DriveDownloadService::deleteFile(t, id);
                        co_await deleting;
                    } catch (...) {
                    }
                }(*token, r.scriptFileId_);
            }
            log["script_drive_id"] = newId ? Json(newId->toStdString()) : Json(nullptr);
            // Keeps the members in step with the log, so another send() with the same text sees no
            // change to the script.
            r.scriptFileId_ = newId.value_or(QString());
            r.loadedScript_ = script;
        }
        auto logging = r.logResilient(log);
        // A log that was not confirmed still ends as done, with accepted false, since the files
        // themselves have been uploaded.
        const bool accepted = co_await logging;
        r.uploading_ = false;
        r.tell();
        co_return Outcome{Ending::done, QString(), accepted};
    } catch (const std::exception& e) {
        const bool cancelled = QString::fromUtf8(e.what()) == QLatin1String(DriveUploadService::kCancelled);
        failure.ending = cancelled ? Ending::cancelled : Ending::failed;
        // uploaded_ also holds files from earlier attempts of this run, so the draft wording can
        // appear even if this attempt sent none.
        failure.message = cancelled ? (r.uploaded_.empty() ? QStringLiteral("Upload cancelled.")
                                                           : QStringLiteral("Upload cancelled — saved as a draft you can finish later."))
                                    : NetworkErrorHandler::friendly(e);
    }
    // What reached Drive so far, as a draft the user can finish later.
    auto drafting = r.saveDraft(title);
    // uploading_ is still true during this wait, so a new send() is refused until the draft has
    // been dealt with.
    co_await drafting;
    r.status_.clear();
    r.uploading_ = false;
    // The interrupted file goes back to waiting; its progress value is reset by the next send().
    for (Visual& v : r.visuals_)
        if (v.state == FileState::uploading)
            v.state = FileState::waiting;
    r.tell();
    co_return failure;
}
