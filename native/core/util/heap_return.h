#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tarnwick {

// Gives the memory freed by a burst of large releases back to the system. The C library's
// allocator keeps freed memory in the arena of the thread that allocated it: a decoder's
// picture pools, allocated on its own threads, stay resident in their arenas after the
// decoder closed, and the next decoders fill other holes, so every scene change left some
// tens of megabytes more behind. A burst of releases (the decoders of a scene closing)
// gives one trim of every arena once it has been quiet for the settle time, on a thread of
// its own: the caller never waits for it, and nothing is done per picture.
class HeapReturn {
public:
    using Trim = std::function<void()>;

    // The process's own: trims with the C library 250 ms after the last release.
    static HeapReturn& process();
    // Notes a large release to the process's own; nothing once it is gone (process end).
    static void noteRelease();
    // Returns the free pages of every arena now, where the C library can (glibc).
    static void trimAll();
    // Once per process, before the first decoder opens: the free top of an arena is given
    // back beyond 4 MB. Left to itself the allocator raises that limit with its limit for
    // mapping blocks apart after the first large block is freed (up to 64 MB an arena), and
    // a trim never reaches the top of a thread's arena, where a closed decoder's pool was.
    static void boundKeptMemory();

    HeapReturn(std::chrono::milliseconds settle, Trim trim);
    ~HeapReturn();
    HeapReturn(const HeapReturn&) = delete;
    HeapReturn& operator=(const HeapReturn&) = delete;

    // Something large was freed: a trim follows once no other release came for the settle time.
    void released();
    // Trims done so far.
    int64_t trims() const;

private:
    void run();

    const std::chrono::milliseconds settle_;
    const Trim trim_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point lastRelease_{};
    bool pending_ = false;
    bool stopping_ = false;
    int64_t trims_ = 0;
    std::thread thread_;
};

} // namespace tarnwick
