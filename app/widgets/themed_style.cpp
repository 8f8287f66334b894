#include "app/widgets/themed_style.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QWidget>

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

QString resolve(const QString& lightCss)
{
    QString out = AppTheme::inkCss(lightCss);
    if (!out.contains(QLatin1Char('@')))
        return out;
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)"));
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
        resolved += colour.name(QColor::HexRgb);
        last = m.capturedEnd();
    }
    resolved += QStringView(out).mid(last);
    return resolved;
}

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

// Old role colour -> new role colour, for the roles whose colour changed.
std::vector<std::pair<QColor, QColor>> roleMoves(const ThemeColors& before, const ThemeColors& after)
{
    std::vector<std::pair<QColor, QColor>> moves;
    const RoleList from = rolesOf(before), to = rolesOf(after);
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i].second->isValid() && to[i].second->isValid() && *from[i].second != *to[i].second)
            moves.emplace_back(*from[i].second, *to[i].second);
    return moves;
}

// The style sheet with every old role colour (#rrggbb, #aarrggbb, rgba()) in its new one.
QString movedSheet(QString sheet, const std::vector<std::pair<QColor, QColor>>& moves)
{
    for (const auto& [from, to] : moves) {
        sheet.replace(from.name(QColor::HexRgb), to.name(QColor::HexRgb), Qt::CaseInsensitive);
        QColor fromOpaque = from, toOpaque = to;
        fromOpaque.setAlpha(255);
        toOpaque.setAlpha(255);
        sheet.replace(fromOpaque.name(QColor::HexArgb), toOpaque.name(QColor::HexArgb), Qt::CaseInsensitive);
        const QString rgbFrom = QStringLiteral("rgba(%1, %2, %3,").arg(from.red()).arg(from.green()).arg(from.blue());
        const QString rgbTo = QStringLiteral("rgba(%1, %2, %3,").arg(to.red()).arg(to.green()).arg(to.blue());
        sheet.replace(rgbFrom, rgbTo);
    }
    return sheet;
}

QPalette movedPalette(QPalette palette, const std::vector<std::pair<QColor, QColor>>& moves)
{
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        for (int r = 0; r < QPalette::NColorRoles; ++r) {
            const auto group = QPalette::ColorGroup(g);
            const auto role = QPalette::ColorRole(r);
            const QColor c = palette.color(group, role);
            for (const auto& [from, to] : moves)
                if (c.rgb() == from.rgb()) {
                    QColor moved = to;
                    moved.setAlpha(c.alpha());
                    palette.setColor(group, role, moved);
                    break;
                }
        }
    return palette;
}

} // namespace

void refreshAll(const ThemeColors& before)
{
    const auto moves = roleMoves(before, AppTheme::current().colors);
    for (QWidget* w : QApplication::allWidgets()) {
        const QVariant light = w->property(kLightStyle);
        if (light.isValid()) {
            const QString shown = resolve(light.toString());
            if (w->styleSheet() != shown)
                w->setStyleSheet(shown);
            continue;
        }
        if (moves.empty())
            continue;
        if (const QString sheet = w->styleSheet(); !sheet.isEmpty()) {
            const QString moved = movedSheet(sheet, moves);
            if (moved != sheet)
                w->setStyleSheet(moved);
        }
        if (w->testAttribute(Qt::WA_SetPalette)) {
            const QPalette moved = movedPalette(w->palette(), moves);
            if (moved != w->palette())
                w->setPalette(moved);
        }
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
