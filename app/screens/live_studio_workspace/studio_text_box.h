#pragma once
// The text field of the studio workspace (its name in the top bar, names in the panels).
// Enter always reports; leaving the field reports a changed text. Callers trim.

#include "app/config/zq_colors.h"

#include <QLineEdit>

#include <functional>

class StudioTextBox : public QLineEdit {
    Q_OBJECT
public:
    StudioTextBox(const ZqColors& colors, const QString& value, std::function<void(const QString&)> onChanged,
                  QWidget* parent = nullptr);

    // A rebuild: the text follows the value unless the field has the keyboard focus.
    void setValue(const QString& value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString value_;
    std::function<void(const QString&)> onChanged_;
};
