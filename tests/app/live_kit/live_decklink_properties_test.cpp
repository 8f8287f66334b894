// The capture card input's properties dialog against the fake program engine: the
// defaults, what each drop-down shows against what the map keeps, the preview poll with
// hostile frames, Defaults, and what OK and Cancel give and send.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QtEndian>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_decklink_properties_dialog.h"
#include "app/widgets/live_dialog.h"
#include "engine_qt/embedding.h"
#include "support/channel_args.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using testsupport::argText;
using testsupport::run;
using testsupport::spinUntil;
using Answer = testsupport::FakeLiveChannel::Answer;
using Props = LiveDeckLinkPropertiesDialog;
using PJson = nlohmann::ordered_json;

namespace {

// The two cards differ on purpose. "in0" cannot detect its mode, has two channels, and names a
// current audio connector, 99, that is missing from its own list. "in1" detects, has eight
// channels and no audio connectors at all. The drop-down tests below rest on these differences, so
// changing a count, an id or the order here changes what they expect.
const char* const kCaptureCards = R"([
  {"key":"in0","name":"DeckLink Quad 1","detect":false,"maxCh":2,
   "videoConns":[{"id":1,"name":"SDI"},{"id":2,"name":"HDMI"}],"curVideo":2,
   "audioConns":[{"id":10,"name":"Embedded"},{"id":11,"name":"Analog"}],"curAudio":99,
   "modes":[{"id":40,"name":"1080p25","w":1920,"h":1080,"fps":25},{"id":41,"name":"1080p30","w":1920,"h":1080,"fps":30}]},
  {"key":"in1","name":"DeckLink Mini Recorder","detect":true,"maxCh":8,
   "videoConns":[{"id":2,"name":"HDMI"}],"audioConns":[],
   "modes":[{"id":50,"name":"720p60","w":1280,"h":720,"fps":60}]}])";

// Builds a preview frame as the dialog receives it: width and height as two 32-bit integers, then
// four bytes per pixel. The payload length is a separate argument and is not checked against the
// sides, so that a test can send a header that disagrees with its data.
std::vector<std::uint8_t> rawFrame(std::int32_t w, std::int32_t h, std::size_t pixelBytes,
                                   std::uint32_t rgba = 0xFF3060C0)
{
    std::vector<std::uint8_t> bytes(8 + pixelBytes);
    // Written byte by byte as little-endian, so the header is the same whatever the host's byte
    // order.
    qToLittleEndian<std::int32_t>(w, bytes.data());
    qToLittleEndian<std::int32_t>(h, bytes.data() + 4);
    // The bound leaves out a trailing partial pixel. With 63 bytes the last round is i = 56, which
    // makes 15 whole pixels and leaves 3 bytes zero; with 0 bytes the loop does not run.
    for (std::size_t i = 0; i + 3 < pixelBytes; i += 4) {
        // A test pattern: vertical bars of four colours over the given one.
        const std::size_t x = w > 0 ? (i / 4) % std::size_t(w) : 0;
        const std::uint32_t bars[] = {rgba, 0xFFE0E0E0, 0xFF20C040, 0xFF2040E0};
        // x is below w, so the index stays within 0 to 3. At width 4 each column gets its own bar,
        // at width 320 a bar is 80 pixels wide, and at width 2 the columns take bars 0 and 2. A
        // width of zero or less would break the division, so it falls back to the plain colour.
        const std::uint32_t c = w > 0 ? bars[(x * 4) / std::size_t(w)] : rgba;
        // The colour is held as 0xAARRGGBB but goes out as R, G, B, A, so 0xFF3060C0 becomes the
        // bytes 30 60 C0 FF.
        bytes[8 + i] = std::uint8_t(c >> 16);
        bytes[9 + i] = std::uint8_t(c >> 8);
        bytes[10 + i] = std::uint8_t(c);
        bytes[11 + i] = 0xFF;
    }
    return bytes;
}

// Drives the dialog through a scripted engine and a clock that the tests advance by hand. A test
// either builds the dialog body directly with opened() or shows it in a window and finds it with
// loadedFrame().
class DeckLinkProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.script("deckLinkDevices", {Answer::of(kCaptureCards)});
        fake.script("deckLinkPreviewStatus", {Answer::of(R"({"open":true,"signal":true,"mode":"1080p25","w":1920,"h":1080})")});
    }
    // Gives the dialog body without a window, already loaded. Its change callback writes into this
    // fixture, so the returned dialog must not outlive the test.
    std::unique_ptr<Props> opened(PJson map)
    {
        auto d = std::make_unique<Props>(std::move(map), [this](const PJson& m) { changes.push_back(m); });
        run(d->load());
        return d;
    }
    // Runs one preview round: a step of 100 on the clock, then a wait for the redraw that ends it.
    // Use it only when the engine will answer, since a held answer brings no redraw and the wait
    // runs out.
    void poll(Props& d)
    {
        int redraws = 0;
        // Connected before the clock moves, so that a redraw during the advance is counted too.
        auto c = QObject::connect(&d, &Props::redrawn, [&] { ++redraws; });
        clock.advance(100);
        EXPECT_TRUE(spinUntil([&] { return redraws > 0; }, 2000));
        // The slot refers to the local counter, so it has to go before this function returns, or a
        // later redraw would write to a dead variable.
        QObject::disconnect(c);
    }
    // The frame shown over `window` once its dialog has loaded; null when it never does.
    static LiveDialog* loadedFrame(QWidget& window)
    {
        LiveDialog* frame = nullptr;
        // The overlay, its card and the body are looked up afresh in each round, because any of
        // them may not exist yet when the wait starts.
        const bool shown = spinUntil([&] {
            ZqOverlay* overlay = ZqOverlay::topOf(&window);
            frame = overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
            Props* body = frame ? frame->findChild<Props*>() : nullptr;
            return body && body->loaded();
        }, 3000);
        // A frame can be found whose body has not finished loading, so the pointer is given out
        // only after the whole condition held.
        return shown ? frame : nullptr;
    }

    testsupport::VirtualPollClock clock;
    // Must stay declared before the fake engine, which is constructed from it; members are built
    // in this order and destroyed in reverse.
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    // The maps reported through the change callback, oldest first. Tests read back() for the
    // latest and size() to prove that an action reported nothing.
    std::vector<PJson> changes;
};

} // namespace

TEST(DeckLinkPropertiesDefaults, TwelveKeysInOrderAndOnlyTheDeviceDiffers)
{
    const PJson plain = deckLinkDefaults();
    std::vector<std::string> keys;
    // An ordered_json walks its keys in insertion order, so this comparison checks the order as
    // well as the names. A plain json would sort them and hide a change.
    for (auto it = plain.begin(); it != plain.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"dlDevice", "dlDeviceName", "dlVideoConn", "dlAudioConn", "dlMode",
                                              "dlColorSpace", "dlColorRange", "dlChannels", "dlSwapFcLfe",
                                              "dlBuffering", "dlDeactivate", "dl10Bit"}));
    EXPECT_EQ(plain["dlChannels"], 2);
    EXPECT_EQ(plain["dlMode"], 0);
    EXPECT_EQ(plain["dl10Bit"], false);
    PJson named = deckLinkDefaults("in0", "Quad");
    EXPECT_EQ(named["dlDevice"], "in0");
    EXPECT_EQ(named["dlDeviceName"], "Quad");
    // With both device fields blanked again, one whole-map comparison proves that the arguments
    // touched nothing else. Assigning to an existing key keeps its place.
    named["dlDevice"] = "";
    named["dlDeviceName"] = "";
    EXPECT_EQ(named, plain);
}

TEST(DeckLinkPropertiesDefaults, PreviewMessageInfoLineAndTitle)
{
    // The rows show the precedence. An error text wins even when the input is closed; "No signal"
    // needs an open input with either no signal or no frame; a closed input without an error stays
    // silent. The info line does not depend on "open", as the second row shows.
    const struct {
        const char* status;
        bool noFrame;
        const char* message;
        const char* info;
    } cases[] = {
        {R"({})", false, "", ""},
        {R"({"open":false,"signal":true,"mode":"1080p25","w":1920,"h":1080})", false, "", "1080p25  ·  1920 x 1080"},
        {R"({"open":true,"signal":false})", false, "No signal", ""},
        {R"({"open":true,"signal":true})", true, "No signal", ""},
        {R"({"open":true,"signal":true,"mode":"1080p25","w":1920,"h":1080,"format":"10-bit YUV"})", false, "",
         "1080p25  ·  1920 x 1080  ·  10-bit YUV"},
        {R"({"open":false,"signal":true,"error":"Input in use"})", false, "Input in use", ""},
    };
    for (const auto& c : cases) {
        const auto status = nlohmann::json::parse(c.status);
        // Decoded as UTF-8 because the separator in the info line is not ASCII.
        EXPECT_EQ(Props::previewMessage(status, c.noFrame), QString::fromUtf8(c.message)) << c.status;
        EXPECT_EQ(Props::infoLine(status), QString::fromUtf8(c.info)) << c.status;
    }
    // A missing name gives a generic one, but a name that is present and empty is shown as empty.
    // A line break in a name turns into a space, so the title stays on one line.
    EXPECT_EQ(Props::titleFor(PJson::object()), "Properties for 'Blackmagic device'");
    EXPECT_EQ(Props::titleFor({{"dlDeviceName", ""}}), "Properties for ''");
    EXPECT_EQ(Props::titleFor({{"dlDeviceName", "Quad\nline two"}}), "Properties for 'Quad line two'");
}

TEST_F(DeckLinkProperties, DropDownsShowWhatTheDeviceOffersWhileTheMapKeepsItsValues)
{
    PJson map = deckLinkDefaults("in0", "DeckLink Quad 1");
    // Six channels do not fit a two-channel card, and colour space 9 matches no entry. The first
    // makes the box fall back to "2ch", the second leaves its box with nothing selected; the map
    // keeps both numbers.
    map["dlChannels"] = 6;
    map["dlColorSpace"] = 9;
    auto d = opened(map);
    EXPECT_EQ(d->box("dlChannels")->count(), 2);
    EXPECT_EQ(d->box("dlChannels")->currentText(), "2ch");
    EXPECT_EQ(d->box("dlMode")->currentText(), "1080p25"); // no detection: no "Auto"
    EXPECT_EQ(d->box("dlVideoConn")->currentText(), "HDMI"); // the device's current one
    EXPECT_EQ(d->box("dlAudioConn")->currentText(), "Embedded"); // current not offered: the first
    EXPECT_EQ(d->box("dlColorSpace")->currentIndex(), -1);
    // Showing a fallback must not write it back. Otherwise merely opening the dialog would lose
    // the 6, which becomes valid again below once a card with eight channels is chosen.
    EXPECT_EQ(d->working()["dlChannels"], 6);
    EXPECT_EQ(d->working()["dlMode"], 0);
    EXPECT_EQ(d->working()["dlVideoConn"], 0);

    // Emitting activated stands for a pick by the user; Qt does not send it when code sets the
    // index.
    emit d->box("dlDevice")->activated(1);
    EXPECT_EQ(d->working()["dlDeviceName"], "DeckLink Mini Recorder");
    // The map still holds mode 0. On a card that detects, this reads "Auto", while on the first
    // card the same 0 showed the first mode.
    EXPECT_EQ(d->box("dlMode")->currentText(), "Auto");
    EXPECT_EQ(d->box("dlChannels")->count(), 7);
    EXPECT_EQ(d->box("dlChannels")->currentText(), "5.1ch");
    EXPECT_EQ(d->box("dlAudioConn")->count(), 0);
    // Seven entries cover up to eight channels, so an entry's index is not its channel count minus
    // one: index 6 stores 8, not 7.
    emit d->box("dlChannels")->activated(6);
    EXPECT_EQ(d->working()["dlChannels"], 8);
    EXPECT_EQ(changes.back()["dlChannels"], 8);
    // Three preview requests in all: one for opening, one for the new device and one for the
    // channel count.
    ASSERT_TRUE(spinUntil([&] { return fake.count("deckLinkPreview") == 3; }, 2000));
    EXPECT_EQ(argText(fake.lastArgs("deckLinkPreview"), "dlDevice"), "in1");
}

TEST_F(DeckLinkProperties, AGoneDeviceMovesToTheFirstAndTheShownChoiceReportsNothing)
{
    PJson map = deckLinkDefaults("unplugged", "Old card");
    // Neither 77 nor 5 is an id that the first card offers. Moving to that card sets both back to
    // 0 instead of carrying them over.
    map["dlMode"] = 77;
    map["dlVideoConn"] = 5;
    auto d = opened(map);
    EXPECT_EQ(d->working()["dlDevice"], "in0");
    EXPECT_EQ(d->working()["dlDeviceName"], "DeckLink Quad 1");
    EXPECT_EQ(d->working()["dlMode"], 0);
    EXPECT_EQ(d->working()["dlVideoConn"], 0);
    ASSERT_TRUE(spinUntil([&] { return fake.count("deckLinkPreview") == 1; }, 2000));
    EXPECT_EQ(argText(fake.lastArgs("deckLinkPreview"), "dlDevice"), "in0");
    // The move to another device is itself reported, once, so the caller's map does not go on
    // naming the missing card.
    ASSERT_EQ(changes.size(), 1u);
    // The map holds 0 while the box shows "1080p25", whose id is 40. Picking the entry already
    // shown counts as no change, so 0 is not replaced by 40 and the preview is not restarted.
    emit d->box("dlMode")->activated(0); // the shown "1080p25"
    EXPECT_EQ(fake.count("deckLinkPreview"), 1);
    emit d->box("dlMode")->activated(1);
    EXPECT_EQ(d->working()["dlMode"], 41);
    EXPECT_TRUE(spinUntil([&] { return fake.count("deckLinkPreview") == 2; }, 2000));
    // One report for the device move and one for mode 41; a report from the pick before it would
    // make three.
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(DeckLinkProperties, DefaultsKeepTheDeviceAndReconfigureAtOnce)
{
    PJson map = deckLinkDefaults("in1", "DeckLink Mini Recorder");
    map["dlMode"] = 50;
    map["dl10Bit"] = true;
    // A key outside the twelve, to show that Defaults replaces the map rather than merging into
    // it.
    map["extra"] = 1;
    auto d = opened(map);
    // The request made on opening has to arrive before the counts are cleared, or it could be
    // taken for the one that Defaults sends.
    ASSERT_TRUE(spinUntil([&] { return fake.count("deckLinkPreview") == 1; }, 2000));
    fake.clear();
    d->defaults();
    EXPECT_EQ(d->working(), deckLinkDefaults("in1", "DeckLink Mini Recorder"));
    ASSERT_TRUE(spinUntil([&] { return fake.count("deckLinkPreview") == 1; }, 2000));
    EXPECT_EQ(argText(fake.lastArgs("deckLinkPreview"), "dl10Bit"), "false");
}

TEST_F(DeckLinkProperties, HostileFramesClearThePictureAndReadNoSignal)
{
    auto d = opened(deckLinkDefaults("in0", "DeckLink Quad 1"));
    // The size check has to hold without overflow. Sides of 0x7FFFFFFF need 2^64 - 2^34 + 4 bytes,
    // too many for a signed 64-bit number. 40000 x 40000 x 4 is 6,400,000,000, which wraps in 32
    // bits. The negative sides carry 64 bytes, the right amount for 4 x 4, so only the sign gives
    // them away. The last row has 63 bytes where 64 are needed.
    const struct {
        const char* what;
        std::vector<std::uint8_t> frame;
    } hostile[] = {
        {"huge sides, 8 bytes", rawFrame(0x7FFFFFFF, 0x7FFFFFFF, 0)},
        {"40000 square, 64 bytes", rawFrame(40000, 40000, 56)},
        {"negative width", rawFrame(-4, 4, 64)},
        {"negative height", rawFrame(4, -4, 64)},
        {"zero sides", rawFrame(0, 0, 64)},
        {"one byte short", rawFrame(4, 4, 63)},
    };
    for (const auto& c : hostile) {
        // A good frame comes first in each round, so that the picture is there to be cleared and
        // an empty one afterwards proves something.
        fake.script("deckLinkPreviewFrame", {Answer::of(rawFrame(4, 4, 64))});
        poll(*d);
        ASSERT_EQ(d->picture().size(), QSize(4, 4)) << c.what;
        EXPECT_EQ(d->message(), "") << c.what;
        fake.script("deckLinkPreviewFrame", {Answer::of(c.frame)});
        poll(*d);
        EXPECT_TRUE(d->picture().isNull()) << c.what;
        EXPECT_EQ(d->message(), "No signal") << c.what;
    }
    // Fewer than 8 bytes, or no frame at all, keep the picture.
    fake.script("deckLinkPreviewFrame", {Answer::of(rawFrame(4, 4, 64))});
    poll(*d);
    fake.script("deckLinkPreviewFrame", {Answer::of(std::vector<std::uint8_t>{1, 2, 3})});
    poll(*d);
    EXPECT_EQ(d->picture().size(), QSize(4, 4));
    // The first pixel of the earlier good frame, in the first bar's colour: the three-byte answer
    // has neither cleared nor overwritten it.
    EXPECT_EQ(d->picture().pixel(0, 0), 0xFF3060C0u);
}

TEST_F(DeckLinkProperties, ASlowFrameKeepsTheNextPollsFromStarting)
{
    auto d = opened(deckLinkDefaults("in0", "DeckLink Quad 1"));
    // The first request stays unanswered until it is released; the second is answered at once.
    fake.script("deckLinkPreviewFrame", {Answer::held(), Answer::of(rawFrame(2, 2, 16))});
    clock.advance(100);
    ASSERT_TRUE(spinUntil([&] { return fake.heldCount() == 1; }, 2000));
    // Time for five more polls passes while the first request is still out. The short spin then
    // lets the event loop deliver any request that was wrongly started, before the count is read.
    clock.advance(500);
    testsupport::spin(20);
    EXPECT_EQ(fake.count("deckLinkPreviewFrame"), 1);
    ASSERT_TRUE(fake.release("deckLinkPreviewFrame", rawFrame(2, 2, 16)));
    ASSERT_TRUE(spinUntil([&] { return !d->picture().isNull(); }, 2000));
    // The release must also lift the block, so the next step of the clock sends a second request.
    poll(*d);
    EXPECT_EQ(fake.count("deckLinkPreviewFrame"), 2);
}

TEST_F(DeckLinkProperties, OkGivesTheMapCancelNothingAndBothStopThePreview)
{
    QWidget window;
    window.resize(900, 900);
    window.show();
    for (const bool pressOk : {true, false}) {
        fake.clear();
        changes.clear();
        // 320 x 180 x 4 is 230,400 bytes, exactly what the header promises, so the picture is
        // accepted.
        fake.script("deckLinkPreviewFrame", {Answer::of(rawFrame(320, 180, 320 * 180 * 4))});
        auto task = showDeckLinkProperties(&window, deckLinkDefaults("in0", "DeckLink Quad 1"),
                                           [this](const PJson& m) { changes.push_back(m); });
        LiveDialog* frame = loadedFrame(window);
        ASSERT_TRUE(frame);
        Props* body = frame->findChild<Props*>();
        EXPECT_EQ(frame->titleText(), "Properties for 'DeckLink Quad 1'");
        EXPECT_TRUE(frame->actions()[1]->isEnabled());
        // Changes the mode before closing, so that OK has something to return and Cancel something
        // to leave out.
        emit body->box("dlMode")->activated(1);
        clock.advance(100);
        ASSERT_TRUE(spinUntil([&] { return !body->picture().isNull(); }, 2000));
        if (pressOk)
            testsupport::saveShot(&window, QStringLiteral("live_decklink_properties_preview"));
        // Action 1 is OK and action 2 is Cancel.
        QTest::mouseClick(frame->actions()[pressOk ? 1 : 2], Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 2000));
        const std::optional<PJson> result = run(std::move(task));
        EXPECT_EQ(result.has_value(), pressOk);
        if (result) {
            EXPECT_EQ((*result)["dlMode"], 41);
        }
        // Holds for Cancel as well: the callback has already reported mode 41 and closing sends no
        // correction. A caller that applies changes live has to restore its own map when the
        // result is empty.
        EXPECT_EQ(changes.back()["dlMode"], 41);
        EXPECT_TRUE(spinUntil([&] { return fake.count("deckLinkPreviewStop") == 1; }, 2000));
        // Closing must end the poll too, not just the engine's preview: five further intervals may
        // not add a single frame request.
        const int polls = fake.count("deckLinkPreviewFrame");
        clock.advance(500);
        EXPECT_EQ(fake.count("deckLinkPreviewFrame"), polls);
    }
}

TEST_F(DeckLinkProperties, NoSignalShowsInTheBlackBox)
{
    // Replaces the healthy status from SetUp before the dialog opens, so no picture precedes the
    // message.
    fake.script("deckLinkPreviewStatus", {Answer::of(R"({"open":true,"signal":false})")});
    QWidget window;
    window.resize(900, 900);
    window.show();
    auto task = showDeckLinkProperties(&window, deckLinkDefaults("in0", "DeckLink Quad 1"));
    LiveDialog* frame = loadedFrame(window);
    ASSERT_TRUE(frame);
    Props* body = frame->findChild<Props*>();
    clock.advance(100);
    ASSERT_TRUE(spinUntil([&] { return body->message() == "No signal"; }, 2000));
    testsupport::saveShot(&window, QStringLiteral("live_decklink_properties_no_signal"));
    // Cancels so that the task finishes while the window it was shown on still exists.
    QTest::mouseClick(frame->actions()[2], Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 2000));
}
