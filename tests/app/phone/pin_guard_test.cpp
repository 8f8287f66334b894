// The PIN lockout on an injected clock: per-device tries and escalation, repeats that
// cost nothing, the global lockout that refuses unproven devices (also their right
// PIN), pruning of idle entries, unblocking.

#include "app/services/pin_guard.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

struct PinClockFixture {
    PinGuard::Clock::time_point t = PinGuard::Clock::time_point{} + 100000h;
    PinGuard guard{[this] { return t; }};
};

// One attempt and the answer it must get.
struct PinStep {
    const char* device;
    const char* given;
    bool ok;
    bool blocked;
    int left;
    std::chrono::seconds wait;
    bool justLocked;
    std::chrono::seconds advanceAfter = 0s;
};

void runPinSteps(PinClockFixture& f, const std::vector<PinStep>& steps)
{
    int i = 0;
    for (const PinStep& s : steps) {
        const PinResult r = f.guard.check(QString::fromUtf8(s.device), QStringLiteral("123456"),
                                          QString::fromUtf8(s.given));
        SCOPED_TRACE(testing::Message() << "step " << i << " device " << s.device << " pin " << s.given);
        EXPECT_EQ(r.ok, s.ok);
        EXPECT_EQ(r.blocked, s.blocked);
        EXPECT_EQ(r.left, s.left);
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(r.wait), s.wait);
        EXPECT_EQ(r.justLocked, s.justLocked);
        f.t += s.advanceAfter;
        ++i;
    }
}

} // namespace

TEST(PinGuardTest, DeviceTriesEscalateAndRepeatsCostNothing)
{
    PinClockFixture f;
    runPinSteps(f, {
        // The same wrong PIN five times, and no PIN, count once.
        {"a", "111111", false, false, 2, 0s, false},
        {"a", "111111", false, false, 2, 0s, false},
        {"a", "111111", false, false, 2, 0s, false},
        {"a", "", false, false, 2, 0s, false},
        {"a", "111111", false, false, 2, 0s, false},
        {"a", "222222", false, false, 1, 0s, false},
        {"a", "333333", false, true, 0, 300s, true, 100s},
        // The right PIN during the lockout is refused with the time left.
        {"a", "123456", false, true, 0, 200s, false, 200s},
        // After it: right PIN, then a wrong one counts from 3 again; level kept (15 min).
        {"a", "123456", true, false, 3, 0s, false},
        {"a", "111111", false, false, 2, 0s, false},
        {"a", "222222", false, false, 1, 0s, false},
        {"a", "333333", false, true, 0, 900s, true, 900s},
        {"a", "111111", false, false, 2, 0s, false},
        {"a", "222222", false, false, 1, 0s, false},
        {"a", "333333", false, true, 0, 3600s, true, 3600s},
        {"a", "111111", false, false, 2, 0s, false},
        {"a", "222222", false, false, 1, 0s, false},
        {"a", "333333", false, true, 0, 3600s, true},
        // Another device is untouched; alternating two PINs counts each attempt.
        {"b", "444444", false, false, 2, 0s, false},
        {"b", "555555", false, false, 1, 0s, false},
        {"b", "444444", false, true, 0, 300s, true},
    });
    EXPECT_EQ(f.guard.blockedCount(), 2);

    f.guard.unblockAll();
    EXPECT_EQ(f.guard.blockedCount(), 0);
    runPinSteps(f, {
        {"a", "111111", false, false, 2, 0s, false},
        {"a", "222222", false, false, 1, 0s, false},
        {"a", "333333", false, true, 0, 300s, true},
    });

    // An empty expected PIN is never right.
    EXPECT_FALSE(f.guard.check("c", QString(), QString()).ok);
    EXPECT_FALSE(PinGuard::samePin("123456", "12345"));
    EXPECT_FALSE(PinGuard::samePin("123456", "1234567"));
    EXPECT_TRUE(PinGuard::samePin("123456", "123456"));
}

TEST(PinGuardTest, GlobalLockoutRefusesUnprovenDevicesEvenWithTheRightPin)
{
    PinClockFixture f;
    // "proven" signed in before the flood.
    EXPECT_TRUE(f.guard.check("proven", "123456", "123456").ok);

    // Nineteen wrong PINs that are older than the window do not count.
    for (int i = 0; i < 19; ++i)
        f.guard.check(QStringLiteral("old%1").arg(i), "123456", QString::number(900000 + i));
    f.t += 601s;
    for (int i = 0; i < 19; ++i) {
        const PinResult r = f.guard.check(QStringLiteral("d%1").arg(i), "123456", QString::number(100000 + i));
        ASSERT_FALSE(r.blocked) << i;
    }
    EXPECT_EQ(f.guard.blockedCount(), 0);
    // The twentieth is an ordinary wrong PIN; it starts the global lockout.
    const PinResult twentieth = f.guard.check("d19", "123456", "100019");
    EXPECT_FALSE(twentieth.blocked);
    EXPECT_EQ(twentieth.left, 2);
    EXPECT_EQ(f.guard.blockedCount(), 1);

    f.t += 10s;
    runPinSteps(f, {
        // Unproven devices, known and new, are refused without their PIN being compared.
        {"d3", "777777", false, true, 0, 590s, false},
        {"d4", "123456", false, true, 0, 590s, false},
        {"fresh", "123456", false, true, 0, 590s, false},
        // A device that proved the PIN keeps passing; its wrong PIN is counted.
        {"proven", "123456", true, false, 3, 0s, false},
        {"proven", "888888", false, false, 2, 0s, false},
        {"proven", "123456", false, true, 0, 590s, false, 590s},
        // The lockout ends by itself.
        {"fresh", "123456", true, false, 3, 0s, false},
    });

    // unblockAll lifts a running global lockout for a new phone.
    for (int i = 0; i < 20; ++i)
        f.guard.check(QStringLiteral("e%1").arg(i), "123456", QString::number(200000 + i));
    EXPECT_TRUE(f.guard.check("newphone", "123456", "123456").blocked);
    f.guard.unblockAll();
    EXPECT_TRUE(f.guard.check("newphone", "123456", "123456").ok);
}

TEST(PinGuardTest, PruningAbove500DropsIdleEntriesOnly)
{
    PinClockFixture f;
    // One locked device, one proven device, then idle ones up to 501 entries.
    f.guard.check("locked", "123456", "1");
    f.guard.check("locked", "123456", "2");
    ASSERT_TRUE(f.guard.check("locked", "123456", "3").justLocked);
    f.guard.check("good", "123456", "123456");
    for (int i = 0; f.guard.entryCount() < 501; ++i)
        f.guard.check(QStringLiteral("idle%1").arg(i), "123456", QString());
    ASSERT_EQ(f.guard.entryCount(), 501);
    // An attempt of a known device prunes nothing.
    f.guard.check("idle0", "123456", QString());
    EXPECT_EQ(f.guard.entryCount(), 501);

    f.guard.check("newcomer", "123456", QString());
    EXPECT_EQ(f.guard.entryCount(), 3);
    const PinResult r = f.guard.check("locked", "123456", "123456");
    EXPECT_TRUE(r.blocked);
    EXPECT_EQ(f.guard.blockedCount(), 1);

    f.guard.reset();
    EXPECT_EQ(f.guard.entryCount(), 0);
    EXPECT_TRUE(f.guard.check("locked", "123456", "123456").ok);
}
