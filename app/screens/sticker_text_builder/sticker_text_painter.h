#pragma once
// Draws a text sticker's canvas: the background (none, solid or a two-colour gradient)
// and the text with its background box, drop shadow, 3D extrusion, outline and
// gradient fill. One function serves the builder's on-screen canvas (at its display
// scale) and the sticker's PNG (at scale 1, exactly the canvas size, with alpha).

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;
struct StickerBuilderState;

class StickerTextPainter {
public:
    struct Drawn {
        QRectF textBox;    // the text field's box (display pixels)
        QPointF caretTop;  // where a caret after the last character starts
        double caretHeight = 0;
        bool rightToLeft = false;
    };

    // Draws into (0, 0, size) with canvas pixels multiplied by `scale`.
    static Drawn paint(QPainter& painter, const StickerBuilderState& state, QSizeF size, double scale);
    // The canvas at its own size (stickerCanvasW x stickerCanvasH), premultiplied ARGB.
    static QImage render(const StickerBuilderState& state);
    // The canvas as drawn `drawn` wide and high (its display scale, the on-screen font
    // limits), at `ratio` image pixels per drawn pixel.
    static QImage renderAsDrawn(const StickerBuilderState& state, QSizeF drawn, double ratio);
    // Start and end of the canvas gradient: "horizontal" left to right, "diagonal" top
    // left to bottom right, anything else top to bottom.
    static std::pair<QPointF, QPointF> gradientPoints(const QString& direction, QSizeF size);
    // A blur of about `radius` pixels: three box passes each way (premultiplied ARGB).
    static void boxBlur(QImage& image, int radius);
};
