/*
 * Keeps the set of open cameras in line with the latest request. request only stores what is
 * wanted and wakes the worker, which stops cameras no longer listed and opens new ones; each
 * capture thread then copies its pictures into its pool entry, where takePicture fetches them.
 * controlLock_ guards the request, mapLock_ the map and the capture pointers, and each entry's own
 * lock its picture. Captures are stopped and started with mapLock_ free, because both can wait
 * seconds for a driver and would hold up the readers.
 */
#include "live/capture/live_cam_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "live/capture/cam_pool_entry.h"
#include "live/capture/live_cam_capture.h"
#include "live/sources/live_clock.h"

namespace tarnwicklive {

namespace {
// Least time between the starts of two attempts at a camera that failed: after a try at 10000 the
// next is possible from 15000. It is checked only when a request wakes the worker.
constexpr int64_t kCamPoolRetryMs = 5000;
}

// The same clock stamps the pictures and measures their age, so the differences stay meaningful
// with a test clock too.
LiveCamPool::LiveCamPool(std::shared_ptr<LiveCameraBackend> backend, Clock clock)
    : backend_(std::move(backend)), clock_(clock ? std::move(clock) : Clock(&nowMs))
{
}

LiveCamPool::~LiveCamPool()
{
    stopAll();
}

// The list replaces the previous one. A size or rate of zero or less keeps the last value, and a
// new size reaches only cameras opened afterwards, since the worker leaves open ones alone.
void LiveCamPool::request(const std::vector<int>& ids, int width, int height, int fps)
{
    {
        std::lock_guard<std::mutex> lock(controlLock_);
        wanted_ = ids;
        if (int(wanted_.size()) > kMaxCameras) {
            std::fprintf(stderr, "[LiveCamPool] scene asked for %d cameras \xe2\x80\x94 only %d can run at once\n",
                         int(wanted_.size()), kMaxCameras);
            wanted_.resize(kMaxCameras);
        }
        if (width > 0 && height > 0) {
            width_ = width;
            height_ = height;
        }
        if (fps > 0)
            fps_ = fps;
        dirty_ = true;
        // The first request starts the worker, and so does the first one after stopAll has joined
        // it.
        if (!worker_.joinable()) {
            quit_ = false;
            worker_ = std::thread([this] { workerLoop(); });
        }
    }
    wake_.notify_all();
}

// The worker leaves its loop only when quit_ is set and the list is empty, so both change under
// one lock. The join comes before the map is emptied, otherwise an open still in progress could
// add to it.
void LiveCamPool::stopAll()
{
    {
        std::lock_guard<std::mutex> lock(controlLock_);
        wanted_.clear();
        dirty_ = true;
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    std::map<int, std::shared_ptr<CamPoolEntry>> left;
    {
        std::lock_guard<std::mutex> lock(mapLock_);
        left.swap(entries_);
    }
    closeAll(left);
}

void LiveCamPool::closeAll(std::map<int, std::shared_ptr<CamPoolEntry>>& entries)
{
    // Entries are dropped only after their captures have stopped, because the frame callbacks
    // write into them through a plain pointer.
    for (auto& [id, entry] : entries)
        if (std::shared_ptr<LiveCamCapture> capture = entry->capture)
            capture->stop();
    entries.clear();
}

void LiveCamPool::workerLoop()
{
    for (;;) {
        std::vector<int> ids;
        int width, height, fps;
        bool quit;
        {
            std::unique_lock<std::mutex> lock(controlLock_);
            // dirty_ keeps a request that arrives while the worker is busy opening a camera;
            // several such requests merge into the newest.
            wake_.wait(lock, [this] { return dirty_ || quit_; });
            dirty_ = false;
            ids = wanted_;
            width = width_;
            height = height_;
            fps = fps_;
            quit = quit_;
        }
        if (quit && ids.empty())
            break;

        // Holds the removed entries alive until their captures have stopped, while readers already
        // no longer find them.
        std::map<int, std::shared_ptr<CamPoolEntry>> closing;
        {
            std::lock_guard<std::mutex> lock(mapLock_);
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
                    std::fprintf(stderr, "[LiveCamPool] closing camera %d\n", it->first);
                    closing.insert(*it);
                    it = entries_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& [id, entry] : closing)
            if (entry->capture)
                entry->capture->stop();

        for (int id : ids) {
            std::shared_ptr<CamPoolEntry> entry;
            {
                std::lock_guard<std::mutex> lock(mapLock_);
                auto it = entries_.find(id);
                if (it == entries_.end()) {
                    entry = std::make_shared<CamPoolEntry>();
                    // Goes into the map before the open, so readers meanwhile see a camera that is
                    // not open yet.
                    entries_[id] = entry;
                } else if (!it->second->open && it->second->attempted
                           && clock_() - it->second->lastAttemptMs >= kCamPoolRetryMs) {
                    entry = it->second;
                }
            }
            if (!entry)
                continue;
            openEntry(id, entry, width, height, fps);
            // Opening can take seconds, so a newer request ends this pass after the current
            // camera. dirty_ is still set then, and the next wait returns at once.
            std::lock_guard<std::mutex> lock(controlLock_);
            if (dirty_ || quit_)
                break;
        }
        closing.clear();
    }
    std::map<int, std::shared_ptr<CamPoolEntry>> left;
    {
        std::lock_guard<std::mutex> lock(mapLock_);
        left.swap(entries_);
    }
    closeAll(left);
}

// Runs on the worker only. The attempt time is taken before start, so the wait inside start counts
// towards the retry delay.
void LiveCamPool::openEntry(int id, const std::shared_ptr<CamPoolEntry>& entry, int width, int height, int fps)
{
    entry->lastAttemptMs = clock_();
    entry->attempted = true;
    // The old capture writes into the same entry, so it has to stop before a new one starts.
    if (std::shared_ptr<LiveCamCapture> old = entry->capture)
        old->stop();
    auto capture = std::make_shared<LiveCamCapture>(backend_, clock_);
    {
        // Readers copy the capture pointer under the map lock; the one replaced here goes
        // when its last reader lets go.
        std::lock_guard<std::mutex> lock(mapLock_);
        entry->capture = capture;
    }
    CamPoolEntry* sink = entry.get(); // the capture stops before the entry goes
    Clock clock = clock_;
    const bool ok = capture->start(id, width, height, fps, [sink, clock](const uint8_t* rgba, int w, int h) {
        std::lock_guard<std::mutex> lock(sink->lock);
        const size_t bytes = size_t(w) * h * 4;
        // takePicture leaves the reader's former buffer here, which may have another size. Once
        // both buffers fit, for example 3686400 bytes at 1280x720, no more memory is allocated.
        if (sink->picture.size() != bytes)
            sink->picture.resize(bytes);
        std::memcpy(sink->picture.data(), rgba, bytes);
        sink->width = w;
        sink->height = h;
        // 0 stands for no picture yet in pictureAgeMs, so a clock that reads 0 is stored as 1.
        sink->pictureTimeMs = std::max<int64_t>(1, clock());
        sink->hasNewPicture = true;
    });
    if (ok) {
        // Written before open is set. Pictures can arrive earlier, but takePicture holds them back
        // until open is true.
        entry->rowsBottomUp = capture->rowsBottomUp();
        entry->open = true;
        std::fprintf(stderr, "[LiveCamPool] camera %d open: %dx%d\n", id, capture->width(), capture->height());
    } else {
        const std::string error = capture->error();
        std::fprintf(stderr, "[LiveCamPool] camera %d did not open: %s\n", id, error.empty() ? "unknown" : error.c_str());
    }
}

// The returned pointer keeps the entry alive even if the worker removes it from the map right
// after.
std::shared_ptr<CamPoolEntry> LiveCamPool::find(int id) const
{
    std::lock_guard<std::mutex> lock(mapLock_);
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : it->second;
}

bool LiveCamPool::takePicture(int id, std::vector<uint8_t>& picture, int& width, int& height)
{
    std::shared_ptr<CamPoolEntry> entry = find(id);
    if (!entry || !entry->open)
        return false;
    std::lock_guard<std::mutex> lock(entry->lock);
    if (!entry->hasNewPicture || entry->width <= 0 || entry->height <= 0)
        return false;
    // Swapping keeps the lock short for the capture thread. The buffer left behind holds old
    // content, which clearing hasNewPicture keeps from being handed out.
    picture.swap(entry->picture);
    width = entry->width;
    height = entry->height;
    entry->takeAgeMs = int(clock_() - entry->pictureTimeMs);
    entry->hasNewPicture = false;
    return true;
}

bool LiveCamPool::rowsBottomUp(int id) const
{
    std::shared_ptr<CamPoolEntry> entry = find(id);
    return entry && entry->rowsBottomUp;
}

bool LiveCamPool::isOpen(int id) const
{
    std::shared_ptr<CamPoolEntry> entry = find(id);
    return entry && entry->open;
}

int LiveCamPool::latencyMs(int id) const
{
    // Copied under mapLock_ because openEntry replaces the pointer under that lock; the copy keeps
    // the capture alive during the call.
    std::shared_ptr<LiveCamCapture> capture;
    {
        std::lock_guard<std::mutex> lock(mapLock_);
        auto it = entries_.find(id);
        if (it != entries_.end())
            capture = it->second->capture;
    }
    return capture ? capture->latencyMs() : -1;
}

// Age the picture had when it was taken: stamped at 1000 and taken at 1012 gives 12 until the next
// take. pictureAgeMs instead keeps growing until a new picture arrives.
int LiveCamPool::takeAgeMs(int id) const
{
    std::shared_ptr<CamPoolEntry> entry = find(id);
    return entry ? entry->takeAgeMs.load() : -1;
}

int LiveCamPool::pictureAgeMs(int id) const
{
    std::lock_guard<std::mutex> lock(mapLock_);
    auto it = entries_.find(id);
    if (it == entries_.end())
        return -1;
    // The order is mapLock_ first, then the entry's lock. The frame callback takes only the
    // entry's lock, so the two cannot block each other for good.
    std::lock_guard<std::mutex> entryLock(it->second->lock);
    if (it->second->pictureTimeMs == 0)
        return -1;
    return int(clock_() - it->second->pictureTimeMs);
}

} // namespace tarnwicklive
