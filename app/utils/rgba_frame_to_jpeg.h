#pragma once
// A pulled engine picture (width and height as 32-bit little-endian integers, then RGBA
// rows) as JPEG bytes: scaled so the longer side is at most `maxSide`. Null for a frame
// `RawFrame` refuses or a failed encode.

#include <QByteArray>

#include <optional>

std::optional<QByteArray> rgbaFrameToJpeg(const QByteArray& frame, int maxSide = 720, int quality = 92);
