#pragma once

#include "app/services/cloud_tts_provider.h"

#include <qcoro/qcorofwd.h>

#include <QString>

#include <chrono>
#include <functional>

// A service's free allowance for one model.
struct TtsLimit {
    int rpm = 0;
    int rpd = 0;
};

// The answer of the daily budget check.
struct RateCheck {
    bool ok = false;
    QString message;
    bool dayUsedUp = false; // refused because today's allowance is gone (not for other refusals)
};

// Keeps each cloud speech model inside its service's free allowance: a sliding
// one-minute window in memory (on the steady clock, so a change of the wall clock
// neither blocks nor frees early) and a per-day counter in the settings (local date).
// The caps sit below the services' own numbers.
class CloudRateLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static QString key(CloudTtsProvider provider, const QString& model);
    static QCoro::Task<void> record(CloudTtsProvider provider, QString model);
    static int minuteCount(CloudTtsProvider provider, const QString& model);
    static bool minuteSlotFree(CloudTtsProvider provider, const QString& model);
    static int secondsUntilMinuteSlot(CloudTtsProvider provider, const QString& model);
    static TtsLimit rawLimit(CloudTtsProvider provider, const QString& model);
    static int rpmCap(CloudTtsProvider provider, const QString& model);
    static int rpdCap(CloudTtsProvider provider, const QString& model);
    static QCoro::Task<int> dailyCount(CloudTtsProvider provider, QString model);
    static QCoro::Task<RateCheck> checkBudget(CloudTtsProvider provider, QString model, int needed);

    // Test seams: the minute window's clock, and forgetting the window.
    static void setClockForTesting(Clock clock);
    static void resetForTesting();
};
