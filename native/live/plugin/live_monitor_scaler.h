#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/texture_registrar.h"

namespace tarnwicklive {

// The picture of a live texture for the desk's own monitor, scaled to the size the
// monitor paints on a thread of its own that runs behind the output's threads: on a
// machine short of CPU the monitor shows fewer pictures and the output loses none. A
// picture is taken only when the one before is scaled, so a monitor behind never queues.
class LiveMonitorScaler {
public:
    using Ready = std::function<void()>;
    explicit LiveMonitorScaler(Ready ready);
    ~LiveMonitorScaler();
    LiveMonitorScaler(const LiveMonitorScaler&) = delete;
    LiveMonitorScaler& operator=(const LiveMonitorScaler&) = delete;

    // The engine's picture (copied, unless `keep` holds it unchanged while it is kept);
    // false, taking nothing, while the one before is still being scaled. `ready` runs on
    // the scaler's thread once it is scaled.
    bool offer(const uint8_t* rgba, int32_t width, int32_t height, std::shared_ptr<const void> keep = nullptr);

    // The picture for a reader asking `width` x `height` (device pixels; 0 x 0 or a size as
    // large as the picture: the picture at full size), locked until the buffer's release
    // runs; null, holding nothing, when there is none. A size smaller than the picture
    // becomes the size the next pictures are scaled to: fitted into it, the shape kept.
    // Several views of one texture (a small monitor and a large one showing the same
    // picture) get the picture at the largest size any of them asked: a smaller view takes
    // it down itself, where a larger one would blow a small picture up. A size no view has
    // asked for over kShrinkAfter pictures in a row is let go.
    const engine::PixelBuffer* lockPicture(size_t width, size_t height);
    static constexpr int kShrinkAfter = 30;

    // Forgets the pictures (the texture changes size).
    void clear();

private:
    struct Size {
        int32_t width = 0;
        int32_t height = 0;
        bool operator==(const Size&) const = default;
    };
    void run();
    // The size the next picture is scaled to, from what the views asked since the last one.
    void takeAskedSize();
    Size fitted(Size picture) const;
    void scale(Size to);

    Ready ready_;

    std::mutex inLock_;
    std::condition_variable wake_;
    std::vector<uint8_t> in_;  // inLock_ (read without it by the thread while pending_)
    // The picture when its owner keeps it (in_ stays empty then); same rule as in_.
    const uint8_t* inKept_ = nullptr;
    std::shared_ptr<const void> inKeep_;
    const uint8_t* inPixels() const { return inKept_ ? inKept_ : in_.data(); }
    bool inEmpty() const { return !inKept_ && in_.empty(); }
    Size inSize_;              // inLock_
    bool pending_ = false;     // inLock_
    bool stopping_ = false;    // inLock_
    Size shown_;               // inLock_
    Size asked_;               // inLock_: the largest size asked since the last picture began
    int smallerRuns_ = 0;      // inLock_: pictures in a row that no view asked as large as shown_

    std::vector<uint8_t> back_; // the scaler's thread
    std::mutex outLock_;
    std::vector<uint8_t> out_;  // outLock_
    Size outSize_;              // outLock_
    engine::PixelBuffer buffer_;

    std::thread thread_;
};

} // namespace tarnwicklive
