/*
 * Turns path text into outlines and fills them, scaled, to draw two service marks as widgets or
 * icons. The text goes through tokenize() into parseSvgPath(), which keeps a current point and
 * hands arcs to arcTo(). The outlines are parsed on first use and then shared. A mark's static
 * paint() fills them in a given box; BrandIcon calls it from its paint event and iconOf() on a
 * pixmap, so both come from the same drawing code.
 */
#include "app/widgets/brand_icons.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Outlines drawn for this application from the marks' published geometry, in design
// spaces of 159 x 110 and 1024 x 1024.
constexpr char16_t kYouTubeBody[] =
    u"M34.5 0H124.5C143.6 0 155.6 10.8 157.6 29.6C159.4 46.4 159.4 63.6 157.6 80.4"
    u"C155.6 99.2 143.6 110 124.5 110H34.5C15.4 110 3.4 99.2 1.4 80.4C-0.4 63.6 -0.4 46.4 1.4 29.6"
    u"C3.4 10.8 15.4 0 34.5 0Z";
constexpr char16_t kYouTubePlay[] = u"M105 55L64.2 31.6V78.4Z";
constexpr char16_t kFacebookCircle[] = u"M1024 512A512 512 0 1 0 0 512A512 512 0 1 0 1024 512Z";
constexpr char16_t kFacebookLetter[] =
    u"M432 1024V664H330V524H432V420C432 306 500 246 604 246C652 246 694 250 712 253V374H650"
    u"C606 374 592 396 592 438V524H708L690 664H592V1024Z";

constexpr double kYouTubeWidth = 159.0;
constexpr double kYouTubeHeight = 110.0;
constexpr double kFacebookSide = 1024.0;

// Sizes under 20 count as 20, and the width follows the design's proportion: 44 gives 63.6 x 44,
// and 10 gives about 28.9 x 20.
QSizeF youTubeBox(int size)
{
    const qreal h = std::max(size, 20);
    return QSizeF(h * kYouTubeWidth / kYouTubeHeight, h);
}

QSizeF facebookBox(int size)
{
    const qreal s = std::max(size, 20);
    return QSizeF(s, s);
}

struct Token {
    QChar command; // null for a number
    double value = 0;
};

// Characters that match neither form, such as spaces and commas, are passed over. A sign or a
// second point also ends a number: "10-5" gives 10 and -5, "1.5.5" gives 1.5 and .5. Arc flags
// need a separator, since "01" is read as one number.
std::vector<Token> tokenize(QStringView data)
{
    // Built once: a letter, or a number with optional sign, fraction and exponent.
    static const QRegularExpression token(QStringLiteral(R"([a-zA-Z]|[-+]?(?:\d*\.\d+|\d+)(?:[eE][-+]?\d+)?)"));
    std::vector<Token> out;
    // The captured views point into this string, so it has to outlive the loop.
    const QString text = data.toString();
    auto it = token.globalMatch(text);
    while (it.hasNext()) {
        const QStringView t = it.next().capturedView();
        const QChar c = t.front();
        if (c.unicode() < 128 && c.isLetter())
            out.push_back({c, 0});
        else
            out.push_back({QChar(), t.toDouble()});
    }
    return out;
}

// How many numbers one use of the command takes. Zero, for Z and for letters not listed, makes
// parseSvgPath() drop the numbers that follow.
int groupSize(char16_t upper)
{
    switch (upper) {
    case u'M':
    case u'L':
        return 2;
    case u'H':
    case u'V':
        return 1;
    case u'C':
        return 6;
    case u'S':
        return 4;
    case u'A':
        return 7;
    default:
        return 0;
    }
}

// The endpoint form of an elliptical arc turned into its centre form, then drawn as an
// ellipse segment rotated into place (QPainterPath::arcTo only takes a centre rectangle).
void arcTo(QPainterPath& path, QPointF from, double rx, double ry, double rotationDeg, bool largeArc, bool sweep, QPointF to)
{
    if (from == to)
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = rotationDeg * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Above 1 the ellipse can't span both points. From (0,0) to (10,0) with radii 3, x1 is -5 and
    // lambda 25/9, so both radii grow by 5/3 to 5.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) { // radii too small to reach the end point: scale them up
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After scaling, num can come out slightly below zero through rounding, and the root would
    // then be NaN. Equal end points have returned above, which keeps den from being zero.
    double coef = std::sqrt(std::max(0.0, num / den));
    if (largeArc == sweep)
        coef = -coef;
    const double cx1 = coef * rx * y1 / ry;
    const double cy1 = -coef * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;
    const auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // A full turn is taken off or added when the sign disagrees with the sweep flag. For the first
    // half of the round outline, from (1024,512) to (0,512), theta1 is 0 and delta goes from pi to
    // -pi, which Qt draws as 180 degrees over the top.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // Qt measures angles counter-clockwise on screen, the arc's parameter clockwise.
    QPainterPath arc;
    const QRectF ellipse(-rx, -ry, 2 * rx, 2 * ry);
    arc.arcMoveTo(ellipse, -theta1 * 180.0 / std::numbers::pi);
    arc.arcTo(ellipse, -theta1 * 180.0 / std::numbers::pi, -delta * 180.0 / std::numbers::pi);
    // The last call on a QTransform applies first: the ellipse is turned about the origin, its
    // centre, and then moved.
    QTransform place;
    place.translate(cx, cy);
    place.rotate(rotationDeg);
    // Connecting rather than adding keeps the arc in the open subpath, so a later Z closes to that
    // subpath's start.
    path.connectPath(place.map(arc));
}

} // namespace

// A number is taken for the last command letter, so repeated groups need no letter of their own.
// After an error the path still holds the segments read before it.
SvgPathParse parseSvgPath(QStringView data)
{
    SvgPathParse result;
    QPainterPath& path = result.path;
    const std::vector<Token> tokens = tokenize(data);
    QChar command;
    // control is the second control point of the last cubic. Other drawing commands set it to the
    // current point, so the mirrored point of an S after them is the current point itself.
    QPointF current(0, 0), control(0, 0), subpathStart(0, 0);
    size_t i = 0;
    while (i < tokens.size()) {
        if (!tokens[i].command.isNull()) {
            command = tokens[i].command;
            ++i;
            if ((command == u'M' || command == u'm') && (i >= tokens.size() || !tokens[i].command.isNull())) {
                result.error = QStringLiteral("a move without its point at token %1").arg(i);
                return result;
            }
            if (command == u'Z' || command == u'z') {
                path.closeSubpath();
                // A relative command after Z counts from the start of the closed subpath.
                current = control = subpathStart;
            }
            continue;
        }
        const char16_t upper = command.isNull() ? 0 : command.toUpper().unicode();
        const int size = groupSize(upper);
        if (size == 0) { // before any command, after Z, or a skipped command
            ++i;
            continue;
        }
        // The length is tested first, as the scan would otherwise run past the end.
        if (i + size > tokens.size() || std::any_of(tokens.begin() + i, tokens.begin() + i + size, [](const Token& t) { return !t.command.isNull(); })) {
            result.error = QStringLiteral("too few numbers after '%1' at token %2").arg(command).arg(i);
            return result;
        }
        double n[7];
        for (int k = 0; k < size; ++k)
            n[k] = tokens[i + k].value;
        i += size;
        const bool relative = command.isLower();
        // Copied before current moves, so all three points of a relative cubic count from the
        // start of the segment. After (10,20), "l 5 -5" ends at (15,15).
        const QPointF base = relative ? current : QPointF(0, 0);
        const auto pt = [&](int k) { return QPointF(n[k], n[k + 1]) + base; };
        switch (upper) {
        case u'M':
            current = control = subpathStart = pt(0);
            path.moveTo(current);
            // Further pairs of the same command are lines.
            command = relative ? QChar(u'l') : QChar(u'L');
            break;
        case u'L':
            current = control = pt(0);
            path.lineTo(current);
            break;
        case u'H':
            current = control = QPointF(n[0] + base.x(), current.y());
            path.lineTo(current);
            break;
        case u'V':
            current = control = QPointF(current.x(), n[0] + base.y());
            path.lineTo(current);
            break;
        case u'C':
            path.cubicTo(pt(0), pt(2), pt(4));
            control = pt(2);
            current = pt(4);
            break;
        case u'S': {
            // Mirrors the last control point about the current point for a smooth join: at (10,0)
            // with control (8,3) it is (12,-3).
            const QPointF first = 2 * current - control;
            path.cubicTo(first, pt(0), pt(2));
            control = pt(0);
            current = pt(2);
            break;
        }
        case u'A': {
            const QPointF end = QPointF(n[5], n[6]) + base;
            arcTo(path, current, n[0], n[1], n[2], n[3] != 0, n[4] != 0, end);
            current = control = end;
            break;
        }
        }
    }
    return result;
}

namespace BrandIcons {

// The static lives until the program exits, which lets the paint functions pass pointers to its
// path.
const SvgPathParse& youTubeBody()
{
    static const SvgPathParse parsed = parseSvgPath(kYouTubeBody);
    return parsed;
}

const SvgPathParse& youTubePlay()
{
    static const SvgPathParse parsed = parseSvgPath(kYouTubePlay);
    return parsed;
}

const SvgPathParse& facebookCircle()
{
    static const SvgPathParse parsed = parseSvgPath(kFacebookCircle);
    return parsed;
}

const SvgPathParse& facebookLetter()
{
    static const SvgPathParse parsed = parseSvgPath(kFacebookLetter);
    return parsed;
}

namespace {

QIcon iconOf(QSizeF box, void (*paint)(QPainter&, const QRectF&))
{
    // Two pixels per unit: a size of 20 gives a box of 28.9 x 20 and a pixmap of 58 x 40. The
    // ratio is set before the painter opens, so that painting works in box units.
    const qreal dpr = 2.0;
    QPixmap pm((box * dpr).toSize());
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(QPointF(0, 0), box));
    return QIcon(pm);
}

} // namespace

QIcon youTubeIcon(int size)
{
    return iconOf(youTubeBox(size), &YouTubeIcon::paint);
}

QIcon facebookIcon(int size)
{
    return iconOf(facebookBox(size), &FacebookIcon::paint);
}

} // namespace BrandIcons

namespace {

// Layers are painted in order, later ones on top. The scale maps the design space onto the box: a
// height of 110 drawn 44 high gives 0.4. Save and restore give the caller back its transform, pen
// and brush.
void fillScaled(QPainter& p, const QRectF& box, QSizeF design, std::initializer_list<std::pair<const QPainterPath*, QColor>> layers)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.translate(box.topLeft());
    p.scale(box.width() / design.width(), box.height() / design.height());
    for (const auto& [path, colour] : layers) {
        // A copy, because the outline is shared and setting the fill rule would change it for
        // other users.
        QPainterPath filled = *path;
        filled.setFillRule(Qt::WindingFill);
        p.setBrush(colour);
        p.drawPath(filled);
    }
    p.restore();
}

} // namespace

BrandIcon::BrandIcon(QSizeF box, Painter painter, QWidget* parent)
    : QWidget(parent)
    , box_(box)
    , painter_(painter)
{
    // The widget takes whole pixels, while box_ keeps the fraction for painting.
    setFixedSize(box_.toSize());
    setAttribute(Qt::WA_TranslucentBackground);
}

void BrandIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    painter_(p, QRectF(QPointF(0, 0), box_));
}

YouTubeIcon::YouTubeIcon(int size, QWidget* parent)
    : BrandIcon(youTubeBox(size), &YouTubeIcon::paint, parent)
{
}

void YouTubeIcon::paint(QPainter& p, const QRectF& box)
{
    fillScaled(p, box, QSizeF(kYouTubeWidth, kYouTubeHeight),
               {{&BrandIcons::youTubeBody().path, QColor::fromRgba(0xFFFF0000)}, {&BrandIcons::youTubePlay().path, Qt::white}});
}

FacebookIcon::FacebookIcon(int size, QWidget* parent)
    : BrandIcon(facebookBox(size), &FacebookIcon::paint, parent)
{
}

void FacebookIcon::paint(QPainter& p, const QRectF& box)
{
    fillScaled(p, box, QSizeF(kFacebookSide, kFacebookSide),
               {{&BrandIcons::facebookCircle().path, QColor::fromRgba(0xFF1877F2)}, {&BrandIcons::facebookLetter().path, Qt::white}});
}
