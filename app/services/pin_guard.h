#pragma once
// The PIN lockout of the phone-facing servers: per-device tries with escalating
// lockouts, and a global lockout when wrong PINs from all devices pile up. Memory only;
// used on the UI thread only (the PIN gate is the first UI hop of a request).

#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <vector>

struct PinResult {
    bool ok = false;
    bool blocked = false;
    int left = 0;
    std::chrono::milliseconds wait{0};
    bool justLocked = false;
};

class PinGuard {
public:
    using Clock = std::chrono::steady_clock;
    // Monotonic on purpose: a wall-clock step must neither end nor stretch a lockout.
    using Now = std::function<Clock::time_point()>;

    static constexpr int kTriesPerDevice = 3;
    static constexpr int kGlobalCount = 20;
    static constexpr std::chrono::seconds kGlobalWindow{600};
    static constexpr std::chrono::seconds kGlobalLock{600};
    static constexpr int kPruneAbove = 500;

    explicit PinGuard(Now now = {});

    PinResult check(const QString& device, const QString& expected, const QString& given);
    int blockedCount() const;
    void reset();
    void unblockAll();

    // Equal length first (PIN lengths are public), then a constant-time byte compare.
    static bool samePin(const QString& expected, const QString& given);

    int entryCount() const { return int(_tries.size()); }

private:
    struct Tries {
        int wrong = 0;
        int level = 0;
        bool good = false;
        QString lastWrong;
        Clock::time_point until{};
    };

    Clock::time_point now() const;

    Now _now;
    std::map<QString, Tries> _tries;
    std::vector<Clock::time_point> _recent;
    Clock::time_point _allUntil{};
};
