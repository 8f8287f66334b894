#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwicklive {

class LiveCameraBackend;
class LiveCamCapture;
struct CamPoolEntry;

// The cameras the scene shows, at most four at once. A worker opens and closes them so the
// compose thread never waits for a camera driver; the compose thread takes the newest
// picture of each by exchanging buffers.
class LiveCamPool {
public:
    using Clock = std::function<int64_t()>;
    static constexpr int kMaxCameras = 4;

    explicit LiveCamPool(std::shared_ptr<LiveCameraBackend> backend = nullptr, Clock clock = nullptr);
    ~LiveCamPool();
    LiveCamPool(const LiveCamPool&) = delete;
    LiveCamPool& operator=(const LiveCamPool&) = delete;

    void request(const std::vector<int>& ids, int width, int height, int fps);
    void stopAll();

    // Hands the newest picture over by swapping it with picture; false (picture untouched)
    // when there is no new one.
    bool takePicture(int id, std::vector<uint8_t>& picture, int& width, int& height);
    bool rowsBottomUp(int id) const;
    bool isOpen(int id) const;
    int latencyMs(int id) const;
    int takeAgeMs(int id) const;
    int pictureAgeMs(int id) const;

private:
    std::shared_ptr<CamPoolEntry> find(int id) const;
    void workerLoop();
    void openEntry(int id, const std::shared_ptr<CamPoolEntry>& entry, int width, int height, int fps);
    static void closeAll(std::map<int, std::shared_ptr<CamPoolEntry>>& entries);

    std::shared_ptr<LiveCameraBackend> backend_;
    Clock clock_;
    mutable std::mutex mapLock_;
    std::map<int, std::shared_ptr<CamPoolEntry>> entries_;
    std::mutex controlLock_;
    std::condition_variable wake_;
    std::vector<int> wanted_;
    int width_ = 1280;
    int height_ = 720;
    int fps_ = 30;
    bool dirty_ = false;
    bool quit_ = false;
    std::thread worker_;
};

} // namespace tarnwicklive
