#pragma once
// One row of the layers list: the element of the scene's element view it stands for (a
// reflection row holds its box's element), the row id ("box:N", "refl:N", "text:J" with
// J the position in the scene's texts, "table:<id>", "frame:0", "sticker:K",
// "background", "gfx:<graphic key>"), its icon and its label.

#include "app/models/live/elements/live_element.h"

#include <QString>

enum class PcLayerIcon {
    camera, picture, film, layers, emptyBox, drop, shape, text, table, wallpaper, sticker, paintBucket, watermark,
    clock, megaphone, subtitles
};

struct PcLayerRow {
    LiveElement element;
    QString id;
    PcLayerIcon icon = PcLayerIcon::layers;
    QString label;
    bool reflection = false;

    // The number after the row id's prefix ("box:3" → 3); -1 when there is none.
    int index() const;
    // The graphic key of a "gfx:" row; empty for other rows.
    QString graphicKey() const;
};
