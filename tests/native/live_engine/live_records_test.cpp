/*
 * Pins the default values, the copy and move behaviour and the ownership rules of the records that
 * carry scenes, texts and replies through the live engine. The first test default-constructs the
 * records and compares their fields with literals. The second copies, moves and swaps scene
 * records and hands an outgoing scene over to a new holder. The third checks at compile time that
 * two records cannot be built directly, then takes the reply record through a wait that runs out
 * and through an answer given by another thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>

#include "live/engine/live_records.h"

using namespace tarnwicklive;

TEST(LiveRecords, DefaultsOfAFreshRecord)
{
    // A const object without an initialiser compiles only if the type has its own default
    // constructor or a default for every plain member. The declaration therefore guards against
    // uninitialised fields before a single value is compared.
    const LiveWindowSpec w;
    EXPECT_EQ(w.kind, kLiveSourceNone);
    // Checked against the number as well as the constant, so renumbering the constant fails here
    // even though the line above would still pass.
    EXPECT_EQ(w.kind, 9);
    EXPECT_EQ(w.x, 0.0);
    EXPECT_EQ(w.y, 0.0);
    EXPECT_EQ(w.w, 1.0);
    EXPECT_EQ(w.h, 1.0);
    EXPECT_EQ(w.gain, 1.0);
    EXPECT_EQ(w.camId, -1);
    EXPECT_EQ(w.browserW, 1280);
    EXPECT_EQ(w.browserH, 720);
    EXPECT_EQ(w.deckLink.audioChannels, 2);
    EXPECT_TRUE(w.screen.cursor);
    EXPECT_TRUE(w.screen.clientArea);
    EXPECT_FALSE(w.reflGiven);
    EXPECT_EQ(w.reflFade, 0.6);
    EXPECT_EQ(w.reflStrength, 0.45);
    EXPECT_EQ(w.reflZoom, 1.0);
    EXPECT_EQ(w.reflTarget, -1);
    EXPECT_FALSE(w.pinActive);
    EXPECT_EQ(w.stretchX, 1.0);
    EXPECT_EQ(w.bgScale, 1.0);
    EXPECT_FALSE(w.chroma.enabled);
    EXPECT_EQ(w.chroma.red, 0.0f);
    EXPECT_EQ(w.chroma.green, 1.0f);
    EXPECT_EQ(w.chroma.blue, 0.0f);
    EXPECT_FLOAT_EQ(w.chroma.threshold, 0.3f);
    EXPECT_FLOAT_EQ(w.chroma.clipWhite, 1.0f);

    const LiveSceneSpec scene;
    EXPECT_FALSE(scene.valid);
    EXPECT_TRUE(scene.windows.empty());
    EXPECT_TRUE(scene.shrinkStamp);
    EXPECT_FALSE(scene.shrinkLogo);
    EXPECT_FALSE(scene.adsGiven);
    EXPECT_FALSE(scene.audiosGiven);

    const LiveTextStyle style;
    EXPECT_EQ(style.fontSize, 48.0f);
    // Colours keep red, green and blue in the low three bytes, with one more byte on top:
    // 0xFFC62828 below has red 0xC6, green 0x28 and blue 0x28.
    EXPECT_EQ(style.color, 0xFFFFFFFFu);
    EXPECT_EQ(style.align, 1);
    EXPECT_EQ(style.width, 1);
    EXPECT_FLOAT_EQ(style.lineHeight, 1.2f);
    EXPECT_EQ(style.strokeColor, 0xFF000000u);
    EXPECT_EQ(style.shadowColor, 0x80000000u);
    EXPECT_EQ(style.plateColor, 0xCC000000u);
    EXPECT_FLOAT_EQ(style.plateRadius, 0.18f);
    EXPECT_EQ(style.fillColor, 0xFFC62828u);
    EXPECT_EQ(style.fillColor2, 0xFF6A1B9Au);

    const LiveTextItem item;
    EXPECT_EQ(item.stayMs, 3000);
    EXPECT_EQ(item.anim, "none");
    EXPECT_EQ(item.animMs, 500);

    const LiveAdItem ad;
    EXPECT_EQ(ad.gapSec, 5.0);
    EXPECT_EQ(ad.staySec, 3.0);
    EXPECT_TRUE(ad.stretch);
    EXPECT_FALSE(ad.overlay);
    const LiveAudioTrack track;
    EXPECT_EQ(track.gain, 1.0);
    EXPECT_TRUE(track.loop);
    EXPECT_TRUE(track.monitor);

    const LivePreviewConfig preview;
    EXPECT_EQ(preview.width, 1280);
    EXPECT_EQ(preview.height, 720);
    EXPECT_EQ(preview.fps, 30);

    const LiveStampStyle stamp;
    EXPECT_EQ(stamp.fontSize, 28.0f);
    EXPECT_EQ(stamp.type, "time");
    EXPECT_EQ(stamp.dateFormat, "dd/MM/yyyy");
    EXPECT_EQ(stamp.timeFormat, "hh:mm a");
    EXPECT_EQ(stamp.plateColor, 0x80000000u);
    EXPECT_EQ(stamp.x, 0.12);
    EXPECT_EQ(stamp.y, 0.1);

    const LiveScrollStyle scroll;
    EXPECT_EQ(scroll.fontSize, 32.0f);
    EXPECT_EQ(scroll.stripHeight, 60.0f);

    const LiveWindowStatus status;
    EXPECT_EQ(status.clipCount, 1);
}

TEST(LiveRecords, CopiesAreDeepAndMovesLeaveTheCopy)
{
    LiveWindowSpec original;
    original.id = 4;
    original.path = "/media/a.mp4";
    original.clips = {"/media/a.mp4", "/media/b.mp4"};
    original.screen.windowTitle = "Desk";
    const LiveWindowSpec copy = original;
    // The copy is taken before this move, so a copy that shared its strings or its clip list with
    // the source would show up as emptied in the checks below.
    const LiveWindowSpec moved = std::move(original);
    EXPECT_EQ(moved.clips.size(), 2u);
    EXPECT_EQ(copy.id, 4);
    EXPECT_EQ(copy.path, "/media/a.mp4");
    ASSERT_EQ(copy.clips.size(), 2u);
    EXPECT_EQ(copy.clips[1], "/media/b.mp4");
    EXPECT_EQ(copy.screen.windowTitle, "Desk");

    LiveSceneSpec a;
    a.sceneId = "a";
    a.windows.resize(2);
    LiveSceneSpec b;
    b.sceneId = "b";
    b.valid = true;
    // Called without std::, so the swap is looked up in the record's own namespace. The two
    // windows and the valid flag must change sides together with the ids.
    swap(a, b);
    EXPECT_EQ(a.sceneId, "b");
    EXPECT_TRUE(a.valid);
    EXPECT_TRUE(a.windows.empty());
    EXPECT_EQ(b.windows.size(), 2u);
    EXPECT_FALSE(b.valid);

    // The outgoing scene of a live fade takes the lists away from its source.
    LiveOutgoingScene<LiveWindowSpec> outgoing;
    EXPECT_FALSE(outgoing.active);
    EXPECT_TRUE(outgoing.frameShown);
    EXPECT_EQ(outgoing.frameW, 1.0);
    outgoing.active = true;
    outgoing.windows.push_back(copy);
    outgoing.scene.sceneId = "old";
    LiveOutgoingScene<LiveWindowSpec> taken;
    taken = std::move(outgoing);
    EXPECT_TRUE(taken.active);
    EXPECT_EQ(taken.windows.size(), 1u);
    // Reading the moved-from object is intended: the windows must have left it, and a move that
    // quietly copied them would fail here.
    EXPECT_TRUE(outgoing.windows.empty());
    static_assert(!std::is_copy_constructible_v<LiveOutgoingScene<LiveWindowSpec>>);
}

TEST(LiveRecords, SharedOnlyRecordsAndTheReplyLimit)
{
    static_assert(!std::is_copy_constructible_v<LiveAsyncPixels>);
    static_assert(!std::is_move_constructible_v<LiveAsyncPixels>);
    static_assert(!std::is_default_constructible_v<LiveAsyncPixels>);
    static_assert(!std::is_copy_constructible_v<LiveNetworkStatusReply>);
    static_assert(!std::is_default_constructible_v<LiveNetworkStatusReply>);
    // This is the class's own limit. The waits below pass 1 ms and 30 s instead, so the test does
    // not depend on it.
    static_assert(LiveNetworkStatusReply::kWaitLimit == std::chrono::milliseconds(200));

    auto pixels = LiveAsyncPixels::create();
    EXPECT_FALSE(pixels->ready);
    EXPECT_EQ(pixels->width, 0);

    // A task that never runs: the waiter gives up with nothing, the record lives on
    // with the task's share and is freed by whichever owner lets go last.
    auto unanswered = LiveNetworkStatusReply::create();
    // The weak pointer watches without owning. Two shares exist inside the block, one is left
    // after the reset, and none after the closing brace, which is when the record must be gone.
    std::weak_ptr<LiveNetworkStatusReply> watch = unanswered;
    {
        auto taskShare = unanswered;
        EXPECT_FALSE(unanswered->waitFor(std::chrono::milliseconds(1)).has_value());
        EXPECT_FALSE(unanswered->done);
        unanswered.reset();
        EXPECT_FALSE(watch.expired());
        // The late answer arrives after the waiter has let go, so the record it writes to is kept
        // alive by this share alone.
        taskShare->fulfil("late");
    }
    EXPECT_TRUE(watch.expired());

    auto answered = LiveNetworkStatusReply::create();
    // The thread captures its own share by value. Its answer may come before or after waitFor
    // begins, and both orders have to give the text.
    std::thread task([share = answered] { share->fulfil("3|playing"); });
    const auto text = answered->waitFor(std::chrono::seconds(30));
    // Joined before the ASSERT, because a failed ASSERT returns from the test and destroying a
    // thread that is still joinable ends the whole process.
    task.join();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "3|playing");
}
