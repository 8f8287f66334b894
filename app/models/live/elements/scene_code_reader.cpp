// Scene markup reader. Every pass over the document is a hand-written scanner that runs
// in time linear in the text: a search for a closing tag only ever moves forward, and
// once no closing of a name follows a position, later openings of that name are not
// searched again. Entries keep offsets only; attributes are read in the element pass,
// and after the element limit the rest are only counted.

#include "app/models/live/elements/scene_code.h"

#include "app/models/live/elements/icon_choices.h"
#include "app/models/live/elements/shape_spec.h"
#include "app/models/live/live_ids.h"
#include "app/utils/tolerant_clamp.h"

#include <QHash>
#include <QMutex>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

namespace {

using RdAttrs = QHash<QString, QString>;

// ---- characters ------------------------------------------------------------------------

bool rdAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool rdDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool rdWordChar(QChar c)
{
    return rdAsciiLetter(c) || rdDigit(c) || c.unicode() == '_';
}

bool rdHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return rdDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// White space as the markup's patterns know it: blank, tab, line feed, vertical tab,
// form feed, carriage return.
bool rdSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
}

// Folds A to Z alone, so non-ASCII letters never match a tag name by case folding, and the text
// keeps its length and offsets.
char16_t rdLowerAscii(char16_t u)
{
    return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
}

// The ASCII text `lit` (lower case) at i, any letter case.
bool rdAt(QStringView s, qsizetype i, const char* lit)
{
    // The bound is tested before each read, so a literal that would run past the end is a plain
    // mismatch. Only the text is folded, so an upper-case letter in `lit` could never match.
    for (qsizetype k = 0; lit[k]; ++k) {
        if (i + k >= s.size() || rdLowerAscii(s[i + k].unicode()) != char16_t(lit[k]))
            return false;
    }
    return true;
}

qsizetype rdLen(const char* lit)
{
    return static_cast<qsizetype>(std::char_traits<char>::length(lit));
}

// A word boundary after a word character: the end, or a character that is not one.
bool rdBoundaryAt(QStringView s, qsizetype i)
{
    // Looks to the right only. A hyphen is not a word character and so counts as a boundary: after
    // "<p", the text "<p-x" passes and "<path" does not.
    return i >= s.size() || !rdWordChar(s[i]);
}

// The next `lit` (any case) at or after `from`; -1 when none.
qsizetype rdFind(QStringView s, qsizetype from, const char* lit)
{
    // The first unit is compared before rdAt is called, which keeps the scan cheap. `first - 32`
    // is the upper-case form and is tried for letters only; a literal starting with "<" has no
    // second form.
    const char16_t first = char16_t(lit[0]);
    const bool letter = first >= 'a' && first <= 'z';
    for (qsizetype i = std::max<qsizetype>(from, 0); i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if ((u == first || (letter && u == first - 32)) && rdAt(s, i, lit))
            return i;
    }
    return -1;
}

// Where a closing tag "</name" + white space + ">" ends (past the ">") for the first one
// at or after `from`, searching forward only; -1 when none follows.
class RdClosingFinder {
public:
    // Keeps the pointer, not a copy, so the literal has to outlive the finder. One finder serves
    // one text and one closing name.
    explicit RdClosingFinder(const char* closeLit)
        : m_lit(closeLit)
    {
    }

    // Start and end of the first closing at or after from.
    bool find(QStringView s, qsizetype from, qsizetype& start, qsizetype& end)
    {
        // Set once a search has reached the end without a hit. Later calls ask from the same place
        // or further on, so they would fail as well and return at once.
        if (m_dead)
            return false;
        // A closing found earlier still answers as long as it does not lie before `from`. This
        // needs `from` to never go down between calls; otherwise a nearer closing in between would
        // be missed.
        if (m_start >= from) {
            start = m_start;
            end = m_end;
            return true;
        }
        // m_searched is the point before which no unused complete closing remains, so text that an
        // earlier call went through is not read a second time.
        qsizetype pos = std::max(from, m_searched);
        while (true) {
            const qsizetype at = rdFind(s, pos, m_lit);
            if (at < 0) {
                m_dead = true;
                return false;
            }
            // After the name only white space may come before ">". That also rejects longer names:
            // "</paragraph>" is no closing for "</p", because "a" is neither white space nor ">".
            qsizetype k = at + rdLen(m_lit);
            while (k < s.size() && rdSpace(s[k]))
                ++k;
            if (k < s.size() && s[k].unicode() == '>') {
                m_start = at;
                m_end = k + 1;
                m_searched = at;
                start = m_start;
                end = m_end;
                return true;
            }
            // The name was there but not a complete closing; go on one character later and record
            // the progress for the next call.
            pos = at + 1;
            m_searched = pos;
        }
    }

private:
    const char* m_lit;
    bool m_dead = false;
    qsizetype m_start = -1;
    qsizetype m_end = -1;
    qsizetype m_searched = 0;
};

// The first ">" at or after from, remembered so a run of openings costs one search.
class RdGtFinder {
public:
    // Has the same condition as RdClosingFinder: one text, and `from` must not go down between
    // calls. It starts at -1, so the first call always searches.
    qsizetype next(QStringView s, qsizetype from)
    {
        if (m_dead)
            return -1;
        if (m_at >= from)
            return m_at;
        m_at = s.indexOf(QLatin1Char('>'), from);
        if (m_at < 0)
            m_dead = true;
        return m_at;
    }

private:
    bool m_dead = false;
    qsizetype m_at = -1;
};

// ---- numbers ---------------------------------------------------------------------------

// The end of the number [+-]?(\d*\.\d+|\d+\.?) that starts exactly at i (with its sign);
// -1 when none starts there.
qsizetype rdNumberEnd(QStringView s, qsizetype i, bool allowSign = true)
{
    // Returns an offset, not a length. From 0, "12.5px" gives 4, "12." gives 3, "+.5" gives 3, and
    // "." or "-" alone gives -1.
    qsizetype k = i;
    if (allowSign && k < s.size() && (s[k].unicode() == '+' || s[k].unicode() == '-'))
        ++k;
    const qsizetype digitsFrom = k;
    while (k < s.size() && rdDigit(s[k]))
        ++k;
    const bool intDigits = k > digitsFrom;
    if (k < s.size() && s[k].unicode() == '.') {
        qsizetype f = k + 1;
        while (f < s.size() && rdDigit(s[f]))
            ++f;
        // At least one digit after the point makes the fraction form, with or without digits
        // before it. Otherwise the point is taken only when integer digits precede it.
        if (f > k + 1)
            return f;
        return intDigits ? k + 1 : -1;
    }
    return intDigits ? k : -1;
}

// Converts a run already delimited by rdNumberEnd. A trailing point is dropped first, so "12."
// reads as 12; a run of digits too long for a double gives no value instead of an infinity.
std::optional<double> rdToNumber(QStringView text)
{
    bool ok = false;
    QString t = text.toString();
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The first number anywhere in the value.
std::optional<double> rdPx(const QString* value)
{
    if (!value)
        return std::nullopt;
    // The unit is not looked at: "50%" and "50px" both give 50, and "calc(100px - 20px)" gives
    // 100. If the first run cannot be converted the result is empty; later numbers are not tried.
    const QStringView s(*value);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype end = rdNumberEnd(s, i);
        if (end >= 0)
            return rdToNumber(s.mid(i, end - i));
    }
    return std::nullopt;
}

// A whole number as the attribute holds it (surrounding blanks allowed).
std::optional<long long> rdWhole(const QString* value)
{
    if (!value)
        return std::nullopt;
    // Stricter than rdPx: the whole trimmed text must be an integer, so "3px" and "3.5" give
    // nothing and the caller falls back to its default.
    bool ok = false;
    const long long v = value->trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(v) : std::nullopt;
}

// Every number of the value that is followed by "px", white space or the end.
std::vector<double> rdShadowNumbers(QStringView s)
{
    // For "0 4px 12px rgba(0,0,0,.5)" the result is 0, 4, 12: the numbers inside the parentheses
    // are followed by "," or ")" and are dropped.
    std::vector<double> out;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype end = rdNumberEnd(s, i);
        if (end < 0) {
            ++i;
            continue;
        }
        const bool px = end + 1 < s.size() && s[end].unicode() == 'p' && s[end + 1].unicode() == 'x';
        if (end >= s.size() || rdSpace(s[end]) || px) {
            if (const auto v = rdToNumber(s.mid(i, end - i)))
                out.push_back(*v);
            // Continues right behind the number; the letters of "px" start no number and are
            // stepped over by the branch above.
            i = end;
        } else {
            // A start inside the same run ends at the same place and fails alike, except
            // at a sign, which starts a number of its own.
            qsizetype next = i + 1;
            while (next < end && s[next].unicode() != '+' && s[next].unicode() != '-')
                ++next;
            i = next;
        }
    }
    return out;
}

// ---- colours ---------------------------------------------------------------------------

// All numbers of the value, with exponents.
std::vector<double> rdAllNumbers(QStringView s)
{
    std::vector<double> out;
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype end = rdNumberEnd(s, i);
        if (end < 0) {
            ++i;
            continue;
        }
        // The exponent belongs to the number only if digits follow it. "2e3" is taken whole, while
        // "2em" ends at 2 and the letters are passed over.
        if (end < s.size() && (s[end].unicode() == 'e' || s[end].unicode() == 'E')) {
            qsizetype k = end + 1;
            if (k < s.size() && (s[k].unicode() == '+' || s[k].unicode() == '-'))
                ++k;
            const qsizetype digits = k;
            while (k < s.size() && rdDigit(s[k]))
                ++k;
            if (k > digits)
                end = k;
        }
        bool ok = false;
        QString t = s.mid(i, end - i).toString();
        // Turns "1.e5" into "1e5" before the conversion, matching the removal of a bare trailing
        // point below.
        t.replace(QLatin1String(".e"), QLatin1String("e")).replace(QLatin1String(".E"), QLatin1String("E"));
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
        double v = t.toDouble(&ok);
        if (!ok) {
            // Out of range: a negative exponent went to 0, anything else to an infinity.
            const bool tiny = t.contains(QLatin1String("e-"), Qt::CaseInsensitive);
            v = tiny ? 0.0 : (t.startsWith(QLatin1Char('-')) ? -HUGE_VAL : HUGE_VAL);
        }
        out.push_back(v);
        i = end;
    }
    return out;
}

std::int64_t rdByte(double v)
{
    // Rounds first, then clamps, so the result is a whole number: 127.5 becomes 128. NaN is
    // replaced before the cast, because converting it to an integer is undefined.
    const double r = std::round(v);
    return static_cast<std::int64_t>(std::isnan(r) ? 0 : tolerantClamp(r, 0.0, 255.0));
}

// The colour rule of a "#" or "rgb" value (already trimmed and lower-cased).
std::int64_t rdColourRule(const QString& v)
{
    // A value starting with "#" always yields some colour. A wrong length or a non-hex digit in a
    // six-digit value gives opaque black; a non-hex digit in an eight-digit value gives 0, fully
    // transparent.
    if (v.startsWith(QLatin1Char('#'))) {
        QString h = v.mid(1);
        // The short forms double each digit: "#f80" becomes "ff8800" and ends as 0xFFFF8800,
        // "#f808" becomes "ff880088".
        if (h.size() == 3 || h.size() == 4) {
            QString d;
            for (const QChar c : h)
                d += QString(2, c);
            h = d;
        }
        bool ok = std::all_of(h.begin(), h.end(), rdHexDigit);
        if (h.size() == 6)
            return 0xFF000000 | (ok ? static_cast<std::int64_t>(h.toUInt(nullptr, 16)) : 0);
        if (h.size() == 8) {
            if (!ok)
                return 0;
            // Markup puts alpha last, the stored value puts it first, so the low byte moves to the
            // top: 0xFF880088 becomes 0x88FF8800.
            const std::uint32_t rgba = h.toUInt(nullptr, 16);
            return static_cast<std::int64_t>(((rgba & 0xFFu) << 24) | (rgba >> 8));
        }
        return 0xFF000000;
    }
    // The numbers are picked out wherever they stand, so commas, blanks and slashes all work as
    // separators. With fewer than three the colour is opaque black.
    const std::vector<double> n = rdAllNumbers(v);
    if (n.size() < 3)
        return 0xFF000000;
    // An alpha up to 1 is a fraction, a larger one is already on the 0..255 scale. "rgba(255, 0,
    // 0, .5)" gives 127.5, rounded to 128, so the result is 0x80FF0000.
    const double a = n.size() >= 4 ? (n[3] <= 1 ? n[3] * 255 : n[3]) : 255;
    // rdByte returns 64-bit values, so shifting an alpha of 255 by 24 stays positive and does not
    // overflow a 32-bit int.
    return (rdByte(a) << 24) | (rdByte(n[0]) << 16) | (rdByte(n[1]) << 8) | rdByte(n[2]);
}

// ---- attributes, style ---------------------------------------------------------------------

QString rdUnescape(QString s)
{
    // The order matters: "&amp;" comes last, so "&amp;lt;" ends as the text "&lt;" and is not
    // decoded twice into "<". Entities outside this list stay as written.
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#39;"), QLatin1String("'"));
    s.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

bool rdNameStart(QChar c)
{
    return rdAsciiLetter(c) || c.unicode() == '_' || c.unicode() == ':';
}

bool rdNameChar(QChar c)
{
    return rdNameStart(c) || rdDigit(c) || c.unicode() == '.' || c.unicode() == '-';
}

RdAttrs rdAttrs(QStringView s)
{
    // Names are stored in lower case, and a repeated name keeps its last value. An attribute
    // without a value is stored with an empty one, so callers can test flags such as "multiline"
    // by presence through rdGet.
    RdAttrs out;
    qsizetype i = 0;
    // Where no further double or single quote exists; a failed quote search is not repeated.
    qsizetype noDq = s.size() + 1;
    // Both limits start beyond any possible search position, which means that no search has failed
    // yet.
    qsizetype noSq = s.size() + 1;
    while (i < s.size()) {
        // Anything that cannot start a name is stepped over, so stray quotes, slashes and "="
        // signs do no harm and attributes need no blank between them.
        if (!rdNameStart(s[i])) {
            ++i;
            continue;
        }
        const qsizetype nameFrom = i;
        while (i < s.size() && rdNameChar(s[i]))
            ++i;
        const QString name = s.mid(nameFrom, i - nameFrom).toString().toLower();
        QString value;
        qsizetype k = i;
        while (k < s.size() && rdSpace(s[k]))
            ++k;
        if (k < s.size() && s[k].unicode() == '=') {
            ++k;
            while (k < s.size() && rdSpace(s[k]))
                ++k;
            if (k < s.size()) {
                const char16_t q = s[k].unicode();
                if (q == '"' || q == '\'') {
                    qsizetype& none = q == '"' ? noDq : noSq;
                    const qsizetype close = k + 1 >= none ? -1 : s.indexOf(QChar(q), k + 1);
                    if (close >= 0) {
                        value = s.mid(k + 1, close - k - 1).toString();
                        i = close + 1;
                    } else {
                        // Without a closing quote the value stays empty and `i` still points
                        // behind the name. The text after the quote is then read as further names:
                        // in a="b c the names are a, b and c.
                        none = std::min(none, k + 1);
                    }
                } else {
                    // An unquoted value ends at white space, a quote, ">" or "/". The slash rule
                    // keeps the end of a single tag out of the value, but it also cuts a=x/y down
                    // to "x".
                    qsizetype e = k;
                    while (e < s.size() && !rdSpace(s[e]) && s[e].unicode() != '"' && s[e].unicode() != '\''
                           && s[e].unicode() != '>' && s[e].unicode() != '/')
                        ++e;
                    if (e > k) {
                        value = s.mid(k, e - k).toString();
                        i = e;
                    }
                }
            }
        }
        // Names beginning with "on" are dropped only here, after their value has been consumed, so
        // the text inside that value is not read as attributes of its own.
        if (!name.startsWith(QLatin1String("on")))
            out.insert(name, rdUnescape(value));
    }
    return out;
}

RdAttrs rdCss(QStringView text)
{
    RdAttrs out;
    // Splits at each ";" without regard to quotes or parentheses. Only the first ":" of a piece
    // separates name and value, so a value may hold colons. The name is lower-cased, the value
    // keeps its case, and a repeated name keeps the last value.
    for (const QStringView piece : text.split(QLatin1Char(';'))) {
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        out.insert(piece.left(colon).trimmed().toString().toLower(), piece.mid(colon + 1).trimmed().toString());
    }
    return out;
}

const QString* rdGet(const RdAttrs& map, const char* key)
{
    // The pointer leads into the map, so it is valid only while that map lives unchanged. Null
    // means absent, which callers tell apart from present but empty.
    const auto it = map.constFind(QLatin1String(key));
    return it == map.constEnd() ? nullptr : &it.value();
}

const QString* rdFirstOf(const RdAttrs& map, std::initializer_list<const char*> keys)
{
    // Priority follows the order of `keys`, not the order in the markup: with "background" listed
    // first it wins even when "background-color" was written later.
    for (const char* key : keys) {
        if (const QString* v = rdGet(map, key))
            return v;
    }
    return nullptr;
}

std::optional<std::int64_t> rdColour(const QString* value)
{
    // Empty both for a missing attribute and for a word that is no known colour, so value_or at
    // the call site covers the two cases alike.
    return value ? SceneCode::parseColor(*value) : std::nullopt;
}

// ---- colour runs inside a value ----------------------------------------------------------

// A "#" with 3 to 8 hex digits (up to 8 taken) starting at i: its end, or -1.
qsizetype rdHexRunEnd(QStringView s, qsizetype i)
{
    if (i >= s.size() || s[i].unicode() != '#')
        return -1;
    // Counts digits, not valid colour lengths: a run of 5 or 7 is taken too and parseColor then
    // makes it opaque black. After 8 digits the run ends even if more follow.
    qsizetype k = i + 1;
    while (k < s.size() && k - i - 1 < 8 && rdHexDigit(s[k]))
        ++k;
    return k - i - 1 >= 3 ? k : -1;
}

// "rgb(" or "rgba(" with a parenthesised part without ")" starting at i: its end, or -1.
qsizetype rdRgbRunEnd(QStringView s, qsizetype i, qsizetype& noCloseFrom)
{
    // Matches lower case only, unlike the tag searches. The part up to the first ")" is taken, so
    // nested parentheses are not supported.
    qsizetype k = i;
    if (!(k + 3 <= s.size() && s[k] == u'r' && s[k + 1] == u'g' && s[k + 2] == u'b'))
        return -1;
    k += 3;
    if (k < s.size() && s[k] == u'a')
        ++k;
    if (k >= s.size() || s[k] != u'(')
        return -1;
    // `noCloseFrom` belongs to the caller and starts past the end of the text. Once a search for
    // ")" has failed from some position, openings at or after it return without searching again.
    if (k >= noCloseFrom)
        return -1;
    const qsizetype close = s.indexOf(QLatin1Char(')'), k + 1);
    if (close < 0) {
        noCloseFrom = k;
        return -1;
    }
    return close + 1;
}

bool rdLowerLetter(QChar c)
{
    return c.unicode() >= 'a' && c.unicode() <= 'z';
}

// Every "#" hex run, rgb()/rgba() or whole lower-case word of the text, as colours; those
// that are no colour are passed over.
std::vector<std::int64_t> rdColourRuns(QStringView s)
{
    std::vector<std::int64_t> out;
    // One past the end, so that no position counts as already failed for rdRgbRunEnd.
    qsizetype noClose = s.size() + 1;
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype end = rdHexRunEnd(s, i);
        if (end < 0)
            end = rdRgbRunEnd(s, i, noClose);
        // A word counts only when it is whole: "90deg" yields none because "d" follows a digit,
        // and "darkred" is tried as one word instead of as "red". From "90deg, red, #00f 50%" the
        // result is red and blue.
        if (end < 0 && rdLowerLetter(s[i]) && (i == 0 || !rdWordChar(s[i - 1]))) {
            qsizetype k = i;
            while (k < s.size() && rdLowerLetter(s[k]))
                ++k;
            if (rdBoundaryAt(s, k))
                end = k;
        }
        if (end < 0) {
            ++i;
            continue;
        }
        if (const auto c = SceneCode::parseColor(s.mid(i, end - i)))
            out.push_back(*c);
        i = end;
    }
    return out;
}

struct RdGradient {
    double angle = 0;   // stored: markup angle - 90, in 0..360
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The first "linear-gradient(" whose parenthesised part (one inner level allowed)
// closes. A state met by an earlier, failed attempt fails again, so each position is
// scanned at most twice (once per depth).
std::optional<RdGradient> rdGradient(const QString* value)
{
    if (!value)
        return std::nullopt;
    const QStringView s(*value);
    std::vector<bool> seen[2] = {std::vector<bool>(static_cast<std::size_t>(s.size()) + 1),
                                 std::vector<bool>(static_cast<std::size_t>(s.size()) + 1)};
    qsizetype from = 0;
    while (true) {
        const qsizetype at = rdFind(s, from, "linear-gradient(");
        if (at < 0)
            return std::nullopt;
        const qsizetype open = at + rdLen("linear-gradient(");
        int depth = 0;
        qsizetype close = -1;
        // Depth 0 is the gradient's own level, depth 1 a colour function inside it. In
        // "linear-gradient(90deg, rgb(1,2,3), red)" the "(" of rgb raises it, its ")" lowers it,
        // and the last ")" closes the gradient. A second inner level ends the attempt.
        for (qsizetype k = open; k < s.size(); ++k) {
            if (seen[depth][static_cast<std::size_t>(k)])
                break;
            seen[depth][static_cast<std::size_t>(k)] = true;
            const char16_t u = s[k].unicode();
            if (u == ')') {
                if (depth == 0) {
                    close = k;
                    break;
                }
                depth = 0;
            } else if (u == '(') {
                if (depth == 1)
                    break;
                depth = 1;
            }
        }
        if (close < 0) {
            from = at + 1;
            continue;
        }
        const QStringView inner = s.mid(open, close - open);
        // Used when no number is directly followed by "deg". Minus 90 this is stored as 0.
        double angle = 90;
        for (qsizetype i = 0; i < inner.size();) {
            const qsizetype end = rdNumberEnd(inner, i);
            if (end < 0) {
                ++i;
                continue;
            }
            // The first number with "deg" right behind it decides, and the search stops there even
            // if its conversion fails and the 90 stays.
            if (rdAt(inner, end, "deg")) {
                if (const auto v = rdToNumber(inner.mid(i, end - i)))
                    angle = *v;
                break;
            }
            qsizetype next = i + 1;
            while (next < end && inner[next].unicode() != '+' && inner[next].unicode() != '-')
                ++next;
            i = next;
        }
        const std::vector<std::int64_t> colours = rdColourRuns(inner);
        // The first gradient that closes is the final one: with fewer than two colours the result
        // is empty and a later gradient in the same value is not tried.
        if (colours.size() < 2)
            return std::nullopt;
        // fmod keeps the sign of its first operand, so 360 is added to a negative result: 45
        // degrees gives -45 and is stored as 315.
        double stored = std::fmod(angle - 90, 360.0);
        if (stored < 0)
            stored += 360;
        // Adding 360 to a tiny negative remainder can round to exactly 360; this keeps the range
        // half open.
        if (stored >= 360)
            stored = 0;
        // Only the end colours are kept; stops in between and their percentages are dropped.
        return RdGradient{stored, colours.front(), colours.back()};
    }
}

// ---- the document passes -----------------------------------------------------------------

struct RdEntry {
    // Offsets count UTF-16 units of the cleaned document. They hold for the blanked copy too,
    // since blanking does not change its length.
    qsizetype start = 0;
    QString name;                 // lower case
    qsizetype attrFrom = 0;
    qsizetype attrLen = 0;
    qsizetype contentFrom = -1;   // -1: a single tag
    qsizetype contentLen = 0;
};

// Removes every "<open ... close" run (shortest), for one opening and its closing.
QString rdRemoveRuns(const QString& text, const char* open, bool openNeedsBoundary, const char* closeLit,
                     bool closeIsTag)
{
    QString out;
    out.reserve(text.size());
    const QStringView s(text);
    // Used only when the closing is a tag. A plain closing text such as "-->" is searched directly
    // below.
    RdClosingFinder closing(closeLit);
    qsizetype copied = 0;
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = rdFind(s, pos, open);
        if (at < 0)
            break;
        const qsizetype afterOpen = at + rdLen(open);
        // Keeps longer names out of the removal: "<scripts" is not an opening of "<script".
        if (openNeedsBoundary && !rdBoundaryAt(s, afterOpen)) {
            pos = at + 1;
            continue;
        }
        // The closing has to start behind the opening text, so "<!-->" does not close itself.
        qsizetype cs = -1;
        qsizetype ce = -1;
        if (closeIsTag) {
            // No closing follows, so no later opening can have one either. The loop ends, and the
            // unclosed opening stays in the output with the rest of the text.
            if (!closing.find(s, afterOpen, cs, ce))
                break;
        } else {
            cs = rdFind(s, afterOpen, closeLit);
            if (cs < 0)
                break;
            ce = cs + rdLen(closeLit);
        }
        // Copies what lies between the previous run and this one; nothing is put in place of the
        // run, so the text on both sides becomes adjacent.
        out += s.mid(copied, at - copied);
        copied = ce;
        pos = ce;
    }
    out += s.mid(copied);
    return out;
}

// Paired elements of tk-text and tk-vector, left to right, blanked in `scan`.
std::vector<RdEntry> rdPairedPass(QString& scan)
{
    std::vector<RdEntry> out;
    const QStringView s(scan);
    RdClosingFinder closeText("</tk-text");
    RdClosingFinder closeVector("</tk-vector");
    RdGtFinder gt;
    // The runs are collected first and blanked after the loop. `s` views the buffer of `scan`, and
    // a non-const begin() may detach the string from that buffer.
    std::vector<std::pair<qsizetype, qsizetype>> blank;
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = rdFind(s, pos, "<tk-");
        if (at < 0)
            break;
        // 8 and 10 are the lengths of "<tk-text" and "<tk-vector", so the boundary test looks at
        // the character right after the name.
        const bool isText = rdAt(s, at, "<tk-text") && rdBoundaryAt(s, at + 8);
        const bool isVector = !isText && rdAt(s, at, "<tk-vector") && rdBoundaryAt(s, at + 10);
        if (!isText && !isVector) {
            pos = at + 1;
            continue;
        }
        const qsizetype nameEnd = at + (isText ? 8 : 10);
        // The first ">" ends the opening tag, even if it stands inside a quoted attribute value.
        // Without any further ">" no later opening can be complete either.
        const qsizetype g = gt.next(s, nameEnd);
        if (g < 0)
            break;
        qsizetype cs = -1;
        qsizetype ce = -1;
        // An opening without a closing is not blanked, so rdSinglePass finds it again and records
        // it as a single tag without content.
        if (!(isText ? closeText : closeVector).find(s, g + 1, cs, ce)) {
            pos = at + 1;
            continue;
        }
        out.push_back({at, isText ? QStringLiteral("tk-text") : QStringLiteral("tk-vector"), nameEnd, g - nameEnd, g + 1,
                       cs - g - 1});
        blank.emplace_back(at, ce);
        // Continues behind the closing, so tags nested in the content become neither entries of
        // their own nor foreign tags.
        pos = ce;
    }
    // Blanks of the same number replace the element, so offsets found in `scan` later still fit
    // the unblanked text.
    for (const auto& [from, to] : blank)
        std::fill(scan.begin() + from, scan.begin() + to, QLatin1Char(' '));
    return out;
}

// Single tags "<tk-name ... /?>"; tk-scene gives the background when none was found.
std::vector<RdEntry> rdSinglePass(QStringView s, std::optional<std::int64_t>& background)
{
    std::vector<RdEntry> out;
    RdGtFinder gt;
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = rdFind(s, pos, "<tk-");
        if (at < 0)
            break;
        qsizetype k = at + 4;
        while (k < s.size() && rdAsciiLetter(s[k]))
            ++k;
        // The name consists of letters only and must end at a boundary: "<tk-box2" is no tag here
        // because a digit follows the letters.
        if (k == at + 4 || !rdBoundaryAt(s, k)) {
            pos = at + 1;
            continue;
        }
        const qsizetype g = gt.next(s, k);
        if (g < 0)
            break;
        // Leaves the "/" of "/>" out of the attribute text. The test `g > k` makes sure the
        // character before ">" lies behind the name.
        const qsizetype attrEnd = (g > k && s[g - 1].unicode() == '/') ? g - 1 : g;
        const QString name = s.mid(at + 1, k - at - 1).toString().toLower();
        if (name == QLatin1String("tk-scene")) {
            // parse has already tried the first scene tag. This applies when that one gave no
            // colour, and then the first later tag with a readable colour wins. Scene tags never
            // become entries, so they are not counted.
            if (!background) {
                const RdAttrs attrs = rdAttrs(s.mid(k, attrEnd - k));
                background = SceneCode::parseColor(attrs.value(QStringLiteral("background")));
            }
        } else {
            out.push_back({at, name, k, attrEnd - k, -1, 0});
        }
        pos = g + 1;
    }
    return out;
}

// "<" followed by letters, except "</", "<tk-", "<!", "<?" and the whole words br, p, svg.
int rdForeignTags(QStringView s)
{
    int count = 0;
    // Runs on the blanked text, so tags inside paired text and vector elements are not counted. No
    // closing ">" is required: "<" directly before a letter is enough.
    for (qsizetype i = s.indexOf(QLatin1Char('<')); i >= 0; i = s.indexOf(QLatin1Char('<'), i + 1)) {
        if (i + 1 >= s.size() || !rdAsciiLetter(s[i + 1]))
            continue;
        if (rdAt(s, i + 1, "tk-"))
            continue;
        if ((rdAt(s, i + 1, "br") && rdBoundaryAt(s, i + 3)) || (rdAt(s, i + 1, "p") && rdBoundaryAt(s, i + 2))
            || (rdAt(s, i + 1, "svg") && rdBoundaryAt(s, i + 4)))
            continue;
        ++count;
    }
    return count;
}

// The background of the first "<tk-scene ...>" (any case) of what is left.
std::optional<std::int64_t> rdFirstSceneBackground(QStringView s)
{
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = rdFind(s, pos, "<tk-scene");
        if (at < 0)
            return std::nullopt;
        if (!rdBoundaryAt(s, at + 9)) {
            pos = at + 1;
            continue;
        }
        // Decides by the first scene tag alone: if its background is missing or unreadable the
        // result is empty, and later tags are left to rdSinglePass.
        const qsizetype g = s.indexOf(QLatin1Char('>'), at + 9);
        if (g < 0)
            return std::nullopt;
        const RdAttrs attrs = rdAttrs(s.mid(at + 9, g - at - 9));
        return SceneCode::parseColor(attrs.value(QStringLiteral("background")));
    }
}

// ---- text content ------------------------------------------------------------------------

// Cut to at most `max` UTF-16 units without splitting a surrogate pair.
QString rdCut(const QString& s, qsizetype max)
{
    if (s.size() <= max)
        return s;
    qsizetype n = max;
    // `s[n]` exists because the text is longer than `max`. If the cut falls between the two halves
    // of a pair, the first half goes as well and the result is one unit shorter.
    if (n > 0 && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate())
        --n;
    return s.left(n);
}

QString rdPlain(QStringView line)
{
    // "<br", white space, an optional "/", ">" becomes a line break.
    QString broken;
    // Line breaks have to be converted before the tags are removed, or they would be lost.
    // Entities are decoded after that, so "&lt;b&gt;" survives as the visible text "<b>".
    broken.reserve(line.size());
    for (qsizetype i = 0; i < line.size();) {
        if (line[i].unicode() == '<' && rdAt(line, i, "<br")) {
            qsizetype k = i + 3;
            while (k < line.size() && rdSpace(line[k]))
                ++k;
            if (k < line.size() && line[k].unicode() == '/')
                ++k;
            if (k < line.size() && line[k].unicode() == '>') {
                broken += QLatin1Char('\n');
                i = k + 1;
                continue;
            }
        }
        broken += line[i];
        ++i;
    }
    // Every other tag, "<" to the next ">", goes.
    QString bare;
    bare.reserve(broken.size());
    const QStringView b(broken);
    RdGtFinder gt;
    for (qsizetype i = 0; i < b.size();) {
        if (b[i].unicode() == '<') {
            // A "<" without any ">" behind it stays as text, so "a < b" is kept. In "1 < 2 > 0"
            // the part between the signs is taken for a tag and "1 0" remains.
            const qsizetype g = gt.next(b, i + 1);
            if (g >= 0) {
                i = g + 1;
                continue;
            }
        }
        bare += b[i];
        ++i;
    }
    const QString text = rdUnescape(bare);
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        // Only blanks and tabs are merged, line feeds stay. "&nbsp;" has become a blank by now and
        // is merged as well.
        if (c.unicode() == ' ' || c.unicode() == '\t') {
            if (!inRun)
                out += QLatin1Char(' ');
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    // Trimmed before the cut, so the limit counts the final text and not leading white space.
    return rdCut(out.trimmed(), SceneCode::kMaxLine);
}

// The contents of every "<p ...>...</p>" (shortest), or none.
std::vector<QStringView> rdParagraphs(QStringView s)
{
    std::vector<QStringView> out;
    RdClosingFinder closing("</p");
    RdGtFinder gt;
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = rdFind(s, pos, "<p");
        if (at < 0)
            break;
        // The boundary keeps names such as "<path" or "<pre" from being taken for a paragraph.
        if (!rdBoundaryAt(s, at + 2)) {
            pos = at + 1;
            continue;
        }
        const qsizetype g = gt.next(s, at + 2);
        if (g < 0)
            break;
        qsizetype cs = -1;
        qsizetype ce = -1;
        // An opening without a closing gives no paragraph. If none is found at all, the empty
        // result tells rdReadText to use the whole content as one line.
        if (!closing.find(s, g + 1, cs, ce)) {
            pos = at + 1;
            continue;
        }
        out.push_back(s.mid(g + 1, cs - g - 1));
        pos = ce;
    }
    return out;
}

// ---- elements ----------------------------------------------------------------------------

std::optional<ElementRect> rdRect(const RdAttrs& style, const CanvasSpace& c)
{
    // Width and height are required and must be at least 2; sizes from 2 up to 4 are raised to 4.
    // A null result makes the caller drop the element.
    const auto w0 = rdPx(rdGet(style, "width"));
    const auto h0 = rdPx(rdGet(style, "height"));
    if (!w0 || !h0 || *w0 < 2 || *h0 < 2)
        return std::nullopt;
    const double w = tolerantClamp(*w0, 4.0, 2 * c.width);
    const double h = tolerantClamp(*h0, 4.0, 2 * c.height);
    // A missing position centres the box, using the size after clamping and not the one in the
    // markup.
    const double left = rdPx(rdGet(style, "left")).value_or((c.width - w) / 2);
    const double top = rdPx(rdGet(style, "top")).value_or((c.height - h) / 2);
    // Keeps a strip of the box on the canvas: its right edge cannot go left of 8 and its left edge
    // cannot go beyond width - 8. A box 100 wide can therefore have a left of -92 at the lowest.
    // The same holds vertically.
    return ElementRect{tolerantClamp(left, 8 - w, c.width - 8), tolerantClamp(top, 8 - h, c.height - 8), w, h};
}

double rdOver(double a, double b)
{
    // A zero divisor gives 0, so no infinity or NaN gets into the stored fractions.
    return b == 0 ? 0.0 : a / b;
}

void rdPlace(LiveText& t, const ElementRect& r, const CanvasSpace& c)
{
    // Position and size are stored as fractions of the canvas: a left of 480 on a width of 1920
    // becomes 0.25.
    t.x = rdOver(r.x, c.width);
    t.y = rdOver(r.y, c.height);
    t.boxW = rdOver(r.w, c.width);
    t.boxH = rdOver(r.h, c.height);
}

QString rdFont(const QString* value)
{
    if (!value)
        return QStringLiteral("Poppins");
    // Takes the first family of the list and strips its quotes; the fallbacks after the comma are
    // dropped. An empty name or one over 60 characters gives the default family.
    QString f = value->section(QLatin1Char(','), 0, 0);
    f.remove(QLatin1Char('"')).remove(QLatin1Char('\''));
    f = f.trimmed();
    return f.isEmpty() || f.size() > 60 ? QStringLiteral("Poppins") : f;
}

QString rdAnim(const QString* value)
{
    static const std::array<const char*, 12> kNames = {"none", "fade", "slideleft", "slideright", "slideup", "slidedown",
                                                       "zoomin", "zoomout", "wipeleft", "wiperight", "wipeup", "wipedown"};
    if (!value)
        return QStringLiteral("none");
    const QString v = value->trimmed().toLower();
    // The name has to match in full after trimming and lower-casing; anything else means no
    // animation instead of an error.
    for (const char* name : kNames) {
        if (v == QLatin1String(name))
            return v;
    }
    return QStringLiteral("none");
}

std::optional<LiveText> rdReadText(const QString& id, const RdAttrs& attrs, const RdAttrs& style, QStringView content,
                                   const ElementRect& rect, const CanvasSpace& c)
{
    QStringList lines;
    std::vector<QStringView> paragraphs = rdParagraphs(content);
    // Without a complete paragraph the whole content is one line. As soon as one exists, text
    // outside the paragraphs is not read.
    if (paragraphs.empty())
        paragraphs.push_back(content);
    for (const QStringView p : paragraphs) {
        const QString line = rdPlain(p);
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    const std::optional<QString> variable = SceneCode::varName(attrs.value(QStringLiteral("data-variable")));
    // An element with neither text nor a variable is dropped. With a variable it stays and gets
    // one empty line below, so the list of lines is never empty.
    if (lines.isEmpty() && !variable)
        return std::nullopt;
    if (lines.isEmpty())
        lines << QString();

    LiveText t(id, lines, rdAnim(rdGet(attrs, "animation")));
    // Font size in canvas units, 56 if missing, clamped to 8..400 and then stored as a fraction of
    // the canvas height.
    t.sizeFrac = rdOver(tolerantClamp(rdPx(rdGet(style, "font-size")).value_or(56.0), 8.0, 400.0), c.height);
    const QString align = rdGet(style, "text-align") ? rdGet(style, "text-align")->toLower() : QString();
    // 0 is left, 2 is right; centre, any other word and a missing value give 1.
    t.align = (align == QLatin1String("left") || align == QLatin1String("start")) ? 0
        : (align == QLatin1String("right") || align == QLatin1String("end"))     ? 2
                                                                                 : 1;
    t.fontFamily = rdFont(rdGet(style, "font-family"));
    t.color = rdColour(rdGet(style, "color")).value_or(0xFFFFFFFF);
    rdPlace(t, rect, c);
    t.variable = variable;
    if (variable) {
        // Read only when there is a variable. The clamp is done on the wide type, so a huge number
        // becomes 50 before it is narrowed to int.
        if (const auto line = rdWhole(rdGet(attrs, "data-line")))
            t.varIndex = static_cast<int>(std::clamp<long long>(*line, 0, 50));
    }
    // The attribute counts by being present, whatever its value. A line break that rdPlain made
    // from "<br>" turns the mode on as well.
    t.multiline = rdGet(attrs, "multiline") != nullptr
        || std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(QLatin1Char('\n')); });
    if (const QString* plate = rdFirstOf(style, {"background", "background-color"})) {
        // The gradient is tried first, because parseColor finds no colour in a gradient value. If
        // neither matches, the fill mode stays as the constructor left it.
        if (const auto g = rdGradient(plate)) {
            t.fillMode = QStringLiteral("gradient");
            t.fillColor = g->first;
            t.fillColor2 = g->last;
            t.fillAngle = g->angle;
        } else if (const auto colour = SceneCode::parseColor(*plate)) {
            t.fillMode = QStringLiteral("solid");
            t.fillColor = *colour;
        }
        // Stored relative to the box height and limited to half of it: a radius of 20 on a height
        // of 80 gives 0.25. It is skipped when there is no plate to round.
        if (const auto radius = rdPx(rdGet(style, "border-radius")); radius && t.fillMode != QLatin1String("none"))
            t.fillRadius = tolerantClamp(rdOver(*radius, rect.h), 0.0, 0.5);
    }
    return t;
}

// The run at the very end of the value: "#" hex, rgb()/rgba() or lower-case letters.
std::optional<std::int64_t> rdTrailingColour(QStringView s)
{
    const qsizetype n = s.size();
    // Start of the leftmost run that reaches the end of the value; each of the three forms below
    // may move it further left.
    qsizetype best = -1;
    // "#" and 3..8 hex digits ending the value.
    qsizetype h = n;
    while (h > 0 && rdHexDigit(s[h - 1]))
        --h;
    // In "12px #ff00aa" the digits end at "#" and the run starts there. The letters "aa" alone
    // would match further down too, but they start later and do not replace it.
    if (h > 0 && s[h - 1].unicode() == '#' && n - h >= 3 && n - h <= 8)
        best = h - 1;
    // rgb(...) or rgba(...) ending the value: the leftmost opening after the last inner ")".
    if (n > 0 && s[n - 1].unicode() == ')') {
        // The parenthesised part may not hold a ")", so the opening is looked for only after the
        // previous one.
        const qsizetype regionFrom = n >= 2 ? s.lastIndexOf(QLatin1Char(')'), n - 2) + 1 : 0;
        const QStringView region = s.mid(regionFrom, n - 1 - regionFrom);
        const qsizetype plain = region.indexOf(u"rgb(");
        const qsizetype withA = region.indexOf(u"rgba(");
        qsizetype r = plain < 0 ? withA : (withA < 0 ? plain : std::min(plain, withA));
        if (r >= 0) {
            r += regionFrom;
            if (best < 0 || r < best)
                best = r;
        }
    }
    // Lower-case letters ending the value.
    qsizetype l = n;
    while (l > 0 && rdLowerLetter(s[l - 1]))
        --l;
    if (l < n && (best < 0 || l < best))
        best = l;
    if (best < 0)
        return std::nullopt;
    // The run need not be a colour: "24px" ends in the letters "px", parseColor finds nothing, and
    // the caller uses its default.
    return SceneCode::parseColor(s.mid(best));
}

ElementStyle rdLook(const RdAttrs& style, bool glyph, bool icon, bool line)
{
    ElementStyle out;
    // Glyphs, which are icons and vectors, take their tint from "color" and then "fill". An icon
    // without either becomes white; a vector without a tint gets no fill set here.
    if (glyph) {
        auto tint = rdColour(rdGet(style, "color"));
        if (!tint)
            tint = rdColour(rdGet(style, "fill"));
        if (tint)
            out.fill = ElementFill{SolidFill{*tint}};
        else if (icon)
            out.fill = ElementFill{SolidFill{0xFFFFFFFF}};
    } else if (!line) {
        const QString* fill = rdFirstOf(style, {"fill", "background", "background-color"});
        // Only a missing property gives this default colour. One that is present but unreadable,
        // such as "none", sets no fill. Lines and arrows do not reach this branch.
        if (!fill) {
            out.fill = ElementFill{SolidFill{0xFFC62828}};
        } else if (const auto g = rdGradient(fill)) {
            out.fill = ElementFill{LinearFill{{{0, g->first}, {1, g->last}}, g->angle}};
        } else if (const auto colour = SceneCode::parseColor(*fill)) {
            out.fill = ElementFill{SolidFill{*colour}};
        }
    }

    auto strokeColour = rdColour(rdGet(style, "stroke"));
    if (!strokeColour)
        strokeColour = rdColour(rdGet(style, "border-color"));
    auto width = rdPx(rdGet(style, "stroke-width"));
    if (!width)
        width = rdPx(rdGet(style, "border-width"));
    // A colour or a width alone is enough for a stroke, and lines get one in any case because they
    // have no fill. Glyphs never get one.
    if (!glyph && (strokeColour || width || line)) {
        ElementStroke stroke;
        stroke.color = strokeColour.value_or(0xFFFFFFFF);
        // A width of 0 is raised to 1, so writing "stroke-width: 0" does not switch the stroke
        // off.
        stroke.width = tolerantClamp(width.value_or(4.0), 1.0, 80.0);
        if (const QString* dash = rdGet(style, "stroke-dasharray")) {
            const QStringView d(*dash);
            std::vector<double> lengths;
            // Reads at most four lengths and steps over the separators: "8, 4" gives 8 and 4.
            for (qsizetype i = 0; i < d.size() && lengths.size() < 4;) {
                const qsizetype end = rdNumberEnd(d, i, false);
                if (end < 0 || d[i].unicode() == '.') {
                    ++i;
                    continue;
                }
                // Digits with an optional "." and digits; a bare trailing point is not taken.
                qsizetype e = end;
                if (d[e - 1].unicode() == '.')
                    --e;
                if (const auto v = rdToNumber(d.mid(i, e - i)))
                    lengths.push_back(tolerantClamp(*v, 1.0, 400.0));
                i = e;
            }
            // A single length makes no pattern, so the dash is left unset.
            if (lengths.size() >= 2)
                stroke.dash = lengths;
        }
        out.stroke = stroke;
    }

    if (const auto radius = rdPx(rdGet(style, "border-radius")))
        out.radius = CornerRadii::all(tolerantClamp(*radius, 0.0, 999.0));

    if (const QString* shadow = rdFirstOf(style, {"shadow", "box-shadow"}); shadow && *shadow != QLatin1String("none")) {
        const QStringView v(*shadow);
        const std::vector<double> nums = rdShadowNumbers(v);
        std::int64_t colour = 0x99000000;
        qsizetype noClose = v.size() + 1;
        // The first hex or rgb run sets the shadow colour; colour words are not looked for here,
        // so the default stays with them.
        for (qsizetype i = 0; i < v.size(); ++i) {
            qsizetype end = rdHexRunEnd(v, i);
            if (end < 0)
                end = rdRgbRunEnd(v, i, noClose);
            if (end >= 0) {
                colour = SceneCode::parseColor(v.mid(i, end - i)).value_or(colour);
                break;
            }
        }
        ElementShadow s;
        s.color = colour;
        // Missing numbers fall back one by one: "0 4px" gives dx 0, dy 4 and the default blur 12.
        // Numbers after the third are not used.
        s.dx = tolerantClamp(nums.size() > 0 ? nums[0] : 6.0, -60.0, 60.0);
        s.dy = tolerantClamp(nums.size() > 1 ? nums[1] : 6.0, -60.0, 60.0);
        s.blur = tolerantClamp(nums.size() > 2 ? nums[2] : 12.0, 0.0, 60.0);
        out.shadow = s;
    }

    if (const QString* glow = rdGet(style, "glow"); glow && *glow != QLatin1String("none")) {
        ElementGlow g;
        // The colour is read from the end of the value, the blur from its first number: "20px
        // gold" gives a blur of 20 in gold.
        g.color = rdTrailingColour(QStringView(*glow).trimmed()).value_or(0xFFFBC02D);
        g.blur = tolerantClamp(rdPx(glow).value_or(24.0), 2.0, 80.0);
        g.strength = 0.8;
        out.glow = g;
    }
    return out;
}

LiveText rdShapeBox(const QString& id, const ShapeSpec& spec, const ElementRect& rect, const CanvasSpace& c)
{
    // Shapes, icons and vectors all travel as a LiveText with one empty line, no plate and the
    // imageBox flag; what is drawn sits in `shape` as JSON.
    LiveText t(id, {QString()}, QStringLiteral("none"));
    t.fillMode = QStringLiteral("none");
    rdPlace(t, rect, c);
    t.imageBox = true;
    t.shape = spec.toJson();
    return t;
}

std::optional<LiveText> rdReadShape(const QString& id, const RdAttrs& attrs, const RdAttrs& style, const ElementRect& rect,
                                    const CanvasSpace& c)
{
    // A missing kind means a rectangle, while an unknown one returns nothing and is counted as
    // ignored by parse.
    const QString name = rdGet(attrs, "kind") ? rdGet(attrs, "kind")->toLower() : QStringLiteral("rect");
    struct Alias {
        const char* name;
        ShapeKind kind;
    };
    static constexpr std::array<Alias, 14> kAliases = {{
        {"rect", ShapeKind::rect}, {"ellipse", ShapeKind::ellipse}, {"line", ShapeKind::line},
        {"arrow", ShapeKind::arrow}, {"triangle", ShapeKind::triangle}, {"polygon", ShapeKind::polygon},
        {"star", ShapeKind::star}, {"rectangle", ShapeKind::rect}, {"square", ShapeKind::rect}, {"box", ShapeKind::rect},
        {"circle", ShapeKind::ellipse}, {"oval", ShapeKind::ellipse}, {"hexagon", ShapeKind::polygon},
        {"pentagon", ShapeKind::polygon},
    }};
    std::optional<ShapeKind> kind;
    for (const Alias& a : kAliases) {
        if (name == QLatin1String(a.name)) {
            kind = a.kind;
            break;
        }
    }
    if (!kind)
        return std::nullopt;
    ShapeSpec spec;
    spec.kind = *kind;
    // A valid "sides" wins over the name; otherwise a hexagon gets 6 and everything else 5. The
    // value is set for each kind, and the clamp runs before narrowing to int.
    const long long sides = rdWhole(rdGet(attrs, "sides")).value_or(name == QLatin1String("hexagon") ? 6 : 5);
    spec.sides = static_cast<int>(std::clamp<long long>(sides, 3, 12));
    spec.inner = tolerantClamp(rdPx(rdGet(attrs, "inner")).value_or(0.45), 0.2, 0.9);
    // Counts by presence, so even diagonal="false" turns it on.
    spec.diagonal = rdGet(attrs, "diagonal") != nullptr;
    spec.style = rdLook(style, false, false, *kind == ShapeKind::line || *kind == ShapeKind::arrow);
    return rdShapeBox(id, spec, rect, c);
}

SceneCodeBox rdReadBox(const RdAttrs& attrs, const RdAttrs& style, const ElementRect& rect)
{
    SceneCodeBox box;
    box.rect = rect;
    const QString source = attrs.value(QStringLiteral("source"), QStringLiteral("empty")).trimmed().toLower();
    struct Alias {
        const char* name;
        const char* kind;
    };
    static constexpr std::array<Alias, 23> kSources = {{
        {"camera", "camera"}, {"video", "video"}, {"clip", "video"}, {"playlist", "video"}, {"image", "image"},
        {"photo", "image"}, {"picture", "image"}, {"guest", "guest"}, {"video-call", "guest"}, {"call", "guest"},
        {"web", "web"}, {"browser", "web"}, {"webpage", "web"}, {"page", "web"}, {"network", "network"},
        {"screen", "screen"}, {"phone", "phone"}, {"ipcam", "phone"}, {"mobile", "phone"}, {"capture", "capture"},
        {"decklink", "capture"}, {"card", "capture"}, {"empty", "empty"},
    }};
    // Unknown source names end as "empty", so a box with a valid rectangle is never dropped for
    // its source.
    box.source = QStringLiteral("empty");
    for (const Alias& a : kSources) {
        if (source == QLatin1String(a.name)) {
            box.source = QLatin1String(a.kind);
            break;
        }
    }
    const QString url = attrs.value(QStringLiteral("url")).trimmed();
    // The address is kept only for web boxes, only with one of these two lower-case prefixes and
    // below 2000 characters. Otherwise it is left unset and the box itself stays.
    if (box.source == QLatin1String("web")
        && (url.startsWith(QLatin1String("https://")) || url.startsWith(QLatin1String("http://"))) && url.size() < 2000)
        box.url = url;
    const QString fit = rdGet(style, "object-fit") ? rdGet(style, "object-fit")->toLower() : QString();
    // 1 shows the whole picture, 2 stretches it; a missing or any other value gives 0.
    box.fit = (fit == QLatin1String("contain") || fit == QLatin1String("fit")) ? 1
        : (fit == QLatin1String("fill") || fit == QLatin1String("stretch"))   ? 2
                                                                              : 0;
    if (const QString* refl = rdGet(attrs, "reflection"); refl && refl->trimmed().toLower() != QLatin1String("none")) {
        // The attribute holds its own list in style syntax, such as "strength: 0.6; offset-x:
        // 250". A bare attribute gives an empty list and therefore the defaults.
        const RdAttrs r = rdCss(*refl);
        LiveReflection l;
        l.target = -1;
        l.strength = tolerantClamp(rdPx(rdGet(r, "strength")).value_or(0.45), 0.0, 1.0);
        l.fade = tolerantClamp(rdPx(rdGet(r, "fade")).value_or(0.6), 0.0, 1.0);
        l.blur = tolerantClamp(rdPx(rdGet(r, "softness")).value_or(0.0), 0.0, 1.0);
        // Offsets are written in thousandths: 250 is stored as 0.25, and the clamp keeps the
        // result in -1..1.
        l.dx = tolerantClamp(rdPx(rdGet(r, "offset-x")).value_or(0.0), -1000.0, 1000.0) / 1000;
        l.dy = tolerantClamp(rdPx(rdGet(r, "offset-y")).value_or(0.0), -1000.0, 1000.0) / 1000;
        box.reflection = l;
    }
    // rdPx ignores the unit, so "45deg" gives 45. Angles beyond 180 either way are clamped, not
    // wrapped around.
    box.rotation = tolerantClamp(rdPx(rdGet(style, "rotate")).value_or(0.0), -180.0, 180.0);
    box.opacity = tolerantClamp(rdPx(rdGet(style, "opacity")).value_or(1.0), 0.0, 1.0);
    const QString id = attrs.value(QStringLiteral("id")).trimmed();
    if (!id.isEmpty())
        box.id = id;
    box.variable = SceneCode::varName(attrs.value(QStringLiteral("data-variable")));
    box.fitBlur = rdGet(attrs, "fit-blur") != nullptr;
    box.aboveOverlay = rdGet(attrs, "above-overlay") != nullptr;
    if (const QString* on = rdGet(attrs, "reflect-on"))
        box.reflectOn = on->trimmed();
    return box;
}

// The part from the first "<svg" (word boundary) to the end of the last "</svg" + white
// space + ">".
std::optional<QString> rdSvgPart(QStringView content)
{
    qsizetype first = -1;
    for (qsizetype pos = 0;;) {
        const qsizetype at = rdFind(content, pos, "<svg");
        if (at < 0)
            break;
        if (rdBoundaryAt(content, at + 4)) {
            first = at;
            break;
        }
        pos = at + 1;
    }
    if (first < 0)
        return std::nullopt;
    // Walks backwards, so the last complete closing wins and nested svg elements stay inside. A
    // start of -1 means the end of the text in lastIndexOf, hence the guard at 0. The bound keeps
    // the closing behind the opening name.
    for (qsizetype at = content.lastIndexOf(u"</svg", -1, Qt::CaseInsensitive); at >= first + 4;
         at = at == 0 ? -1 : content.lastIndexOf(u"</svg", at - 1, Qt::CaseInsensitive)) {
        qsizetype k = at + 5;
        while (k < content.size() && rdSpace(content[k]))
            ++k;
        if (k < content.size() && content[k].unicode() == '>')
            return content.mid(first, k + 1 - first).toString();
    }
    return std::nullopt;
}

// Guards g_vectorCheck, which setVectorCheck may replace while another thread is parsing.
QMutex g_vectorCheckLock;
SceneCode::VectorCheck g_vectorCheck;

bool rdVectorAccepted(const QString& svg)
{
    SceneCode::VectorCheck check;
    {
        // The check is copied under the lock and called outside it. A slow check then blocks
        // nobody, and one that calls setVectorCheck does not deadlock on this non-recursive mutex.
        QMutexLocker lock(&g_vectorCheckLock);
        check = g_vectorCheck;
    }
    // With no check set, containing "<svg" is enough, which the text from rdSvgPart does in any
    // case.
    return check ? check(svg) : svg.contains(QLatin1String("<svg"), Qt::CaseInsensitive);
}

} // namespace

void SceneCode::setVectorCheck(VectorCheck check)
{
    // Replaces the check for the whole process. Passing an empty one brings back the fallback in
    // rdVectorAccepted.
    QMutexLocker lock(&g_vectorCheckLock);
    g_vectorCheck = std::move(check);
}

std::optional<std::int64_t> SceneCode::parseColor(QStringView value)
{
    // Colours come back as 0xAARRGGBB in a 64-bit value. The result is empty only for blank input
    // and unknown words; anything starting with "#" or "rgb" yields a colour, if need be opaque
    // black.
    const QString v = value.trimmed().toString().toLower();
    if (v.isEmpty())
        return std::nullopt;
    if (v.startsWith(QLatin1Char('#')) || v.startsWith(QLatin1String("rgb")))
        return rdColourRule(v);
    struct Named {
        const char* name;
        std::int64_t argb;
    };
    static constexpr std::array<Named, 16> kNames = {{
        {"black", 0xFF000000}, {"white", 0xFFFFFFFF}, {"red", 0xFFFF0000}, {"green", 0xFF008000},
        {"blue", 0xFF0000FF}, {"yellow", 0xFFFFFF00}, {"orange", 0xFFFFA500}, {"gray", 0xFF808080},
        {"grey", 0xFF808080}, {"purple", 0xFF800080}, {"pink", 0xFFFFC0CB}, {"gold", 0xFFFFD700},
        {"navy", 0xFF000080}, {"maroon", 0xFF800000}, {"silver", 0xFFC0C0C0}, {"currentcolor", 0xFF000000},
    }};
    for (const Named& n : kNames) {
        if (v == QLatin1String(n.name))
            return n.argb;
    }
    return std::nullopt;
}

std::optional<QString> SceneCode::varName(QStringView value)
{
    const QString lower = value.trimmed().toString().toLower();
    QString out;
    out.reserve(lower.size());
    for (const QChar c : lower) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (keep) {
            out += c;
        } else if (!out.endsWith(QLatin1Char('_'))) {
            // A run of other characters, underscores included, becomes one underscore: " Home
            // Team!" turns into "home_team_" and ends as "home_team".
            out += QLatin1Char('_');
        }
    }
    // Runs were merged above, so at most one underscore stands at either end and removing a single
    // character is enough.
    if (out.startsWith(QLatin1Char('_')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char('_')))
        out.chop(1);
    // A name over 60 characters is refused, not shortened, so two long names cannot fall together.
    // Input without any letter or digit ends up empty here.
    if (out.isEmpty() || out.size() > 60)
        return std::nullopt;
    return out;
}

SceneCodeResult SceneCode::parse(QStringView markup, bool portrait)
{
    SceneCodeResult result;
    // Oversized markup is not read at all; the result holds nothing but one ignored item.
    if (markup.size() > kMaxMarkup) {
        result.ignored = 1;
        return result;
    }
    const CanvasSpace canvas = CanvasSpace::of(portrait);

    // Comments go first, so tags inside them count nowhere. The removal covers the whole text,
    // including the content of vectors. The entries' offsets refer to the string left after these
    // three steps, so `doc` must not change from here on.
    QString doc = rdRemoveRuns(markup.toString(), "<!--", false, "-->", false);
    doc = rdRemoveRuns(doc, "<script", true, "</script", true);
    doc = rdRemoveRuns(doc, "<style", true, "</style", true);

    // `doc` keeps the text; `scan` has the paired elements blanked for the later passes.
    QString scan = doc;
    // The order of the passes is fixed: pairing blanks the element contents, and the background,
    // single-tag and foreign-tag passes rely on that to leave them out.
    std::vector<RdEntry> paired = rdPairedPass(scan);
    result.background = rdFirstSceneBackground(scan);
    std::vector<RdEntry> single = rdSinglePass(scan, result.background);
    result.ignored = rdForeignTags(scan);
    scan.clear();

    std::vector<RdEntry> entries;
    entries.reserve(paired.size() + single.size());
    // Both lists are already sorted, because each pass only moves forward, so a merge restores
    // document order. Two starts cannot be equal, since paired elements were blanked before the
    // second pass.
    std::merge(std::make_move_iterator(paired.begin()), std::make_move_iterator(paired.end()),
               std::make_move_iterator(single.begin()), std::make_move_iterator(single.end()), std::back_inserter(entries),
               [](const RdEntry& a, const RdEntry& b) { return a.start < b.start; });

    // One time stamp serves the whole call, and the counter `n` tells the elements apart.
    const QString micros = QString::number(LiveIds::nextMicros());
    int n = 0;
    // Reads `n` by reference but does not advance it, so each branch has to increment it after
    // taking an id. A text or shape that is dropped after that leaves a gap in the numbers.
    const auto nextId = [&](const char* suffix) {
        return QStringLiteral("txt_%1_%2_%3").arg(micros).arg(n).arg(QLatin1String(suffix));
    };
    const QStringView text(doc);
    for (const RdEntry& e : entries) {
        if (result.added() >= kMaxElements) {
            ++result.ignored;
            continue;
        }
        // Attributes come from `doc`, not from the blanked copy, where those of paired elements
        // are gone.
        const RdAttrs attrs = rdAttrs(text.mid(e.attrFrom, e.attrLen));
        const RdAttrs style = rdCss(attrs.value(QStringLiteral("style")));
        const std::optional<ElementRect> rect = rdRect(style, canvas);
        const QString& name = e.name;
        if (name == QLatin1String("tk-text")) {
            if (!rect) {
                ++result.ignored;
                continue;
            }
            const QStringView content = e.contentFrom < 0 ? QStringView() : text.mid(e.contentFrom, e.contentLen);
            std::optional<LiveText> t = rdReadText(nextId("code"), attrs, style, content, *rect, canvas);
            ++n;
            if (t)
                result.texts.push_back(std::move(*t));
            else
                ++result.ignored;
        } else if (name == QLatin1String("tk-shape")) {
            if (!rect) {
                ++result.ignored;
                continue;
            }
            std::optional<LiveText> t = rdReadShape(nextId("shp"), attrs, style, *rect, canvas);
            ++n;
            if (t)
                result.texts.push_back(std::move(*t));
            else
                ++result.ignored;
        } else if (name == QLatin1String("tk-icon")) {
            const auto code = iconCodeOf(attrs.value(QStringLiteral("name")));
            if (!rect || !code) {
                ++result.ignored;
                continue;
            }
            ShapeSpec spec;
            spec.kind = ShapeKind::icon;
            spec.icon = *code;
            spec.style = rdLook(style, true, true, false);
            result.texts.push_back(rdShapeBox(nextId("shp"), spec, *rect, canvas));
            ++n;
        } else if (name == QLatin1String("tk-vector")) {
            const std::optional<QString> svg =
                e.contentFrom < 0 ? std::nullopt : rdSvgPart(text.mid(e.contentFrom, e.contentLen));
            // The size limit is tested before the check runs, so the check never sees a text
            // longer than kMaxVector.
            if (!rect || !svg || svg->size() > kMaxVector || !rdVectorAccepted(*svg)) {
                ++result.ignored;
                continue;
            }
            ShapeSpec spec;
            spec.kind = ShapeKind::svg;
            spec.svg = *svg;
            spec.style = rdLook(style, true, false, false);
            result.texts.push_back(rdShapeBox(nextId("shp"), spec, *rect, canvas));
            ++n;
        } else if (name == QLatin1String("tk-box")) {
            if (!rect) {
                ++result.ignored;
                continue;
            }
            result.boxes.push_back(rdReadBox(attrs, style, *rect));
        } else if (name == QLatin1String("tk-image")) {
            // The variable is tested before the rectangle: an image without one counts as skipped,
            // and only with one does a missing rectangle count as ignored.
            const std::optional<QString> variable = varName(attrs.value(QStringLiteral("data-variable")));
            if (!variable) {
                ++result.skipped;
            } else if (!rect) {
                ++result.ignored;
            } else {
                LiveText t(nextId("img"), {QString()}, QStringLiteral("none"));
                t.fillMode = QStringLiteral("none");
                rdPlace(t, *rect, canvas);
                t.imageBox = true;
                t.variable = variable;
                result.texts.push_back(std::move(t));
                ++n;
            }
        } else if (name == QLatin1String("tk-graphic")) {
            const QString key = attrs.value(QStringLiteral("name")).toLower();
            // Only these four names are known. A repeated name overwrites the earlier rectangle,
            // so the last one in the document counts.
            if (!rect
                || !(key == QLatin1String("logo") || key == QLatin1String("clock") || key == QLatin1String("scroll")
                     || key == QLatin1String("scroll2")))
                ++result.skipped;
            else
                result.graphics[key] = *rect;
        } else if (name == QLatin1String("tk-overlay") || name == QLatin1String("tk-table")
                   || name == QLatin1String("tk-sticker")) {
            // These names are recognised but produce nothing here, so they count as skipped;
            // unknown tk- names below count as ignored.
            ++result.skipped;
        } else {
            ++result.ignored;
        }
    }
    return result;
}
