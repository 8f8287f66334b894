#include "app/widgets/themed_style.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/config/app_theme.h"

namespace ThemedStyle {

namespace {

constexpr char kLightStyle[] = "themedLightStyle";

struct Follower {
    QPointer<QObject> owner;
    std::function<void()> restyle;
};

std::vector<Follower>& followers()
{
    static std::vector<Follower> list;
    return list;
}

using RoleList = std::vector<std::pair<const char*, const QColor*>>;

RoleList rolesOf(const ThemeColors& c)
{
    return {
        {"primary", &c.primary},
        {"onPrimary", &c.onPrimary},
        {"primaryContainer", &c.primaryContainer},
        {"onPrimaryContainer", &c.onPrimaryContainer},
        {"secondaryContainer", &c.secondaryContainer},
        {"onSecondaryContainer", &c.onSecondaryContainer},
        {"error", &c.error},
        {"success", &c.success},
        {"surface", &c.surface},
        {"onSurface", &c.onSurface},
        {"onSurfaceVariant", &c.onSurfaceVariant},
        {"surfaceContainer", &c.surfaceContainer},
        {"surfaceContainerHigh", &c.surfaceContainerHigh},
        {"outline", &c.outline},
        {"outlineVariant", &c.outlineVariant},
        {"onSecondary", &c.onSecondary},
        {"secondary", &c.secondary},
        {"tertiary", &c.tertiary},
        {"onError", &c.onError},
        {"errorContainer", &c.errorContainer},
        {"onErrorContainer", &c.onErrorContainer},
        {"surfaceVariant", &c.surfaceVariant},
        {"inverseSurface", &c.inverseSurface},
        {"onInverseSurface", &c.onInverseSurface},
    };
}

QColor roleColour(const ThemeColors& c, QStringView role)
{
    for (const auto& [name, colour] : rolesOf(c))
        if (role == QLatin1String(name))
            return *colour;
    return QColor();
}

} // namespace

namespace {

QColor cssColour(const QString& value)
{
    static const QRegularExpression rgba(QStringLiteral("rgba?\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*(?:,\\s*([0-9.]+)\\s*)?\\)"));
    const QRegularExpressionMatch m = rgba.match(value);
    if (m.hasMatch()) {
        QColor c(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!m.captured(4).isEmpty()) {
            const double a = m.captured(4).toDouble();
            c.setAlphaF(float(m.captured(4).contains(QLatin1Char('.')) || a <= 1.0 ? std::clamp(a, 0.0, 1.0) : std::clamp(a / 255.0, 0.0, 1.0)));
        }
        return c;
    }
    const QColor c(value.trimmed());
    return c.isValid() ? c : QColor();
}

QColor over(const QColor& top, const QColor& ground)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)), float(top.greenF() * a + ground.greenF() * (1 - a)),
                            float(top.blueF() * a + ground.blueF() * (1 - a)));
}

// Text colours that would not read on what lies behind them get a tone that does
// (4.5:1, with a margin): against the block's own opaque or translucent fill, else the theme's text
// ground. Blocks for disabled states stay as written.
QString readable(const QString& sheet)
{
    static const QRegularExpression block(QStringLiteral("([^{}]*)\\{([^{}]*)\\}"));
    static const QRegularExpression text(QStringLiteral("(?<![-\\w])color\\s*:\\s*(#[0-9a-fA-F]{3,8}|rgba?\\([^)]*\\)|white|black)(?![-\\w])"));
    static const QRegularExpression fill(QStringLiteral("(?<![-\\w])background(?:-color)?\\s*:\\s*(#[0-9a-fA-F]{3,8}|rgba?\\([^)]*\\)|white|black)(?![-\\w])"));
    const QColor page = AppTheme::textGround(AppTheme::current().colors);
    const auto fix = [&](const QString& declarations) {
        const QRegularExpressionMatch t = text.match(declarations);
        if (!t.hasMatch())
            return declarations;
        const QColor ink = cssColour(t.captured(1));
        if (!ink.isValid() || ink.alpha() < 255)
            return declarations;
        QColor ground = page;
        if (const QRegularExpressionMatch f = fill.match(declarations); f.hasMatch()) {
            const QColor c = cssColour(f.captured(1));
            if (c.isValid())
                ground = c.alpha() == 255 ? c : over(c, page);
        }
        // A little over the floor: what lies behind may be a shade off the ground taken.
        const QColor fixed = AppTheme::readableOn(ink, ground, 5.0);
        if (fixed == ink)
            return declarations;
        QString out = declarations;
        out.replace(t.capturedStart(1), t.capturedLength(1), fixed.name(QColor::HexRgb));
        return out;
    };
    if (!sheet.contains(QLatin1Char('{')))
        return fix(sheet);
    QString out;
    qsizetype last = 0;
    auto it = block.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        const QString selector = m.captured(1);
        out += selector + QLatin1Char('{') + (selector.contains(QLatin1String(":disabled")) ? m.captured(2) : fix(m.captured(2)))
            + QLatin1Char('}');
        last = m.capturedEnd();
    }
    out += QStringView(sheet).mid(last);
    return out;
}

QString tokens(QString out);

} // namespace

QString resolve(const QString& lightCss)
{
    return readable(tokens(AppTheme::inkCss(lightCss)));
}

namespace {

QString tokens(QString out)
{
    if (!out.contains(QLatin1Char('@')))
        return out;
    // "@role" or "@role/NN": the role's colour, at NN % opacity when given.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)(?:/(\\d{1,3})(?!\\d))?"));
    const ThemeColors& c = AppTheme::current().colors;
    QString resolved;
    qsizetype last = 0;
    auto it = token.globalMatch(out);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QColor colour = roleColour(c, m.capturedView(1));
        if (!colour.isValid())
            continue;
        resolved += QStringView(out).mid(last, m.capturedStart() - last);
        if (m.capturedLength(2) > 0)
            resolved += QStringLiteral("rgba(%1, %2, %3, %4)")
                            .arg(colour.red())
                            .arg(colour.green())
                            .arg(colour.blue())
                            .arg(std::clamp(m.captured(2).toInt(), 0, 100) / 100.0);
        else
            resolved += colour.name(QColor::HexRgb);
        last = m.capturedEnd();
    }
    resolved += QStringView(out).mid(last);
    return resolved;
}

} // namespace

void set(QWidget* widget, const QString& lightCss)
{
    if (!widget)
        return;
    // A style that adds to what the widget shows ("styleSheet() + ...") adds to the light
    // text it came from.
    QString source = lightCss;
    const QVariant before = widget->property(kLightStyle);
    const QString shown = widget->styleSheet();
    if (before.isValid() && !shown.isEmpty() && source.startsWith(shown))
        source = before.toString() + source.mid(shown.size());
    widget->setProperty(kLightStyle, source);
    widget->setStyleSheet(resolve(source));
}

void follow(QObject* owner, std::function<void()> restyle)
{
    if (!owner || !restyle)
        return;
    restyle();
    followers().push_back({owner, std::move(restyle)});
}

namespace {

// Old role colour -> new role colour. Two roles of one theme may share a colour (the
// dark outline variant is the dark surface variant): the first role listed wins.
using RoleMoves = QHash<QRgb, QColor>;

RoleMoves roleMoves(const ThemeColors& before, const ThemeColors& after)
{
    RoleMoves moves;
    const RoleList from = rolesOf(before), to = rolesOf(after);
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i].second->isValid() && to[i].second->isValid() && !moves.contains(from[i].second->rgb()))
            moves.insert(from[i].second->rgb(), *to[i].second);
    for (auto it = moves.begin(); it != moves.end();)
        it = it.value().rgb() == it.key() ? moves.erase(it) : std::next(it);
    return moves;
}

// The style sheet with every old role colour (#rrggbb, #aarrggbb, rgba()) in its new
// one, all in one pass (a colour moved once is not moved again).
QString movedSheet(const QString& sheet, const RoleMoves& moves)
{
    static const QRegularExpression colour(QStringLiteral(
        "#([0-9a-fA-F]{8}|[0-9a-fA-F]{6})(?![0-9a-fA-F])|rgba\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,"));
    QString out;
    qsizetype last = 0;
    auto it = colour.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString replacement;
        if (!m.captured(1).isEmpty()) {
            const QColor c(QLatin1Char('#') + m.captured(1));
            const auto found = moves.constFind(c.rgb());
            if (found == moves.constEnd())
                continue;
            QColor moved = found.value();
            moved.setAlpha(c.alpha());
            replacement = m.captured(1).size() == 8 ? moved.name(QColor::HexArgb) : moved.name(QColor::HexRgb);
        } else {
            const QColor c(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            const auto found = moves.constFind(c.rgb());
            if (found == moves.constEnd())
                continue;
            replacement = QStringLiteral("rgba(%1, %2, %3,").arg(found->red()).arg(found->green()).arg(found->blue());
        }
        out += QStringView(sheet).mid(last, m.capturedStart() - last);
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(sheet).mid(last);
    return out;
}

QPalette movedPalette(QPalette palette, const RoleMoves& moves)
{
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            // A role the widget never set follows the application's palette by itself;
            // setting it here would pin it (a style sheet's palette left every field's
            // placeholder in the old theme's colour, 1.4:1 after a switch).
            if (!palette.isBrushSet(group, role))
                continue;
            const QColor c = palette.color(group, role);
            const auto found = moves.constFind(c.rgb());
            if (found == moves.constEnd())
                continue;
            QColor moved = found.value();
            moved.setAlpha(c.alpha());
            palette.setColor(group, role, moved);
        }
    return palette;
}

// A one-colour picture (the glyph icons) in an old role colour, drawn in the new one with
// the same coverage; null for anything else (photos, pictures of many colours).
QPixmap movedGlyph(const QPixmap& pixmap, const RoleMoves& moves)
{
    if (pixmap.isNull() || !pixmap.hasAlphaChannel() || pixmap.width() > 128 || pixmap.height() > 128)
        return QPixmap();
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // The colour is read from the most covered pixels (a thin line icon may have none
    // fully covered); they come back from premultiplied alpha with small rounding
    // errors, so they agree with each other and with a role colour within a few levels.
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(line[x]));
    }
    if (most < 128)
        return QPixmap();
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 4 && std::abs(qGreen(a) - qGreen(b)) <= 4 && std::abs(qBlue(a) - qBlue(b)) <= 4;
    };
    std::optional<QRgb> ink;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < most)
                continue;
            if (ink && !near(*ink, line[x]))
                return QPixmap();
            if (!ink)
                ink = line[x] & 0xFFFFFF;
        }
    }
    // Pure white and black glyphs lie on scrims over pictures, the same in both
    // appearances (the light theme's ink on the accent is white too).
    if (!ink || near(*ink, 0xFFFFFF) || near(*ink, 0x000000))
        return QPixmap();
    auto found = moves.constFind(QColor(*ink).rgb());
    for (auto it = moves.constBegin(); found == moves.constEnd() && it != moves.constEnd(); ++it)
        if (near(it.key(), *ink))
            found = it;
    if (found == moves.constEnd())
        return QPixmap();
    const QRgb to = found.value().rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = (line[x] & 0xFF000000u) | to;
    }
    QPixmap moved = QPixmap::fromImage(image);
    moved.setDevicePixelRatio(pixmap.devicePixelRatio());
    return moved;
}

// The same for an icon made of one such picture; null when it is not one.
QIcon movedGlyphIcon(const QIcon& icon, const RoleMoves& moves)
{
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return QIcon();
    QIcon out;
    for (const QSize& size : icon.availableSizes()) {
        const QPixmap moved = movedGlyph(icon.pixmap(size), moves);
        if (moved.isNull())
            return QIcon();
        out.addPixmap(moved);
    }
    return out;
}

// Glyph icons a page drew once in its theme's role colours (a label's picture, a
// button's icon, a field's action) take the new theme's colours of the same roles. Each
// is moved once: a new colour may be another role's old one (the dark field ink is the
// light outline variant), and a second move took it on to a third colour.
void moveGlyphIcons(QWidget* w, const RoleMoves& moves, QSet<QAction*>& movedActions)
{
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (const QPixmap moved = movedGlyph(label->pixmap(), moves); !moved.isNull())
            label->setPixmap(moved);
    }
    // A tool button showing an action takes the action's icon, moved below.
    auto* tool = qobject_cast<QToolButton*>(w);
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && !(tool && tool->defaultAction())) {
        if (const QIcon moved = movedGlyphIcon(button->icon(), moves); !moved.isNull())
            button->setIcon(moved);
    }
    for (QAction* action : w->actions()) {
        if (movedActions.contains(action))
            continue;
        movedActions.insert(action);
        if (const QIcon moved = movedGlyphIcon(action->icon(), moves); !moved.isNull())
            action->setIcon(moved);
    }
}

} // namespace

struct Change {
    ThemeColors before;
    QHash<QWidget*, QString> sheets;
};

std::shared_ptr<Change> begin()
{
    auto change = std::make_shared<Change>();
    change->before = AppTheme::current().colors;
    for (QWidget* w : QApplication::allWidgets())
        if (!w->styleSheet().isEmpty())
            change->sheets.insert(w, w->styleSheet());
    return change;
}

namespace {

// The nearest widget that says decides: a part of the application's own look inside a
// look of its own (false) follows the theme again.
bool inOwnLook(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (const QVariant own = w->property(kOwnLook); own.isValid())
            return own.toBool();
    return false;
}

} // namespace

void end(const std::shared_ptr<Change>& change)
{
    if (!change)
        return;
    const RoleMoves moves = roleMoves(change->before, AppTheme::current().colors);
    QSet<QAction*> movedActions;
    for (QWidget* w : QApplication::allWidgets()) {
        if (inOwnLook(w))
            continue;
        const QVariant light = w->property(kLightStyle);
        if (light.isValid()) {
            const QString shown = resolve(light.toString());
            if (w->styleSheet() != shown)
                w->setStyleSheet(shown);
            continue;
        }
        if (moves.isEmpty())
            continue;
        // A sheet set again while the theme was applied already has the new colours.
        if (const QString sheet = w->styleSheet(); !sheet.isEmpty() && change->sheets.value(w) == sheet) {
            const QString moved = movedSheet(sheet, moves);
            if (moved != sheet)
                w->setStyleSheet(moved);
        }
        if (w->testAttribute(Qt::WA_SetPalette)) {
            const QPalette moved = movedPalette(w->palette(), moves);
            if (moved != w->palette())
                w->setPalette(moved);
        }
        moveGlyphIcons(w, moves, movedActions);
    }
    auto& list = followers();
    std::erase_if(list, [](const Follower& f) { return f.owner.isNull(); });
    // A restyle may build widgets that follow as well: run over a copy.
    const std::vector<Follower> now = list;
    for (const Follower& f : now)
        if (f.owner)
            f.restyle();
}

} // namespace ThemedStyle
