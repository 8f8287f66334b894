/*
 * Paints one tile from its spec, top to bottom: the panel, the canvas-shaped preview frame, then
 * one or two lines of text. previewRect works out the frame, and both the icon and the layout
 * boxes are placed inside it, so boxes given as fractions keep their places in either orientation.
 * Size, pressed state and colours are read again at each paint, and clicking is left to the button
 * base class.
 */
#include "app/screens/live_studio/frames/layout_maker_tile.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr qreal kTilePad = 6;
constexpr qreal kTitleGap = 4;

} // namespace

LayoutMakerTile::LayoutMakerTile(Spec spec, bool portrait, QWidget* parent)
    : QAbstractButton(parent), spec_(std::move(spec)), portrait_(portrait)
{
    setCursor(Qt::PointingHandCursor);
    // The painted title may be cut short, so the tip and the accessible name carry it whole.
    setToolTip(spec_.title);
    setAccessibleName(spec_.title);
}

QSize LayoutMakerTile::sizeHint() const { return {132, 112}; }

QRectF LayoutMakerTile::previewRect() const
{
    const QRectF area(kTilePad, kTilePad, width() - 2 * kTilePad, kPreviewHeight);
    const qreal aspect = portrait_ ? 9.0 / 16.0 : 16.0 / 9.0;
    qreal h = area.height();
    qreal w = h * aspect;
    // Fits by height first and falls back to the width. A 132 px tile has an area of 120 x 64,
    // where 16:9 fits at about 114 x 64; a 100 px tile has 88 px, so the frame becomes 88 x 49.5.
    if (w > area.width()) {
        w = area.width();
        h = w / aspect;
    }
    return {area.center().x() - w / 2, area.center().y() - h / 2, w, h};
}

void LayoutMakerTile::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ZqText::color(isDown() ? c.panelHi : c.panel));
    p.drawRoundedRect(QRectF(rect()), 8, 8);

    const QRectF frame = previewRect();
    p.setBrush(ZqText::color(c.bg));
    p.setPen(QPen(ZqText::color(c.border), 1));
    // The half-pixel inset puts the 1 px outline on pixel centres, where it is drawn sharp and
    // stays inside the frame.
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // An icon wins: when the spec has one, its boxes are not drawn.
    if (!spec_.icon.isNull())
        spec_.icon.paint(p, frame, 18, ZqText::color(c.textMuted));
    else
        paintBoxes(p, frame);

    qreal y = kTilePad + kPreviewHeight + kTitleGap;
    const qreal textW = width() - 2 * kTilePad;
    const ZqTextStyle title = ZqText::label(c).sized(11.5);
    p.setFont(title.font);
    p.setPen(title.color);
    const QFontMetricsF tm(title.font);
    p.drawText(QRectF(kTilePad, y, textW, tm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               tm.elidedText(spec_.title, Qt::ElideRight, textW));
    if (spec_.subtitle.isEmpty())
        return;
    // The subtitle starts below the title's measured height, so it follows the font.
    y += tm.height();
    const ZqTextStyle sub = ZqText::sub(c).sized(9.5);
    const QFontMetricsF sm(sub.font);
    p.setFont(sub.font);
    p.setPen(sub.color);
    p.drawText(QRectF(kTilePad, y, textW, sm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               sm.elidedText(spec_.subtitle, Qt::ElideRight, textW));
}

void LayoutMakerTile::paintBoxes(QPainter& p, const QRectF& frame) const
{
    const ZqColors& c = ZqColors::of(this);
    const auto placed = [&](const SceneRect& r) {
        // A box at x 0.5 of a 114 px frame starts 57 px in. The inset of 1 px on each side then
        // parts boxes that touch.
        return QRectF(frame.left() + r.x * frame.width(), frame.top() + r.y * frame.height(), r.w * frame.width(),
                      r.h * frame.height())
            .adjusted(1, 1, -1, -1);
    };
    p.save();
    // Boxes that reach past the canvas are cut at the frame; the restore at the end lifts the clip
    // again.
    p.setClipRect(frame);
    p.setBrush(ZqText::color(c.text, 0.18));
    p.setPen(QPen(ZqText::color(c.textMuted), 1));
    for (const SceneRect& r : spec_.rects)
        p.drawRoundedRect(placed(r), 2, 2);
    // Text boxes come second, so they lie on top of the picture boxes they overlap.
    p.setPen(Qt::NoPen);
    p.setBrush(ZqText::color(c.amber, 0.55));
    for (const SceneRect& r : spec_.textRects)
        p.drawRoundedRect(placed(r), 1, 1);
    p.restore();
}
