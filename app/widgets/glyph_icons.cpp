#include "app/widgets/glyph_icons.h"

#include <QFont>
#include <QPainter>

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

} // namespace

QPixmap pixmap(Kind kind, int size, const QColor& colour)
{
    return pixmapOf(glyphOf(kind), size, colour);
}

QPixmap pixmapOf(const QString& glyph, int size, const QColor& colour)
{
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f;
    f.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans Symbols 2"), QStringLiteral("Noto Sans Symbols"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(int(size * 0.82));
    p.setFont(f);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, glyph);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(0, 0, size, size), colour);
    return pm;
}

QIcon icon(Kind kind, const QColor& colour)
{
    QIcon out;
    for (int s : {16, 20, 24, 32})
        out.addPixmap(pixmap(kind, s, colour));
    return out;
}

} // namespace GlyphIcons
