/*
 * Maps frames and guides from canvas fractions to screen pixels, paints them, and finds which part
 * of a frame a pointer is over. Painting and hit testing share the same conversion and handle
 * positions, so what is drawn and what reacts stay together. Frames are painted first to last and
 * tested last to first, which gives the pointer the frame that looks topmost. Nothing is stored
 * between calls: the caller passes the picture rectangle and the frame list each time and must use
 * the same ones for both.
 */
#include "app/screens/studio_editor/frame_canvas_overlay.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// h and v are -1, 0 or 1, for left or top, centre, and right or bottom. They go out unchanged as
// the hit's hEdge and vEdge, so {1, -1} is the top right corner.
struct FrameHandle {
    int h, v;
    bool corner;
};

// Edge midpoints and three corners; the top-left corner holds the lock badge.
constexpr std::array<FrameHandle, 7> kFrameHandles{{{0, -1, false}, {0, 1, false}, {-1, 0, false}, {1, 0, false},
                                                    {1, -1, true}, {-1, 1, true}, {1, 1, true}}};

// Zero on an axis means the middle of that side: {0, 1} gives the centre of the bottom edge.
QPointF frameHandleAt(const QRectF& r, const FrameHandle& h)
{
    const double x = h.h < 0 ? r.left() : h.h > 0 ? r.right() : r.center().x();
    const double y = h.v < 0 ? r.top() : h.v > 0 ? r.bottom() : r.center().y();
    return {x, y};
}

} // namespace

// Position and size are both scaled, but only the position gets the picture's offset. With a
// picture at left 100 and 400 wide, x 0.25 and width 0.5 become 200 and 200.
QRectF FrameCanvasOverlay::onScreen(const QRectF& f, const QRectF& picture)
{
    return {picture.left() + f.x() * picture.width(), picture.top() + f.y() * picture.height(), f.width() * picture.width(),
            f.height() * picture.height()};
}

// Within one frame the lock badge wins over the handles and the handles over the body, because
// their touch squares overlap the body and would otherwise be hard to reach. A frame higher up is
// tested completely first, so its body hides the handles of a selected frame below it.
std::optional<FrameCanvasOverlay::Hit> FrameCanvasOverlay::hitAt(QPointF pos, const QRectF& picture,
                                                                 const std::vector<FrameItemFrame>& frames)
{
    const double half = kHandleTouch / 2;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const QRectF r = onScreen(it->rect, picture);
        // The touch square is centred on the corner and reaches 13 px outside the frame. The
        // condition matches the one that draws the badge, so an undrawn badge can't be hit.
        if ((it->selected || it->locked) && QRectF(r.topLeft() - QPointF(half, half), QSizeF(kHandleTouch, kHandleTouch)).contains(pos))
            return Hit{it->text, it->index, Part::lock};
        // A locked frame offers no handles; it still answers with its badge or its body.
        if (it->selected && !it->locked)
            for (const FrameHandle& h : kFrameHandles) {
                const QPointF c = frameHandleAt(r, h);
                if (QRectF(c - QPointF(half, half), QSizeF(kHandleTouch, kHandleTouch)).contains(pos))
                    return Hit{it->text, it->index, Part::handle, h.h, h.v};
            }
        if (r.contains(pos))
            return Hit{it->text, it->index, Part::body};
    }
    return std::nullopt;
}

void FrameCanvasOverlay::paintFrames(QPainter& p, const QRectF& picture, const std::vector<FrameItemFrame>& frames)
{
    p.save();
    for (const FrameItemFrame& f : frames) {
        const QRectF r = onScreen(f.rect, picture);
        QColor fill = f.color;
        // Dimmed is decided before selected, so a dimmed frame has no fill even when selected. The
        // alpha set here replaces whatever alpha the frame's colour carried.
        fill.setAlphaF(f.dimmed ? 0.0 : f.selected ? 0.22 : 0.10);
        p.fillRect(r, fill);
        QColor line = f.dimmed ? f.color : f.selected ? f.color : QColor(255, 255, 255);
        line.setAlphaF(f.dimmed ? 0.45 : f.selected ? 1.0 : 0.54);
        p.setPen(QPen(line, f.selected ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        // The font is set again for each frame because the badge below leaves the painter with a
        // small, non-bold one.
        QFont font = p.font();
        font.setPointSize(11);
        font.setBold(true);
        p.setFont(font);
        p.setPen(f.dimmed ? QColor(255, 255, 255, 128) : Qt::white);
        // One line, 4 px clear of the sides, cut with an ellipsis.
        const QRectF labelBox = r.adjusted(4, 0, -4, 0);
        // A frame narrower than 8 px makes the label box negative: 6 px gives -2, which is raised
        // to 0 before the text is cut.
        p.drawText(labelBox, Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(f.label, Qt::ElideRight, int(std::max(0.0, labelBox.width()))));
        const QColor rim(0, 0, 0, 115);
        if (f.selected && !f.locked)
            for (const FrameHandle& h : kFrameHandles) {
                const QPointF c = frameHandleAt(r, h);
                p.setPen(QPen(rim, 1));
                if (h.corner) {
                    p.setBrush(Qt::white);
                    p.drawRoundedRect(QRectF(c - QPointF(6, 6), QSizeF(12, 12)), 2, 2);
                } else {
                    p.setBrush(f.color);
                    p.drawEllipse(c, 7.5, 7.5);
                }
            }
        // The badge is centred on the top left corner like its touch square, and drawn 22 px wide
        // inside the 26 px that react.
        if (f.selected || f.locked) {
            const QRectF badge(r.topLeft() - QPointF(kBadge / 2, kBadge / 2), QSizeF(kBadge, kBadge));
            p.setPen(f.locked ? QPen(rim, 1) : QPen(QColor(255, 255, 255, 178), 1));
            p.setBrush(f.locked ? f.color : QColor(0, 0, 0, 153));
            p.drawEllipse(badge);
            p.setPen(f.locked ? Qt::black : Qt::white);
            QFont small = p.font();
            small.setPixelSize(13);
            small.setBold(false);
            p.setFont(small);
            p.drawText(badge, Qt::AlignCenter, f.locked ? QStringLiteral("🔒") : QStringLiteral("🔓"));
        }
    }
    p.restore();
}

// Each guide runs across the whole picture, its position being a fraction of the width or the
// height. A vertical guide at 0.5 in a picture at left 100 and 400 wide is drawn at x = 300.
void FrameCanvasOverlay::paintGuides(QPainter& p, const QRectF& picture, const std::vector<FrameGuide>& guides)
{
    p.save();
    for (const FrameGuide& g : guides) {
        // 1.4 screen pixels at every zoom: the picture is already on screen scale.
        p.setPen(QPen(QColor::fromRgba(g.middle ? 0xFFFF4081u : 0xFF18FFFFu), 1.4));
        if (g.vertical) {
            const double x = picture.left() + g.position * picture.width();
            p.drawLine(QPointF(x, picture.top()), QPointF(x, picture.bottom()));
        } else {
            const double y = picture.top() + g.position * picture.height();
            p.drawLine(QPointF(picture.left(), y), QPointF(picture.right(), y));
        }
    }
    p.restore();
}

// The 42 is the pill's height of 30 plus a 12 px margin below it, equal to the margin on the left.
QRectF FrameCanvasOverlay::pillRect(const QRectF& area)
{
    return {area.left() + 12, area.bottom() - 42, 112, 30};
}

// The corner radius of 15 is half the pill's height, which makes its ends round. Bright changes
// only the text colour.
void FrameCanvasOverlay::paintPill(QPainter& p, const QRectF& area, const QString& text, bool bright)
{
    const QRectF pill = pillRect(area);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawRoundedRect(pill, 15, 15);
    p.setPen(bright ? Qt::white : QColor(255, 255, 255, 110));
    p.drawText(pill, Qt::AlignCenter, QStringLiteral("⤢ ") + text);
    p.restore();
}
