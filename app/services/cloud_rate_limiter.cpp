/*
 * Decides whether a cloud speech request fits the free allowance, comparing two counts per
 * provider and model with caps held just under the raw limits. The checks reserve nothing; only
 * record raises the counts. Request times live in process-wide memory, while day counts go through
 * SettingsService under the same key.
 */
#include "app/services/cloud_rate_limiter.h"

#include "app/services/settings_service.h"

#include <qcoro/qcorotask.h>

#include <deque>
#include <map>

namespace {

using LimiterTime = std::chrono::steady_clock::time_point;

std::map<QString, std::deque<LimiterTime>> limiterWindows;
CloudRateLimiter::Clock limiterClock;

// An empty clock function falls back to the steady clock, so passing one to setClockForTesting
// restores real time.
LimiterTime limiterNow() { return limiterClock ? limiterClock() : std::chrono::steady_clock::now(); }

} // namespace

void CloudRateLimiter::setClockForTesting(Clock clock) { limiterClock = std::move(clock); }
void CloudRateLimiter::resetForTesting() { limiterWindows.clear(); }

QString CloudRateLimiter::key(CloudTtsProvider provider, const QString& model)
{
    return cloudTtsProviderName(provider) + u':' + model;
}

QCoro::Task<void> CloudRateLimiter::record(CloudTtsProvider provider, QString model)
{
    const QString k = key(provider, model);
    // Stored before the await, so minuteCount already sees this request while the settings write
    // is pending.
    limiterWindows[k].push_back(limiterNow());
    co_await SettingsService::incrementCloudTtsDailyCount(k);
}

int CloudRateLimiter::minuteCount(CloudTtsProvider provider, const QString& model)
{
    auto& window = limiterWindows[key(provider, model)];
    const LimiterTime from = limiterNow() - std::chrono::seconds(60);
    // Times are appended in order, so pruning stops at the first one still inside the window; one
    // exactly 60 seconds old still counts.
    while (!window.empty() && window.front() < from)
        window.pop_front();
    return int(window.size());
}

bool CloudRateLimiter::minuteSlotFree(CloudTtsProvider provider, const QString& model)
{
    const int cap = rpmCap(provider, model);
    return cap > 0 && minuteCount(provider, model) < cap;
}

int CloudRateLimiter::secondsUntilMinuteSlot(CloudTtsProvider provider, const QString& model)
{
    const auto it = limiterWindows.find(key(provider, model));
    if (it == limiterWindows.end() || it->second.empty())
        return 0;
    // Whole seconds are cut, so the wait rounds up: an age of 45.5 gives 15. The cap is not
    // consulted; this is only the time until the oldest entry leaves.
    const auto age = std::chrono::duration_cast<std::chrono::seconds>(limiterNow() - it->second.front()).count();
    return age < 60 ? int(60 - age) : 1;
}

TtsLimit CloudRateLimiter::rawLimit(CloudTtsProvider provider, const QString& model)
{
    if (provider == CloudTtsProvider::groq)
        return {30, 1000};
    if (model.contains(QStringLiteral("pro"), Qt::CaseInsensitive))
        return {0, 0};
    return {3, 10};
}

int CloudRateLimiter::rpmCap(CloudTtsProvider provider, const QString& model)
{
    const int rpm = rawLimit(provider, model).rpm;
    // 30 becomes 29 and 3 becomes 2. The floor of 1 keeps a tiny limit from turning into 0, which
    // means no access.
    return rpm > 0 ? std::max(1, rpm - 1) : 0;
}

int CloudRateLimiter::rpdCap(CloudTtsProvider provider, const QString& model)
{
    const int rpd = rawLimit(provider, model).rpd;
    return rpd > 0 ? std::max(1, rpd - 2) : 0;
}

QCoro::Task<int> CloudRateLimiter::dailyCount(CloudTtsProvider provider, QString model)
{
    co_return co_await SettingsService::getCloudTtsDailyCount(key(provider, model));
}

QCoro::Task<RateCheck> CloudRateLimiter::checkBudget(CloudTtsProvider provider, QString model, int needed)
{
    const int cap = rpdCap(provider, model);
    if (cap == 0)
        co_return RateCheck{false, QStringLiteral("This model is not on the free tier. Pick a Flash TTS model.")};
    const int left = cap - co_await dailyCount(provider, model);
    // With a cap of 8 and 6 recorded, 2 are left: needing 2 passes, needing 3 is refused without
    // setting dayUsedUp.
    if (left > 0 && left >= needed)
        co_return RateCheck{true, {}};
    if (left > 0)
        co_return RateCheck{false, QStringLiteral("Not enough of today's free limit left (%1 of %2). Shorten the text and "
                                                  "try again.")
                                       .arg(left)
                                       .arg(cap)};
    co_return RateCheck{false,
                        QStringLiteral("Today's free limit is used up (%1/day). It resets after midnight (US "
                                       "Pacific). Try Groq, or add billing.")
                            .arg(cap),
                        true};
}
