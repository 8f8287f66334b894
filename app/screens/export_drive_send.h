#pragma once
// The Drive button's work for a finished export: an agency uploads the video to its own
// Google Drive (token, free space, backend report, report folder, resumable upload,
// upload log), a reporter hands it to the upload queue for the agency. Holds the
// button's state; the export screen refreshes its result view on `changed`.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "app/services/drive_upload_service.h"

class ExportScreen;
class QDate;
class QWidget;

class ExportDriveSend : public QObject {
    Q_OBJECT
public:
    explicit ExportDriveSend(ExportScreen* screen);

    bool uploading() const { return uploading_; }
    double progress() const { return progress_; }
    bool uploaded() const { return uploaded_; }
    QString link() const { return link_; }

    // The button's tap.
    QCoro::Task<void> uploadToDrive();
    QCoro::Task<void> sendNewsInBackground();

    // "Uploading… 42%", "Sent", "Copy Drive link", "Send to agency", "Upload to Drive".
    static QString buttonLabel(bool reporter, bool uploading, double progress, bool uploaded);
    // Year-month-day of `date`, as the report folders name it.
    static QString folderDate(const QDate& date);

    // Test seam: opens the upload queue screen in place of a page push.
    static inline std::function<void(QWidget* screen)> openUploadsForTesting;

signals:
    void changed();

private:
    QCoro::Task<void> agencyUpload(QString path);
    // Free space, report, folder, upload and its record: the steps that go on after
    // the screen has closed.
    static QCoro::Task<DriveUploadResult> uploadWithRecord(QString token, QString path, QPointer<ExportDriveSend> self);
    void fail(const std::exception& failure);
    bool mounted() const;
    void showUploadedDialog();

    QPointer<ExportScreen> screen_;
    bool uploading_ = false;
    double progress_ = 0;
    bool uploaded_ = false;
    QString link_;
};
