#pragma once

#include <cstdint>

namespace tarnwicklive {

// Threads for one clip decoder when `decoders` decode at once on `cpus` CPUs: the CPUs
// shared out, at least one each and at most four. Frame threads beyond a decoder's share
// only queue behind the other decoders' and the compose threads, and each one holds
// pictures of its own in flight.
int32_t liveDecoderThreads(int32_t cpus, int32_t decoders);

} // namespace tarnwicklive
