#pragma once

class QColor;
class QFont;
class QLineEdit;

// The editor inside a kit control that draws its own frame (the number fields, the kit's
// text field). It takes none of the app's form-field look: that look's 12 px padding and
// outline leave a 24 px field no line at all, and its digits drew as a row of dots. It
// keeps the font's size and weight and the colours.
class ZqInnerEdit {
public:
    static void apply(QLineEdit* edit, const QFont& font, const QColor& text, const QColor& selection);
};
