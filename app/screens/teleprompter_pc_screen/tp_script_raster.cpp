/*
 * Turns a marked-up script into pixels in two stages: layOut() wraps and measures the text and
 * records it into a QPicture, then rasterRgba() or previewPng() replays that picture. The width
 * and height that layOut() returns describe the recorded picture and have to be passed on with it.
 * Half an output height of margin lies above and below the text, and the scroll positions of
 * sections and pauses take that margin into account. The painting calls report failure as an empty
 * optional.
 */
#include "app/screens/teleprompter_pc_screen/tp_script_raster.h"

#include "app/screens/teleprompter_pc_screen/tp_script_markup.h"
#include "app/services/text_renderer.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPicture>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// The largest pixel size among the runs that a line holds: the line's step is that size
// times the spacing factor, as every style shares the factor.
double tpLargestSize(const QList<QTextLayout::FormatRange>& formats, int start, int length)
{
    double size = 0;
    for (const QTextLayout::FormatRange& r : formats)
        if (r.start < start + length && r.start + r.length > start)
            size = std::max(size, double(r.format.font().pixelSize()));
    return size;
}

// For right-to-left text "left" means the side where reading starts, so it becomes the right edge;
// AlignAbsolute keeps Qt from mirroring it again. Any other value is centred.
Qt::Alignment tpAlignment(const QString& align, bool rtl)
{
    if (align == QLatin1String("left"))
        return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    return Qt::AlignHCenter;
}

} // namespace

double TpScriptRaster::columnWidth(int outW, double textWidth)
{
    // An output of 1920 with a share of 0.8 gives 1536; a share of 0.05 gives 96, raised to 200;
    // an output of 150 caps that at 150.
    return std::min(double(outW), std::max(200.0, outW * textWidth));
}

double TpScriptRaster::scrollY(double caretTop, double margin, double cueHeight)
{
    // With a margin of 540 and a cue height of 432, a caret top of 0 scrolls to 108. A negative
    // result becomes 0.
    return std::max(0.0, caretTop + margin - cueHeight);
}

double TpScriptRaster::cueHeight(const TpLook& look)
{
    return look.outH * (look.cueLine ? look.cuePos : 0.4);
}

QSize TpScriptRaster::previewSize(int width, int height)
{
    // One scale serves both sides and may also enlarge: 1536 x 5000 is bound by the width and
    // becomes 420 x 1367. Both arguments must be above 0, as they divide.
    const double s = std::min(double(kPreviewMaxW) / width, double(kPreviewMaxH) / height);
    return {std::clamp(int(std::lround(width * s)), 1, kPreviewMaxW),
            std::clamp(int(std::lround(height * s)), 1, kPreviewMaxH)};
}

TpLaidScript TpScriptRaster::layOut(const QString& text, const TpLook& look, QPicture* picture)
{
    const TpBuiltScript built = TpScriptMarkup::build(text, {look.fontFamily, look.fontSize, look.textColor});
    const bool rtl = look.direction == QLatin1String("rtl")
                     || (look.direction == QLatin1String("auto") && TextRenderer::containsRtl(text));
    const double column = columnWidth(look.outW, look.textWidth);

    // A line feed must break the line; the separator keeps every UTF-16 position.
    QString laid = built.text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid);
    layout.setFont(TpScriptMarkup::styleFormat({look.fontFamily, look.fontSize, look.textColor}, look.textColor,
                                                600, 1.0, false)
                       .font());
    layout.setFormats(built.formats);
    QTextOption option(tpAlignment(look.align, rtl));
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(column);
        // A largest size of 64 at a factor of 1.5 gives a step of 96, unless the line itself is
        // taller. The minimum length of 1 lets an empty line match a run that covers its position.
        const double step
            = std::max(line.height(), tpLargestSize(built.formats, line.textStart(), std::max(1, line.textLength()))
                                          * look.lineHeight);
        // Half the spare space goes above the line: a step of 96 and a height of 76 move it down
        // by 10.
        line.setPosition(QPointF(0, y + (step - line.height()) / 2));
        y += step;
    }
    layout.endLayout();

    TpLaidScript out;
    const double margin = look.outH / 2.0;
    out.textHeight = y;
    out.height = int(std::ceil(y + 2 * margin));
    out.width = int(std::ceil(column));
    const double cue = cueHeight(look);
    // An offset outside the laid lines falls back to the last line, and a layout without lines
    // gives 0. The margin is left out, since scrollY() adds it.
    auto caretTop = [&layout](int offset) {
        const int n = layout.lineForTextPosition(offset).isValid() ? layout.lineForTextPosition(offset).lineNumber()
                                                                   : layout.lineCount() - 1;
        return n < 0 ? 0.0 : layout.lineAt(n).y();
    };
    for (const auto& [offset, title] : built.sections)
        out.sections.append({title, scrollY(caretTop(offset), margin, cue)});
    for (int offset : built.pauses)
        out.pauses.append(scrollY(caretTop(offset), margin, cue));

    // A raster over the limit still gets its measures returned; only the recording is skipped.
    if (picture && fits(out.width, out.height)) {
        QPainter painter(picture);
        painter.fillRect(QRectF(0, 0, out.width, out.height), QColor::fromRgba(look.bgColor));
        layout.draw(&painter, QPointF(0, margin));
    }
    return out;
}

std::optional<std::vector<uint8_t>> TpScriptRaster::rasterRgba(const QPicture& picture, int width, int height)
{
    if (width < 1 || height < 1 || !fits(width, height))
        return std::nullopt;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(width) * size_t(height) * 4);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const qsizetype stride = qsizetype(width) * 4;
    for (int y0 = 0; y0 < height; y0 += kBandRows) {
        const int rows = std::min(kBandRows, height - y0);
        // The band wraps its own rows of the buffer without a copy, so painting fills the result
        // in place. A height of 10000 takes bands of 4096, 4096 and 1808 rows.
        QImage band(bytes.data() + size_t(y0) * size_t(stride), width, rows, stride, QImage::Format_RGBA8888);
        QPainter painter;
        if (band.isNull() || !painter.begin(&band))
            return std::nullopt;
        painter.translate(0, -y0);
        painter.drawPicture(0, 0, picture);
    }
    return bytes;
}

std::optional<QByteArray> TpScriptRaster::previewPng(const QPicture& picture, int width, int height)
{
    if (width < 1 || height < 1)
        return std::nullopt;
    const QSize size = previewSize(width, height);
    QImage image(size, QImage::Format_RGBA8888);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.scale(double(size.width()) / width, double(size.height()) / height);
        painter.drawPicture(0, 0, picture);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image) || png.isEmpty())
        return std::nullopt;
    return png;
}
