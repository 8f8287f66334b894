/*
 * Splits a picture's rows between the caller and long-lived worker threads. run() publishes the
 * task and a new generation under lock_, works slice 0 itself and sleeps until the workers have
 * counted pending_ down to 0. The task is shared as a bare pointer, which holds because run()
 * returns only after the last slice. Calls to run() must not overlap, as they share one task slot.
 */
#include "live/capture/row_conversion_pool.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace tarnwicklive {

int RowConversionPool::participantsFor(unsigned hardwareThreads)
{
    const int n = hardwareThreads <= 2 ? 1 : static_cast<int>(hardwareThreads / 2);
    return std::clamp(n, 1, 4);
}

RowConversionPool::RowConversionPool(int participants)
    : participants_(participants > 0 ? participants : participantsFor(std::thread::hardware_concurrency()))
{
    try {
        for (int i = 1; i < participants_; ++i)
            workers_.emplace_back([this, i] { work(i); });
    } catch (const std::system_error&) {
        // Fewer workers than planned: the ones running keep their slices, the caller the rest.
        std::fprintf(stderr, "[LiveDeckLink] row workers: %zu of %d started\n", workers_.size(), participants_ - 1);
        // Slices are cut by this count, so it must match the threads that exist, otherwise rows
        // would go unconverted and pending_ would never reach 0.
        participants_ = static_cast<int>(workers_.size()) + 1;
    }
}

RowConversionPool::~RowConversionPool()
{
    stop();
}

void RowConversionPool::run(int32_t rows, const RowTask& task)
{
    if (participants_ <= 1 || rows < 64 || workers_.empty()) {
        task(0, rows);
        return;
    }
    {
        std::lock_guard guard(lock_);
        ++generation_;
        pending_ = participants_ - 1;
        task_ = &task;
        rows_ = rows;
    }
    wakeWorkers_.notify_all();
    task(0, rows / participants_);
    std::unique_lock guard(lock_);
    allDone_.wait(guard, [this] { return pending_ == 0; });
    task_ = nullptr;
}

void RowConversionPool::stop()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    wakeWorkers_.notify_all();
    for (auto& worker : workers_) {
        if (worker.joinable())
            worker.join();
    }
    workers_.clear();
    // With one participant left, a later run() does all rows on the calling thread.
    participants_ = 1;
}

void RowConversionPool::work(int index)
{
    uint64_t ran = 0;
    for (;;) {
        std::unique_lock guard(lock_);
        wakeWorkers_.wait(guard, [&] { return stop_ || generation_ != ran; });
        if (stop_)
            return;
        // Remembering the generation keeps a worker from running the same task twice. Slices meet
        // without gaps: 100 rows in 3 parts give 0–33, 33–66 and 66–100, the last taking the
        // remainder.
        ran = generation_;
        const RowTask* task = task_;
        const int64_t rows = rows_;
        const int64_t parts = participants_;
        guard.unlock();
        (*task)(static_cast<int32_t>(rows * index / parts), static_cast<int32_t>(rows * (index + 1) / parts));
        guard.lock();
        if (--pending_ == 0)
            allDone_.notify_all();
    }
}

} // namespace tarnwicklive
