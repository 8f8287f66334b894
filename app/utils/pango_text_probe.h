#pragma once

#include <QString>

// How the native text layer (Pango over fontconfig) lays out one line: the family it
// really used for the first run and the logical width in pixels. Used to check that the
// toolkit's measures and the export's agree.
struct PangoTextRun {
    QString family;
    double width = 0;
};

PangoTextRun pangoTextRun(const QString& family, const QString& text, int pixelSize);
