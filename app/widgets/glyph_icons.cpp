#include "app/widgets/glyph_icons.h"

#include <QFont>
#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>

#include <algorithm>
#include <functional>

#include "app/config/app_theme.h"

namespace GlyphIcons {

namespace {

QString glyphOf(Kind kind)
{
    switch (kind) {
    case Close: return QStringLiteral("✕");
    case Search: return QStringLiteral("🔍");
    case Flag: return QStringLiteral("🚩");
    case Pin: return QStringLiteral("📍");
    case Translate: return QStringLiteral("🌐");
    case Briefcase: return QStringLiteral("💼");
    case Microphone: return QStringLiteral("🎤");
    case LiveTv: return QStringLiteral("📺");
    case Film: return QStringLiteral("🎬");
    case Brush: return QStringLiteral("🖌");
    case Sparkles: return QStringLiteral("✨");
    case Dots: return QStringLiteral("⋯");
    case Broadcast: return QStringLiteral("📡");
    case Chat: return QStringLiteral("💬");
    case Camera: return QStringLiteral("📷");
    case Cross: return QStringLiteral("✕");
    case Television: return QStringLiteral("📺");
    case Plus: return QStringLiteral("＋");
    case Link: return QStringLiteral("🔗");
    case Forward: return QStringLiteral("→");
    case Check: return QStringLiteral("✓");
    case Error: return QStringLiteral("⚠");
    case DropDown: return QStringLiteral("▾");
    case Gauge: return QStringLiteral("⏱");
    case ThumbUp: return QStringLiteral("👍");
    case HighDefinition: return QStringLiteral("HD");
    case VideoCamera: return QStringLiteral("📹");
    case Computer: return QStringLiteral("🖥");
    }
    return QString();
}

// An icon drawn each time it is painted, in the colour `colour` gives then, so it follows a
// theme change.
class ThemedGlyphEngine : public QIconEngine {
public:
    using Draw = std::function<QPixmap(int side, const QColor& ink)>;
    ThemedGlyphEngine(Draw draw, int size, std::function<QColor()> colour)
        : draw_(std::move(draw)), size_(size), colour_(std::move(colour)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        QColor ink = colour_();
        if (mode == QIcon::Disabled)
            ink.setAlphaF(ink.alphaF() * 0.38f);
        const QPixmap pm = draw_(side, ink);
        painter->drawPixmap(QRect(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side), pm);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min({size.width(), size.height(), size_});
        return QSize(side, side);
    }
    QIconEngine* clone() const override { return new ThemedGlyphEngine(draw_, size_, colour_); }

private:
    Draw draw_;
    int size_;
    std::function<QColor()> colour_;
};

// The symbol fonts, colour emoji first, at the glyphs' size in an icon of `size`.
QFont glyphFont(int size)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans Symbols 2"), QStringLiteral("Noto Sans Symbols"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(int(size * 0.82));
    return f;
}

ThemedGlyphEngine::Draw glyphDraw(const QString& glyph)
{
    return [glyph](int side, const QColor& ink) { return pixmapOf(glyph, side, ink); };
}

} // namespace

QIcon drawnIcon(IconDraw draw, int size, std::function<QColor()> colour)
{
    return QIcon(new ThemedGlyphEngine(std::move(draw), size, std::move(colour)));
}

QIcon themedIcon(const QString& glyph, int size, const QColor& lightColour)
{
    return QIcon(new ThemedGlyphEngine(glyphDraw(glyph), size, [lightColour] { return AppTheme::ink(lightColour); }));
}

QIcon roleIcon(const QString& glyph, int size, QColor ThemeColors::*role)
{
    return QIcon(new ThemedGlyphEngine(glyphDraw(glyph), size, [role] { return AppTheme::current().colors.*role; }));
}

QIcon strongRoleIcon(const QString& glyph, int size, QColor ThemeColors::*role)
{
    const auto draw = [glyph](int side, const QColor& ink) { return strongPixmapOf(glyph, side, ink); };
    return QIcon(new ThemedGlyphEngine(draw, size, [role] { return AppTheme::current().colors.*role; }));
}

QIcon roleStandardIcon(QStyle::StandardPixmap picture, QColor ThemeColors::*role)
{
    const auto draw = [picture](int side, const QColor& ink) {
        const qreal dpr = qApp ? std::max(1.0, qApp->devicePixelRatio()) : 1.0;
        QPixmap pm = QApplication::style()->standardIcon(picture).pixmap(QSize(side, side), dpr);
        pm.setDevicePixelRatio(dpr);
        QPainter p(&pm);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, side, side), ink);
        return pm;
    };
    return QIcon(new ThemedGlyphEngine(draw, 16, [role] { return AppTheme::current().colors.*role; }));
}

QPixmap pixmap(Kind kind, int size, const QColor& colour)
{
    return pixmapOf(glyphOf(kind), size, colour);
}

namespace {

// One glyph in one colour, kept in the pixmap cache. A reach above 0 draws the glyph
// again around itself that far each way, which thickens its strokes: text drawing alone,
// no outlines asked of the fonts (a colour emoji font asked for a path drew blank emoji
// elsewhere).
QPixmap glyphPixmapReaching(const QString& glyph, int size, const QColor& colour, double reach)
{
    // Drawn at the screens' own density: a denser pixmap is scaled down where it is
    // painted without smoothing, which drops every other row and column and with them
    // the thin strokes of outlined glyphs.
    const qreal dpr = qApp ? std::max(1.0, qApp->devicePixelRatio()) : 1.0;
    const QFont f = glyphFont(size);
    // The glyphs are painted on every repaint of the buttons that show them, and laying
    // out a colour emoji decodes its bitmap each time: the same picture is kept instead.
    const QString key = QStringLiteral("glyphIcon|%1|%2|%3|%4|%5|%6")
                            .arg(glyph)
                            .arg(size)
                            .arg(colour.rgba(), 8, 16)
                            .arg(dpr)
                            .arg(f.key())
                            .arg(reach);
    if (QPixmap kept; QPixmapCache::find(key, &kept))
        return kept;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    if (reach > 0) {
        for (const double dy : {-reach, 0.0, reach})
            for (const double dx : {-reach, 0.0, reach})
                p.drawText(QRectF(dx, dy, size, size), Qt::AlignCenter, glyph);
    } else {
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(0, 0, size, size), colour);
    p.end();
    QPixmapCache::insert(key, pm);
    return pm;
}

} // namespace

QPixmap strongPixmapOf(const QString& glyph, int size, const QColor& colour)
{
    // A third of a pixel and more each way per 18 px thickens the strokes by about a pixel.
    return glyphPixmapReaching(glyph, size, colour, size / 28.0);
}

QPixmap pixmapOf(const QString& glyph, int size, const QColor& colour)
{
    return glyphPixmapReaching(glyph, size, colour, 0.0);
}

QIcon icon(Kind kind, const QColor& colour)
{
    QIcon out;
    for (int s : {16, 20, 24, 32})
        out.addPixmap(pixmap(kind, s, colour));
    return out;
}

} // namespace GlyphIcons
