#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwicklive {

// Splits the rows of one picture across a few threads (the caller takes the first slice);
// pictures below 64 rows stay on the calling thread.
class RowConversionPool {
public:
    using RowTask = std::function<void(int32_t firstRow, int32_t endRow)>;

    // participants 0: from the hardware threads (half of them, 1 up to 3, at most 4).
    explicit RowConversionPool(int participants = 0);
    ~RowConversionPool();
    RowConversionPool(const RowConversionPool&) = delete;
    RowConversionPool& operator=(const RowConversionPool&) = delete;

    static int participantsFor(unsigned hardwareThreads);
    int participants() const { return participants_; }
    void run(int32_t rows, const RowTask& task);
    void stop();

private:
    void work(int index);

    int participants_ = 1;
    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable wakeWorkers_;
    std::condition_variable allDone_;
    const RowTask* task_ = nullptr;
    int32_t rows_ = 0;
    uint64_t generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
};

} // namespace tarnwicklive
