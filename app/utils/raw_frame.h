#pragma once
// A picture as the live engines and the frame engine hand it over: width and height as
// signed 32-bit little-endian integers, then width × height pixels of 4 bytes (red,
// green, blue, alpha), rows from the top. The header comes from another process and
// is read as hostile: the sizes are checked in 64 bits against the bytes that are there,
// and nothing is allocated for a frame that fails the check.

#include <QByteArrayView>

#include <optional>

class QImage;

class RawFrame {
public:
    // Longest side accepted (a 16K picture); a larger header is a broken one.
    static constexpr int kMaxSide = 16384;

    int width = 0;
    int height = 0;
    // The width × height × 4 pixel bytes, inside the bytes read (valid while they are).
    QByteArrayView pixels;

    // The frame held by `bytes`; nothing for a short buffer or a side outside 1..kMaxSide.
    static std::optional<RawFrame> read(QByteArrayView bytes);

    // A copy of the pixels as an RGBA picture that owns its memory.
    QImage image() const;
};
