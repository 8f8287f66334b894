#pragma once
// Sends a raw report - a title, photos and videos at full quality, a typed script - to
// the agency's cloud drive (a reporter) or the user's own, and logs it with the backend;
// with a report record it continues that report. It closes with the result true after a
// run that finished or was cancelled; the back action asks first while uploading.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDateTime;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class RawReportSendRun;

class RawReportUploadScreen : public QWidget {
    Q_OBJECT
public:
    explicit RawReportUploadScreen(const nlohmann::ordered_json* existing = nullptr, QWidget* parent = nullptr);
    ~RawReportUploadScreen() override;
    // The clock of default titles and folder dates (null: the wall clock).
    static void setClockForTesting(std::function<QDateTime()> now);

    const RawReportSendRun& run() const { return *run_; }
    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* scriptField() const { return script_; }

    QCoro::Task<void> addVisuals();
    void removeFile(int index);
    QCoro::Task<void> send();
    void confirmCancel();
    void back();
    // The last result the screen closed with (also when no navigator holds it).
    std::optional<bool> closedWith() const { return closedWith_; }

signals:
    void closed(bool result);

private:
    void refresh();
    void close(bool result);
    void notice(const QString& text, bool error);
    QWidget* buildGrid();
    QWidget* buildOverlay();

    std::shared_ptr<RawReportSendRun> run_;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* script_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* note_ = nullptr;
    QVBoxLayout* gridHost_ = nullptr;
    QWidget* grid_ = nullptr;
    QPushButton* add_ = nullptr;
    QWidget* scriptProblem_ = nullptr;
    QPushButton* send_ = nullptr;
    QWidget* overlay_ = nullptr;
    std::optional<bool> closedWith_;
};
