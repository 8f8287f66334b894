#pragma once
// The reporter's script: a free text a reporter writes for the agency that travels with
// the project. Reporters edit it ("Script", "Save"); anyone else reads it ("Reporter
// Script", "Close"). A saved text is trimmed; an empty one removes the script.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

#include "app/widgets/editor_dialog.h"

class EditorScreen;
class QPlainTextEdit;

class ReporterScriptDialog : public EditorDialog {
    Q_OBJECT
public:
    enum Result { kCancel = 0, kSave = 1 };

    ReporterScriptDialog(QWidget* context, bool editable, const QString& script);

    QPlainTextEdit* field() const { return field_; }
    bool editable() const { return editable_; }

    // The stored form of what was typed: trimmed, none when empty.
    static std::optional<QString> storedForm(const QString& typed);
    // Opens the dialog for the signed-in user and stores a saved text.
    static QCoro::Task<void> edit(EditorScreen& screen);

private:
    QPlainTextEdit* field_ = nullptr;
    bool editable_ = false;
};
