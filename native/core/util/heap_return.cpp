#include "core/util/heap_return.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarnwick {

namespace {
constexpr std::chrono::milliseconds kProcessSettle{250};
// Blocks are mapped apart only from 32 MB (where the allocator's own limit ends up after
// the first large free): a picture allocated and freed every frame (a texture view's
// image, a read-back buffer) stays in its arena instead of being mapped and faulted in
// each time. An arena's free top is given back beyond 4 MB, a little more than one 720p
// picture, so that a picture freed and taken again every frame at the top of an arena is
// not given back and faulted in each time either.
constexpr int kMappedApart = 32 << 20;
constexpr int kTopKept = 4 << 20;
// Set once the process's own has been destroyed (at exit): a release noted later is dropped.
// Constant-initialised, so it outlives every static object.
std::atomic<bool> processReturnGone{false};
} // namespace

HeapReturn& HeapReturn::process()
{
    struct Own : HeapReturn {
        Own() : HeapReturn(kProcessSettle, &HeapReturn::trimAll) {}
        ~Own() { processReturnGone.store(true); }
    };
    static Own instance;
    return instance;
}

void HeapReturn::noteRelease()
{
    if (!processReturnGone.load())
        process().released();
}

void HeapReturn::trimAll()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void HeapReturn::boundKeptMemory()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kMappedApart);
        mallopt(M_TRIM_THRESHOLD, kTopKept);
    });
#endif
}

HeapReturn::HeapReturn(std::chrono::milliseconds settle, Trim trim) : settle_(settle), trim_(std::move(trim)) {}

HeapReturn::~HeapReturn()
{
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void HeapReturn::released()
{
    std::lock_guard lock(lock_);
    if (stopping_)
        return;
    lastRelease_ = std::chrono::steady_clock::now();
    pending_ = true;
    // The thread starts with the first release: a process that never closes a decoder has none.
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            pending_ = false;
            std::fprintf(stderr, "[HeapReturn] thread could not start: %s\n", e.what());
            return;
        }
    }
    wake_.notify_all();
}

int64_t HeapReturn::trims() const
{
    std::lock_guard lock(lock_);
    return trims_;
}

void HeapReturn::run()
{
    std::unique_lock lock(lock_);
    while (!stopping_) {
        if (!pending_) {
            wake_.wait(lock);
            continue;
        }
        const auto due = lastRelease_ + settle_;
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        pending_ = false;
        lock.unlock();
        try {
            if (trim_)
                trim_();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[HeapReturn] trim failed: %s\n", e.what());
        }
        lock.lock();
        ++trims_;
    }
}

} // namespace tarnwick
