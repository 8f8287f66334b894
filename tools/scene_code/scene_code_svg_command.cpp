// svg FILE OUT.png SIZE [--tint ARGB] [--deadline MS]: paints SVG art into a PNG of SIZE
// pixels ("N" for a square, or "WxH") on a transparent ground, fitted and centred as a
// vector shape draws it; --tint paints every colour in the tint's red, green and blue
// ("0xAARRGGBB"); --deadline bounds the paint's CPU time (the app's own bound unless
// given). Art too detailed for the paint budget, or whose paint runs past the deadline,
// writes nothing and fails with the reason.
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/services/live/live_svg.h"
#include "app/utils/cpu_deadline.h"
#include "scene_code_commands.h"

namespace {

// Large enough for any art; a bound on what one command line may ask of memory.
constexpr int kSvgCommandMaxSide = 8192;
constexpr int kSvgCommandMaxDeadlineMs = 600000;

int svgCommandUsage()
{
    std::fprintf(stderr, "usage: scene_code svg FILE OUT.png SIZE [--tint ARGB] [--deadline MS]\n"
                         "  SIZE: N or WxH pixels (1..%d); ARGB: 0xAARRGGBB; MS: CPU milliseconds (0..%d)\n",
                 kSvgCommandMaxSide, kSvgCommandMaxDeadlineMs);
    return 2;
}

int svgCommandFail(const QString& line)
{
    std::fprintf(stderr, "scene_code svg: %s\n", line.toUtf8().constData());
    return 1;
}

std::optional<QSize> svgCommandSize(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() > 2)
        return std::nullopt;
    bool okW = false;
    bool okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts.size() == 2 ? parts[1].toInt(&okH) : (okH = okW, w);
    if (!okW || !okH || w < 1 || h < 1 || w > kSvgCommandMaxSide || h > kSvgCommandMaxSide)
        return std::nullopt;
    return QSize(w, h);
}

std::optional<QRgb> svgCommandTint(const QString& text)
{
    QString hex = text;
    if (hex.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        hex = hex.mid(2);
    else if (hex.startsWith(QLatin1Char('#')))
        hex = hex.mid(1);
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 8)
        return std::nullopt;
    return QRgb(value);
}

} // namespace

int sceneCodeSvgCommand(int argc, char** argv)
{
    QStringList positional;
    std::optional<QRgb> tint;
    int deadlineMs = LiveSvg::kPaintDeadlineMs;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--tint") && i + 1 < argc) {
            tint = svgCommandTint(QString::fromLocal8Bit(argv[++i]));
            if (!tint)
                return svgCommandUsage();
        } else if (arg == QLatin1String("--deadline") && i + 1 < argc) {
            bool ok = false;
            deadlineMs = QString::fromLocal8Bit(argv[++i]).toInt(&ok);
            if (!ok || deadlineMs < 0 || deadlineMs > kSvgCommandMaxDeadlineMs)
                return svgCommandUsage();
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return svgCommandUsage();
        } else {
            positional << arg;
        }
    }
    if (positional.size() != 3)
        return svgCommandUsage();
    const std::optional<QSize> size = svgCommandSize(positional[2]);
    if (!size)
        return svgCommandUsage();

    QFile file(positional[0]);
    if (!file.open(QIODevice::ReadOnly))
        return svgCommandFail(positional[0] + QStringLiteral(": cannot open: ") + file.errorString());
    // UTF-8 takes at most three bytes per unit of the text (four per pair of units).
    const QByteArray bytes = file.read(3 * LiveSvg::kMaxTextUnits + 1);
    const QString text = QString::fromUtf8(bytes);
    if (bytes.size() > 3 * LiveSvg::kMaxTextUnits || text.size() > LiveSvg::kMaxTextUnits)
        return svgCommandFail(positional[0] + QStringLiteral(": longer than %1 units").arg(LiveSvg::kMaxTextUnits));
    const std::shared_ptr<const LiveSvg> drawing = LiveSvg::parse(text);
    if (!drawing)
        return svgCommandFail(positional[0] + QStringLiteral(": no drawing could be read"));

    if (const QString tooDetailed = drawing->paintRefusal(std::max(size->width(), size->height()));
        !tooDetailed.isEmpty())
        return svgCommandFail(positional[0] + QStringLiteral(": ") + tooDetailed);
    QImage image(*size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return svgCommandFail(QStringLiteral("cannot make an image of that size"));
    image.fill(Qt::transparent);
    bool painted = false;
    {
        QPainter painter(&image);
        painted = drawing->draw(painter, QRectF(QPointF(0, 0), QSizeF(*size)), std::nullopt, tint, true,
                                CpuDeadline(deadlineMs));
    }
    // A paint stopped at its deadline left part of the art: no picture rather than a wrong one.
    if (!painted)
        return svgCommandFail(positional[0] + QStringLiteral(": ") +
                              drawing->drawRefusal(std::max(size->width(), size->height())));
    QSaveFile out(positional[1]);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        return svgCommandFail(positional[1] + QStringLiteral(": cannot write: ") + out.errorString());
    return 0;
}
