/*
 * Draws a picture, a text or both on a transparent canvas and stores the result as a PNG.
 * canvasSize() measures first, then renderImage() hands the clamped size to one of the drawing
 * functions, and render() encodes and saves what comes back. Measuring and drawing lay text out
 * through the same wmLayout() and repeat the same margins and picture width, so a change to one
 * side needs the same change on the other.
 */
#include "app/services/watermark_render_service.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QSaveFile>
#include <QTextLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// The text laid out once: its lines, centred within the widest.
struct WmTextBlock {
    // QTextLayout cannot be copied; the pointer lets the block be returned by move.
    std::unique_ptr<QTextLayout> layout;
    double width = 0;   // widest line
    double height = 0;  // all lines
};

QFont wmFontOf(const WatermarkRenderParams& p)
{
    QFont f;
    // QFont accepts only pixel sizes above 0, so a font size of 0.4, which rounds to 0, becomes 1.
    f.setPixelSize(std::max(1, int(std::lround(p.fontSize))));
    if (p.textStyle == 1) {
        f.setItalic(true);
        f.setWeight(QFont::Normal);
    } else {
        f.setWeight(QFont::Bold);
    }
    return f;
}

// Lays the text (or "M" when `text` is empty) out to `width` (no limit when not above
// 0), on at most one line unless multi-line.
WmTextBlock wmLayout(const WatermarkRenderParams& p, const QString& text, double width, bool multiline)
{
    WmTextBlock b;
    QString t = text;
    // QTextLayout breaks lines at the Unicode line separator, not at a newline character.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    b.layout = std::make_unique<QTextLayout>(t, wmFontOf(p));
    QTextOption opt;
    opt.setTextDirection(Qt::LeftToRight);
    // A word longer than the width is broken inside rather than left sticking out.
    opt.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    b.layout->setTextOption(opt);
    b.layout->beginLayout();
    double y = 0;
    for (int n = 0;; ++n) {
        if (!multiline && n >= 1)
            break;
        QTextLine line = b.layout->createLine();
        if (!line.isValid())
            break;
        // Without a limit the line is as long as it needs (no wrapping).
        line.setLineWidth(width > 0 ? width : 1e6);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // The natural width is that of the text itself; the line's own width would be the limit,
        // up to 1e6.
        b.width = std::max(b.width, line.naturalTextWidth());
    }
    b.layout->endLayout();
    b.height = y;
    // Each line centred within the block.
    for (int i = 0; i < b.layout->lineCount(); ++i) {
        // A second pass, because the widest line is known only after the first: a line of 60 in a
        // block of 100 starts at 20.
        QTextLine line = b.layout->lineAt(i);
        line.setPosition(QPointF((b.width - line.naturalTextWidth()) / 2, line.position().y()));
    }
    return b;
}

double wmMeasureTextWidthAt(const WatermarkRenderParams& p)
{
    const WmTextBlock b = wmLayout(p, p.text.isEmpty() ? QStringLiteral("M") : p.text, 0, false);
    // The 12 is the chip's margin of 6 on both sides in wmDrawStyledText(). In the other styles 6
    // leaves 3 on each side of centred text, enough for the shadow's offset of 2 or the outline's
    // reach of 1.5.
    return b.width + (p.textStyle == 0 ? 12 : 6);
}

int wmMeasureTextHeight(const WatermarkRenderParams& p, double width)
{
    // An empty text is measured as "M", so it still has the height of a line.
    const WmTextBlock b = wmLayout(p, p.text.isEmpty() ? QStringLiteral("M") : p.text, width, p.textMultiline);
    return int(std::lround(b.height + (p.textStyle == 0 ? 6 : 4)));
}

int wmPictureHeightFor(const WatermarkRenderParams& p, double x)
{
    // A size below 1 counts as unknown and gives half the width. Otherwise the proportions are
    // kept: 600 by 400 at a width of 300 gives 200.
    if (p.imageWidth < 1 || p.imageHeight < 1)
        return int(std::lround(x * 0.5));
    return int(std::lround(x * p.imageHeight / p.imageWidth));
}

// Relative luminance of an sRGB colour, from 0 for black to 1 for white, with alpha ignored.
// Channels are made linear before weighting, so the middle grey 0x808080 comes to about 0.22, not
// 0.5.
double wmLuminance(std::uint32_t argb)
{
    const auto lin = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(int((argb >> 16) & 0xFF)) + 0.7152 * lin(int((argb >> 8) & 0xFF)) + 0.0722 * lin(int(argb & 0xFF));
}

// The glyph outlines of the laid-out block with its top-left at `at`.
QPainterPath wmGlyphPath(const QTextLayout& layout, QPointF at)
{
    QPainterPath path;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const auto indexes = run.glyphIndexes();
        const auto positions = run.positions();
        // An outline is built around the glyph's own origin, so it needs both its position in the
        // layout and the block's offset.
        for (qsizetype i = 0; i < indexes.size(); ++i)
            path.addPath(font.pathForGlyph(indexes[i]).translated(at + positions[i]));
    }
    return path;
}

// The text is centred in a box that starts at `xo`, `ct` and measures `cw` by `ch`. A style
// outside 0 to 2 draws nothing.
void wmDrawStyledText(QPainter& painter, const WatermarkRenderParams& p, double cw, double ct, double ch, double xo)
{
    if (p.textStyle < 0 || p.textStyle > 2)
        return;
    const WmTextBlock b = wmLayout(p, p.text, cw > 0 ? cw : 0, p.textMultiline);
    const QColor colour = QColor::fromRgba(p.textColor);
    if (p.textStyle == 0) {
        // The inner max keeps the upper bound from falling below 0, which std::clamp does not
        // allow. A block 80 wide in a box of 200 gives a chip of 92 that starts 54 from the left
        // edge.
        const double chipW = std::clamp(b.width + 12, 0.0, std::max(cw, 0.0));
        const double chipH = std::clamp(b.height + 6, 0.0, std::max(ch, 0.0));
        const double left = xo + (cw - chipW) / 2;
        const double top = ct + (ch - chipH) / 2;
        painter.fillRect(QRectF(left, top, chipW, chipH), QColor::fromRgba(p.bgColor));
        painter.setPen(colour);
        // Half of the 12 and 6 added above, so the text sits in the middle of a chip that was not
        // cut down.
        b.layout->draw(&painter, QPointF(left + 6, top + 3));
        return;
    }
    const double x = xo + (cw - b.width) / 2;
    const double y = ct + (ch - b.height) / 2;
    if (p.textStyle == 1) {
        // The half-transparent shadow is drawn first so that the text covers it.
        painter.setPen(QColor::fromRgba(0x88000000u));
        b.layout->draw(&painter, QPointF(x + 2, y + 2));
        painter.setPen(colour);
        b.layout->draw(&painter, QPointF(x, y));
        return;
    }
    // An outline needs the glyphs as paths. The stroke of 3 is centred on their edges, and the
    // fill painted afterwards covers its inner half, leaving 1.5 visible outside.
    const QPainterPath glyphs = wmGlyphPath(*b.layout, QPointF(x, y));
    QPainterPathStroker stroker;
    stroker.setWidth(3.0);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Light text gets a black outline and dark text a white one; middle grey, at about 0.22,
    // counts as dark.
    painter.fillPath(stroker.createStroke(glyphs), wmLuminance(p.textColor) > 0.5 ? Qt::black : Qt::white);
    painter.fillPath(glyphs, colour);
}

QImage wmDecodePicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The reader opens the buffer itself and finds the format from the content.
    QImageReader reader(&buffer);
    QImage img = reader.read(); // the first frame
    if (img.isNull())
        throw std::runtime_error("Could not decode the watermark picture: " + reader.errorString().toStdString());
    return img;
}

void wmDrawPicture(QPainter& painter, const WatermarkRenderParams& p, double left, double top, double bw, double bh)
{
    // Without bytes the area stays transparent; bytes that cannot be decoded throw instead, and
    // the whole render fails.
    if (!p.imageBytes)
        return;
    const QImage img = wmDecodePicture(*p.imageBytes);
    QSizeF drawn(bw, bh);
    if (img.width() > 0 && img.height() > 0 && bh > 0) {
        const double a = double(img.width()) / img.height();
        // Fits the picture inside the box without distortion: 400 by 200 in a box of 100 by 100
        // has a = 2, above 1, so it is drawn 100 by 50 with 25 free above and below.
        drawn = a > bw / bh ? QSizeF(bw, bw / a) : QSizeF(a * bh, bh);
    }
    const QRectF target(left + (bw - drawn.width()) / 2, top + (bh - drawn.height()) / 2, drawn.width(), drawn.height());
    painter.drawImage(target, img);
}

void wmDrawHorizontalCombo(QPainter& painter, const WatermarkRenderParams& p, double w, double h, double b)
{
    const double pic = p.imageWidth >= 1 && p.imageHeight >= 1 ? std::lround(b * p.imageHeight / p.imageWidth) : h;
    const double textW = w - b;
    // A picture higher than the canvas starts at 0 and is limited to the canvas height. The canvas
    // is at least 10 high, so the bounds of both clamps stay in order.
    const double picTop = std::clamp((h - pic) / 2, 0.0, h);
    const double picH = std::clamp(pic, 1.0, h);
    // Layout 2 puts the picture at the left and shifts the text by its width; otherwise the text
    // comes first and the picture ends at the right edge.
    if (p.photoLayout == 2) {
        wmDrawPicture(painter, p, 0, picTop, b, picH);
        if (!p.text.isEmpty())
            wmDrawStyledText(painter, p, textW, 0, h, b);
    } else {
        if (!p.text.isEmpty())
            wmDrawStyledText(painter, p, textW, 0, h, 0);
        wmDrawPicture(painter, p, textW, picTop, b, picH);
    }
}

void wmDrawVerticalCombo(QPainter& painter, const WatermarkRenderParams& p, double w, double h, double b)
{
    // With no picture to place, the text is centred over the whole canvas.
    if (!p.imageBytes) {
        if (!p.text.isEmpty())
            wmDrawStyledText(painter, p, w, 0, h, 0);
        return;
    }
    const double pic = p.imageWidth >= 1 && p.imageHeight >= 1 ? std::lround(b * p.imageHeight / p.imageWidth) : 0;
    const double left = (w - b) / 2;
    // Layout 0 has the picture on top, otherwise it stands on the bottom edge. The text gets the
    // rest: 50 of a canvas 150 high with a picture of 100.
    if (p.photoLayout == 0) {
        wmDrawPicture(painter, p, left, 0, b, pic);
        if (!p.text.isEmpty())
            wmDrawStyledText(painter, p, w, pic, h - pic, 0);
    } else {
        if (!p.text.isEmpty())
            wmDrawStyledText(painter, p, w, 0, h - pic, 0);
        wmDrawPicture(painter, p, left, h - pic, b, pic);
    }
}

} // namespace

QSize WatermarkRenderService::canvasSize(const WatermarkRenderParams& p)
{
    // The floor of 10 also keeps the bounds of the later clamps in order.
    const int W = std::max(10, p.maxWidth), H = std::max(10, p.maxHeight);
    // A maximum width of 500 at scale 0.3 gives 150; scale 0 gives 10, and anything above 1 gives
    // the full width.
    const int b = std::clamp(int(std::lround(W * p.imageScale)), 10, W);
    double w = 0, h = 0;
    if (p.type == 0) {
        w = b;
        h = wmPictureHeightFor(p, b);
    } else if (p.type == 2) {
        // Multi-line text takes the full width to wrap in, single-line text only what it measures.
        // The width has to be settled first because the height depends on the wrapping.
        w = p.textMultiline ? W : std::clamp(int(std::lround(wmMeasureTextWidthAt(p))), 10, W);
        h = wmMeasureTextHeight(p, w);
    } else {
        const double t = std::lround(wmMeasureTextWidthAt(p));
        if (p.photoLayout == 2 || p.photoLayout == 3) {
            // Side by side, widths add up with a gap of 4 and the higher part sets the height;
            // stacked, it is the other way round and without a gap.
            w = b + t + 4;
            h = std::max<double>(wmPictureHeightFor(p, b), wmMeasureTextHeight(p, w));
        } else {
            w = std::max<double>(b, t);
            h = wmPictureHeightFor(p, b) + wmMeasureTextHeight(p, w);
        }
    }
    return {std::clamp(int(w), 10, W), std::clamp(int(h), 10, H)};
}

QImage WatermarkRenderService::renderImage(const WatermarkRenderParams& p)
{
    const QSize size = canvasSize(p);
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const double W = size.width(), H = size.height();
    // Has to equal `b` in canvasSize(). It is taken from the maximum width again because the
    // canvas may be narrower or, with text beside the picture, wider than the picture.
    const double b = std::clamp(int(std::lround(std::max(10, p.maxWidth) * p.imageScale)), 10, std::max(10, p.maxWidth));
    if (p.type == 0)
        wmDrawPicture(painter, p, 0, 0, W, H);
    else if (p.type == 2)
        wmDrawStyledText(painter, p, W, 0, H, 0);
    else if (p.photoLayout == 2 || p.photoLayout == 3)
        wmDrawHorizontalCombo(painter, p, W, H, b);
    else
        wmDrawVerticalCombo(painter, p, W, H, b);
    // The painter still refers to the canvas, so it is ended before the image is handed out.
    painter.end();
    return canvas;
}

QByteArray WatermarkRenderService::encodePng(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || png.isEmpty())
        throw std::runtime_error("Failed to encode watermark PNG");
    return png;
}

QCoro::Task<QSize> WatermarkRenderService::render(WatermarkRenderParams params, QString path)
{
    // Nothing in this coroutine suspends, so drawing, encoding and writing all run on the calling
    // thread.
    const QImage image = renderImage(params);
    const QByteArray png = encodePng(image);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing picture intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        throw std::runtime_error("Could not write the watermark picture " + path.toStdString() + ": "
                                 + file.errorString().toStdString());
    co_return image.size();
}
