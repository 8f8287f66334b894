#pragma once
// Stickers copied in the sticker panel, held inside the running application (never the
// system clipboard, never on disk) so they can be pasted on another step or project.

#include <QString>

#include <set>
#include <vector>

#include "app/models/sticker_item.h"

class StickerClipboard {
public:
    // Replaces the held stickers with copies taken through their stored form, so later
    // edits of the originals do not reach the clipboard.
    static void copy(const std::vector<StickerItem>& stickers);
    // Fresh copies of the held stickers, in order, each with a new id that is not in
    // `usedIds` nor given to an earlier copy. The held stickers stay for another paste.
    static std::vector<StickerItem> paste(const std::set<QString>& usedIds);
    static int count();
    static bool isEmpty() { return count() == 0; }
    static void clearForTesting();

    // A new sticker id: the current time in milliseconds, stepped past every id in
    // `usedIds` (two adds in one millisecond, or a paste right after an add, would
    // otherwise share one, and ids key the canvas layers). The id is added to `usedIds`.
    static QString freshId(std::set<QString>& usedIds);
};
