#include "app/services/pin_guard.h"

#include <openssl/crypto.h>

#include <QByteArray>

#include <algorithm>

namespace {
std::chrono::minutes pinLockLength(int level)
{
    if (level <= 0)
        return std::chrono::minutes(5);
    if (level == 1)
        return std::chrono::minutes(15);
    return std::chrono::minutes(60);
}

std::chrono::milliseconds pinWaitUntil(PinGuard::Clock::time_point until, PinGuard::Clock::time_point now)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
}
} // namespace

PinGuard::PinGuard(Now now) : _now(std::move(now)) {}

PinGuard::Clock::time_point PinGuard::now() const
{
    return _now ? _now() : Clock::now();
}

bool PinGuard::samePin(const QString& expected, const QString& given)
{
    const QByteArray a = expected.toUtf8();
    const QByteArray b = given.toUtf8();
    if (a.isEmpty() || a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

PinResult PinGuard::check(const QString& device, const QString& expected, const QString& given)
{
    const Clock::time_point t = now();

    if (int(_tries.size()) > kPruneAbove && _tries.find(device) == _tries.end()) {
        for (auto it = _tries.begin(); it != _tries.end();) {
            if (!(it->second.until > t) && !it->second.good)
                it = _tries.erase(it);
            else
                ++it;
        }
    }

    Tries& e = _tries[device];

    if (e.until > t)
        return PinResult{false, true, 0, pinWaitUntil(e.until, t), false};

    // While the global lockout runs, a device that has not proved the PIN is refused
    // before its PIN is compared: otherwise the lockout would answer "blocked" to wrong
    // guesses only, telling a guesser which one is right, and guessing would go on.
    if (!e.good && _allUntil > t)
        return PinResult{false, true, 0, pinWaitUntil(_allUntil, t), false};

    if (samePin(expected, given)) {
        e.wrong = 0;
        e.lastWrong.clear();
        e.good = true;
        return PinResult{true, false, kTriesPerDevice, std::chrono::milliseconds(0), false};
    }

    // A device that had proved the PIN and now sends a wrong one is counted normally,
    // even during a global lockout (its first wrong PIN clears `good`).
    e.good = false;

    if (given.isEmpty() || given == e.lastWrong)
        return PinResult{false, false, kTriesPerDevice - e.wrong, std::chrono::milliseconds(0), false};

    e.lastWrong = given;
    e.wrong += 1;
    _recent.push_back(t);
    _recent.erase(std::remove_if(_recent.begin(), _recent.end(),
                                 [&](Clock::time_point r) { return r < t - kGlobalWindow; }),
                  _recent.end());
    if (int(_recent.size()) >= kGlobalCount) {
        _allUntil = t + kGlobalLock;
        _recent.clear();
    }

    if (e.wrong >= kTriesPerDevice) {
        const auto length = pinLockLength(e.level);
        e.until = t + length;
        e.level += 1;
        e.wrong = 0;
        return PinResult{false, true, 0, std::chrono::duration_cast<std::chrono::milliseconds>(length), true};
    }
    return PinResult{false, false, kTriesPerDevice - e.wrong, std::chrono::milliseconds(0), false};
}

int PinGuard::blockedCount() const
{
    const Clock::time_point t = now();
    int n = 0;
    for (const auto& [key, e] : _tries)
        if (e.until > t)
            ++n;
    if (_allUntil > t)
        ++n;
    return n;
}

void PinGuard::reset()
{
    _tries.clear();
    _recent.clear();
    _allUntil = Clock::time_point{};
}

void PinGuard::unblockAll()
{
    for (auto& [key, e] : _tries) {
        e.until = Clock::time_point{};
        e.wrong = 0;
        e.level = 0;
    }
    _recent.clear();
    _allUntil = Clock::time_point{};
}
