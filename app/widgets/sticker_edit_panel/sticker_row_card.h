#pragma once
// One sticker's row in a sticker list: its 48 x 48 picture, title and effects line, the
// move arrows, "Preview animation" (only with an animation), edit or replace, copy,
// settings and delete. A click on the row that no button takes toggles the selection.
// The step's panel and the live scene's panel both list their stickers with it.

#include <QColor>
#include <QPixmap>
#include <QString>

#include <functional>

class QWidget;
struct StickerItem;

class StickerRowCard {
public:
    struct Actions {
        std::function<void(int step)> move; // -1 up, +1 down
        std::function<void()> preview;
        std::function<void()> edit;         // the text builder, or a new picture
        std::function<void()> copy;
        std::function<void()> toggle;       // the settings button and a click on the row
        std::function<void()> remove;
        QString copyTip = QStringLiteral("Copy");
        bool settingsBeforeCopy = false; // the live studio's order
    };
    // The card's colours. The step's panel keeps the app's own; the live panel gives the
    // desk's, so that its rows follow the studio's appearance on the desk they sit on.
    // An invalid button ink leaves the buttons their inherited ink.
    struct Look {
        QColor ground, selectedGround, selectedEdge, ink, subInk, buttonInk, lit, danger;
        static Look ofApp();
    };
    // Row `index` of `count` (the first has no up arrow enabled, the last no down arrow).
    static QWidget* build(const StickerItem& sticker, int index, int count, bool selected, Actions actions,
                          QWidget* parent, const Look& look = Look::ofApp());

    // The image cropped to fill, the text's first letter on a tint of its colour, or a
    // generic picture mark for an image whose file is gone.
    static QPixmap thumbnail(const StickerItem& sticker);
    // "Image", the file name, or the text cut to 30 characters and "...".
    static QString title(const StickerItem& sticker);
    // "Image sticker", or the effects joined by " + " ("Plain text" without any), then
    // " · One-time" or " · Loop".
    static QString subtitle(const StickerItem& sticker);
    static constexpr int kThumbSide = 48;
    static constexpr int kRowButtonSide = 26;
    static constexpr int kTitleChars = 30;
};
