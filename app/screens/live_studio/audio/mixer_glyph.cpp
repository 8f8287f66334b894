/*
 * Draws small symbols from lines, arcs and simple shapes in unit coordinates, so one routine
 * serves every size. paintGlyph does the drawing: the widget calls it when it repaints, icon()
 * calls it on a transparent pixmap, and button() puts that icon on a tool button. The gear and the
 * two arrows are handed on to ZqIcon. A widget's kind, colour and strike are set at construction
 * and have no setters, so showing another state takes a new widget.
 */
#include "app/screens/live_studio/audio/mixer_glyph.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/widgets/desk/zq_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

MixerGlyph::MixerGlyph(Kind kind, QColor color, int size, bool crossed, QWidget* parent)
    : QWidget(parent)
    , kind_(kind)
    , color_(color)
    , crossed_(crossed)
{
    setFixedSize(size, size);
    // Mouse events pass to the widget underneath, so a glyph laid over something clickable does
    // not swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MixerGlyph::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintGlyph(p, kind_, QRectF(rect()), color_, crossed_);
}

// Painter state is saved and restored around the drawing, so callers can go on painting with their
// own pen, brush and hints. A new Kind needs a case in the switch; without one only the strike
// could appear.
void MixerGlyph::paintGlyph(QPainter& p, Kind kind, const QRectF& box, const QColor& color, bool crossed)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The symbol fills the largest square centred in the box. For a 24 by 18 box, s is 18 and the
    // origin is (3, 0), so at(0.5, 0.5) lands on (12, 9), the box's centre.
    const double s = std::min(box.width(), box.height());
    const QPointF o = box.center() - QPointF(s / 2, s / 2);
    auto at = [&](double x, double y) { return o + QPointF(x * s, y * s); };
    // The stroke grows with the symbol, about 1.64 at size 18, but stops shrinking at 1.2, which
    // takes over below size 13.2 so that small glyphs stay visible.
    QPen pen(color, std::max(1.2, s / 11.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Kind::speaker: {
        QPainterPath cone;
        cone.moveTo(at(0.12, 0.38));
        cone.lineTo(at(0.3, 0.38));
        cone.lineTo(at(0.52, 0.18));
        cone.lineTo(at(0.52, 0.82));
        cone.lineTo(at(0.3, 0.62));
        cone.lineTo(at(0.12, 0.62));
        cone.closeSubpath();
        p.setBrush(color);
        p.drawPath(cone);
        p.setBrush(Qt::NoBrush);
        // A crossed loudspeaker loses its sound waves; the strike drawn at the end takes their
        // place.
        if (!crossed) {
            // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock.
            // Starting at -50 and sweeping 100 gives a curve from -50 to +50 degrees, open to the
            // left. The other arcs here use the same units.
            p.drawArc(QRectF(at(0.42, 0.3), at(0.72, 0.7)), -50 * 16, 100 * 16);
            p.drawArc(QRectF(at(0.42, 0.16), at(0.9, 0.84)), -50 * 16, 100 * 16);
        }
        break;
    }
    case Kind::headphones:
        p.drawArc(QRectF(at(0.16, 0.16), at(0.84, 0.84)), 0, 180 * 16);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(at(0.12, 0.5), at(0.3, 0.82)), s * 0.05, s * 0.05);
        p.drawRoundedRect(QRectF(at(0.7, 0.5), at(0.88, 0.82)), s * 0.05, s * 0.05);
        break;
    case Kind::mic:
    case Kind::micOutline:
        // The two microphone kinds differ only in whether the capsule is filled.
        if (kind == Kind::mic)
            p.setBrush(color);
        p.drawRoundedRect(QRectF(at(0.36, 0.1), at(0.64, 0.58)), s * 0.14, s * 0.14);
        p.setBrush(Qt::NoBrush);
        // Starting at 180 and sweeping another 180 draws the lower half of the ellipse. Its lowest
        // point, 0.72, is where the stem begins, so the two numbers must change together.
        p.drawArc(QRectF(at(0.24, 0.3), at(0.76, 0.72)), 180 * 16, 180 * 16);
        p.drawLine(at(0.5, 0.72), at(0.5, 0.88));
        p.drawLine(at(0.36, 0.88), at(0.64, 0.88));
        break;
    case Kind::note:
        p.setBrush(color);
        p.drawEllipse(QRectF(at(0.18, 0.62), at(0.42, 0.84)));
        p.drawEllipse(QRectF(at(0.58, 0.52), at(0.82, 0.74)));
        p.setBrush(Qt::NoBrush);
        // The stems stand at 0.41 and 0.81, just inside the heads' right edges at 0.42 and 0.82,
        // so no gap shows between them.
        p.drawLine(at(0.41, 0.72), at(0.41, 0.2));
        p.drawLine(at(0.81, 0.62), at(0.81, 0.12));
        p.drawLine(at(0.41, 0.2), at(0.81, 0.12));
        break;
    case Kind::globe:
        p.drawEllipse(QRectF(at(0.14, 0.14), at(0.86, 0.86)));
        p.drawEllipse(QRectF(at(0.36, 0.14), at(0.64, 0.86)));
        p.drawLine(at(0.14, 0.5), at(0.86, 0.5));
        break;
    case Kind::film:
        p.drawRoundedRect(QRectF(at(0.14, 0.22), at(0.86, 0.78)), s * 0.06, s * 0.06);
        // With a round-capped pen drawPoint leaves a dot as wide as the stroke, so the holes along
        // both edges scale with the glyph.
        for (double x : {0.28, 0.5, 0.72}) {
            p.drawPoint(at(x, 0.32));
            p.drawPoint(at(x, 0.68));
        }
        break;
    case Kind::videoCamera: {
        p.drawRoundedRect(QRectF(at(0.1, 0.28), at(0.64, 0.72)), s * 0.06, s * 0.06);
        QPainterPath lens;
        lens.moveTo(at(0.66, 0.5));
        lens.lineTo(at(0.9, 0.32));
        lens.lineTo(at(0.9, 0.68));
        lens.closeSubpath();
        p.setBrush(color);
        p.drawPath(lens);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case Kind::hdmi: {
        QPainterPath plug;
        plug.moveTo(at(0.12, 0.34));
        plug.lineTo(at(0.88, 0.34));
        plug.lineTo(at(0.88, 0.52));
        plug.lineTo(at(0.74, 0.68));
        plug.lineTo(at(0.26, 0.68));
        plug.lineTo(at(0.12, 0.52));
        plug.closeSubpath();
        p.drawPath(plug);
        break;
    }
    case Kind::group:
        p.drawEllipse(QRectF(at(0.2, 0.2), at(0.44, 0.44)));
        p.drawEllipse(QRectF(at(0.56, 0.2), at(0.8, 0.44)));
        p.drawArc(QRectF(at(0.08, 0.52), at(0.56, 1.0)), 0, 180 * 16);
        p.drawArc(QRectF(at(0.44, 0.52), at(0.92, 1.0)), 0, 180 * 16);
        break;
    case Kind::person:
        p.drawEllipse(QRectF(at(0.36, 0.14), at(0.64, 0.42)));
        // The arc's box runs past the square to 1.1, but only its upper half is drawn, which ends
        // at 0.81.
        p.drawArc(QRectF(at(0.2, 0.52), at(0.8, 1.1)), 0, 180 * 16);
        break;
    case Kind::phone:
        p.drawRoundedRect(QRectF(at(0.3, 0.1), at(0.7, 0.9)), s * 0.08, s * 0.08);
        p.drawLine(at(0.44, 0.78), at(0.56, 0.78));
        break;
    case Kind::gear:
        ZqIcon(ZqIcon::Glyph::settings).paint(p, box, s, color);
        break;
    case Kind::arrowRight:
        ZqIcon(ZqIcon::Glyph::chevronRight).paint(p, box, s, color);
        break;
    case Kind::arrowDown:
        ZqIcon(ZqIcon::Glyph::chevronDown).paint(p, box, s, color);
        break;
    case Kind::broadcast:
        p.setBrush(color);
        p.drawEllipse(QRectF(at(0.42, 0.42), at(0.58, 0.58)));
        p.setBrush(Qt::NoBrush);
        // Each ring is two arcs in one box: -45 to 45 degrees on the right and 135 to 225 on the
        // left, leaving the top and bottom open.
        p.drawArc(QRectF(at(0.26, 0.26), at(0.74, 0.74)), -45 * 16, 90 * 16);
        p.drawArc(QRectF(at(0.26, 0.26), at(0.74, 0.74)), 135 * 16, 90 * 16);
        p.drawArc(QRectF(at(0.1, 0.1), at(0.9, 0.9)), -45 * 16, 90 * 16);
        p.drawArc(QRectF(at(0.1, 0.1), at(0.9, 0.9)), 135 * 16, 90 * 16);
        break;
    }
    // Drawn last so that the strike lies on top of whichever symbol came before it.
    if (crossed)
        p.drawLine(at(0.14, 0.14), at(0.86, 0.86));
    p.restore();
}

// The pixmap has twice the pixels but keeps logical coordinates: size 15 gives 30 by 30 pixels,
// drawn as 0 to 15. The ratio must be set before the painter starts, or the glyph would fill only
// a quarter of the pixmap.
QIcon MixerGlyph::icon(Kind kind, std::uint32_t argb, int size, bool crossed)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintGlyph(p, kind, QRectF(0, 0, size, size), QColor::fromRgba(argb), crossed);
    return QIcon(pixmap);
}

QToolButton* MixerGlyph::button(Kind kind, std::uint32_t argb, bool crossed, const QString& tooltip, bool onBackground,
                                const ZqColors& c, const std::function<void()>& action, QWidget* parent, QSize box,
                                int iconSize)
{
    auto* button = new QToolButton(parent);
    button->setFixedSize(box);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    // An empty action overrides the caller's colour with the faint one. The colour is painted into
    // the pixmap, so a later change of look or state needs a new icon.
    button->setIcon(icon(kind, action ? argb : c.textFaint, iconSize, crossed));
    // The inner rgba() is completed first; the outer arg() then fills both places in one pass, so
    // inserted text is not searched for markers again.
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 5px; background: %1; }"
                                         "QToolButton:hover { background: %2; }")
                              .arg(onBackground ? QStringLiteral("rgba(%1,%2,%3,0.12)")
                                                      .arg((c.accent >> 16) & 0xFF)
                                                      .arg((c.accent >> 8) & 0xFF)
                                                      .arg(c.accent & 0xFF)
                                                : QStringLiteral("transparent"),
                                   DeskKit::css(c.panelHi)));
    button->setEnabled(bool(action));
    // The lambda holds its own copy of the action, so the caller's function object may go out of
    // scope. The connection ends with the button.
    if (action)
        QObject::connect(button, &QToolButton::clicked, button, [action] { action(); });
    return button;
}
