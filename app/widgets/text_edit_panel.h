#pragma once
// The text panel of one text input, in its least form: a text field whose lines are the
// input's text items. It edits the input in place and reports every change; it keeps
// the input's committed text (the items joined by line breaks) and its idle-resume flag
// (set while the field is blank and the input still holds items).

#include <QWidget>

#include <functional>

class QPlainTextEdit;
class TemplateInput;

class TextEditPanel : public QWidget {
    Q_OBJECT
public:
    TextEditPanel(TemplateInput& input, std::function<void()> onChanged, std::function<void()> onClose,
                  QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return field_; }
    // The texts of all items joined by line breaks; empty without items.
    static QString committedText(const TemplateInput& input);
    // Applies the field's text to the input (items, edit text, idle-resume flag).
    static void applyFieldText(TemplateInput& input, const QString& text);

private:
    TemplateInput& input_;
    QPlainTextEdit* field_;
    std::function<void()> onChanged_;
};
