#pragma once
// Media for the composite editor tests, made by ffmpeg at test time: a 6 s foreground
// on pure green whose centre block is red (0-2 s), blue (2-4 s) and white (4-6 s), with
// a tone; an orange background still; a half-transparent overlay picture.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/models/studio_data.h"

namespace studiotest {

struct Media {
    QString fg, bg, overlay;
};

inline bool ffmpegRun(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A yellow box at 90 % on a transparent 200 x 100 picture.
inline QImage overlayPicture()
{
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 20; y < 80; ++y)
        for (int x = 20; x < 180; ++x)
            img.setPixel(x, y, qRgba(255, 255, 0, 230));
    return img;
}

inline bool makeMedia(const QString& dir, Media* out)
{
    QDir().mkpath(dir);
    out->fg = dir + QStringLiteral("/fg.mp4");
    out->bg = dir + QStringLiteral("/bg.png");
    out->overlay = dir + QStringLiteral("/overlay.png");
    const QString block = QStringLiteral("drawbox=x=220:y=130:w=200:h=100:t=fill:color=");
    const QString video = QStringLiteral("[0:v]") + block + QStringLiteral("red:enable='lt(t,2)',") + block
                          + QStringLiteral("blue:enable='between(t,2,4)',") + block
                          + QStringLiteral("white:enable='gte(t,4)'[v]");
    return ffmpegRun({"-f", "lavfi", "-i", "color=c=0x00FF00:s=640x360:r=30:d=6", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=6", "-filter_complex", video, "-map", "[v]", "-map", "1:a", "-c:v",
                      "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", out->fg})
           && ffmpegRun({"-f", "lavfi", "-i", "color=c=0xFF8000:s=640x360", "-frames:v", "1", out->bg})
           && overlayPicture().save(out->overlay);
}

// The foreground keyed over the orange still, filling a 640 x 360 canvas.
inline StudioData composite(const Media& media)
{
    StudioData d;
    d.bgPath = media.bg;
    d.bgIsImage = true;
    d.fgPath = media.fg;
    d.fgDurationSec = 6.0;
    d.fgSourceFps = 0;
    d.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
    return d;
}

inline bool isRed(QColor c) { return c.red() > 190 && c.green() < 70 && c.blue() < 70; }
inline bool isBlue(QColor c) { return c.blue() > 190 && c.red() < 70 && c.green() < 70; }
inline bool isWhite(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }
inline bool isOrange(QColor c) { return c.red() > 200 && c.green() > 90 && c.green() < 170 && c.blue() < 70; }
inline bool isGrey(QColor c)
{
    return std::abs(c.red() - c.green()) < 24 && std::abs(c.green() - c.blue()) < 24;
}

inline QColor centreOf(const QImage& f) { return f.pixelColor(f.width() / 2, f.height() / 2); }
inline QColor cornerOf(const QImage& f) { return f.pixelColor(f.width() / 20, f.height() / 20); }

} // namespace studiotest
