// The channel graphics against the fake live engines: the tickers' and the clock's
// messages, the logo value and its copies, the overlay migration and the stickers, the
// preview-monitor gate and the scene background, and the background panel on screen.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPainter>
#include <QSet>
#include <QToolButton>
#include <QTimeZone>

#include <ctime>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/models/live/elements/channel_graphic_names.h"
#include "app/screens/live_studio/graphics/live_background_panel.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/base/live_graphics_state.h"
#include "app/screens/live_studio/graphics/live_logo_actions.h"
#include "app/screens/live_studio/graphics/live_logo_panel.h"
#include "app/screens/live_studio/graphics/live_overlay_panel.h"
#include "app/screens/live_studio/graphics/live_scene_graphics.h"
#include "app/screens/live_studio/graphics/live_scene_graphics_view.h"
#include "app/screens/live_studio/graphics/live_sticker_inspector.h"
#include "app/screens/live_studio/desk/desk_aspect_box.h"
#include "app/screens/live_studio/desk/desk_monitors.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/desk/studio_preview.h"
#include "app/screens/live_studio/graphics/live_position_card.h"
#include "app/screens/live_studio/graphics/live_scroll_frame_layer.h"
#include "app/screens/live_studio/graphics/live_scroll_frames.h"
#include "app/screens/live_studio/graphics/live_scroll_panel.h"
#include "app/screens/live_studio/graphics/live_stable_copy.h"
#include "app/screens/live_studio/graphics/live_stamp_moment.h"
#include "app/screens/live_studio/graphics/live_stamp_panel.h"
#include "app/screens/live_studio/graphics/live_studio_ads.h"
#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_field.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_range_row.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/live_sticker_panel/live_sticker_panel.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/desk/zq_color_row.h"
#include "app/widgets/desk/zq_panel_body.h"
#include "app/widgets/desk/zq_section.h"
#include "engine_qt/embedding.h"
#include "studio_mode_on_fakes.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/real_input.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using testsupport::run;
using testsupport::waitUntil;
using Answer = testsupport::FakeLiveChannel::Answer;

namespace {

// Returns the map held by a value, or a shared empty map when the value holds another kind. That
// lets nested lookups such as mapOf(at(m, "style")) be chained without a check at each step. The
// result refers into `v`, so a caller that keeps it must copy the map or keep the value alive.
const EncodableMap& mapOf(const EncodableValue& v)
{
    static const EncodableMap empty;
    const auto* m = v.getIf<EncodableMap>();
    return m ? *m : empty;
}

// Looks a key up without inserting it. A missing key gives one shared default value instead of a
// failure, so the miss shows up in the caller's own check: real() and whole() report it as a wrong
// kind, while mapOf() turns it into an empty map.
const EncodableValue& at(const EncodableMap& m, const char* key)
{
    static const EncodableValue none;
    const EncodableValue* v = engine::findValue(m, key);
    return v ? *v : none;
}

// Strict about the wire kind: a number sent as an integer fails here even if its value is right,
// because the receiver tells the kinds apart. The failure names the key and describes what was
// found, and -1 is returned so that the test can go on to its other checks.
double real(const EncodableMap& m, const char* key)
{
    const EncodableValue& v = at(m, key);
    EXPECT_TRUE(v.is<double>()) << key << " is " << engine::describe(v);
    return v.is<double>() ? v.get<double>() : -1;
}

// Accepts both integer widths and widens them to 64 bits, since the width may depend on the value:
// a colour such as 0xFFFFFFFF (4294967295) does not fit a signed 32-bit integer. A double fails
// here, which is how the tests see that positions and bar heights were rounded before sending.
std::int64_t whole(const EncodableMap& m, const char* key)
{
    const EncodableValue& v = at(m, key);
    EXPECT_TRUE(v.is<int32_t>() || v.is<int64_t>()) << key << " is " << engine::describe(v);
    return v.is<int32_t>() || v.is<int64_t>() ? v.longValue() : -1;
}

// Unlike real() and whole(), this records no failure: a missing key or another kind gives an empty
// string. The comparison in the test has to catch it.
QString text(const EncodableMap& m, const char* key)
{
    const EncodableValue& v = at(m, key);
    return v.is<std::string>() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// Parses with exceptions off, so stored text that is no JSON gives a discarded value instead of
// ending the test with a throw. A setting that is not stored at all gives a null Json.
Json storedJson(const std::optional<QString>& value)
{
    return value ? Json::parse(value->toStdString(), nullptr, false) : Json();
}

// Creates the parent folders, writes a plain red picture and returns the path, so that a call can
// stand inside a larger expression. QImage picks the format from the suffix, so the path must end
// in .png to give a PNG. The default 8 × 4 size has a height-to-width ratio of 0.5, which the
// overlay tests expect as the measured aspect.
QString writePng(const QString& path, QSize size = {8, 4})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(path));
    return path;
}

// Runs the real studio screen and its channel graphics over two fake engines: `fake` records what
// Program is sent, `previewFake` what the Preview monitor is sent. A test first prepares a scene
// book and the stored settings, then calls open(), changes something, lets the event loop run and
// reads the recorded calls.
class LiveChannelGraphicsTest : public enginefixtures::StudioModeOnFakes {
protected:
    // Two landscape scenes with the ids "a" and "b", the first one on Program. Tests add hidden
    // layers, positions or stickers to the returned book before open(), because the book is
    // encoded into the project there.
    SceneBook twoScenes()
    {
        SceneBook book;
        book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("Studio")),
                                     LiveScene(QStringLiteral("b"), QStringLiteral("Street"))},
                                    0);
        return book;
    }

    // Creates a project from the book, starts the screen on it and waits until the studio has
    // settled. Settings that the loaders should find at the start must be stored before this call.
    // Both call records are emptied at the end, so counts in a test begin at zero and messages of
    // the start itself do not show in them.
    LiveChannelGraphics& open(SceneBook book)
    {
        // Counted before the screen exists, so that the wait below can compare against the calls
        // of this start.
        const int asked = fake.count("currentMic");
        project = run(LiveProjectService::create(QStringLiteral("Graphics"), book.encode()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, StudioHooks());
        graphics = LiveChannelGraphics::attach(screen.get());
        // Stands in for the font download. With holdFonts false it finishes at once; with true it
        // keeps an apply suspended, which lets a test start a second apply while the first still
        // waits.
        graphics->ensureFont = [this](QString) -> QCoro::Task<void> {
            // The coroutine frame keeps its own share of the flag, so the loop reads valid memory
            // even if the fixture's member goes away while an apply is still suspended.
            const std::shared_ptr<bool> hold = holdFonts;
            while (*hold)
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        };
        // Each font resolves to one fixed path, so no installed font influences the messages. The
        // false tells that the file is not a bold face, which is why a bold ticker or clock is
        // expected to carry fakeBold.
        graphics->fontSource = [](const QString&) { return LiveFontSource{QStringLiteral("file:/fonts/Face.ttf"), false}; };
        EXPECT_TRUE(waitUntil([&] { return screen->opened() && screen->state().previewOn; }));
        waitStudioStarted(asked);
        // Start-up sends its own graphics messages. Without emptying both records here, exact
        // counts such as one setScroll would include them.
        fake.clear();
        previewFake.clear();
        return *graphics;
    }
    // A reference into the live studio state: writing through it edits the scene directly, with no
    // save and no signal. The index is not checked, and the reference must not be kept over a
    // change of the scene list.
    LiveScene& scene(int i) { return st().scenes().scenes[std::size_t(i)]; }
    // Returns a copy of the newest arguments of that method, so the result stays valid after
    // clear() or after further calls are recorded.
    EncodableMap last(testsupport::FakeLiveChannel& channel, const char* method)
    {
        return mapOf(channel.lastArgs(method));
    }
    // Runs the loaders again over the settings as stored now.
    void reload()
    {
        run(graphics->loadScroll());
        run(graphics->loadStamp());
        run(graphics->loadSavedLogo());
    }
    // Set by open() and null before it. Tests normally use the reference that open() returns.
    LiveChannelGraphics* graphics = nullptr;
    // Turned on by a test to make font waits hang and off again to let them finish. It is shared
    // with the waiting coroutines rather than owned by the fixture alone.
    std::shared_ptr<bool> holdFonts = std::make_shared<bool>(false);
};

} // namespace

// ---- Names ----

TEST(ChannelGraphicNames, EachGraphicHasItsNamePerMap)
{
    // One graphic goes by different keys in different maps: the clock is "clock" among the
    // presets, "time" among the hidden layers and "stamp" among the scene positions. Looking in
    // one map with the key of another would quietly find nothing, so code has to go through these
    // name records.
    const ChannelGraphicNames& clock = channelGraphicNames(ChannelGraphic::clock);
    EXPECT_EQ(clock.presetKey, "clock");
    EXPECT_EQ(clock.hiddenLayer, "time");
    EXPECT_EQ(clock.layerPosKey, "stamp");
    // Both tickers are sent with the same method, so their remembered messages need the index in
    // the key; otherwise the second ticker would overwrite the first. The logo exists once and
    // uses the bare method name.
    EXPECT_EQ(tickerGraphicNames(0).rememberedKey("setScroll"), "setScroll#0");
    EXPECT_EQ(tickerGraphicNames(1).presetKey, "scroll1");
    // The second ticker counts from zero among the presets (scroll1) but from one among the hidden
    // layers (scroll2).
    EXPECT_EQ(tickerGraphicNames(1).hiddenLayer, "scroll2");
    EXPECT_EQ(channelGraphicNames(ChannelGraphic::logo).rememberedKey("updateLogo"), "updateLogo");
    EXPECT_EQ(channelGraphicByPresetKey("scroll0"), &tickerGraphicNames(0));
    EXPECT_EQ(channelGraphicByPresetKey("nope"), nullptr);
}

// ---- Scroll tickers ----

TEST_F(LiveChannelGraphicsTest, TickersReachTheEngineAsTheirMapsSay)
{
    LiveChannelGraphics& g = open(twoScenes());
    // One case: the stored ticker map and the position go in, and the last three numbers are what
    // the message must hold. The position is passed beside the map because a scene can have its
    // own.
    struct Row {
        const char* what;
        Json map;
        double posY;
        int barH;
        double stripHeight;
        int sentPosY;
    };
    // The height goes out twice. stripHeight in the style keeps the fraction (47.5), while barH is
    // the rounded whole number (48). Positions are rounded as well: 12.5 becomes 13 and 2.4
    // becomes 2. A height of the wrong kind falls back to 48 and does not spoil the other keys.
    const Row rows[] = {
        {"a text only", Json{{"text", "Breaking"}}, 0, 48, 48.0, 0},
        {"a half position rounds away from zero", Json{{"text", "Breaking"}}, 12.5, 48, 48.0, 13},
        {"a half height", Json{{"text", "Breaking"}, {"height", 47.5}}, 0, 48, 47.5, 0},
        {"a height held as text counts as absent", Json{{"text", "Breaking"}, {"height", "tall"}}, 2.4, 48, 48.0, 2},
    };
    for (const Row& r : rows) {
        fake.clear();
        // Ticker 1 is used on purpose: an index that was lost or left at zero would show in the
        // idx check.
        run(g.applyScrollMap(1, r.map, r.posY));
        ASSERT_EQ(fake.count("setScroll"), 1) << r.what;
        const EncodableMap a = last(fake, "setScroll");
        const EncodableMap style = mapOf(at(a, "style"));
        EXPECT_EQ(whole(a, "idx"), 1) << r.what;
        EXPECT_EQ(text(a, "text"), "Breaking") << r.what;
        EXPECT_EQ(real(style, "fontSize"), 22.0) << r.what;
        // The map names no colour, size or speed, so this and the neighbouring checks pin the
        // defaults: white text at size 22 on a red bar, moving at speed 100.
        EXPECT_EQ(whole(style, "color"), 0xFFFFFFFF) << r.what;
        EXPECT_EQ(real(style, "stripHeight"), r.stripHeight) << r.what;
        EXPECT_EQ(at(style, "italic"), EncodableValue(false));
        EXPECT_EQ(at(style, "fakeBold"), EncodableValue(true)) << "bold on, a regular face";
        EXPECT_EQ(text(style, "fontPath"), "file:/fonts/Face.ttf");
        EXPECT_EQ(text(style, "imagePath"), "");
        EXPECT_EQ(text(style, "imagePosition"), "start");
        EXPECT_EQ(whole(a, "bgColor"), 0xFFF50000) << r.what;
        EXPECT_EQ(whole(a, "barH"), r.barH) << r.what;
        EXPECT_EQ(whole(a, "posY"), r.sentPosY) << r.what;
        EXPECT_EQ(real(a, "speed"), 100.0) << r.what;
        EXPECT_EQ(whole(a, "gapL"), 0);
        EXPECT_EQ(whole(a, "gapR"), 0);
    }

    fake.clear();
    // Text of blanks and line breaks alone counts as no text, so the apply becomes a removal. The
    // height of 60 and the position of 30 given here must not leak into it: the text is null, the
    // style is empty and the numbers are zero.
    run(g.applyScrollMap(0, Json{{"text", "  \n "}, {"height", 60}}, 30));
    const EncodableMap removal = last(fake, "setScroll");
    EXPECT_TRUE(at(removal, "text").isNull());
    EXPECT_TRUE(mapOf(at(removal, "style")).empty());
    for (const char* key : {"bgColor", "barH", "posY", "gapL", "gapR"})
        EXPECT_EQ(whole(removal, key), 0) << key;
    EXPECT_EQ(real(removal, "speed"), 0.0);
    EXPECT_EQ(at(removal, "ltr"), EncodableValue(false));
}

TEST_F(LiveChannelGraphicsTest, AClearDuringAFontWaitLeavesTheTickerRemoved)
{
    LiveChannelGraphics& g = open(twoScenes());
    *holdFonts = true;
    // The task starts running as soon as it is created and stops inside the held font wait, before
    // it has sent anything.
    auto waiting = g.applyScrollMap(0, Json{{"text", "Old words"}}, 0);
    // A removal needs no font, so it completes while the flag is still held. It is now the newer
    // of the two applies for this ticker.
    run(g.applyScrollMap(0, Json{{"text", ""}}, 0));
    *holdFonts = false;
    // Lets the older apply finish. It has to notice that a newer one came after it and stay
    // silent; otherwise "Old words" would come back on air after the user had cleared them, and
    // the count below would be 2.
    run(std::move(waiting));
    ASSERT_EQ(fake.count("setScroll"), 1);
    EXPECT_TRUE(at(last(fake, "setScroll"), "text").isNull()) << "the older apply sent nothing";
}

TEST(LiveTickerRules, DirectionSaysWhetherTheTextMovesRight)
{
    // The setting names the way the text travels, not only its script. With "auto" one Hebrew or
    // Arabic letter is enough, even after Latin words, to make the text move right. In these cases
    // "rtl" moves left whatever the script is, and an unknown word with Latin text moves left too.
    struct Row {
        const char* dir;
        const char* text;
        bool right;
    };
    const Row rows[] = {
        {"auto", "Latin words", false},  {"auto", "news \u05D0", true},   {"auto", "\u0627\u0644\u0623\u062E", true},
        {"ltr", "\u05D0\u05D1", true},   {"rtl", "Latin words", false}, {"rtl", "\u05D0", false},
        {"sideways", "Latin", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(LiveChannelGraphics::rtlFor(r.dir, QString::fromUtf8(r.text)), r.right) << r.dir << " " << r.text;
}

TEST(LiveTickerRules, StoredValuesReadAsTheirKindsAllow)
{
    // Only a real JSON true switches the option on. The text "true", the number 1 and a null count
    // as off, so a value stored with the wrong kind cannot turn on separate positions per scene.
    const struct {
        Json perScene;
        bool on;
    } rows[] = {{Json("true"), false}, {Json(1), false}, {Json(true), true}, {Json(), false}};
    for (const auto& r : rows)
        EXPECT_EQ(LiveTickerFields::fromMap(Json{{"perScene", r.perScene}}).perScene, r.on) << r.perScene.dump();
    // The highest position is the output height less the bar height: 720 - 48 = 672. For bars as
    // tall as the picture the result is held at 1, so 720 - 720 = 0 and 720 - 719.5 = 0.5 both
    // give 1 and the range keeps some width.
    EXPECT_EQ(tickerMaxPosY(720, 48), 672);
    EXPECT_EQ(tickerMaxPosY(720, 720), 1);
    EXPECT_EQ(tickerMaxPosY(720, 719.5), 1);
    // Valid JSON that is no object is treated like broken text: both give an empty map, and so a
    // ticker with its defaults.
    EXPECT_TRUE(decodeTickerText(QStringLiteral("[1,2]")).empty());
    EXPECT_TRUE(decodeTickerText(QStringLiteral("{bad")).empty());
    // Each key is judged on its own: the unusable size falls back to 22 while the valid false for
    // bold is kept. Reading the fields also looks at the disk, because an image path is dropped
    // when no such file exists.
    const LiveTickerFields typed = LiveTickerFields::fromMap(Json{{"fontSize", "big"}, {"bold", false}, {"img", "/no/such.png"}});
    EXPECT_EQ(typed.fontSize, 22);
    EXPECT_FALSE(typed.bold);
    EXPECT_FALSE(typed.img) << "a picture that is gone is dropped";
}

TEST_F(LiveChannelGraphicsTest, SavingWithTheScenesOwnPositionKeepsTheGlobalOne)
{
    SceneBook book = twoScenes();
    // The program scene has its own position of 200 while the setting stored below holds the
    // global 40. The two must stay apart through loading, editing and saving.
    book.landscape.scenes[0].layerPos["scroll"] = Json{{"posY", 200.0}};
    run(SettingsService::setLiveScroll(QStringLiteral(R"({"text":"Hello","posY":40})")));
    LiveChannelGraphics& g = open(book);
    EXPECT_EQ(g.scrollGlobalPosY, 40);
    EXPECT_EQ(g.scrollPosY, 200) << "applied from the program scene";
    // scrollPosY is the position in use. Since the program scene has its own entry, saving has to
    // write 300 there and put the untouched global 40 back into the setting. Writing 300 into the
    // setting would move the ticker in the scenes that follow the global position.
    g.scrollPosY = 300;
    g.saveScroll();
    // saveScroll() is not awaited, so the event loop runs for a moment before the stored value is
    // read.
    testsupport::spin(20);
    EXPECT_EQ(scene(0).layerPos["scroll"]["posY"], 300.0);
    const Json stored = storedJson(run(SettingsService::getLiveScroll()));
    EXPECT_EQ(stored["posY"], 40.0);
    EXPECT_EQ(stored["text"], "Hello");
    // The key is written only while the option is on, so its absence means off.
    EXPECT_FALSE(stored.contains("perScene"));

    // A scene taller than the output: the highest position is 1.
    g.scrollFields.height = 720;
    // A height of 720 on a 720-line picture leaves 0, which is raised to 1.
    EXPECT_EQ(g.scrollMaxPosY(), 1);
}

// ---- Clock ----

// The clock's style reached the engine, and its visibility too when one is sent: the
// visibility follows the style's answer, which a loaded machine gives late.
template <typename Fake>
bool stampSent(const Fake& fake, bool withVisibility)
{
    // Waits for at least one message, not for an exact number. Callers let the loop run a little
    // longer and then check the exact count, so that a second, unwanted message is caught as well.
    // The result is false if the wait runs out.
    return testsupport::waitUntil([&] {
        return fake.count("setStamp") >= 1 && (!withVisibility || fake.count("setStampVisible") >= 1);
    });
}

TEST_F(LiveChannelGraphicsTest, TheClockGoesOutAsItsSwitchesSay)
{
    SceneBook book = twoScenes();
    // The second scene hides the clock through its layer name "time". The last case below reaches
    // it by making that scene the program one.
    book.landscape.scenes[1].hiddenLayers = {QStringLiteral("time")};
    LiveChannelGraphics& g = open(book);
    // `shown` has three states: true or false is the value the visibility message must carry, and
    // an empty value means that no such message may be sent at all.
    struct Row {
        const char* what;
        bool on;
        bool visible;
        int program;
        bool styleSent;
        std::optional<bool> shown;
    };
    // Off and hidden are different things for the engine. Off clears the clock with a null style
    // and sends no visibility. Hidden, by its own switch or by the scene, still sends the full
    // style followed by a false visibility, so the clock can reappear without being set up again.
    const Row rows[] = {
        {"a fresh studio", true, true, 0, true, true},
        {"off: a null style and nothing else", false, true, 0, false, std::nullopt},
        {"hidden by its switch", true, false, 0, true, false},
        {"a scene hiding the time", true, true, 1, true, false},
    };
    for (const Row& r : rows) {
        g.stamp.on = r.on;
        g.stamp.visible = r.visible;
        // The program scene is changed directly in the state, without the steps a real switch
        // would take. Only the applyStamp() below may therefore send anything.
        st().scenes().active = r.program;
        fake.clear();
        g.applyStamp();
        EXPECT_TRUE(stampSent(fake, r.shown.has_value())) << r.what;
        // The wait above returns at the first match. This pause gives a surplus message the time
        // to arrive before the exact counts.
        testsupport::spin(20);
        ASSERT_EQ(fake.count("setStamp"), 1) << r.what;
        const EncodableValue style = at(last(fake, "setStamp"), "style");
        EXPECT_EQ(!style.isNull(), r.styleSent) << r.what;
        EXPECT_EQ(fake.count("setStampVisible"), r.shown ? 1 : 0) << r.what;
        if (r.shown) {
            EXPECT_EQ(at(last(fake, "setStampVisible"), "visible"), EncodableValue(*r.shown)) << r.what;
        }
        // True only for the first case, where nothing has been changed; it pins the clock's
        // defaults once instead of repeating them.
        if (r.styleSent && r.program == 0 && r.visible) {
            const EncodableMap& s = mapOf(style);
            EXPECT_EQ(real(s, "fontSize"), 28.0);
            EXPECT_EQ(whole(s, "textColor"), 0xFFFFFFFF);
            EXPECT_EQ(whole(s, "rectColor"), 0x80000000);
            EXPECT_EQ(text(s, "type"), "time");
            EXPECT_EQ(text(s, "timeFormat"), "hh:mm a");
            EXPECT_EQ(text(s, "dateFormat"), "dd/MM/yyyy");
            EXPECT_EQ(at(s, "fakeBold"), EncodableValue(true));
            EXPECT_EQ(real(s, "posX"), 0.0);
            EXPECT_EQ(real(s, "posY"), 1.0);
            // While the clock runs live, no fixed moment is sent and the field stays 0. The test
            // of the set moment covers the other case.
            EXPECT_EQ(whole(s, "baseEpochMs"), 0);
            EXPECT_EQ(real(s, "alternateSec"), 3.0);
        }
    }
    // Only the newest of two overlapping applies sends.
    g.stamp.on = true;
    // Back to the first scene, because the last case left the program on the one that hides the
    // time.
    st().scenes().active = 0;
    *holdFonts = true;
    fake.clear();
    // This apply has the clock on and stops in the font wait. The one two steps later has it off,
    // needs no font and sends its null style at once. When the flag is released the first must
    // give up; otherwise the clock would reappear after being switched off.
    g.applyStamp();
    g.stamp.on = false;
    g.applyStamp();
    *holdFonts = false;
    testsupport::spin(30);
    ASSERT_EQ(fake.count("setStamp"), 1) << "the stale apply stays silent after the off send";
    EXPECT_TRUE(at(last(fake, "setStamp"), "style").isNull());
}

// The canvas lists the channel graphics from the studio state: what the loaders read and
// the panels change reaches it.
TEST_F(LiveChannelGraphicsTest, TheStudioStateCarriesTheGraphicsForTheCanvas)
{
    // Stored before open(), so the values travel the whole way: setting, loader, fields of the
    // graphics and then the studio state that the canvas reads.
    run(SettingsService::setLiveScroll(QStringLiteral(R"({"text":"Hello","posY":40,"height":60,"gapL":12})")));
    run(SettingsService::setLiveScroll2(QStringLiteral(R"({"text":"Two","visible":false})")));
    run(SettingsService::setLiveStamp(QStringLiteral(R"({"on":true,"visible":true,"posX":0.25,"posY":0.75,"size":40})")));
    LiveChannelGraphics& g = open(twoScenes());
    reload();
    // The state is filled after the loaders have read their settings, so the test waits for the
    // stored size of 40, which differs from the default of 28, before it reads the rest.
    ASSERT_TRUE(waitUntil([&] { return st().graphics.stampSize == 40; }));
    const LiveGraphicsState& gs = st().graphics;
    EXPECT_TRUE(livePresetMasterOn(st(), QStringLiteral("clock")));
    EXPECT_EQ(gs.stampGlobalX, 0.25);
    EXPECT_EQ(gs.stampGlobalY, 0.75);
    // The first ticker's setting has no visible key, which counts as shown. The second one stores
    // false, so its master is off although it has text.
    EXPECT_TRUE(gs.tickers[0].visible);
    EXPECT_EQ(gs.tickers[0].barH, 60);
    EXPECT_EQ(gs.tickers[0].gapL, 12);
    EXPECT_EQ(gs.tickers[0].posY, 40);
    EXPECT_FALSE(livePresetMasterOn(st(), QStringLiteral("scroll1")));
    EXPECT_FALSE(livePresetReady(st(), QStringLiteral("logo"))) << "no logo file";

    // The change has to reach the studio state within saveStamp() itself: the checks follow
    // without letting the event loop run.
    g.stamp.on = false;
    g.saveStamp();
    EXPECT_FALSE(st().graphics.stampOn);
    EXPECT_FALSE(livePresetMasterOn(st(), QStringLiteral("clock")));
}

TEST_F(LiveChannelGraphicsTest, AWrongTypedClockValueLoadsEveryOtherKey)
{
    // Three values have the wrong kind: size, posY and perScene. Each must fall back alone, to 28,
    // 1.0 and off, while type, colour, posX and the set moment are taken as stored.
    run(SettingsService::setLiveStamp(QStringLiteral(
        R"({"on":true,"type":"date","size":"big","color":255,"posX":0.25,"posY":"low","perScene":"true","customEpochMs":1700000000000,"live":false})")));
    LiveChannelGraphics& g = open(twoScenes());
    EXPECT_EQ(g.stamp.size, 28) << "the wrong kind counts as absent";
    EXPECT_EQ(g.stamp.type, "date");
    EXPECT_EQ(g.stamp.color, 255);
    EXPECT_EQ(g.stamp.posX, 0.25);
    EXPECT_EQ(g.stamp.posY, 1.0);
    EXPECT_FALSE(g.stamp.perScene);
    // No scene has its own clock position here, so the applied position is the global one just
    // loaded.
    EXPECT_EQ(g.stampAppliedX, 0.25);
    EXPECT_EQ(g.stamp.customEpochMs, 1700000000000);

    // Text that is no JSON object leaves the clock as it is.
    run(SettingsService::setLiveStamp(QStringLiteral("[1]")));
    // The date type comes from the setting read at the start. A loader that reset the fields
    // before looking at the text would lose it here.
    run(g.loadStamp());
    EXPECT_EQ(g.stamp.type, "date");

    // The saved object: keys in order, the global position, perScene only when on.
    g.saveStamp();
    testsupport::spin(20);
    const Json saved = storedJson(run(SettingsService::getLiveStamp()));
    // Collects the keys in the order they have in the saved object, so the comparison fixes the
    // order as well as the set. A new clock field has to be added to the expected list at the
    // place where it is written.
    std::vector<std::string> keys;
    for (auto it = saved.begin(); it != saved.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"on", "visible", "type", "customText", "dateFormat", "timeFormat", "live",
                                              "customEpochMs", "rect", "color", "font", "size", "bold", "posX", "posY",
                                              "altSec"}));
}

TEST(LiveStampRules, TheClockBoxFollowsItsLines)
{
    // Replaces real font metrics, so the expected sizes do not depend on installed fonts: a line
    // is as wide as its number of characters times the font size.
    const auto oneEmPerChar = [](const QString& line, const QString&, double px, bool) { return line.size() * px; };
    LiveStampSettings s;
    s.type = QStringLiteral("custom");
    // No words: nothing measured, 0.8 of the font size, at least 24.
    EXPECT_EQ(s.boxOn(1280, 720, 720, oneEmPerChar), QSizeF(24, 49));
    // A size of 60 gives 0.8 × 60 = 48, above the minimum of 24. The case before it, at the
    // default size of 28, gives 22.4 and is raised to 24.
    s.size = 60;
    EXPECT_EQ(s.boxOn(1280, 720, 720, oneEmPerChar).width(), 48);
    s.type = QStringLiteral("both");
    s.timeFormat = QStringLiteral("no such pattern");   // measures "04:30 PM"
    // The widest line decides. At size 10 the date dd/MM/yyyy has ten characters and is 100 wide,
    // the time "04:30 PM" has eight and is 80, so the box is 100 plus 8 of margin.
    s.size = 10;
    EXPECT_EQ(s.boxOn(1280, 720, 720, oneEmPerChar), QSizeF(10 * 10 + 8, 18));
    // A canvas too small for the bounds: 24 wide and 18 high.
    EXPECT_EQ(s.boxOn(10, 10, 720, oneEmPerChar), QSizeF(24, 18));
}

// ---- Logo, overlays, stickers ----

TEST_F(LiveChannelGraphicsTest, BothLogoFormsComeBackInTheObjectForm)
{
    // The pictures must exist on disk, since loading drops overlays whose file is missing. The
    // second is 10 × 5, so that its measured aspect is 0.5.
    const QString one = writePng(home.path("pics/one.png"));
    const QString two = writePng(home.path("pics/two.png"), {10, 5});
    const QString logoFile = writePng(home.path("pics/logo.png"));
    // The older form lists the overlays as plain paths and keeps one position and zoom for them
    // beside the list (ocx, ozoom). The newer form holds an object with its own values for each
    // overlay.
    const Json older{{"path", logoFile.toStdString()},
                     {"cx", 0.5},
                     {"overlays", Json::array({one.toStdString(), two.toStdString(), "/gone.png", 7})},
                     {"overlayPath", two.toStdString()},
                     {"ocx", 0.3},
                     {"ozoom", 2.0}};
    run(SettingsService::setLiveLogo(QString::fromStdString(older.dump())));
    LiveChannelGraphics& g = open(twoScenes());
    ASSERT_EQ(g.logo.overlays.size(), 2u) << "a missing file and a number are skipped";
    // The shared ocx has to be handed to the overlays themselves. The saved list below shows the
    // same 0.3 on the first one, which was not the active overlay.
    EXPECT_EQ(g.logo.overlays[1].cx, 0.3);
    EXPECT_EQ(g.logo.overlayZoom, 2.0);
    // The aspect is not part of the older form. It is read from the picture after loading, 5 / 10
    // = 0.5, which is why the test waits for it before saving.
    EXPECT_TRUE(waitUntil([&] { return g.logo.overlayAspect == 0.5; })) << "measured from the picture's header";
    EXPECT_EQ(g.logo.logoGlobalPos.cx, 0.5);
    // Only cx was stored, so cy comes from its default of 0.12.
    EXPECT_EQ(g.logo.logoGlobalPos.cy, 0.12);

    run(g.saveLogo());
    const Json saved = storedJson(run(SettingsService::getLiveLogo()));
    // After one save the shared keys are gone and their values stand in the overlay objects, so
    // the next load cannot apply them a second time.
    EXPECT_FALSE(saved.contains("ocx"));
    EXPECT_FALSE(saved.contains("perScene"));
    ASSERT_TRUE(saved["overlays"].is_array());
    EXPECT_EQ(saved["overlays"][0]["cx"], 0.3);
    EXPECT_EQ(saved["overlays"][1]["aspect"], 0.5);
    EXPECT_EQ(saved["overlayPath"], two.toStdString());

    // The object form reads back to the same value.
    run(g.loadSavedLogo());
    run(g.saveLogo());
    // A load followed by a save must change nothing. If a value were rounded, moved or dropped on
    // the way, the stored setting would drift a little at every start.
    EXPECT_EQ(storedJson(run(SettingsService::getLiveLogo())), saved);
}

TEST_F(LiveChannelGraphicsTest, TheLogoValueIsRemovedOnlyWhenNothingIsLeft)
{
    const QString one = writePng(home.path("pics/one.png"));
    // A bad colour: the overlays stay and the next save writes them.
    run(SettingsService::setLiveLogo(QString::fromStdString(
        Json{{"path", one.toStdString()}, {"color", "green"}, {"overlays", Json::array({Json{{"path", one.toStdString()}}})}}
            .dump())));
    LiveChannelGraphics& g = open(twoScenes());
    // "green" is text where a number is expected, so the key colour falls back to opaque green.
    // The failure must stay with this one key: giving up the whole value would lose the overlays
    // at the next save.
    EXPECT_EQ(g.logo.logoKeyColor, 0xFF00FF00);
    ASSERT_EQ(g.logo.overlays.size(), 1u);
    run(g.saveLogo());
    EXPECT_EQ(storedJson(run(SettingsService::getLiveLogo()))["overlays"].size(), 1u);

    // Neither a logo nor an overlay: the value goes.
    g.logo.logoPath.reset();
    g.logo.overlays.clear();
    // The true marks a change of files made by the user. With no logo and no overlay left, the
    // setting is removed instead of being written as an empty object.
    run(g.saveLogo(true));
    EXPECT_FALSE(run(SettingsService::getLiveLogo()));

    // A value that is no JSON object stays until the user changes the files.
    run(SettingsService::setLiveLogo(QStringLiteral("not json")));
    run(g.loadSavedLogo());
    // An ordinary save after an unreadable value would replace it with an empty state, so it has
    // to leave the text alone. Only the save with true, which stands for the user's own decision,
    // may remove it.
    run(g.saveLogo());
    EXPECT_EQ(run(SettingsService::getLiveLogo()), QStringLiteral("not json"));
    run(g.saveLogo(true));
    EXPECT_FALSE(run(SettingsService::getLiveLogo()));
}

TEST_F(LiveChannelGraphicsTest, StableCopiesStayInsideTheFilesFolder)
{
    const QString files = AppDirs::files();
    struct Row {
        QString source;
        QString name;
    };
    // Three ways of reading a suffix. A name without a dot gives none; the dot in the folder a.b
    // must not be mistaken for one; and "P-N_G" is reduced to its letters in lower case, which
    // gives ".png". So no odd character of the picked name reaches the path of the copy.
    const Row rows[] = {
        {home.path("pics/logo"), QStringLiteral("live_logo")},
        {home.path("pics/a.b/logo"), QStringLiteral("live_logo")},
        {home.path("pics/Pic.P-N_G"), QStringLiteral("live_logo.png")},
    };
    for (const Row& r : rows) {
        // The picture is written under a .png name first, because QImage chooses its format by the
        // suffix and the wanted names have none or an odd one. It is then copied to the real
        // source name. QFile::copy() refuses to overwrite, hence the remove in between.
        writePng(r.source + ".tmp.png");
        QFile::remove(r.source);
        QFile::copy(r.source + ".tmp.png", r.source);
        const QString copy = run(LiveStableCopy::stableLogo(r.source));
        EXPECT_EQ(copy, QDir(files).filePath(r.name)) << r.source.toStdString();
        // The returned path alone proves little, since a failed copy also returns a path. The file
        // has to be there.
        EXPECT_TRUE(QFileInfo(copy).isFile());
        // The copy picked again is the copy itself, left whole.
        EXPECT_EQ(run(LiveStableCopy::stableLogo(copy)), copy);
        // Picking the stable copy again makes source and target the same file. Replacing the
        // target first would destroy the only copy, so the size is checked after the second call.
        EXPECT_GT(QFileInfo(copy).size(), 0);
    }
    // The suffix .PNG comes back as .png, and the name gets the ovl_ prefix. Overlays do not share
    // one fixed name as the logo does, because several can exist side by side.
    const QString overlay = run(LiveStableCopy::stableOverlay(writePng(home.path("pics/o.PNG"))));
    EXPECT_TRUE(overlay.startsWith(QDir(files).filePath("live_overlays/ovl_")));
    EXPECT_TRUE(overlay.endsWith(".png"));
    const QString background = run(LiveStableCopy::stableBackground(writePng(home.path("pics/b.png"))));
    EXPECT_TRUE(background.startsWith(QDir(files).filePath("live_bg/bg_")));
    // A failed copy keeps the picked path.
    EXPECT_EQ(run(LiveStableCopy::stableBackground(home.path("pics/missing.png"))), home.path("pics/missing.png"));
    // Unfinished copies have hidden names that end in "part". After a failed copy none may be left
    // in the folder.
    EXPECT_TRUE(QDir(QDir(files).filePath("live_bg")).entryList({".*part"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(LiveChannelGraphicsTest, TheOverlayFoldsIntoStickersOnce)
{
    const QString ovl = writePng(home.path("pics/ovl.png"));
    SceneBook book = twoScenes();
    // A portrait list is added, because the fold has to reach both orientations and not just the
    // one on screen.
    book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Tall"))}, 0);
    book.landscape.scenes[1].presetOff = {QStringLiteral("overlay")};
    // The position 1.4 and the scale 0.01 lie outside the sticker's range on purpose; the stickers
    // are expected with 1.0 and 0.02.
    run(SettingsService::setLiveLogo(QString::fromStdString(
        Json{{"overlays", Json::array({Json{{"path", ovl.toStdString()}, {"cx", 1.4}, {"scale", 0.01}}})},
             {"overlayPath", ovl.toStdString()}}
            .dump())));
    LiveChannelGraphics& g = open(book);
    const auto count = [&](const LiveScenes& l, std::size_t i) { return l.scenes[i].stickers.size(); };
    // The fold has already run as part of opening the studio; the test does not call it before
    // this point.
    EXPECT_EQ(count(st().book.landscape, 0), 1u);
    EXPECT_EQ(count(st().book.landscape, 1), 0u) << "the scene that hid the overlay";
    ASSERT_EQ(count(st().book.portrait, 0), 1u);
    const StickerItem& s = st().book.portrait.scenes[0].stickers[0];
    EXPECT_EQ(s.type, "image");
    EXPECT_EQ(s.imagePath, ovl);
    EXPECT_TRUE(s.id.startsWith("ovl"));
    EXPECT_EQ(s.posX, 1.0);
    EXPECT_EQ(s.scale, 0.02);
    // Afterwards each scene lists the overlay as off, including the one that had it off before and
    // got no sticker. This keeps the old overlay from being drawn beside its sticker and marks the
    // scene as done for the next run.
    for (const LiveScenes* l : {&st().book.landscape, &st().book.portrait})
        for (const LiveScene& sc : l->scenes)
            EXPECT_EQ(sc.presetOff.count("overlay"), 1);

    const SceneBook before = st().book;
    // A second run finds the overlay off in the scenes and adds nothing. Without that mark every
    // start of the studio would add one more sticker.
    g.pcFoldOverlayIntoStickers();
    EXPECT_TRUE(st().book.landscape.scenes == before.landscape.scenes);
    EXPECT_TRUE(st().book.portrait.scenes == before.portrait.scenes);
}

TEST_F(LiveChannelGraphicsTest, StickersGoWithTheirPicturesAndTheSceneKey)
{
    const QString pic = writePng(home.path("pics/s.png"));
    SceneBook book = twoScenes();
    // The three stickers are copies of this one, so they differ only in what is set afterwards:
    // the second has a missing file, the third another display mode. All share the delay of 2.5 s
    // and the stay of 1.0005 s.
    StickerItem looping;
    looping.type = QStringLiteral("image");
    looping.imagePath = pic;
    looping.displayMode = QStringLiteral("loop");
    looping.inDelay = 2.5;
    looping.stayTime = 1.0005;
    StickerItem gone = looping;
    gone.imagePath = home.path("pics/gone.png");
    StickerItem once = looping;
    once.displayMode = QStringLiteral("once");
    book.landscape.scenes[0].stickers = {looping, gone, once};
    LiveChannelGraphics& g = open(book);
    g.pushStickers();
    testsupport::spin(20);
    const EncodableMap a = last(fake, "setStickers");
    // The key ties the list to the project and to the program scene "a", so lists of different
    // scenes can be told apart.
    EXPECT_EQ(text(a, "scene"), project.id + "|false|a|0");
    const Json list = Json::parse(text(a, "json").toStdString());
    ASSERT_EQ(list.size(), 2u) << "the sticker whose file is gone is left out";
    // Times go out as whole milliseconds: a stay of 1.0005 s is 1000.5 ms and is rounded to 1001.
    // The delay depends on the mode. The looping sticker starts without one, while the sticker
    // shown once keeps its 2.5 s as 2500.
    EXPECT_EQ(list[0]["delayMs"], 0);
    EXPECT_EQ(list[0]["loop"], true);
    EXPECT_EQ(list[0]["stayMs"], 1001);
    EXPECT_EQ(list[1]["delayMs"], 2500);
    EXPECT_EQ(list[1]["once"], true);
    // The missing picture is left out of the message alone. Dropping it from the scene as well
    // would lose the user's sticker when a drive is only absent for a while.
    EXPECT_EQ(scene(0).stickers.size(), 3u) << "the scene keeps it";
}

TEST_F(LiveChannelGraphicsTest, ANewProgramSceneMovesTheGraphicsToItsOwnPlaces)
{
    SceneBook book = twoScenes();
    // The second scene has a complete place for the logo, half of one for the clock and an
    // impossible one for the ticker. The checks below show how each is completed or limited.
    book.landscape.scenes[1].layerPos["logo"] = Json{{"cx", 0.2}, {"cy", 0.3}, {"scale", 0.1}};
    book.landscape.scenes[1].layerPos["stamp"] = Json{{"x", 0.5}};
    book.landscape.scenes[1].layerPos["scroll"] = Json{{"posY", 5000.0}};
    LiveChannelGraphics& g = open(book);
    // With false the positions are sent only when the program scene has changed since the last
    // time.
    g.applyLayerPositions(false);
    testsupport::spin(20);
    EXPECT_EQ(fake.count("updateLogo"), 0) << "the same program scene: nothing to move";
    st().scenes().active = 1;
    g.applyLayerPositions(false);
    testsupport::spin(20);
    const EncodableMap logo = last(fake, "updateLogo");
    EXPECT_EQ(real(logo, "cx"), 0.2);
    EXPECT_EQ(real(logo, "scale"), 0.1);
    const EncodableMap style = mapOf(at(last(fake, "setStamp"), "style"));
    EXPECT_EQ(real(style, "posX"), 0.5);
    EXPECT_EQ(real(style, "posY"), 1.0) << "the missing coordinate is the global one";
    // The stored 5000 is limited to 720 - 48 = 672, so a position saved for another size cannot
    // push the bar out of the picture.
    EXPECT_EQ(whole(last(fake, "updateScroll"), "posY"), 672) << "clamped to the highest position";
    // A scene's own place is applied without being written into the global one. Otherwise the
    // scenes that have no entry of their own would move along with it.
    EXPECT_EQ(g.logo.logoGlobalPos.cx, 0.85) << "the global place stays";
}

// ---- Preview-monitor gate ----

TEST(LivePvGate, MessagesReachThePreviewAsItsSceneSays)
{
    const EncodableMap logo{{EncodableValue("cx"), EncodableValue(0.9)}, {EncodableValue("cy"), EncodableValue(0.1)},
                            {EncodableValue("scale"), EncodableValue(0.2)}};
    // The clock's position lies one level down, inside "style", while logo and ticker carry theirs
    // at the top of the message. The gate has to treat them differently.
    const EncodableMap stamp{{EncodableValue("style"), EncodableValue(EncodableMap{{EncodableValue("posX"), 0.0},
                                                                                   {EncodableValue("size"), 28.0}})}};
    const EncodableMap scroll{{EncodableValue("idx"), EncodableValue(int32_t(1))}, {EncodableValue("posY"), 10}};
    const auto visible = [](int idx) {
        return EncodableMap{{EncodableValue("idx"), EncodableValue(int32_t(idx))}, {EncodableValue("visible"), true}};
    };
    // The base case: the stage scene shows the same places as Program and has no graphic switched
    // off.
    PvGateScene same;
    same.stagePresetOff = QStringList();
    // `separate` means that the stage scene has places of its own, which then replace those in the
    // message. Each value differs from the one in the messages above, so a value that was not
    // replaced is noticed.
    PvGateScene apart = same;
    apart.separate = true;
    apart.logoCx = 0.3;
    apart.logoCy = 0.12;
    apart.logoScale = 0.22;
    apart.stampX = 0.7;
    apart.stampY = 0.2;
    apart.scrollPosY[1] = 99.5;
    PvGateScene offScroll1 = same;
    offScroll1.stagePresetOff = QStringList{"scroll1"};
    // Left as constructed, without the list of switched-off graphics that the other cases are
    // given.
    PvGateScene noStage;

    // Without separate places the message must arrive unchanged, extra keys included. Comparing
    // the whole value catches an added key too.
    EXPECT_EQ(EncodableValue(pcPvGate("updateLogo", logo, same)), EncodableValue(logo));
    EXPECT_EQ(EncodableValue(pcPvGate("setStamp", stamp, same)), EncodableValue(stamp));
    EXPECT_EQ(EncodableValue(pcPvGate("updateScroll", scroll, same)), EncodableValue(scroll));

    const EncodableMap movedLogo = pcPvGate("updateLogo", logo, apart);
    EXPECT_EQ(real(movedLogo, "cx"), 0.3);
    EXPECT_EQ(real(movedLogo, "scale"), 0.22);
    const EncodableMap movedStamp = mapOf(at(pcPvGate("setStamp", stamp, apart), "style"));
    EXPECT_EQ(real(movedStamp, "posX"), 0.7);
    EXPECT_EQ(real(movedStamp, "size"), 28.0) << "the rest of the style stays";
    // The position is looked up by the idx of the message, here 1, and rounded to a whole number:
    // 99.5 becomes 100.
    EXPECT_EQ(whole(pcPvGate("updateScroll", scroll, apart), "posY"), 100);
    // A null style means that the clock is cleared. Writing a position into it would turn the
    // clearing into a new clock, so the message passes as it is.
    const EncodableMap noStyle{{EncodableValue("style"), EncodableValue()}};
    EXPECT_EQ(EncodableValue(pcPvGate("setStamp", noStyle, apart)), EncodableValue(noStyle));

    // The switched-off ticker is forced to false by its own index. The other ticker, with the same
    // method, keeps its true.
    EXPECT_EQ(at(pcPvGate("setScrollVisible", visible(1), offScroll1), "visible"), EncodableValue(false));
    EXPECT_EQ(at(pcPvGate("setScrollVisible", visible(0), offScroll1), "visible"), EncodableValue(true));
    // The overlay is kept off Preview in each of these cases, whatever the message asks for.
    for (const PvGateScene* s : {&same, &apart, &noStage})
        EXPECT_EQ(at(pcPvGate("setOverlayVisible", visible(0), *s), "visible"), EncodableValue(false));
    EXPECT_EQ(at(pcPvGate("setLogoVisible", visible(0), noStage), "visible"), EncodableValue(true));
    // The message deliberately contains cx, cy and scale. A gate that went by the keys instead of
    // the method would change it.
    EXPECT_EQ(EncodableValue(pcPvGate("setScene", logo, apart)), EncodableValue(logo)) << "other methods pass";
}

TEST_F(LiveChannelGraphicsTest, ThePreviewMonitorFollowsTheStageScene)
{
    SceneBook book = twoScenes();
    // The stage scene stores only cx. Its cy and scale have to be completed from the global place,
    // as pvLogo() shows below.
    book.landscape.scenes[1].layerPos["logo"] = Json{{"cx", 0.3}};
    // The program scene hides the first ticker. Its state, not that of the stage scene, decides
    // about this layer on Preview.
    book.landscape.scenes[0].hiddenLayers = {QStringLiteral("scroll")};
    LiveChannelGraphics& g = open(book);
    enterStudio(1);
    ASSERT_TRUE(g.pvSep());
    const LiveLogoPos pv = g.pvLogo();
    EXPECT_EQ(pv.cx, 0.3);
    EXPECT_EQ(pv.cy, g.logo.logoGlobalPos.cy);
    EXPECT_EQ(pv.scale, g.logo.logoGlobalPos.scale);

    // Mirrored through the gate as remembered.
    run(LiveStreamService::updateLogo(0.8, 0.1, 0.2));
    g.applySceneLayerHides();
    testsupport::spin(20);
    EXPECT_EQ(real(last(previewFake, "updateLogo"), "cx"), 0.3);
    // As specified, the Preview follows the program scene's hidden layers.
    bool firstTickerSeen = false;
    // More than one visibility message may have been mirrored, so each one for the first ticker
    // has to be false. The flag keeps the loop from passing merely because it found none.
    for (const auto& call : previewFake.calls) {
        if (call.method != "setScrollVisible" || whole(mapOf(call.args), "idx") != 0)
            continue;
        firstTickerSeen = true;
        EXPECT_EQ(at(mapOf(call.args), "visible"), EncodableValue(false));
    }
    EXPECT_TRUE(firstTickerSeen);

    // Dragging on Preview with the stage scene's own place moves neither program nor global.
    const LiveLogoPos global = g.logo.logoGlobalPos;
    fake.clear();
    previewFake.clear();
    // The stage scene has its own logo entry, so the drag is written there. Program receives
    // nothing and the global place is unchanged, while Preview is moved by a message sent straight
    // to it.
    g.pvSetLogo(0.4, 0.5, 0.3);
    testsupport::spin(20);
    EXPECT_EQ(fake.count("updateLogo"), 0);
    EXPECT_TRUE(g.logo.logoGlobalPos == global);
    EXPECT_EQ(scene(1).layerPos["logo"]["cx"], 0.4);
    EXPECT_EQ(real(last(previewFake, "updateLogo"), "cx"), 0.4) << "the direct send always runs";
    // Without own places both monitors move and the global place changes.
    scene(1).layerPos = Json::object();
    g.pvSetLogo(0.6, 0.5, 0.3);
    testsupport::spin(20);
    EXPECT_EQ(real(last(fake, "updateLogo"), "cx"), 0.6);
    EXPECT_EQ(g.logo.logoGlobalPos.cx, 0.6);

    // A preset refresh sends every visibility before any position.
    previewFake.clear();
    // These two calls give the refresh something remembered to repeat, one visibility and one
    // position. The record is emptied after them, so the order read below belongs to the refresh
    // alone.
    run(LiveStreamService::setStampVisible(true));
    run(LiveStreamService::setStamp(EncodableMap{{EncodableValue("posX"), 0.0}}));
    previewFake.clear();
    g.pcPvPresetRefresh();
    testsupport::spin(20);
    std::vector<std::string> order = previewFake.methods();
    // Finds the first position message; from there on no method with "Visible" in its name may
    // follow. The order matters: a graphic that the new scene hides must be hidden before it is
    // moved, or it would flash at its new place.
    const auto firstPosition = std::find_if(order.begin(), order.end(), [](const std::string& m) {
        return m == "updateLogo" || m == "setStamp" || m == "updateScroll";
    });
    ASSERT_NE(firstPosition, order.end());
    EXPECT_TRUE(std::none_of(firstPosition, order.end(), [](const std::string& m) { return m.find("Visible") != std::string::npos; }));
    // Rules out an empty success: with no visibility sent at all, the order check above would pass
    // as well.
    EXPECT_GT(std::count(order.begin(), firstPosition, std::string("setStampVisible")), 0);

    // The overlay never shows on Preview.
    previewFake.clear();
    run(LiveStreamService::setOverlayVisible(true));
    testsupport::spin(20);
    EXPECT_EQ(at(last(previewFake, "setOverlayVisible"), "visible"), EncodableValue(false));
}

// ---- Scene background ----

TEST_F(LiveChannelGraphicsTest, TheBackgroundGoesOutForTheProgramSceneOnly)
{
    SceneBook book = twoScenes();
    book.landscape.scenes[0].bgColor = 0xFF0D47A1;
    // Neither the frame nor the picture exists on disk. The background code passes the stored
    // paths on, so the messages can be checked without real files.
    book.landscape.scenes[0].framePath = QStringLiteral("/frames/f.png");
    book.landscape.scenes[0].bgImagePath = QStringLiteral("/pics/x.png");
    LiveChannelGraphics& g = open(book);
    // The true forces a send. Since the scene has an overlay frame, the message clears the
    // background, with colour 0 and no path, although the scene stores both.
    g.applySceneBackground(true);
    testsupport::spin(20);
    EncodableMap a = last(fake, "setBackground");
    EXPECT_EQ(whole(a, "color"), 0) << "a scene with an overlay frame";
    EXPECT_TRUE(at(a, "path").isNull());

    fake.clear();
    // Without the force the new key is compared with the last one sent. Nothing has changed, so
    // nothing goes out.
    g.applySceneBackground();
    testsupport::spin(20);
    EXPECT_EQ(fake.count("setBackground"), 0) << "an unchanged key is not sent again";
    g.applySceneBackground(true);
    testsupport::spin(20);
    EXPECT_EQ(fake.count("setBackground"), 1) << "a preview start always sends";

    // Editing an off-air stage scene in studio mode reaches only the preview engine.
    enterStudio(1);
    fake.clear();
    // An empty second argument means "leave the image alone". The edited scene is on the stage and
    // not on Program, so the change must not be seen on air.
    g.setSceneBackground(std::int64_t(0xFF1B5E20), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return previewFake.count("setBackground") > 0; }));
    EXPECT_EQ(scene(1).bgColor, 0xFF1B5E20);
    EXPECT_EQ(fake.count("setBackground"), 0);
    EXPECT_EQ(whole(last(previewFake, "setBackground"), "color"), 0xFF1B5E20);

    // The program scene edited: its key changed, so it goes on air.
    screen->desk()->toggleStudio();
    ASSERT_FALSE(st().desk.studioMode);
    st().editIdx = 0;
    // As long as the frame is set, the background is sent as cleared. It is removed here so that
    // the colour and the image become visible in the message.
    scene(0).framePath.reset();
    g.setSceneBackground(std::int64_t(0xFF202124), std::nullopt);
    testsupport::spin(20);
    a = last(fake, "setBackground");
    EXPECT_EQ(whole(a, "color"), 0xFF202124);
    EXPECT_EQ(text(a, "path"), "/pics/x.png");
    // "No colour" keeps the image; "Remove" keeps the colour.
    g.setSceneBackground(std::int64_t(0), std::nullopt);
    EXPECT_EQ(scene(0).bgImagePath, QStringLiteral("/pics/x.png"));
    g.setSceneBackground(std::int64_t(0xFF202124), std::nullopt);
    // The third argument removes the image. It needs its own flag, because an empty path already
    // means that the image is kept.
    g.setSceneBackground(std::nullopt, std::nullopt, true);
    EXPECT_EQ(scene(0).bgColor, 0xFF202124);
    EXPECT_FALSE(scene(0).bgImagePath);
}

TEST_F(LiveChannelGraphicsTest, TheBackgroundPanelOnAVirtualScreen)
{
    const QString pic = writePng(home.path("pics/bg.png"), {320, 180});
    LiveChannelGraphics& g = open(twoScenes());
    // Replaces the file dialog: the answer comes back at once with the prepared picture.
    g.pickImage = [pic](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return pic; };
    ZqPanelBody host;
    host.resize(320, 330);
    auto* panel = new LiveBackgroundPanel(&g);
    host.addChild(panel);
    host.show();
    QColor offered;
    // Notes the colour the picker was opened with and answers with a fixed one, so both directions
    // can be checked without a dialog.
    panel->pickColor = [&offered](QWidget*, QColor initial) -> QCoro::Task<std::optional<QColor>> {
        offered = initial;
        co_return QColor(0xFF4A148C);
    };
    EXPECT_TRUE(testsupport::saveShot(&host, QStringLiteral("live_background_panel_empty")));
    run(g.pickBackgroundImage(&host));
    ASSERT_TRUE(scene(0).bgImagePath);
    EXPECT_TRUE(scene(0).bgImagePath->startsWith(AppDirs::files())) << "a stable copy";
    auto* swatches = panel->findChild<ZqColorRow*>(QStringLiteral("liveBackgroundSwatches"));
    ASSERT_TRUE(swatches);
    // Emitting the signal stands for a click on the custom swatch. The handler awaits the picker,
    // so the event loop has to run before the colour is in the scene.
    emit swatches->customRequested();
    testsupport::spin(30);
    EXPECT_EQ(offered, QColor(Qt::black)) << "no colour yet: the picker starts at black";
    EXPECT_EQ(scene(0).bgColor, 0xFF4A148C);
    testsupport::spin(30);
    EXPECT_TRUE(testsupport::saveShot(&host, QStringLiteral("live_background_panel")));
    // The sections fold as an accordion: open the colours.
    for (ZqSection* section : panel->findChildren<ZqSection*>())
        if (section->title() == QStringLiteral("Colour") && section->isFolded())
            section->tapHeader();
    EXPECT_TRUE(testsupport::saveShot(&host, QStringLiteral("live_background_panel_colours")));
    // Clears the static state of the sections, so that those opened here do not change how panels
    // look in the tests that follow.
    ZqSection::resetForTesting();
}

// ---- Clock panel ----

namespace {

// Local time in a zone with daylight saving for one test, the zone before put back.
class BerlinTime {
public:
    // The old zone is read in the member initialisers, before the body replaces it. tzset() is
    // needed after each change, because the C library keeps the zone it has read.
    BerlinTime()
        : before_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // not there is removed again instead of being set to an empty text.
    ~BerlinTime()
    {
        if (had_)
            qputenv("TZ", before_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray before_;
    bool had_;
};

// Expected moments are written in UTC, so they do not pass through the local-time conversion that
// the test is about. For example 14:05 in Berlin in winter is 13:05 here.
std::int64_t utcMs(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), QTimeZone::utc()).toMSecsSinceEpoch();
}

// A colour picker that answers once `answer` is set; its state lives in its own frame,
// so it outlives the panel that asked.
QCoro::Task<std::optional<QColor>> colourWhen(std::shared_ptr<bool> answer)
{
    while (!*answer)
        co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    co_return QColor(0xFF43A047);
}

} // namespace

TEST_F(LiveChannelGraphicsTest, TheClockSwitchFollowsTheMasterRule)
{
    SceneBook book = twoScenes();
    book.landscape.scenes[1].hiddenLayers = {QStringLiteral("time")};
    LiveChannelGraphics& g = open(book);
    LiveStampPanel panel(&g);
    // The first group is the state before the click, with what the switch must show; the rest is
    // the state and the messages after it. An empty `shown` means that no visibility message may
    // be sent.
    struct Row {
        const char* what;
        bool on, visible;
        int program;
        bool switchShows;       // what the header switch shows before
        bool onAfter, visibleAfter;
        bool styleSent;
        std::optional<bool> shown;
    };
    // The switch shows on only when both flags are set. Turning it off clears both and sends a
    // null style. Turning it on sets both, so the last case, on but invisible, needs just one
    // click. In the third case the scene hides the time, so the message still says false.
    const Row rows[] = {
        {"off while shown: a null style", true, true, 0, true, false, false, false, std::nullopt},
        {"on from off: the style, shown", false, false, 0, false, true, true, true, true},
        {"on from off on a scene hiding the time", false, false, 1, false, true, true, true, false},
        {"stored on but not visible: shows off, keeps on", true, false, 0, false, true, true, true, true},
    };
    for (const Row& r : rows) {
        g.stamp.on = r.on;
        g.stamp.visible = r.visible;
        st().scenes().active = r.program;
        // The flags were written directly, which tells the panel nothing. The switch is searched
        // again after the rebuild, because the old one may have been replaced.
        panel.rebuild();
        auto* header = panel.findChild<ZqSwitchRow*>(QStringLiteral("liveStampShow"));
        ASSERT_TRUE(header) << r.what;
        EXPECT_EQ(header->value(), r.switchShows) << r.what;
        fake.clear();
        emit header->toggled(!r.switchShows);
        EXPECT_TRUE(stampSent(fake, r.shown.has_value())) << r.what;
        testsupport::spin(20);
        EXPECT_EQ(g.stamp.on, r.onAfter) << r.what;
        EXPECT_EQ(g.stamp.visible, r.visibleAfter) << r.what;
        ASSERT_EQ(fake.count("setStamp"), 1) << r.what;
        EXPECT_EQ(!at(last(fake, "setStamp"), "style").isNull(), r.styleSent) << r.what;
        EXPECT_EQ(fake.count("setStampVisible"), r.shown ? 1 : 0) << r.what;
        if (r.shown) {
            EXPECT_EQ(at(last(fake, "setStampVisible"), "visible"), EncodableValue(*r.shown)) << r.what;
        }
        const Json stored = storedJson(run(SettingsService::getLiveStamp()));
        // The fallback is the opposite of the expected value, so a missing key fails the check
        // instead of passing by chance.
        EXPECT_EQ(stored.value("on", !r.onAfter), r.onAfter) << r.what << ": saved";
    }
}

TEST_F(LiveChannelGraphicsTest, TheClocksOwnPositionPerSceneFromThePanel)
{
    LiveChannelGraphics& g = open(twoScenes());
    g.stamp.posX = 0.25;
    g.stamp.posY = 0.75;
    enterStudio(1);
    // The program scene on Preview while on air: locked, only the toast.
    st().editIdx = 0;
    st().onAir = true;
    LivePositionCard card(&g, QStringLiteral("stamp"), true);
    card.choose(true);
    EXPECT_EQ(screen->lastToast(), "This scene is on air. Pick another scene in Preview to edit it.");
    // Both scenes are checked: the refusal must not divert the edit to the other scene.
    EXPECT_FALSE(scene(0).layerPos.contains("stamp"));
    EXPECT_FALSE(scene(1).layerPos.contains("stamp"));
    st().onAir = false;
    ASSERT_TRUE(st().desk.studioMode);
    st().editIdx = 1;
    card.choose(true);
    // Switching to an own place copies the global one, so the clock does not jump at that moment.
    // Only later moves make the two differ.
    EXPECT_EQ(scene(1).layerPos.value("stamp", Json()), (Json{{"x", 0.25}, {"y", 0.75}})) << "a copy of the global position";
    EXPECT_TRUE(card.ownPosition());
    card.choose(false);
    EXPECT_FALSE(scene(1).layerPos.contains("stamp")) << "Global drops the entry";
    EXPECT_FALSE(card.ownPosition());
}

// The scene on Preview holds its own clock place; the global one is moved meanwhile. TAKE
// puts the scene on Program: the clock, its panel and its frame all take the scene's place.
TEST_F(LiveChannelGraphicsTest, TakingASceneWithItsOwnClockPlaceAppliesThatPlace)
{
    LiveChannelGraphics& g = open(twoScenes());
    g.stamp.on = true;
    g.stamp.posX = 0.25;
    g.stamp.posY = 0.75;
    // The true applies the new global place although the program scene has not changed.
    g.applyLayerPositions(true);
    enterStudio(1);
    LivePositionCard card(&g, QStringLiteral("stamp"), true);
    // The stage scene gets its own entry now, a copy of 0.25 / 0.75. Later changes of the global
    // place must not reach it.
    card.choose(true);
    ASSERT_EQ(scene(1).layerPos.value("stamp", Json()), (Json{{"x", 0.25}, {"y", 0.75}}));
    // The program scene has no entry of its own, so saving writes the new 0.4 into the global
    // place. The two scenes now differ in posY, 0.4 against 0.75, which makes a wrong source
    // visible after the take.
    g.stampAppliedY = 0.4;   // the panel's "Up / down" moves the program's (global) place
    g.saveStamp();
    ASSERT_EQ(g.stamp.posY, 0.4);
    // Opened before the take on purpose: the panel has to refresh itself, since the test never
    // calls its rebuild().
    LiveStampPanel panel(&g);
    screen->desk()->monitors()->take();
    ASSERT_TRUE(waitUntil([&] { return st().scenes().active == 1; }));
    // The place follows the switch once its queued steps have run: on a loaded machine
    // that is later than any fixed pause.
    const auto programY = [&] {
        const EncodableValue& y = at(mapOf(at(last(fake, "setStamp"), "style")), "posY");
        return y.is<double>() ? y.get<double>() : -1.0;
    };
    // The result of the wait is not checked here. If it runs out, the two expectations below fail
    // with the actual values.
    waitUntil([&] { return g.stampAppliedY == 0.75 && programY() == 0.75; });
    EXPECT_EQ(g.stampAppliedY, 0.75) << "the place the panel and the frame show";
    EXPECT_EQ(real(mapOf(at(last(fake, "setStamp"), "style")), "posY"), 0.75) << "the place Program shows";
    // The open clock panel shows the new place: a nudge of its slider moves from there.
    QList<double> shown;
    // Reads the values of all sliders in the panel. The new 0.75 must be among them and the old
    // 0.4 must not; a stale slider would send the clock back to 0.4 at its first nudge.
    for (const ZqSliderRow* row : panel.findChildren<ZqSliderRow*>())
        shown << row->value();
    EXPECT_TRUE(shown.contains(0.75) && !shown.contains(0.4)) << QStringList([&] {
        QStringList out;
        for (double v : shown)
            out << QString::number(v);
        return out;
    }()).join(QLatin1Char(' ')).toStdString();
}

TEST_F(LiveChannelGraphicsTest, TheClocksSetMomentFromThePanel)
{
    BerlinTime berlin;
    LiveChannelGraphics& g = open(twoScenes());
    LiveStampPanel panel(&g);
    // "Set time" without a moment starts at now and sends it.
    g.stamp.customEpochMs.reset();
    fake.clear();
    // With no moment stored yet, the panel takes the current time of the virtual clock, so the
    // expected value is exact. The message then carries it as baseEpochMs.
    panel.setLiveTime(false);
    testsupport::spin(20);
    EXPECT_EQ(g.stamp.customEpochMs, clock.nowMs);
    EXPECT_FALSE(g.stamp.live);
    EXPECT_EQ(whole(mapOf(at(last(fake, "setStamp"), "style")), "baseEpochMs"), clock.nowMs);

    // A date and a time as the pickers return them, the moment in UTC they must become, and the
    // label that the panel shows for it in local time.
    struct Row {
        const char* what;
        QDate date;
        QTime time;
        std::int64_t expected;
        QString label;
    };
    // On 29 March the clocks jump from 02:00 to 03:00, so 02:30 does not exist. Taken with the
    // winter offset of one hour it is 01:30 UTC, which reads 03:30 in summer time. On 25 October
    // 02:30 comes twice; the first has the offset of two hours and gives 00:30 UTC. In winter
    // 00:07 falls on the previous day in UTC.
    const Row rows[] = {
        {"an ordinary afternoon", QDate(2026, 3, 3), QTime(14, 5), utcMs(2026, 3, 3, 13, 5), "03/03/2026  02:05 PM"},
        {"the spring gap: one gap later", QDate(2026, 3, 29), QTime(2, 30), utcMs(2026, 3, 29, 1, 30),
         "29/03/2026  03:30 AM"},
        {"the repeated hour: the first", QDate(2026, 10, 25), QTime(2, 30), utcMs(2026, 10, 25, 0, 30),
         "25/10/2026  02:30 AM"},
        {"midnight on the 12-hour clock", QDate(2026, 1, 1), QTime(0, 7), utcMs(2025, 12, 31, 23, 7),
         "01/01/2026  12:07 AM"},
        {"noon", QDate(2026, 1, 1), QTime(12, 0), utcMs(2026, 1, 1, 11, 0), "01/01/2026  12:00 PM"},
    };
    for (const Row& r : rows) {
        QDate first, last;
        // Also records the range offered to the user. It must begin on a 1 January and end in the
        // tenth year after.
        panel.pickDate = [&](QWidget*, QDate, QDate f, QDate l) -> QCoro::Task<std::optional<QDate>> {
            first = f;
            last = l;
            co_return r.date;
        };
        panel.pickTime = [&](QWidget*, QTime) -> QCoro::Task<std::optional<QTime>> { co_return r.time; };
        // Set back to live for each case, so that the check below shows that picking a moment
        // really turns the live time off.
        g.stamp.live = true;
        run(panel.pickStampDateTime());
        EXPECT_EQ(g.stamp.customEpochMs, r.expected) << r.what;
        EXPECT_FALSE(g.stamp.live) << r.what;
        EXPECT_EQ(LiveStampMoment::label(g.stamp.customEpochMs), r.label) << r.what;
        EXPECT_EQ(first.year() + 10, last.year()) << r.what;
        EXPECT_EQ(first, QDate(first.year(), 1, 1)) << r.what;
    }
    EXPECT_EQ(LiveStampMoment::label(std::nullopt), "Pick a date and time");

    // A dismissed time picker changes nothing; nor does an answer after the panel closed.
    const std::optional<std::int64_t> before = g.stamp.customEpochMs;
    // The date is answered but the time is not. Nothing may be stored after the first picker, or a
    // half-finished choice would move the clock.
    panel.pickDate = [](QWidget*, QDate d, QDate, QDate) -> QCoro::Task<std::optional<QDate>> { co_return d; };
    panel.pickTime = [](QWidget*, QTime) -> QCoro::Task<std::optional<QTime>> { co_return std::nullopt; };
    run(panel.pickStampDateTime());
    EXPECT_EQ(g.stamp.customEpochMs, before);
    auto* late = new LiveStampPanel(&g);
    std::shared_ptr<bool> answer = std::make_shared<bool>(false);
    // The lambda is a plain function that passes the flag on by value. As a coroutine it would
    // read its capture from the closure, which is destroyed together with the panel.
    late->pickColor = [answer](QWidget*, QColor) { return colourWhen(answer); };
    const std::int64_t colour = g.stamp.color;
    // The pick starts and waits for its colour. The panel is then deleted and the colour arrives.
    // The resumed code has to notice that its panel is gone before it touches it or the clock.
    auto picking = late->pickStampColor(false);
    delete late;
    *answer = true;
    run(std::move(picking));
    EXPECT_EQ(g.stamp.color, colour) << "the panel closed before the colour came back";
}

TEST_F(LiveChannelGraphicsTest, TheClockPanelOnAVirtualScreen)
{
    LiveChannelGraphics& g = open(twoScenes());
    g.stamp.type = QStringLiteral("all");
    g.stamp.customText = QStringLiteral("LIVE");
    g.stamp.live = false;
    // Built from local time and not from a fixed number, so the label below is the same in any
    // time zone.
    g.stamp.customEpochMs = QDateTime(QDate(2026, 3, 3), QTime(14, 5)).toMSecsSinceEpoch();
    g.stamp.dateFormat = QStringLiteral("yyyy.MM.dd");   // not in the list: the first sample
    ZqPanelBody host;
    host.resize(320, 560);
    auto* panel = new LiveStampPanel(&g);
    host.addChild(panel);
    host.show();
    auto* dateTile = panel->findChild<ZqTile*>(QStringLiteral("liveStampDateFormat"));
    ASSERT_TRUE(dateTile);
    // The stored format is not in the list, so the tile shows the sample of the first one,
    // dd/MM/yyyy. The panel still opens with a format it does not know.
    EXPECT_EQ(dateTile->title(), "18/06/2026");
    auto* moment = panel->findChild<ZqTile*>(QStringLiteral("liveStampMoment"));
    ASSERT_TRUE(moment);
    // The moment tile shows the set time on the 12-hour clock: 14:05 becomes 02:05 PM.
    EXPECT_EQ(moment->title(), "03/03/2026  02:05 PM");
    // The sections fold as an accordion: one picture per open section.
    for (const char* title : {"Shows", "Clock", "Style"}) {
        for (ZqSection* section : panel->findChildren<ZqSection*>())
            if (section->title() == QLatin1String(title) && section->isFolded())
                section->tapHeader();
        testsupport::spin(30);
        EXPECT_TRUE(testsupport::saveShot(&host, QStringLiteral("live_stamp_panel_%1").arg(QString::fromLatin1(title).toLower())));
    }
    ZqSection::resetForTesting();
}

// ---- Ticker panel ----

TEST_F(LiveChannelGraphicsTest, TickerTypingSavesAtOnceAndAppliesAfterThePause)
{
    LiveChannelGraphics& g = open(twoScenes());
    LiveScrollPanel panel(&g);
    // The characters come 100 ms apart. Each one saves at once and starts the pause before the
    // engine message again, so 300 ms after the first character nothing has been sent.
    for (const char* typed : {"B", "Br", "Bre"}) {
        panel.typeText(QString::fromLatin1(typed));
        EXPECT_EQ(storedJson(run(SettingsService::getLiveScroll())).value("text", ""), typed) << "saved at once";
        clock.advance(100);
        testsupport::spin(5);
    }
    EXPECT_EQ(fake.count("setScroll"), 0);
    // The loop already moved the clock by 100 ms after the last character; with these 149 it is
    // 249, one short of the pause. The next single millisecond releases one message with the whole
    // text.
    clock.advance(149);
    testsupport::spin(10);
    EXPECT_EQ(fake.count("setScroll"), 0) << "249 ms after the last character";
    clock.advance(1);
    testsupport::spin(20);
    ASSERT_EQ(fake.count("setScroll"), 1) << "250 ms after the last character";
    EXPECT_EQ(text(last(fake, "setScroll"), "text"), "Bre");

    // Switching tickers saves the edited one first.
    panel.typeText(QStringLiteral("Breaking"));
    g.switchScrollTab(1);
    EXPECT_EQ(g.scrollIdx, 1);
    EXPECT_EQ(storedJson(run(SettingsService::getLiveScroll())).value("text", ""), "Breaking");
    // Going back loads the first ticker from what was saved, so the text has made the whole way
    // there and back.
    g.switchScrollTab(0);
    EXPECT_EQ(g.scrollFields.text, QStringLiteral("Breaking"));
}

TEST_F(LiveChannelGraphicsTest, TickerTypingGoesOnWhileTheFirstCharacterRebuildsThePanel)
{
    LiveChannelGraphics& g = open(twoScenes());
    ZqPanelBody host;
    host.resize(320, 620);
    auto* panel = new LiveScrollPanel(&g);
    host.addChild(panel);
    host.show();
    // Key presses need a focused widget, and a widget gets the focus only in an active window.
    host.activateWindow();
    testsupport::spin(30);
    // Searches for the text field at each use. The panel replaces its widgets when it is rebuilt,
    // so a pointer kept from before the first character could be dangling.
    auto editor = [panel] {
        auto* field = panel->findChild<ZqField*>(QStringLiteral("liveScrollText"));
        return field ? field->textEdit() : nullptr;
    };
    ASSERT_NE(editor(), nullptr);
    testsupport::clickOn(editor());
    testsupport::spin(5);
    ASSERT_EQ(QApplication::focusWidget(), editor());

    // "B" brings the rows a text has ("Show scroll", the position): the panel is built
    // again between two key presses, and the next ones go on after the "B".
    const QString typed = QStringLiteral("Breaking");
    for (const QChar c : typed) {
        // Sends the key to whatever has the focus at this moment, as a keyboard does. If the
        // rebuild lost the focus, the following characters would go nowhere and the text would end
        // after the "B".
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClick(focused, c.toLatin1());
        testsupport::spin(5);
    }
    // Proves that the rebuild happened: the "Show scroll" row exists only for a ticker with text.
    ASSERT_NE(panel->findChild<ZqSwitchRow*>(QStringLiteral("liveScrollShow")), nullptr);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->toPlainText(), typed);
    EXPECT_EQ(g.scrollFields.text, typed);
    EXPECT_EQ(QApplication::focusWidget(), editor());
    // The cursor must be at the end after the rebuild too. At the start, the later characters
    // would be put in front of the "B".
    EXPECT_EQ(editor()->textCursor().position(), typed.size());
    EXPECT_EQ(storedJson(run(SettingsService::getLiveScroll())).value("text", ""), "Breaking");
}

TEST_F(LiveChannelGraphicsTest, TickerSizeDragsSendGeometryAndAppliesAtPauses)
{
    LiveChannelGraphics& g = open(twoScenes());
    // A ticker without text would be sent as a removal; the sliders need one that is shown.
    g.scrollFields.text = QStringLiteral("News");
    LiveScrollPanel panel(&g);
    auto* size = panel.findChild<ZqSliderRow*>(QStringLiteral("liveScrollSlider:Text size"));
    ASSERT_TRUE(size);
    fake.clear();
    // Three changes 40 ms apart, with the slider still held. Each sends the light geometry
    // message, while the full one waits for a pause of 120 ms and is put off again by each change.
    for (double v : {30.0, 32.0, 34.0}) {
        emit size->changed(v);
        clock.advance(40);
        testsupport::spin(5);
    }
    EXPECT_EQ(fake.count("updateScroll"), 3);
    EXPECT_TRUE(at(last(fake, "updateScroll"), "fontSize").isNull()) << "geometry carries no size";
    EXPECT_EQ(fake.count("setScroll"), 0);
    // 40 ms from the loop and these 79 make 119. One more millisecond completes the pause, and the
    // full message with the new text size goes out.
    clock.advance(79);   // 119 ms after the last change
    testsupport::spin(10);
    EXPECT_EQ(fake.count("setScroll"), 0);
    clock.advance(1);
    testsupport::spin(20);
    EXPECT_EQ(fake.count("setScroll"), 1) << "one full apply while the slider is held";
    // The release applies and saves at once, without waiting for a pause, and must leave no
    // delayed apply behind that would send the same thing again.
    emit size->changeEnd(34);
    testsupport::spin(20);
    EXPECT_EQ(fake.count("setScroll"), 2) << "and one at release";
    EXPECT_FALSE(g.scrollApplyPending());
    EXPECT_EQ(storedJson(run(SettingsService::getLiveScroll())).value("fontSize", 0.0), 34.0);

    // Raising the height lowers a position above the new highest one in the same update.
    g.scrollPosY = g.scrollMaxPosY();   // 720 - 48
    auto* height = panel.findChild<ZqSliderRow*>(QStringLiteral("liveScrollSlider:Height"));
    ASSERT_TRUE(height);
    clock.advance(100);
    fake.clear();
    emit height->changed(100);
    testsupport::spin(10);
    EXPECT_EQ(g.scrollPosY, 620);
    ASSERT_EQ(fake.count("updateScroll"), 1);
    // Position and height must arrive in the same message. Sent one after the other, the bar would
    // stick out of the picture for a moment.
    EXPECT_EQ(whole(last(fake, "updateScroll"), "posY"), 620);
    EXPECT_EQ(whole(last(fake, "updateScroll"), "barH"), 100);
}

TEST_F(LiveChannelGraphicsTest, TickerBarEdgesStayInsideTheirLimits)
{
    LiveChannelGraphics& g = open(twoScenes());
    // The limits are given in output pixels, so the test moves to a 1920 wide picture, where the
    // largest inset is 920.
    st().outputQuality = 1080;
    ASSERT_EQ(st().outW(), 1920);
    EXPECT_EQ(LiveScrollPanel::maxInset(1920), 920);
    EXPECT_EQ(LiveScrollPanel::maxInset(0), 0) << "a width not above 0 counts as 1";
    LiveScrollPanel panel(&g);
    auto* edges = panel.findChild<ZqRangeRow*>(QStringLiteral("liveScrollEdges"));
    ASSERT_TRUE(edges);
    struct Row {
        const char* what;
        bool endHandle;
        double to;
        double gapL, gapR;
    };
    // The cases build on each other, because the row keeps its handles. The start is stopped at an
    // inset of 920. The end, pulled to 100, stops at a right inset of 920, which is x = 1000 and
    // still right of the start. Values outside the picture, -50 and 4000, give insets of 0.
    const Row rows[] = {
        {"the start far right: at most 920", false, 1500, 920, 0},
        {"the end pulled below the start: stops at it", true, 100, 920, 920},
        {"the start back to the left edge", false, -50, 0, 920},
        {"the end to the right edge", true, 4000, 0, 0},
    };
    for (const Row& r : rows) {
        edges->moveHandle(r.endHandle, r.to);
        EXPECT_LE(edges->start(), edges->end()) << r.what;
        EXPECT_EQ(g.scrollFields.gapL, r.gapL) << r.what;
        EXPECT_EQ(g.scrollFields.gapR, r.gapR) << r.what;
    }
    emit edges->changeEnd(edges->start(), edges->end());
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(storedJson(run(SettingsService::getLiveScroll())).value("gapR", -1.0), 0.0);
}

TEST_F(LiveChannelGraphicsTest, TheTickerPanelOnAVirtualScreen)
{
    const QString pic = writePng(home.path("pics/flag.png"), {60, 30});
    LiveChannelGraphics& g = open(twoScenes());
    g.scrollFields.text = QStringLiteral("Breaking: the bridge reopens at noon");
    g.scrollFields.img = pic;
    g.scrollFields.gapL = 120;
    g.scrollFields.gapR = 200;
    ZqPanelBody host;
    host.resize(320, 620);
    auto* panel = new LiveScrollPanel(&g);
    host.addChild(panel);
    host.show();
    testsupport::spin(30);
    EXPECT_TRUE(testsupport::saveShot(&host, QStringLiteral("live_scroll_panel")));
    for (const char* title : {"Style", "Image", "Size & position"}) {
        for (ZqSection* section : panel->findChildren<ZqSection*>())
            if (section->title() == QLatin1String(title) && section->isFolded())
                section->tapHeader();
        testsupport::spin(30);
        // Turns a section title into part of a file name: "Size & position" becomes
        // "size_position".
        QString name = QString::fromLatin1(title).toLower();
        name.replace(QStringLiteral(" & "), QStringLiteral("_"));
        EXPECT_TRUE(testsupport::saveShot(&host, QStringLiteral("live_scroll_panel_") + name));
    }
    ZqSection::resetForTesting();
}

// ---- Ticker frames on the preview ----

TEST_F(LiveChannelGraphicsTest, TickerFramesLieWhereTheBarsAre)
{
    LiveChannelGraphics& g = open(twoScenes());
    ASSERT_EQ(st().outW(), 1280);
    LiveScrollFrames frames(g);
    g.scrollFields = LiveTickerFields::fromMap(Json{{"text", "News"}, {"gapL", 128}, {"gapR", 64}});
    g.scrollPosY = 72;
    struct Row {
        const char* what;
        double w, h;
        QRectF rect;
    };
    // The first area is half of 1280 × 720. The left gap of 128 becomes 64, and the width is (1280
    // - 128 - 64) / 2 = 544. The position counts from the bottom edge, so the top lies at (720 -
    // 72 - 48) / 2 = 300 and the height is 24. In the second area the bar would be under a pixel
    // high, so the minimum size applies.
    const Row rows[] = {
        {"half size", 640, 360, QRectF(64, 300, 544, 24)},
        {"an area too small: at least 8 × 6 from the left", 4, 3, QRectF(0, 0, 8, 6)},
    };
    for (const Row& r : rows) {
        const auto list = frames.frames(r.w, r.h);
        ASSERT_EQ(list.size(), 1u) << r.what;
        EXPECT_EQ(list[0].rect, r.rect) << r.what;
    }
    // An area without width gives no frames, so there is no scaling by zero.
    EXPECT_TRUE(frames.frames(0, 360).empty());
    struct Hidden {
        const char* what;
        Json map;
    };
    // Frames follow what is on screen: a ticker with blank text sends nothing to the engine, and a
    // hidden one is not seen, so neither can be grabbed.
    const Hidden hidden[] = {
        {"a blank ticker", Json{{"text", "   "}}},
        {"a hidden ticker", Json{{"text", "News"}, {"visible", false}}},
    };
    for (const Hidden& r : hidden) {
        g.scrollFields = LiveTickerFields::fromMap(r.map);
        EXPECT_TRUE(frames.frames(640, 360).empty()) << r.what;
    }
    // In studio mode a ticker switched off on the stage scene has no frame.
    g.scrollFields = LiveTickerFields::fromMap(Json{{"text", "News"}});
    enterStudio(1);
    st().editIdx = 0;
    EXPECT_EQ(frames.frames(640, 360).size(), 1u);
    // The stage scene's own switch takes the frame away, although the ticker itself is still on
    // and has text.
    scene(st().stageIdx()).presetOff = {QStringLiteral("scroll0")};
    EXPECT_TRUE(frames.frames(640, 360).empty());
}

TEST_F(LiveChannelGraphicsTest, DraggingATickerFrameSnapsAndSendsGeometryOnly)
{
    LiveChannelGraphics& g = open(twoScenes());
    LiveScrollFrames frames(g);
    g.scrollFields = LiveTickerFields::fromMap(Json{{"text", "Edited"}});
    g.scrolls[1] = Json{{"text", "Other"}};
    // Starting to drag the other ticker's frame saves the edited one and switches.
    frames.beginDrag(1);
    EXPECT_EQ(storedJson(run(SettingsService::getLiveScroll())).value("text", ""), "Edited");
    EXPECT_EQ(g.scrollIdx, 1);
    EXPECT_EQ(st().inspector, StudioInspector::scroll);
    frames.beginDrag(0);
    g.scrolls[1] = Json::object();   // the other ticker gives no guides now
    g.scrollPosY = 0;
    // In studio mode the edited scene is made the program scene, so that the drag moves the place
    // Program uses.
    if (st().desk.studioMode)
        st().editIdx = st().scenes().active;
    const double h = 360;
    const double bar = 48.0 / 720;
    // Offsets are fractions of the height, from the top of the picture to the top of the bar. With
    // bar = 1/15 the centred bar starts at 0.4667, and three pixels lower on 360 lines that is
    // 0.475.
    const double start = 1 - bar;
    // The bar's middle 3 preview pixels below the picture's middle.
    const double target = 0.5 - bar / 2 + 3 / h;
    testsupport::spin(20);
    fake.clear();
    clock.advance(100);
    // drag() takes the pointer's movement in pixels and the height of the area. From 0.9333, the
    // bottom, to 0.475 this is -165 pixels.
    frames.drag((target - start) * h, h);
    ASSERT_TRUE(frames.guideY());
    EXPECT_EQ(*frames.guideY(), 0.5) << "one guide, at the middle";
    // The position snaps to the exact middle: 672 - 0.4667 × 720 = 336, counted from the bottom.
    EXPECT_NEAR(g.scrollPosY, 720 - 48 - (0.5 - bar / 2) * 720, 1e-6);
    // The pointer's own offset stays at 0.475 while the bar is held at the guide. If the snapped
    // value were stored instead, slow movements would begin at the guide each time and the bar
    // could not leave it.
    EXPECT_NEAR(*frames.dragOffset(), target, 1e-9) << "the offset follows the pointer unsnapped";
    // Away from every guide: no guide.
    clock.advance(100);
    // Another 40 pixels up lead to about 0.364, far from the middle, so the bar is free again.
    frames.drag(-40, h);
    EXPECT_FALSE(frames.guideY());
    frames.endDrag();
    EXPECT_FALSE(frames.dragOffset());
    testsupport::spin(20);
    EXPECT_EQ(fake.count("updateScroll"), 3) << "two steps and the forced one at the end";
    EXPECT_EQ(fake.count("setScroll"), 0) << "a drag sends no full message";
    // The end of the drag saves the position, with the text untouched.
    EXPECT_NEAR(storedJson(run(SettingsService::getLiveScroll())).value("posY", -1.0), g.scrollPosY, 1e-9);
}

TEST_F(LiveChannelGraphicsTest, TheTickerFramesOnAVirtualScreen)
{
    LiveChannelGraphics& g = open(twoScenes());
    g.scrollFields = LiveTickerFields::fromMap(Json{{"text", "Edited"}, {"gapL", 128}, {"gapR", 128}});
    g.scrolls[1] = Json{{"text", "Other"}, {"posY", 200}};
    QWidget picture;
    picture.resize(640, 360);
    picture.setStyleSheet(QStringLiteral("background:#2b3a4a;"));
    auto* layer = new LiveScrollFrameLayer(&g, &picture);
    layer->resize(picture.size());
    picture.show();
    st().inspector = StudioInspector::scroll;
    layer->setHoverKey(QStringLiteral("scroll1"));
    // A drag that brings the bar's middle near the picture's middle shows the guide.
    const double bar = 48.0 / 720;
    // The part in the inner brackets is where the bar's top is now; what stands before it is the
    // wanted place, two pixels below the exact middle on 360 lines. The difference times the
    // height is the pointer's movement.
    layer->frames().drag((0.5 - bar / 2 + 2 / 360.0 - (1 - bar - g.scrollPosY / 720)) * 360, 360);
    ASSERT_TRUE(layer->frames().guideY());
    layer->update();
    testsupport::spin(30);
    EXPECT_TRUE(testsupport::saveShot(&picture, QStringLiteral("live_scroll_frames")));
    layer->frames().endDrag();
}

// ---- Logo, overlay and sticker panels ----

namespace {

// Fills in the few fields of a picker result that the logo and overlay actions look at. The file
// itself is not opened, so a path to a clip that does not exist will do.
VideoFileItem pickedFile(const QString& path, bool image, std::int64_t durationMs = 0)
{
    VideoFileItem item;
    item.path = path;
    item.name = QFileInfo(path).fileName();
    item.isImage = image;
    item.durationMs = durationMs;
    return item;
}

// Closes the studio while the picker is open, then answers: what the picker gives back
// after the screen went must change nothing.
QCoro::Task<std::vector<VideoFileItem>> closeThenAnswer(std::unique_ptr<LiveStreamScreen>* screen,
                                                       std::vector<VideoFileItem> items)
{
    // Takes the address of the fixture's owner and empties it, so the test's `screen` is null
    // afterwards too. References to the graphics obtained earlier must not be used after this.
    screen->reset();
    co_return items;
}

// The media picker answering `items` once, and what it was asked.
struct PickerScript {
    std::vector<VideoFileItem> items;
    // One entry for each time the picker was opened: the kind of media asked for and whether
    // several files could be chosen. Its size shows whether the picker was opened at all.
    std::vector<std::pair<PickerMode, bool>> asked;
    // The returned function refers to this script, so the script must live as long as the picker
    // may be called. `items` is read at each call, which lets a test change the answer between
    // picks without installing the function again.
    LiveLogoActions::PickMedia seam()
    {
        return [this](QWidget*, PickerMode mode, bool multiple) -> QCoro::Task<std::vector<VideoFileItem>> {
            asked.emplace_back(mode, multiple);
            // A copy: g++ 12 moves a member named in co_return.
            std::vector<VideoFileItem> answer = items;
            co_return answer;
        };
    }
};

} // namespace

TEST_F(LiveChannelGraphicsTest, OverlayPicksGetTheirOwnCopiesAndTheLastBecomesActive)
{
    LiveChannelGraphics& g = open(twoScenes());
    LiveLogoActions& actions = *LiveLogoActions::of(&g);
    PickerScript picker;
    for (const char* name : {"a", "b", "c"})
        picker.items.push_back(pickedFile(writePng(home.path(std::string("pics/") + name + ".png"), {8, 4}), true));
    picker.items.push_back(pickedFile(QString(), true));   // a picked item without a path
    actions.pickMedia = picker.seam();

    run(actions.pickOverlay(nullptr));
    ASSERT_EQ(picker.asked.size(), 1u);
    EXPECT_EQ(picker.asked[0].first, PickerMode::imageOnly);
    EXPECT_TRUE(picker.asked[0].second) << "several at once";
    ASSERT_EQ(g.logo.overlays.size(), 3u) << "the item without a path is ignored";
    QSet<QString> names;
    // The overlays must point to their copies, not to the picked files, and start with the same
    // default place and size.
    for (const LiveOverlayItem& item : g.logo.overlays) {
        EXPECT_TRUE(QFileInfo(item.path).fileName().startsWith("ovl_")) << item.path.toStdString();
        EXPECT_TRUE(QFileInfo(item.path).isFile());
        EXPECT_EQ(item.cx, 0.15);
        EXPECT_EQ(item.scale, 0.2);
        names.insert(item.path);
    }
    // The three copies are made in quick succession, so a name made from the time alone could
    // repeat and one picture would overwrite another.
    EXPECT_EQ(names.size(), 3) << "distinct names for files picked in the same moment";
    ASSERT_TRUE(g.logo.overlayPath);
    EXPECT_EQ(*g.logo.overlayPath, g.logo.overlays[2].path) << "none was active: the third becomes active";
    EXPECT_EQ(g.logo.overlayAspect, 0.5) << "measured from the picture";
    // Waits for the update and then reads the path from setOverlay: the overlay has to be loaded
    // before its place can be sent.
    ASSERT_TRUE(waitUntil([&] { return fake.count("updateOverlay") == 1; }));
    EXPECT_EQ(text(last(fake, "setOverlay"), "path"), *g.logo.overlayPath);

    // With an active overlay a pick only adds.
    const QString active = *g.logo.overlayPath;
    picker.items = {pickedFile(writePng(home.path("pics/d.png")), true)};
    fake.clear();
    run(actions.pickOverlay(nullptr));
    EXPECT_EQ(g.logo.overlays.size(), 4u);
    EXPECT_EQ(g.logo.overlayPath, active);
    testsupport::spin(30);
    EXPECT_EQ(fake.count("setOverlay"), 0);

    // A dismissed picker changes nothing.
    picker.items.clear();
    run(actions.pickOverlay(nullptr));
    EXPECT_EQ(g.logo.overlays.size(), 4u);
    const Json saved = storedJson(run(SettingsService::getLiveLogo()));
    ASSERT_TRUE(saved["overlays"].is_array());
    EXPECT_EQ(saved["overlays"].size(), 4u);

    // An answer that comes after the studio closed changes nothing.
    std::vector<VideoFileItem> late{pickedFile(writePng(home.path("pics/late.png")), true)};
    // The screen is destroyed while the pick is waiting for its answer. What follows therefore
    // looks only at the stored setting, which must still hold four overlays.
    actions.pickMedia = [this, late](QWidget*, PickerMode, bool) { return closeThenAnswer(&screen, late); };
    run(actions.pickOverlay(nullptr));
    EXPECT_FALSE(screen);
    EXPECT_EQ(storedJson(run(SettingsService::getLiveLogo()))["overlays"].size(), 4u);
}

TEST_F(LiveChannelGraphicsTest, RemovingOnlyTheActiveOverlayClearsTheEngines)
{
    LiveChannelGraphics& g = open(twoScenes());
    LiveLogoActions& actions = *LiveLogoActions::of(&g);
    for (const char* name : {"one", "two"}) {
        LiveOverlayItem item;
        item.path = writePng(home.path(std::string("pics/") + name + ".png"));
        g.logo.overlays.push_back(item);
    }
    const QString one = g.logo.overlays[0].path;
    const QString two = g.logo.overlays[1].path;
    // Gives the second overlay a zoom that differs from the default, so that selecting it shows
    // whether its values are taken over.
    g.logo.overlays[1].zoom = 2.5;
    run(actions.selectOverlay(two));
    EXPECT_EQ(g.logo.overlayZoom, 2.5) << "the item's values become the working ones";
    ASSERT_TRUE(waitUntil([&] { return fake.count("updateOverlay") == 1; }));
    fake.clear();

    // Removes the overlay that is not active. The list gets shorter, but the picture on air is
    // another one and must not be reloaded or flicker.
    actions.removeOverlayAt(one);
    EXPECT_EQ(g.logo.overlays.size(), 1u);
    EXPECT_EQ(g.logo.overlayPath, two);
    testsupport::spin(30);
    EXPECT_EQ(fake.count("setOverlay"), 0) << "another overlay went: nothing to the engine";
    EXPECT_TRUE(QFileInfo(one).isFile()) << "the file stays";

    actions.removeOverlayAt(two);
    EXPECT_TRUE(g.logo.overlays.empty());
    EXPECT_FALSE(g.logo.overlayPath);
    ASSERT_TRUE(waitUntil([&] { return fake.count("setOverlay") == 1; }));
    // With the active overlay gone the engine is told a null path; without this it would keep
    // showing a picture that is no longer in the list.
    EXPECT_TRUE(at(last(fake, "setOverlay"), "path").isNull()) << "the engine's overlay is cleared";
}

TEST_F(LiveChannelGraphicsTest, TheOverlayZoomReadsAndSendsWithinItsRange)
{
    EXPECT_EQ(LiveOverlayPanel::zoomText(1.0), "1.0x");
    EXPECT_EQ(LiveOverlayPanel::zoomText(4.0), "4.0x");
    // A value above the range reads as the highest zoom, 4.0x.
    EXPECT_EQ(LiveOverlayPanel::zoomText(9.0), "4.0x");
    LiveChannelGraphics& g = open(twoScenes());
    LiveOverlayItem item;
    item.path = writePng(home.path("pics/zoom.png"));
    g.logo.overlays.push_back(item);
    LiveOverlayPanel panel(&g);
    panel.resize(320, 600);
    panel.show();
    run(LiveLogoActions::of(&g)->selectOverlay(item.path));
    testsupport::spin(20);
    auto* slider = panel.findChild<ZqSliderRow*>(QStringLiteral("liveOverlayZoom"));
    ASSERT_TRUE(slider);
    // The label is drawn in the box left of the slider and elided to it: it must read whole.
    const QFontMetrics labelMetrics(ZqText::label(ZqColors::of(slider)).font);
    const QString label = QStringLiteral("Zoom inside box");
    // Eliding returns the text unchanged only if it fits the width, here the space to the left of
    // the slider less 4 pixels. A longer label or a wider font would make this fail.
    EXPECT_EQ(labelMetrics.elidedText(label, Qt::ElideRight, slider->slider()->geometry().left() - 4), label);
    fake.clear();
    // A move of the slider sends the new zoom at once, so the user sees it, but the stored zoom is
    // still 1.0. Writing the setting at each step would be wasted work; the end of the slide does
    // it once.
    emit slider->changed(3.0);
    EXPECT_EQ(g.logo.overlayZoom, 3.0);
    ASSERT_TRUE(waitUntil([&] { return fake.count("updateOverlay") == 1; })) << "each move goes out";
    EXPECT_EQ(real(last(fake, "updateOverlay"), "zoom"), 3.0);
    EXPECT_TRUE(storedJson(run(SettingsService::getLiveLogo())).value("overlays", Json::array())[0].value("zoom", 0.0) == 1.0)
        << "not saved while sliding";
    emit slider->changeEnd(3.0);
    EXPECT_TRUE(waitUntil([&] {
        return storedJson(run(SettingsService::getLiveLogo())).value("overlays", Json::array())[0].value("zoom", 0.0) == 3.0;
    })) << "saved when the slide ends";
}

TEST_F(LiveChannelGraphicsTest, ALogoClipOpensTheStudioEditorAndACancelKeepsTheOldLogo)
{
    LiveChannelGraphics& g = open(twoScenes());
    LiveLogoActions& actions = *LiveLogoActions::of(&g);
    const QString before = writePng(home.path("pics/old_logo.png"));
    g.logo.logoPath = before;
    PickerScript picker;
    picker.items = {pickedFile(home.path("clips/spin.mp4"), false, 2500)};
    actions.pickMedia = picker.seam();
    std::vector<StudioEditorOpener::Request> opened;
    // Empty stands for a cancelled editor. The function below reads it at each call, so the test
    // can change the answer later.
    std::optional<StudioData> answer;
    actions.editStudio = [&](QWidget*, StudioEditorOpener::Request request) -> QCoro::Task<std::optional<StudioData>> {
        opened.push_back(request);
        std::optional<StudioData> reply = answer;
        co_return reply;
    };

    run(actions.pickLogo(nullptr));
    ASSERT_EQ(picker.asked.size(), 1u);
    // A logo may be a picture or a clip, but just one, unlike the overlays.
    EXPECT_EQ(picker.asked[0], (std::pair<PickerMode, bool>{PickerMode::media, false}));
    ASSERT_EQ(opened.size(), 1u);
    const StudioEditorOpener::Request& r = opened[0];
    EXPECT_EQ(r.canvasWidth, 500);
    EXPECT_EQ(r.canvasHeight, 500);
    EXPECT_TRUE(r.logoMode) << "the logo editor hides the split tools";
    EXPECT_EQ(r.data.fgPath, home.path("clips/spin.mp4"));
    EXPECT_FALSE(r.data.fgIsImage);
    // The picker reports milliseconds and the editor wants seconds: 2500 becomes 2.5.
    EXPECT_EQ(r.data.fgDurationSec, 2.5);
    EXPECT_TRUE(r.data.chroma.enabled) << "green removal already on";
    EXPECT_EQ(r.data.chroma.color, 0xFF00FF00u);
    EXPECT_EQ(r.data.chroma.similarity, 0.3);
    EXPECT_EQ(r.data.chroma.softness, 0.05);
    EXPECT_EQ(r.data.chroma.spill, 0.5);
    // The new clip was picked and the editor opened, yet nothing may be replaced before the editor
    // has answered with a result.
    EXPECT_EQ(g.logo.logoPath, before) << "a cancelled editor keeps the old logo";
    EXPECT_FALSE(g.logo.logoIsVideo);

    // A saved composite becomes the animated logo, from its stable copy.
    answer = r.data;
    answer->fgPath = writePng(home.path("clips/keyed.png"));
    answer->chroma.similarity = 0.42;
    fake.clear();
    run(actions.pickLogo(nullptr));
    EXPECT_TRUE(waitUntil([&] { return fake.count("startPreview") == 1; }))
        << "the engine preview starts again: the logo file travels in its start message";
    ASSERT_EQ(picker.asked.size(), 2u);
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_TRUE(g.logo.logoPath);
    EXPECT_NE(*g.logo.logoPath, answer->fgPath) << "the copy, not the editor's file";
    EXPECT_NE(*g.logo.logoPath, before) << g.logo.logoPath->toStdString();
    EXPECT_TRUE(QFileInfo(*g.logo.logoPath).isFile());
    EXPECT_TRUE(g.logo.logoIsVideo);
    EXPECT_TRUE(g.logo.logoChroma);
    EXPECT_EQ(g.logo.logoKeyThreshold, 0.42);
    ASSERT_TRUE(g.logo.logoStudio);
    // The stored composite must name the copy as well. If it still pointed to the editor's file,
    // opening it again later would depend on a file that may be gone.
    EXPECT_EQ(g.logo.logoStudio->fgPath, *g.logo.logoPath);
    EXPECT_EQ(st().logoPath, g.logo.logoPath) << "the engine start carries the new logo";

    // "Green shade" edits a copy: a cancel there leaves the composite as it was.
    const Json keyed = g.logo.logoStudio->toJson();
    answer.reset();
    run(actions.openGreenShade(nullptr));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2].data.chroma.similarity, 0.42);
    EXPECT_EQ(g.logo.logoStudio->toJson(), keyed);

    // While live nothing can change the logo, and the engine preview is never restarted.
    ASSERT_TRUE(waitUntil([&] { return st().previewOn && !st().restarting; }));
    fake.clear();
    st().onAir = true;
    run(actions.pickLogo(nullptr));
    run(actions.openGreenShade(nullptr));
    // Neither the picker nor the editor was opened, as the unchanged counts of 2 and 3 show. The
    // action is refused before the user is asked anything.
    EXPECT_EQ(picker.asked.size(), 2u);
    EXPECT_EQ(opened.size(), 3u);
    testsupport::spin(30);
    EXPECT_EQ(fake.count("startPreview"), 0);
    st().onAir = false;

    // A picture goes in as it is, the key off; a dismissed picker changes nothing.
    picker.items = {pickedFile(writePng(home.path("pics/still.png")), true)};
    run(actions.pickLogo(nullptr));
    // Choosing a still picture must clear everything that belonged to the clip: the video flag,
    // the composite and the green key. Otherwise the green parts of the picture would be cut out.
    EXPECT_FALSE(g.logo.logoIsVideo);
    EXPECT_FALSE(g.logo.logoStudio);
    EXPECT_FALSE(g.logo.logoChroma);
    const std::optional<QString> still = g.logo.logoPath;
    picker.items.clear();
    run(actions.pickLogo(nullptr));
    EXPECT_EQ(g.logo.logoPath, still);
    EXPECT_EQ(storedJson(run(SettingsService::getLiveLogo())).value("path", std::string()), still->toStdString());
}

TEST_F(LiveChannelGraphicsTest, TheLogoPanelFollowsTheLogoAndTheShow)
{
    LiveChannelGraphics& g = open(twoScenes());
    LiveLogoPanel panel(&g);
    ASSERT_TRUE(panel.findChild<ZqEmpty*>(QStringLiteral("liveLogoEmpty")));
    auto* choose = panel.findChild<ZqButton*>(QStringLiteral("liveLogoChoose"));
    ASSERT_TRUE(choose);
    EXPECT_TRUE(choose->isEnabled());
    st().onAir = true;
    // The flag is written directly, so the signal is emitted by hand to tell the panel. The button
    // is then searched again, since the panel may have built a new one.
    emit screen->studioChanged();
    choose = panel.findChild<ZqButton*>(QStringLiteral("liveLogoChoose"));
    ASSERT_TRUE(choose);
    EXPECT_FALSE(choose->isEnabled()) << "no logo change while live";
    st().onAir = false;

    g.logo.logoPath = writePng(home.path("pics/logo.png"));
    g.logo.logoIsVideo = true;
    g.logo.logoChroma = true;
    g.logo.logoStudio = StudioData{};
    // Writing the logo's fields sends no signal, so the panel is rebuilt by hand before its labels
    // are read.
    panel.rebuild();
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("liveLogoKind"))->text(), "Animated logo");
    EXPECT_EQ(panel.findChild<ZqTag*>(QStringLiteral("liveLogoState"))->text(), "ON");
    EXPECT_TRUE(panel.findChild<ZqTag*>(QStringLiteral("liveLogoGreen")));
    ASSERT_TRUE(panel.findChild<ZqButton*>(QStringLiteral("liveLogoGreenShade")));

    fake.clear();
    auto* shown = panel.findChild<ZqSwitch*>(QStringLiteral("liveLogoVisible"));
    ASSERT_TRUE(shown);
    emit shown->toggled(false);
    EXPECT_FALSE(g.logo.logoVisible);
    ASSERT_TRUE(waitUntil([&] { return fake.count("setLogoVisible") == 1; }));
    EXPECT_EQ(at(last(fake, "setLogoVisible"), "visible"), EncodableValue(false));

    // Outside studio mode, position per scene keeps the applied place as the global one.
    if (st().desk.studioMode)
        screen->desk()->toggleStudio();
    // The applied place differs from the global one here. Turning on places per scene takes it
    // over as the new global place, so the logo stays where the user sees it.
    g.logo.logoPos = {0.3, 0.4, 0.25};
    panel.rebuild();
    auto* perScene = panel.findChild<ZqSwitchRow*>(QStringLiteral("liveLogoPerScene"));
    ASSERT_TRUE(perScene);
    emit perScene->toggled(true);
    EXPECT_TRUE(g.logo.logoPerScene);
    EXPECT_EQ(g.logo.logoGlobalPos, (LiveLogoPos{0.3, 0.4, 0.25}));
    EXPECT_TRUE(waitUntil([&] { return storedJson(run(SettingsService::getLiveLogo())).value("perScene", false); }));

    // In studio mode the position card takes the switch's place.
    enterStudio(1);
    testsupport::spin(20);
    EXPECT_FALSE(panel.findChild<ZqSwitchRow*>(QStringLiteral("liveLogoPerScene")));
    EXPECT_TRUE(panel.findChild<LivePositionCard*>());
}

TEST_F(LiveChannelGraphicsTest, TheStickerPanelEditsTheProgramScenesList)
{
    SceneBook book = twoScenes();
    StickerItem words;
    words.id = QStringLiteral("s1");
    words.text = QStringLiteral("   ");
    StickerItem picture;
    picture.id = QStringLiteral("s2");
    picture.type = QStringLiteral("image");
    picture.imagePath = writePng(home.path("pics/badge.png"));
    book.landscape.scenes[0].stickers = {words, picture};
    LiveChannelGraphics& g = open(book);
    // Blank text gives no name, so the sticker is numbered from one: index 0 is "Sticker 1". A
    // picture is named after its file without the suffix.
    EXPECT_EQ(LiveStickerPanel::nameOf(words, 0), "Sticker 1");
    EXPECT_EQ(LiveStickerPanel::nameOf(picture, 1), "badge");

    LiveStickerInspector inspector(&g);
    ASSERT_TRUE(inspector.panel());
    LiveStickerPanel* panel = inspector.panel();
    panel->findChild<QWidget*>(QStringLiteral("liveStickerRow.1"))->findChild<QToolButton*>(QStringLiteral("stickerSettings"))->click();
    EXPECT_EQ(st().selSticker, 1);
    // The same pointer means that the panel was not rebuilt. A new one at each selection would
    // close the section the user is working in.
    EXPECT_EQ(inspector.panel(), panel) << "a new selection keeps the panel and its open section";
    fake.clear();
    scene(0).stickers[1].inAnimation = QStringLiteral("fadeIn");
    // The animation was written directly into the scene, so the rows have to be built again before
    // the preview button is used.
    panel->rebuild();
    panel->findChild<QWidget*>(QStringLiteral("liveStickerRow.1"))->findChild<QToolButton*>(QStringLiteral("stickerPreview"))->click();
    // The counter changes with each replay, and the list goes to the engine again although the
    // stickers themselves are as they were.
    EXPECT_EQ(g.stickerReplay, 1);
    ASSERT_TRUE(waitUntil([&] { return fake.count("setStickers") == 1; })) << "the animations play again";

    // Stickers are a live control: the program scene is edited also in studio mode on air.
    if (!st().desk.studioMode)
        screen->desk()->toggleStudio();
    // The same situation in which the position card refuses an edit: on air, with the program
    // scene on Preview. The sticker panel has to work regardless.
    st().editIdx = 0;
    st().onAir = true;
    fake.clear();
    inspector.panel()->removeAt(0);
    ASSERT_EQ(scene(0).stickers.size(), 1u) << "the program scene's own list";
    EXPECT_EQ(scene(0).stickers[0].id, "s2");
    // The sticker selected before was at index 1. Removing the one in front of it moves it to 0,
    // and the selection must follow, or it would point behind the end of the list.
    EXPECT_EQ(st().selSticker, 0) << "the same sticker stays selected";
    EXPECT_TRUE(waitUntil([&] { return fake.count("setStickers") == 1; }));
    st().onAir = false;

    // A picked picture joins the list; a dismissed pick adds nothing.
    testsupport::spin(20);
    ASSERT_TRUE(inspector.panel());
    const QString kept = writePng(home.path("pics/kept.png"));
    std::optional<QString> pickAnswer = kept;
    // The answer is captured by reference and read at the call. It is installed again after the
    // first pick, since the panel may have been replaced in between.
    inspector.panel()->pickImage = [&](QWidget*) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> reply = pickAnswer;
        co_return reply;
    };
    run(inspector.panel()->addImage());
    ASSERT_EQ(scene(0).stickers.size(), 2u);
    EXPECT_EQ(scene(0).stickers[1].imagePath, kept);
    testsupport::spin(20);
    pickAnswer.reset();
    inspector.panel()->pickImage = [&](QWidget*) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> reply = pickAnswer;
        co_return reply;
    };
    run(inspector.panel()->addImage());
    EXPECT_EQ(scene(0).stickers.size(), 2u);
    EXPECT_EQ(st().selSticker, 0) << "a new picture is not selected";

    // Without a program scene: the empty view.
    st().book.landscape.scenes.clear();
    inspector.rebuild();
    EXPECT_FALSE(inspector.panel());
    EXPECT_TRUE(inspector.findChild<ZqEmpty*>(QStringLiteral("liveStickerNoScene")));
}

// ---- The scene's graphics list and switches ----

TEST(LiveSceneGraphicsNames, EachKeyHasItsNameAndPlace)
{
    const std::pair<const char*, const char*> names[] = {{"logo", "Logo"},       {"clock", "Clock"},
                                                         {"scroll0", "Scroll 1"}, {"scroll1", "Scroll 2"},
                                                         {"ads", "Advertisement"}, {"overlay", "Overlay"},
                                                         {"other", "other"}};
    // A key that is not known is shown as it is, so the list never gets an empty label from it.
    for (const auto& [key, name] : names)
        EXPECT_EQ(LiveSceneGraphics::graphicName(QString::fromLatin1(key)), name);
    // Positions use their own keys: the clock's is "stamp", and the ticker scroll1 is stored as
    // "scroll2". Advertisements have no position per scene, so their key is empty.
    EXPECT_EQ(LiveSceneGraphics::ownPositionKey("clock"), "stamp");
    EXPECT_EQ(LiveSceneGraphics::ownPositionKey("scroll1"), "scroll2");
    EXPECT_EQ(LiveSceneGraphics::ownPositionKey("ads"), "");
    // The overlay still has a name, for scenes that mention it, but is offered neither in the
    // scene's list nor among the switches.
    EXPECT_FALSE(LiveSceneGraphics::listKeys().contains("overlay"));
    EXPECT_FALSE(LiveSceneGraphics::switchKeys().contains("overlay"));
}

TEST_F(LiveChannelGraphicsTest, SwitchingAGraphicOnDropsTheScenesPositionAndKeepsOtherScenes)
{
    SceneBook book = twoScenes();
    book.landscape.scenes[1].layerPos = Json{{"stamp", {{"x", 0.1}, {"y", 0.2}}}};
    book.landscape.scenes[1].presetOff = {QStringLiteral("clock")};
    LiveChannelGraphics& g = open(book);
    // The clock is off twice for the second scene, by its master and by the scene's own switch.
    // Adding it has to undo both.
    g.stamp.on = false;   // the clock's master is off
    enterStudio(1);
    LiveSceneGraphicsView list(*screen, LiveSceneGraphicsView::Kind::sceneList, QStringLiteral("b"));
    LiveSceneGraphics graphics(*screen);
    EXPECT_FALSE(graphics.graphicIn(scene(1), "clock"));

    // One call does several things: it turns the master on, clears the scene's switch, drops the
    // scene's own position and opens the clock's panel.
    graphics.addGraphic(QStringLiteral("clock"));
    EXPECT_FALSE(scene(1).layerPos.contains("stamp")) << "the scene's own position is dropped";
    EXPECT_TRUE(g.stamp.on) << "the master goes on";
    EXPECT_TRUE(graphics.graphicIn(scene(1), "clock"));
    // The master counts for the scenes together, so turning it on would also bring the clock into
    // the first scene, which is on Program. It has to stay off there.
    EXPECT_FALSE(graphics.graphicIn(scene(0), "clock")) << "only on this scene";
    EXPECT_EQ(st().inspector, StudioInspector::stamp) << "its panel opens";
    testsupport::spin(20);
    list.rebuild();
    auto* tile = list.findChild<ZqTile*>(QStringLiteral("graphicTile.clock"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->title(), "Clock");
    EXPECT_EQ(tile->subtitle(), "") << "no Scene position after switching on";
    EXPECT_FALSE(list.findChild<ZqTile*>(QStringLiteral("graphicTile.overlay")));

    // A logo without a file: on for the scene, its panel opens, the switch stays off.
    graphics.addGraphic(QStringLiteral("logo"));
    // A logo without a file cannot be shown yet. The scene is prepared for it and its panel opens
    // to choose one, while the switch below stays off because there is nothing to show.
    EXPECT_FALSE(scene(1).presetOff.contains("logo"));
    EXPECT_EQ(st().inspector, StudioInspector::logo);
    LiveSceneGraphicsView switches(*screen, LiveSceneGraphicsView::Kind::switches, std::nullopt);
    auto* logoRow = switches.findChild<QWidget*>(QStringLiteral("gfx:logo"));
    ASSERT_TRUE(logoRow);
    EXPECT_FALSE(logoRow->findChild<ZqSwitch*>()->value());
    EXPECT_FALSE(switches.findChild<QWidget*>(QStringLiteral("gfx:overlay")));

    // Off from the dock's switch, for the edited scene.
    auto* clockSwitch = switches.findChild<QWidget*>(QStringLiteral("gfx:clock"))->findChild<ZqSwitch*>();
    ASSERT_TRUE(clockSwitch->value());
    // The view was made without a scene id, so the switch acts on the scene being edited, which is
    // the second one here.
    emit clockSwitch->toggled(false);
    EXPECT_TRUE(scene(1).presetOff.contains("clock"));
}

TEST_F(LiveChannelGraphicsTest, TheGraphicsListShowsScenePositionsAndLocksOnAir)
{
    SceneBook book = twoScenes();
    book.landscape.scenes[0].layerPos = Json{{"scroll", {{"posY", 40}}}};
    LiveChannelGraphics& g = open(book);
    // The ticker needs text to count as present; the tile below would otherwise be missing.
    g.scrolls[0] = Json{{"text", "Breaking"}};
    enterStudio(1);
    st().editIdx = 0;   // Preview shows the program scene
    LiveSceneGraphicsView list(*screen, LiveSceneGraphicsView::Kind::sceneList, QStringLiteral("a"));
    auto* ticker = list.findChild<ZqTile*>(QStringLiteral("graphicTile.scroll0"));
    ASSERT_TRUE(ticker);
    EXPECT_EQ(ticker->title(), "Scroll 1");
    auto* remove = ticker->findChild<QToolButton*>(QStringLiteral("graphicRemove"));
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->toolTip(), "Remove from this scene");
    EXPECT_TRUE(remove->isEnabled());
    // The subtitle marks graphics that have their own place in this scene. The clock has no entry
    // in layerPos, so its subtitle stays empty.
    EXPECT_EQ(ticker->subtitle(), "Scene position");
    auto* clockTile = list.findChild<ZqTile*>(QStringLiteral("graphicTile.clock"));
    ASSERT_TRUE(clockTile) << "the clock is on by default";
    EXPECT_EQ(clockTile->subtitle(), "");

    struct Row {
        const char* what;
        bool onAir;
        int edit;
        bool enabled;
    };
    // The buttons are locked only when both conditions hold: the studio is on air and the edited
    // scene is the program one. Either of them alone leaves them usable.
    const Row rows[] = {{"on air, Preview equals Program", true, 0, false},
                        {"on air, another scene on Preview", true, 1, true},
                        {"off air", false, 0, true}};
    for (const Row& r : rows) {
        st().onAir = r.onAir;
        st().editIdx = r.edit;
        // A fresh view for each case, because the state is written directly and an existing view
        // would not be told.
        LiveSceneGraphicsView shown(*screen, LiveSceneGraphicsView::Kind::sceneList, QStringLiteral("a"));
        for (QToolButton* button : shown.findChildren<QToolButton*>(QStringLiteral("graphicRemove")))
            EXPECT_EQ(button->isEnabled(), r.enabled) << r.what;
    }
    st().onAir = false;
    st().editIdx = 0;
    // Removing from the scene switches the graphic off for that scene; its tile then goes from a
    // newly built list.
    LiveSceneGraphics(*screen).removeGraphic(QStringLiteral("a"), QStringLiteral("scroll0"));
    EXPECT_TRUE(scene(0).presetOff.contains("scroll0"));
    LiveSceneGraphicsView after(*screen, LiveSceneGraphicsView::Kind::sceneList, QStringLiteral("a"));
    EXPECT_FALSE(after.findChild<ZqTile*>(QStringLiteral("graphicTile.scroll0")));
}

TEST_F(LiveChannelGraphicsTest, TheDocksAdvertisementSwitchFollowsTheAdsPanel)
{
    open(twoScenes());
    LiveStudioAds* ads = LiveStudioAds::of(screen.get());
    ASSERT_NE(ads, nullptr);
    LBandItem item;
    item.id = QStringLiteral("ad_1");
    item.filePath = writePng(home.path("pics/banner.png"), {64, 8});
    item.name = QStringLiteral("banner");
    item.type = QStringLiteral("banner");
    ads->config.items = {item};
    ads->config.enabled = false;
    // The items and the master switch were written straight into the configuration, so the change
    // is announced by hand.
    ads->onAdsChanged();

    QWidget window;
    window.resize(700, 600);
    auto* row = new QHBoxLayout(&window);
    auto* dock = new LiveSceneGraphicsView(*screen, LiveSceneGraphicsView::Kind::switches, QStringLiteral("a"), &window);
    row->addWidget(dock);
    row->addWidget(ads->makeSlot(&window));
    window.show();
    testsupport::spin(20);
    // Searches for the row at each use, as the dock can rebuild its rows when the advertisements
    // change. Null means that there is no such row.
    const auto dockSwitch = [dock] {
        QWidget* adsRow = dock->findChild<QWidget*>(QStringLiteral("gfx:ads"));
        return adsRow ? adsRow->findChild<ZqSwitch*>() : nullptr;
    };
    ASSERT_NE(dockSwitch(), nullptr);
    EXPECT_FALSE(dockSwitch()->value()) << "the ads' master switch is off";

    // The master switch of the ads panel, clicked: the dock's row shows the ads in the scene.
    auto* master = window.findChild<ZqSwitch*>(QStringLiteral("adsMaster"));
    ASSERT_NE(master, nullptr);
    // A real click and not an emitted signal, so the whole way from the ads panel over its
    // configuration to the dock's row is covered.
    testsupport::clickOn(master);
    testsupport::spin(20);
    EXPECT_TRUE(ads->config.enabled);
    ASSERT_NE(dockSwitch(), nullptr);
    EXPECT_TRUE(dockSwitch()->value());
}

TEST_F(LiveChannelGraphicsTest, TheDocksStickerListNamesAndRemoves)
{
    SceneBook book = twoScenes();
    StickerItem blank;
    blank.id = QStringLiteral("t1");
    blank.text = QStringLiteral("   ");
    StickerItem named;
    named.id = QStringLiteral("t2");
    named.text = QStringLiteral("  Hello ");
    book.landscape.scenes[1].stickers = {blank, named};
    open(book);
    enterStudio(1);
    LiveSceneGraphicsView stickers(*screen, LiveSceneGraphicsView::Kind::stickers, std::nullopt);
    auto* first = stickers.findChild<QWidget*>(QStringLiteral("sticker:0"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("dockRowName"))->text(), "Sticker 1");
    // The blanks around the text are cut for the name; a text of blanks alone falls back to the
    // number.
    EXPECT_EQ(stickers.findChild<QWidget*>(QStringLiteral("sticker:1"))->findChild<QLabel*>(QStringLiteral("dockRowName"))->text(),
              "Hello");
    // Not the edited scene (Preview on the program scene while on air): only the ask.
    st().onAir = true;
    st().editIdx = 0;
    // The sticker belongs to the second scene while the first is being edited on air, so the
    // removal is refused with the toast and the list keeps both entries.
    LiveSceneGraphics(*screen).removeSticker(QStringLiteral("b"), 0, false);
    EXPECT_EQ(scene(1).stickers.size(), 2u);
    EXPECT_EQ(screen->lastToast(), "This scene is on air. Pick another scene in Preview to edit it.");
    st().onAir = false;
    st().editIdx = 1;
    st().selSticker = 1;
    LiveSceneGraphics(*screen).removeSticker(QStringLiteral("b"), 0, true);
    ASSERT_EQ(scene(1).stickers.size(), 1u);
    EXPECT_EQ(scene(1).stickers[0].id, "t2");
    // Removing a sticker from the dock ends the selection, even though the selected one was the
    // other, at index 1. An index kept from before could now name a wrong sticker or none.
    EXPECT_FALSE(st().selSticker);
    // A tap selects only that sticker and opens its panel.
    LiveSceneGraphics(*screen).openSticker(0);
    EXPECT_EQ(st().selSticker, 0);
    EXPECT_EQ(st().inspector, StudioInspector::sticker);
}

TEST_F(LiveChannelGraphicsTest, TheGraphicsPanelsOnAVirtualScreen)
{
    SceneBook book = twoScenes();
    StickerItem blank;
    blank.id = QStringLiteral("t1");
    StickerItem picture;
    picture.id = QStringLiteral("t2");
    picture.type = QStringLiteral("image");
    picture.imagePath = writePng(home.path("pics/Weather badge.png"), {40, 40});
    book.landscape.scenes[0].stickers = {blank, picture};
    book.landscape.scenes[1].stickers = {blank, picture};
    book.landscape.scenes[1].layerPos = Json{{"logo", {{"cx", 0.8}, {"cy", 0.1}, {"scale", 0.2}}}};
    LiveChannelGraphics& g = open(book);
    QImage art(120, 80, QImage::Format_ARGB32);
    art.fill(QColor(0x1e, 0x88, 0xe5));
    // The painter is a temporary and ends with this statement, so the image is free again before
    // it is saved below.
    QPainter(&art).fillRect(20, 20, 80, 40, QColor(0xff, 0xeb, 0x3b));
    for (const char* name : {"ovl1", "ovl2", "ovl3"}) {
        LiveOverlayItem item;
        item.path = home.path(std::string("pics/") + name + ".png");
        QDir().mkpath(QFileInfo(item.path).absolutePath());
        ASSERT_TRUE(art.save(item.path));
        g.logo.overlays.push_back(item);
    }
    run(LiveLogoActions::of(&g)->selectOverlay(g.logo.overlays[1].path));
    g.logo.logoPath = home.path("pics/ovl2.png");
    g.logo.logoIsVideo = true;
    g.logo.logoChroma = true;
    g.scrolls[0] = Json{{"text", "Breaking"}};
    g.scrollFields = LiveTickerFields::fromMap(g.scrolls[0]);
    // Puts a new panel into its own host, shows it and saves a picture. The host goes at the end
    // of each call, so panels are created with new for each shot and not used afterwards.
    const auto shoot = [&](QWidget* panel, const char* name, QSize size = {320, 480}) {
        ZqPanelBody host;
        host.resize(size);
        host.addChild(panel);
        host.show();
        testsupport::spin(40);
        EXPECT_TRUE(testsupport::saveShot(&host, QString::fromLatin1(name)));
    };
    shoot(new LiveLogoPanel(&g), "live_logo_panel");
    g.logo.logoIsVideo = false;
    shoot(new LiveLogoPanel(&g), "live_logo_panel_image");
    // Takes the logo away for one picture, the empty panel, and keeps the path so that it can be
    // put back for the shots that follow.
    const std::optional<QString> logoFile = std::exchange(g.logo.logoPath, std::nullopt);
    shoot(new LiveLogoPanel(&g), "live_logo_panel_empty");
    g.logo.logoPath = logoFile;
    shoot(new LiveOverlayPanel(&g), "live_overlay_panel");
    st().selSticker = 1;
    shoot(new LiveStickerInspector(&g), "live_sticker_panel", {320, 640});
    enterStudio(1);
    st().inspector = StudioInspector::logo;
    shoot(new LiveSceneGraphicsView(*screen, LiveSceneGraphicsView::Kind::sceneList, QStringLiteral("b")),
          "live_scene_graphics_list", {300, 260});
    shoot(new LiveSceneGraphicsView(*screen, LiveSceneGraphicsView::Kind::switches, std::nullopt), "live_dock_graphics",
          {260, 220});
    shoot(new LiveSceneGraphicsView(*screen, LiveSceneGraphicsView::Kind::stickers, std::nullopt), "live_dock_stickers",
          {260, 140});
    shoot(new LiveSceneGraphicsView(*screen, LiveSceneGraphicsView::Kind::presets, std::nullopt), "live_presets_tab",
          {300, 340});
    ZqSection::resetForTesting();
}

TEST_F(LiveChannelGraphicsTest, TheTickerFramesLieOverTheDesksStage)
{
    LiveChannelGraphics& g = open(twoScenes());
    g.scrollFields = LiveTickerFields::fromMap(Json{{"text", "Edited"}, {"gapL", 200}});
    screen->resize(1280, 800);
    screen->show();
    enterStudio(1);
    st().inspector = StudioInspector::scroll;
    // The ticker's fields were set directly; the signal makes the views on the desk take notice.
    emit g.changed();
    screen->desk()->buildNow();
    LiveScrollFrameLayer* layer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto* stage = screen->findChild<DeskAspectBox*>(QStringLiteral("deskStage"));
        layer = stage ? stage->findChild<LiveScrollFrameLayer*>() : nullptr;
        // Being found is not enough: before the layout has run, the layer may be hidden or tiny,
        // and the frames would be computed for the wrong size.
        return layer && layer->isVisible() && layer->width() > 100;
    }));
    const auto frames = layer->frames().frames(layer->width(), layer->height());
    ASSERT_EQ(frames.size(), 1u);
    // A widget's mask also limits where it receives the mouse. Over the frame the layer must take
    // the pointer; elsewhere it has to let it through to the stage below.
    EXPECT_TRUE(layer->mask().contains(frames[0].rect.center().toPoint())) << "the pointer is taken over the frame";
    EXPECT_FALSE(layer->mask().contains(QPoint(layer->width() / 2, 4))) << "and nowhere else";

    // A drag near the picture's middle shows the guide.
    const double bar = 48.0 / 720;
    layer->frames().beginDrag(0);
    // The same calculation as on the plain picture, but with the layer's real height, since the
    // size of the stage depends on the desk's layout.
    layer->frames().drag((0.5 - bar / 2 + 2 / 360.0 - (1 - bar - g.scrollPosY / 720)) * layer->height(), layer->height());
    ASSERT_TRUE(layer->frames().guideY());
    // The bar has moved, so the area that takes the pointer must move with it.
    layer->refreshMask();
    layer->update();
    testsupport::spin(40);
    EXPECT_TRUE(testsupport::saveShot(screen->findChild<DeskAspectBox*>(QStringLiteral("deskStage")),
                                      QStringLiteral("live_stage_scroll_frames")));
    layer->frames().endDrag();

    // The lock of tickers and clock takes the frames away.
    st().canvas.lockScrollClock = true;
    // The lock was written directly into the state. The signal tells the layer, which must be
    // hidden as soon as the call returns.
    emit screen->studioChanged();
    EXPECT_FALSE(layer->isVisible());
}
