// The desk thread: one block every 20 ms on absolute deadlines of the monotonic clock,
// pulling every source and handing the three mixes on.
#include "live/audio/live_mix_desk.h"
#include "live/audio/live_mix_sound.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <system_error>

extern "C" {
#include <libswresample/swresample.h>
}

#include "live/audio/live_extra_mic_win.h"
#include "live/audio/live_mix_pacer.h"
#include "live/audio/live_mix_peer.h"
#include "live/capture/live_deck_link_source_win.h"
#include "live/sources/live_media_source_win.h"
#include "live/sources/live_music_source_win.h"
#include "live/sources/live_network_source_win.h"
#include "platform/thread_name.h"

namespace tarnwicklive {

namespace {

int64_t deskMonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The deadline is absolute, so a sleep broken by a signal resumes with the same ts and adds no
// drift, and a deadline already past returns at once. clock_nanosleep gives its error as the
// return value, not in errno.
void deskSleepUntilNs(int64_t deadlineNs)
{
    timespec ts{};
    ts.tv_sec = time_t(deadlineNs / 1'000'000'000);
    ts.tv_nsec = long(deadlineNs % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

float deskPeak(const std::vector<float>& block)
{
    float peak = 0.0f;
    for (float s : block)
        peak = std::max(peak, std::fabs(s));
    return peak;
}

} // namespace

int64_t LiveMixDesk::nsNow() const { return nsClock ? nsClock() : deskMonotonicNs(); }

// When the desk already runs this returns true and drops the new callback. The callback and both
// flags are set before the thread exists, so deskThread finds them ready; if the thread cannot be
// created, running_ and the callback are put back and a later call can try again.
bool LiveMixDesk::start(BlockCallback streamCallback)
{
    if (running_.load())
        return true;
    streamCallback_ = std::move(streamCallback);
    stopRequested_.store(false);
    running_.store(true);
    try {
        std::function<void()> body = [this] { deskThread(); };
        worker_ = threadStarter ? threadStarter(std::move(body)) : std::thread(std::move(body));
    } catch (const std::system_error& e) {
        running_.store(false);
        streamCallback_ = nullptr;
        std::fprintf(stderr, "[LiveMix] desk thread could not start: %s\n", e.what());
        return false;
    }
    std::fprintf(stderr, "[LiveMix] desk started (%d Hz, %d ch, %d frames per block)\n", kMixRate, kMixChannels,
                 kMixBlockFrames);
    return true;
}

void LiveMixDesk::stop()
{
    stopRequested_.store(true);
    // The desk thread looks at the flag between blocks, so the join waits out the current block or
    // sleep. A call from the desk thread itself skips the join, because a thread cannot join
    // itself.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
    running_.store(false);
    {
        std::lock_guard lock(micLock_);
        micBuffer_.clear();
        resamplePhase_ = 0.0;
    }
    swr_free(&micCorrector_);
    correctionUnavailable_ = false;
    correctionBlocks_ = 0;
    clearSources();
    monitor_.resetWriter();
    step_.reset();
    snapshot_.clear();
    snapshotPeers_.clear();
    // A negative gain stands for "no earlier block", so the next start begins at the set call gain
    // instead of ramping from the old one.
    callsBlock_.lastGain = -1.0f;
    micStarted_.store(false);
}

void LiveMixDesk::deskThread()
{
    platform::nameThisThread("live-desk");
    try {
        const std::vector<float> silence(size_t(kMixBlockFrames) * 2, 0.0f);
        sched_param param{};
        param.sched_priority = 10;
        // Real-time priority can be refused for lack of privilege; the desk then goes on at its
        // normal priority and the log says so.
        const bool raised = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        std::fprintf(stderr, "[LiveMix] desk thread: timer hrtimer, audio priority %s\n", raised ? "on" : "off");
        LiveMixPacer pacer(nsNow());
        while (!stopRequested_.load()) {
            const LiveMixPacer::Pass pass = pacer.plan(nsNow());
            if (pass.mixedBlocks == 0 && pass.silentBlocks == 0) {
                // An injected clock need not follow the system clock, so its deadline cannot be
                // slept on; short naps poll it instead.
                if (nsClock)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1)); // an injected clock
                else
                    deskSleepUntilNs(pass.waitUntilNs);
                continue;
            }
            // Silence goes out first because it stands for the oldest missed blocks. The guest
            // feed and the monitor get nothing for them.
            for (int64_t i = 0; i < pass.silentBlocks; ++i)
                if (streamCallback_)
                    streamCallback_(silence.data(), kMixBlockFrames);
            for (int64_t i = 0; i < pass.mixedBlocks && !stopRequested_.load(); ++i) {
                mixBlock(kMixBlockFrames);
                // Each mixed block has to be counted here, or plan() would find the same block due
                // again. The status lines read the mixes in step_, so they come after mixBlock.
                if (pacer.blockMixed())
                    writeStatusLines(nsNow(), pacer);
                if (streamCallback_)
                    streamCallback_(step_.streamMix.data(), kMixBlockFrames);
                {
                    // The callback runs with the lock held, so whoever takes guestFeedLock_ waits
                    // until a running call has returned.
                    std::lock_guard lock(guestFeedLock_);
                    if (guestFeedCallback_)
                        guestFeedCallback_(step_.guestMix.data(), kMixBlockFrames);
                }
                feedMonitorBlock();
            }
        }
    } catch (const std::exception& e) {
        // An exception leaving the thread function would end the whole process; caught here, it
        // ends the desk thread alone.
        std::fprintf(stderr, "[LiveMix] desk thread ended: %s\n", e.what());
    }
}

int32_t LiveMixDesk::pullDeviceAudio(float* out, int32_t frames) { return monitor_.pull(out, frames); }

// monitorMaster wins, as its mix already holds the listened peers. Without it the listen mix plays
// alone. feedActive makes goInactive() run once, on the first block with neither, and not on each
// idle block after it.
void LiveMixDesk::feedMonitorBlock()
{
    if (monitorMaster.load()) {
        monitor_.feedActive = true;
        monitor_.push(step_.monitorMix.data(), int32_t(step_.monitorMix.size() / 2));
    } else if (step_.anyListened) {
        monitor_.feedActive = true;
        monitor_.push(step_.listenMix.data(), int32_t(step_.listenMix.size() / 2));
    } else if (monitor_.feedActive) {
        monitor_.feedActive = false;
        monitor_.goInactive();
    }
}

// Due about every 100 blocks, which is 2 s at 20 ms each. The peaks are those of the latest block
// after limiting, while the clock line covers the time since the last report. The locks are taken
// one after another, not nested.
void LiveMixDesk::writeStatusLines(int64_t nowNs, LiveMixPacer& pacer)
{
    const float peakStream = deskPeak(step_.streamMix);
    const float peakMonitor = deskPeak(step_.monitorMix);
    int open = 0, stream = 0, monitor = 0;
    {
        std::lock_guard lock(windowsLock_);
        for (const auto& [number, e] : windows_) {
            // Every window with something to hear counts, guests and pages too: a count of
            // plain sources alone read as "nothing open" with a phone camera on the desk.
            open += (e.source || e.music || e.guest || e.page || e.card || e.network || e.sound) ? 1 : 0;
            stream += e.stream ? 1 : 0;
            monitor += e.monitor ? 1 : 0;
        }
    }
    size_t held = 0;
    {
        std::lock_guard lock(micLock_);
        held = micBuffer_.size();
    }
    std::fprintf(stderr,
                 "[LiveMix] mic[started=%d muted=%d monitor=%d held=%zu level=%.3f] windows[open=%d stream=%d "
                 "monitor=%d] master=%d peak[stream=%.3f monitor=%.3f]\n",
                 micStarted_.load() ? 1 : 0, 0, micToMonitor.load() ? 1 : 0, held, double(micLevel_.load()), open,
                 stream, monitor, monitorMaster.load() ? 1 : 0, double(peakStream), double(peakMonitor));
    std::fprintf(stderr, "%s\n", pacer.takeClockLine(nowNs).c_str());
    const int32_t underruns = monitor_.takeUnderruns();
    const int32_t trims = monitor_.takeTrims();
    if (underruns != 0 || trims != 0)
        std::fprintf(stderr, "[LiveMix] monitor[underruns=%d trims=%d cushion=%lldms]\n", underruns, trims,
                     static_cast<long long>(monitor_.bufferedFrames() * 1000 / kMixRate));
}

// Works in three stages: sound and settings are gathered into block records, the shared lists
// being read under their locks; step_.mix works on those records with none of these locks held;
// then the levels go back under the locks. The lists can change during the mix, so the last stage
// matches its results to the entries again.
void LiveMixDesk::mixBlock(int32_t frames)
{
    const size_t n = size_t(std::max(frames, 0));
    const size_t count = 2 * n;
    const int32_t delay = micDelaySamples_.load();

    LiveMixMicBlock mic;
    mic.samples = pullMicBlock(frames);
    {
        std::lock_guard lock(micLock_);
        micDelayLine_.process(mic.samples.data(), n, delay);
    }
    mic.gain = static_cast<float>(micGain.load());
    mic.toMonitor = micToMonitor.load();
    mic.toGuests = micToGuests.load();

    {
        std::lock_guard lock(extraMicLock_);
        for (size_t k = 0; k < extraMics_.size(); ++k) {
            ExtraMicSlot& slot = extraMics_[k];
            LiveMixExtraMicBlock& b = extraBlocks_[k];
            b.present = slot.capture != nullptr;
            b.on = slot.on;
            b.monitor = slot.monitor;
            if (!b.present)
                continue;
            // Zeroed first, so that whatever pull() leaves unwritten is silent. The delay below is
            // the main microphone's, which keeps the microphones in step.
            b.samples.assign(count, 0.0f);
            slot.capture->pull(b.samples.data(), frames);
            slot.delayLine.process(b.samples.data(), n, delay);
        }
    }

    {
        std::lock_guard lock(peersLock_);
        callsBlock_.inScene = callsInScene_;
        callsBlock_.stream = callsStream_;
        callsBlock_.monitor = callsMonitor_;
        callsBlock_.gain = callsGain_;
        std::vector<LiveMixPeerBlock> next;
        std::vector<std::shared_ptr<LiveMixPeer>> nextPeers;
        next.reserve(peers_.size());
        for (const PeerEntry& p : peers_) {
            if (!p.peer)
                continue;
            LiveMixPeerBlock rec;
            // Finds the peer in the previous block's list by object, not by id, and carries its
            // last gain over so that a changed guest gain ramps from there. snapshotPeers_ and
            // snapshot_ share their indexes. The old buffer is moved along to reuse its memory.
            for (size_t i = 0; i < snapshotPeers_.size(); ++i)
                if (snapshotPeers_[i] == p.peer) {
                    rec.lastGain = snapshot_[i].lastGain;
                    rec.samples = std::move(snapshot_[i].samples);
                    break;
                }
            rec.guestId = p.id;
            // A phone IP camera: an id longer than two characters that begins with "ip".
            rec.isIpCamera = p.id.size() > 2 && p.id.compare(0, 2, "ip") == 0;
            rec.muted = mutedPeers_.count(p.id) != 0;
            rec.listened = listenedPeers_.count(p.id) != 0;
            auto g = guestGains_.find(p.id);
            rec.gain = g == guestGains_.end() ? 1.0f : g->second;
            rec.samples.assign(count, 0.0f);
            p.peer->pullSound(rec.samples.data(), frames);
            next.push_back(std::move(rec));
            nextPeers.push_back(p.peer);
        }
        snapshot_ = std::move(next);
        snapshotPeers_ = std::move(nextPeers);
    }

    windowNumbers_.clear();
    soundsUsed_ = 0;
    size_t used = 0;
    {
        std::lock_guard lock(windowsLock_);
        for (auto& [number, e] : windows_) {
            if (windowBlocks_.size() <= used)
                windowBlocks_.emplace_back();
            // Records are reused by position to keep their buffers, so a slot may have belonged to
            // another window in the last block. That is why the fields are set again below and
            // lastGain comes from the window's entry.
            LiveMixWindowBlock& w = windowBlocks_[used++];
            windowNumbers_.push_back(number);
            w.number = number;
            w.stream = e.stream;
            w.monitor = e.monitor;
            w.hasMusic = e.music != nullptr;
            w.peer = -1;
            // w.peer is an index into snapshot_. A guest that is not in this block's snapshot
            // leaves it at -1.
            if (e.guest)
                for (size_t i = 0; i < snapshotPeers_.size(); ++i)
                    if (snapshotPeers_[i] == e.guest) {
                        w.peer = int(i);
                        break;
                    }
            auto g = windowGains_.find(number);
            w.gain = g == windowGains_.end() ? 1.0f : g->second;
            w.lastGain = e.lastGain;
            w.level = 0.0f;
            // Stays empty for a window with no source: step_.mix takes empty samples to mean that
            // and looks at w.peer instead.
            w.samples.clear();
            const bool hasSource = e.source || e.page || e.network || e.music || e.card || e.sound;
            if (!hasSource)
                continue;
            // Every source is pulled whether its window is on or not: a clip's clock moves with its pulls.
            w.samples.assign(count, 0.0f);
            // One source is heard per window, the first present in this order. A page without a
            // pagePull leaves the block silent.
            if (e.source)
                e.source->pullAudio(w.samples.data(), frames);
            else if (e.page) {
                if (e.pagePull)
                    e.pagePull(e.page.get(), w.samples.data(), frames);
            }
            else if (e.network)
                e.network->pullAudio(w.samples.data(), frames);
            else if (e.music)
                e.music->pullAudio(w.samples.data(), frames);
            else if (e.card)
                e.card->pullAudio(w.samples.data(), frames);
            else
                pullSoundOnce(*e.sound, w.samples.data(), frames);
            // Delayed after the pull, so that windows sharing one sound through pullSoundOnce can
            // each have their own delay.
            e.delayLine.process(w.samples.data(), n, e.delaySamples);
        }
    }
    // Cuts off records left from a block with more windows, which would otherwise be mixed again.
    windowBlocks_.resize(used);

    step_.mix(n, mic, extraBlocks_, snapshot_, windowBlocks_, callsBlock_);

    {
        std::lock_guard lock(extraMicLock_);
        // A capture removed during the mix shows 0 here, not the level just measured.
        for (size_t k = 0; k < extraMics_.size(); ++k)
            extraMics_[k].level = extraMics_[k].capture ? extraBlocks_[k].level : 0.0f;
    }
    {
        std::lock_guard lock(peersLock_);
        for (PeerEntry& p : peers_)
            for (size_t i = 0; i < snapshotPeers_.size(); ++i)
                if (snapshotPeers_[i] == p.peer)
                    p.level = snapshot_[i].level;
        callsLevel_ = callsBlock_.level;
    }
    {
        std::lock_guard lock(windowsLock_);
        for (const LiveMixWindowBlock& w : windowBlocks_) {
            // A window closed during the mix is no longer found and is skipped. For the others
            // lastGain is kept as the start of the next block's ramp.
            auto it = windows_.find(w.number);
            if (it == windows_.end())
                continue;
            it->second.level = w.level;
            it->second.lastGain = w.lastGain;
        }
    }
}

} // namespace tarnwicklive
