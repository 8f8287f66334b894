#pragma once

#include <QColor>
#include <QString>

// The colour texts stored with text styles ("red", "rgba(255,0,0,0.5)", "#80ff0000")
// and back. The alpha is kept as read, even outside 0..1, so a stored text round-trips;
// it is clamped only where the colour is drawn (toQColor).
struct ParsedColor {
    double red = 0;   // 0..1 (fraction of 255)
    double green = 0;
    double blue = 0;
    double alpha = 0; // as read; 0..1 for every text but "rgba(...)"

    // 0xAARRGGBB with the alpha clamped to 0..1.
    quint32 argb() const;
    QColor toQColor() const;
    static ParsedColor fromArgb(quint32 argb);
    bool operator==(const ParsedColor&) const = default;
};

class ColorParser {
public:
    // Never fails: every text it cannot read gives transparent.
    static ParsedColor parse(const QString& text);
    // "rgba(R,G,B,A.AA)".
    static QString toRgbaString(const ParsedColor& colour);
};
