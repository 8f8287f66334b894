#pragma once

#include <cstdint>

namespace tarnwicklive {

// What decoding one clip costs, in units of a 1080p30 picture stream of 8 Mb/s: the pixels
// a second, weighted up by the bits each picture carries (entropy decoding grows with them).
double liveDecodeNeed(int32_t width, int32_t height, double fps, double bitsPerSecond);

// Threads for one clip decoder of `need` when the decoders running need `totalNeed`
// together (its own included) on `cpus` CPUs: the CPUs shared out by need, at least one
// each, at most eight, and no more than four per unit of need. A clip that needs more than
// an even share (a 20 Mb/s 1080p clip among light ones) gets the frame threads the others
// leave spare; threads beyond a share only queue behind the other decoders' and the
// compose threads, and each one holds pictures of its own in flight. A clip of 1.25 units
// or more gets two at least on two CPUs or more, whatever the others need.
int32_t liveDecoderThreads(int32_t cpus, double need, double totalNeed);

// The CPUs this process may run on (its affinity, as under taskset or a container's limit).
int32_t liveProcessCpus();

// The needs of the clip decoders of this process, as they open and close: `key` is the
// decoder's own. Each call returns the total with it counted.
double liveNoteDecodeNeed(const void* key, double need);
void liveForgetDecodeNeed(const void* key);
double liveTotalDecodeNeed();

} // namespace tarnwicklive
