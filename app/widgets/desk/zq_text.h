#pragma once

#include <QColor>
#include <QFont>

struct ZqColors;
class QLabel;

// A text style of the desk kit: font (sizes in logical pixels), colour and, where it
// matters, a line height as a multiple of the font size (0: the font's own).
struct ZqTextStyle {
    QFont font;
    QColor color;
    qreal lineHeight = 0;

    // The same style at another size in logical pixels.
    ZqTextStyle sized(qreal px) const;
    ZqTextStyle colored(QColor c) const;
    // Gives `label` this font and colour and shows its text as plain text (caller text
    // with a "<" is never taken for markup).
    void applyTo(QLabel* label) const;
};

// The six text styles of the desk kit.
class ZqText {
public:
    static ZqTextStyle title(const ZqColors& c);
    static ZqTextStyle sub(const ZqColors& c);
    static ZqTextStyle label(const ZqColors& c);
    static ZqTextStyle section(const ZqColors& c);
    static ZqTextStyle body(const ZqColors& c);
    // Figures of equal width, so changing numbers do not jitter: DejaVu Sans, whose
    // default figures are tabular (the toolkit has no font-feature switch).
    static ZqTextStyle value(const ZqColors& c);

    // A font of `px` logical pixels (fractions kept) and weight 100..900.
    static QFont font(qreal px, int weight);
    // An ARGB colour, its alpha multiplied by `opacity`.
    static QColor color(quint32 argb, qreal opacity = 1.0);
    // A fill that carries white words at 4.5:1: the colour itself, or its darker tone of
    // the same hue (the dark kit's bright red carries white at 3.8:1 only).
    static QColor fillUnderWhite(quint32 argb);
    // Ink that reads at 4.5:1 on `ground`: the colour, or its tone moved off the ground.
    static QColor inkOn(quint32 argb, quint32 ground);
};
