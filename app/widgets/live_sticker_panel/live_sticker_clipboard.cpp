/*
 * Keeps one list of sticker copies for the running process; copying swaps in a new list and
 * pasting clones out of it, so a paste can be repeated.
 */
#include "app/widgets/live_sticker_panel/live_sticker_clipboard.h"

#include <QHash>

#include "app/models/live/live_ids.h"

namespace {

std::vector<StickerItem>& liveStickerClipboard()
{
    static std::vector<StickerItem> items;
    return items;
}

} // namespace

StickerItem LiveStickerClipboard::clone(const StickerItem& sticker, bool freshId)
{
    StickerItem copy = sticker.copyWith();
    // The hash part is printed in decimal: low bits of 0x1A2B end the id with "_6699".
    if (freshId)
        copy.id = QStringLiteral("%1_%2").arg(LiveIds::nextMicros()).arg(uint(qHash(sticker.id) & 0xFFFFu));
    return copy;
}

void LiveStickerClipboard::copy(const std::vector<StickerItem>& stickers)
{
    std::vector<StickerItem> copies;
    copies.reserve(stickers.size());
    for (const StickerItem& s : stickers)
        copies.push_back(clone(s));
    // The copies are finished before the held list is replaced; an empty input therefore empties
    // the clipboard.
    liveStickerClipboard() = std::move(copies);
}

std::vector<StickerItem> LiveStickerClipboard::paste()
{
    std::vector<StickerItem> out;
    out.reserve(liveStickerClipboard().size());
    for (const StickerItem& s : liveStickerClipboard())
        out.push_back(clone(s, true));
    return out;
}

int LiveStickerClipboard::count() { return int(liveStickerClipboard().size()); }

void LiveStickerClipboard::clearForTesting() { liveStickerClipboard().clear(); }
