/*
 * Reads SVG text into a flat list of outlines with resolved colours and paints them with limited
 * effort. LiveSvg::parse() consults a shared cache, then SvgReader strips comments, walks the tags
 * and keeps a stack of inherited states; each shape becomes an item whose path already carries its
 * whole transform. Geometry that is not finite or lies beyond kMaxCoordinate throws SvgReadFault,
 * which voids the whole drawing. draw() fits the view box into the target, plans the cost before
 * painting, renders into a layer and then lays that on the canvas, so a refusal leaves the canvas
 * untouched.
 */
#include "app/services/live/live_svg.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QLocale>
#include <QObject>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QString>
#include <QStringView>
#include <QTransform>

#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "app/services/live/live_box_blur.h"
#include "app/services/live/live_svg_raster.h"
#include "app/utils/tolerant_clamp.h"

namespace {

// Thrown inside one reading; `parse` turns it into none.
struct SvgReadFault {};

using SvgMatrix = std::array<double, 16>; // 4 x 4, column-major

constexpr QRgb kSvgBlack = 0xFF000000;
// Used for a url(...) paint, such as a gradient, because references are not resolved.
constexpr QRgb kSvgUrlGrey = 0xFF888888;

// ASCII digits only: svgNumberValue() narrows each character to one byte, which would garble the
// digits of other scripts.
bool svgIsDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool svgIsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool svgIsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return svgIsWordChar(c) || u == ':' || u == '.' || u == '-';
}

bool svgIsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The blanks of the tag and attribute patterns (ASCII white space).
bool svgIsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
}

// ---- numbers -------------------------------------------------------------------------

// The end of a number `[-+]?(?:\d*\.\d+|\d+\.?)(?:[eE][-+]?\d+)?` that starts exactly
// at `i`, or -1 when none starts there.
qsizetype svgNumberEnd(QStringView s, qsizetype i)
{
    // Numbers may touch: "1.5.5" reads as 1.5 and .5, and "1-2" as 1 and -2, because a second
    // point or a sign ends the first number.
    const qsizetype n = s.size();
    qsizetype p = i;
    if (p < n && (s[p] == u'-' || s[p] == u'+'))
        ++p;
    const qsizetype intStart = p;
    while (p < n && svgIsDigit(s[p]))
        ++p;
    const bool intDigits = p > intStart;
    if (p + 1 < n && s[p] == u'.' && svgIsDigit(s[p + 1])) {
        p += 2;
        while (p < n && svgIsDigit(s[p]))
            ++p;
    } else if (intDigits) {
        if (p < n && s[p] == u'.')
            ++p;
    } else {
        return -1;
    }
    // An exponent counts only with at least one digit, so "2em" ends after the 2 and is still a
    // number.
    if (p < n && (s[p] == u'e' || s[p] == u'E')) {
        qsizetype e = p + 1;
        if (e < n && (s[e] == u'-' || s[e] == u'+'))
            ++e;
        if (e < n && svgIsDigit(s[e])) {
            while (e < n && svgIsDigit(s[e]))
                ++e;
            p = e;
        }
    }
    return p;
}

// The value of a matched number; past the range of a double it is an infinity (of the
// number's sign), below it zero.
double svgNumberValue(QStringView token)
{
    std::string ascii;
    ascii.reserve(size_t(token.size()));
    for (QChar c : token)
        ascii.push_back(char(c.unicode()));
    const char* first = ascii.data();
    const char* last = first + ascii.size();
    bool negative = false;
    // from_chars takes no leading plus, so the sign is removed by hand and put back on the result.
    if (first < last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    (void)end;
    // from_chars reports too large and too small alike and leaves value unchanged, so the
    // magnitude is worked out from the digits: "1e400" gives 0 + 400 and thus an infinity,
    // "1e-400" gives -400 and thus zero.
    if (ec == std::errc::result_out_of_range) {
        // Over- or underflow: the decimal exponent of the first significant digit tells.
        long long lead = 0;
        bool seenPoint = false;
        bool found = false;
        long long intDigits = 0;
        long long fracIndex = 0;
        const char* q = first;
        for (; q < last && *q != 'e' && *q != 'E'; ++q) {
            if (*q == '.') {
                seenPoint = true;
                continue;
            }
            if (!seenPoint)
                ++intDigits;
            else
                ++fracIndex;
            if (!found && *q != '0') {
                found = true;
                lead = seenPoint ? -fracIndex : intDigits;
            }
        }
        if (!found)
            return 0;
        // Digits before the point: lead counts the leading digit's place (1 = units).
        long long magnitude = lead > 0 ? intDigits - lead : lead;
        if (q < last) {
            ++q;
            bool expNegative = false;
            if (q < last && (*q == '+' || *q == '-')) {
                expNegative = *q == '-';
                ++q;
            }
            long long exponent = 0;
            // Capped at each digit, so a long run of exponent digits cannot overflow the integer.
            for (; q < last; ++q)
                exponent = std::min<long long>(exponent * 10 + (*q - '0'), 1'000'000'000LL);
            magnitude += expNegative ? -exponent : exponent;
        }
        if (magnitude <= 0)
            return negative ? -0.0 : 0.0;
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    return negative ? -value : value;
}

// Every number of `text`, in order, whatever stands between them.
std::vector<double> svgAllNumbers(QStringView text)
{
    std::vector<double> out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype end = svgNumberEnd(text, i);
        if (end < 0) {
            ++i;
            continue;
        }
        out.push_back(svgNumberValue(text.sliced(i, end - i)));
        i = end;
    }
    return out;
}

// The first number anywhere in `text`.
std::optional<double> svgFirstNumber(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = svgNumberEnd(text, i);
        if (end >= 0)
            return svgNumberValue(text.sliced(i, end - i));
    }
    return std::nullopt;
}

// ---- colours -------------------------------------------------------------------------

struct SvgNamedColor {
    const char16_t* name;
    QRgb argb;
};

constexpr std::array<SvgNamedColor, 16> kSvgColorNames{{
    {u"black", 0xFF000000},
    {u"white", 0xFFFFFFFF},
    {u"red", 0xFFFF0000},
    {u"green", 0xFF008000},
    {u"blue", 0xFF0000FF},
    {u"yellow", 0xFFFFFF00},
    {u"orange", 0xFFFFA500},
    {u"gray", 0xFF808080},
    {u"grey", 0xFF808080},
    {u"purple", 0xFF800080},
    {u"pink", 0xFFFFC0CB},
    {u"gold", 0xFFFFD700},
    {u"navy", 0xFF000080},
    {u"maroon", 0xFF800000},
    {u"silver", 0xFFC0C0C0},
    {u"currentcolor", 0xFF000000},
}};

// The comparison is exact, so the input must be in lower case already; both callers see to that.
std::optional<QRgb> svgNamedColor(QStringView lower)
{
    for (const SvgNamedColor& entry : kSvgColorNames)
        if (lower == QStringView(entry.name))
            return entry.argb;
    return std::nullopt;
}

// "#" and 3, 4, 6 or 8 hex digits (lower case already); anything else opaque black.
QRgb svgHexColor(QStringView hexPart)
{
    QString hex = hexPart.toString();
    // Short forms repeat each digit: "f80" becomes "ff8800".
    if (hex.size() == 3 || hex.size() == 4) {
        QString doubled;
        for (QChar c : hex) {
            doubled.append(c);
            doubled.append(c);
        }
        hex = doubled;
    }
    bool ok = true;
    for (QChar c : hex)
        if (!svgIsDigit(c) && !(c.unicode() >= 'a' && c.unicode() <= 'f'))
            ok = false;
    const quint32 value = ok && !hex.isEmpty() && hex.size() <= 8 ? hex.toUInt(nullptr, 16) : 0;
    if (hex.size() == 6)
        return kSvgBlack | value;
    // The text has its alpha last and QRgb has it first, so the bytes are rotated: "ff000080"
    // becomes 0x80FF0000.
    if (hex.size() == 8)
        return (value >> 8) | (value << 24);
    return kSvgBlack;
}

int svgChannel(double v)
{
    return int(tolerantClamp(std::round(v), 0.0, 255.0));
}

// "rgb(...)" and "rgba(...)": the first three numbers, an optional alpha (0..1, or 0..255
// above 1). Percent signs are not interpreted.
QRgb svgRgbColor(const std::vector<double>& n)
{
    if (n.size() < 3)
        return kSvgBlack;
    double alpha = 255;
    // 0.5 becomes 127.5 and rounds to 128. Exactly 1 counts as a share and means opaque, not 1 out
    // of 255.
    if (n.size() >= 4)
        alpha = n[3] <= 1 ? n[3] * 255 : n[3];
    return qRgba(svgChannel(n[0]), svgChannel(n[1]), svgChannel(n[2]), svgChannel(alpha));
}

// ---- matrices ------------------------------------------------------------------------

SvgMatrix svgIdentity()
{
    SvgMatrix m{};
    m[0] = m[5] = m[10] = m[15] = 1;
    return m;
}

// Arguments are in the order of SVG's matrix(): x' = a*x + c*y + e and y' = b*x + d*y + f.
// Column-major storage puts the translation at 12 and 13, where addItem() picks it up.
SvgMatrix svgAffine(double a, double b, double c, double d, double e, double f)
{
    SvgMatrix m = svgIdentity();
    m[0] = a;
    m[1] = b;
    m[4] = c;
    m[5] = d;
    m[12] = e;
    m[13] = f;
    return m;
}

// The product applies b to a point first and a second, so an inner transform belongs on the right
// of the one around it.
SvgMatrix svgMul(const SvgMatrix& a, const SvgMatrix& b)
{
    SvgMatrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[size_t(k * 4 + r)] * b[size_t(c * 4 + k)];
            out[size_t(c * 4 + r)] = sum;
        }
    return out;
}

// ---- the text scanners ---------------------------------------------------------------

// Removes every shortest run from `open` to the next `close` after it, left to right.
// Once no `close` follows an opening, none follows a later one either: one forward pass.
QString svgRemoveRuns(QStringView text, QStringView open, QStringView close)
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype o = text.indexOf(open, pos);
        if (o < 0)
            break;
        const qsizetype c = text.indexOf(close, o + open.size());
        if (c < 0)
            break;
        out.append(text.sliced(pos, o - pos));
        pos = c + close.size();
    }
    // An opening without an end also leads here, and the text from that opening on is kept as it
    // stands.
    out.append(text.sliced(std::min(pos, text.size())));
    return out;
}

// Name and attributes are views into the scanned text, which must outlive the tag;
// SvgReader::read() holds it in clean for the whole loop.
struct SvgTag {
    bool closing = false;
    QStringView name;
    QStringView attrs;
    bool selfClosing = false;
};

// The matches of `<\s*(/)?\s*([a-zA-Z][\w:.-]*)([^>]*?)(/)?\s*>`, left to right.
class SvgTagScanner {
public:
    explicit SvgTagScanner(QStringView text)
        : text_(text)
    {
    }

    // A match sets each field anew, so one tag can be reused from call to call; on false the tag
    // is left as it was.
    bool next(SvgTag& tag)
    {
        const qsizetype n = text_.size();
        while (pos_ < n) {
            const qsizetype lt = text_.indexOf(u'<', pos_);
            if (lt < 0) {
                pos_ = n;
                return false;
            }
            qsizetype i = lt + 1;
            while (i < n && svgIsBlank(text_[i]))
                ++i;
            bool closing = false;
            if (i < n && text_[i] == u'/') {
                closing = true;
                ++i;
                while (i < n && svgIsBlank(text_[i]))
                    ++i;
            }
            // A "<" that opens no tag, as in "a < b", is stepped over by one character only, so a
            // real tag close behind it is still found.
            if (i >= n || !svgIsAsciiLetter(text_[i])) {
                pos_ = lt + 1;
                continue;
            }
            qsizetype nameEnd = i + 1;
            while (nameEnd < n && svgIsNameChar(text_[nameEnd]))
                ++nameEnd;
            const qsizetype gt = text_.indexOf(u'>', nameEnd);
            if (gt < 0) {
                // No ">" follows: no later opening can end either.
                pos_ = n;
                return false;
            }
            // Blanks before the ">" are dropped first, so a slash with blanks behind it still
            // marks a self-closing tag. The slash is then kept out of the attributes.
            qsizetype end = gt;
            while (end > nameEnd && svgIsBlank(text_[end - 1]))
                --end;
            tag.closing = closing;
            tag.name = text_.sliced(i, nameEnd - i);
            tag.selfClosing = end > nameEnd && text_[end - 1] == u'/';
            tag.attrs = text_.sliced(nameEnd, (tag.selfClosing ? end - 1 : end) - nameEnd);
            pos_ = gt + 1;
            return true;
        }
        return false;
    }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

using SvgAttrs = QHash<QString, QString>;

// Attributes `name = "value"` or `name = 'value'` (names lower-cased, values verbatim; a
// later one replaces an earlier one), then the declarations of a `style` attribute.
SvgAttrs svgAttributes(QStringView text)
{
    SvgAttrs attrs;
    const qsizetype n = text.size();
    // Where no closing quote of each kind follows any more.
    qsizetype noDouble = n + 1;
    qsizetype noSingle = n + 1;
    qsizetype i = 0;
    while (i < n) {
        if (!svgIsNameChar(text[i])) {
            ++i;
            continue;
        }
        qsizetype nameEnd = i + 1;
        while (nameEnd < n && svgIsNameChar(text[nameEnd]))
            ++nameEnd;
        qsizetype p = nameEnd;
        while (p < n && svgIsBlank(text[p]))
            ++p;
        bool matched = false;
        if (p < n && text[p] == u'=') {
            ++p;
            while (p < n && svgIsBlank(text[p]))
                ++p;
            if (p < n && (text[p] == u'"' || text[p] == u'\'')) {
                const bool dbl = text[p] == u'"';
                qsizetype& none = dbl ? noDouble : noSingle;
                // A failed search is remembered for its kind of quote: if none follows here, none
                // follows later either. Without this, text with many stray quotes would be scanned
                // to its end again for each of them.
                const qsizetype close = p + 1 >= none ? -1 : text.indexOf(text[p], p + 1);
                if (close < 0) {
                    none = std::min(none, p + 1);
                } else {
                    attrs.insert(text.sliced(i, nameEnd - i).toString().toLower(),
                                 text.sliced(p + 1, close - p - 1).toString());
                    i = close + 1;
                    matched = true;
                }
            }
        }
        if (!matched)
            i = nameEnd;
    }
    // Comes after the plain attributes and so wins over them: fill="red" with style="fill:blue"
    // ends as blue.
    const auto style = attrs.constFind(QStringLiteral("style"));
    if (style != attrs.constEnd()) {
        // Held by a copy, because the inserts below may rehash the table or even replace this
        // entry while views into the text are still in use.
        const QString styleText = style.value();
        for (QStringView piece : QStringView(styleText).split(u';')) {
            const qsizetype colon = piece.indexOf(u':');
            if (colon < 1)
                continue;
            attrs.insert(piece.first(colon).trimmed().toString().toLower(),
                         piece.sliced(colon + 1).trimmed().toString());
        }
    }
    return attrs;
}

// ---- path data and arcs --------------------------------------------------------------

// The SVG endpoint arc from `from` to `to` as cubic curves of at most a quarter turn.
void svgArcTo(QPainterPath& path, QPointF from, double rx, double ry, double rotationDeg, bool large, bool sweep,
              QPointF to)
{
    // Ends that coincide define no arc, so nothing is drawn.
    if (from.x() == to.x() && from.y() == to.y())
        return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    // Both radii divide further down, so a zero radius has to leave here, as a straight line.
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    // The ends are now taken relative to their midpoint and turned into the ellipse's own axes.
    // The centre is solved for there and then turned back.
    const double phi = rotationDeg * M_PI / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx2 = (from.x() - to.x()) / 2;
    const double dy2 = (from.y() - to.y()) / 2;
    const double x1p = cosPhi * dx2 + sinPhi * dy2;
    const double y1p = -sinPhi * dx2 + cosPhi * dy2;
    // Radii too small to reach the end point grow just enough.
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // For ends 10 apart and a radius of 3, lambda is 25 / 9, so the radius grows by 5 / 3 to 5 and
    // the arc is a half circle.
    if (lambda > 1) {
        const double s = std::sqrt(lambda);
        rx *= s;
        ry *= s;
    }
    const double rx2 = rx * rx;
    const double ry2 = ry * ry;
    const double den = rx2 * y1p * y1p + ry2 * x1p * x1p;
    // For radii that were just grown the numerator is zero up to rounding and may fall slightly
    // below, where sqrt would give NaN. Two centres are possible; equal flags select the one with
    // the negative root.
    double coef = den > 0 ? std::sqrt(std::max(0.0, (rx2 * ry2 - den) / den)) : 0;
    if (large == sweep)
        coef = -coef;
    const double cxp = coef * rx * y1p / ry;
    const double cyp = -coef * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y() + to.y()) / 2;
    const double theta1 = std::atan2((y1p - cyp) / ry, (x1p - cxp) / rx);
    const double theta2 = std::atan2((-y1p - cyp) / ry, (-x1p - cxp) / rx);
    // atan2 gives angles from -180 to 180 degrees, so the difference can run the wrong way round:
    // from 170 to -170 it is -340, and with sweep a full turn is added to give 20.
    double delta = theta2 - theta1;
    if (sweep && delta < 0)
        delta += 2 * M_PI;
    else if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    // Must come before the segment count, because converting a NaN or an infinity to int is
    // undefined.
    if (!std::isfinite(delta) || !std::isfinite(cx) || !std::isfinite(cy))
        throw SvgReadFault{};
    // The small subtraction keeps rounding from splitting an exact quarter turn in two. At least
    // one segment remains, so the path still reaches its end point.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2) - 1e-9)));
    const double step = delta / segments;
    // The handle length that makes a cubic follow the arc closely; for a quarter turn it is about
    // 0.5523 of the radius.
    const double t = 4.0 / 3.0 * std::tan(step / 4);
    auto onEllipse = [&](double u, double v) {
        return QPointF(cx + rx * cosPhi * u - ry * sinPhi * v, cy + rx * sinPhi * u + ry * cosPhi * v);
    };
    double a1 = theta1;
    for (int s = 0; s < segments; ++s) {
        const double a2 = a1 + step;
        const double c1 = std::cos(a1), s1 = std::sin(a1);
        const double c2 = std::cos(a2), s2 = std::sin(a2);
        // The last piece ends on the given point and not on a computed one, so rounding leaves no
        // gap before the next command.
        const QPointF end = s + 1 == segments ? to : onEllipse(c2, s2);
        path.cubicTo(onEllipse(c1 - t * s1, s1 + t * c1), onEllipse(c2 + t * s2, s2 - t * c2), end);
        a1 = a2;
    }
}

// Path data: separators, implicit repetition, relative forms and compact arc flags.
class SvgPathData {
public:
    explicit SvgPathData(QStringView d)
        : d_(d)
    {
    }

    // Runs one command per turn. A missing or out-of-range operand throws and voids the whole
    // drawing, whereas data that does not begin with a command, or a number straight after Z, just
    // ends the path with what it has so far.
    QPainterPath build()
    {
        QPainterPath path;
        QPointF cur(0, 0);
        QPointF start(0, 0);
        char16_t cmd = 0;
        std::optional<QPointF> lastCubic;
        std::optional<QPointF> lastQuad;
        for (;;) {
            skipSep();
            if (pos_ >= d_.size())
                break;
            const char16_t c = d_[pos_].unicode();
            if (isCommand(c)) {
                cmd = c;
                ++pos_;
            } else if (cmd == 0) {
                break;
            }
            const bool rel = cmd >= u'a' && cmd <= u'z';
            const QPointF base = rel ? cur : QPointF(0, 0);
            const char16_t upper = rel ? char16_t(cmd - (u'a' - u'A')) : cmd;
            // Empty at the start of each turn, so S and T mirror a control point only if the
            // command right before was of their own family. Otherwise they use the current point.
            std::optional<QPointF> nextCubic;
            std::optional<QPointF> nextQuad;
            switch (upper) {
            case u'M': {
                const QPointF p = base + point();
                path.moveTo(p);
                cur = start = p;
                // Further pairs after a move are lines: "M0 0 10 10" draws from 0,0 to 10,10, and
                // a relative m goes on as a relative l.
                cmd = rel ? u'l' : u'L';
                break;
            }
            case u'L': {
                cur = base + point();
                path.lineTo(cur);
                break;
            }
            case u'H': {
                cur = QPointF(base.x() + number(), cur.y());
                path.lineTo(cur);
                break;
            }
            case u'V': {
                cur = QPointF(cur.x(), base.y() + number());
                path.lineTo(cur);
                break;
            }
            case u'C': {
                const QPointF c1 = base + point();
                const QPointF c2 = base + point();
                const QPointF end = base + point();
                path.cubicTo(c1, c2, end);
                nextCubic = c2;
                cur = end;
                break;
            }
            case u'S': {
                const QPointF c2 = base + point();
                const QPointF end = base + point();
                const QPointF c1 = lastCubic ? 2 * cur - *lastCubic : cur;
                path.cubicTo(c1, c2, end);
                nextCubic = c2;
                cur = end;
                break;
            }
            case u'Q': {
                const QPointF c1 = base + point();
                const QPointF end = base + point();
                path.quadTo(c1, end);
                nextQuad = c1;
                cur = end;
                break;
            }
            case u'T': {
                const QPointF end = base + point();
                // For "M0 0Q5 5 10 0T20 0" the control point 5,5 is mirrored at 10,0 to 15,-5. The
                // mirrored point is stored in turn, so a chain of T commands keeps alternating.
                const QPointF c1 = lastQuad ? 2 * cur - *lastQuad : cur;
                path.quadTo(c1, end);
                nextQuad = c1;
                cur = end;
                break;
            }
            case u'A': {
                const double rx = std::abs(number());
                const double ry = std::abs(number());
                const double rotation = number();
                const bool large = flag();
                const bool sweep = flag();
                const QPointF end = base + point();
                svgArcTo(path, cur, rx, ry, rotation, large, sweep, end);
                cur = end;
                break;
            }
            default: { // Z
                path.closeSubpath();
                cur = start;
                // Z takes no operands, so it must not repeat: a number after it would be met again
                // on each turn without being consumed, and the loop would not end.
                cmd = 0;
                break;
            }
            }
            lastCubic = nextCubic;
            lastQuad = nextQuad;
        }
        return path;
    }

private:
    static bool isCommand(char16_t c)
    {
        switch (c) {
        case u'M': case u'm': case u'L': case u'l': case u'H': case u'h': case u'V': case u'v':
        case u'C': case u'c': case u'S': case u's': case u'Q': case u'q': case u'T': case u't':
        case u'A': case u'a': case u'Z': case u'z':
            return true;
        default:
            return false;
        }
    }

    void skipSep()
    {
        while (pos_ < d_.size()) {
            const char16_t c = d_[pos_].unicode();
            if (c != u' ' && c != u',' && c != u'\n' && c != u'\t' && c != u'\r')
                break;
            ++pos_;
        }
    }

    double number()
    {
        skipSep();
        const qsizetype end = svgNumberEnd(d_, pos_);
        if (end < 0)
            throw SvgReadFault{}; // "number"
        const double v = svgNumberValue(d_.sliced(pos_, end - pos_));
        // Checked as read: the 2D library drops a point far out without a word, so a check
        // of the built outline would never see it.
        if (!std::isfinite(v) || std::abs(v) > LiveSvg::kMaxCoordinate)
            throw SvgReadFault{};
        pos_ = end;
        return v;
    }

    QPointF point()
    {
        const double x = number();
        const double y = number();
        return {x, y};
    }

    // Takes exactly one character, since flags may stand without separators. In "0110 10" two
    // flags take 0 and 1 and leave 10 and 10 for the end point, where number() would have
    // swallowed 0110.
    bool flag()
    {
        skipSep();
        if (pos_ >= d_.size())
            throw SvgReadFault{}; // "flag"
        return d_[pos_++] == u'1';
    }

    QStringView d_;
    qsizetype pos_ = 0;
};

// ---- the reader ----------------------------------------------------------------------

struct SvgState {
    // A colour without a value means no paint. The defaults are a black fill and no stroke.
    std::optional<QRgb> fill = kSvgBlack;
    std::optional<QRgb> stroke;
    double strokeWidth = 1.0;
    double opacity = 1.0;
    double fillOpacity = 1.0;
    double strokeOpacity = 1.0;
    bool evenOdd = false;
    SvgMatrix matrix = svgIdentity();
};

// These elements are passed over with their whole content. The comparison is with lower-case
// names, which is why clipPath is listed as clippath.
bool svgIsSkipped(QStringView lowerName)
{
    static const std::array<const char16_t*, 16> kSkipped{
        u"defs", u"script", u"style", u"text", u"title", u"desc", u"metadata", u"clippath", u"mask",
        u"pattern", u"symbol", u"filter", u"lineargradient", u"radialgradient", u"image", u"foreignobject"};
    for (const char16_t* name : kSkipped)
        if (lowerName == QStringView(name))
            return true;
    return false;
}

bool svgIsGroup(QStringView lowerName)
{
    return lowerName == u"g" || lowerName == u"svg" || lowerName == u"a";
}

// What one reading found: the root box and the items, at least one.
struct SvgDrawing {
    QRectF viewBox;
    std::vector<LiveSvgItem> items;
};

// Good for one reading only: read() moves the items out and rootBox_ stays set, so parse() makes a
// new reader each time.
class SvgReader {
public:
    std::optional<SvgDrawing> read(const QString& text)
    {
        // Comments have to go first. The last pass ends at the nearest ">" and would cut a comment
        // containing one in the middle, leaving its tail to be scanned for tags.
        QString clean = svgRemoveRuns(text, u"<!--", u"-->");
        clean = svgRemoveRuns(clean, u"<?", u"?>");
        clean = svgRemoveRuns(clean, u"<!", u">");

        // The first entry holds the defaults and is not popped, so a surplus closing tag changes
        // nothing.
        std::vector<SvgState> stack(1);
        int skipDepth = 0;
        SvgTagScanner scanner(clean);
        SvgTag tag;
        while (scanner.next(tag)) {
            const QString name = tag.name.toString().toLower();
            const bool skipped = svgIsSkipped(name);
            // Inside a skipped element only further skipped ones are counted: defs, clipPath and
            // their two closing tags move the depth through 1, 2, 1, 0. The attributes of the tags
            // in between are not read, so a bad number there does not void the drawing.
            if (skipDepth > 0) {
                if (skipped && tag.closing)
                    --skipDepth;
                else if (skipped && !tag.selfClosing)
                    ++skipDepth;
                continue;
            }
            if (tag.closing) {
                if (svgIsGroup(name) && stack.size() > 1)
                    stack.pop_back();
                continue;
            }
            if (skipped) {
                if (!tag.selfClosing)
                    skipDepth = 1;
                continue;
            }
            const SvgAttrs attrs = svgAttributes(tag.attrs);
            // A copy of the parent's state, so what this element sets does not reach its siblings.
            SvgState state = stack.back();
            apply(state, attrs);
            if (name == u"svg") {
                // Set by the first svg element that yields a usable box, which may be a nested
                // one. If none does, the bounds of the outlines serve instead.
                if (!rootBox_)
                    rootBox_ = rootBoxOf(attrs);
            } else if (!svgIsGroup(name)) {
                // An element that shape() does not know adds no item, yet apply() has already read
                // its attributes, so an out-of-range stroke width there still voids the drawing.
                if (std::optional<QPainterPath> outline = shape(name, attrs))
                    addItem(std::move(*outline), state);
                continue;
            }
            // A self-closing group has no closing tag that would pop its state again.
            if (!tag.selfClosing)
                stack.push_back(std::move(state));
        }
        if (items_.empty())
            return std::nullopt;
        const QRectF box = rootBox_.value_or(outlineBounds());
        return SvgDrawing{box, std::move(items_)};
    }

private:
    static double finite(double v)
    {
        if (!std::isfinite(v))
            throw SvgReadFault{};
        return v;
    }

    // Takes the first number in the text, so "12px" gives 12. Text without a number counts as an
    // absent attribute.
    static std::optional<double> num(const SvgAttrs& attrs, const QString& name)
    {
        const auto it = attrs.constFind(name);
        if (it == attrs.constEnd())
            return std::nullopt;
        const std::optional<double> v = svgFirstNumber(it.value());
        if (v)
            finite(*v);
        return v;
    }

    static std::vector<double> nums(QStringView text)
    {
        std::vector<double> all = svgAllNumbers(text);
        for (double v : all)
            finite(v);
        return all;
    }

    // Numbers of geometry (coordinates, sizes, view boxes, transforms, stroke widths): in
    // range as read, or the drawing is none.
    static std::optional<double> coordinateNum(const SvgAttrs& attrs, const QString& name)
    {
        const std::optional<double> v = num(attrs, name);
        if (v)
            checkedCoordinate(*v);
        return v;
    }

    static std::vector<double> coordinateNums(QStringView text)
    {
        std::vector<double> all = nums(text);
        for (double v : all)
            checkedCoordinate(v);
        return all;
    }

    // An unknown name becomes black here, while parseColor() returns none for it. For "none" and
    // "transparent" the result is empty, which withAlpha() hands on as no paint.
    static std::optional<QRgb> color(const QString& value, std::optional<QRgb> inherited)
    {
        const QString v = value.trimmed().toLower();
        if (v == u"none" || v == u"transparent")
            return std::nullopt;
        if (v == u"inherit")
            return inherited;
        if (v.startsWith(u"url("))
            return kSvgUrlGrey;
        if (v.startsWith(u'#'))
            return svgHexColor(QStringView(v).sliced(1));
        if (v.startsWith(u"rgb"))
            return svgRgbColor(nums(v));
        return svgNamedColor(v).value_or(kSvgBlack);
    }

    // Multiplies from left to right, so the last function acts on a point first: "translate(10)
    // scale(2)" takes x = 1 to 2 and then to 12. Functions other than the four below have no
    // effect, though their numbers are still checked against the limit.
    static SvgMatrix transformList(QStringView value)
    {
        SvgMatrix m = svgIdentity();
        const qsizetype n = value.size();
        qsizetype i = 0;
        while (i < n) {
            if (!svgIsWordChar(value[i])) {
                ++i;
                continue;
            }
            qsizetype nameEnd = i + 1;
            while (nameEnd < n && svgIsWordChar(value[nameEnd]))
                ++nameEnd;
            qsizetype p = nameEnd;
            while (p < n && svgIsBlank(value[p]))
                ++p;
            if (p >= n || value[p] != u'(') {
                i = nameEnd;
                continue;
            }
            const qsizetype close = value.indexOf(u')', p + 1);
            if (close < 0)
                break; // no later function can close either
            const QStringView fn = value.sliced(i, nameEnd - i);
            const std::vector<double> a = coordinateNums(value.sliced(p + 1, close - p - 1));
            if (fn == u"translate") {
                if (!a.empty())
                    m = svgMul(m, svgAffine(1, 0, 0, 1, a[0], a.size() > 1 ? a[1] : 0));
            } else if (fn == u"scale") {
                const double sx = a.empty() ? 1 : a[0];
                const double sy = a.size() > 1 ? a[1] : sx;
                m = svgMul(m, svgAffine(sx, 0, 0, sy, 0, 0));
            } else if (fn == u"rotate") {
                const double theta = (a.empty() ? 0 : a[0]) * M_PI / 180.0;
                const double cosT = std::cos(theta);
                const double sinT = std::sin(theta);
                const SvgMatrix r = svgAffine(cosT, sinT, -sinT, cosT, 0, 0);
                // Read from the right: the centre moves to the origin, the turn is made there, and
                // the centre moves back.
                if (a.size() >= 3) {
                    const SvgMatrix there = svgAffine(1, 0, 0, 1, a[1], a[2]);
                    const SvgMatrix back = svgAffine(1, 0, 0, 1, -a[1], -a[2]);
                    m = svgMul(m, svgMul(svgMul(there, r), back));
                } else {
                    m = svgMul(m, r);
                }
            } else if (fn == u"matrix") {
                if (a.size() >= 6)
                    m = svgMul(m, svgAffine(a[0], a[1], a[2], a[3], a[4], a[5]));
            }
            i = close + 1;
        }
        return m;
    }

    // Edits the copied parent state in place, so what an element leaves out stays inherited. Its
    // own transform goes on the right and thus acts before its parent's.
    static void apply(SvgState& s, const SvgAttrs& attrs)
    {
        if (const auto it = attrs.constFind(QStringLiteral("fill")); it != attrs.constEnd())
            s.fill = color(it.value(), s.fill);
        if (const auto it = attrs.constFind(QStringLiteral("stroke")); it != attrs.constEnd())
            s.stroke = color(it.value(), s.stroke);
        if (const std::optional<double> w = coordinateNum(attrs, QStringLiteral("stroke-width")))
            s.strokeWidth = *w;
        // Opacity accumulates, while fill-opacity and stroke-opacity replace the inherited value:
        // 0.5 inside a group of 0.5 ends at 0.25, but a shape's own fill-opacity overrides the
        // group's.
        s.opacity *= tolerantClamp(num(attrs, QStringLiteral("opacity")).value_or(1.0), 0.0, 1.0);
        s.fillOpacity = tolerantClamp(num(attrs, QStringLiteral("fill-opacity")).value_or(s.fillOpacity), 0.0, 1.0);
        s.strokeOpacity =
            tolerantClamp(num(attrs, QStringLiteral("stroke-opacity")).value_or(s.strokeOpacity), 0.0, 1.0);
        if (const auto it = attrs.constFind(QStringLiteral("fill-rule")); it != attrs.constEnd())
            s.evenOdd = it.value() == u"evenodd";
        if (const auto it = attrs.constFind(QStringLiteral("transform")); it != attrs.constEnd())
            s.matrix = svgMul(s.matrix, transformList(it.value()));
    }

    static std::optional<QRectF> rootBoxOf(const SvgAttrs& attrs)
    {
        if (const auto it = attrs.constFind(QStringLiteral("viewbox")); it != attrs.constEnd()) {
            const std::vector<double> v = coordinateNums(it.value());
            // Only exactly four numbers with a positive size are accepted; otherwise width and
            // height decide.
            if (v.size() == 4 && v[2] > 0 && v[3] > 0)
                return checkedBox(QRectF(v[0], v[1], v[2], v[3]));
        }
        const std::optional<double> w = coordinateNum(attrs, QStringLiteral("width"));
        const std::optional<double> h = coordinateNum(attrs, QStringLiteral("height"));
        if (w && h && *w > 0 && *h > 0)
            return checkedBox(QRectF(0, 0, *w, *h));
        return std::nullopt;
    }

    // Right and bottom are sums, so they can pass the limit although each number read was within
    // it.
    static QRectF checkedBox(const QRectF& box)
    {
        checkedCoordinate(box.left());
        checkedCoordinate(box.top());
        checkedCoordinate(box.right());
        checkedCoordinate(box.bottom());
        checkedCoordinate(box.width());
        checkedCoordinate(box.height());
        return box;
    }

    static void checkedCoordinate(double v)
    {
        if (!std::isfinite(v) || std::abs(v) > LiveSvg::kMaxCoordinate)
            throw SvgReadFault{};
    }

    static std::optional<QPainterPath> shape(const QString& name, const SvgAttrs& attrs)
    {
        // A missing number counts as 0, which for a width, height or radius then means no shape.
        auto n0 = [&](const char16_t* key) { return coordinateNum(attrs, QString::fromUtf16(key)).value_or(0.0); };
        QPainterPath path;
        if (name == u"path") {
            const auto d = attrs.constFind(QStringLiteral("d"));
            if (d == attrs.constEnd())
                return std::nullopt;
            // Empty path data gives an empty outline, which still becomes an item, so a drawing
            // made of nothing else is not none.
            return SvgPathData(d.value()).build();
        }
        if (name == u"rect") {
            const double x = n0(u"x"), y = n0(u"y"), w = n0(u"width"), h = n0(u"height");
            if (w <= 0 || h <= 0)
                return std::nullopt;
            const std::optional<double> rxAttr = coordinateNum(attrs, QStringLiteral("rx"));
            const std::optional<double> ryAttr = coordinateNum(attrs, QStringLiteral("ry"));
            double rx = rxAttr ? *rxAttr : ryAttr.value_or(0.0);
            // Taken before rx is limited: with only rx = 20 on a box 10 wide and 100 high, rx
            // becomes 5 and ry stays 20.
            double ry = ryAttr ? *ryAttr : rx;
            rx = std::min(rx, w / 2);
            ry = std::min(ry, h / 2);
            path.addRoundedRect(QRectF(x, y, w, h), rx, ry);
            return path;
        }
        if (name == u"circle") {
            const double cx = n0(u"cx"), cy = n0(u"cy"), r = n0(u"r");
            if (r <= 0)
                return std::nullopt;
            path.addEllipse(QRectF(cx - r, cy - r, 2 * r, 2 * r));
            return path;
        }
        if (name == u"ellipse") {
            const double cx = n0(u"cx"), cy = n0(u"cy"), rx = n0(u"rx"), ry = n0(u"ry");
            if (rx <= 0 || ry <= 0)
                return std::nullopt;
            path.addEllipse(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry));
            return path;
        }
        if (name == u"line") {
            path.moveTo(n0(u"x1"), n0(u"y1"));
            path.lineTo(n0(u"x2"), n0(u"y2"));
            return path;
        }
        if (name == u"polyline" || name == u"polygon") {
            const auto points = attrs.constFind(QStringLiteral("points"));
            const std::vector<double> v =
                points == attrs.constEnd() ? std::vector<double>{} : coordinateNums(points.value());
            // Four numbers make the two points needed for a line. In the loop below, a last number
            // without a partner is dropped.
            if (v.size() < 4)
                return std::nullopt;
            path.moveTo(v[0], v[1]);
            for (size_t i = 2; i + 1 < v.size(); i += 2)
                path.lineTo(v[i], v[i + 1]);
            if (name == u"polygon")
                path.closeSubpath();
            return path;
        }
        return std::nullopt;
    }

    // Only the alpha changes: 128 with a factor of 0.5 becomes 64.
    static std::optional<QRgb> withAlpha(std::optional<QRgb> c, double factor)
    {
        if (!c)
            return std::nullopt;
        const int alpha = int(std::lround(tolerantClamp(qAlpha(*c) * factor, 0.0, 255.0)));
        return (*c & 0x00FFFFFFu) | (QRgb(alpha) << 24);
    }

    // Bakes the state into the item: the outline goes through the accumulated matrix and the
    // opacities into the colours, so painting needs no tree of states.
    void addItem(QPainterPath outline, const SvgState& s)
    {
        const SvgMatrix& m = s.matrix;
        const QTransform xf(m[0], m[1], m[4], m[5], m[12], m[13]);
        LiveSvgItem item;
        item.path = xf.map(outline);
        // Setting a rule on an empty outline would give it a point at the origin.
        if (item.path.elementCount() > 0)
            item.path.setFillRule(s.evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
        // Checked after the transform, which can carry points beyond the limit although their
        // numbers were in range as read.
        for (int i = 0; i < item.path.elementCount(); ++i) {
            const QPainterPath::Element e = item.path.elementAt(i);
            checkedCoordinate(e.x);
            checkedCoordinate(e.y);
        }
        item.fill = withAlpha(s.fill, s.fillOpacity * s.opacity);
        item.stroke = withAlpha(s.stroke, s.strokeOpacity * s.opacity);
        // One width cannot follow an uneven scale, so it grows by the length of the transformed x
        // axis: under scale(2, 3) it doubles.
        item.strokeWidth = s.strokeWidth * std::sqrt(m[0] * m[0] + m[1] * m[1]);
        checkedCoordinate(item.strokeWidth);
        items_.push_back(std::move(item));
    }

    // Covers the outlines alone; stroke widths do not widen the box.
    QRectF outlineBounds() const
    {
        bool any = false;
        double left = 0, top = 0, right = 0, bottom = 0;
        for (const LiveSvgItem& item : items_) {
            if (item.path.elementCount() == 0)
                continue;
            const QRectF r = item.path.boundingRect();
            if (!any) {
                left = r.left();
                top = r.top();
                right = r.right();
                bottom = r.bottom();
                any = true;
            } else {
                left = std::min(left, r.left());
                top = std::min(top, r.top());
                right = std::max(right, r.right());
                bottom = std::max(bottom, r.bottom());
            }
        }
        return any ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
    }

    std::optional<QRectF> rootBox_;
    std::vector<LiveSvgItem> items_;
};

// One table for the whole process, kept without a lock, so parse(), cachedCount() and clearCache()
// must not overlap on different threads.
QHash<QString, std::shared_ptr<const LiveSvg>>& svgCache()
{
    static QHash<QString, std::shared_ptr<const LiveSvg>> cache;
    return cache;
}

} // namespace

LiveSvg::LiveSvg(Built, QRectF viewBox, std::vector<LiveSvgItem> items)
    : viewBox_(viewBox)
    , items_(std::move(items))
{
    // Counts from the member, because the parameter has been moved from by now.
    for (const LiveSvgItem& item : items_)
        vertexCount_ += item.path.elementCount();
}

// An empty text means no objection. Plans the painting with the same budget as draw() but paints
// nothing, and the message names the size asked for even where planning used a capped one.
QString LiveSvg::paintRefusal(double rasterSide, bool antialias) const
{
    // Written as a negated comparison so that a NaN is caught along with zero and negative sizes.
    if (!(rasterSide > 0) || !(viewBox_.width() > 0) || !(viewBox_.height() > 0))
        return {};
    const double side = std::min(rasterSide, double(kMaxRasterSide));
    const std::optional<QTransform> fit = fitInto(QRectF(0, 0, side, side));
    if (!fit)
        return {};
    const QRect raster(0, 0, int(std::ceil(side)), int(std::ceil(side)));
    const LiveSvgRaster plan = LiveSvgRaster::plan(items_, *fit, raster, [](QRgb c) { return c; }, kPaintBudget, antialias);
    // A side above kMaxRasterSide is refused whatever the plan costs, in line with the size test
    // in draw().
    if (!(plan.cost() > kPaintBudget) && side == rasterSide)
        return {};
    return QObject::tr("This vector is too detailed to paint at %1 pixels.").arg(QLocale().toString(qRound64(rasterSide)));
}

// Explains a draw() that returned false: if size or cost accounts for it, that text is used, and
// otherwise the time taken is named.
QString LiveSvg::drawRefusal(double rasterSide, bool antialias) const
{
    if (QString refused = paintRefusal(rasterSide, antialias); !refused.isEmpty())
        return refused;
    return QObject::tr("This vector took too long to paint at %1 pixels.").arg(QLocale().toString(qRound64(rasterSide)));
}

// Failed readings are cached as null pointers, so the same bad text is not read twice; the lookup
// therefore tests the iterator and not the pointer. Text longer than kMaxTextUnits is turned away
// before it reaches the cache.
std::shared_ptr<const LiveSvg> LiveSvg::parse(const QString& text)
{
    if (text.size() > kMaxTextUnits)
        return nullptr;
    auto& cache = svgCache();
    const auto hit = cache.constFind(text);
    if (hit != cache.constEnd())
        return hit.value();
    std::shared_ptr<const LiveSvg> result;
    try {
        if (std::optional<SvgDrawing> read = SvgReader().read(text))
            result = std::make_shared<const LiveSvg>(Built{}, read->viewBox, std::move(read->items));
    } catch (...) {
        result = nullptr;
    }
    // Tested before the insert, so up to kCacheLimit + 1 entries can be held before the table is
    // emptied as a whole. Drawings still in use live on through their shared pointers.
    if (cache.size() > kCacheLimit)
        cache.clear();
    cache.insert(text, result);
    return result;
}

// Reads numbers with svgAllNumbers() directly, because the reader's nums() can throw SvgReadFault
// and nothing here would catch it.
std::optional<QRgb> LiveSvg::parseColor(QStringView text)
{
    const QString v = text.trimmed().toString().toLower();
    if (v.isEmpty())
        return std::nullopt;
    if (v.startsWith(u'#'))
        return svgHexColor(QStringView(v).sliced(1));
    if (v.startsWith(u"rgb"))
        return svgRgbColor(svgAllNumbers(v));
    return svgNamedColor(v);
}

qsizetype LiveSvg::cachedCount()
{
    return svgCache().size();
}

void LiveSvg::clearCache()
{
    svgCache().clear();
}

// Scales evenly and centres: a view box of 100 by 50 in a box of 200 by 200 gets k = 2 and a
// margin of 50 above and below. The sides of the view box divide, so callers first make sure that
// they are positive.
std::optional<QTransform> LiveSvg::fitInto(const QRectF& box) const
{
    const double w = viewBox_.width();
    const double h = viewBox_.height();
    const double k = std::min(box.width() / w, box.height() / h);
    // Past this scale outlines far from the view box would leave the range of numbers
    // the rasteriser takes; no real drawing comes near it.
    if (!(k > 0) || !(k <= 1e12))
        return std::nullopt;
    // In a QTransform product the left factor acts first. Points are scaled before they are moved,
    // which is why the view box origin is multiplied by k as well.
    return QTransform::fromScale(k, k)
        * QTransform::fromTranslate(box.left() + (box.width() - w * k) / 2 - viewBox_.left() * k,
                                    box.top() + (box.height() - h * k) / 2 - viewBox_.top() * k);
}

// Returns false when size, cost or deadline stops it, and the canvas is then unchanged. True does
// not prove that pixels were painted: it also covers an inactive painter, an empty view box and a
// box that lies outside the device.
bool LiveSvg::draw(QPainter& canvas, const QRectF& box, const std::optional<LiveSvgPaint>& paintOverride,
                   std::optional<QRgb> tint, bool antialias, const CpuDeadline& deadline) const
{
    if (!canvas.isActive() || !(viewBox_.width() > 0) || !(viewBox_.height() > 0))
        return true;
    const QPaintDevice* device = canvas.device();
    const std::optional<QTransform> fit = fitInto(box);
    if (!device || !fit)
        return true;
    const QTransform toDevice = canvas.combinedTransform();
    const QRectF onDevice = toDevice.mapRect(box);
    if (std::max(onDevice.width(), onDevice.height()) > kMaxRasterSide)
        return false;
    // The root of the determinant is the mean scale of the transform, so a blur given in canvas
    // units grows with it: at a scale of 2 the sigma doubles.
    const double deviceScale = std::sqrt(std::abs(toDevice.determinant()));
    const int radius = paintOverride ? LiveBoxBlur::radiusFor(paintOverride->blurSigma * deviceScale) : 0;
    // Painted in device pixels into a layer no larger than the device (with room for the
    // blur of a glow or shadow copy), then laid on the canvas whole.
    const int margin = radius >= 1 ? 3 * radius + 1 : 1;
    // A blur radius of 4 adds 13 pixels on each side. The finite test below has to come before the
    // conversion to an integer rectangle, which cannot hold an infinity.
    const QRectF reach = onDevice.adjusted(-margin, -margin, margin, margin);
    if (!reach.isValid() || !std::isfinite(reach.width()) || !std::isfinite(reach.height()))
        return true;
    const QRect area = reach.intersected(QRectF(0, 0, device->width(), device->height())).toAlignedRect();
    if (area.isEmpty())
        return true;
    // An override beats a tint and replaces the item's colour together with its alpha. A tint
    // replaces the colour but multiplies the alphas: 128 under a tint of 128 gives 64.
    auto paintColor = [&](QRgb itemColor) -> QRgb {
        if (paintOverride)
            return paintOverride->color;
        if (tint)
            return qRgba(qRed(*tint), qGreen(*tint), qBlue(*tint), qAlpha(itemColor) * qAlpha(*tint) / 255);
        return itemColor;
    };
    // Applied from left to right: view box to target box, then to device pixels, then shifted so
    // that the corner of area becomes the layer's origin.
    const QTransform toLayer = *fit * toDevice * QTransform::fromTranslate(-area.left(), -area.top());
    const LiveSvgRaster plan =
        LiveSvgRaster::plan(items_, toLayer, QRect(QPoint(0, 0), area.size()), paintColor, kPaintBudget, antialias);
    if (plan.cost() > kPaintBudget)
        return false;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return true;
    // A new QImage has undefined pixels, so it is cleared before anything is blended into it.
    layer.fill(Qt::transparent);
    {
        // The block ends this painter before the blur works on the layer's pixels.
        QPainter layerPainter(&layer);
        layerPainter.setRenderHint(QPainter::Antialiasing, antialias);
        if (!plan.paint(layerPainter, deadline))
            return false;
    }
    if (radius >= 1)
        LiveBoxBlur::blur(layer, radius);
    // The layer is already in device pixels, so the canvas transform is switched off for this one
    // copy and then restored.
    canvas.save();
    canvas.resetTransform();
    canvas.drawImage(area.topLeft(), layer);
    canvas.restore();
    return true;
}
