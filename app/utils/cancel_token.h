#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

// Shared between whoever starts a long transfer and whoever may stop it (a Cancel
// button, a screen going away). Cancelling runs the listeners once, at once, so a
// transfer under way is aborted rather than left to finish.
class CancelToken {
public:
    using Listener = std::function<void()>;

    static std::shared_ptr<CancelToken> make() { return std::make_shared<CancelToken>(); }

    bool cancelled() const { return cancelled_; }
    void cancel()
    {
        if (cancelled_)
            return;
        cancelled_ = true;
        auto listeners = std::move(listeners_);
        listeners_.clear();
        for (auto& listener : listeners)
            if (listener)
                listener();
    }
    // Returns a ticket for forget(); a listener added after cancel() runs at once.
    int onCancel(Listener listener)
    {
        if (cancelled_) {
            listener();
            return -1;
        }
        listeners_.push_back(std::move(listener));
        return int(listeners_.size()) - 1;
    }
    void forget(int ticket)
    {
        if (ticket >= 0 && ticket < int(listeners_.size()))
            listeners_[size_t(ticket)] = nullptr;
    }

private:
    bool cancelled_ = false;
    std::vector<Listener> listeners_;
};

// Bytes sent so far and the total (0 while unknown).
using TransferProgress = std::function<void(qint64 sent, qint64 total)>;

// What a long transfer reports and who may stop it; both optional.
struct TransferHooks {
    TransferProgress progress;
    std::shared_ptr<CancelToken> cancel;
};
