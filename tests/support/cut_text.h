#pragma once

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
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

// The room a one-line field leaves its text, as the field paints it: its contents less
// the style's frame, the style sheet's border and padding, and the text margins.
inline QRect lineEditTextRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    option.features = QStyleOptionFrame::None;
    return edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
}

// The visible one-line fields under `root` that cut what they show: a line lower than
// the font's (the digits' tops and feet clipped away), or a number wider than the field
// (a number is read whole; longer words may scroll). One line per field: its text and
// object name.
inline QStringList cutFields(QWidget* root)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+([.,][0-9]+)?[%°]?$"));
    QStringList cut;
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        // Spin boxes and combo boxes size their own editors.
        if (!edit->isVisibleTo(root) || qobject_cast<QAbstractSpinBox*>(edit->parentWidget())
            || qobject_cast<QComboBox*>(edit->parentWidget()))
            continue;
        const QRect room = lineEditTextRoom(edit);
        const QFontMetrics metrics = edit->fontMetrics();
        const QString shown = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        // The field keeps 2 px of its own at each side of the text.
        const bool low = room.height() < metrics.height();
        const bool narrow = number.match(shown.trimmed()).hasMatch()
                            && room.width() - 4 < metrics.horizontalAdvance(shown);
        if (low || narrow)
            cut << QStringLiteral("%1 (%2: %3x%4 for %5x%6)")
                       .arg(shown, edit->objectName().isEmpty() ? QStringLiteral("QLineEdit") : edit->objectName())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(metrics.horizontalAdvance(shown))
                       .arg(metrics.height());
    }
    return cut;
}

// The visible buttons under `root` smaller than their own text needs with the style's
// (and style sheet's) padding: the words cut at the side, or the line cut at the top and
// bottom. A button that shows only an icon is left out.
inline QStringList cutButtons(QWidget* root)
{
    QStringList cut;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || button->text().trimmed().isEmpty())
            continue;
        const QSize hint = button->sizeHint();
        if (button->width() < hint.width() || button->height() < hint.height())
            cut << QStringLiteral("%1 (%2: %3x%4 for %5x%6)")
                       .arg(button->text(), button->objectName())
                       .arg(button->width())
                       .arg(button->height())
                       .arg(hint.width())
                       .arg(hint.height());
    }
    return cut;
}

} // namespace testsupport
