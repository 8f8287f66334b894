// libFuzzer target: the SVG subset reader and painter on arbitrary text. The first byte
// picks how the rest is read: even as UTF-8, odd as raw UTF-16 (which reaches lone
// surrogates). Each readable drawing is painted into a 96 x 96 image plainly, tinted and
// with a blurred override paint. The rules every drawing keeps are checked here and
// abort the run when broken (takes -dict=fuzz/live_svg.dict).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/services/live/live_svg.h"

namespace {

void svgFuzzCheck(bool ok, const char* rule)
{
    if (!ok) {
        std::fprintf(stderr, "live_svg rule broken: %s\n", rule);
        std::abort();
    }
}

bool svgFuzzInRange(double v)
{
    return std::isfinite(v) && std::abs(v) <= LiveSvg::kMaxCoordinate;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool utf16 = (data[0] & 1) != 0;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const qsizetype restSize = qsizetype(size - 1);
    const QString text = utf16 ? QString(reinterpret_cast<const QChar*>(QByteArray(rest, restSize).constData()),
                                         restSize / 2)
                               : QString::fromUtf8(rest, restSize);

    const std::shared_ptr<const LiveSvg> drawing = LiveSvg::parse(text);
    svgFuzzCheck(LiveSvg::cachedCount() <= LiveSvg::kCacheLimit + 1, "the cache holds at most 65 texts");
    if (text.size() <= LiveSvg::kMaxTextUnits)
        svgFuzzCheck(LiveSvg::parse(text) == drawing, "the same text gives the same drawing");
    if (!drawing)
        return 0;
    svgFuzzCheck(text.size() <= LiveSvg::kMaxTextUnits, "longer texts are never read");
    svgFuzzCheck(!drawing->items().empty(), "a drawing has at least one item");
    const QRectF box = drawing->viewBox();
    svgFuzzCheck(svgFuzzInRange(box.left()) && svgFuzzInRange(box.top()) && svgFuzzInRange(box.right())
                     && svgFuzzInRange(box.bottom()),
                 "the view box is finite and in range");
    for (const LiveSvgItem& item : drawing->items()) {
        svgFuzzCheck(svgFuzzInRange(item.strokeWidth), "stroke widths are finite and in range");
        for (int i = 0; i < item.path.elementCount(); ++i) {
            const QPainterPath::Element e = item.path.elementAt(i);
            svgFuzzCheck(svgFuzzInRange(e.x) && svgFuzzInRange(e.y), "coordinates are finite and in range");
        }
    }

    QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF target(4, 4, 88, 88);
    drawing->draw(painter, target);
    drawing->draw(painter, target, std::nullopt, 0x80FF0000);
    painter.translate(3, -2);
    drawing->draw(painter, target, LiveSvgPaint{0xC00000FF, 2.5});
    svgFuzzCheck(painter.transform() == QTransform::fromTranslate(3, -2), "draw leaves the canvas as it was");
    painter.end();
    return 0;
}
