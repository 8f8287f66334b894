// The live studio desk frame on a studio opened with the fake engines: how the bottom
// docks fold by width (measured on the laid-out widgets), the studio preferences and
// their restore rules, the desk keys, the inspector router and the side tabs, the File
// menu, the Controls dock, the coalesced builds and after-frame steps, and (on a
// virtual X server) the desk as a user sees it in landscape and portrait.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/services/live_appearance.h"
#include "app/widgets/desk/live_appearance_section.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/sources/video_boxes.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/screens/live_studio/desk/desk_aspect_box.h"
#include "app/screens/live_studio/desk/desk_controls.h"
#include "app/screens/live_studio/desk/desk_docks.h"
#include "app/screens/live_studio/desk/desk_file_menu.h"
#include "app/screens/live_studio/desk/desk_monitors.h"
#include "app/screens/live_studio/desk/desk_side_panel.h"
#include "app/screens/live_studio/desk/desk_slot.h"
#include "app/screens/live_studio/base/desk_side_scroll.h"
#include "app/screens/live_studio/base/desk_tab_strip.h"
#include "app/screens/live_studio/desk/dock_row_plan.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/frames/frame_timeline_panel.h"
#include "app/screens/live_studio/desk/scene_thumbs.h"
#include "app/screens/live_studio/scenes/scene_tile.h"
#include "support/real_input.h"
#include "app/screens/live_studio/desk/studio_preview.h"
#include "app/screens/live_studio/desk/studio_prefs.h"
#include "app/screens/live_studio/live_stream_screen.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/settings_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "engine/texture_registrar.h"
#include "engine_qt/embedding.h"
#include "on_fake_engines.h"
#include "support/channel_client.h"
#include "support/cut_text.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/reading_contrast.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

using testsupport::run;
using testsupport::waitUntil;
using DeskAnswer = testsupport::FakeLiveChannel::Answer;

namespace {

// The widget in the named desk slot: a placeholder or the panel of the part that fills it.
QWidget* deskSlotWidget(const QWidget& desk, const char* slot)
{
    // The search covers the whole subtree and hidden widgets too, so a hit proves only that the
    // slot was filled. Tests that care about sight ask isVisible() on the result themselves. With
    // two widgets of the same slot the first one found wins; the full-screen health line test
    // relies on that to tell the two strips apart.
    for (QWidget* w : desk.findChildren<QWidget*>())
        if (w->property("deskSlot").toString() == QLatin1String(slot))
            return w;
    // A null result means no widget below the given one carries the slot's name. The scrub bar
    // test reads that as zero bars, others assert on it.
    return nullptr;
}

// The book each test of the fixture opens. Tests address its landscape scenes by index: 0 is
// Studio with a camera and is the program scene, 1 is Street with a picture, 2 is Weather with no
// source set. The portrait list holds one scene of its own. Changing the order or the sources here
// shifts what editIdx and active mean throughout the tests.
QString deskBook()
{
    SceneBook book;
    LiveScene studio(QStringLiteral("a"), QStringLiteral("Studio"));
    studio.windows[0] = LiveSource(LiveSourceType::camera);
    LiveScene street(QStringLiteral("b"), QStringLiteral("Street"));
    street.windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pics/street.png"));
    // Street switches the logo off, which is what lets the router test expect pcGraphicGone() for
    // the logo while the second ticker still counts as present.
    street.presetOff = {QStringLiteral("logo")};
    book.landscape = LiveScenes({studio, street, LiveScene(QStringLiteral("c"), QStringLiteral("Weather"))}, 0);
    book.portrait = LiveScenes({LiveScene(QStringLiteral("p"), QStringLiteral("Upright"))}, 0);
    return book.encode();
}

// The text of the named argument of a fake engine call.
std::string deskTextArg(const engine::EncodableValue& args, const char* key)
{
    // Three outcomes stay apart: arguments that are no map or lack the key give an empty text, a
    // key whose value is not a string gives "null", and a string is returned as it is. The
    // background checks use the second case, where the path is sent but holds no text.
    const auto* map = args.getIf<engine::EncodableMap>();
    if (!map)
        return {};
    const auto it = map->find(engine::EncodableValue(key));
    if (it == map->end())
        return {};
    const std::string* text = it->second.getIf<std::string>();
    return text ? *text : std::string("null");
}

// A raw engine picture: sizes as 32-bit little-endian integers, then RGBA rows.
std::vector<uint8_t> rawPicture(int w, int h, uint8_t red)
{
    // The buffer is 8 header bytes plus four per pixel, so 640 x 360 takes 8 + 921600 = 921608
    // bytes. Filling it with 0xFF first makes each pixel opaque, because the loop below writes
    // only the three colour bytes.
    std::vector<uint8_t> bytes(8 + std::size_t(w) * h * 4, 0xFF);
    // Each side is cut into bytes from the lowest up: 640 is 0x0280 and becomes 0x80, 0x02, 0, 0.
    // Width takes bytes 0 to 3 and height bytes 4 to 7.
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t((w >> (8 * i)) & 0xFF);
        bytes[4 + i] = uint8_t((h >> (8 * i)) & 0xFF);
    }
    // Starts behind the header and steps by whole pixels; the fourth byte of each is left at 0xFF.
    for (std::size_t i = 8; i < bytes.size(); i += 4) {
        bytes[i] = red;
        bytes[i + 1] = 0;
        bytes[i + 2] = 0;
    }
    return bytes;
}

// A monitor picture the test registers as an engine texture: a plain field with a
// lighter band across its lower third, so its shape shows on the screenshot.
struct DeskShotPicture {
    // The member initialisers have run before this body, so pixels already has its full size and
    // buffer already points into it. The body only overwrites bytes in place; resizing the vector
    // here would leave buffer.data pointing at freed memory.
    DeskShotPicture(std::uint32_t field, std::uint32_t band)
    {
        for (std::size_t y = 0; y < kH; ++y)
            for (std::size_t x = 0; x < kW; ++x) {
                // With 320 x 180 the band covers rows 121 to 149 and columns 33 to 319, as the
                // comparisons are strict: 180 * 2 / 3 is 120, 180 * 5 / 6 is 150 and 320 / 10 is
                // 32. Starting the band off the left edge makes a mirrored picture recognisable.
                const std::uint32_t c = (y > kH * 2 / 3 && y < kH * 5 / 6 && x > kW / 10) ? band : field;
                std::uint8_t* p = &pixels[(y * kW + x) * 4];
                // The colours are given as 0xRRGGBB and written in the order red, green, blue,
                // with a full alpha byte after them.
                p[0] = std::uint8_t(c >> 16);
                p[1] = std::uint8_t(c >> 8);
                p[2] = std::uint8_t(c);
                p[3] = 0xFF;
            }
    }
    static constexpr std::size_t kW = 320;
    static constexpr std::size_t kH = 180;
    // Must stay declared before buffer: members are initialised in the order of declaration, and
    // buffer takes this vector's address and relies on its 320 * 180 * 4 = 230400 bytes.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kW * kH * 4);
    engine::PixelBuffer buffer{pixels.data(), kW, kH, nullptr};
    // The callback ignores the asked size and hands out the one buffer of this object. It captures
    // this, so a copied or moved picture would still answer with the first object's buffer; the
    // object has to stay where it is for as long as the texture is registered.
    engine::TextureVariant texture{engine::PixelBufferTexture([this](size_t, size_t) { return &buffer; })};
};

// Fixture for a whole studio screen over fake engines. A test calls open(), changes the state
// directly, then calls settle() so that the desk builds itself from the new state before anything
// is read. The program engine answers through fake, the preview engine through previewFake, and
// time on the desk comes from the injected clock.
class LiveDesk : public enginefixtures::OnFakeEngines {
protected:
    void SetUp() override
    {
        // The remembered layers, the tap and the gate are static members of the service, so
        // whatever a previous test left in them would reach this one. They are emptied before a
        // studio exists.
        LiveStreamService::forgetLayers();
        LiveStreamService::layerTap = nullptr;
        LiveStreamService::presetGate = nullptr;
        fake.clear();
        // The answer is the number the studio takes as the program picture's texture id. Tests
        // that need a real picture script another answer before they call open().
        fake.script("startPreview", {DeskAnswer::of(7)});
    }
    void TearDown() override
    {
        // The studio goes before the two static hooks are cleared: while it lives it may still put
        // something in them, for instance the tap the preview engine's session uses, and that must
        // not outlast the test.
        screen.reset();
        LiveStreamService::presetGate = nullptr;
        LiveStreamService::layerTap = nullptr;
    }

    // Builds a project from deskBook() and a studio over it, and returns once the book is open,
    // the preferences are read and the first build is done. The reference belongs to screen and
    // dies with it. Calling this again without screen.reset() would create the second studio while
    // the first still lives, since the assignment deletes the old one last.
    LiveStudioDesk& open(StudioHooks hooks = {})
    {
        project = run(LiveProjectService::create(QStringLiteral("Evening show"), deskBook()));
        screen = std::make_unique<LiveStreamScreen>(project.id, nullptr, std::move(hooks));
        // Preferences are waited for as well as the book, because a late restore would overwrite
        // the desk state a test sets right after opening.
        EXPECT_TRUE(waitUntil([&] { return screen->opened() && screen->desk()->prefsLoaded(); }));
        LiveStudioDesk& desk = *screen->desk();
        // The widgets a test looks up come from a build, so at least one must have run before the
        // desk is handed out.
        EXPECT_TRUE(waitUntil([&] { return desk.builds() > 0; }));
        return desk;
    }
    LiveStudioState& state() { return screen->state(); }
    // Closes the microphone hint the shown studio opens with: its dim stands between the
    // user and the desk, so nothing under it is read.
    void dismissHint()
    {
        LiveDialog* hint = nullptr;
        // The hint does not have to come: when none becomes visible within the limit the method
        // returns without a failure, so tests can call it whether or not this studio shows one.
        if (!waitUntil([&] { return (hint = screen->findChild<LiveDialog*>()) && hint->isVisible(); }, 2000))
            return;
        for (auto* b : hint->findChildren<QAbstractButton*>())
            if (b->text() == QLatin1String("Got it"))
                b->click();
        // Waits until the dialog object is gone, not merely hidden, since lookups by type below
        // the screen would still find a hidden one.
        EXPECT_TRUE(waitUntil([&] { return !screen->findChild<LiveDialog*>(); }));
    }
    // Applies what was changed and waits for the build it asked for.
    void settle(LiveStudioDesk& desk)
    {
        // The state has to be changed before this call; the build reads it when it runs. An ask
        // that is already pending is joined with this one, so a single build may serve both.
        desk.requestBuild();
        // Reading the count after the ask works because requestBuild() builds nothing inside the
        // call. Were it to build at once, the new build would already be in this number and the
        // wait would run into its limit.
        const int before = desk.builds();
        EXPECT_TRUE(waitUntil([&] { return desk.builds() > before; }));
    }

    LiveProject project;
    std::unique_ptr<LiveStreamScreen> screen;
};

} // namespace

// Each row gives the docks a width, lets Qt lay them out, and compares the plan with the real
// widgets: which docks stand alone, which share, and whether the widths follow the flex numbers.
// The second half uses the width left by the last row to check the remembered tab across folds.
TEST_F(LiveDesk, DocksFoldByRowWidthAndTheSharedDockShowsTheRememberedTab)
{
    LiveStudioDesk& desk = open();
    DeskDocks* docks = desk.docks();
    QWidget* home = docks->parentWidget();
    // Taken out of the desk, the docks are a window of their own and keep the width given to them;
    // inside the desk the layout would decide it. Setting a parent also hides a widget, hence the
    // show() in the loop.
    docks->setParent(nullptr);
    struct Row {
        int width;
        std::vector<QString> alone;
        std::vector<QString> shared;
    };
    // 920 and 919 are the two sides of one limit: at 920 all four docks stand alone, one pixel
    // less puts audio and controls together. At 731 only the scenes stay alone, and at 475 a
    // single shared dock holds everything.
    const std::vector<Row> rows = {
        {1920, {"scenes", "sources", "audio", "controls"}, {}},
        {920, {"scenes", "sources", "audio", "controls"}, {}},
        {919, {"scenes", "sources"}, {"audio", "controls"}},
        {731, {"scenes"}, {"sources", "audio", "controls"}},
        {475, {}, {"scenes", "sources", "audio", "controls"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        docks->resize(row.width, 220);
        docks->show();
        // Lets the resize and show events reach the layout, so that plan() and the widths below
        // belong to this row and not to the one before.
        QApplication::processEvents();
        const DockRowPlan& plan = docks->plan();
        std::vector<QString> alone;
        std::vector<QString> shared;
        int flexSum = 0;
        int widthSum = 0;
        std::vector<std::pair<int, int>> measured;   // flex, width
        for (const DockRowPlan::Entry& e : plan.entries) {
            // A shared entry has several keys but one widget on screen, so the shared dock itself
            // is measured. An entry that stands alone has one key and is measured on its own dock.
            QWidget* w = e.shared() ? docks->findChild<QWidget*>(QStringLiteral("deskSharedDock")) : docks->dock(e.keys.first());
            ASSERT_NE(w, nullptr);
            if (e.shared()) {
                for (const QString& k : e.keys)
                    shared.push_back(k);
            } else {
                alone.push_back(e.keys.first());
            }
            flexSum += e.flex;
            widthSum += w->width();
            measured.emplace_back(e.flex, w->width());
        }
        EXPECT_EQ(alone, row.alone);
        EXPECT_EQ(shared, row.shared);
        // The docks and the gaps between them fill the row exactly: four entries have three gaps,
        // and the single entry at 475 has none and is 475 wide.
        EXPECT_EQ(widthSum + DockRowPlan::kGap * (static_cast<int>(plan.entries.size()) - 1), row.width);
        // Each dock gets the share of the summed widths that its flex has in the summed flex. Two
        // pixels are allowed because widths are whole numbers.
        for (const auto& [flex, width] : measured)
            EXPECT_NEAR(width, double(widthSum) * flex / flexSum, 2.0) << "flex " << flex;
        if (row.width >= 920) {
            EXPECT_EQ(plan.entries[0].flex, 26);
            EXPECT_EQ(plan.entries[3].flex, 22);
        } else {
            // The folded plans count flex on another scale than the wide one, 210 or 250 for the
            // first entry against 26. Only the ratio within one row matters, so the two scales
            // must not be mixed in one plan.
            EXPECT_EQ(plan.entries[0].flex, plan.entries[0].shared() ? 250 : 210);
            ASSERT_NE(docks->sharedTabs(), nullptr);
            EXPECT_EQ(docks->sharedTabs()->height(), DockRowPlan::kTabStripHeight);
            EXPECT_EQ(docks->sharedTabs()->current(), row.shared.front()) << "the first before any switch";
        }
    }
    // A switch in the shared dock is remembered and shown, apart from the sources dock's
    // own tab (sharing it showed "controls" as an empty sources tab, and picking a
    // sources tab flipped the shared dock back to its first).
    state().desk.dockTab = QStringLiteral("text");
    docks->sharedTabs()->tab(QStringLiteral("controls"))->click();
    EXPECT_TRUE(waitUntil([&] { return docks->shownTab() == QLatin1String("controls"); }));
    EXPECT_EQ(state().desk.sharedDockTab, QStringLiteral("controls"));
    EXPECT_EQ(state().desk.dockTab, QStringLiteral("text")) << "the sources dock keeps its tab";
    // The tab strip and the page shown are separate widgets; checking the stack proves that the
    // click changed the page and not only the highlighted tab.
    EXPECT_EQ(docks->findChild<QStackedWidget*>()->currentWidget(), docks->dock(QStringLiteral("controls")));
    EXPECT_EQ(docks->sharedTabs()->current(), QStringLiteral("controls"));
    // The row is still 475 wide from the last pass of the loop. Both new widths, 731 and 919, keep
    // controls in the shared dock, so the chosen tab exists in each fold and has no reason to fall
    // back to the first.
    docks->resize(731, 220);
    QApplication::processEvents();
    EXPECT_EQ(docks->sharedTabs()->current(), QStringLiteral("controls")) << "kept across a new fold";
    docks->resize(919, 220);
    QApplication::processEvents();
    EXPECT_EQ(docks->sharedTabs()->current(), QStringLiteral("controls"));
    docks->hide();
    // Given back to the desk, so that they are deleted together with it; a widget without a parent
    // has no owner to do that. Hiding it first keeps the separate window from staying up.
    docks->setParent(home);
}

// Preferences go out and come back as one JSON text. The first part pins the exact text of a
// changed state, the table feeds damaged or older texts to apply() and looks at what survives.
TEST_F(LiveDesk, PreferencesRoundTripInOrderAndRestoreByTheirRules)
{
    DeskState changed;
    changed.studioMode = false;
    changed.showGrid = true;
    changed.quality = 10;
    changed.take = QStringLiteral("fade");
    changed.fadeMs = 750;
    changed.propsW = 400;
    changed.propsPin = false;
    changed.pvCue = false;
    changed.sourcesView = QStringLiteral("tabs");
    changed.layoutBottomH = 300;
    changed.dockH = 222;
    changed.bottomView = QStringLiteral("timeline");
    changed.pinnedTools = {QStringLiteral("text"), QStringLiteral("media")};
    changed.takeSwap = true;
    changed.monLayout = QStringLiteral("stage");
    const QString text = StudioPrefs::encode(changed);
    // Compared as a whole text, so the order of the members is part of what is kept. The members
    // not set above, "safe" and "snap", appear with their defaults, and "pinnedV" is written as 2.
    EXPECT_EQ(text.toStdString(),
              R"({"studio":false,"grid":true,"safe":false,"snap":true,"quality":10,"take":"fade","fadeMs":750,)"
              R"("propsW":400,"propsPin":false,"pvCue":false,"srcView":"tabs","layoutBottomH":300,"dockH":222,)"
              R"("bottomView":"timeline","pinnedTools":["text","media"],"pinnedV":2,"takeSwap":true,"monLayout":"stage"})");
    DeskState back;
    EXPECT_TRUE(StudioPrefs::apply(text, back).restored);
    // Encoding the restored state again covers each stored member in one comparison, including
    // ones added later, without naming them here.
    EXPECT_EQ(StudioPrefs::encode(back), text);
    EXPECT_FALSE(StudioPrefs::encode(DeskState()).contains(QStringLiteral("dockH"))) << "only once set";

    // One stored text with what must come of it. The check is a piece of the encoded result and
    // therefore also depends on which members stand next to each other.
    struct Row {
        const char* stored;
        bool restored;
        QStringList pinned;
        const char* check;   // one member of the encoded result after the restore, or ""
    };
    const QStringList none;
    // Pinned tools depend on the stored version. Version 1 with text and media gets video and
    // image added behind them, no version puts the two in front, and version 2 takes the list as
    // it is, dropping the 3 that is no text. Members of a wrong type keep their default, as
    // "grid":"yes" stays false. Numbers are held in their range: propsW 9999 becomes 560, fadeMs
    // -5 becomes 100, and an unknown take becomes "cut".
    const std::vector<Row> rows = {
        {R"({"pinnedTools":["text","media"],"pinnedV":1})", true, {"text", "media", "video", "image"}, ""},
        {R"({"pinnedTools":["text"]})", true, {"video", "image", "text"}, ""},
        {R"({"pinnedTools":["text",3,"media"],"pinnedV":2})", true, {"text", "media"}, ""},
        {R"({"grid":"yes","safe":true})", true, {"video", "image"}, R"("grid":false,"safe":true)"},
        {R"({"propsW":9999,"quality":11,"fadeMs":-5,"take":"wipe","pinnedV":2})", true, none,
         R"("quality":10,"take":"cut","fadeMs":100,"propsW":560)"},
        {R"({"monLayout":7,"bottomView":"timeline","pinnedV":2})", true, none, R"("bottomView":"timeline")"},
        {"[1,2]", false, none, ""},
        {"{", false, none, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        // A fresh state for each row, since apply() changes only what the text holds and leftovers
        // of the row before would hide a missing restore.
        DeskState desk;
        const StudioPrefs::Loaded loaded = StudioPrefs::apply(QString::fromUtf8(row.stored), desk);
        EXPECT_EQ(loaded.restored, row.restored);
        EXPECT_EQ(desk.pinnedTools, row.pinned);
        // A text that is no JSON object, be it a list or one that breaks off, leaves the state
        // untouched and says why in problem. Even the version rule for pinned tools is not applied
        // then, so the list stays empty.
        if (!row.restored) {
            EXPECT_FALSE(loaded.problem.isEmpty());
            EXPECT_EQ(StudioPrefs::encode(desk), StudioPrefs::encode(DeskState())) << "nothing restored";
        }
        if (*row.check) {
            EXPECT_TRUE(StudioPrefs::encode(desk).contains(QString::fromUtf8(row.check))) << StudioPrefs::encode(desk).toStdString();
        }
    }
}

// A broken stored text must neither stop the studio nor vanish without a trace. The log gets the
// text, the desk keeps its defaults, and the next change of a preference writes a good text over
// it.
TEST_F(LiveDesk, AStoredTextThatDoesNotParseIsLoggedWholeOnceThenReplacedByTheNextSave)
{
    // Written before open(), because the studio reads the setting while it opens.
    run(SettingsService::write(QString::fromLatin1(StudioPrefs::kSettingKey), QStringLiteral("{\"studio\":fal")));
    LiveStudioDesk& desk = open();
    EXPECT_TRUE(state().desk.studioMode) << "studio mode stays as the first build set it";
    int mentions = 0;
    for (const auto& entry : AppLogger::instance().entries())
        mentions += entry.message.contains(QStringLiteral("{\"studio\":fal")) ? 1 : 0;
    // Exactly one entry may hold the text: none would lose what the user had stored, and a second
    // would mean that the setting is read or reported again by a later build.
    EXPECT_EQ(mentions, 1);
    // Any stored preference would do; studio mode is handy because it comes first in the encoded
    // text, so the start of the stored text alone shows the change.
    desk.toggleStudio();
    EXPECT_TRUE(waitUntil([&] {
        const auto stored = run(SettingsService::readRaw(QString::fromLatin1(StudioPrefs::kSettingKey)));
        return stored && stored->startsWith(QStringLiteral("{\"studio\":false,"));
    }));
    // The saved text is read back by the next studio.
    screen.reset();
    // The first desk reference is dead after the reset above. This studio has a new project but
    // the same settings store, which is where studio mode has to come from.
    open();
    EXPECT_FALSE(state().desk.studioMode);
}

// The table drives the desk's key handling with real key events. Before each row the state is set
// back, so a row's expected zoom, tool and selection are the effect of its one key.
TEST_F(LiveDesk, KeysReachTheViewToolsOnlyWhenNoTextFieldHasTheFocus)
{
    int fits = 0;
    int layoutKeys = 0;
    StudioHooks hooks;
    hooks.desk.zoomFit = [&] { ++fits; };
    // Returns true only for Delete, which marks the key as used. For the others it returns false
    // and the desk goes on to its own view keys; a hook that returned true throughout would
    // silence them.
    hooks.desk.layoutKey = [&](QKeyEvent* e) {
        if (e->key() != Qt::Key_Delete)
            return false;
        ++layoutKeys;
        return true;
    };
    LiveStudioDesk& desk = open(std::move(hooks));
    screen->resize(1280, 800);
    screen->show();
    // Qt gives the keyboard focus only within the active window. Without this the rows with typing
    // would wait in vain for the field to become the focus widget.
    QApplication::setActiveWindow(screen.get());
    ASSERT_TRUE(waitUntil([&] { return desk.isVisible(); }));
    // Placed inside the desk on purpose: a key event the field does not accept is passed to its
    // parent by Qt, so the desk has to look at the focus itself to leave Escape alone while
    // someone types.
    auto* field = new QLineEdit(&desk);
    field->setObjectName(QStringLiteral("deskTestField"));
    field->hide();

    struct Row {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool typing;
        bool selected;
        double zoom;
        bool handTool;
        int fits;
        bool stillSelected;
    };
    // Zooming goes by a factor of 1.25: one step in from 1.0 gives 1.25 and one step out gives 1 /
    // 1.25 = 0.8. The rows with Alt and Shift show that a known key with a foreign modifier is not
    // taken, and those with typing that the focus decides before the key does.
    const std::vector<Row> rows = {
        {"Ctrl+0 fits", Qt::Key_0, Qt::ControlModifier, false, false, 1.0, false, 1, false},
        {"keypad plus zooms in", Qt::Key_Plus, Qt::KeypadModifier, false, false, 1.25, false, 0, false},
        {"Ctrl+= zooms in", Qt::Key_Equal, Qt::ControlModifier, false, false, 1.25, false, 0, false},
        {"Ctrl+- zooms out", Qt::Key_Minus, Qt::ControlModifier, false, false, 0.8, false, 0, false},
        {"H takes the hand", Qt::Key_H, Qt::NoModifier, false, false, 1.0, true, 0, false},
        {"V takes the pointer", Qt::Key_V, Qt::NoModifier, false, false, 1.0, false, 0, false},
        {"Alt+H is not a view key", Qt::Key_H, Qt::AltModifier, false, false, 1.0, false, 0, false},
        {"H while typing", Qt::Key_H, Qt::NoModifier, true, false, 1.0, false, 0, false},
        {"Escape clears a selection", Qt::Key_Escape, Qt::NoModifier, false, true, 1.0, false, 0, false},
        {"Escape while typing keeps it", Qt::Key_Escape, Qt::NoModifier, true, true, 1.0, false, 0, true},
        {"Shift+Escape keeps it", Qt::Key_Escape, Qt::ShiftModifier, false, true, 1.0, false, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LiveStudioState& s = state();
        s.desk.studioMode = true;
        s.desk.monLayout = QStringLiteral("stage");
        s.canvas.zoom = 1.0;
        // The hand starts on only in the row that presses V, otherwise that row would pass without
        // the key having any effect.
        s.canvas.handTool = std::string(row.name) == "V takes the pointer";
        s.selWindow = row.selected ? std::optional<int>(0) : std::nullopt;
        fits = 0;
        if (row.typing) {
            field->show();
            field->setFocus();
            ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
        }
        // The event goes straight to the named widget, to the field when the row types and to the
        // desk itself otherwise.
        QWidget* target = row.typing ? static_cast<QWidget*>(field) : static_cast<QWidget*>(&desk);
        QTest::keyClick(target, row.key, row.mods);
        EXPECT_DOUBLE_EQ(s.canvas.zoom, row.zoom);
        EXPECT_EQ(s.canvas.handTool, row.handTool);
        EXPECT_EQ(fits, row.fits);
        EXPECT_EQ(s.selWindow.has_value(), row.stillSelected);
        // The focus is given up before the next row; if the field kept it, the desk would treat
        // the following keys as typing and ignore them.
        field->clearFocus();
        field->hide();
    }
    // Outside the stage layout the view keys do nothing; the layout keys come first.
    state().desk.monLayout = QStringLiteral("side");
    // The last row left the hand off, so it must still be off here. The same key took the hand in
    // the stage layout above.
    QTest::keyClick(&desk, Qt::Key_H);
    EXPECT_FALSE(state().canvas.handTool);
    // The layout hook is asked even in the side layout, and the count proves that exactly one
    // Delete reached it; the other keys of this test were turned down by the hook.
    QTest::keyClick(&desk, Qt::Key_Delete);
    EXPECT_EQ(layoutKeys, 1);
    // Ctrl is tracked; its release ends a hand drag unless the hand tool is on.
    QTest::keyPress(&desk, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(state().canvas.ctrlHeld);
    // A drag is pretended by setting the flag. The hand tool is off at this point, so releasing
    // Ctrl has to end the drag; with the tool on the drag would go on.
    state().canvas.handDragging = true;
    QTest::keyRelease(&desk, Qt::Key_Control);
    EXPECT_FALSE(state().canvas.ctrlHeld);
    EXPECT_FALSE(state().canvas.handDragging);
    screen->hide();
}

// Goes through each kind of inspector with a state that is wrong beforehand, then follows the
// special ways: the graphic of the panel, Back from chroma, a selected box, and Home.
TEST_F(LiveDesk, TheRouterOpensEachKindsPanelOnThePropertiesTab)
{
    LiveStudioDesk& desk = open();
    struct Row {
        StudioInspector kind;
        const char* slot;
        const char* title;
        bool item;
    };
    const std::vector<Row> rows = {
        {StudioInspector::scene, "mScene", "Scene", false},
        {StudioInspector::logo, "mLogo", "Logo", true},
        {StudioInspector::sticker, "mSticker", "Sticker", true},
        {StudioInspector::overlay, "mOverlay", "Overlay", true},
        {StudioInspector::scroll, "mScroll", "Ticker", true},
        {StudioInspector::stamp, "mStamp", "Clock", true},
        {StudioInspector::background, "mBackground", "Background", false},
        {StudioInspector::audio, "pcAudioSourcePanel", "Audio source", false},
        {StudioInspector::camera, "mCamera", "Camera", true},
        {StudioInspector::source, "mSource", "Source", true},
        {StudioInspector::chroma, "mChroma", "Chroma key", true},
        {StudioInspector::text, "mText", "Text", true},
        {StudioInspector::settings, "mSettings", "Output settings", false},
        {StudioInspector::transition, "mTransition", "Transition", false},
        {StudioInspector::ads, "mAds", "Advertisements", false},
    };
    // Ties the table to the router: a kind added to the router without a row here fails at once
    // instead of staying untested.
    ASSERT_EQ(static_cast<int>(rows.size()), InspectorRouter::kKinds);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        // Put on another tab, with the typing view on, so that opening the panel has something to
        // change in each row.
        state().desk.sideTab = QStringLiteral("media");
        state().textPortrait = true;
        desk.zqOpenTool(row.kind);
        EXPECT_EQ(state().desk.sideTab, QStringLiteral("props"));
        EXPECT_FALSE(state().textPortrait) << "the full screen typing view is left";
        settle(desk);
        // The slot name, the title and the item flag come from the router, the widget from the
        // build that settle() waited for. Both are checked, because a right answer of the router
        // does not prove that the side panel shows it.
        EXPECT_EQ(InspectorRouter::slotFor(row.kind), QString::fromLatin1(row.slot));
        EXPECT_EQ(desk.inspectorTitle(), QString::fromLatin1(row.title));
        EXPECT_EQ(desk.pcItemPanel(), row.item);
        // A placeholder, or the panel of the part that fills the slot (the texts').
        QWidget* shown = deskSlotWidget(*desk.sidePanel(), row.slot);
        ASSERT_NE(shown, nullptr);
        // Only a placeholder carries a title of its own. A slot filled by a real panel has none to
        // ask, and the label above the panel is checked for both.
        if (auto* placeholder = dynamic_cast<DeskSlot*>(shown)) {
            EXPECT_EQ(placeholder->title(), QString::fromLatin1(row.title));
        }
        auto* title = desk.sidePanel()->findChild<QLabel*>(QStringLiteral("deskPanelTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QString::fromLatin1(row.title));
    }
    // The graphic of the open panel, and whether the stage scene switched it off.
    state().editIdx = 1;
    // Edited scene and program scene both become Street, so the answer about the switched-off logo
    // is the same whichever of the two the desk takes as its stage scene.
    state().scenes().active = 1;
    desk.zqOpenTool(StudioInspector::logo);
    EXPECT_EQ(desk.pcInspectorGraphic(), QStringLiteral("logo"));
    EXPECT_TRUE(desk.pcGraphicGone());
    // The number picks the ticker and becomes part of the key: 1 gives "scroll1". Street switches
    // off "logo" only, so this graphic is still there.
    desk.zqOpenScroll(1);
    EXPECT_EQ(desk.pcInspectorGraphic(), QStringLiteral("scroll1"));
    EXPECT_FALSE(desk.pcGraphicGone());
    desk.zqOpenTool(StudioInspector::background);
    EXPECT_EQ(desk.pcInspectorGraphic(), std::nullopt);
    // The chroma panel goes back to the camera of a camera box, else to the source.
    state().editIdx = 0;
    state().scenes().active = 0;
    // Box 0 of Studio holds the camera, so Back from the chroma panel has to lead to the camera
    // panel.
    state().selWindow = 0;
    state().inspector = StudioInspector::chroma;
    desk.inspectorBack();
    EXPECT_EQ(state().inspector, StudioInspector::camera);
    // The same box number now means Street's picture. The program scene stays Studio with its
    // camera, so a result of "source" shows that the box is looked up in the edited scene.
    state().editIdx = 1;
    state().inspector = StudioInspector::chroma;
    desk.inspectorBack();
    EXPECT_EQ(state().inspector, StudioInspector::source) << "a picture box of the stage scene";
    // A selected box shows its source's properties; a new selection brings back the Properties tab.
    state().inspector = StudioInspector::scene;
    // The inspector says scene while box 0 is still selected. The card follows the selection,
    // which is why the slot below is the source's although nobody opened that panel.
    settle(desk);
    EXPECT_EQ(desk.propsCardSlot(), QStringLiteral("mSource"));
    EXPECT_EQ(desk.inspectorTitle(), QStringLiteral("Source"));
    // Its Back leaves the box, so the way back reaches the scene's card.
    auto* back = desk.sidePanel()->findChild<QAbstractButton*>(QStringLiteral("deskInspectorBack"));
    ASSERT_NE(back, nullptr) << "the source card of a selected box offers the way back";
    back->click();
    settle(desk);
    EXPECT_FALSE(state().selWindow.has_value());
    EXPECT_EQ(desk.propsCardSlot(), InspectorRouter::slotFor(StudioInspector::scene));
    state().selWindow = 0;
    settle(desk);
    // The box stays selected while the tab changes. A selection that did not change leaves the
    // chosen tab alone; only the reset further down switches it back.
    desk.setSideTab(QStringLiteral("guests"));
    settle(desk);
    QWidget* guests = deskSlotWidget(*desk.sidePanel(), "zqGuestsPanel");
    ASSERT_NE(guests, nullptr);
    // The screen is not shown in this test, so isVisible() would be false for all its widgets.
    // isVisibleTo() asks whether the panel would be seen if its ancestor were.
    EXPECT_TRUE(guests->isVisibleTo(desk.sidePanel()));
    state().selWindow.reset();
    settle(desk);
    EXPECT_EQ(state().desk.sideTab, QStringLiteral("props"));
    // Home clears the selection and goes back to the scene panel.
    state().selText = 0;
    state().inspector = StudioInspector::text;
    // Both kinds of change are prepared above, a selected text and an open text panel, since Home
    // has to undo the two together.
    desk.goHome();
    EXPECT_EQ(state().inspector, StudioInspector::scene);
    EXPECT_FALSE(state().selText.has_value());
}

// The menu asks its hooks for the draft and the depths each time it refreshes. The test changes
// plain local values behind those hooks, calls refresh() and reads the actions; the second half
// adds scenes in and out of studio mode.
TEST_F(LiveDesk, TheFileMenuFollowsTheDraftAndAddsAScene)
{
    bool draft = false;
    int undoDepth = 0;
    int redoDepth = 0;
    int undos = 0;
    StudioHooks hooks;
    hooks.desk.hasDraft = [&] { return draft; };
    hooks.desk.undoDepth = [&] { return undoDepth; };
    hooks.desk.redoDepth = [&] { return redoDepth; };
    hooks.desk.undo = [&] { ++undos; };
    hooks.desk.redo = [] {};
    hooks.desk.saveAsTemplate = [] {};
    int choosers = 0;
    hooks.desk.addSceneWithLayout = [&] { ++choosers; };
    LiveStudioDesk& desk = open(std::move(hooks));
    DeskFileMenu* menu = desk.fileMenu();
    struct Row {
        bool draft;
        int undo;
        int redo;
        bool undoOn;
        bool redoOn;
    };
    // Depths alone do not switch the actions on: in the first row both are 3 but there is no
    // draft, so both stay off. With a draft each action follows its own depth.
    for (const Row& row : std::vector<Row>{{false, 3, 3, false, false}, {true, 0, 0, false, false},
                                           {true, 2, 0, true, false}, {true, 0, 1, false, true}}) {
        draft = row.draft;
        undoDepth = row.undo;
        redoDepth = row.redo;
        menu->refresh();
        EXPECT_EQ(menu->undo()->isEnabled(), row.undoOn);
        EXPECT_EQ(menu->redo()->isEnabled(), row.redoOn);
    }
    // In a Qt menu the text behind the tab is shown in the shortcut column. It only displays the
    // keys and binds nothing by itself.
    EXPECT_TRUE(menu->undo()->text().endsWith(QStringLiteral("\tCtrl+Z")));
    EXPECT_TRUE(menu->redo()->text().endsWith(QStringLiteral("\tCtrl+Y")));
    EXPECT_TRUE(menu->saveAsTemplate()->isEnabled());
    draft = true;
    undoDepth = 1;
    menu->refresh();
    menu->undo()->trigger();
    EXPECT_EQ(undos, 1);

    // In studio mode the layout of a new scene is chosen first: the chooser adds it.
    state().desk.studioMode = true;
    menu->newScene()->trigger();
    EXPECT_EQ(choosers, 1);
    // The hook only counts its calls, so an unchanged size of 3 proves that the menu left adding
    // the scene to the chooser.
    EXPECT_EQ(state().scenes().scenes.size(), 3u);
    // Without a chooser a new scene is appended, chosen for editing and saved; the program stays.
    screen->hooks().desk.addSceneWithLayout = nullptr;
    menu->newScene()->trigger();
    ASSERT_EQ(state().scenes().scenes.size(), 4u);
    const QString id = state().scenes().scenes.back().id;
    // The new scene has index 3 behind the three of the book. Editing moves to it while program
    // stays at 0, so nothing changes for the viewers.
    EXPECT_EQ(state().editIdx, 3);
    EXPECT_EQ(state().scenes().active, 0);
    // The book text already holds the new id when the action returns; no waiting is needed for
    // this part.
    EXPECT_TRUE(state().bookText.contains(id));
    EXPECT_TRUE(state().scenes().scenes.back().windows.size() >= 1);
    // Outside studio mode it goes on program at once.
    state().desk.studioMode = false;
    menu->newScene()->trigger();
    // Switching the program is a task that ends later, so the index is waited for. There are four
    // scenes before this one, hence index 4 and the name "Scene 5".
    EXPECT_TRUE(waitUntil([&] { return state().scenes().active == 4; }));
    EXPECT_EQ(state().scenes().scenes[4].name, QStringLiteral("Scene 5"));
}

// Two buttons share one output, so each state of it decides both captions and whether each can be
// pressed. After the table the test follows the preset that tells the start flow which of the two
// was pressed.
TEST_F(LiveDesk, ControlsFollowTheOutputAndTheStartModePreset)
{
    std::function<void()> finishLive;
    StudioHooks hooks;
    // Keeps the step instead of calling it, so the test decides when the start flow is over and
    // can look at the preset before and after.
    hooks.desk.toggleLive = [&](const DeskHooks::Step& finished) { finishLive = finished; };
    LiveStudioDesk& desk = open(std::move(hooks));
    DeskControls* controls = desk.docks()->controls();
    struct Row {
        const char* name;
        bool onAir;
        bool recordMode;
        bool starting;
        const char* goLive;
        bool goLiveOn;
        const char* record;
        bool recordOn;
    };
    // The button that started the output is the one that can end it: streaming leaves "End live"
    // on and "Record" off, recording turns this round. During a start both are off, and only the
    // one that was pressed says "Starting…".
    const std::vector<Row> rows = {
        {"idle", false, false, false, "Go Live", true, "Record", true},
        {"streaming", true, false, false, "End live", true, "Record", false},
        {"recording", true, true, false, "Go Live", false, "Stop recording", true},
        {"starting a stream", false, false, true, "Starting…", false, "Record", false},
        {"starting a recording", false, true, true, "Go Live", false, "Starting…", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state().onAir = row.onAir;
        state().recordMode = row.recordMode;
        state().starting = row.starting;
        controls->refresh();
        EXPECT_EQ(controls->goLiveButton()->text(), QString::fromUtf8(row.goLive));
        EXPECT_EQ(controls->goLiveButton()->isEnabled(), row.goLiveOn);
        EXPECT_EQ(controls->recordButton()->text(), QString::fromUtf8(row.record));
        EXPECT_EQ(controls->recordButton()->isEnabled(), row.recordOn);
    }
    // Back to idle before the clicks: the last row left a start under way, in which both buttons
    // are off and a click would do nothing.
    state().onAir = false;
    state().starting = false;
    state().recordMode = false;
    controls->refresh();
    controls->recordButton()->click();
    // True stands for recording. It is set by the click, before the flow has finished, so that the
    // flow can open in the right mode.
    EXPECT_EQ(state().startModePreset, std::optional<bool>(true));
    ASSERT_TRUE(finishLive);
    finishLive();
    EXPECT_EQ(state().startModePreset, std::nullopt) << "cleared when the flow has finished";
    // While live the preset stays as it was.
    state().onAir = true;
    // On air without record mode this button reads "End live". Ending needs no choice between
    // streaming and recording, so the click must not leave a preset behind for the next start.
    controls->refresh();
    controls->goLiveButton()->click();
    EXPECT_EQ(state().startModePreset, std::nullopt);
    state().onAir = false;
    // Studio mode switches and is saved with the preferences.
    const bool was = state().desk.studioMode;
    controls->studioButton()->click();
    EXPECT_NE(state().desk.studioMode, was);
    settle(desk);
    // The caption names what a press would do, not the present state, so leaving studio mode turns
    // it from "Exit studio mode" into "Studio mode".
    EXPECT_EQ(controls->studioButton()->text(), was ? QStringLiteral("Studio mode") : QStringLiteral("Exit studio mode"));
}

// Requests are gathered and served by one build in a later turn of the event loop. settle() and
// many other tests build on exactly this, so a change here shows up all over the fixture.
TEST_F(LiveDesk, BuildsAndAfterFrameStepsRunOncePerTurn)
{
    LiveStudioDesk& desk = open();
    const int before = desk.builds();
    for (int i = 0; i < 5; ++i)
        desk.requestBuild();
    EXPECT_EQ(desk.builds(), before) << "nothing is built inside the asking step";
    EXPECT_TRUE(waitUntil([&] { return desk.builds() == before + 1; }));
    // Waiting for before + 1 alone would also pass if more builds followed. The extra turns give
    // them the time to appear, and the count is read again after that.
    testsupport::spin(30);
    EXPECT_EQ(desk.builds(), before + 1);
    std::vector<int> ran;
    // The number is captured by value, as the steps run when the loop is long over. They run in
    // the order they were added.
    for (int i = 0; i < 3; ++i)
        desk.afterFrame([&ran, i] { ran.push_back(i); });
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(waitUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    // The bottom view switch: the timeline pauses the frame and starts its hook; both saved.
    state().desk.studioMode = true;
    // Given a value first, so that the check below can tell an emptied key from one that was empty
    // all along. An empty key makes the next sync send the Preview scene again.
    state().desk.pvSyncKey = QStringLiteral("sent");
    desk.setBottomView(QStringLiteral("timeline"));
    EXPECT_TRUE(state().desk.tlPaused);
    EXPECT_TRUE(state().desk.pvSyncKey.isEmpty());
    settle(desk);
    // The edited scene's frame timeline, or the stand-in of the slot without one.
    QWidget* timeline = desk.findChild<FrameTimelinePanel*>();
    if (!timeline)
        timeline = desk.findChild<DeskSlot*>(DeskSlot::objectNameFor(QStringLiteral("pcTimeline")));
    ASSERT_NE(timeline, nullptr);
    // A click on the timeline, not on a button in it: it only has to mark that the arrow keys now
    // belong to the timeline.
    QTest::mouseClick(timeline, Qt::LeftButton);
    EXPECT_TRUE(state().desk.timelineKeys) << "a press in the timeline takes the arrow keys";
    EXPECT_TRUE(waitUntil([&] {
        const auto stored = run(SettingsService::readRaw(QString::fromLatin1(StudioPrefs::kSettingKey)));
        return stored && stored->contains(QStringLiteral("\"bottomView\":\"timeline\""));
    }));
    // Going back releases the pause, otherwise the preview would stand still although no timeline
    // is shown.
    desk.setBottomView(QStringLiteral("panels"));
    EXPECT_FALSE(state().desk.tlPaused);
}

TEST_F(LiveDesk, TheTimelineAskedBeforeTheFirstSceneShowsOnceTheBookHasOne)
{
    // Opened on an empty book, the timeline tab has nothing to show; the stand-in it
    // shows then must not stay once a scene is there to edit.
    LiveStudioDesk& desk = open();
    state().desk.studioMode = true;
    LiveScenes& scenes = state().scenes();
    // A copy, since the list itself is emptied in the next step. It is put back further down, as
    // if the user had added the scenes.
    const std::vector<LiveScene> kept = scenes.scenes;
    scenes.scenes.clear();
    scenes.active = 0;
    state().editIdx = 0;
    desk.setBottomView(QStringLiteral("timeline"));
    settle(desk);
    // Without a scene there is nothing to build a timeline from. The place must still be filled,
    // which the next check does by the slot's name.
    EXPECT_EQ(desk.findChild<FrameTimelinePanel*>(), nullptr);
    EXPECT_NE(deskSlotWidget(desk, "pcTimeline"), nullptr) << "the stand-in holds the place";
    scenes.scenes = kept;
    settle(desk);
    auto* timeline = desk.findChild<FrameTimelinePanel*>();
    ASSERT_NE(timeline, nullptr) << "the timeline of the scene added after the first ask";
    EXPECT_EQ(deskSlotWidget(desk, "pcTimeline"), timeline);
    desk.setBottomView(QStringLiteral("panels"));
}

// Follows layout() through the cases where something takes the desk's place: the typing view, the
// full-screen picture, and the upright layout of a tall window. The hooks only count or answer, so
// their effect can be read exactly.
TEST_F(LiveDesk, TheTextViewsAndTheFullScreenPictureTakeThePlaceOfTheLayout)
{
    bool settingsOpen = false;
    int inputsCleared = 0;
    int framings = 0;
    StudioHooks hooks;
    hooks.desk.textSettingsOpen = [&] { return settingsOpen; };
    hooks.desk.clearTextInputs = [&] { ++inputsCleared; };
    hooks.desk.reconcilePhotoFraming = [&] { ++framings; };
    LiveStudioDesk& desk = open(std::move(hooks));
    screen->resize(1280, 800);
    screen->show();
    settle(desk);
    EXPECT_GT(framings, 0) << "every build runs the photo framing first";
    EXPECT_EQ(desk.layout(), LiveStudioDesk::Layout::landscape);
    EXPECT_EQ(desk.findChild<QWidget*>(QStringLiteral("deskWebPages")), nullptr) << "no web pages in the scene";
    EXPECT_EQ(desk.findChild<QWidget*>(QStringLiteral("deskHeadphones"))->toolTip(), QStringLiteral("Headphones on"))
        << "the local monitor starts on";

    // The typing view needs the text panel open.
    desk.toggleTextPortrait();
    EXPECT_EQ(inputsCleared, 1);
    settle(desk);
    EXPECT_EQ(desk.layout(), LiveStudioDesk::Layout::landscape);
    desk.zqOpenTool(StudioInspector::scroll);
    EXPECT_FALSE(state().textPortrait);
    // Opening the ticker panel switched the typing view off, so this toggle switches it on for the
    // second time and the inputs are emptied again. The one further down switches it off and
    // leaves the count at 2.
    desk.toggleTextPortrait();
    state().inspector = StudioInspector::text;
    settle(desk);
    EXPECT_EQ(desk.layout(), LiveStudioDesk::Layout::textFull);
    // Layout and widget are both asked, since the layout name alone would not show that the view
    // is really on the screen.
    EXPECT_TRUE(deskSlotWidget(desk, "textFullScreenView") && deskSlotWidget(desk, "textFullScreenView")->isVisible());
    desk.toggleTextPortrait();
    EXPECT_EQ(inputsCleared, 2) << "only turning it on empties the inputs";

    // The full screen picture, with the text settings in a 240 px column while open.
    state().fullScreen = true;
    settle(desk);
    EXPECT_EQ(desk.layout(), LiveStudioDesk::Layout::fullscreenPreview);
    // Either way is right while the settings are closed: the column was not built, or it was built
    // and is hidden.
    EXPECT_TRUE(!deskSlotWidget(desk, "textSettingsPanel") || !deskSlotWidget(desk, "textSettingsPanel")->isVisible());
    settingsOpen = true;
    // The hook is only a flag here and tells nobody that it changed; the build asks it again.
    settle(desk);
    QWidget* column = deskSlotWidget(desk, "textSettingsPanel");
    ASSERT_NE(column, nullptr);
    EXPECT_TRUE(column->isVisible());
    EXPECT_EQ(column->width(), 240);
    state().fullScreen = false;
    screen->resize(600, 1000);
    // 600 x 1000 is taller than wide, and that shape is what selects the upright layout.
    settle(desk);
    EXPECT_EQ(desk.layout(), LiveStudioDesk::Layout::portrait);
    // In studio mode only the stage carries handles; outside it every surface is clean on air.
    state().desk.studioMode = true;
    // The argument says whether the surface is the stage. In studio mode the stage keeps its
    // handles and the other surfaces are clean. Outside it, on air, the stage is clean as well.
    EXPECT_FALSE(desk.cleanPreview(true));
    EXPECT_TRUE(desk.cleanPreview(false));
    state().desk.studioMode = false;
    state().onAir = true;
    EXPECT_TRUE(desk.cleanPreview(true));
    state().onAir = false;
    screen->hide();
}

// The strip is looked up by its slot and measured against the picture in the same aspect box, once
// for each arrangement of monitors. Going on air is just a flag here, so the desk draws its on-air
// look without any stream being started.
TEST_F(LiveDesk, OnAirTheHealthLineLiesRightUnderTheProgramPictureAndReadsOnItsOwnGround)
{
    LiveStudioDesk& desk = open();
    screen->resize(1280, 800);
    screen->show();
    dismissHint();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn; }));
    state().onAir = true;
    struct Row {
        const char* name;
        bool studio;
        const char* monLayout;
    };
    // The three arrangements build different monitors, and each has to hang the strip under its
    // program picture by itself.
    for (const Row& row : {Row{"one monitor", false, "side"}, Row{"two monitors", true, "side"},
                           Row{"stage layout", true, "stage"}}) {
        SCOPED_TRACE(row.name);
        state().desk.studioMode = row.studio;
        state().desk.monLayout = QString::fromLatin1(row.monLayout);
        settle(desk);
        // The fixture's settle() waits for the build. This one, from the test support, follows it
        // so that the new widgets are laid out before their geometry is compared.
        testsupport::settle();
        QWidget* health = deskSlotWidget(desk, "liveHealthLine");
        ASSERT_NE(health, nullptr);
        ASSERT_TRUE(health->isVisible());
        auto* box = qobject_cast<DeskAspectBox*>(health->parentWidget());
        ASSERT_NE(box, nullptr) << "the strip belongs to a monitor picture";
        const QRect picture = box->content()->geometry();
        // QRect::bottom() is the last row inside the rectangle, so the strip starts one below: a
        // picture at y 0 that is 351 high has its bottom at 350, and the strip begins at 351.
        EXPECT_EQ(health->geometry(), QRect(picture.x(), picture.bottom() + 1, picture.width(), DeskMonitors::kHealthStripH))
            << "right under the picture and as wide";
        auto* text = health->findChild<QLabel*>(QStringLiteral("liveHealthText"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(testsupport::readingFaultsOf(text), QString()) << "the health line cannot be read";
    }
    // In full screen the page behind the strip is black: the strip brings its own ground.
    state().fullScreen = true;
    settle(desk);
    testsupport::settle();
    QLabel* fullText = nullptr;
    // In full screen there are two strips, the desk's and the one under the large picture. The
    // lookup by slot returns the first, so the label wanted is a visible one whose parent is not
    // that widget.
    for (QLabel* label : desk.findChildren<QLabel*>(QStringLiteral("liveHealthText")))
        if (label->isVisible() && label->window() == screen->window() && deskSlotWidget(desk, "liveHealthLine") != label->parentWidget())
            fullText = label;
    ASSERT_NE(fullText, nullptr) << "no health line under the full-screen picture";
    EXPECT_EQ(testsupport::readingFaultsOf(fullText), QString()) << "the full-screen health line cannot be read";
    state().fullScreen = false;
    state().onAir = false;
    screen->hide();
}

TEST_F(LiveDesk, UnderTheAppsDarkLookTheLightDeskKeepsItsWordsReadable)
{
    // The desk has a look of its own; a label or a slider that names no colour took the
    // app's dark palette and drew near-white on the light desk (the mixer's "100%").
    AppTheme::apply(AppTheme::buildDark());
    // The theme belongs to the whole application and would colour later tests. As a destructor
    // this also runs when an ASSERT leaves the test early, which a plain call at the end would
    // not.
    struct Restore {
        ~Restore() { AppTheme::apply(AppTheme::buildLight()); }
    } restore;
    LiveStudioDesk& desk = open();
    // Checked before anything else: if the desk had gone dark with the app, the readable labels
    // below would prove nothing about its own light look.
    ASSERT_FALSE(ZqColors::of(&desk).isDark()) << "the desk keeps its own light look";
    screen->resize(1920, 1080);
    screen->show();
    dismissHint();
    settle(desk);
    testsupport::settle();
    QLabel* readout = nullptr;
    // Hidden widgets of the same name may be among the results, for example in a page that is not
    // shown, and only one on the screen can be judged.
    for (QLabel* label : desk.findChildren<QLabel*>(QStringLiteral("gainReadout")))
        if (label->isVisible())
            readout = label;
    ASSERT_NE(readout, nullptr) << "the mixer shows the microphone's gain";
    EXPECT_EQ(testsupport::readingFaultsOf(readout), QString()) << readout->text().toStdString();
    // Being readable could be luck of the palette. This demands that the label takes its colour
    // from the desk's own set instead of the application's.
    EXPECT_EQ(readout->palette().color(QPalette::WindowText), QColor::fromRgba(ZqColors::of(&desk).text));
    screen->hide();
}

// Takes the desk from light to dark and back through the More sheet, with a text panel open over
// it. After each change the same helper looks at the ground, the side panel, the mixer, a text
// field and the readability of the whole screen.
TEST_F(LiveDesk, TheDeskFollowsTheAppearanceTheMoreSheetSetsAndStoresItWhileItIsOpen)
{
    // The desk's pieces take their colours as they are built; a change of the live
    // appearance left the desk light until the studio was opened again.
    LiveAppearance& appearance = LiveAppearance::instance();
    // The appearance is a single object for the whole program, so it is set back before the test
    // and, through the struct below, after it.
    appearance.resetForTesting();
    struct Restore {
        ~Restore() { LiveAppearance::instance().resetForTesting(); }
    } restore;
    // The microphone hint a first studio opens with follows the look too, but its dim
    // would stand between the check and the desk: this user has seen it.
    run(SettingsService::setLiveMicTipSeen());
    LiveStudioDesk& desk = open();
    screen->resize(1180, 800);
    screen->show();
    settle(desk);
    EXPECT_EQ(screen->findChild<LiveDialog*>(), nullptr);
    // The text panel lies on the side panel, in the desk's colours.
    state().scenes().scenes[0].texts.push_back(LiveText(QStringLiteral("t1"), {QStringLiteral("Headline")}, QString()));
    // A selected text together with the text inspector is what opens the text panel; its field is
    // one of the things the helper reads.
    state().selText = 0;
    state().inspector = StudioInspector::text;
    settle(desk);
    // Returns the visible widget of a name and type, or null. The type appears only in the result,
    // so the compiler cannot work it out from the arguments and each call has to name it with
    // operator()<…>.
    auto shownIn = [&]<typename W>(const char* name) -> W* {
        for (W* w : desk.findChildren<W*>(QString::fromLatin1(name)))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    // An ASSERT inside the lambda leaves only the lambda, and the test goes on with its next step.
    // The shot name marks which of the three passes a failure belongs to.
    auto deskLooks = [&](const ZqColors& want, const char* shot) {
        SCOPED_TRACE(shot);
        testsupport::settle();
        EXPECT_EQ(desk.palette().color(QPalette::Window), QColor::fromRgba(want.bg));
        const QWidget* side = shownIn.operator()<QWidget>("deskSidePanel");
        ASSERT_NE(side, nullptr);
        // The side panel is coloured by a style sheet and not by its palette, so the colour is
        // searched for in the sheet's text.
        EXPECT_TRUE(side->styleSheet().contains(DeskKit::css(want.panel))) << side->styleSheet().toStdString();
        const QLabel* readout = shownIn.operator()<QLabel>("gainReadout");
        ASSERT_NE(readout, nullptr) << "the mixer shows the microphone's gain";
        EXPECT_EQ(readout->palette().color(QPalette::WindowText), QColor::fromRgba(want.text));
        const QPlainTextEdit* field = shownIn.operator()<QPlainTextEdit>("textEditField");
        ASSERT_NE(field, nullptr) << "the text panel is open";
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor::fromRgba(want.text));
        // The "in program" dot blinks between a dot and a ring, its dark phase and not a
        // mark to read: read while it is lit (a loaded run reached the ring).
        for (ZqTag* tag : desk.findChildren<ZqTag*>(QStringLiteral("deskProgramTag")))
            if (tag->isVisible())
                waitUntil([tag] { return tag->text().startsWith(QChar(0x25CF)); }, 2000);
        testsupport::expectReadable(screen.get(), QString::fromLatin1(shot));
    };
    deskLooks(ZqColors::light(), "live_desk_light");

    // The More sheet's Appearance section; the sheet stays open and follows as well.
    auto openSheet = [&]() -> ZqSegmented* {
        // Opens the sheet afresh and returns its choice control, or null after a failed check. The
        // control dies with the sheet, so the result must not be used once closeSheet() has run.
        QAbstractButton* more = shownIn.operator()<QAbstractButton>("deskMore");
        EXPECT_NE(more, nullptr);
        if (!more)
            return nullptr;
        more->click();
        LiveAppearanceSection* section = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            section = screen->findChild<LiveAppearanceSection*>(QStringLiteral("deskAppearance"));
            return section && section->isVisible();
        }));
        return section ? section->choice() : nullptr;
    };
    auto tap = [](ZqSegmented* choice, int segment) {
        // The segments are painted parts of one widget and have no buttons of their own, so the
        // click is aimed at the middle of the segment's rectangle.
        QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(segment).center());
    };
    auto closeSheet = [&](ZqSegmented* choice) {
        ZqSheet* sheet = nullptr;
        // Climbs from the control through its parents until a sheet is met; the loop ends with
        // null when there is none.
        for (QWidget* w = choice; w && !sheet; w = w->parentWidget())
            sheet = qobject_cast<ZqSheet*>(w);
        ASSERT_NE(sheet, nullptr);
        static_cast<QAbstractButton*>(sheet->closeButton())->click();
        // Waits until the section is gone, so that the next openSheet() cannot find the one being
        // closed.
        EXPECT_TRUE(waitUntil([&] { return !screen->findChild<LiveAppearanceSection*>(QStringLiteral("deskAppearance")); }));
    };
    ZqSegmented* choice = openSheet();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->value().toInt(), int(ThemeMode::light));
    const int restylesBefore = desk.restyles();
    tap(choice, 1);
    EXPECT_EQ(appearance.value(), ThemeMode::dark);
    // Read right after the tap, with no waiting between them: the restyle happens within the
    // change itself. One more than before also shows that the setting's listeners do not build the
    // desk twice.
    EXPECT_EQ(desk.restyles(), restylesBefore + 1) << "the desk is built again at once, once";
    // The stored value is written later than the change on screen, so it is polled.
    EXPECT_TRUE(waitUntil([] { return run(SettingsService::getLiveAppearance()) == QLatin1String("dark"); }));
    EXPECT_EQ(choice->value().toInt(), int(ThemeMode::dark));
    testsupport::settle();
    // A point just inside the corner of a segment that is not the chosen one, where the ground
    // shows and no letter is drawn. The mask drops the alpha byte, so only red, green and blue are
    // compared.
    const QPoint ground = choice->segmentRect(2).topLeft() + QPoint(2, 1);
    EXPECT_EQ(choice->grab().toImage().pixelColor(ground).rgb() & 0xFFFFFFu, ZqColors::dark().bg & 0xFFFFFFu)
        << "the open sheet paints in the dark colours";
    closeSheet(choice);
    deskLooks(ZqColors::dark(), "live_desk_dark");

    // Looked up again, because the first control went away with its sheet. The new one has to
    // start on the dark look that was chosen.
    choice = openSheet();
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->value().toInt(), int(ThemeMode::dark));
    tap(choice, 0);
    EXPECT_TRUE(waitUntil([] { return run(SettingsService::getLiveAppearance()) == QLatin1String("light"); }));
    closeSheet(choice);
    deskLooks(ZqColors::light(), "live_desk_light_again");
    screen->hide();
}

// The projector is reached from the More sheet: its screens are the engine's list, the
// main one chosen first; the screen picked and "Full screen" go to the engine as it
// opens, and once it is open the sheet says where and offers to close it.
TEST_F(LiveDesk, TheMoreSheetOpensTheProjectorOnTheChosenScreenAndClosesIt)
{
    // Marks the hint as seen before the studio opens, since its dim would catch the real clicks
    // this test makes.
    run(SettingsService::setLiveMicTipSeen());
    fake.script("screenMonitors",
                {DeskAnswer::of(std::string(R"([{"id":"DP-1","index":0,"name":"","w":1600,"h":900,"primary":true},)"
                                            R"({"id":"DP-2","index":1,"name":"Wall","w":1280,"h":720,"primary":false}])"))});
    // One answer for each time the desk asks whether the projector is open: closed when the sheet
    // appears, open after the start, closed again after the end.
    fake.script("projectorOpen", {DeskAnswer::of(false), DeskAnswer::of(true), DeskAnswer::of(false)});
    fake.script("openProjector", {DeskAnswer::of(true)});
    LiveStudioDesk& desk = open();
    screen->resize(1180, 800);
    screen->show();
    settle(desk);
    auto shown = [&]<typename W>(const QString& name) -> W* {
        for (W* w : screen->findChildren<W*>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    // Waits for the widget to become visible before clicking, as the sheets build themselves after
    // the click that opens them. The last line lets the click take effect before the test goes on.
    auto clickShown = [&](const QString& name) {
        QWidget* w = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (w = shown.operator()<QWidget>(name)) != nullptr; })) << name.toStdString();
        if (w)
            testsupport::clickOn(w);
        testsupport::settle();
    };
    clickShown(QStringLiteral("deskMore"));
    clickShown(QStringLiteral("deskMoreProjector"));

    ZqTile* main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = shown.operator()<ZqTile>(QStringLiteral("projectorScreen.DP-1"))) != nullptr; }));
    EXPECT_TRUE(main->isSelected()) << "the main screen is chosen first";
    // The title counts from one where the engine's index counts from zero. The empty name is left
    // out with its separator, and "Main" is added for the primary screen; the second screen below
    // has a name and is not the primary one.
    EXPECT_EQ(main->title(), QStringLiteral("Screen 1 \u00b7 1600 \u00d7 900 \u00b7 Main"));
    clickShown(QStringLiteral("projectorScreen.DP-2"));
    ZqTile* wall = shown.operator()<ZqTile>(QStringLiteral("projectorScreen.DP-2"));
    ASSERT_NE(wall, nullptr);
    EXPECT_TRUE(wall->isSelected());
    EXPECT_EQ(wall->title(), QStringLiteral("Screen 2 \u00b7 Wall \u00b7 1280 \u00d7 720"));
    ZqSwitchRow* full = shown.operator()<ZqSwitchRow>(QStringLiteral("projectorFullScreen"));
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->value()) << "the projector fills its screen unless told otherwise";

    clickShown(QStringLiteral("projectorOpen"));
    ASSERT_TRUE(waitUntil([&] { return fake.count("openProjector") == 1; }));
    const engine::EncodableValue sent = fake.lastArgs("openProjector");
    // The engine is told the screen by its id and not by its place in the list or its title.
    EXPECT_EQ(deskTextArg(sent, "monitor"), "DP-2");
    const auto* args = sent.getIf<engine::EncodableMap>();
    ASSERT_NE(args, nullptr);
    const bool* fullscreen = args->at(engine::EncodableValue("fullscreen")).getIf<bool>();
    ASSERT_NE(fullscreen, nullptr);
    EXPECT_TRUE(*fullscreen);
    // The close button counts only when it is both shown and usable. The same question is used
    // twice, once to wait for the projector to open and once for it to close.
    auto closeOffered = [&] {
        QWidget* close = shown.operator()<QWidget>(QStringLiteral("projectorClose"));
        return close && close->isEnabled();
    };
    ASSERT_TRUE(waitUntil(closeOffered)) << "the sheet offers to close the open projector";
    ZqNotice* state = shown.operator()<ZqNotice>(QStringLiteral("projectorState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->label()->text(), QStringLiteral("The program is showing on Screen 2 \u00b7 Wall \u00b7 1280 \u00d7 720."));

    clickShown(QStringLiteral("projectorClose"));
    EXPECT_TRUE(waitUntil([&] { return fake.count("closeProjector") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !closeOffered(); }));
    // Looked up again instead of using the earlier pointer, since the sheet may have built its
    // notice anew for the closed state.
    state = shown.operator()<ZqNotice>(QStringLiteral("projectorState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->label()->text(), QStringLiteral("The projector is closed."));
    screen->hide();
}

// The text panel is opened once and then seen at four window sizes. The button's frame and its two
// lines compete for a small square, so both low and wide windows are tried.
TEST_F(LiveDesk, TheTextPanelsAddButtonShowsWholeAtEverySizeTheDeskTakes)
{
    // "+ Add" sits in a square beside the text field; the app's 6 px tool-button padding
    // left its two lines no room and cut it at 1180 x 800.
    LiveStudioDesk& desk = open();
    state().desk.studioMode = true;
    state().scenes().scenes[0].texts.push_back(LiveText(QStringLiteral("t1"), {QStringLiteral("Headline")}, QString()));
    state().selText = 0;
    state().inspector = StudioInspector::text;
    for (const QSize size : {QSize(1920, 1080), QSize(1180, 800), QSize(1180, 500), QSize(2560, 1200)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        screen->resize(size);
        screen->show();
        settle(desk);
        testsupport::settle();
        QAbstractButton* add = nullptr;
        for (auto* b : desk.findChildren<QAbstractButton*>(QStringLiteral("textAdd")))
            if (b->isVisible())
                add = b;
        ASSERT_NE(add, nullptr) << "the text panel is open";
        // Joining the names into one text makes a failure print which buttons are cut; an empty
        // text means that none is.
        EXPECT_EQ(testsupport::cutButtons(add->parentWidget()).join(QStringLiteral("; ")).toStdString(), "");
    }
    screen->hide();
}

// The same strip of chips is looked at in a window where it fits and in one where it does not. In
// the second the forward arrow is pressed until the end, as a user would do it.
TEST_F(LiveDesk, ANarrowMonitorShowsThatItsChipsGoOnAndBringsTheLastOneIn)
{
    LiveStudioDesk& desk = open();
    state().desk.studioMode = true;
    state().desk.monLayout = QStringLiteral("side");
    struct Row {
        const char* name;
        QSize window;
        bool overflows;
    };
    for (const Row& row : {Row{"wide", QSize(2400, 1000), false}, Row{"narrow", QSize(1180, 800), true}}) {
        SCOPED_TRACE(row.name);
        screen->resize(row.window);
        screen->show();
        settle(desk);
        testsupport::settle();
        DeskSideScroll* strip = nullptr;
        for (DeskSideScroll* s : desk.findChildren<DeskSideScroll*>(QStringLiteral("deskAidsStrip")))
            if (s->isVisible())
                strip = s;
        ASSERT_NE(strip, nullptr);
        EXPECT_FALSE(strip->backArrow()->isVisible()) << "nothing lies before the first chip";
        EXPECT_EQ(strip->forwardArrow()->isVisible(), row.overflows);
        if (!row.overflows)
            continue;
        auto* workArea = strip->findChild<QAbstractButton*>(QStringLiteral("deskAidWorkArea"));
        ASSERT_NE(workArea, nullptr);
        // The arrow hides itself at the end, which ends the loop. The limit of ten presses keeps
        // the test from hanging if it did not.
        for (int i = 0; i < 10 && strip->forwardArrow()->isVisible(); ++i)
            strip->forwardArrow()->click();
        const QRect shown = strip->viewport()->rect();
        // The chip's place is carried over into the coordinates of the viewport, as the strip
        // moves its content below it. Only a chip that lies wholly inside counts as seen.
        const QRect chip(workArea->mapTo(strip->viewport(), QPoint(0, 0)), workArea->size());
        EXPECT_TRUE(shown.contains(chip)) << "the last chip never comes into sight";
        EXPECT_TRUE(strip->backArrow()->isVisible());
        EXPECT_FALSE(strip->forwardArrow()->isVisible());
    }
    screen->hide();
}

// Pure decision table without a studio. That nothing runs wins over all else, even a trial. Then
// another scene, a transition or a trial choose the preview engine's picture, a missing preview
// texture gives the dark box, and what remains is the program picture.
TEST(LiveDeskMonitors, EachMonitorShowsThePictureOfItsScene)
{
    using P = DeskMonitors::Picture;
    struct Row {
        const char* name;
        bool previewOn;
        bool onAir;
        int scene;
        bool pvTexture;
        bool transition;
        P picture;
        // The default lets the rows written without a trial leave the last value out.
        bool adTrial = false;
    };
    const std::vector<Row> rows = {
        {"nothing runs", false, false, 0, true, false, P::card},
        {"program scene", true, false, 0, true, false, P::program},
        {"program scene in a transition", true, false, 0, true, true, P::previewEngine},
        {"another scene", true, false, 1, true, false, P::previewEngine},
        {"another scene, no preview texture", true, false, 1, false, false, P::darkBox},
        {"on air without the preview flag", false, true, 1, true, false, P::previewEngine},
        {"program scene with a trial advertisement", true, false, 0, true, false, P::previewEngine, true},
        {"nothing runs, trial asked", false, false, 0, true, false, P::card, true},
    };
    LiveStudioState s;
    // Active is 0, so scene 0 in the table means the program scene and 1 means another one.
    s.book.landscape = LiveScenes({LiveScene(QStringLiteral("a"), QStringLiteral("A")), LiveScene(QStringLiteral("b"), QStringLiteral("B"))}, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        s.previewOn = row.previewOn;
        s.onAir = row.onAir;
        EXPECT_EQ(DeskMonitors::livePreview(s, row.scene, row.pvTexture, row.transition, row.adTrial), row.picture);
    }
}

// Each row starts with Studio on program and Street on Preview, presses TAKE and reads what the
// engine was sent: the cover first, then the scene. The end of the test checks what the stage
// layout passes on and the lock chip on air.
TEST_F(LiveDesk, TakeSendsThePreviewSceneToProgramWithTheDesksTransition)
{
    LiveStudioDesk& desk = open();
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn; }));
    // The Preview scene's own cover is a red wipe of 900 ms.
    state().scenes().scenes[1].coverType = QStringLiteral("color");
    state().scenes().scenes[1].coverDurMs = 900;
    state().desk.fadeMs = 750;
    struct Row {
        const char* take;
        bool swap;
        const char* cover;
        int durMs;   // of the cover sent, when one is
        int preview;
    };
    // The transition decides the cover and the swap decides what Preview shows afterwards. A cut
    // sends no cover, a fade takes the 750 ms of the desk, and "cover" takes the 900 ms of the
    // scene's own. With the swap Preview goes to 0, the scene that was on program.
    const std::vector<Row> rows = {
        {"cut", false, "null", 0, 1},      {"cut", true, "null", 0, 0},      {"fade", false, "fade", 750, 1},
        {"fade", true, "fade", 750, 0},    {"cover", false, "color", 900, 1}, {"cover", true, "color", 900, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.take) + (row.swap ? " swapped" : ""));
        // The row before made a switch, and the button stays off during the hold that follows it.
        // The clock is moved by exactly that time.
        clock.nowMs += LiveStreamScreen::kSwitchHoldMs;   // past the hold of the last switch
        state().scenes().active = 0;
        // Sets the engine back to the scene this row starts from, matching the index set above;
        // the index alone would leave the engine on Street from the last row.
        run(screen->pushActiveScene());   // the program engine shows scene "a"
        state().editIdx = 1;
        state().desk.studioMode = true;
        state().desk.monLayout = QStringLiteral("side");
        state().desk.take = QString::fromLatin1(row.take);
        state().desk.takeSwap = row.swap;
        settle(desk);
        auto* button = desk.findChild<QAbstractButton*>(QStringLiteral("deskTake"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        // Forgets the calls of the push above, so that the one setScene waited for below can only
        // come from TAKE.
        fake.clear();
        button->click();
        // Both indexes change within the click, while the engine's calls arrive later and are
        // waited for.
        EXPECT_EQ(state().scenes().active, 1);
        EXPECT_EQ(state().editIdx, row.preview);
        ASSERT_TRUE(waitUntil([&] { return fake.count("setScene") == 1; }));
        const engine::EncodableValue coverArgs = fake.lastArgs("setNextCover");
        const auto* args = coverArgs.getIf<engine::EncodableMap>();
        ASSERT_NE(args, nullptr);
        const auto type = args->find(engine::EncodableValue("type"));
        ASSERT_NE(type, args->end());
        const std::string* text = type->second.getIf<std::string>();
        // A cut is sent as a cover whose type holds no text, which is written here as "null".
        EXPECT_EQ(text ? *text : std::string("null"), row.cover);
        if (row.durMs > 0) {
            EXPECT_EQ(args->at(engine::EncodableValue("durMs")), engine::EncodableValue(row.durMs));
        }
        const engine::EncodableValue sceneArgs = fake.lastArgs("setScene");
        const auto* sceneMap = sceneArgs.getIf<engine::EncodableMap>();
        ASSERT_NE(sceneMap, nullptr);
        const std::string* sent = sceneMap->at(engine::EncodableValue("scene")).getIf<std::string>();
        ASSERT_NE(sent, nullptr);
        // The scene goes out as JSON text, so Street is recognised by its id in quotes.
        EXPECT_NE(sent->find("\"b\""), std::string::npos) << "the Preview scene went on program";
        // A second switch waits out the hold.
        state().editIdx = 2;
        settle(desk);
        // Preview stands on a third scene here, so the only thing left that can hold TAKE back is
        // the time since the switch.
        EXPECT_FALSE(desk.monitors()->takeEnabled()) << "held for a second after the switch";
        // Preview showing the program scene holds TAKE back.
        state().editIdx = 1;
        settle(desk);
        EXPECT_FALSE(desk.findChild<QAbstractButton*>(QStringLiteral("deskTake"))->isEnabled());
    }
    // The stage layout hands the work area the Preview scene and the picture's shape.
    state().desk.monLayout = QStringLiteral("stage");
    state().editIdx = 2;
    settle(desk);
    // The slot's widget, whoever filled it (the canvas fills it with its work area).
    QWidget* work = nullptr;
    for (QWidget* w : desk.findChildren<QWidget*>()) {
        if (w->property("deskSlot").toString() == QLatin1String("pcWorkArea"))
            work = w;
    }
    ASSERT_NE(work, nullptr);
    // The desk passes the scene and the shape as widget properties. Whoever fills the slot reads
    // them there, so the two names are a contract between the desk and the work area.
    EXPECT_EQ(work->property("stageIndex").toInt(), 2);
    EXPECT_DOUBLE_EQ(work->property("stageAspect").toDouble(), 16.0 / 9.0);
    EXPECT_TRUE(desk.stageMode());
    state().desk.monLayout = QStringLiteral("side");
    state().editIdx = state().scenes().active;
    // On air with the program scene on Preview, the Preview monitor says it is locked.
    state().onAir = true;
    settle(desk);
    auto* chip = desk.findChild<QWidget*>(QStringLiteral("deskLockChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Pick another scene in Preview to edit it."));
    EXPECT_NE(desk.findChild<QWidget*>(QStringLiteral("deskProgramTag")), nullptr);
    // Studio is not on program any more after the last TAKE, so it may be edited on air and the
    // chip has to go.
    state().editIdx = 0;
    settle(desk);
    EXPECT_EQ(desk.findChild<QWidget*>(QStringLiteral("deskLockChip")), nullptr);
    state().onAir = false;
    screen->hide();
}

// A TAKE whose scene still draws its texts switches once they are drawn; further switches
// are held for a second from the switch itself, not from the click (on a busy machine the
// texts took most of that second, and the next TAKE went out while this one was still being
// pushed: the program faded to the scene it showed).
TEST_F(LiveDesk, TheHoldAfterATakeCountsFromTheSwitchNotTheClick)
{
    LiveStudioDesk& desk = open();
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn; }));
    LiveTextRenderer* texts = LiveTextRenderer::of(screen.get());
    ASSERT_NE(texts, nullptr);
    // Replaces the font loading with a real wait of 200 ms. The switch then cannot finish inside
    // the click, which leaves the test time to move the desk's clock in between.
    texts->ensureFont = [](QString) -> QCoro::Task<void> { co_await QCoro::sleepFor(std::chrono::milliseconds(200)); };
    clock.nowMs += LiveStreamScreen::kSwitchHoldMs;
    state().scenes().active = 0;
    run(screen->pushActiveScene());
    // A text new to Street, so TAKE has something to draw before it can switch.
    state().scenes().scenes[1].texts.push_back(LiveText(QStringLiteral("late"), {QStringLiteral("Late news")}, QString()));
    state().editIdx = 1;
    state().desk.studioMode = true;
    state().desk.monLayout = QStringLiteral("side");
    state().desk.take = QStringLiteral("cut");
    settle(desk);
    auto* button = desk.findChild<QAbstractButton*>(QStringLiteral("deskTake"));
    ASSERT_TRUE(button && button->isEnabled());
    const std::int64_t clicked = clock.nowMs;
    testsupport::clickOn(button);
    // The texts take 900 ms of the desk's clock before the switch.
    clock.nowMs = clicked + 900;
    ASSERT_TRUE(waitUntil([&] { return state().scenes().active == 1; })) << "the TAKE never switched";
    // Half a second after the switch (the clock also moves with the desk's own waits).
    clock.nowMs = std::max(clock.nowMs, clicked + 1500);
    // With the switch no earlier than 900 ms after the click, a hold of one second lasts until at
    // least 1900 ms. The clock stands at 1500 ms, where a hold counted from the click would be
    // over.
    EXPECT_TRUE(screen->switchHeld()) << "the hold ended within a second of the click, not of the switch";
    // Three holds further on is past the end however the desk's own waits moved the clock.
    clock.nowMs += 3 * LiveStreamScreen::kSwitchHoldMs;
    EXPECT_FALSE(screen->switchHeld()) << "the hold never ended";
}

// Bars belong to boxes that reported playback, not to all boxes with a clip. The rows move from a
// scene with a playing clip to one without any, and to one whose clip sits in another box and has
// not reported yet.
TEST_F(LiveDesk, AfterTakeTheScrubBarsAreTheNewProgramScenesBoxesThatReportPlayback)
{
    LiveStudioDesk& desk = open();
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn; }));
    LiveSource clip(LiveSourceType::video);
    clip.addClips({"/clips/one.mp4"});
    VideoBoxes& videos = *VideoBoxes::of(screen.get());
    struct Row {
        const char* name;
        int videoBox;   // of the scene TAKE sends to program; -1: none
        std::size_t barsAfterTake;
        std::size_t barsAfterItsStatus;
    };
    // In the second row the clip is there from the start but shows no bar until its first status
    // arrives, hence 0 and then 1.
    const std::vector<Row> rows = {
        {"to a scene without a clip", -1, 0, 0},
        {"to a scene whose clip sits in another box", 1, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clock.nowMs += LiveStreamScreen::kSwitchHoldMs;
        // All boxes of all scenes are emptied, so the clips set below are the only ones and
        // nothing of the earlier row remains.
        for (LiveScene& scene : state().scenes().scenes)
            for (auto& w : scene.windows)
                w.reset();
        state().scenes().scenes[0].windows[0] = clip;
        if (row.videoBox >= 0) {
            auto& boxes = state().scenes().scenes[2].windows;
            // The box list may be shorter than the wanted index. It is made longer when needed, to
            // two boxes for index 1, and is not cut when it is longer already.
            boxes.resize(std::max(boxes.size(), std::size_t(row.videoBox) + 1));
            boxes[std::size_t(row.videoBox)] = clip;
        }
        state().scenes().active = 0;
        run(screen->pushActiveScene());
        state().onAir = true;
        state().editIdx = 2;
        state().desk.studioMode = true;
        state().desk.monLayout = QStringLiteral("side");
        fake.script("windowStatus", {DeskAnswer::of(std::string("16000,20000,false,true"))});
        // Polled directly, so the first bar does not depend on when the desk's own timer would
        // ask.
        run(videos.pollSourceStatus());
        emit screen->studioChanged();
        settle(desk);
        // No column at all counts as no bars; the desk need not keep an empty one.
        auto bars = [&] {
            QWidget* column = deskSlotWidget(desk, "videoScrubBars");
            return column ? std::size_t(column->findChildren<QWidget*>(QStringLiteral("videoScrubBar")).size())
                          : std::size_t(0);
        };
        ASSERT_EQ(bars(), 1u) << "the clip on program has its bar";
        auto* take = desk.findChild<QAbstractButton*>(QStringLiteral("deskTake"));
        ASSERT_TRUE(take && take->isEnabled());
        take->click();
        ASSERT_TRUE(waitUntil([&] { return state().scenes().active == 2; }));
        // The old scene's bar must go with the switch itself, before any new status was asked for
        // by the test.
        EXPECT_TRUE(waitUntil([&] { return bars() == row.barsAfterTake; })) << bars() << " bars after TAKE";
        // The desk's own poll may be under way: asked again until one has the new status.
        EXPECT_TRUE(waitUntil([&] {
            fake.script("windowStatus", {DeskAnswer::of(std::string("1000,8000,false,true"))});
            run(videos.pollSourceStatus());
            // Asks for the duration map as well: statuses of boxes that are no longer on program
            // must not pile up in it.
            return bars() == row.barsAfterItsStatus && videos.videoDurMs().size() <= 2;
        })) << bars() << " bars once the new box reported";
        state().onAir = false;
    }
}

// The rows cross two things, what was asked for the next push and whether the push may carry a
// transition. The program scene has a cover of its own throughout, so it shows where that cover
// may come in.
TEST_F(LiveDesk, APushFadesOnlyWhenAFadeWasAskedAndOtherwiseLetsOnlyAnUnaskedPushBringTheSceneCover)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn; }));
    // The program scene's own cover is a colour wipe.
    state().scenes().active = 0;
    state().scenes().scenes[0].coverType = QStringLiteral("color");
    state().desk.fadeMs = 750;
    struct Row {
        const char* name;
        std::optional<QString> asked;
        bool withTransition;
        const char* cover;   // "null" for a cut
    };
    // Only a push for which nothing was asked brings the scene's own cover. Any asked transition
    // other than "fade" means a cut here, even the word "cover", and a push without transition is
    // a cut whatever was asked.
    const std::vector<Row> rows = {
        {"fade asked", QStringLiteral("fade"), true, "fade"},
        {"cut asked over a scene with a cover", QStringLiteral("cut"), true, "null"},
        {"another transition asked", QStringLiteral("cover"), true, "null"},
        {"nothing asked", std::nullopt, true, "color"},
        {"fade asked, pushed without transition", QStringLiteral("fade"), false, "null"},
        {"nothing asked, pushed without transition", std::nullopt, false, "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        state().lastScenePayload.clear();   // the scene goes out whatever its cover
        state().pendingTransition = row.asked;
        fake.clear();
        // Run to its end, so the calls can be counted at once without waiting.
        run(screen->pushActiveScene(row.withTransition));
        EXPECT_FALSE(state().pendingTransition) << "an asked transition is forgotten by every push";
        // The cover is sent with each push, also for a cut. Leaving it out would let a cover set
        // earlier apply to this scene.
        ASSERT_EQ(fake.count("setNextCover"), 1);
        const engine::EncodableValue coverArgs = fake.lastArgs("setNextCover");
        const auto* args = coverArgs.getIf<engine::EncodableMap>();
        ASSERT_NE(args, nullptr);
        const auto type = args->find(engine::EncodableValue("type"));
        const std::string* text = type == args->end() ? nullptr : type->second.getIf<std::string>();
        EXPECT_EQ(text ? *text : std::string("null"), row.cover);
        if (std::string(row.cover) == "fade") {
            // The length comes from the desk's setting of 750, not from the scene.
            EXPECT_EQ(args->at(engine::EncodableValue("durMs")), engine::EncodableValue(750));
        }
    }
}

// The panel is reached through the button beside TAKE, then worked step by step. After each step
// the state, the button's caption, the panel's rows and the stored preferences have to agree.
TEST_F(LiveDesk, TheTransitionPanelIsOneClickFromTakeAndKeepsItsChoicesInThePreferences)
{
    LiveStudioDesk& desk = open();
    screen->resize(1280, 800);
    screen->show();
    state().desk.studioMode = true;
    state().desk.monLayout = QStringLiteral("side");
    state().desk.take = QStringLiteral("cut");
    state().desk.fadeMs = 500;
    state().editIdx = 1;
    settle(desk);
    // The monitors' last build (an earlier one may still wait for its deletion).
    auto caption = [&] {
        for (QAbstractButton* b : desk.findChildren<QAbstractButton*>(QStringLiteral("deskTakeTransition")))
            if (b->isVisible())
                return b->text();
        // A text no caption can be mistaken for, so a missing button shows up in the comparison.
        return QStringLiteral("(none)");
    };
    EXPECT_EQ(caption(), QStringLiteral("Cut"));
    auto* transition = desk.findChild<QAbstractButton*>(QStringLiteral("deskTakeTransition"));
    ASSERT_NE(transition, nullptr);
    transition->click();
    settle(desk);
    EXPECT_EQ(state().inspector, StudioInspector::transition);
    EXPECT_EQ(state().desk.sideTab, QStringLiteral("props"));
    // Asked anew at each use, because the panel builds itself again after a change and an older
    // pointer would be dead.
    auto panel = [&] { return desk.sidePanel()->findChild<QWidget*>(QStringLiteral("transitionPanel")); };
    ASSERT_NE(panel(), nullptr) << "the Transition panel fills the properties";
    EXPECT_EQ(panel()->findChild<ZqSliderRow*>(QStringLiteral("transitionFadeMs")), nullptr) << "a cut has no length";

    auto storedPrefs = [] {
        const auto stored = run(SettingsService::readRaw(QString::fromLatin1(StudioPrefs::kSettingKey)));
        return stored ? *stored : QString();
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        const char* take;
        int fadeMs;
        bool swap;
        const char* caption;
        bool lengthShown;
    };
    // The steps build on one another: the length of 1500 ms set in the second stays through the
    // rest, and the swap of the third is still on in the last. The controls' signals are sent
    // directly, so no click position matters. The caption gives the length in seconds, 500 ms
    // being "0.5 s".
    const std::vector<Step> steps = {
        {"fade chosen",
         [&] { emit panel()->findChild<ZqSegmented*>(QStringLiteral("transitionKind"))->tapped(QStringLiteral("fade")); },
         "fade", 500, false, "Fade 0.5 s", true},
        {"length set to 1.5 s",
         [&] { emit panel()->findChild<ZqSliderRow*>(QStringLiteral("transitionFadeMs"))->changeEnd(1500); }, "fade", 1500,
         false, "Fade 1.5 s", true},
        {"Preview swaps after TAKE",
         [&] { emit panel()->findChild<ZqSwitchRow*>(QStringLiteral("transitionSwap"))->toggled(true); }, "fade", 1500,
         true, "Fade 1.5 s", true},
        {"the scene's cover chosen",
         [&] { emit panel()->findChild<ZqSegmented*>(QStringLiteral("transitionKind"))->tapped(QStringLiteral("cover")); },
         "cover", 1500, true, "Cover", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        settle(desk);
        testsupport::spin(20);   // the panel builds itself again after the control's signal
        EXPECT_EQ(state().desk.take, QString::fromLatin1(step.take));
        EXPECT_EQ(state().desk.fadeMs, step.fadeMs);
        EXPECT_EQ(state().desk.takeSwap, step.swap);
        EXPECT_EQ(caption(), QString::fromLatin1(step.caption));
        ASSERT_NE(panel(), nullptr);
        // The length belongs to a fade alone. Choosing the scene's cover removes the slider, while
        // the number itself stays in the state.
        EXPECT_EQ(panel()->findChild<ZqSliderRow*>(QStringLiteral("transitionFadeMs")) != nullptr, step.lengthShown);
        ASSERT_TRUE(waitUntil([&] { return storedPrefs().contains(QStringLiteral("\"take\":\"%1\"").arg(step.take)); }));
        // Read back through the same code the studio uses, so the check covers the stored text and
        // its meaning together.
        DeskState back;
        ASSERT_TRUE(StudioPrefs::apply(storedPrefs(), back).restored);
        EXPECT_EQ(back.take, QString::fromLatin1(step.take));
        EXPECT_EQ(back.fadeMs, step.fadeMs);
        EXPECT_EQ(back.takeSwap, step.swap);
    }
    screen->hide();
}

// The preview engine is compared with what it was last sent, part by part. The test counts calls
// after each kind of change: scene, cue marks, background, idle state and the 3D workspace.
TEST_F(LiveDesk, ThePreviewEngineIsSentOnlyWhatChangedOnThePreviewScene)
{
    int refreshes = 0;
    StudioHooks hooks;
    hooks.desk.presetRefresh = [&] { ++refreshes; };
    previewFake.script("startPreview", {DeskAnswer::of(9)});
    LiveStudioDesk& desk = open(std::move(hooks));
    StudioPreview& preview = *desk.preview();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn && preview.running(); }));
    // One sync, and its calls arrived: the frame clock's state closes every sync.
    auto sync = [&] {
        // The count is taken before the sync and then waited on to grow. Calls arrive in order, so
        // once the closing one is there, the others of the same sync are there too and a count of
        // zero can be trusted.
        const int before = previewFake.count("setFramePaused");
        preview.syncNow();
        return waitUntil([&] { return previewFake.count("setFramePaused") > before; });
    };
    state().editIdx = 1;   // Street on Preview, Studio on program
    previewFake.clear();
    ASSERT_TRUE(sync());
    // The scene goes to the preview engine to be shown, and to the program engine only to be
    // loaded ahead of a TAKE.
    EXPECT_EQ(previewFake.count("setScene"), 1);
    EXPECT_TRUE(waitUntil([&] { return fake.count("prepareScene") == 1; })) << "the program engine loads the Preview scene";
    EXPECT_NE(deskTextArg(fake.lastArgs("prepareScene"), "scene").find("street.png"), std::string::npos);

    // An unchanged Preview sends nothing, a rebuild included.
    previewFake.clear();
    fake.clear();
    ASSERT_TRUE(sync());
    // A rebuild of the desk asks for a sync by itself, which must find nothing new to send either.
    settle(desk);
    ASSERT_TRUE(sync());
    // All calls together equal those of the frame clock, so there was none of another kind.
    EXPECT_EQ(int(previewFake.calls.size()), previewFake.count("setFramePaused")) << "only the frame clock's state";
    EXPECT_EQ(fake.count("prepareScene"), 0);

    // An edit sends the scene once, however many asks come in one turn.
    const int refreshed = refreshes;
    state().scenes().scenes[1].windows[0] = LiveSource(LiveSourceType::image, QStringLiteral("/pics/other.png"));
    for (int i = 0; i < 4; ++i)
        preview.request();
    // Saving asks for a sync as well, a fifth ask beside the four above.
    screen->saveScenes();
    EXPECT_EQ(previewFake.count("setScene"), 0) << "nothing inside the asking step";
    EXPECT_TRUE(waitUntil([&] { return previewFake.count("setScene") == 1; }));
    // One more full sync, to show that the scene was remembered as sent and does not go out a
    // second time.
    ASSERT_TRUE(sync());
    EXPECT_EQ(previewFake.count("setScene"), 1);
    EXPECT_EQ(refreshes, refreshed + 1) << "the preset graphics follow a new Preview scene";
    EXPECT_EQ(fake.count("prepareScene"), 0) << "the same Preview scene is not prepared again";

    // Cue marks: the scene cued while pvCue is on or the frame timeline runs (kept where it
    // stands with the timeline), on the scene map where the engine reads them; the playing
    // windows marked to play.
    struct CueRow {
        bool cue;
        bool timeline;
        bool playing;
        bool cued;
        bool kept;
        bool cuePlay;
    };
    // Kept to be put back after the rows, which replace the hook by plain answers.
    const std::function<bool()> timelineHook = screen->hooks().desk.timelineOn;
    // Cued means the switch or the timeline, kept means the timeline alone, and a window plays
    // only when the scene is cued. The third row shows this: the window is marked as playing, but
    // without a cue no mark is sent.
    for (const CueRow& row : std::vector<CueRow>{{true, false, false, true, false, false},
                                                 {true, false, true, true, false, true},
                                                 {false, false, true, false, false, false},
                                                 {false, true, false, true, true, false},
                                                 {true, true, true, true, true, true}}) {
        SCOPED_TRACE(std::to_string(row.cue) + std::to_string(row.timeline) + std::to_string(row.playing));
        state().desk.pvCue = row.cue;
        // Takes the value into the lambda, because the hook is still set when the row it came from
        // is gone.
        screen->hooks().desk.timelineOn = [on = row.timeline] { return on; };
        state().desk.pvPlaying.clear();
        if (row.playing) {
            // Playing windows are remembered by the number they have in the engine's map, so the
            // number is read from there instead of taking the box index for it.
            const Json map = Json::parse(state().scenes().scenes[1].toNativePayload(false).dump());
            state().desk.pvPlaying.insert(map["windows"][0]["win"].get<int>());
        }
        state().desk.pvSyncKey.clear();   // as the cue toggle and the play buttons do
        previewFake.clear();
        ASSERT_TRUE(sync());
        ASSERT_EQ(previewFake.count("setScene"), 1);
        const Json sent = Json::parse(deskTextArg(previewFake.lastArgs("setScene"), "scene"));
        // A missing mark counts as false, so the map may leave it out.
        EXPECT_EQ(sent.value("cue", false), row.cued);
        EXPECT_EQ(sent.value("cueKeep", false), row.kept);
        const Json& window = sent["windows"][0];
        EXPECT_FALSE(window.contains("cue")) << "the engine reads the cue of the scene only";
        EXPECT_FALSE(window.contains("cueKeep"));
        EXPECT_EQ(window.value("cuePlay", false), row.cuePlay);
    }
    screen->hooks().desk.timelineOn = timelineHook;
    // Another scene on Preview forgets the playing videos.
    state().desk.pvPlaying = {0, 1};
    // Another scene has other windows, and the old numbers would mark the wrong ones as playing.
    state().editIdx = 2;
    ASSERT_TRUE(sync());
    EXPECT_TRUE(state().desk.pvPlaying.isEmpty());

    // The background: the scene's own, none under an overlay frame.
    struct BackRow {
        std::int64_t colour;
        std::optional<QString> frame;
        std::int64_t sentColour;
        const char* sentPath;
    };
    // Under an overlay frame the background is sent as colour 0, although the scene still holds
    // its own. The path has no text in either row.
    for (const BackRow& row : std::vector<BackRow>{{0xFF112233, std::nullopt, 0xFF112233, "null"},
                                                   {0xFF112233, QStringLiteral("/frames/band.png"), 0, "null"}}) {
        SCOPED_TRACE(row.sentColour);
        state().scenes().scenes[2].bgColor = row.colour;
        state().scenes().scenes[2].framePath = row.frame;
        previewFake.clear();
        ASSERT_TRUE(sync());
        ASSERT_EQ(previewFake.count("setBackground"), 1);
        const engine::EncodableValue backArgs = previewFake.lastArgs("setBackground");
        // 0xFF112233 is 4279312947 and does not fit into a signed 32-bit number, so the value is
        // read as a long one.
        EXPECT_EQ(backArgs.getIf<engine::EncodableMap>()->at(engine::EncodableValue("color")).longValue(), row.sentColour);
        EXPECT_EQ(deskTextArg(previewFake.lastArgs("setBackground"), "path"), row.sentPath);
        ASSERT_TRUE(sync());
        EXPECT_EQ(previewFake.count("setBackground"), 1) << "sent again only when it changed";
    }
    // An emptied remembered text forces its part again.
    previewFake.clear();
    state().desk.previewSentBackground.clear();
    // The emptied text no longer matches the background, so that part goes out although the scene
    // is the same.
    ASSERT_TRUE(sync());
    EXPECT_EQ(previewFake.count("setBackground"), 1);

    // Idle while Preview shows the program scene, working again on another one.
    previewFake.clear();
    // Preview now shows the program scene, whose picture comes from the program engine, so the
    // other engine can rest.
    state().editIdx = 0;
    ASSERT_TRUE(sync());
    ASSERT_EQ(previewFake.count("setIdle"), 1);
    EXPECT_EQ(previewFake.lastArgs("setIdle"), engine::EncodableValue(testsupport::encodableMap({{"idle", true}})));
    state().editIdx = 1;
    ASSERT_TRUE(sync());
    EXPECT_EQ(previewFake.lastArgs("setIdle"), engine::EncodableValue(testsupport::encodableMap({{"idle", false}})));
    // One call for each change of direction; the syncs in between did not repeat it.
    EXPECT_EQ(previewFake.count("setIdle"), 2);

    // While the 3D studio workspace holds the preview engine the desk sends nothing.
    state().desk.studioWorkspaceOpen = true;
    // An emptied key would normally make the next sync send the scene. That way the silence during
    // the open workspace is caused by the workspace and not by a lack of news.
    state().desk.pvSyncKey.clear();
    previewFake.clear();
    preview.syncNow();
    state().desk.studioWorkspaceOpen = false;
    ASSERT_TRUE(sync());
    EXPECT_EQ(previewFake.count("setFramePaused"), 1) << "the closed workspace's sync alone";
    // The scene held back earlier goes out now, as the key was still empty when the workspace
    // closed.
    EXPECT_EQ(previewFake.count("setScene"), 1);
}

// The engine draws at the size of its monitor. A much larger monitor makes a restart worth it, a
// smaller one does not. The test compares starts and stops with the sizes measured on the desk.
TEST_F(LiveDesk, OpeningTheWorkAreaStartsThePreviewEngineAgainAtItsLargerMonitor)
{
    // Each start gets another texture id, so a picture of an earlier start cannot pass for the new
    // one.
    previewFake.script("startPreview", {DeskAnswer::of(9), DeskAnswer::of(11), DeskAnswer::of(13)});
    LiveStudioDesk& desk = open();
    StudioPreview& preview = *desk.preview();
    screen->resize(1600, 900);
    screen->show();
    QApplication::setActiveWindow(screen.get());
    dismissHint();
    state().desk.studioMode = true;
    state().desk.monLayout = QStringLiteral("side");
    state().editIdx = 1; // a scene of its own on Preview
    desk.requestBuild();
    // Both are needed: a running engine, and a monitor that has been laid out and therefore has a
    // size in pixels.
    ASSERT_TRUE(waitUntil([&] { return preview.running() && desk.monitors()->previewMonitorPixels().width() > 0; }));
    // The engine started before the desk was laid out; started again, it takes the monitor's size.
    run(preview.stopEngine());
    desk.requestBuild();
    ASSERT_TRUE(waitUntil([&] { return preview.running() && !preview.canvas().isEmpty(); }));
    // The width sent with the latest start, or -1 when there was none. The iterator is compared
    // only when the map exists, so its default value is not used.
    const auto startedWidth = [&] {
        const engine::EncodableValue args = previewFake.lastArgs("startPreview");
        const auto* map = args.getIf<engine::EncodableMap>();
        const auto it = map ? map->find(engine::EncodableValue("width")) : engine::EncodableMap::const_iterator{};
        return map && it != map->end() ? int(it->second.longValue()) : -1;
    };
    const QSize sideMonitor = desk.monitors()->previewMonitorPixels();
    const int starts = previewFake.count("startPreview");
    const int stops = previewFake.count("stopLive");
    // Two pixels are allowed, since the canvas is brought down to even sides.
    ASSERT_LE(std::abs(startedWidth() - sideMonitor.width()), 2) << "started at the side monitor's size";

    QAbstractButton* workArea = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (workArea = desk.findChild<QAbstractButton*>("deskAidWorkArea")) && workArea->isVisible(); }));
    testsupport::clickOn(workArea);
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("startPreview") == starts + 1 && preview.running(); }))
        << "the work area's monitor shows a picture made for the smaller one";
    const QSize stageMonitor = desk.monitors()->previewMonitorPixels();
    // Whole-number arithmetic for "more than a tenth wider". It makes sure that the window really
    // gives the large step the restart is meant for.
    ASSERT_GT(stageMonitor.width(), sideMonitor.width() * 11 / 10) << "the work area's monitor is the larger one";
    EXPECT_GE(startedWidth(), stageMonitor.width() - 2) << "drawn at the size the work area shows it";
    EXPECT_EQ(preview.canvas().width(), startedWidth());
    EXPECT_EQ(previewFake.count("stopLive"), stops + 1);

    // Back to the side layout: a smaller monitor takes the larger picture down, no restart.
    const int builds = desk.builds();
    // The same button leads back. It is looked up again, because changing the layout built the
    // monitors anew.
    testsupport::clickOn(desk.findChild<QAbstractButton*>("deskAidWorkArea"));
    ASSERT_TRUE(waitUntil([&] { return state().desk.monLayout == QLatin1String("side") && desk.builds() > builds; }));
    ASSERT_TRUE(waitUntil([&] { return desk.monitors()->previewMonitorPixels().width() < stageMonitor.width(); }));
    // Gives a restart that was asked for the chance to happen, so that the unchanged counts mean
    // something.
    QCoreApplication::processEvents();
    EXPECT_EQ(previewFake.count("startPreview"), starts + 1);
    EXPECT_EQ(previewFake.count("stopLive"), stops + 1);
}

// Layer messages sent while no preview engine runs are remembered by the service and replayed when
// one starts. The test stops the engine, sends the messages in a wild order, starts it again and
// compares the order of the replay.
TEST_F(LiveDesk, ThePreviewEngineStartsWithTheLogoAndReplaysTheGraphicsInOrder)
{
    std::vector<std::string> gated;
    StudioHooks hooks;
    // Keeps a list of what was asked and turns down one message. A gate that answers false keeps
    // the message from the preview engine only; the program engine has its own way.
    hooks.desk.previewGate = [&](const QString& method, const engine::EncodableMap&) {
        gated.push_back(method.toStdString());
        return method != QLatin1String("setStampVisible");   // the Preview scene hides the clock
    };
    previewFake.script("startPreview", {DeskAnswer::of(9)});
    LiveStudioDesk& desk = open(std::move(hooks));
    ASSERT_TRUE(waitUntil([&] { return state().previewOn && desk.preview()->running(); }));
    // Studio mode starts on, so this turns it off and stops the preview engine. The texture id is
    // gone once it has stopped.
    desk.toggleStudio();
    ASSERT_TRUE(waitUntil([&] { return !LivePreviewSession::instance().textureId(); }));

    // Ten remembered layer messages, the logo configuration among them, in a muddled order.
    LiveStreamService::forgetLayers();
    run(LiveStreamService::setStampVisible(true));
    run(LiveStreamService::setScrollVisible(true, 0));
    run(LiveStreamService::setOverlayVisible(true));
    run(LiveStreamService::setLogoVisible(true));
    run(LiveStreamService::setStamp(testsupport::encodableMap({{"fmt", "HH:mm"}})));
    run(LiveStreamService::updateScroll(0, 40, 600, 1.5, 0, 0));
    run(LiveStreamService::updateOverlay(0.5, 0.5, 1, 1, 0, 0));
    run(LiveStreamService::setOverlay(QStringLiteral("/pics/overlay.png")));
    run(LiveStreamService::updateLogo(0.9, 0.1, 0.2));
    LiveStreamService::StartOptions options;
    options.logoPath = QStringLiteral("/pics/logo.png");
    run(LiveStreamService::startPreview(options));
    // Nine calls above and the logo from the start options make ten. Each is kept once under its
    // own kind.
    ASSERT_EQ(LiveStreamService::studioLayers().size(), 10u);
    gated.clear();
    previewFake.clear();
    // The engine starts again, with the list of gate questions and the calls emptied just before,
    // so both hold the replay alone.
    desk.toggleStudio();
    ASSERT_TRUE(waitUntil([&] { return desk.preview()->running(); }));
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("setScrollVisible") == 1; })) << "the last of the replay";
    const engine::EncodableValue startArgs = previewFake.lastArgs("startPreview");
    const auto* start = startArgs.getIf<engine::EncodableMap>();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(deskTextArg(previewFake.lastArgs("startPreview"), "logoPath"), "/pics/logo.png") << "the logo goes with the start";
    // The frame rate is the desk's quality setting and the design size is the output's, so the
    // layers keep their measures however small the engine draws.
    EXPECT_EQ(start->at(engine::EncodableValue("fps")), engine::EncodableValue(state().desk.quality));
    EXPECT_EQ(start->at(engine::EncodableValue("designWidth")), engine::EncodableValue(state().outW()));
    EXPECT_EQ(start->at(engine::EncodableValue("designHeight")), engine::EncodableValue(state().outH()));
    std::vector<std::string> replayed;
    // Keeps only the layer messages. Scene, idle, frame clock, background and stickers come from
    // the sync and may fall in between, so they say nothing about the order of the replay.
    for (const auto& call : previewFake.calls)
        if (call.method.rfind("set", 0) == 0 || call.method.rfind("update", 0) == 0)
            if (call.method != "setScene" && call.method != "setIdle" && call.method.find("Frame") == std::string::npos
                && call.method != "setBackground" && call.method != "setStickers")
                replayed.push_back(call.method);
    // First the settings, then what is visible, so a layer does not appear before it is
    // configured. Eight remain of the ten: the logo's configuration went with the start, and the
    // clock's visibility was turned down by the gate.
    const std::vector<std::string> order = {"updateLogo", "setOverlay", "updateOverlay", "updateScroll", "setStamp",
                                            "setLogoVisible", "setOverlayVisible", "setScrollVisible"};
    EXPECT_EQ(replayed, order);
    EXPECT_EQ(gated.size(), 9u) << "each message but the logo configuration asks the gate";

    // Later layer messages reach the preview engine through the same gate.
    previewFake.clear();
    run(LiveStreamService::updateLogo(0.8, 0.2, 0.3));
    run(LiveStreamService::setStampVisible(false));
    run(LiveStreamService::setLogoVisible(false));
    // The logo's visibility was sent last, so once it has arrived the two before it have arrived
    // or were held back.
    EXPECT_TRUE(waitUntil([&] { return previewFake.count("setLogoVisible") == 1; }));
    EXPECT_EQ(previewFake.count("updateLogo"), 1);
    EXPECT_EQ(previewFake.count("setStampVisible"), 0) << "held back by the gate";
    // Studio mode off stops the engine: the tap goes first and nothing follows.
    desk.toggleStudio();
    // The tap is gone within the toggle, before the engine has stopped. A message sent in between
    // would otherwise still reach a session that is closing.
    EXPECT_FALSE(LiveStreamService::layerTap);
    EXPECT_TRUE(waitUntil([&] { return !LivePreviewSession::instance().textureId(); }));
    previewFake.clear();
    run(LiveStreamService::updateLogo(0.7, 0.3, 0.3));
    // A call the stopped session still sends marks that everything before it arrived.
    run(LivePreviewSession::instance().setIdle(true));
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("setIdle") == 1; }));
    EXPECT_EQ(previewFake.count("updateLogo"), 0);
}

// Works on sizes alone. The output is scaled into the monitor, each side is brought down to an
// even number, and the result is held at the output's own size.
TEST(StudioPreviewCanvas, TheOutputFittedIntoTheMonitorWithEvenSidesNeverAboveTheOutput)
{
    const struct {
        QSize output, monitor, canvas;
        const char* what;
    } cases[] = {
        {{1920, 1080}, {}, {960, 540}, "no monitor laid out: the fixed fit"},
        {{1080, 1920}, {}, {540, 960}, "upright, no monitor: the fixed fit stands up too"},
        {{1920, 1080}, {623, 351}, {622, 350}, "even sides inside the monitor"},
        {{1920, 1080}, {1000, 300}, {532, 300}, "a wide monitor: its height decides"},
        {{1280, 720}, {2560, 1440}, {1280, 720}, "a monitor larger than the output: the output"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StudioPreview::previewCanvas(c.output, c.monitor), c.canvas) << c.what;
}

// Looks at the sizes sent with startPreview. The program engine gets the output alone, the preview
// engine gets a small canvas plus the output as the size its layers are meant for.
TEST_F(LiveDesk, ThePreviewEngineComposesAtItsMonitorsSizeAndTheProgramAtTheOutputs)
{
    previewFake.script("startPreview", {DeskAnswer::of(9)});
    LiveStudioDesk& desk = open();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn && desk.preview()->running(); }));
    const QSize output(state().outW(), state().outH());
    // With a small output the fixed fit and the output could be the same size, and the checks
    // could not tell them apart.
    ASSERT_GT(output.width(), 960) << "an output larger than the fixed fit";
    // Returns the canvas and the design size of the latest start. A missing key gives 0 and
    // missing arguments give -1, so "not sent" and "no start" look different in a failure.
    auto started = [](const testsupport::FakeLiveChannel& engine) {
        const engine::EncodableValue args = engine.lastArgs("startPreview");
        const auto* map = args.getIf<engine::EncodableMap>();
        auto number = [&](const char* key) {
            if (!map)
                return -1;
            const auto it = map->find(engine::EncodableValue(key));
            return it == map->end() ? 0 : int(it->second.longValue());
        };
        return std::make_pair(QSize(number("width"), number("height")), QSize(number("designWidth"), number("designHeight")));
    };
    EXPECT_EQ(started(fake).first, output) << "the program engine composes the output itself";
    EXPECT_EQ(started(fake).second, QSize(0, 0)) << "at its own size";
    // Before the desk is laid out on a screen no monitor has a size: the fixed half-size fit.
    EXPECT_EQ(started(previewFake).first, QSize(960, 540));
    EXPECT_EQ(started(previewFake).second, output) << "the layers keep the output's pixels";

    // Shown on a screen, the engine starts at the Preview monitor's picture, even sides.
    screen->resize(1500, 900);
    screen->show();
    settle(desk);
    // The size is given when the engine starts, so it is stopped and started again once the
    // monitor has been laid out.
    desk.toggleStudio();
    ASSERT_TRUE(waitUntil([&] { return !LivePreviewSession::instance().textureId(); }));
    previewFake.clear();
    desk.toggleStudio();
    ASSERT_TRUE(waitUntil([&] { return desk.preview()->running(); }));
    QSize monitor;
    // The picture's size in widget units times the screen's pixel ratio gives the real pixels,
    // which is what the engine has to fill.
    for (const DeskAspectBox* box : desk.findChildren<DeskAspectBox*>(QStringLiteral("deskStage")))
        if (box->isVisible() && box->content())
            monitor = box->content()->size() * box->content()->devicePixelRatioF();
    ASSERT_GT(monitor.width(), 200) << "the Preview monitor is laid out";
    ASSERT_LT(monitor.width(), output.width());
    const QSize canvas = started(previewFake).first;
    EXPECT_EQ(canvas.width() % 2, 0);
    EXPECT_EQ(canvas.height() % 2, 0);
    EXPECT_NEAR(canvas.width(), monitor.width(), 2) << "as wide as the monitor shows";
    // Bringing both sides down to even bends the shape slightly, hence the small tolerance.
    EXPECT_NEAR(double(canvas.width()) / canvas.height(), 16.0 / 9.0, 0.02) << "the output's shape";
    EXPECT_EQ(started(previewFake).second, output);
    screen->hide();
}

// The source panel holds more rows outside studio mode than in it. The mode is changed while
// another panel covers it, so on the way back the desk must not show the panel built for the old
// mode.
TEST_F(LiveDesk, LeavingStudioModeRebuildsTheOpenSourcePanel)
{
    LiveStudioDesk& desk = open();
    screen->resize(1280, 800);
    screen->show();
    dismissHint();
    ASSERT_TRUE(waitUntil([&] { return desk.isVisible(); }));
    // The picture box of the program scene, its source panel open in studio mode.
    state().scenes().active = 1;
    // Program and edited scene are both Street, so the same picture box is meant in and out of
    // studio mode.
    state().editIdx = 1;
    DeskControls* controls = desk.docks()->controls();
    // Clicked only when needed, since the button toggles and would leave a mode that is already
    // on.
    if (!state().desk.studioMode)
        testsupport::clickOn(controls->studioButton());
    ASSERT_TRUE(waitUntil([&] { return state().desk.studioMode; }));
    state().selWindow = 0;
    state().inspector = StudioInspector::source;
    settle(desk);
    QWidget* panel = deskSlotWidget(*desk.sidePanel(), "mSource");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QWidget*>(QStringLiteral("mSizeRotate")), nullptr) << "no framing in studio mode";

    // The chroma panel over it; studio mode is left there, and Back returns to the source.
    state().inspector = StudioInspector::chroma;
    // Chroma takes the place of the source panel before the mode changes, so the source panel is
    // not on show at that moment.
    settle(desk);
    testsupport::clickOn(controls->studioButton());
    ASSERT_TRUE(waitUntil([&] { return !state().desk.studioMode; }));
    settle(desk);
    auto* back = desk.sidePanel()->findChild<QAbstractButton*>(QStringLiteral("deskInspectorBack"));
    ASSERT_NE(back, nullptr);
    testsupport::clickOn(back);
    ASSERT_TRUE(waitUntil([&] { return state().inspector == StudioInspector::source; }));
    settle(desk);
    panel = deskSlotWidget(*desk.sidePanel(), "mSource");
    ASSERT_NE(panel, nullptr);
    // The framing row exists only outside studio mode. Finding it proves that the panel was built
    // again after the change.
    EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("mSizeRotate")), nullptr);
    screen->hide();
}

// Two stickers go into the scene, one with its picture on disk and one without. The engine must
// get a list of finished maps, in its own names and units, for the first alone.
TEST_F(LiveDesk, ThePreviewEngineGetsAStagedScenesStickersAsThePictureMapsTheEngineDraws)
{
    previewFake.script("startPreview", {DeskAnswer::of(9)});
    LiveStudioDesk& desk = open();
    StudioPreview& preview = *desk.preview();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn && preview.running(); }));
    const QString picture = home.path("sticker.png");
    ASSERT_TRUE(QImage(8, 8, QImage::Format_ARGB32).save(picture, "PNG"));
    StickerItem sticker;
    sticker.type = QStringLiteral("image");
    sticker.imagePath = picture;
    sticker.posX = 0.25;
    sticker.posY = 0.75;
    sticker.scale = 0.3;
    sticker.stayTime = 4;
    // A copy that differs in the file alone, so the missing picture is the only reason it can be
    // left out.
    StickerItem missing = sticker;
    missing.imagePath = home.path("gone.png");   // a picture no longer there is left out
    state().scenes().scenes[1].stickers = {sticker, missing};
    state().editIdx = 1;
    previewFake.clear();
    preview.syncNow();
    ASSERT_TRUE(waitUntil([&] { return previewFake.count("setStickers") == 1; }));

    const Json sent = Json::parse(deskTextArg(previewFake.lastArgs("setStickers"), "json"));
    ASSERT_TRUE(sent.is_array());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("path", std::string()), picture.toStdString());
    EXPECT_DOUBLE_EQ(sent[0].value("cx", 0.0), 0.25);
    EXPECT_DOUBLE_EQ(sent[0].value("cy", 0.0), 0.75);
    EXPECT_DOUBLE_EQ(sent[0].value("scale", 0.0), 0.3);
    // The sticker counts its stay in seconds and the engine in milliseconds, so 4 becomes 4000.
    // The centre and the scale go over unchanged.
    EXPECT_EQ(sent[0].value("stayMs", 0), 4000);
    // The scene's id goes along, so the engine can tell which scene the list belongs to.
    EXPECT_EQ(deskTextArg(previewFake.lastArgs("setStickers"), "scene"), state().scenes().scenes[1].id.toStdString());
}

// The wait runs on the injected clock. The test goes through a repeated edit, the replacing of an
// older picture, the tile that shows it, being on air, and two answers that come too late.
TEST_F(LiveDesk, TheStageThumbnailIsWrittenThreeSecondsAfterTheLastEditAndNeverOnAir)
{
    previewFake.script("startPreview", {DeskAnswer::of(9)});
    // A plain red picture in the engine's raw form; its colour is looked for again in the file and
    // on the tile.
    previewFake.script("grabPreview", {DeskAnswer::of(rawPicture(640, 360, 0xFF))});
    LiveStudioDesk& desk = open();
    SceneThumbs& thumbs = *desk.thumbs();
    ASSERT_TRUE(waitUntil([&] { return state().previewOn && desk.preview()->running(); }));
    state().desk.studioMode = true;
    state().editIdx = 1;
    // An imported book's picture outside the thumbnail folder is never deleted.
    const QString foreign = home.path("imported.jpg");
    ASSERT_TRUE(QImage(4, 4, QImage::Format_RGB32).save(foreign, "JPEG"));
    state().scenes().scenes[1].thumbPath = foreign;

    screen->hooks().thumbSchedule();
    clock.advance(2000);
    screen->hooks().thumbSchedule();   // a second edit starts the wait again
    clock.advance(2500);
    // 4500 ms have passed since the first edit but only 2500 since the second. The 600 ms that
    // follow make it 3100 and end the wait.
    EXPECT_EQ(thumbs.written(), 0) << "3 s after the last edit, not the first";
    clock.advance(600);
    ASSERT_TRUE(waitUntil([&] { return thumbs.written() == 1; }));
    const QString first = state().scenes().scenes[1].thumbPath.value_or(QString());
    const QString folder = AppDirs::filesSubDirSync(QString::fromLatin1(SceneThumbs::kFolder));
    EXPECT_EQ(QFileInfo(first).absolutePath(), QDir(folder).absolutePath());
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("scene_")));
    const QImage picture(first, "JPEG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(640, 360));
    // JPEG does not keep colours exactly, so the red is asked to be strong and not to be 255.
    EXPECT_GT(picture.pixelColor(320, 180).red(), 200);
    // Only a picture inside the studio's own folder may be deleted when it is replaced. This one
    // lies outside it and must survive.
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_TRUE(waitUntil([&] { return state().bookText.contains(QFileInfo(first).fileName()); })) << "saved";

    // The next one replaces our own picture, past a name already taken.
    const QString taken = SceneThumbs::freeName(folder, clock.nowMs + 3000);
    // An empty file under the very name the next picture would get, worked out for the time 3 s
    // ahead when it will be written. The studio has to move on to another name instead of writing
    // over it.
    ASSERT_TRUE(QFile(taken).open(QIODevice::WriteOnly));
    screen->hooks().thumbSchedule();
    clock.advance(3000);
    ASSERT_TRUE(waitUntil([&] { return thumbs.written() == 2; }));
    const QString second = *state().scenes().scenes[1].thumbPath;
    EXPECT_NE(second, taken);
    EXPECT_FALSE(QFileInfo::exists(first)) << "our own old picture goes";
    EXPECT_TRUE(QFileInfo::exists(taken));
    // The scene's tile draws the new picture at once, not its icon over the old name.
    const QString sceneId = state().scenes().scenes[1].id;
    SceneTile* tile = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Set back on each try, since the tiles may have been built again and the last pointer be
        // dead. A tile without a parent is on its way out and is passed over.
        tile = nullptr;
        for (SceneTile* t : screen->findChild<QWidget*>(QStringLiteral("scenesPanel"))->findChildren<SceneTile*>())
            if (t->look().id == sceneId && t->parentWidget())
                tile = t;
        return tile && tile->look().thumbPath == second;
    })) << "the tile still names " << (tile ? tile->look().thumbPath.toStdString() : std::string("no tile"));
    tile->resize(SceneTile::kWidth, SceneTile::kThumbH + 40);
    // Drawn off screen at a fixed size, so the middle of the picture can be worked out from the
    // tile's own constants.
    const QImage drawn = tile->grab().toImage();
    EXPECT_GT(drawn.pixelColor(SceneTile::kWidth / 2, 6 + SceneTile::kThumbH / 2).red(), 200) << "the picture, not the icon";

    // On air nothing is scheduled.
    state().onAir = true;
    screen->hooks().thumbSchedule();
    EXPECT_FALSE(thumbs.waiting());
    // Longer than the whole wait, so a picture that had been scheduled in spite of being on air
    // would have been written by now.
    clock.advance(4000);
    testsupport::spin(20);
    EXPECT_EQ(thumbs.written(), 2);
    state().onAir = false;

    // A picture answered after its scene was deleted writes nothing.
    previewFake.script("grabPreview", {DeskAnswer::held()});
    // The held answer leaves the request open: the wait is over, the picture was asked for, and
    // the scene can be removed before the engine replies.
    screen->hooks().thumbSchedule();
    clock.advance(3000);
    ASSERT_TRUE(waitUntil([&] { return previewFake.heldCount() == 1; }));
    // The request belongs to index 1. After this that index means the next scene, so a late
    // picture filed by index would land on the wrong one.
    state().scenes().scenes.erase(state().scenes().scenes.begin() + 1);
    previewFake.release("grabPreview", engine::EncodableValue(rawPicture(64, 36, 0xFF)));
    testsupport::spin(30);
    EXPECT_EQ(thumbs.written(), 2);
    // The folder's list is sorted by name, which puts the taken name before the later one.
    // Comparing the whole list also catches a file that was written but not counted.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("scene_*.jpg")}, QDir::Files),
              QStringList({QFileInfo(taken).fileName(), QFileInfo(second).fileName()}))
        << "the second picture and the taken name, nothing new";

    // Nor one answered after the studio closed.
    state().editIdx = 1;
    previewFake.script("grabPreview", {DeskAnswer::held()});
    screen->hooks().thumbSchedule();
    clock.advance(3000);
    ASSERT_TRUE(waitUntil([&] { return previewFake.heldCount() == 1; }));
    // The studio and its thumbnails are gone when the answer is released. The waiting task must
    // notice this and touch neither of them.
    screen.reset();
    previewFake.release("grabPreview", engine::EncodableValue(rawPicture(64, 36, 0xFF)));
    testsupport::spin(30);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("scene_*.jpg")}, QDir::Files).size(), 2);
}

// Takes pictures of the desk in its main arrangements for a person to look at. Apart from the
// layout and the lookups it checks little; its worth lies in the saved shots.
TEST_F(LiveDesk, TheDeskOnAVirtualScreen)
{
    // The root window can only be read on an X server, so with any other platform plugin the test
    // is skipped, not failed.
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    // The hooks make optional parts of the desk appear, such as web pages and the add buttons, so
    // that the shots show them too.
    StudioHooks hooks;
    hooks.desk.browserWindowsInScene = [] { return 2; };
    hooks.desk.browserMarked = [] { return true; };
    hooks.desk.monitorOn = [] { return true; };
    hooks.desk.toggleMonitor = [] {};
    hooks.desk.addBox = [] {};
    hooks.desk.addText = [] {};
    hooks.desk.addShape = [] {};
    hooks.desk.openSceneCode = [] {};
    // The program and preview engines draw into textures the test registers.
    DeskShotPicture program(0x1F3A5F, 0xE8EEF5);
    DeskShotPicture pvPicture(0x2E5E3A, 0xF2B233);
    engine::TextureRegistrar* registrar = embedding.textureRegistrar();
    // The registrar is given a pointer to the member, so both pictures have to live until they are
    // unregistered at the end. The ids then take the place of the engines' answers.
    const std::int64_t programId = registrar->registerTexture(&program.texture);
    const std::int64_t previewId = registrar->registerTexture(&pvPicture.texture);
    ASSERT_GE(programId, 0);
    ASSERT_GE(previewId, 0);
    fake.script("startPreview", {DeskAnswer::of(programId)});
    previewFake.script("startPreview", {DeskAnswer::of(previewId)});
    LiveStudioDesk& desk = open(std::move(hooks));
    ASSERT_TRUE(waitUntil([&] { return state().previewOn && desk.preview()->running(); }));
    // Tells the registrar that both pictures have a new frame, sets the window to the size, waits
    // for the build and gives the painting some turns before the screen is saved.
    auto shot = [&](int w, int h, const char* name) {
        registrar->markTextureFrameAvailable(programId);
        registrar->markTextureFrameAvailable(previewId);
        screen->setGeometry(0, 0, w, h);
        screen->show();
        settle(desk);
        testsupport::spin(150);
        EXPECT_TRUE(testsupport::saveRootShot(QString::fromLatin1(name)));
    };
    state().editBoxes = true;
    shot(1920, 1080, "live_desk_1920x1080");
    state().editBoxes = false;
    shot(1280, 800, "live_desk_1280x800");
    state().desk.dockTab = QStringLiteral("controls");
    shot(900, 700, "live_desk_900");
    state().desk.dockTab.clear();
    // Outside studio mode one monitor with the program picture.
    state().desk.studioMode = false;
    shot(1280, 800, "live_desk_picture");
    state().desk.studioMode = true;
    // Studio mode, side by side: another scene on Preview, drawn by the preview engine.
    state().editIdx = 1;
    shot(1280, 800, "live_desk_side_preview");
    // Preview goes back to the program scene, so the upright shot starts from the plain
    // arrangement and not from the one just taken.
    state().editIdx = state().scenes().active;
    shot(600, 1000, "live_desk_portrait");
    EXPECT_EQ(desk.layout(), LiveStudioDesk::Layout::portrait);
    state().onAir = true;
    state().desk.studioMode = true;
    state().desk.monLayout = QStringLiteral("side");
    state().editIdx = state().scenes().active;
    state().desk.dockTab = QStringLiteral("controls");
    shot(1280, 800, "live_desk_controls_live");
    state().desk.monLayout = QStringLiteral("stage");
    shot(1280, 800, "live_desk_stage_live");
    state().desk.monLayout = QStringLiteral("side");
    state().desk.studioMode = false;
    state().onAir = false;
    // Without a running preview and without a texture the monitor shows its card instead of a
    // picture.
    state().previewOn = false;
    state().previewTexture = -1;
    shot(1280, 800, "live_desk_card");
    state().desk.studioMode = true;
    state().onAir = false;
    settle(desk);
    auto* file = desk.findChild<QWidget*>(QStringLiteral("deskFileButton"));
    ASSERT_NE(file, nullptr);
    // popup() returns at once where exec() would wait for a choice, so the test can go on and take
    // its shot while the menu is open.
    desk.fileMenu()->popup(file->mapToGlobal(QPoint(0, file->height())));
    testsupport::spin(200);
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("live_desk_file_menu")));
    desk.fileMenu()->hide();
    screen->hide();
    // Taken out while the two pictures still exist; they are locals and go when the test returns.
    registrar->unregisterTexture(programId);
    registrar->unregisterTexture(previewId);
}
