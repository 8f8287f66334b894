#pragma once
// A test picture for the canvas's engine texture (colour bars) and the screenshot helper
// that saves a widget's picture under <build>/test-output/live_canvas.

#include "engine/texture_registrar.h"
#include "support/test_paths.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

namespace canvasfixtures {

// A picture source like the engines: colour bars the texture view copies when marked.
struct CanvasBars {
    std::mutex mutex;
    std::vector<uint8_t> pixels;
    engine::PixelBuffer buffer;
    std::size_t w = 320, h = 180;
    engine::TextureVariant texture{engine::PixelBufferTexture([this](std::size_t, std::size_t) -> const engine::PixelBuffer* {
        mutex.lock();
        buffer.buffer = pixels.data();
        buffer.width = w;
        buffer.height = h;
        buffer.releaseCallback = [this] { mutex.unlock(); };
        return &buffer;
    })};
    CanvasBars()
    {
        const QRgb bars[] = {0xFFC0C0C0, 0xFFC0C000, 0xFF00C0C0, 0xFF00C000, 0xFFC000C0, 0xFFC00000, 0xFF0000C0};
        pixels.resize(w * h * 4);
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x) {
                const QRgb c = bars[x * 7 / w];
                uint8_t* p = &pixels[(y * w + x) * 4];
                p[0] = qRed(c);
                p[1] = qGreen(c);
                p[2] = qBlue(c);
                p[3] = 255;
            }
    }
};

inline void saveShot(QWidget& w, const char* name)
{
    const std::filesystem::path dir = testsupport::buildDir() / "test-output" / "live_canvas";
    std::filesystem::create_directories(dir);
    w.grab().save(QString::fromStdString((dir / name).string()));
}

} // namespace canvasfixtures
