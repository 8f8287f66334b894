#include "app/screens/admin_content/admin_confirm.h"

#include "app/widgets/confirm_dialog.h"

#include <qcoro/qcorotask.h>

namespace {
AdminConfirm::Asker& adminConfirmSeam()
{
    static AdminConfirm::Asker seam;
    return seam;
}
} // namespace

void AdminConfirm::setForTesting(Asker asker)
{
    adminConfirmSeam() = std::move(asker);
}

QCoro::Task<bool> AdminConfirm::ask(QWidget* parent, QString title, QString text, QString confirmLabel, bool destructive)
{
    if (adminConfirmSeam()) {
        auto asking = adminConfirmSeam()(parent, title, text, confirmLabel, destructive);
        co_return co_await asking;
    }
    auto asking = ConfirmDialog::ask(parent, title, text, QStringLiteral("Cancel"), confirmLabel, destructive);
    co_return co_await asking;
}
