#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

class QWidget;

// A modal question with two choices: completes with true only when the confirming
// button was pressed (closing the dialog any other way is a no). A destructive
// confirmation shows its button in red.
class ConfirmDialog {
public:
    static QCoro::Task<bool> ask(QWidget* parent, QString title, QString text, QString cancelText, QString confirmText,
                                 bool destructive = false);
};
