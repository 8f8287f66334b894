#pragma once
// The program engine's preview as a grab returns it: width and height as little-endian
// 32-bit words, then four bytes a pixel, rows top-down.

#include <QByteArray>

#include <cstddef>
#include <optional>

#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "support/run_task.h"

namespace enginefixtures {

class ComposedFrame {
public:
    struct Pixel {
        int r = 0, g = 0, b = 0;
    };

    // One grab of the preview; true when a whole frame came. A short frame is kept all
    // the same, so that a failure message can still name what was seen.
    bool grab() { return take(testsupport::run(LiveStreamService::grabPreview())); }
    // The same of the studio's preview engine, read like the program's.
    bool grabPreviewEngine() { return take(testsupport::run(LivePreviewSession::instance().grabPreview())); }
    Pixel at(int x, int y) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + 8
                        + (std::size_t(y) * w + std::size_t(x)) * 4;
        return Pixel{p[0], p[1], p[2]};
    }
    Pixel centre() const { return at(w / 2, h / 2); }

    int w = 0;
    int h = 0;
    QByteArray bytes;

private:
    bool take(const std::optional<QByteArray>& grabbed)
    {
        if (!grabbed || grabbed->size() < 8)
            return false;
        bytes = *grabbed;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
        w = int(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
        h = int(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);
        return w > 0 && h > 0 && bytes.size() >= 8 + qsizetype(w) * h * 4;
    }
};

} // namespace enginefixtures
