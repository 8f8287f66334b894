#pragma once
// Turns one watermark design (text, picture, or a picture beside or above a text) into a
// transparent PNG sized to its content, in pixels of the output video.

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

struct WatermarkRenderParams {
    int type = 2;                       // 0 picture, 1 both, 2 text
    std::optional<QByteArray> imageBytes;
    int imageWidth = 0;
    int imageHeight = 0;
    double imageScale = 1.0;            // share of maxWidth given to the picture
    int maxWidth = 1080;
    int maxHeight = 1920;
    double fontSize = 48;
    int photoLayout = 2;                // 0 above, 1 below, 2 left, 3 right of the text
    QString text;
    bool textMultiline = false;
    std::uint32_t textColor = 0xFFFFFFFFu;
    std::uint32_t bgColor = 0x88000000u;
    int textStyle = 0;                  // 0 chip, 1 shadow, 2 outline; others draw no text
};

class WatermarkRenderService {
public:
    // Draws the design, writes it as PNG to `path` (replacing any file) and answers its
    // size. Throws std::runtime_error on an undecodable picture, an encoder failure
    // ("Failed to encode watermark PNG") or a failed write.
    static QCoro::Task<QSize> render(WatermarkRenderParams params, QString path);
    // The drawn design without the file (ARGB32 premultiplied).
    static QImage renderImage(const WatermarkRenderParams& params);
    static QSize canvasSize(const WatermarkRenderParams& params);
    static QByteArray encodePng(const QImage& image);
};
