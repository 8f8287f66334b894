#pragma once

#include <QString>

// The height of one line laid out the way the live engine lays out its text items:
// Pango over a private fontconfig set that holds the given font file, the family read
// from that file, weight 700. Without a file the family is looked up by name. 0 when
// nothing could be laid out.
double pangoLineHeight(const QString& fontFile, const QString& family, const QString& text, double pixelSize);
