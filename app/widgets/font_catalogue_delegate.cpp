/*
 * Paints the rows of the font catalogue: a header with the family name and a sample, and below it
 * the variants when the row is expanded. Row state comes from the model and font state from
 * FontService, both read afresh at each paint. Depending on the subset, names and samples are
 * drawn either as glyphs of a raw preview font or as ordinary text in a registered face. While a
 * font is not registered, the list's own font stands in and a status line replaces the sample.
 */
#include "app/widgets/font_catalogue_delegate.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include "app/models/font_subsets.h"
#include "app/services/font_service.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/font_catalogue_model.h"

namespace {

constexpr int kCatalogueNamePx = 17;
constexpr int kCatalogueSamplePx = 14;
constexpr int kCatalogueSide = 14;

void paintCatalogueBadge(QPainter& p, const QString& text, QPointF topLeft, const QColor& colour)
{
    // Starts from the painter's current font, so the badge takes its family and slant from
    // whatever the caller set last.
    QFont f = p.font();
    f.setPixelSize(11);
    f.setWeight(QFont::DemiBold);
    const QFontMetrics m(f);
    // The box grows with the text, leaving 5 pixels on either side.
    const QRectF box(topLeft, QSizeF(m.horizontalAdvance(text) + 10, 17));
    QColor fill = colour;
    fill.setAlphaF(0.15);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
    p.restore();
}

void paintCatalogueChevron(QPainter& p, QPointF centre, bool up, const QColor& colour)
{
    QPainterPath path;
    // The sign of d flips the shape. For down, the ends lie 2.1 above the centre and the tip 3.5
    // below it; for up, the reverse.
    const qreal d = up ? -3.5 : 3.5;
    path.moveTo(centre + QPointF(-6, -d / 1.0 * 0.6));
    path.lineTo(centre + QPointF(0, d));
    path.lineTo(centre + QPointF(6, -d / 1.0 * 0.6));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void paintCatalogueCheck(QPainter& p, QPointF centre, const QColor& colour)
{
    QPainterPath path;
    path.moveTo(centre + QPointF(-6, 0));
    path.lineTo(centre + QPointF(-2, 4));
    path.lineTo(centre + QPointF(6, -5));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.restore();
}

} // namespace

FontCatalogueDelegate::FontCatalogueDelegate(FontCatalogueModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model)
{
}

// Prefers a face loaded by FontService, under the name Qt gave it, and then a preloaded family
// under its own name. Returns nothing otherwise, since Qt would quietly substitute another font
// for an unknown name; callers choose the fallback themselves.
std::optional<QFont> FontCatalogueDelegate::faceFont(const QString& family, int pixelSize, int weight, bool italic)
{
    QFont font;
    if (const auto face = FontService::face(family))
        font.setFamilies({face->qtFamily});
    else if (FontService::isPreloadedFamily(family))
        font.setFamilies({family});
    else
        return std::nullopt;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    return font;
}

// Draws glyphs straight from the font file, left to right and without shaping. Text that does not
// fit is cut without an ellipsis: with advances of 12 in a box 30 wide, two glyphs are drawn and
// 24 is returned. The caller uses that width to place what follows the text.
qreal FontCatalogueDelegate::drawRawText(QPainter& painter, const QRawFont& font, const QString& text, const QRectF& box)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    QList<quint32> kept;
    QList<QPointF> positions;
    qreal x = 0;
    for (qsizetype i = 0; i < glyphs.size() && i < advances.size(); ++i) {
        if (x + advances[i].x() > box.width())
            break;
        kept << glyphs[i];
        positions << QPointF(x, 0);
        x += advances[i].x();
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(kept);
    run.setPositions(positions);
    // Centres the span from ascent to descent in the box. With the centre at 20, ascent 16 and
    // descent 4, the baseline is 26 and the text runs from 10 to 30.
    const qreal baseline = box.center().y() + (font.ascent() - font.descent()) / 2;
    painter.drawGlyphRun(QPointF(box.left(), baseline), run);
    return x;
}

QSize FontCatalogueDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The model's height has to match what paint draws: kRowHeight for the header, plus
    // kVariantHeight for each variant of an expanded row.
    return {option.rect.width(), model_->rowHeight(index.row())};
}

void FontCatalogueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    // The header and variant painters change pen, font and render hints without restoring them, so
    // this outer save keeps those changes from reaching the next row.
    painter->save();
    const QRect header(option.rect.topLeft(), QSize(option.rect.width(), FontCatalogueModel::kRowHeight));
    // The tint of the current row takes precedence over the hover shade; the two are never laid
    // over each other.
    if (model_->isCurrent(row)) {
        QColor tint = DialogStyle::primary(nullptr);
        tint.setAlphaF(0.10);
        painter->fillRect(option.rect, tint);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor hover = option.palette.color(QPalette::Text);
        hover.setAlphaF(0.05);
        painter->fillRect(option.rect, hover);
    }
    paintHeader(*painter, header, option, row);
    if (model_->isExpanded(row))
        paintVariants(*painter, option.rect.adjusted(0, FontCatalogueModel::kRowHeight, 0, 0), option, row);
    QColor line = option.palette.color(QPalette::Text);
    line.setAlphaF(0.08);
    painter->setPen(line);
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->restore();
}

void FontCatalogueDelegate::paintHeader(QPainter& p, const QRect& rect, const QStyleOptionViewItem& option, int row) const
{
    const FontEntry& entry = model_->entry(row);
    const QString key = model_->familyKey(row);
    const bool preview = model_->subset().useMenuPreview;
    const bool registered = FontService::isFontRegistered(key);
    const QColor text = option.palette.color(QPalette::Text);
    const QColor accent = DialogStyle::primary(nullptr);
    // Room kept at the right for the chevron or check. In a row 300 wide the name box gets 300 -
    // 28 - 34 = 238 pixels.
    const int endRoom = 34;
    const QRectF nameBox(rect.left() + kCatalogueSide, rect.top() + 8, rect.width() - 2 * kCatalogueSide - endRoom, 30);
    const QRectF sampleBox(nameBox.left(), rect.top() + 38, nameBox.width() + 10, 26);

    p.setPen(model_->isCurrent(row) ? accent : text);
    qreal nameWidth = 0;
    // At most one of raw and face is set: raw for subsets that use menu previews, face for the
    // others. An unregistered font gets neither and its name is drawn in the list's font.
    std::optional<QRawFont> raw = registered && preview ? FontService::previewFont(key, kCatalogueNamePx) : std::nullopt;
    std::optional<QFont> face = registered && !preview ? faceFont(key, kCatalogueNamePx) : std::nullopt;
    if (raw && raw->isValid()) {
        nameWidth = drawRawText(p, *raw, entry.family, nameBox);
    } else {
        QFont f = face.value_or(option.font);
        f.setPixelSize(kCatalogueNamePx);
        // Bold must be set before the text is cut and measured, or the badge would be placed by
        // the width of the regular weight. The raw path marks the current row by colour alone.
        if (model_->isCurrent(row))
            f.setBold(true);
        p.setFont(f);
        const QString cut = QFontMetrics(f).elidedText(entry.family, Qt::ElideRight, int(nameBox.width()));
        p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, cut);
        nameWidth = QFontMetrics(f).horizontalAdvance(cut);
    }
    const size_t variantCount = model_->variants(row).size();
    // A single variant offers no choice, so it gets neither a badge here nor a chevron below.
    if (variantCount >= 2)
        paintCatalogueBadge(p, QString::number(variantCount), QPointF(nameBox.left() + nameWidth + 8, nameBox.center().y() - 8),
                            accent);

    const QString sample = QString::fromUtf8(model_->subset().sampleText);
    if (registered) {
        p.setPen(text);
        std::optional<QRawFont> rawSample = preview ? FontService::previewFont(key, kCatalogueSamplePx) : std::nullopt;
        if (rawSample && rawSample->isValid()) {
            drawRawText(p, *rawSample, sample, sampleBox);
        } else {
            QFont f = faceFont(key, kCatalogueSamplePx).value_or(option.font);
            f.setPixelSize(kCatalogueSamplePx);
            p.setFont(f);
            // The sample's own direction picks the side, so right-to-left scripts start at the
            // right edge.
            const bool rtl = sample.isRightToLeft();
            p.drawText(sampleBox, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       QFontMetrics(f).elidedText(sample, Qt::ElideRight, int(sampleBox.width())));
        }
    } else {
        QFont f = option.font;
        f.setPixelSize(12);
        p.setFont(f);
        // An unregistered font has either failed, which is shown as an error, or is treated as
        // still loading.
        if (FontService::isFontFailed(key)) {
            p.setPen(DialogStyle::error(nullptr));
            p.drawText(sampleBox, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Preview unavailable"));
        } else {
            QColor muted = text;
            muted.setAlphaF(0.55);
            p.setPen(QPen(muted, 1.6));
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF arc(sampleBox.left(), sampleBox.center().y() - 6, 12, 12);
            // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
            // starts at the top and covers 270 degrees, leaving the upper right quarter open.
            p.drawArc(arc, 90 * 16, 270 * 16);
            p.drawText(sampleBox.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Loading preview..."));
        }
    }
    const QPointF end(rect.right() - kCatalogueSide - 8, rect.center().y());
    // The chevron wins over the check, so a current family with several variants is marked only by
    // its tint and name colour.
    if (variantCount >= 2)
        paintCatalogueChevron(p, end, model_->isExpanded(row), text);
    else if (model_->isCurrent(row))
        paintCatalogueCheck(p, end, accent);
}

// Lists the variants in the model's order, one kVariantHeight apart. The labels use the list's
// font with the variant's weight and slant, not the family's own face.
void FontCatalogueDelegate::paintVariants(QPainter& p, const QRect& rect, const QStyleOptionViewItem& option, int row) const
{
    const QColor text = option.palette.color(QPalette::Text);
    const QColor accent = DialogStyle::primary(nullptr);
    int y = rect.top();
    for (const FontPickRules::VariantInfo& v : model_->variants(row)) {
        const QRectF line(rect.left() + kCatalogueSide + 24, y, rect.width() - 2 * kCatalogueSide - 24,
                          FontCatalogueModel::kVariantHeight);
        QFont f = option.font;
        f.setPixelSize(14);
        f.setItalic(v.isItalic);
        f.setWeight(QFont::Weight(v.weight));
        p.setFont(f);
        p.setPen(text);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, v.label);
        const qreal labelWidth = QFontMetrics(f).horizontalAdvance(v.label);
        paintCatalogueBadge(p, QString::number(v.weight), QPointF(line.left() + labelWidth + 10, line.center().y() - 8), accent);
        // Starts again from the list's font so that the arrow looks the same beside italic and
        // bold variants. The badge has restored the painter, so the pen is still the text colour.
        QFont arrow = option.font;
        arrow.setPixelSize(16);
        p.setFont(arrow);
        p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("›"));
        y += FontCatalogueModel::kVariantHeight;
    }
}
