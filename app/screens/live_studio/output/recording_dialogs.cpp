/*
 * Shows the dialog after a recording is saved and the question about recordings not saved yet.
 * Both are coroutines that finish with their dialog, and the wording of the question comes from
 * two plain functions that depend only on the count.
 */
#include "app/screens/live_studio/output/recording_dialogs.h"

#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

namespace RecordingDialogs {

QCoro::Task<void> saved(QWidget* at, QString path, std::function<void(QWidget* at, QString path)> play)
{
    auto* dialog = new LiveDialog(QStringLiteral("Recording saved"));
    dialog->setObjectName(QStringLiteral("recordingSavedDialog"));
    dialog->setMessage(QStringLiteral("Your recording has been saved to your files."));
    // The dialog can outlast the widget that opened it, so Play looks at this pointer at the
    // moment of the click and does nothing if the widget is gone.
    QPointer<QWidget> opener(at);
    dialog->setActions({LiveDialog::quietAction(QStringLiteral("Done"), [dialog] { dialog->close(true); }),
                        LiveDialog::primaryAction(QStringLiteral("Play"), [opener, path, play] {
                            if (opener && play)
                                play(opener, path);
                        })});
    auto running = LiveDialog::run(at, dialog);
    // The value passed to close is not used; the caller learns only that the dialog has ended.
    co_await running;
}

QCoro::Task<bool> offerUnsaved(QWidget* at, int count)
{
    LiveDialog::ConfirmOptions options;
    options.cancelLabel = QStringLiteral("Later");
    auto asking = LiveDialog::confirm(at, offerTitle(count), offerMessage(count), QStringLiteral("Save now"), options);
    co_return co_await asking;
}

// Only exactly one gets the singular; every other count, zero included, gets the plural, and
// offerMessage splits the same way.
QString offerTitle(int count)
{
    return count == 1 ? QStringLiteral("Recording not saved yet") : QStringLiteral("Recordings not saved yet");
}

QString offerMessage(int count)
{
    if (count == 1)
        return QStringLiteral("One recording is still inside the app and not in your files yet. Save it now?");
    return QStringLiteral("%1 recordings are still inside the app and not in your files yet. Save them now?").arg(count);
}

} // namespace RecordingDialogs
