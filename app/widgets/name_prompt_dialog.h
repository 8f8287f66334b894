#pragma once
// A small dialog that asks for a name: a title, one outlined field holding the current
// name, and "Cancel" and "Save". Enter confirms only when the caller asks for it.

#include <qcoro/qcorofwd.h>

#include <QDialog>

#include <optional>

class QLineEdit;
class QPushButton;

class NamePromptDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString title;
        QString text;
        QString hint;
        int maxLength = 0; // 0: no limit
        bool enterConfirms = false;
    };

    explicit NamePromptDialog(Setup setup, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* saveButton() const { return save_; }

    // Shows the dialog and completes with the field's text as typed when "Save" (or an
    // allowed Enter) closed it; none for "Cancel" or any other close.
    static QCoro::Task<std::optional<QString>> ask(QWidget* parent, Setup setup);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Setup setup_;
    QLineEdit* field_;
    QPushButton* save_;
};
