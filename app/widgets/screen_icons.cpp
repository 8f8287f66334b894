/*
 * Paints small line icons in code, so no picture files are needed. The icon makers hand a short
 * drawing routine to one helper, which prepares the pixmap, pen and scale and wraps the result in
 * a QIcon of a fixed colour. For icons that must follow the theme, an icon engine keeps the maker
 * and a colour role instead of a finished picture, and calls the maker again at each paint. The
 * lettered mark takes its own path, because it needs a filled square and text at a caller-given
 * size.
 */
#include "app/widgets/screen_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <functional>

#include "app/config/app_theme.h"

namespace {

constexpr int kSize = 48; // drawn on a 24-unit grid at 2x

// The routine draws in units from 0 to 24. The scale of 48 / 24 = 2 turns the 2-unit pen into 4
// pixels, so shapes need about one unit of margin to keep their strokes uncut. Painting ends
// before the pixmap goes into the icon.
QIcon drawn(const QColor& colour, const std::function<void(QPainter&)>& draw)
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kSize / 24.0, kSize / 24.0);
    QPen pen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    draw(p);
    p.end();
    return QIcon(pm);
}

// The outline of an open eye with its pupil.
void drawEye(QPainter& p)
{
    QPainterPath e;
    // Two mirrored curves between (2,12) and (22,12). Their control points at y 2 and 22 pull them
    // only to y 7 and 17, which leaves room for the pupil from 9 to 15.
    e.moveTo(2, 12);
    e.quadTo(12, 2, 22, 12);
    e.quadTo(12, 22, 2, 12);
    p.drawPath(e);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

// Draws the icon the maker gives for the role's colour at each paint.
class RoleIconEngine : public QIconEngine {
public:
    RoleIconEngine(QIcon (*make)(const QColor&), QColor ThemeColors::*role) : make_(make), role_(role) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The colour is looked up here and not in the constructor; that is what lets an existing
        // icon change with the theme.
        make_(AppTheme::current().colors.*role_).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    // QIcon clones its engine when a shared icon is detached. The copy takes the maker and the
    // role, so it follows the theme too.
    QIconEngine* clone() const override { return new RoleIconEngine(make_, role_); }

private:
    QIcon (*make_)(const QColor&);
    QColor ThemeColors::*role_;
};

} // namespace

namespace ScreenIcons {

QIcon themed(QIcon (*make)(const QColor&), QColor ThemeColors::*role)
{
    return QIcon(new RoleIconEngine(make, role));
}

QIcon backArrow(const QColor& colour)
{
    return drawn(colour, [](QPainter& p) {
        // The shaft stops at 4.5 so that its round cap stays inside the tip formed by the two head
        // strokes at x 4.
        p.drawLine(QPointF(20, 12), QPointF(4.5, 12));
        p.drawLine(QPointF(11, 5), QPointF(4, 12));
        p.drawLine(QPointF(4, 12), QPointF(11, 19));
    });
}

QIcon mail(const QColor& colour)
{
    return drawn(colour, [](QPainter& p) {
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        QPainterPath v;
        v.moveTo(3.5, 7);
        v.lineTo(12, 13);
        v.lineTo(20.5, 7);
        p.drawPath(v);
    });
}

QIcon person(const QColor& colour)
{
    return drawn(colour, [](QPainter& p) {
        p.drawEllipse(QPointF(12, 8), 4, 4);
        QPainterPath body;
        body.moveTo(4, 20.5);
        body.cubicTo(4, 15, 20, 15, 20, 20.5);
        p.drawPath(body);
    });
}

QIcon lock(const QColor& colour)
{
    return drawn(colour, [](QPainter& p) {
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7.5);
        // Qt counts angles anticlockwise, so a sweep of -180 from the left side runs over the top
        // to (16, 7.5).
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        p.drawPath(shackle);
    });
}

QIcon eye(const QColor& colour)
{
    return drawn(colour, drawEye);
}

QIcon eyeOff(const QColor& colour)
{
    return drawn(colour, [](QPainter& p) {
        drawEye(p);
        p.drawLine(QPointF(4, 3.5), QPointF(20, 20.5));
    });
}

QIcon phone(const QColor& colour)
{
    return drawn(colour, [](QPainter& p) {
        p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
    });
}

QIcon pin(const QColor& colour)
{
    return drawn(colour, [colour](QPainter& p) {
        p.drawRoundedRect(QRectF(2.5, 6.5, 19, 11), 2.5, 2.5);
        // Without the pen the dots keep their radius of 1.5; its stroke would widen them to 2.5.
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (qreal x : {7.5, 12.0, 16.5})
            p.drawEllipse(QPointF(x, 12), 1.5, 1.5);
    });
}

QPixmap editionMark(int size, const QColor& colour, const QString& name)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0, colour.lighter(125));
    g.setColorAt(1, colour.darker(120));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    QFont f(QStringLiteral("Roboto"));
    // Letter and corners grow with the mark: size 100 gives a 56-pixel letter and a radius of 22.
    // An empty name leaves the square without a letter.
    f.setPixelSize(int(size * 0.56));
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, name.left(1).toUpper());
    return pm;
}

} // namespace ScreenIcons
