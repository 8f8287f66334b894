#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace testsupport {

// The visible labels under `root` that are too small for their text at their width
// (a wrapped paragraph cut at the top and bottom, a one-line text cut at its end).
inline QStringList cutLabels(QWidget* root)
{
    QStringList cut;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty())
            continue;
        const QSize hint = label->sizeHint();
        const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : hint.height();
        if (label->height() < needed || (!label->wordWrap() && label->width() < hint.width()))
            cut << label->text();
    }
    return cut;
}

} // namespace testsupport
