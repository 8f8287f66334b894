// The consumer side of LiveMediaSourceWin: which generation plays, the clip clock that the
// sound pulls move, and the picture that clock has reached. Everything here runs under the
// state lock and never waits for the decode thread.
#include "live/sources/live_media_source_win.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tarnwicklive {

namespace {
constexpr double kPictureLead = 1.0 / 60.0;
// A clip whose pictures come as often as the slots (within this share of a slot) holds its
// phase: the next picture may show up to kPhaseHold of a slot early, and one is passed over
// only when it is that much late.
constexpr double kSameRateShare = 0.1;
constexpr double kPhaseHold = 0.3;
constexpr double kSlotSmoothing = 0.1;
constexpr int32_t kFirstSoundPulls = 15;
// How long a playback's clock waits for its first picture: a second of pulls (a decoder
// opening a heavy clip on a busy machine), then it runs with or without one.
constexpr int32_t kFirstPicturePulls = 50;
constexpr int kStepsPerPull = 63;
constexpr double kGapSeconds = 0.05;
constexpr double kBehindTolerance = 0.0001;
constexpr double kEndTolerance = 0.001;
constexpr double kShortfallLog = 0.1;
constexpr double kRate = 48000.0;
} // namespace

void LiveMediaSourceWin::enterGeneration(int32_t generation)
{
    const auto it = generations_.find(generation);
    if (it == generations_.end())
        return;
    currentGeneration_ = generation;
    position_ = it->second.startSeconds;
    lastPullAdvance_ = 0.0;
    for (auto& [reader, pace] : paces_)
        pace.lastDue = -1e9;
    currentHasSound_ = it->second.hasSound;
    waitingForFirstSound_ = it->second.hasSound;
    firstSoundBudget_ = kFirstSoundPulls;
    waitingForFirstPicture_ = it->second.preRoll;
    firstPictureBudget_ = kFirstPicturePulls;
    soundReadOffset_ = 0;
    silenceSeconds_ = 0.0;
    silenceLogged_ = false;
    while (!pictures_.empty() && pictures_.front().generation < generation)
        pictures_.pop_front();
    while (!sound_.empty() && sound_.front().generation < generation)
        sound_.pop_front();
    generations_.erase(generations_.begin(), generations_.lower_bound(generation));
    ended = false;
}

void LiveMediaSourceWin::takePendingJump()
{
    for (auto it = generations_.rbegin(); it != generations_.rend() && it->first > currentGeneration_; ++it) {
        if (it->second.jump) {
            enterGeneration(it->first);
            return;
        }
    }
    if (currentGeneration_ == -1 && !generations_.empty())
        enterGeneration(generations_.begin()->first);
}

bool LiveMediaSourceWin::advanceAtEnd()
{
    const auto it = generations_.find(currentGeneration_);
    if (it == generations_.end())
        return false;
    if (it->second.endSeconds - kEndTolerance > position_)
        return false;
    if (currentGeneration_ == lastGeneration_.load()) {
        ended = true;
        return false;
    }
    if (generations_.count(currentGeneration_ + 1) == 0)
        return false;
    enterGeneration(currentGeneration_ + 1);
    return true;
}

// Within a clip each picture falls due a lead before its time; the first picture of the
// clip that follows on does too, while the sound still plays the end of the one before.
// Else the last picture of a clip would last a lead longer than the others and the next
// clip's first one a lead shorter: a slot showing one twice and skipping the other at
// every loop.
bool LiveMediaSourceWin::followingPictureDue(const LiveClipFrame& front, double due) const
{
    if (front.generation != currentGeneration_ + 1)
        return false;
    const auto current = generations_.find(currentGeneration_);
    const auto next = generations_.find(front.generation);
    if (current == generations_.end() || next == generations_.end() || next->second.jump || paused)
        return false;
    return front.pts <= next->second.startSeconds + (due - current->second.endSeconds);
}

bool LiveMediaSourceWin::currentPicture(LiveClipPicture& out)
{
    return currentPicture(out, nullptr);
}

size_t LiveMediaSourceWin::candidateCount(const ReaderPace& pace) const
{
    const size_t after = static_cast<size_t>(std::count_if(
        released_.begin(), released_.end(), [&](const auto& r) { return r.first > pace.shownNumber; }));
    return after + pictures_.size();
}

const LiveClipFrame& LiveMediaSourceWin::candidate(const ReaderPace& pace, size_t index) const
{
    const size_t passed = released_.size() - (candidateCount(pace) - pictures_.size());
    const size_t at = passed + index;
    return at < released_.size() ? *released_[at].second : pictures_[at - released_.size()];
}

void LiveMediaSourceWin::takeCandidate(ReaderPace& pace, size_t index)
{
    const size_t passed = released_.size() - (candidateCount(pace) - pictures_.size());
    const size_t at = passed + index;
    while (released_.size() <= at) {
        released_.emplace_back(++releasedCount_, framePool_->share(std::move(pictures_.front())));
        pictures_.pop_front();
    }
    pace.shown = released_[at].second;
    pace.shownNumber = released_[at].first;
    pace.shownGeneration = pace.shown->generation;
    pace.keptFirstDue = false;
    keepIfFirst(pace.shown);
    lastShownGeneration_ = std::max(lastShownGeneration_, pace.shownGeneration);
}

// The first picture given of an opening from the playlist's start is that opening's first
// (a reader takes the first one due, and a paused one its first whatever its time).
void LiveMediaSourceWin::keepIfFirst(const std::shared_ptr<const LiveClipFrame>& picture)
{
    if (picture->generation == keptFirstGeneration_ || picture->generation <= lastShownGeneration_)
        return;
    const auto it = generations_.find(picture->generation);
    if (it == generations_.end() || it->second.clipIndex != 0 || it->second.startSeconds > 0.0)
        return;
    keptFirst_ = picture;
    keptFirstGeneration_ = picture->generation;
}

// A released picture stays while a reader has not passed it, up to a few (a reader that
// stopped asking holds nobody up), and the newest taken one always stays: a reader that
// joins starts from the picture the others show.
void LiveMediaSourceWin::trimReleased()
{
    constexpr size_t kKeptForOthers = 4;
    uint64_t passedByAll = released_.empty() ? 0 : released_.back().first - 1;
    for (const auto& [reader, pace] : paces_)
        passedByAll = std::min(passedByAll, pace.shownNumber);
    while (!released_.empty() && released_.size() > 1 &&
           (released_.front().first <= passedByAll || released_.size() > kKeptForOthers ||
            released_.front().second->generation < currentGeneration_))
        released_.pop_front();
}

bool LiveMediaSourceWin::currentPicture(LiveClipPicture& out, const void* reader)
{
    std::lock_guard lock(stateLock_);
    takePendingJump();
    const bool joining = paces_.count(reader) == 0;
    ReaderPace& pace = paces_[reader];
    if (joining && !released_.empty())
        pace.shownNumber = released_.back().first - 1;
    const uint64_t before = pace.shownNumber;
    if (currentGeneration_ >= 0) {
        while (!pictures_.empty() && pictures_.front().generation < currentGeneration_)
            pictures_.pop_front();
        const double due = pictureClock() + kPictureLead;
        const double dueBefore = pace.lastDue;
        pace.lastDue = due;
        const double hold = phaseHold(pace, due, dueBefore);
        const size_t count = candidateCount(pace);
        for (size_t i = 0; i < count; ++i) {
            const LiveClipFrame& front = candidate(pace, i);
            if (front.generation < currentGeneration_ || front.generation < pace.fromGeneration)
                continue;
            if (front.generation > currentGeneration_) {
                if (followingPictureDue(front, due))
                    takeCandidate(pace, i);
                break;
            }
            const bool pausedFirst = paused && pace.shownGeneration != currentGeneration_;
            if (front.pts > due + hold && !pausedFirst)
                break;
            // A due picture is passed over for the next one only when it was due at the
            // reader's call before too: a slot composed a few milliseconds late on a busy
            // machine (two pictures fell due since the last) shows the first and leaves the
            // second to the next slot, instead of losing one and repeating another.
            if (!pausedFirst && front.pts <= dueBefore && i + 1 < count) {
                const LiveClipFrame& next = candidate(pace, i + 1);
                if (next.generation == currentGeneration_ && next.pts <= due - hold)
                    continue;
            }
            takeCandidate(pace, i);
            break;
        }
        trimReleased();
    }
    const bool keptFirst = std::exchange(pace.keptFirstDue, false);
    if (!pace.shown || (pace.shownNumber == before && !keptFirst))
        return false;
    out = LiveClipPicture{};
    const LiveClipFrame& f = *pace.shown;
    out.width = f.width;
    out.height = f.height;
    out.rotation = f.rotation;
    out.sampleAspect = f.sampleAspect;
    out.yuv = f.yuv;
    out.nv12 = f.nv12;
    out.matrix = f.matrix;
    out.fullRange = f.fullRange;
    out.keep = pace.shown;
    out.shown = &f.shown;
    if (f.yuv) {
        const LiveYuvPlanes planes = f.planes();
        out.y = planes.y;
        out.u = planes.u;
        out.v = planes.v;
        out.strideY = planes.strideY;
        out.strideUV = planes.strideUV;
    } else {
        out.rgba = f.rgba.data();
    }
    return true;
}

void LiveMediaSourceWin::forgetReader(const void* reader)
{
    std::lock_guard lock(stateLock_);
    paces_.erase(reader);
    trimReleased();
}

// Slots come a few milliseconds early or late on a busy machine. Taken as they come, a
// clip whose pictures fall due just as the slots do would show one picture twice and skip
// the next every few seconds; with the same rate on both sides, holding the phase the clip
// has shows every picture once, and a real difference of rates still repeats or skips.
// Each reader holds its own phase: two engines composing at different rates share a clip.
double LiveMediaSourceWin::phaseHold(ReaderPace& pace, double due, double dueBefore)
{
    const double step = due - dueBefore;
    if (step <= 0.0 || step > 0.2)
        return 0.0;
    pace.slotSeconds = pace.slotSeconds <= 0.0 ? step : pace.slotSeconds + kSlotSmoothing * (step - pace.slotSeconds);
    if (paused || !pace.shown || pace.shownGeneration != currentGeneration_ || candidateCount(pace) == 0 ||
        step < 0.5 * pace.slotSeconds)
        return 0.0;
    const LiveClipFrame& next = candidate(pace, 0);
    if (next.generation != currentGeneration_)
        return 0.0;
    const double pictureStep = next.pts - pace.shown->pts;
    if (std::abs(pictureStep - pace.slotSeconds) > kSameRateShare * pace.slotSeconds)
        return 0.0;
    return kPhaseHold * pace.slotSeconds;
}

double LiveMediaSourceWin::pictureClock() const
{
    if (paused || lastPullAdvance_ <= 0.0)
        return position_;
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - lastPullAt_).count();
    return position_ + std::clamp(since, 0.0, lastPullAdvance_);
}

void LiveMediaSourceWin::pullAudio(float* out, int32_t frames)
{
    if (frames <= 0)
        return;
    const size_t total = static_cast<size_t>(frames) * 2;
    std::memset(out, 0, total * sizeof(float));
    std::lock_guard lock(stateLock_);
    const int32_t generation = currentGeneration_;
    const double before = position_;
    pullLocked(out, frames);
    // The clock moves a pull's length at once; the pictures go by it moving on from there
    // at the pace the pulls keep, or a 30 fps clip sampled by 30 fps slots between 20 ms
    // pulls shows every third picture never, depending on how the two fall.
    lastPullAdvance_ = generation == currentGeneration_ ? std::max(position_ - before, 0.0) : 0.0;
    lastPullAt_ = std::chrono::steady_clock::now();
}

void LiveMediaSourceWin::pullLocked(float* out, int32_t frames)
{
    const size_t total = static_cast<size_t>(frames) * 2;
    takePendingJump();
    auto current = generations_.find(currentGeneration_);
    if (current == generations_.end() || paused)
        return;
    if (waitingForFirstPicture_) {
        const bool decoded = lastShownGeneration_ == currentGeneration_ ||
                             std::any_of(pictures_.begin(), pictures_.end(),
                                         [&](const LiveClipFrame& f) { return f.generation == currentGeneration_; });
        firstPictureBudget_ -= decoded ? 0 : 1;
        if (!decoded && firstPictureBudget_ >= 1 && !current->second.decodeFinished)
            return;
        waitingForFirstPicture_ = false;
    }
    if (!current->second.hasSound) {
        position_ += frames / kRate;
        if (position_ >= current->second.endSeconds) {
            position_ = current->second.endSeconds;
            advanceAtEnd();
        }
        return;
    }
    if (waitingForFirstSound_) {
        if (!sound_.empty() && sound_.front().generation == currentGeneration_) {
            waitingForFirstSound_ = false;
        } else {
            firstSoundBudget_ -= 1;
            if (firstSoundBudget_ >= 1)
                return;
            waitingForFirstSound_ = false;
        }
    }
    size_t filled = 0;
    for (int step = 0; step < kStepsPerPull && filled < total; ++step) {
        while (!sound_.empty() && sound_.front().generation < currentGeneration_) {
            sound_.pop_front();
            soundReadOffset_ = 0;
        }
        const size_t remaining = total - filled;
        const double remainingSeconds = static_cast<double>(remaining) / 2.0 / kRate;
        if (sound_.empty() || sound_.front().generation != currentGeneration_) {
            if (advanceAtEnd()) {
                // The clip that follows on plays on in the same pull when its sound is
                // there already: waiting a pull would put 20 ms of silence into every loop.
                if (waitingForFirstSound_ && !sound_.empty() && sound_.front().generation == currentGeneration_)
                    waitingForFirstSound_ = false;
                if (waitingForFirstSound_)
                    break;
                continue;
            }
            current = generations_.find(currentGeneration_);
            if (current == generations_.end())
                break;
            if (!current->second.decodeFinished) {
                silenceSeconds_ += remainingSeconds;
                if (silenceSeconds_ >= kShortfallLog && !silenceLogged_) {
                    std::fprintf(stderr, "[LiveSrc] sound ran out at %.2fs \xE2\x80\x94 decode behind, playing silence\n",
                                 position_);
                    silenceLogged_ = true;
                }
            }
            position_ = std::min(std::max(current->second.endSeconds, position_), position_ + remainingSeconds);
            break;
        }
        LiveSoundBlock& block = sound_.front();
        const double blockFrames = static_cast<double>(block.samples.size()) / 2.0;
        if (position_ - kBehindTolerance >= block.startSeconds + blockFrames / kRate) {
            sound_.pop_front();
            soundReadOffset_ = 0;
            continue;
        }
        const double next = block.startSeconds + static_cast<double>(soundReadOffset_) / 2.0 / kRate;
        if (position_ + kGapSeconds < next) {
            const double fill = std::min(next - position_, remainingSeconds);
            position_ += fill;
            filled += std::min(remaining, 2 * static_cast<size_t>(fill * kRate));
            continue;
        }
        if (position_ - kBehindTolerance > next) {
            soundReadOffset_ += 2 * static_cast<uint64_t>((position_ - next) * kRate);
            if (soundReadOffset_ >= block.samples.size()) {
                sound_.pop_front();
                soundReadOffset_ = 0;
                continue;
            }
        }
        if (silenceSeconds_ > 0.0) {
            if (silenceLogged_)
                std::fprintf(stderr, "[LiveSrc] sound back after %d ms of silence\n",
                             static_cast<int>(silenceSeconds_ * 1000.0));
            silenceSeconds_ = 0.0;
            silenceLogged_ = false;
        }
        const size_t k = std::min(remaining, block.samples.size() - static_cast<size_t>(soundReadOffset_));
        std::memcpy(out + filled, block.samples.data() + soundReadOffset_, k * sizeof(float));
        soundReadOffset_ += k;
        position_ += static_cast<double>(k) / 2.0 / kRate;
        filled += k;
        if (soundReadOffset_ >= block.samples.size()) {
            sound_.pop_front();
            soundReadOffset_ = 0;
        }
    }
}

} // namespace tarnwicklive
