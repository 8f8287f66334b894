// The clip clock with the test as the decode side: generations, pictures and sound blocks
// queued by hand, consumers called as the compose and desk threads call them.
#include "live/sources/live_media_source_win.h"

#include "live_output_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwicklive {

class LiveClipClockProbe {
public:
    explicit LiveClipClockProbe(LiveMediaSourceWin& source) : s_(source) {}
    void generation(int32_t number, double start, double end, bool hasSound, bool jump = false, bool preRoll = false)
    {
        std::lock_guard lock(s_.stateLock_);
        s_.generations_[number] = LiveClipGeneration{number, 0, start, end, hasSound, false, jump, preRoll};
    }
    void finished(int32_t number)
    {
        std::lock_guard lock(s_.stateLock_);
        s_.generations_[number].decodeFinished = true;
    }
    // A picture whose width tells it apart.
    void picture(int32_t generation, double pts, int32_t tag)
    {
        LiveClipFrame frame;
        frame.generation = generation;
        frame.pts = pts;
        frame.width = tag;
        frame.height = 1;
        frame.rgba.assign(size_t(tag) * 4, 9);
        std::lock_guard lock(s_.stateLock_);
        s_.pictures_.push_back(std::move(frame));
    }
    void sound(int32_t generation, double start, int32_t frames, float value)
    {
        std::lock_guard lock(s_.stateLock_);
        s_.sound_.push_back(LiveSoundBlock{generation, start, std::vector<float>(size_t(frames) * 2, value)});
    }
    double position()
    {
        std::lock_guard lock(s_.stateLock_);
        return s_.position_;
    }
    // The last sound pull came this long ago.
    void pulledAgo(double seconds)
    {
        std::lock_guard lock(s_.stateLock_);
        s_.lastPullAt_ = std::chrono::steady_clock::now() -
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(seconds));
    }

private:
    LiveMediaSourceWin& s_;
};

} // namespace tarnwicklive

using namespace tarnwicklive;

namespace {

std::vector<float> clockPull(LiveMediaSourceWin& source, int32_t frames = 960)
{
    std::vector<float> block(size_t(frames) * 2, 5.0f);
    source.pullAudio(block.data(), frames);
    return block;
}

// The desk's sound pulls of 20 ms from the clock's start up to a slot's time; the slot then
// asks for its picture as long after the last pull as it comes.
class TwentyMsPulls {
public:
    TwentyMsPulls(LiveMediaSourceWin& source, LiveClipClockProbe& probe) : source_(source), probe_(probe) {}
    bool pictureAt(double slot, LiveClipPicture& out)
    {
        while ((pulls_ + 1) * 0.02 <= slot) {
            clockPull(source_);
            ++pulls_;
        }
        probe_.pulledAgo(slot - pulls_ * 0.02);
        return source_.currentPicture(out);
    }

private:
    LiveMediaSourceWin& source_;
    LiveClipClockProbe& probe_;
    int pulls_ = 0;
};

} // namespace

TEST(LiveClipClock, LateSoundHoldsTheClockForFifteenPulls)
{
    LiveMediaSourceWin source;
    LiveClipClockProbe probe(source);
    probe.generation(1, 2.0, 10.0, true, true);
    for (int i = 0; i < 14; ++i) {
        clockPull(source);
        ASSERT_EQ(probe.position(), 2.0) << "pull " << i + 1;
    }
    clockPull(source); // the fifteenth: the wait is over, the shortfall runs the clock
    EXPECT_NEAR(probe.position(), 2.02, 1e-9);

    // Sound that arrives starts where the clock stands.
    probe.sound(1, 2.02, 960, 0.25f);
    const auto block = clockPull(source);
    EXPECT_EQ(block.front(), 0.25f);
    EXPECT_EQ(block.back(), 0.25f);
    EXPECT_NEAR(probe.position(), 2.04, 1e-9);
}

TEST(LiveClipClock, SoundAtOnceStartsTheClockAtOnce)
{
    LiveMediaSourceWin source;
    LiveClipClockProbe probe(source);
    probe.generation(1, 0.0, 10.0, true, true);
    probe.sound(1, 0.0, 4800, 0.5f);
    clockPull(source);
    EXPECT_NEAR(probe.position(), 0.02, 1e-9);
}

TEST(LiveClipClock, ADuePictureIsPassedOverOnlyWhenItWasDueAtTheCallBefore)
{
    LiveMediaSourceWin source;
    LiveClipClockProbe probe(source);
    probe.generation(1, 0.0, 10.0, false, true);
    probe.picture(1, 0.0, 10);
    probe.picture(1, 0.02, 11);
    probe.picture(1, 0.04 + 1.0 / 60.0 - 1e-6, 12); // just within the lead once the clock is at 0.04
    probe.picture(1, 0.1, 13);
    probe.picture(1, 0.12, 14);
    clockPull(source);
    clockPull(source); // clock 0.04
    LiveClipPicture out;
    ASSERT_TRUE(source.currentPicture(out));
    EXPECT_EQ(out.width, 10) << "the first of those that fell due since the last call";
    ASSERT_NE(out.rgba, nullptr);
    ASSERT_TRUE(source.currentPicture(out));
    EXPECT_EQ(out.width, 12) << "0.02 s was due at the call before: passed over for the newest due";
    EXPECT_FALSE(source.currentPicture(out)) << "0.1 s is not due yet";
    EXPECT_EQ(out.width, 12) << "a call that hands out nothing leaves the record alone";
    for (int i = 0; i < 5; ++i)
        clockPull(source); // clock 0.14
    ASSERT_TRUE(source.currentPicture(out));
    EXPECT_EQ(out.width, 13);
    ASSERT_TRUE(source.currentPicture(out));
    EXPECT_EQ(out.width, 14);
}

TEST(LiveClipClock, ThirtySlotsASecondShowEveryPictureOfAThirtyFpsClipBetweenTwentyMsPulls)
{
    // The sound moves the clock 20 ms a pull; the compose slots come every 33.3 ms. Taken by
    // the clock as the pulls leave it, a third of the pictures fall due two at a time for
    // some offsets of the slots, the pulls and the clip's own times (20 new pictures a second).
    // Every third slot may come late (a compose thread woken late on a busy machine).
    struct Case {
        double slotOffset, clipOffset, late;
    } cases[] = {{0.0013, 0.0, 0.0},   {0.0051, 0.0, 0.0},   {0.0107, 0.0, 0.0},     {0.0153, 0.0, 0.0},
                 {0.0013, 0.009, 0.0}, {0.0051, 0.012, 0.0}, {0.0013, 0.0, 0.012},   {0.0153, 0.009, 0.012},
                 {0.0107, 0.0, 0.02}};
    for (const Case& c : cases) {
        LiveMediaSourceWin source;
        LiveClipClockProbe probe(source);
        probe.generation(1, 0.0, 10.0, false, true);
        constexpr int kPictures = 90;
        for (int n = 0; n < kPictures; ++n)
            probe.picture(1, c.clipOffset + n / 30.0, 100 + n);
        int shown = 0, asked = 0, lastTag = -1;
        TwentyMsPulls pulls(source, probe);
        for (int k = 1; k < kPictures - 2; ++k) {
            const double slot = k / 30.0 + c.slotOffset + (k % 3 == 0 ? c.late : 0.0);
            LiveClipPicture out;
            const bool got = pulls.pictureAt(slot, out);
            if (k <= 4) {
                // The clock runs from the first pull after the generation came in: the
                // first slots catch up.
                lastTag = got ? out.width : lastTag;
                continue;
            }
            ++asked;
            if (got) {
                EXPECT_EQ(lastTag < 0 ? out.width : lastTag + 1, out.width)
                    << "slot " << k << " at offsets " << c.slotOffset << ", " << c.clipOffset << ", " << c.late;
                lastTag = out.width;
                ++shown;
            }
        }
        EXPECT_GE(shown, asked - 1) << "offsets " << c.slotOffset << ", " << c.clipOffset << ", " << c.late;
    }
}

TEST(LiveClipClock, AThirtyFpsClipWhoseTimesSitAtTheSlotsEdgeKeepsOnePictureASlotThroughJitter)
{
    // The clip's pictures fall due just as the slots come (its times sit on the edge of
    // the lead): slots a few milliseconds early or late must not show a picture twice and
    // skip the next, or one clip of a scene stutters a few times every second.
    const double jitter[] = {0.004, -0.003, 0.0, -0.004, 0.003, 0.001, -0.002, 0.004, -0.004, 0.002, -0.001};
    for (const double edge : {-0.0005, 0.0, 0.0005}) {
        LiveMediaSourceWin source;
        LiveClipClockProbe probe(source);
        probe.generation(1, 0.0, 10.0, false, true);
        constexpr int kPictures = 120;
        const double slotOffset = 0.0013;
        for (int n = 0; n < kPictures; ++n)
            probe.picture(1, slotOffset + 1.0 / 60.0 + edge + n / 30.0, 100 + n);
        int lastTag = -1, steps = 0, repeats = 0;
        TwentyMsPulls pulls(source, probe);
        for (int k = 1; k < kPictures - 4; ++k) {
            const double slot = k / 30.0 + slotOffset + jitter[k % std::size(jitter)];
            LiveClipPicture out;
            const bool got = pulls.pictureAt(slot, out);
            if (k <= 6) {
                lastTag = got ? out.width : lastTag;
                continue;
            }
            if (!got) {
                ++repeats;
                continue;
            }
            EXPECT_EQ(lastTag + 1, out.width) << "slot " << k << ", edge " << edge;
            lastTag = out.width;
            ++steps;
        }
        EXPECT_EQ(repeats, 0) << "edge " << edge << ", " << steps << " steps";
    }
}

TEST(LiveClipClock, AClipSharedByEnginesOfThirtyAndTwentySlotsKeepsEachOnesPace)
{
    // Program (30 slots a second) and preview (20) read one playback of a 30 fps clip whose
    // pictures fall due just as the program's slots come; the desk's 20 ms pulls move its
    // clock. Each reader must get the pictures its own slots fall on, through a few
    // milliseconds of jitter on either compose thread: the program every picture once, the
    // preview two of three, neither a repeat beside a skip.
    const double jitter[] = {0.004, -0.003, 0.0, -0.004, 0.003, 0.001, -0.002, 0.004, -0.004, 0.002, -0.001};
    const double programOffset = 0.0013;
    for (const double edge : {-0.0005, 0.0, 0.0005}) {
        for (const double previewOffset : {0.0, 0.0071, 0.0163, 0.0252}) {
            LiveMediaSourceWin source;
            LiveClipClockProbe probe(source);
            probe.generation(1, 0.0, 20.0, false, true);
            constexpr int kPictures = 150;
            for (int n = 0; n < kPictures; ++n)
                probe.picture(1, programOffset + 1.0 / 60.0 + edge + n / 30.0, 100 + n);
            const char program = 0, preview = 0;
            struct Reader {
                const void* key;
                double rate, offset;
                int next = 1, lastTag = -1, repeats = 0, skips = 0, asked = 0;
            } readers[] = {{&program, 30.0, programOffset}, {&preview, 20.0, programOffset + previewOffset}};
            int pulls = 0;
            for (;;) {
                const auto slotOf = [&](const Reader& r) {
                    return r.next / r.rate + r.offset + jitter[(r.rate >= 30.0 ? r.next : r.next * 7 + 3) % std::size(jitter)];
                };
                Reader& r = slotOf(readers[0]) <= slotOf(readers[1]) ? readers[0] : readers[1];
                const double slot = slotOf(r);
                if (slot > 4.5)
                    break;
                while ((pulls + 1) * 0.02 <= slot) {
                    clockPull(source);
                    ++pulls;
                }
                probe.pulledAgo(slot - pulls * 0.02);
                LiveClipPicture out;
                const bool got = source.currentPicture(out, r.key);
                if (r.next++ <= 6) {
                    r.lastTag = got ? out.width : r.lastTag;
                    continue;
                }
                ++r.asked;
                if (!got) {
                    ++r.repeats;
                    continue;
                }
                const int most = r.rate >= 30.0 ? 1 : 2;
                r.skips += out.width - r.lastTag > most ? 1 : 0;
                r.lastTag = out.width;
            }
            for (const Reader& r : readers) {
                EXPECT_GT(r.asked, 80);
                EXPECT_EQ(r.repeats + r.skips, 0) << r.rate << " slots a second: " << r.repeats << " repeats, "
                                                  << r.skips << " skips in " << r.asked << "; edge " << edge
                                                  << ", preview at +" << previewOffset;
            }
        }
    }
}

TEST(LiveClipClock, AtTheSeamOfALoopEveryPictureLastsOneSlot)
{
    // A one-second clip with sound, looping: the second playback is queued behind the first
    // as the decode side does. Thirty slots a second between 20 ms pulls show the last picture
    // of one playback and the first of the next once each, as they do every other picture.
    for (const double slotOffset : {0.0013, 0.0107, 0.0153, 0.0261}) {
        LiveMediaSourceWin source;
        LiveClipClockProbe probe(source);
        for (int generation : {1, 2}) {
            probe.generation(generation, 0.0, 1.0, true, generation == 1);
            for (int n = 0; n < 30; ++n)
                probe.picture(generation, n / 30.0, generation * 100 + n);
            for (int block = 0; block < 50; ++block)
                probe.sound(generation, block * 0.02, 960, 0.1f);
        }
        std::vector<int> tags;
        TwentyMsPulls pulls(source, probe);
        for (int k = 1; k < 55; ++k) {
            const double slot = k / 30.0 + slotOffset;
            LiveClipPicture out;
            tags.push_back(pulls.pictureAt(slot, out) ? out.width : 0);
        }
        // The first slots catch up with the clock; from the tenth on, each shows the picture
        // after the one before, across the seam too.
        const auto order = [](int tag) { return tag >= 200 ? 30 + tag - 200 : tag - 100; };
        for (size_t i = 9; i < tags.size(); ++i)
            EXPECT_EQ(order(tags[i]), order(tags[i - 1]) + 1)
                << "slot " << i + 1 << " at +" << slotOffset << " showed " << tags[i] << " after " << tags[i - 1];
    }
}

TEST(LiveClipClock, GapsAreSilentBehindSoundIsSkippedAndShortfallsAreLogged)
{
    testsupport::TempDir dir;
    liveoutputtest::StderrCapture log(dir / "log.txt");
    LiveMediaSourceWin source;
    LiveClipClockProbe probe(source);
    probe.generation(1, 0.0, 10.0, true, true);
    probe.sound(1, 0.0, 480, 0.1f);   // 0.00-0.01
    probe.sound(1, 0.1, 960, 0.2f);   // 0.10-0.12: a 90 ms gap before it
    clockPull(source, 480);            // takes the first block
    // A gap of more than 50 ms before the next sound is crossed in silence, the clock
    // moving with it; within 50 ms the sound plays on.
    auto block = clockPull(source);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; }));
    EXPECT_NEAR(probe.position(), 0.03, 1e-9);
    clockPull(source);
    EXPECT_NEAR(probe.position(), 0.05, 1e-9);
    block = clockPull(source);
    EXPECT_EQ(block.front(), 0.2f);
    EXPECT_NEAR(probe.position(), 0.07, 1e-9);

    // Nothing queued and the decode side not finished: silence, the clock runs on, and
    // once 0.1 s is missing the shortfall is logged; sound coming back is logged too.
    for (int i = 0; i < 8; ++i)
        clockPull(source);
    const double at = probe.position();
    probe.sound(1, at, 960, 0.3f);
    block = clockPull(source);
    EXPECT_EQ(block.front(), 0.3f);
    const std::string text = log.text();
    EXPECT_EQ(liveoutputtest::countOf(text, "decode behind, playing silence"), 1) << text;
    EXPECT_EQ(liveoutputtest::countOf(text, "[LiveSrc] sound back after "), 1) << text;

    // Sound wholly behind the clock is skipped.
    probe.sound(1, 0.0, 960, 0.9f);
    probe.sound(1, probe.position(), 960, 0.4f);
    block = clockPull(source);
    EXPECT_EQ(block.front(), 0.4f);
}

TEST(LiveClipClock, SilentGenerationStopsAtItsEndAndFollowsOn)
{
    LiveMediaSourceWin source;
    LiveClipClockProbe probe(source);
    probe.generation(1, 0.0, 0.05, false, true);
    clockPull(source);
    clockPull(source);
    clockPull(source);
    EXPECT_EQ(probe.position(), 0.05);
    EXPECT_EQ(source.clipInfo(), 0);
    probe.generation(2, 0.0, 1.0, false); // the next clip opened: it follows on
    clockPull(source);
    EXPECT_EQ(source.durationMs(), 1000);
    std::vector<float> none(2, 5.0f);
    source.pullAudio(none.data(), 0);
    EXPECT_EQ(none[0], 5.0f) << "a pull of no frames writes nothing";
}

TEST(LiveClipClock, AnOpenedClipsClockWaitsForItsFirstPictureUpToASecond)
{
    {
        LiveMediaSourceWin source;
        LiveClipClockProbe probe(source);
        probe.generation(1, 3.0, 10.0, false, true, true);
        for (int i = 0; i < 20; ++i)
            clockPull(source);
        EXPECT_EQ(probe.position(), 3.0) << "no picture decoded yet: the playback has not started";
        probe.picture(1, 3.0, 10);
        clockPull(source);
        EXPECT_NEAR(probe.position(), 3.02, 1e-9) << "the first picture is there: the clock runs";
    }
    {
        LiveMediaSourceWin source;
        LiveClipClockProbe probe(source);
        probe.generation(1, 0.0, 10.0, false, true, true);
        for (int i = 0; i < 49; ++i)
            clockPull(source);
        EXPECT_EQ(probe.position(), 0.0);
        clockPull(source); // the fiftieth: a second waited, the clock runs without a picture
        EXPECT_NEAR(probe.position(), 0.02, 1e-9);
    }
    {
        LiveMediaSourceWin source;
        LiveClipClockProbe probe(source);
        probe.generation(1, 0.0, 10.0, false, true, true);
        probe.finished(1);
        clockPull(source);
        EXPECT_NEAR(probe.position(), 0.02, 1e-9) << "a clip whose decode ended brings no picture to wait for";
    }
}
