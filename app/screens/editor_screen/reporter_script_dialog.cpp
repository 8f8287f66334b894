/*
 * Shows the project's script in a text dialog, either for writing or for reading, and stores a
 * saved text in the project. edit drives it: the user's role picks the mode, the text is picked up
 * when the dialog finishes, and after the wait it is stored if the user could edit, chose Save and
 * the screen is still there. storedForm decides what an empty text becomes.
 */
#include "app/screens/editor_screen/reporter_script_dialog.h"

#include <qcoro/qcorotask.h>

#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/services/user_roles.h"

// The one flag picks title, hint, read-only state and buttons, so the two modes cannot be mixed.
ReporterScriptDialog::ReporterScriptDialog(QWidget* context, bool editable, const QString& script)
    : EditorDialog(context, QStringLiteral("reporterScriptDialog"),
                   editable ? QStringLiteral("Script") : QStringLiteral("Reporter Script")),
      editable_(editable)
{
    setFixedWidth(420);
    addText(editable ? QStringLiteral("Write the script or a note for your agency. It is sent along with this project.")
                     : QStringLiteral("Script and notes from the reporter."));
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("reporterScriptField"));
    field_->setPlainText(script);
    field_->setReadOnly(!editable);
    if (editable)
        field_->setPlaceholderText(QStringLiteral("Type your script here…"));
    // From 5 to 12 lines high.
    const int line = QFontMetrics(field_->font()).lineSpacing();
    // The extra 16 pixels leave room for the padding and border set below. With a line spacing of
    // 18 the field is 106 to 232 pixels high.
    field_->setMinimumHeight(line * 5 + 16);
    field_->setMaximumHeight(line * 12 + 16);
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid palette(mid); border-radius: 6px; padding: 6px; }"));
    content()->addWidget(field_);
    if (editable) {
        addButton(QStringLiteral("Cancel"), kCancel);
        addButton(QStringLiteral("Save"), kSave, true);
        field_->setFocus();
    } else {
        // Close answers kCancel, so the reading mode has no button that leads to a save.
        addButton(QStringLiteral("Close"), kCancel, true);
    }
}

std::optional<QString> ReporterScriptDialog::storedForm(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    // Text made of blanks alone counts as empty; "  Hi \n" is stored as "Hi".
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QCoro::Task<void> ReporterScriptDialog::edit(EditorScreen& screen)
{
    // The screen can be destroyed while the dialog is open, and a plain reference would not show
    // that.
    QPointer<EditorScreen> self(&screen);
    const bool reporter = EditorSeams::current().userRoles().userType() == QLatin1String("reporter");
    QPointer<ReporterScriptDialog> dialog =
        new ReporterScriptDialog(&screen, reporter, screen.project().reporterScript.value_or(QString()));
    QString typed;
    // The text is read on finishing, whatever the answer, because the dialog may be gone once the
    // wait is over. The answer is checked afterwards.
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(), [&typed, dialog] {
        if (dialog)
            typed = dialog->field()->toPlainText();
    });
    auto shown = EditorDialog::run(QPointer<EditorDialog>(dialog.data()));
    const int answer = co_await shown;
    // self is tested before mounted() because the reference must not be used once the screen is
    // destroyed.
    if (!reporter || answer != kSave || !self || !screen.mounted())
        co_return;
    // The project is changed first, so the rebuild and the scheduled save come after the new text
    // is in place.
    screen.project().reporterScript = storedForm(typed);
    screen.rebuild();
    screen.scheduleAutoSave();
}
