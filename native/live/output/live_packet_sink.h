#pragma once

#include <functional>

struct AVPacket;

namespace tarnwicklive {

// Where both live encoders deliver packets. The packet is lent for the call only: a sink
// that keeps it takes its own reference. The encoders ignore the result; an empty sink
// discards packets.
using LivePacketSink = std::function<bool(AVPacket*)>;

} // namespace tarnwicklive
