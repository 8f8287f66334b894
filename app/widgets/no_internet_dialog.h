#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QString>

class QPushButton;

// Tells the user that a connection is needed; true when they chose to try again.
QCoro::Task<bool> showNoInternetDialog(QWidget* context, QString message,
                                       QString retryLabel = QStringLiteral("Try again"));

class NoInternetDialog : public QDialog {
    Q_OBJECT
public:
    NoInternetDialog(const QString& message, const QString& retryLabel, QWidget* parent = nullptr);
    QPushButton* retryButton() const { return retry_; }
    QPushButton* closeButton() const { return close_; }
    static QString standardSentence();

private:
    QPushButton* retry_;
    QPushButton* close_;
};
