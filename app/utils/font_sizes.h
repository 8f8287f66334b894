#pragma once
// Sizes relative to a widget's font, whichever unit it was sized in. The application's
// font is sized in pixels, and such a font answers -1 for its point size: scaling that
// number asks for a negative size, which the toolkit refuses with a warning and leaves
// the text at the size it had.

#include <QFont>

class FontSizes {
public:
    // `font` at `factor` times its size, in the unit it was sized in (at least 1).
    static QFont scaled(QFont font, qreal factor);
    // `font` larger by `points` (pixels at the toolkit's 96 dpi reference for a font
    // sized in pixels).
    static QFont grown(QFont font, qreal points);
};
