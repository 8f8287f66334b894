/*
 * Asks the yes/no question through ConfirmDialog, or through a replacement function once one has
 * been installed, and hands the answer back to the awaiting coroutine.
 */
#include "app/screens/admin_content/admin_confirm.h"

#include "app/widgets/confirm_dialog.h"

#include <qcoro/qcorotask.h>

namespace {
AdminConfirm::Asker& adminConfirmSeam()
{
    // Starts out empty, which tests false, so the real dialog is used until setForTesting fills
    // it; an empty Asker switches back.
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
    auto asking = ask(parent, std::move(title), std::move(text), std::move(confirmLabel),
                      destructive ? ConfirmDialog::Tone::danger : ConfirmDialog::Tone::plain);
    co_return co_await asking;
}

QCoro::Task<bool> AdminConfirm::ask(QWidget* parent, QString title, QString text, QString confirmLabel,
                                    ConfirmDialog::Tone tone, QString iconName)
{
    if (adminConfirmSeam()) {
        // The replacement sees a bool, not the tone: danger arrives as true, every other tone as
        // false.
        auto asking = adminConfirmSeam()(parent, title, text, confirmLabel, tone == ConfirmDialog::Tone::danger);
        co_return co_await asking;
    }
    auto asking = ConfirmDialog::ask(parent, title, text, QStringLiteral("Cancel"), confirmLabel, tone, iconName);
    co_return co_await asking;
}
