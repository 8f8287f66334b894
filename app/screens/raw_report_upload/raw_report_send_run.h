#pragma once
// What the raw report upload screen sends, without widgets: the report being made or
// continued, the picked visuals with their upload states, and the send run that creates
// the report, makes its Drive folder, uploads the visuals one by one (a draft log after
// each) and the script, and posts the final log. A failed run keeps what reached Drive:
// the next press skips uploaded files and its logs list them all, so nothing lands in
// the folder twice. The screen holds it by shared pointer; a run keeps it alive.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/video_file_item.h"

class RawReportSendRun {
public:
    enum class FileState { waiting = 0, uploading = 1, uploaded = 2 };
    struct Visual {
        VideoFileItem item;
        FileState state = FileState::waiting;
        double progress = 0;
    };
    struct Uploaded {
        QString name;
        QString id;
        QString mime;
        qint64 size = 0;
    };
    enum class Ending { invalid, noToken, done, cancelled, failed };
    struct Outcome {
        Ending ending = Ending::failed;
        QString message;          // the message to show (invalid, cancelled, failed)
        bool finalAccepted = false;
    };

    // From a report record of the raw reports list, or a new report without one.
    explicit RawReportSendRun(const nlohmann::ordered_json* existing, bool reporter);
    ~RawReportSendRun();

    bool isEdit() const { return edit_; }
    bool reporter() const { return reporter_; }
    qint64 reportId() const { return reportId_; }
    const QString& folderId() const { return folderId_; }
    int existingCount() const { return existingCount_; }
    const QString& scriptFileId() const { return scriptFileId_; }
    const QString& loadedScript() const { return loadedScript_; }
    bool loadingScript() const { return loadingScript_; }
    // The report's script could not be read: the field stays locked and a send leaves
    // the script as it is (typing over an unseen script would delete it).
    bool scriptLoadFailed() const { return scriptLoadFailed_; }
    bool uploading() const { return uploading_; }
    bool cancelRequested() const { return cancelRequested_; }
    const QString& statusLine() const { return status_; }
    const std::vector<Visual>& visuals() const { return visuals_; }
    const std::vector<Uploaded>& uploaded() const { return uploaded_; }

    void addVisuals(const std::vector<VideoFileItem>& items);
    // Nothing while uploading.
    void removeVisual(int index);
    void requestCancel();
    // Called after every change a view shows (states, progress, status line).
    std::function<void()> changed;
    // The clock of the draft folder's date (the wall clock when null).
    std::function<QDateTime()> now;

    // "Report 5 Mar 09:07".
    static QString defaultTitle(const QDateTime& at);
    // The item's name, else its path's last component ("/" and "\" both cut).
    static QString nameOf(const VideoFileItem& item);
    static QString mimeFor(const VideoFileItem& item);
    // The cloud drive token of the signed-in user: the agency's drive for reporters, the
    // user's own otherwise; none when refused. A failing call raises.
    static QCoro::Task<std::optional<QString>> accessToken(bool reporter);
    // The texts of the two dialogs that end a run.
    static std::pair<QString, QString> doneTexts(bool accepted, bool reporter);
    static std::pair<QString, QString> connectTexts(bool reporter);

    static QCoro::Task<void> loadExistingScript(std::shared_ptr<RawReportSendRun> run);
    static QCoro::Task<Outcome> send(std::shared_ptr<RawReportSendRun> run, QString title, QString script);

private:
    QCoro::Task<void> saveDraft(QString title);
    QCoro::Task<bool> logResilient(nlohmann::ordered_json log);
    nlohmann::ordered_json logFor(const QString& title) const;
    void tell();

    bool edit_ = false;
    bool reporter_ = false;
    qint64 reportId_ = 0;
    QString folderId_;
    int existingCount_ = 0;
    QString scriptFileId_;
    QString loadedScript_;
    bool loadingScript_ = false;
    bool scriptLoadFailed_ = false;
    bool uploading_ = false;
    bool cancelRequested_ = false;
    QString status_;
    std::vector<Visual> visuals_;
    std::vector<Uploaded> uploaded_;
};
