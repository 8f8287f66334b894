#pragma once
// The live studio's preview engine, as far as the composite screens use it: the colour
// under a point of its picture. The channel's engine arrives with the live studio;
// until then the call answers nothing.

#include <qcoro/qcorofwd.h>

#include <cstdint>
#include <optional>

class LivePreviewSession {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/live_stream_preview";
    static LivePreviewSession& instance();

    // ARGB of the picture at (x, y), fractions 0..1; nothing for 0 or any failure.
    QCoro::Task<std::optional<std::uint32_t>> pickColor(double x, double y);
};
