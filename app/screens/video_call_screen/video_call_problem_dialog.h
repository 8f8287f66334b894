#pragma once
// The call screen's failure dialog: an icon in the error colour, a title, the message and,
// when the service kept a short note of the last server failure, a details section that
// starts closed. It cannot be dismissed by clicking beside it; "Try again" accepts.

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

class VideoCallProblemDialog : public QDialog {
    Q_OBJECT
public:
    VideoCallProblemDialog(const QString& icon, const QString& title, const QString& message,
                           const std::optional<QString>& details, QWidget* parent = nullptr);

    QPushButton* detailsButton() const { return detailsButton_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* closeButton() const { return close_; }
    bool detailsOpen() const { return detailsOpen_; }
    void setDetailsOpen(bool open);

private:
    void copyDetails();

    QPushButton* detailsButton_ = nullptr;
    QWidget* detailsPanel_ = nullptr;
    QString details_;
    bool detailsOpen_ = false;
    QPushButton* retry_;
    QPushButton* close_;
};
