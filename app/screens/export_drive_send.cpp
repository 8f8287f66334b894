/*
 * Sends a finished export on its way, by one of two paths chosen from the user's role in
 * uploadToDrive. An agency's file goes straight to Drive: token, space check, report, folder,
 * upload, then the log. A reporter's file is handed to the upload queue and dropped from the
 * export store. Both paths are coroutines that can outlive the screen, so they hold guarded
 * pointers and test them after waiting, before touching state or widgets. Changes of state are
 * announced through the changed signal.
 */
#include "app/screens/export_drive_send.h"

#include <QDate>
#include <QDebug>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/screens/export_screen.h"
#include "app/widgets/navigator.h"
#include "app/screens/upload_queue_screen.h"
#include "app/services/auth_service.h"
#include "app/services/drive_upload_service.h"
#include "app/services/network_error_handler.h"
#include "app/services/news_export_store.h"
#include "app/services/raw_report_sync_service.h"
#include "app/services/upload_queue_service.h"
#include "app/services/user_roles.h"
#include "app/widgets/drive_dialogs.h"
#include "app/widgets/notice.h"

namespace {

using Json = nlohmann::ordered_json;

// Gives an empty string for a missing or null key, so callers need only one test. Values of other
// types come back as their JSON text: the number 42 becomes "42".
QString driveSendText(const Json& reply, const char* key)
{
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null())
        return QString();
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// Only a real boolean true counts as success; a missing status, the number 1 or the text "true"
// all read as failure.
bool driveSendStatus(const Json& reply)
{
    const auto it = reply.find("status");
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

// Accepts the id as an integer, a float or text: 17, 17.0 and "17" all give 17. A missing id or
// text that is no number gives 0, which the caller treats as having no report.
qint64 driveSendReportId(const Json& reply)
{
    const auto it = reply.find("id");
    if (it == reply.end())
        return 0;
    if (it->is_number())
        return it->is_number_float() ? qint64(it->get<double>()) : it->get<qint64>();
    return driveSendText(reply, "id").toLongLong();
}

// The upload log posted to the backend, or queued for later when that fails.
QCoro::Task<void> recordDriveUpload(Json log)
{
    // Carries the outcome out of the try block, because co_await is not allowed inside a catch
    // handler and the fallback below has to wait. A refused reply and an exception both leave it
    // false, so both lead to the queue.
    bool posted = false;
    try {
        auto posting = AuthService::instance().postReportLog(log);
        posted = driveSendStatus(co_await posting);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Drive] upload log post failed:" << NetworkErrorHandler::friendly(e);
    }
    if (posted)
        co_return;
    auto queuing = RawReportSyncService::queueNews(log);
    if (!co_await queuing)
        qWarning().noquote() << "[Drive] the upload log could not be kept for later";
}

} // namespace

ExportDriveSend::ExportDriveSend(ExportScreen* screen) : QObject(screen), screen_(screen) {}

bool ExportDriveSend::mounted() const { return screen_ && screen_->mounted(); }

QString ExportDriveSend::folderDate(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

// Progress is a fraction, so 0.426 shows as 43%. Uploading is tested before uploaded, and a
// reporter's label never shows a percentage.
QString ExportDriveSend::buttonLabel(bool reporter, bool uploading, double progress, bool uploaded)
{
    if (uploading && !reporter)
        return QStringLiteral("Uploading… %1%").arg(qRound(progress * 100));
    if (uploaded)
        return reporter ? QStringLiteral("Sent") : QStringLiteral("Copy Drive link");
    return reporter ? QStringLiteral("Send to agency") : QStringLiteral("Upload to Drive");
}

QCoro::Task<void> ExportDriveSend::uploadToDrive()
{
    // A second tap during an agency upload ends here, so the same video is not sent twice at once.
    if (!screen_ || uploading_)
        co_return;
    const QString path = screen_->runState().outputPath;
    if (path.isEmpty())
        co_return;
    // Once sent, the button only shows the dialog again; it does not start another upload.
    if (uploaded_) {
        showUploadedDialog();
        co_return;
    }
    if (screen_->roles().isReporter()) {
        auto sending = sendNewsInBackground();
        co_await sending;
        co_return;
    }
    auto uploading = agencyUpload(path);
    co_await uploading;
}

// Runs on after the screen has gone (the record is still written); only the state and
// the screen are left alone then.
QCoro::Task<void> ExportDriveSend::agencyUpload(QString path)
{
    // This object is a child of the screen and can be destroyed during any wait below. After each
    // co_await, members are reached only through self, once it has been tested.
    QPointer<ExportDriveSend> self(this);
    // Set before the first wait, so the guard in uploadToDrive already holds when control returns
    // to the event loop.
    uploading_ = true;
    progress_ = 0;
    emit changed();
    try {
        auto asking = AuthService::instance().driveAccessToken();
        const Json reply = co_await asking;
        const QString token = driveSendText(reply, "access_token");
        if (!driveSendStatus(reply) || token.isEmpty()) {
            const QString message = driveSendText(reply, "message");
            if (self && self->mounted()) {
                self->uploading_ = false;
                emit self->changed();
                DriveDialogs::connectPrompt(self->screen_,
                                            message.isEmpty() ? QStringLiteral("Google Drive is not connected.") : message);
            }
            co_return;
        }
        // The static coroutine needs no live object: token and path are passed by value, and self
        // serves only to report progress.
        auto uploading = uploadWithRecord(token, path, self);
        const DriveUploadResult result = co_await uploading;
        if (!self || !self->mounted())
            co_return;
        self->uploading_ = false;
        self->uploaded_ = true;
        self->link_ = result.webViewLink.value_or(QString());
        emit self->changed();
        self->showUploadedDialog();
    } catch (const std::exception& e) {
        if (self)
            self->fail(e);
    }
}

QCoro::Task<DriveUploadResult> ExportDriveSend::uploadWithRecord(QString token, QString path, QPointer<ExportDriveSend> self)
{
    const QString name = QFileInfo(path).fileName();
    // A missing file counts as 0 bytes, which skips the space check below.
    const qint64 size = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    if (size > 0) {
        auto measuring = DriveUploadService::freeSpaceBytes(token);
        const std::optional<qint64> free = co_await measuring;
        // Unknown free space does not block the upload. With a known value, 200 MB free stops a
        // 300 MB file, while an exact fit goes ahead.
        if (free && *free < size)
            throw std::runtime_error("Your Google Drive is full. Free up some space, then try again.");
    }
    // The report is created before the upload because its id is needed for the folder. An id below
    // 1 leaves out the folder and the log's id, but the video is still uploaded.
    auto creating = AuthService::instance().createReport(name);
    const qint64 reportId = driveSendReportId(co_await creating);
    std::optional<QString> folder;
    if (reportId >= 1) {
        try {
            auto ensuring = DriveUploadService::ensureReportFolder(token, folderDate(QDate::currentDate()), reportId);
            folder = co_await ensuring;
        } catch (const std::exception& e) {
            // A folder failure is not fatal: folder stays empty and the upload goes on without
            // one.
            qWarning().noquote() << "[Drive] no report folder:" << NetworkErrorHandler::friendly(e);
        }
    }
    auto sending = DriveUploadService::uploadFile(token, name, path,
                                                  [self](double p) {
                                                      // Progress can arrive after the screen has closed,
                                                      // so the guarded pointer is tested on every call.
                                                      if (self && self->mounted()) {
                                                          self->progress_ = p;
                                                          emit self->changed();
                                                      }
                                                  },
                                                  folder);
    const DriveUploadResult result = co_await sending;
    Json log = Json::object();
    if (reportId >= 1)
        log["id"] = reportId;
    log["file_name"] = name.toStdString();
    // Values the upload did not return are written as explicit nulls, so these keys are present in
    // every log.
    log["drive_file_id"] = result.id ? Json(result.id->toStdString()) : Json();
    log["drive_link"] = result.webViewLink ? Json(result.webViewLink->toStdString()) : Json();
    log["drive_folder_id"] = folder ? Json(folder->toStdString()) : Json();
    log["file_size"] = QFileInfo(path).isFile() ? QFileInfo(path).size() : 0;
    auto recording = recordDriveUpload(log);
    co_await recording;
    co_return result;
}

void ExportDriveSend::fail(const std::exception& failure)
{
    // Cleared before the mounted test, so the busy state ends even when there is no screen left to
    // tell.
    uploading_ = false;
    if (!mounted())
        return;
    emit changed();
    screen_->showNotice(NetworkErrorHandler::friendly(failure), 4000);
    // The notice must already be showing: this finds the one just raised and turns it red.
    if (Notice* notice = Notice::current(screen_))
        notice->setStyleSheet(QStringLiteral("QLabel#tarnwickNotice { background: #C62828; color: white; border-radius: 6px;"
                                             " padding: 10px 16px; }"));
}

QCoro::Task<void> ExportDriveSend::sendNewsInBackground()
{
    QPointer<ExportDriveSend> self(this);
    // The path, id and name are copied before the first wait, as the screen they come from may be
    // gone afterwards.
    QPointer<ExportScreen> screen = screen_;
    const QString path = screen_->runState().outputPath;
    const QString projectId = screen_->project().id;
    const QString projectName = screen_->project().name;
    // Every failure of the hand-off is told to the reporter; none passes silently.
    try {
        auto asking = AuthService::instance().reporterDriveAccessToken();
        const Json reply = co_await asking;
        if (!self || !self->mounted())
            co_return;
        if (!driveSendStatus(reply)) {
            DriveDialogs::sendProblem(screen);
            co_return;
        }
        auto enqueuing = UploadQueueService::instance().enqueueNews(path, projectId, projectName);
        // False means the queue did not take the video. The coroutine then ends before the export
        // is removed from the store and before anything is marked as sent.
        if (!co_await enqueuing) {
            if (self && self->mounted())
                screen->showNotice(QStringLiteral("Another send is already running. Open My Uploads to check it."), 4000);
            co_return;
        }
        // Runs even if the screen closed during the hand-off, since the queue has the video by
        // now. Only the state change and the page push below need a live screen.
        auto forgetting = NewsExportStore::instance().removeByPath(path);
        co_await forgetting;
        if (!self || !self->mounted())
            co_return;
        self->uploaded_ = true;
        emit self->changed();
        if (openUploadsForTesting)
            openUploadsForTesting(screen);
        else if (Navigator* nav = Navigator::of(screen))
            nav->push(new UploadQueueScreen);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Drive] news hand-off failed:" << NetworkErrorHandler::friendly(e);
        if (self && self->mounted())
            DriveDialogs::sendProblem(screen);
    }
}

void ExportDriveSend::showUploadedDialog()
{
    if (mounted())
        DriveDialogs::uploaded(screen_, screen_->roles().isReporter(), link_);
}
