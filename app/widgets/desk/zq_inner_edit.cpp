#include "app/widgets/desk/zq_inner_edit.h"

#include <QColor>
#include <QFont>
#include <QLineEdit>

void ZqInnerEdit::apply(QLineEdit* edit, const QFont& font, const QColor& text, const QColor& selection)
{
    edit->setFrame(false);
    // The widget's own sheet wins over the app's for every property it names, the focus
    // rule's border and padding included. The size goes in points: a style sheet reads
    // pixel sizes as whole numbers only. The weight comes from the font itself.
    edit->setStyleSheet(QStringLiteral("QLineEdit, QLineEdit:focus { background: transparent; border: none; "
                                       "border-radius: 0; margin: 0; padding: 0; color: %1; "
                                       "selection-background-color: %2; selection-color: %1; "
                                       "font-size: %3pt; }")
                            .arg(text.name(QColor::HexArgb), selection.name(QColor::HexArgb))
                            .arg(font.pointSizeF() > 0 ? font.pointSizeF() : 9.0, 0, 'f', 2));
    edit->setFont(font);
}
