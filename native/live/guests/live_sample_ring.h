#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tarnwicklive {

// A first-in first-out queue of float samples on one growing ring: once it has reached
// its working size, pushing and taking never allocate (the desk thread takes every block).
class LiveSampleRing {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { head_ = size_ = 0; }

    void reserve(std::size_t capacity)
    {
        if (capacity > ring_.size())
            regrow(capacity);
    }

    void push(const float* samples, std::size_t count)
    {
        if (size_ + count > ring_.size())
            regrow(std::max(size_ + count, ring_.size() * 2));
        for (std::size_t i = 0; i < count; ++i)
            ring_[(head_ + size_ + i) % ring_.size()] = samples[i];
        size_ += count;
    }

    void push(float sample)
    {
        if (size_ == ring_.size())
            regrow(std::max<std::size_t>(64, ring_.size() * 2));
        ring_[(head_ + size_) % ring_.size()] = sample;
        ++size_;
    }

    // The i-th oldest sample; i < size().
    float at(std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; }

    // Copies the oldest count samples (count <= size()) without taking them.
    void copyOut(float* out, std::size_t count) const
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = at(i);
    }

    void drop(std::size_t count)
    {
        count = std::min(count, size_);
        if (count == size_) {
            clear();
            return;
        }
        head_ = (head_ + count) % ring_.size();
        size_ -= count;
    }

private:
    void regrow(std::size_t capacity)
    {
        std::vector<float> bigger(capacity);
        for (std::size_t i = 0; i < size_; ++i)
            bigger[i] = at(i);
        ring_.swap(bigger);
        head_ = 0;
    }

    std::vector<float> ring_;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

} // namespace tarnwicklive
