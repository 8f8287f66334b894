/*
 * Draws one-colour icons in code, without image files. pixmap() takes one of three routes:
 * bookmarks and the record, stop, play and pause shapes are painted as vectors, and the remaining
 * kinds are written as a text glyph on a large scratch image, tinted and scaled down. icon()
 * gathers such pixmaps at several sizes into one QIcon. Nothing is cached between calls.
 */
#include "app/widgets/voice_recorder/voice_icons.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace VoiceIcons {

namespace {

QString voiceGlyphOf(Kind kind)
{
    switch (kind) {
    case Mic: return QStringLiteral("🎤");
    case Music: return QStringLiteral("🎵");
    case Record: return QStringLiteral("⏺");
    case Stop: return QStringLiteral("⏹");
    case Play: return QStringLiteral("▶");
    case Pause: return QStringLiteral("⏸");
    case Refresh: return QStringLiteral("↻");
    case Scissors: return QStringLiteral("✂");
    case Bin: return QStringLiteral("🗑");
    case Bolt: return QStringLiteral("⚡");
    case Repeat: return QStringLiteral("🔁");
    case Volume: return QStringLiteral("🔈");
    case VolumeUp: return QStringLiteral("🔊");
    case Equalizer: return QStringLiteral("🎚");
    case Sparkles: return QStringLiteral("✨");
    case Chevron: return QStringLiteral("›");
    case Close: return QStringLiteral("✕");
    case Smaller: return QStringLiteral("A");
    case Larger: return QStringLiteral("A");
    case Hand: return QStringLiteral("✋");
    case Top: return QStringLiteral("⤒");
    case Down: return QStringLiteral("⌄");
    case Back: return QStringLiteral("←");
    case Speed: return QStringLiteral("»");
    case Script: return QStringLiteral("📜");
    case FolderAudio: return QStringLiteral("📂");
    case Film: return QStringLiteral("🎬");
    case Parts: return QStringLiteral("🧩");
    case Tts: return QStringLiteral("🗣");
    // No glyph for these: pixmap() paints both bookmarks before it would ask for one.
    case Bookmark:
    case BookmarkFilled: break;
    }
    return QString();
}

void paintBookmark(QPainter& p, int size, const QColor& colour, bool filled)
{
    const qreal w = size * 0.5, h = size * 0.72;
    const qreal x = (size - w) / 2, y = (size - h) / 2;
    QPainterPath path;
    path.moveTo(x, y);
    path.lineTo(x + w, y);
    path.lineTo(x + w, y + h);
    // The notch: at size 24 the box is 12 by 17.28 from (6, 3.36), so the sides end at 20.64 and
    // this middle point sits higher, at 15.80.
    path.lineTo(x + w / 2, y + h * 0.72);
    path.lineTo(x, y + h);
    path.closeSubpath();
    // The outline is 2 wide at size 24 and is held at 1.2 for small sizes, where 14 / 12 would
    // give 1.17.
    p.setPen(QPen(colour, std::max(1.2, size / 12.0)));
    p.setBrush(filled ? QBrush(colour) : Qt::NoBrush);
    p.drawPath(path);
}

// The transport shapes: emoji fonts draw them as tiles, so they are painted.
bool paintTransport(QPainter& p, Kind kind, int size, const QColor& colour)
{
    // A fifth of the size stays free on each side: size 20 gives a margin of 4 and a shape 12
    // wide.
    const qreal m = size * 0.2, w = size - 2 * m;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (kind) {
    case Record: p.drawEllipse(QRectF(m, m, w, w)); return true;
    case Stop: p.drawRoundedRect(QRectF(m + w * 0.05, m + w * 0.05, w * 0.9, w * 0.9), size * 0.08, size * 0.08); return true;
    case Play: {
        QPainterPath tri;
        tri.moveTo(m + w * 0.12, m);
        tri.lineTo(m + w, size / 2.0);
        tri.lineTo(m + w * 0.12, m + w);
        tri.closeSubpath();
        p.drawPath(tri);
        return true;
    }
    case Pause:
        p.drawRoundedRect(QRectF(m + w * 0.1, m, w * 0.3, w), 1, 1);
        p.drawRoundedRect(QRectF(m + w * 0.6, m, w * 0.3, w), 1, 1);
        return true;
    default: return false;
    }
}

} // namespace

QPixmap pixmap(Kind kind, int size, const QColor& colour)
{
    const qreal dpr = 2.0;
    // Twice the pixels in both directions, so size 16 gives 32 by 32. The ratio is set before the
    // painter opens, which keeps the drawing below in logical units from 0 to size.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (kind == Bookmark || kind == BookmarkFilled) {
        paintBookmark(p, size, colour, kind == BookmarkFilled);
        return pm;
    }
    if (paintTransport(p, kind, size, colour))
        return pm;
    // Colour emoji come from a bitmap font that small sizes do not scale well: draw the
    // glyph large, tint it, and scale the picture down.
    const int big = 96;
    QImage glyph(big, big, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    {
        QPainter g(&glyph);
        g.setRenderHint(QPainter::TextAntialiasing);
        QFont f;
        f.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans Symbols 2"), QStringLiteral("Noto Sans Symbols"),
                       QStringLiteral("DejaVu Sans")});
        // Both letter kinds write the same "A", so the scale tells them apart: int(96 * 0.6) is 57
        // pixels, int(96 * 0.95) is 91.
        const double scale = kind == Smaller ? 0.6 : kind == Larger ? 0.95 : 0.82;
        f.setPixelSize(int(big * scale));
        f.setBold(kind == Smaller || kind == Larger);
        g.setFont(f);
        g.drawText(QRectF(0, 0, big, big), Qt::AlignCenter, voiceGlyphOf(kind));
        // SourceIn keeps the alpha of the glyph and replaces its colours, so a multicoloured emoji
        // becomes a flat silhouette in the asked colour.
        g.setCompositionMode(QPainter::CompositionMode_SourceIn);
        g.fillRect(QRectF(0, 0, big, big), colour);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, size, size), glyph);
    return pm;
}

QIcon icon(Kind kind, const QColor& colour)
{
    QIcon out;
    for (int s : {14, 16, 18, 20, 24, 32})
        out.addPixmap(pixmap(kind, s, colour));
    return out;
}

} // namespace VoiceIcons
