#pragma once
// A small dialog that asks for one number: a title, a field with a hint (and an optional
// suffix and help line), and Cancel and a confirming button. The confirming button reads
// the field through `read`; a text it refuses leaves the dialog open without a message.

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class NumberPromptDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString title;
        QString text;      // the field's first text
        QString hint;
        QString suffix;    // shown after the field ("ms"), or none
        QString help;      // a line under the field, or none
        QString confirm = QStringLiteral("OK");
        bool enterConfirms = false;
        std::function<std::optional<double>(const QString&)> read;
    };

    explicit NumberPromptDialog(Setup setup, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* confirmButton() const { return confirm_; }
    // The accepted value once the dialog closed with the confirming button.
    std::optional<double> value() const { return value_; }
    // What the confirming button does.
    void tryConfirm();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Setup setup_;
    QLineEdit* field_;
    QPushButton* confirm_;
    std::optional<double> value_;
};
