/*
 * A line edit that reports its text through a callback. value_ holds the last value the owner
 * gave, not the last text typed, and focus loss compares with it to decide whether to report.
 */
#include "app/screens/live_studio_workspace/studio_text_box.h"

#include "app/widgets/desk/zq_text.h"

StudioTextBox::StudioTextBox(const ZqColors& c, const QString& value, std::function<void(const QString&)> onChanged,
                             QWidget* parent)
    : QLineEdit(value, parent), value_(value), onChanged_(std::move(onChanged))
{
    setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:4px;padding:2px 6px;}")
                      .arg(ZqText::color(c.control).name(), ZqText::color(c.text).name(), ZqText::color(c.border).name()));
    setFixedHeight(26);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        if (onChanged_)
            onChanged_(text());
    });
}

void StudioTextBox::setValue(const QString& value)
{
    // Stored even while the focused field keeps its typed text, so leaving compares with the
    // newest value.
    value_ = value;
    if (!hasFocus() && text() != value)
        setText(value);
}

void StudioTextBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (text() != value_ && onChanged_)
        onChanged_(text());
}
