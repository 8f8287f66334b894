/*
 * Creates a QLabel owned by `parent` and fixes its format to plain text, so Qt never guesses from
 * the content.
 */
#include "app/widgets/plain_label.h"

#include <QLabel>

#include "app/widgets/themed_style.h"

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& style, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, style);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}
