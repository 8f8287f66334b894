#pragma once
// One raw report: its files played and shown straight from Drive, its script, and for an
// agency the review desk - approve with the production time, reject, mark published -
// and a whole project opened in the editor. A reporter sees it read-only. The screen
// works on its own copy of the report and hands every accepted review to `reviewed`, so
// the list can write it into its record (a reload may have replaced that meanwhile).

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QVBoxLayout;

class RawReviewScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    explicit RawReviewScreen(Json report, QWidget* parent = nullptr);
    ~RawReviewScreen() override;

    std::function<void(const Json& report)> reviewed;

    const Json& report() const { return report_; }
    const QString& status() const { return status_; }
    bool isLoading() const { return loading_; }
    bool isBusy() const { return busy_; }
    const std::optional<QString>& error() const { return error_; }
    bool isProjectUpload() const;

    QCoro::Task<void> approve();
    QCoro::Task<void> reject();
    QCoro::Task<void> publish();
    QCoro::Task<void> review(QString action, QString newStatus, std::optional<QString> comment, std::optional<int> etaHours,
                             std::optional<QString> publishedUrl);
    QCoro::Task<void> loadScript();
    QCoro::Task<void> viewFile(int index);
    QCoro::Task<void> openProject(bool force);
    // The picture dialog of one file (also for pictures of the screen): the picture is
    // fetched with the bearer header and shown when it arrives.
    QDialog* buildPictureDialog(const QString& name, const QString& fileId);
    // "0" when empty or not a number; a negative number counts as 0.
    static int hoursFrom(const QString& text);
    // The agency's download folder for report projects: a dialog, then the system
    // picker; a choice is stored. None when cancelled.
    static QCoro::Task<std::optional<QString>> pickAgencyFolder(QWidget* context, bool first);
    // The stored folder while it exists, else asked for as a first choice.
    static QCoro::Task<std::optional<QString>> ensureAgencyFolder(QWidget* context);

private:
    QCoro::Task<void> initToken();
    QCoro::Task<QByteArray> fetchMedia(QString fileId);
    void refresh();
    void notice(const QString& text, bool error = false);
    bool agency() const;

    Json report_;
    QString status_;
    QString token_;
    bool loading_ = true;
    std::optional<QString> error_;
    bool busy_ = false;
    std::optional<QString> script_;
    bool scriptLoading_ = false;
    bool scriptFailed_ = false;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
};
