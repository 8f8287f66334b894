#pragma once

#include <qcoro/qcorofwd.h>

#include "app/widgets/confirm_dialog.h"

#include <QString>

#include <functional>

class QWidget;

// The yes/no question of the admin content screens (deletes, clean-ups, restores); a
// test answers it in place of the user.
class AdminConfirm {
public:
    using Asker = std::function<QCoro::Task<bool>(QWidget* parent, QString title, QString text, QString confirmLabel,
                                                  bool destructive)>;
    static QCoro::Task<bool> ask(QWidget* parent, QString title, QString text, QString confirmLabel, bool destructive);
    // In a tone of its own (an orange clean-up, a green restore), with an optional icon.
    static QCoro::Task<bool> ask(QWidget* parent, QString title, QString text, QString confirmLabel,
                                 ConfirmDialog::Tone tone, QString iconName = {});
    static void setForTesting(Asker asker);
};
