/*
 * Wraps the shared text prompt so that a caller gets either a usable name or nothing.
 */
#include "app/screens/live_studio/data/data_name_prompt.h"

#include <qcoro/qcorotask.h>

#include "app/widgets/live_dialog.h"

QCoro::Task<std::optional<QString>> DataNamePrompt::ask(QWidget* panel, std::shared_ptr<bool> alive, QString title,
                                                        QString initial)
{
    auto asking = LiveDialog::prompt(panel, title, initial);
    const std::optional<QString> name = co_await asking;
    // The flag is tested first; this coroutine's own shared pointer keeps it readable after the
    // panel is gone.
    if (!*alive || !name || name->trimmed().isEmpty())
        co_return std::nullopt;
    co_return name->trimmed();
}
