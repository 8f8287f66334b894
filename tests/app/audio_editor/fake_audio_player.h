/*
 * Simulates an audio player without sound or real time. The test and the players made by the
 * factory share one FakePlayerClock: the test sets the length, the prepare result and its delay
 * there, moves time with advance, and reads back the seeks and how many players were made.
 */
#pragma once
// A player whose clock the test moves: position advances only when the test says so.

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <memory>
#include <vector>

#include "app/widgets/audio_editor_sheet/audio_editor_player.h"

struct FakePlayerClock {
    qint64 positionMs = 0;
    qint64 durationMs = 10000;
    bool playing = false;
    bool prepareOk = true;
    int prepareMs = 0; // how long preparing takes
    int made = 0;
    std::vector<qint64> seeks;

    // Moves the clock while playing, as a real player would between two ticks.
    void advance(qint64 ms)
    {
        // Stops at the length but leaves playing set: from 9990, 30 ms more gives 10000.
        if (playing)
            positionMs = std::min(durationMs, positionMs + ms);
    }
};

class FakeAudioPlayer final : public AudioEditorPlayer {
public:
    explicit FakeAudioPlayer(std::shared_ptr<FakePlayerClock> clock)
        : clock_(std::move(clock))
    {
        ++clock_->made;
    }
    QCoro::Task<bool> prepare() override
    {
        // Without a delay the coroutine never suspends, so prepare finishes within the call.
        if (clock_->prepareMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(clock_->prepareMs));
        co_return clock_->prepareOk;
    }
    bool play() override { return clock_->playing = true; }
    void pause() override { clock_->playing = false; }
    void seekMs(qint64 ms) override
    {
        clock_->seeks.push_back(ms);
        clock_->positionMs = ms;
    }
    qint64 positionMs() const override { return clock_->positionMs; }
    qint64 durationMs() const override { return clock_->durationMs; }
    bool isPlaying() const override { return clock_->playing; }
    bool isBuffering() const override { return false; }

    static Factory factory(std::shared_ptr<FakePlayerClock> clock)
    {
        // The lambda holds its own shared_ptr, so players made later report to the same clock. The
        // path is ignored.
        return [clock](const QString&) { return std::make_unique<FakeAudioPlayer>(clock); };
    }

private:
    std::shared_ptr<FakePlayerClock> clock_;
};
