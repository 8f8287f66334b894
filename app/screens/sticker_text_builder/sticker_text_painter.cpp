/*
 * Draws the text sticker, for the screen and for the saved picture, through the one function
 * paint(). It fills the canvas background, lays the text out as glyph outlines, draws the optional
 * box behind it and then lays a separate image with the text and its effects on top. Two units run
 * through the code: scale is drawn pixels per canvas pixel, and dpr is device pixels per drawn
 * pixel. render() uses 1 for scale at the canvas's own size, while renderAsDrawn() repeats an
 * on-screen size at a higher or lower resolution.
 */
#include "app/screens/sticker_text_builder/sticker_text_painter.h"

#include <QFont>
#include <QGlyphRun>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "app/screens/sticker_text_builder/sticker_builder_state.h"
#include "app/services/font_service.h"
#include "app/services/text_renderer.h"

namespace {

constexpr double kBuilderFieldInset = 6; // screen pixels above and below the field

QColor builderArgb(std::uint32_t v) { return QColor::fromRgba(v); }

// The family the toolkit knows for a registered name (a face registers under the
// family of its own name table).
QFont builderFont(const StickerBuilderState& st, double scale)
{
    QFont font;
    // A name the font service does not know is passed on as it is, and Qt then chooses a match.
    const std::optional<FontFace> face = FontService::face(st.fontFamily);
    font.setFamilies({face ? face->qtFamily : st.fontFamily});
    // The size is limited after scaling: 140 at scale 0.5 gives 70 pixels, and 10 at scale 0.4
    // gives 4, raised to 6. The same text can therefore wrap differently at another scale once a
    // limit is reached.
    font.setPixelSize(std::max(1, int(std::lround(std::clamp(st.fontSize * scale, 6.0, 200.0)))));
    font.setWeight(st.isBold ? QFont::Bold : QFont::Normal);
    font.setItalic(st.isItalic);
    if (st.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, st.letterSpacing * scale);
    return font;
}

struct BuilderLayout {
    // The outlines, the field and the caret share the canvas's coordinates, in drawn pixels, with
    // the field's offset already added.
    QPainterPath glyphs;
    QRectF field;
    QPointF caretTop;
    double caretHeight = 0;
    bool rtl = false;
};

BuilderLayout builderLayOut(const StickerBuilderState& st, QSizeF size, double scale)
{
    BuilderLayout out;
    const double pad = st.effectPad() * scale;
    // An 800 wide canvas at scale 1 with no effects leaves 800 - 2 * 8 = 784. The lower limit of 1
    // keeps a line width above zero when the effects use up a small canvas.
    const double width = std::max(1.0, size.width() - 2 * pad);
    QString text = st.text;
    // QTextLayout breaks lines at the Unicode line separator, not at a newline. One character
    // replaces one, so positions in the text stay the same for the caret below.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    out.rtl = TextRenderer::containsRtl(st.text);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(out.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // Left and right are meant on screen: they do not swap for right-to-left text.
    Qt::Alignment align = Qt::AlignHCenter;
    if (st.textAlign == QLatin1String("left"))
        align = Qt::AlignLeft | Qt::AlignAbsolute;
    else if (st.textAlign == QLatin1String("right"))
        align = Qt::AlignRight | Qt::AlignAbsolute;
    option.setAlignment(align);
    QTextLayout layout(text, builderFont(st, scale));
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    const double fieldHeight = std::max(y, QFontMetricsF(layout.font()).height());
    // Centres the field: height 164 on a canvas of 300 starts at 68. Text taller than the canvas
    // would start above it, so the top is held at 6 and the surplus runs over the bottom edge.
    const double top = std::max(kBuilderFieldInset, (size.height() - fieldHeight) / 2);
    out.field = QRectF(pad, top, width, fieldHeight);
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            QPainterPath glyph = raw.pathForGlyph(indexes[i]);
            glyph.translate(positions[i] + out.field.topLeft());
            out.glyphs.addPath(glyph);
        }
    }
    // With the default odd-even rule, places where two glyphs overlap would become holes; the
    // winding rule keeps them filled.
    out.glyphs.setFillRule(Qt::WindingFill);
    if (layout.lineCount() > 0) {
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        // The caret stands after the last character, on the last line.
        out.caretTop = out.field.topLeft() + QPointF(last.cursorToX(int(text.size())), last.y());
        out.caretHeight = last.height();
    } else {
        const double x = align & Qt::AlignLeft ? 0 : (align & Qt::AlignRight ? width : width / 2);
        out.caretTop = out.field.topLeft() + QPointF(x, 0);
        out.caretHeight = fieldHeight;
    }
    return out;
}

// The text and its effects on a layer of their own, so a gradient can replace their
// colour without touching the background.
// `dpr` device pixels per drawn pixel: a capture at a higher ratio stays sharp.
QImage builderTextLayer(const StickerBuilderState& st, const BuilderLayout& lay, QSize size, double scale, double dpr)
{
    // A layer of 400 x 150 at dpr 2 has 800 x 300 real pixels. With the ratio set on the image,
    // the painting code keeps using drawn coordinates.
    const QSize device(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    QImage layer(device, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (st.shadowEnabled) {
        QImage shadow(device, QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(dpr);
        shadow.fill(Qt::transparent);
        {
            // The inner block ends this painter before boxBlur() works on the image's pixels
            // directly.
            QPainter sp(&shadow);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.setPen(Qt::NoPen);
            sp.setBrush(builderArgb(st.shadowColor));
            sp.translate(st.shadowOffsetX * scale, st.shadowOffsetY * scale);
            sp.drawPath(lay.glyphs);
        }
        // The blur counts real pixels, hence both factors: a blur of 6 at scale 0.5 and dpr 2 is a
        // radius of 6.
        StickerTextPainter::boxBlur(shadow, int(std::lround(st.shadowBlur * scale * dpr)));
        p.drawImage(0, 0, shadow);
    }
    if (st.is3D) {
        p.setBrush(builderArgb(st.threeDColor));
        // Each copy lies one canvas pixel further right and down than the one after it; the
        // letters' face at offset 0 is drawn last, on top.
        for (int i = st.threeDLayers(); i >= 1; --i)
            p.drawPath(lay.glyphs.translated(i * scale, i * scale));
    }
    if (st.outlineEnabled) {
        // The stroke lies under the fill, so the outline shows its full width outside.
        QPainterPathStroker stroker;
        // The stroke is centred on the glyph's edge, so half of it falls inside. An outline of 3
        // needs a stroke of 6 to show 3 outside.
        stroker.setWidth(2 * st.outlineWidth * scale);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        p.setBrush(builderArgb(st.outlineColor));
        p.drawPath(stroker.createStroke(lay.glyphs));
    }
    p.setBrush(builderArgb(st.textColor));
    p.drawPath(lay.glyphs);
    if (st.gradientEnabled) {
        QLinearGradient g(lay.field.topLeft(), lay.field.bottomLeft());
        g.setColorAt(0, builderArgb(st.gradientTopColor));
        g.setColorAt(1, builderArgb(st.gradientBottomColor));
        // SourceIn takes the colour from the gradient and weights it by the alpha already in the
        // layer, so empty pixels stay empty. Shadow, extrusion and outline are in the same layer
        // and are recoloured along with the letters.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(layer.rect(), g);
    }
    return layer;
}

// One box pass along rows (horizontal) or columns, running sums per channel.
void builderBoxPass(QImage& img, int r, bool horizontal)
{
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w, len = horizontal ? w : h;
    // Holds the line's original values, since the results are written into the image while the
    // window still needs earlier pixels.
    std::vector<std::array<int, 4>> src(static_cast<size_t>(len));
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> QRgb* {
            return horizontal ? reinterpret_cast<QRgb*>(img.scanLine(l)) + i : reinterpret_cast<QRgb*>(img.scanLine(i)) + l;
        };
        for (int i = 0; i < len; ++i) {
            const QRgb v = *at(i);
            src[size_t(i)] = {qAlpha(v), qRed(v), qGreen(v), qBlue(v)};
        }
        std::array<int, 4> sum{0, 0, 0, 0};
        // Pixels beyond the ends count as clear but the divisor stays the full window, so edges
        // fade out. With r = 1, the alphas 0, 255, 0 become 85, 85, 85.
        const int window = 2 * r + 1;
        for (int i = -r; i <= r; ++i)
            if (i >= 0 && i < len)
                for (int c = 0; c < 4; ++c)
                    sum[size_t(c)] += src[size_t(i)][size_t(c)];
        for (int i = 0; i < len; ++i) {
            *at(i) = qRgba(sum[1] / window, sum[2] / window, sum[3] / window, sum[0] / window);
            // Moving on by one pixel drops one value and adds one, so the cost per pixel does not
            // grow with the radius.
            const int out = i - r, in = i + r + 1;
            for (int c = 0; c < 4; ++c) {
                if (out >= 0)
                    sum[size_t(c)] -= src[size_t(out)][size_t(c)];
                if (in < len)
                    sum[size_t(c)] += src[size_t(in)][size_t(c)];
            }
        }
    }
}

} // namespace

void StickerTextPainter::boxBlur(QImage& image, int radius)
{
    if (radius < 1 || image.isNull())
        return;
    // The passes read 32-bit pixels in place. Premultiplied colours can be averaged channel by
    // channel without clear pixels darkening the edge.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of a third of the radius come close to a Gaussian.
    const int r = std::max(1, radius / 3);
    // A radius of 12 gives r = 4, and three passes together reach 12 pixels; radii 1 and 2 both
    // use r = 1.
    for (int pass = 0; pass < 3; ++pass) {
        builderBoxPass(image, r, true);
        builderBoxPass(image, r, false);
    }
}

std::pair<QPointF, QPointF> StickerTextPainter::gradientPoints(const QString& direction, QSizeF size)
{
    const double w = size.width(), h = size.height();
    if (direction == QLatin1String("horizontal"))
        return {{0, h / 2}, {w, h / 2}};
    if (direction == QLatin1String("diagonal"))
        return {{0, 0}, {w, h}};
    // Vertical is also the answer for an unknown direction. For 800 x 300 it runs from (400, 0) to
    // (400, 300).
    return {{w / 2, 0}, {w / 2, h}};
}

StickerTextPainter::Drawn StickerTextPainter::paint(QPainter& p, const StickerBuilderState& st, QSizeF size, double scale)
{
    const QRectF area(QPointF(0, 0), size);
    switch (st.canvasMode()) {
    case StickerBuilderState::CanvasMode::gradient: {
        const auto [from, to] = gradientPoints(st.canvasBgGradientDir, size);
        QLinearGradient g(from, to);
        g.setColorAt(0, builderArgb(st.canvasBgColor));
        g.setColorAt(1, builderArgb(st.canvasBgColor2));
        p.fillRect(area, g);
        break;
    }
    case StickerBuilderState::CanvasMode::solid:
        p.fillRect(area, builderArgb(st.canvasBgColor));
        break;
    case StickerBuilderState::CanvasMode::none:
        break;
    }
    // The layout is made for empty text too, because the returned field and caret are needed
    // before anything is typed.
    const BuilderLayout lay = builderLayOut(st, size, scale);
    if (st.bgEnabled && !st.text.isEmpty()) {
        const double padding = st.bgPadding * scale;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(builderArgb(st.bgColor));
        // The box follows the field's full width, not the letters. effectPad() already includes
        // the padding: with 8, the field runs from 16 to 784 on an 800 canvas and the box from 8
        // to 792.
        p.drawRoundedRect(lay.field.adjusted(-padding, -padding, padding, padding), st.bgRadius * scale, st.bgRadius * scale);
        p.restore();
    }
    if (!st.text.isEmpty()) {
        const QSize pixels(int(std::ceil(size.width())), int(std::ceil(size.height())));
        // The layer takes the target's own ratio, so its pixels match those of the screen or of
        // the captured image.
        const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        p.drawImage(QPointF(0, 0), builderTextLayer(st, lay, pixels, scale, dpr));
    }
    return {lay.field, lay.caretTop, lay.caretHeight, lay.rtl};
}

QImage StickerTextPainter::render(const StickerBuilderState& st)
{
    QImage image(std::max(1, st.stickerCanvasW), std::max(1, st.stickerCanvasH), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, st, QSizeF(image.size()), 1.0);
    p.end();
    return image;
}

QImage StickerTextPainter::renderAsDrawn(const StickerBuilderState& st, QSizeF drawn, double ratio)
{
    // Drawn at 400 x 150 with ratio 2, the image gets 800 x 300 pixels.
    const QSize pixels(std::max(1, int(std::lround(drawn.width() * ratio))), std::max(1, int(std::lround(drawn.height() * ratio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The layout uses the on-screen size, so lines break as they do on the canvas, and the image's
    // ratio only adds detail. For 400 drawn on a canvas of 800 the scale is 0.5: font size 140 is
    // laid out at 70 and fills 140 real pixels at ratio 2.
    paint(p, st, drawn, drawn.width() / std::max(1, st.stickerCanvasW));
    p.end();
    return image;
}
