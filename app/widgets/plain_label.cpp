#include "app/widgets/plain_label.h"

#include <QLabel>

QLabel* plainLabel(const QString& text, QWidget* parent, const QString& style, const QString& name)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}
