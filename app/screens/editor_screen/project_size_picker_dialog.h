#pragma once
// "Choose Output Size": one row per size option (radio mark, label, a star on the
// recommended one, "<w> × <h>" under it); "Use This Size" closes with the selected
// option. Escape closes it without a choice.

#include <qcoro/qcorofwd.h>

#include <optional>
#include <vector>

#include "app/widgets/editor_dialog.h"
#include "app/screens/editor_screen/output_size_options.h"

class QPushButton;

class ProjectSizePickerDialog : public EditorDialog {
    Q_OBJECT
public:
    ProjectSizePickerDialog(QWidget* context, std::vector<ResOption> options, ResOption start);

    const ResOption& selected() const { return selected_; }
    void select(const ResOption& option);
    QPushButton* row(const QString& label) const;

    // Shows the dialog; the chosen option, or none when it was closed another way.
    static QCoro::Task<std::optional<ResOption>> ask(QWidget* context, std::vector<ResOption> options, ResOption start);

private:
    QPushButton* buildRow(const ResOption& option);
    void restyleRows();

    std::vector<ResOption> options_;
    ResOption selected_;
    std::vector<QPushButton*> rows_;
};
