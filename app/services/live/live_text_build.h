#pragma once
// What the live engine needs of one text box: the lines it shows, one signature per
// line and the text style at output resolution. Pure functions over the box; the
// studio's text renderer waits for the font and then calls `build`.

#include "app/models/json_read.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct LiveText;
struct LiveFontSource;

class LiveTextBuild {
public:
    // The single line of a picture box and of an empty table cell: a zero-width space, so
    // the engine still draws the plate and the fill.
    static const QString kBlankLine;

    // The fill part of the style: exactly {"fillMode": 0} without a fill.
    static Json fillStyle(const LiveText& text);
    // The lines the engine is to show; `draft` is what is being typed into the box.
    static QStringList previewLines(const LiveText& text, const QString& draft = {});
    // The font size in px at which the first three characters of the first line fill
    // `boxHeightPx` in height, laid out with `fontFile` (the face the engine draws).
    static double autoFontPx(const LiveText& text, const QStringList& lines, double boxHeightPx, int outH,
                             const QString& fontFile);
    // A number as it stands in a signature: the shortest text that reads back the same.
    static QString sigNumber(double value);
    // The file behind a font reference ("file:" or "asset:"); empty for none.
    static QString fontFile(const LiveFontSource& source);

    // Builds the box's engine lines, signatures and style for an output of outW × outH.
    // A single-line auto-sized box gets its size fitted to the box first (written back
    // into sizeFrac); the fitted size in px is answered then.
    static std::optional<double> build(LiveText& text, const LiveFontSource& font, int outW, int outH,
                                       const QString& draft = {});

    // The locked texts a frame scene receives from its template's text list: full records
    // under "full", else the compact form. Anything that is not a list gives none.
    static std::vector<LiveText> lockedTextsFrom(const Json& texts);
};
