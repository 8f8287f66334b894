#pragma once

#include <QIcon>

class QColor;
class QPainter;
class QRectF;

// An icon of the desk kit: one of the kit's drawn glyphs, or a caller's QIcon, always
// drawn in one colour (the caller's picture is used as a mask). A default ZqIcon is "no
// icon".
class ZqIcon {
public:
    enum class Glyph {
        none,
        chevronRight,
        chevronDown,
        chevronUp,
        close,
        check,
        copy,
        errorOutline,
        infoOutline,
        warning,
        eyedropper,
        add,
        remove,
        edit,
        trash,
        play,
        stop,
        record,
        mic,
        camera,
        image,
        text,
        layers,
        settings,
        eye,
        lock,
        palette,
        folder,
        inbox,
        dragHandle,
        sort,
        listNumbered,
        undo,
        addImage,
        brokenImage,
        arrowUp,
        arrowDown,
        send,
        place,
        person,
        hourglass,
        timer,
        film,
        note,
        file,
        eyeOff,
        speaker,
        headset,
        group,
        voiceSettings,
        key,
        flag,
        frame,
        frameOutline,
        unlink,
        phone,
        radioCircle,
        checkCircle,
        blocked,
        sparkle,
        download,
        paste,
    };

    ZqIcon() = default;
    ZqIcon(Glyph glyph) : glyph_(glyph) {}
    ZqIcon(const QIcon& icon) : icon_(icon) {}

    bool isNull() const { return glyph_ == Glyph::none && icon_.isNull(); }
    Glyph glyph() const { return glyph_; }

    // Draws the icon centred in `box`, `size` logical pixels square, in `color`.
    void paint(QPainter& p, const QRectF& box, qreal size, const QColor& color) const;
    // The icon as a QIcon for widgets that take one (buttons, labels), drawn sharp on
    // screens up to twice the logical size.
    QIcon toIcon(int size, const QColor& color) const;

private:
    Glyph glyph_ = Glyph::none;
    QIcon icon_;
};
