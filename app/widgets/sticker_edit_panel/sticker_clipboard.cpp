/*
 * Keeps one process-wide list of copied stickers that copy() replaces and paste() duplicates with
 * new ids. Both pass each sticker through copyWith(), so what is held is never handed out itself.
 */
#include "app/widgets/sticker_edit_panel/sticker_clipboard.h"

#include <QDateTime>

namespace {

std::vector<StickerItem>& heldStickers()
{
    static std::vector<StickerItem> items;
    return items;
}

} // namespace

void StickerClipboard::copy(const std::vector<StickerItem>& stickers)
{
    std::vector<StickerItem> copies;
    copies.reserve(stickers.size());
    for (const StickerItem& s : stickers)
        copies.push_back(s.copyWith());
    heldStickers() = std::move(copies);
}

std::vector<StickerItem> StickerClipboard::paste(const std::set<QString>& usedIds)
{
    // freshId() adds each id it gives to this local set, so the next copy steps past it and the
    // caller's set stays unchanged.
    std::set<QString> taken = usedIds;
    std::vector<StickerItem> out;
    out.reserve(heldStickers().size());
    for (const StickerItem& s : heldStickers()) {
        StickerItem copy = s.copyWith();
        copy.id = freshId(taken);
        out.push_back(std::move(copy));
    }
    return out;
}

int StickerClipboard::count() { return int(heldStickers().size()); }

void StickerClipboard::clearForTesting() { heldStickers().clear(); }

QString StickerClipboard::freshId(std::set<QString>& usedIds)
{
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // With 1000 and 1001 taken at time 1000, the result is 1002.
    while (usedIds.count(QString::number(ms)))
        ++ms;
    QString id = QString::number(ms);
    usedIds.insert(id);
    return id;
}
