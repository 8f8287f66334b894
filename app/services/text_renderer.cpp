/*
 * Draws styled text into transparent pictures and saves them as PNG files. Text is turned into
 * glyph outlines first, so one path serves the fill, the stroke and the shadow, and a long line
 * can be squeezed without a new font size. The renderTo* and renderAll* coroutines wait for the
 * font, draw synchronously through renderImage and paintText, then write the file; the order
 * matters because layout takes its measurements from the font. Scroll strips take a path of their
 * own, as they grow with their text instead of fitting a box. Nothing is shared between calls.
 */
#include "app/services/text_renderer.h"

#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/models/project_model.h"
#include "app/models/template_json.h"
#include "app/models/text_data_item.h"
#include "app/services/font_service.h"

namespace {

// One line laid out at its natural width: glyph outlines with the baseline at `ascent`.
struct TextRendererLine {
    QPainterPath path;
    double width = 0;
    double ascent = 0;
};

// Lays the text out with Qt for shaping and direction, then collects the outline of each glyph
// into one path that starts at x = 0. Empty text, or a layout without a valid line, gives an empty
// path and width 0.
TextRendererLine textRendererLayOut(const QString& text, const QFont& font, bool rtl)
{
    TextRendererLine out;
    if (text.isEmpty())
        return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    // AlignAbsolute keeps left meaning left for right-to-left text too, which Qt would otherwise
    // mirror to the far end of the very wide line.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    if (!line.isValid())
        return out;
    out.width = line.naturalTextWidth();
    out.ascent = line.ascent();
    // Subtracted from the glyph positions below, so that callers can place the line by its width
    // alone.
    const double left = line.naturalTextRect().left();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph indexes are valid only in the run's own font, which can be a fallback font for
        // characters the requested one lacks, so the outlines have to come from this font.
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            QPainterPath glyph = raw.pathForGlyph(glyphs[i]);
            glyph.translate(positions[i].x() - left, positions[i].y());
            out.path.addPath(glyph);
        }
    }
    return out;
}

QFont textRendererFont(const QString& family, double size, int weight, bool italic)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamilies({family});
    // Qt needs a pixel size above 0. Sizes are rounded to whole pixels: 12.5 gives 13 and 0.3
    // gives 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    font.setKerning(true);
    return font;
}

// Reduces an alignment to the three words textAlignedX knows. Everything else, "justify" and empty
// text included, becomes "center".
QString textAlignWord(const QString& align)
{
    if (align == QLatin1String("left") || align == QLatin1String("start"))
        return QStringLiteral("left");
    if (align == QLatin1String("right") || align == QLatin1String("end"))
        return QStringLiteral("right");
    return QStringLiteral("center");
}

double textAlignedX(const QString& word, double boxWidth, double lineWidth)
{
    if (word == QLatin1String("left"))
        return 0;
    if (word == QLatin1String("right"))
        return boxWidth - lineWidth;
    return (boxWidth - lineWidth) / 2;
}

// The top byte is the alpha, and fromRgba keeps it.
QColor textArgb(std::uint32_t value) { return QColor::fromRgba(value); }

// Three box passes (close to a Gaussian) over a premultiplied picture, in place.
void textRendererBlur(QImage& image, int radius)
{
    if (radius < 1 || image.isNull())
        return;
    const int w = image.width();
    const int h = image.height();
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? h : w;
        const int len = horizontal ? w : h;
        // A copy of the row or column, because the results are written over the same pixels that
        // later sums still need.
        std::vector<QRgb> src(static_cast<size_t>(len));
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < len; ++i)
                src[size_t(i)] = horizontal ? reinterpret_cast<const QRgb*>(image.constScanLine(l))[i]
                                            : reinterpret_cast<const QRgb*>(image.constScanLine(i))[l];
            // Running sums of alpha, red, green and blue over the window around the current pixel.
            int acc[4] = {0, 0, 0, 0};
            auto add = [&](int i, int sign) {
                // Pixels outside the picture count as transparent while the divisor stays the
                // same, so the blur fades out towards the borders.
                if (i < 0 || i >= len)
                    return;
                const QRgb p = src[size_t(i)];
                acc[0] += sign * qAlpha(p);
                acc[1] += sign * qRed(p);
                acc[2] += sign * qGreen(p);
                acc[3] += sign * qBlue(p);
            };
            for (int i = -radius; i <= radius; ++i)
                add(i, 1);
            const int span = 2 * radius + 1;
            for (int i = 0; i < len; ++i) {
                // All four sums use the same divisor, so no colour exceeds its alpha and the pixel
                // stays valid in premultiplied form.
                const QRgb out = qRgba(acc[1] / span, acc[2] / span, acc[3] / span, acc[0] / span);
                if (horizontal)
                    reinterpret_cast<QRgb*>(image.scanLine(l))[i] = out;
                else
                    reinterpret_cast<QRgb*>(image.scanLine(i))[l] = out;
                // Moves the window by one pixel instead of summing it again, so the cost does not
                // grow with the radius. With radius 2, going from pixel 3 to 4 drops pixel 1 and
                // adds pixel 6.
                add(i - radius, -1);
                add(i + radius + 1, 1);
            }
        }
    };
    for (int n = 0; n < 3; ++n) {
        pass(true);
        pass(false);
    }
}

// The lines of a box and where each one's glyphs go.
QPainterPath textRendererShape(const TextStyle& style, const QFont& font, bool rtl)
{
    QPainterPath shape;
    const QString word = textAlignWord(style.align);
    if (!style.multiLine) {
        QString text = style.text;
        // The pair goes first; otherwise a "\r" would stay behind in the text.
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const TextRendererLine line = textRendererLayOut(text, font, rtl);
        if (line.path.isEmpty())
            return shape;
        // Too long for the box: squeezed sideways, never wrapped or cut.
        const double factor = line.width > style.boxWidth && line.width > 0 ? style.boxWidth / line.width : 1.0;
        // Aligned by the squeezed width, so a line that was too long starts at 0 and fills the box
        // exactly.
        const double x = textAlignedX(word, style.boxWidth, line.width * factor);
        // Centres one line of height lineHeight * fontSize and puts the baseline 0.8 of the font
        // size below its top. Box height 100, line height 1.2 and size 50 give (100 - 60) / 2 + 40
        // = 60.
        const double baseline = (style.boxHeight - style.lineHeight * style.fontSize) / 2 + 0.8 * style.fontSize;
        QTransform t;
        // The path has its baseline at the line's ascent, hence the subtraction. Qt applies the
        // later scale to the points first, so the x offset itself is not squeezed.
        t.translate(x, baseline - line.ascent);
        t.scale(factor, 1);
        shape.addPath(t.map(line.path));
        return shape;
    }
    const QFontMetricsF metrics(font);
    QStringList lines;
    QString text = style.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // Runs of spaces collapse to one, and spaces at either end of a paragraph are dropped.
        const QStringList words = paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            // A blank paragraph still takes up a line, so the lines after it keep their distance.
            lines << QString();
            continue;
        }
        QString current;
        for (const QString& w : words) {
            const QString candidate = current.isEmpty() ? w : current + QLatin1Char(' ') + w;
            // A line breaks only between words. A single word wider than the box gets its own line
            // and sticks out, as this branch neither splits nor squeezes it.
            if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > style.boxWidth) {
                lines << current;
                current = w;
            } else {
                current = candidate;
            }
        }
        if (!current.isEmpty())
            lines << current;
    }
    const double pitch = style.lineHeight * style.fontSize;
    // Baseline of the first line, with the whole block centred in height. Three lines of size 50
    // and line height 1.2 in a box of 300 give a pitch of 60 and baselines at 100, 160 and 220. A
    // block taller than the box overflows equally at top and bottom.
    const double first = (style.boxHeight - pitch * double(lines.size())) / 2 + 0.8 * style.fontSize;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (lines[n].isEmpty())
            continue; // keeps its place
        const TextRendererLine line = textRendererLayOut(lines[n], font, rtl);
        const double baseline = first + double(n) * pitch;
        shape.addPath(line.path.translated(textAlignedX(word, style.boxWidth, line.width), baseline - line.ascent));
    }
    return shape;
}

void textRendererWrite(const QImage& image, const QString& folder, const QString& name, QString* path,
                       const QString& what = QStringLiteral("PNG"))
{
    // Encoded in memory first, so a failed encoding leaves no trace on disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error(("Failed to encode " + what + " for " + name).toStdString());
    if (!QDir().mkpath(folder))
        throw std::runtime_error(("Cannot create folder " + folder).toStdString());
    *path = QDir(folder).filePath(name);
    // QSaveFile replaces the target only on commit(), so a failed write leaves an earlier file of
    // that name whole.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(("Cannot write " + *path + ": " + file.errorString()).toStdString());
}

// Failures are logged and swallowed, so rendering goes on with whatever font Qt picks in its
// place. The family is taken by value because the coroutine has to keep it while suspended.
QCoro::Task<void> textRendererPrepareFont(QString family)
{
    if (family.isEmpty())
        co_return;
    try {
        auto ready = FontService::ensureFontReadyForExport(family);
        co_await ready;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[TextRenderer] font" << family << "not ready:" << e.what();
    }
}

int textClampSide(double value, int cap)
{
    const double rounded = std::round(value);
    const int limit = std::clamp(cap, 1, TextRenderer::kMaxSide);
    // Compared while still a double, so a huge side reaches the limit without overflowing int. A
    // side below 1 becomes 1, as a picture needs at least one pixel.
    return rounded < 1 ? 1 : (rounded > limit ? limit : int(rounded));
}

} // namespace

bool TextRenderer::containsRtl(const QString& text) { return ProjectModel::containsRtl(text); }

// "Roboto, sans-serif" gives "Roboto".
QString TextRenderer::primaryFamily(const QString& fontList) { return fontList.section(QLatin1Char(','), 0, 0).trimmed(); }

QCoro::Task<void> TextRenderer::prepareFont(QString family)
{
    auto ready = textRendererPrepareFont(family);
    co_await ready;
}

double TextRenderer::lineWidth(const QString& text, const QString& family, double fontSize, int fontWeight)
{
    // Measured upright and left to right, before any squeezing. The weight is used as given,
    // without the rounding of fontWeightFromInt.
    return textRendererLayOut(text, textRendererFont(family, fontSize, fontWeight, false), false).width;
}

QString TextRenderer::writePng(const QImage& image, const QString& folder, const QString& fileName, const QString& what)
{
    QString path;
    textRendererWrite(image, folder, fileName, &path, what);
    return path;
}

// Cuts down to whole hundreds between 100 and 900: 450 gives 400, 0 gives 100 and 950 gives 900.
int TextRenderer::fontWeightFromInt(int weight) { return (std::clamp(weight / 100 - 1, 0, 8) + 1) * 100; }

// Paints in the painter's own coordinates with the box at the origin, from back to front: shadow,
// stroke, fill. The painter's state is restored at the end.
void TextRenderer::paintText(QPainter& painter, const TextStyle& style)
{
    if (style.text.isEmpty())
        return;
    const QFont font = textRendererFont(primaryFamily(style.fontFamily), style.fontSize, style.fontWeight, style.italic);
    const QPainterPath fill = textRendererShape(style, font, containsRtl(style.text));
    if (fill.isEmpty())
        return;
    QPainterPath outline;
    if (style.strokeEnabled && style.strokeWidth > 0) {
        QPainterPathStroker stroker;
        stroker.setWidth(2 * style.strokeWidth); // the inner half lies under the fill
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        // Made from the finished shape, so the stroke follows the wrapped or squeezed text, and
        // its width is not squeezed along with it.
        outline = stroker.createStroke(fill);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (style.shadowEnabled) {
        // One shadow, behind everything: of the outline when there is one, else of the fill.
        const int w = std::max(1, int(std::ceil(style.boxWidth)));
        const int h = std::max(1, int(std::ceil(style.boxHeight)));
        // Only as large as the box, so the parts of a shadow that fall outside it are cut off. The
        // blur needs this 32-bit premultiplied format.
        QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            // Ends with this block, so that drawing is finished before the blur changes the pixels
            // directly.
            QPainter sp(&shadow);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.setPen(Qt::NoPen);
            sp.setBrush(textArgb(style.shadowColor));
            sp.translate(style.shadowDx, style.shadowDy);
            sp.drawPath(fill);
            if (!outline.isEmpty())
                sp.drawPath(outline);
        }
        // A blur of 10 gives 6.27 and so a radius of 6. The added 0.5 makes even a tiny blur round
        // to at least 1, while 0 leaves the shadow sharp.
        const double sigma = style.shadowBlur > 0 ? style.shadowBlur * 0.57735 + 0.5 : 0;
        textRendererBlur(shadow, int(std::lround(sigma)));
        painter.drawImage(0, 0, shadow);
    }
    // Drawn before the fill, which then covers the inner half of the stroke.
    if (!outline.isEmpty()) {
        painter.setBrush(textArgb(style.strokeColor));
        painter.drawPath(outline);
    }
    painter.setBrush(textArgb(style.color));
    painter.drawPath(fill);
    painter.restore();
}

QImage TextRenderer::renderImage(const TextStyle& style, int maxWidth, int maxHeight)
{
    const int w = textClampSide(style.boxWidth, maxWidth);
    const int h = textClampSide(style.boxHeight, maxHeight);
    TextStyle box = style;
    // The text is laid out for the picture's real size: a box of 3000 capped at 1920 is squeezed
    // or wrapped to 1920. A box that was rounded up, such as 100.6 to 101, keeps its own width.
    box.boxWidth = std::min(style.boxWidth, double(w));
    box.boxHeight = std::min(style.boxHeight, double(h));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintText(painter, box);
    painter.end();
    return image;
}

// Throws when the picture cannot be encoded or written, but not when the font fails to load.
QCoro::Task<QString> TextRenderer::renderTextToPng(QString fileName, QString folder, TextStyle style, int maxWidth,
                                                   int maxHeight)
{
    co_await textRendererPrepareFont(primaryFamily(style.fontFamily));
    const QImage image = renderImage(style, maxWidth, maxHeight);
    QString path;
    textRendererWrite(image, folder, fileName, &path);
    co_return path;
}

QCoro::Task<QString> TextRenderer::renderTextItemToPng(QString fileName, bool multiLine, TextDataItem item, QString folder,
                                                       double boxHeight, double boxWidth, double scaleX, double scaleY,
                                                       int maxWidth, int maxHeight)
{
    TextStyle s;
    s.fontFamily = item.fontFamily;
    s.italic = item.isItalic;
    s.fontWeight = fontWeightFromInt(item.fontWeight);
    s.multiLine = multiLine;
    // The font follows the horizontal scale alone, so glyphs keep their proportions when the two
    // scales differ; at scaleX 1.5 a size of 40 becomes 60.
    s.fontSize = item.fontSize * scaleX;
    s.boxHeight = boxHeight * scaleY;
    s.boxWidth = boxWidth * scaleX;
    // Not scaled, because it is a factor of the font size.
    s.lineHeight = item.lineHeight;
    s.shadowEnabled = item.shadowEnabled;
    s.shadowColor = item.shadowColor;
    s.shadowBlur = item.shadowBlur * scaleX;
    s.shadowDx = item.shadowDx * scaleX;
    s.shadowDy = item.shadowDy * scaleY;
    s.strokeEnabled = item.strokeEnabled;
    s.strokeColor = item.strokeColor;
    s.strokeWidth = item.strokeWidth * scaleX;
    s.text = item.text;
    // Stricter than textAlignWord: "start" and "end" become "center" here.
    s.align = item.textAlign == QLatin1String("left") || item.textAlign == QLatin1String("right") ? item.textAlign
                                                                                                  : QStringLiteral("center");
    s.color = item.color;
    auto render = renderTextToPng(fileName, folder, s, maxWidth, maxHeight);
    co_return co_await render;
}

QCoro::Task<TextRenderResult> TextRenderer::renderAllTextInputs(QString folder, TemplateJson body, double scaleX, double scaleY)
{
    TextRenderResult result;
    // A box never needs to be larger than the picture it is composed into.
    const int capW = int(std::lround(std::max(1, body.width) * scaleX));
    const int capH = int(std::lround(std::max(1, body.height) * scaleY));
    for (size_t i = 0; i < body.inputs.size(); ++i) {
        // This reference and `item` stay valid across the co_await because `body` is the
        // coroutine's own copy.
        const TemplateInput& input = body.inputs[i];
        if (input.type != InputType::textInput)
            continue;
        QStringList paths;
        const bool multi = input.textType == QLatin1String("multiline");
        for (size_t j = 0; j < input.textItems.size(); ++j) {
            const TextDataItem& item = input.textItems[j];
            // Blank items get no picture, so the list of paths can be shorter than the item list,
            // and a path's place in it need not match the item's index.
            if (item.text.trimmed().isEmpty())
                continue;
            try {
                // Both numbers count skipped entries too: the first item of input 2 is
                // "text_2_0.png" whatever comes before it.
                auto render = renderTextItemToPng(QStringLiteral("text_%1_%2.png").arg(i).arg(j), multi, item, folder,
                                                  input.position.h, input.position.w, scaleX, scaleY, capW, capH);
                paths << co_await render;
            } catch (const std::exception& e) {
                // One failed item costs only its own picture; the loop goes on with the next.
                qWarning().noquote() << "[TextRenderer] text" << i << j << "left out:" << e.what();
            }
        }
        // Each text input gets an entry, with an empty list when nothing was drawn; other inputs
        // get no key.
        result.paths[int(i)] = paths;
    }
    co_return result;
}

QCoro::Task<QStringList> TextRenderer::renderAllStickerTexts() { co_return QStringList(); }

// Draws one line of text and an optional icon on a strip as wide as its content.
QImage TextRenderer::renderScrollImage(const ScrollTextStyle& style)
{
    const int stripH = std::clamp(int(std::ceil(style.stripHeight)), 1, kMaxSide);
    const bool hasIconPath = style.iconPath && !style.iconPath->isEmpty();
    if (style.text.isEmpty() && !hasIconPath) {
        QImage empty(1, stripH, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        // One transparent column, so callers still get a valid picture when there is nothing to
        // show.
        return empty;
    }
    QImage icon;
    // A missing or unreadable icon file leaves `icon` null, and the strip is then laid out as text
    // alone.
    if (hasIconPath && QFileInfo::exists(*style.iconPath)) {
        QImageReader reader(*style.iconPath);
        icon = reader.read();
    }
    double iconW = 0;
    const double iconH = 0.8 * style.stripHeight;
    // Keeps the icon's proportions: on a strip of 50, a 64 x 32 icon is drawn 80 x 40.
    if (!icon.isNull() && icon.height() > 0)
        iconW = iconH * icon.width() / icon.height();
    const QFont font = textRendererFont(style.fontFamily, style.fontSize, style.bold ? 700 : 600, style.italic);
    const TextRendererLine line = textRendererLayOut(style.text, font, containsRtl(style.text));
    const double gap = 0.4 * style.fontSize;
    // The font size plus 8 is the margin of both sides together. Size 40 and text 300 wide give
    // 348, with 24 on each side; an icon 80 wide adds 80 + 16 for 444.
    const double width = line.width + style.fontSize + 8 + (icon.isNull() ? 0 : iconW + gap);
    // Strips may be four times as wide as other pictures; text beyond that is cut off.
    QImage image(std::clamp(int(std::ceil(width)), 1, kMaxSide * 4), stripH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    double textX = style.fontSize / 2 + 4;
    double iconX = 0;
    if (!icon.isNull() && style.iconPosition == QLatin1String("start")) {
        iconX = 4;
        // With the numbers above, the icon sits at 4 and the text starts at 100.
        textX = 4 + iconW + gap;
    } else if (!icon.isNull() && style.iconPosition == QLatin1String("end")) {
        // In the same example 24 + 300 + 16 = 340, so the icon ends at 420 and 24 stay free on the
        // right.
        iconX = textX + line.width + gap;
    }
    if (!icon.isNull()) {
        const QRectF box(iconX, (style.stripHeight - iconH) / 2, iconW, iconH);
        painter.drawImage(box, icon);
    }
    if (!line.path.isEmpty()) {
        const QFontMetricsF metrics(font);
        // Centred by the font's height and not by the outlines, so the baseline does not jump
        // between texts with and without tall letters.
        const double top = (style.stripHeight - metrics.height()) / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(textArgb(style.color));
        // Sets the baseline from the requested font's ascent, even if a fallback font gave the
        // line a different one.
        painter.drawPath(line.path.translated(textX, top + metrics.ascent() - line.ascent));
    }
    painter.end();
    return image;
}

QCoro::Task<QString> TextRenderer::renderScrollTextPng(QString folder, ScrollTextStyle style)
{
    // Same test as in renderScrollImage: an empty strip needs no font, so there is no wait for
    // one.
    if (!style.text.isEmpty() || (style.iconPath && !style.iconPath->isEmpty()))
        co_await textRendererPrepareFont(style.fontFamily);
    const QImage image = renderScrollImage(style);
    QString path;
    // The name is fixed, so a second strip written to the same folder replaces the first.
    textRendererWrite(image, folder, QStringLiteral("scroll_text.png"), &path);
    co_return path;
}
