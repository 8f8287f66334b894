#pragma once
// Stickers copied in a live sticker panel: one list for the whole running application
// (every scene, both orientations), held in memory only and apart from the step
// editor's sticker clipboard, so a copy in one never pastes in the other.

#include <QString>

#include <vector>

#include "app/models/sticker_item.h"

class LiveStickerClipboard {
public:
    // Replaces the held stickers with copies that keep their ids.
    static void copy(const std::vector<StickerItem>& stickers);
    // Copies of the held stickers, in order, each with a fresh id; the held ones stay.
    static std::vector<StickerItem> paste();
    static int count();
    static void clearForTesting();

    // A copy through the sticker's stored form (what it leaves out returns to the
    // defaults). With `freshId` the copy's id is "<µs>_<h>": a clock that never gives
    // the same microsecond twice, and the low 16 bits of the old id's hash.
    static StickerItem clone(const StickerItem& sticker, bool freshId = false);
};
