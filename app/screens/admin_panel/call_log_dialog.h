#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>

// Asked once a call to a user has started: who was called (name, number and, when
// known, e-mail) and whether to save a follow-up for it. "Add Follow-up" answers true;
// "Skip" and any other way of closing answer false.
class CallLogDialog : public QDialog {
    Q_OBJECT
public:
    CallLogDialog(QWidget* parent, const QString& name, const QString& email, const QString& phone);

    static QCoro::Task<bool> ask(QWidget* parent, QString name, QString email, QString phone);
};
