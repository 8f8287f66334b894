// The editor's side-panel host on a real editor page with a recording canvas bridge and
// a virtual clock: delayed refreshes after bursts of edits, what switching and closing
// panels does, the stamp's first place, and the defaults writes that edits start.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

#include "../editor/editor_test_support.h"
#include "../editor/recording_bridge.h"
#include "app/models/project_defaults_service.h"
#include "app/models/project_type_config.h"
#include "app/screens/editor_screen/editor_panel_host.h"
#include "app/screens/editor_screen/logo_overlay_canvas.h"
#include "app/models/global_logo_state.h"
#include "app/services/timestamp_renderer.h"
#include "app/utils/atomic_json_file.h"
#include "app/screens/editor_screen/scroll_edit_panel.h"
#include "support/real_input.h"

using namespace editortest;

namespace {

// Delays that fire when the test moves a shared virtual clock past their due time.
class HostClock {
public:
    // State of one delay, shared by the ClockDelay that controls it and the list that advanceTo
    // scans. An entry fires only while `on` is set.
    struct Entry {
        qint64 due = 0;
        bool on = false;
        std::function<void()> fire;
    };
    // Virtual milliseconds, moved only by reset and advanceTo; real time spent in spin or
    // waitUntil does not touch it.
    static inline qint64 now = 0;
    // Entries stay listed until reset, even after their ClockDelay is gone; by then they are
    // switched off.
    static inline std::vector<std::shared_ptr<Entry>> entries;

    // Has to run before a page creates its delays: an entry dropped from the list here would never
    // fire again, though its ClockDelay could still be started.
    static void reset()
    {
        now = 0;
        entries.clear();
    }
    // Moves the clock to `to`, firing every delay that falls due, earliest first.
    static void advanceTo(qint64 to)
    {
        // The list is scanned afresh after each firing, because a callback may start, stop or
        // create delays.
        for (;;) {
            std::shared_ptr<Entry> next;
            // The strict comparison lets the delay registered first win when two fall due
            // together.
            for (const auto& e : entries)
                if (e->on && e->due <= to && (!next || e->due < next->due))
                    next = e;
            if (!next)
                break;
            // The callback sees its own due time, not the target. A 100 ms delay that restarts
            // itself from time 0 thus fires at 100 and 200 in advanceTo(250) and stays armed for
            // 300.
            now = next->due;
            // Switched off before the call, so a callback that restarts its own delay leaves it
            // armed.
            next->on = false;
            // Called through a copy: restarting the delay from inside the callback replaces the
            // stored function, which would otherwise be destroyed while it runs.
            auto fire = next->fire;
            fire();
        }
        // Reached even when nothing fired, so later starts count from the requested time. Callers
        // pass rising times, as nothing here stops the clock from going back.
        now = to;
    }
};

// The delay handed to the editor in place of a real timer. It only arms and disarms its entry;
// firing is left to HostClock::advanceTo.
class ClockDelay : public EditorDelay {
public:
    ClockDelay() : entry_(std::make_shared<HostClock::Entry>()) { HostClock::entries.push_back(entry_); }
    // The entry outlives this object in the clock's list, so it must be disarmed or it would call
    // into an owner that may be gone.
    ~ClockDelay() override { entry_->on = false; }
    // Starting again overwrites the due time and the callback, so a burst of starts ends in one
    // firing, counted from the last.
    void start(int ms, std::function<void()> fire) override
    {
        entry_->due = HostClock::now + ms;
        entry_->on = true;
        entry_->fire = std::move(fire);
    }
    void stop() override { entry_->on = false; }
    bool active() const override { return entry_->on; }

private:
    std::shared_ptr<HostClock::Entry> entry_;
};

class PanelHost : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        HostClock::reset();
        // Set before a page is opened, so the delays it asks for run on the virtual clock.
        EditorSeams::current().makeDelay = []() -> std::unique_ptr<EditorDelay> { return std::make_unique<ClockDelay>(); };
        GlobalLogoState::instance().resetInMemory();
    }

    // Opens the page, then attaches the recording bridge and the spy, so neither sees what
    // happened during opening. Takes the project by value; the caller's copy stays as it was.
    EditorScreen* openWithBridge(ProjectModel project)
    {
        EditorScreen* editor = open(project);
        editor->state().bridge = &bridge;
        refreshes = std::make_unique<QSignalSpy>(editor, &EditorScreen::previewRefreshRequested);
        return editor;
    }

    // (time, silent) of every preview refresh since the spy started.
    int silentRefreshes() const
    {
        // The signal's first argument is read as the silent flag; the count is of refreshes that
        // carry it.
        int n = 0;
        for (const auto& args : *refreshes)
            n += args.at(0).toBool() ? 1 : 0;
        return n;
    }

    RecordingBridge bridge;
    // Null until openWithBridge, which makes a new spy for each page it opens.
    std::unique_ptr<QSignalSpy> refreshes;
};

} // namespace

// The edits come at 0, 100 and 200, and each restarts the wait. The refresh is therefore due at
// 200 + kScrollRefreshMs: the test finds none one millisecond earlier and exactly one at that
// time.
TEST_F(PanelHost, ThreeTickerEditsMakeOneSilentRefreshAfterTheLastAndNoneWhilePlaying)
{
    EditorScreen* editor = openWithBridge(demo());
    EditorPanelHost& host = editor->panelHost();
    host.openScrollPanel();
    EXPECT_TRUE(editor->state().scrollDirty); // the ticker's live edit
    // Drops refreshes caused by opening the panel, so only those from the edits are counted.
    refreshes->clear();
    for (int i = 0; i < 3; ++i) {
        HostClock::advanceTo(i * 100);
        host.onScrollChanged();
    }
    HostClock::advanceTo(200 + EditorPanelHost::kScrollRefreshMs - 1);
    EXPECT_EQ(refreshes->count(), 0);
    HostClock::advanceTo(200 + EditorPanelHost::kScrollRefreshMs);
    ASSERT_EQ(refreshes->count(), 1);
    EXPECT_EQ(silentRefreshes(), 1);

    refreshes->clear();
    // The same burst during playback must cause no refresh at all, not even a late one.
    editor->state().isPlaying = true;
    for (int i = 0; i < 3; ++i) {
        HostClock::advanceTo(1000 + i * 100);
        host.onScrollChanged();
    }
    HostClock::advanceTo(3000);
    EXPECT_EQ(refreshes->count(), 0);
    editor->state().isPlaying = false;

    host.closeScrollPanel();
    EXPECT_FALSE(editor->state().scrollDirty);
}

// Each keystroke in the ticker redraws the page around the side panel: the field keeps
// the keyboard, so a word typed into it arrives whole.
TEST_F(PanelHost, AWordTypedIntoTheTickerArrivesWhole)
{
    EditorScreen* editor = openWithBridge(demo());
    // Focus follows the active window, so the page has to be shown and activated before keys can
    // reach the field.
    editor->window()->show();
    editor->window()->activateWindow();
    editor->panelHost().openScrollPanel();
    auto* panel = qobject_cast<ScrollEditPanel*>(editor->panelHost().currentPanel());
    ASSERT_TRUE(panel);
    spin(30);
    testsupport::clickOn(panel->tickerField());
    // Selecting all and deleting empties the field first, so the final text holds nothing from the
    // demo project.
    QTest::keyClick(panel->tickerField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(panel->tickerField(), Qt::Key_Backspace);
    for (const char c : std::string("Hello")) {
        // Keys go where the window's focus is, as the user's do.
        QTest::keyClick(editor->window()->windowHandle(), c);
        // Lets the page redraw between two keys. That is when the field could lose focus, and the
        // following letters would go elsewhere.
        spin(5);
    }
    EXPECT_EQ(editor->project().scrollText.value_or(QString()), QStringLiteral("Hello"))
        << "field " << panel->tickerField()->text().toStdString() << " focus "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : std::string("none"));
}

TEST_F(PanelHost, SwitchingPanelsRunsTheClosingPanelsHandlerFirst)
{
    EditorScreen* editor = openWithBridge(demo());
    EditorPanelHost& host = editor->panelHost();
    int stampBuilds = 0;
    // Replaces the real picture building with a counter, so the test sees when the host asks for
    // it.
    host.hooks().ensureTimestampSegments = [&] { ++stampBuilds; };

    host.openStickerPanel();
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("drag stickers 1")));
    // Cleared so that the next check can only match a call made by the switch itself.
    bridge.calls.clear();
    host.openLogoPanel(); // sticker → logo: sticker dragging goes off
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("drag stickers 0")));
    EXPECT_TRUE(editor->state().logoPanelOpen);
    EXPECT_FALSE(editor->state().stickerPanelOpen);

    host.openTimestampPanel();
    // Opening the stamp panel asks for no rebuild; leaving it does.
    EXPECT_EQ(stampBuilds, 0);
    host.openScrollPanel(); // timestamp → ticker: the stamp pictures are rebuilt
    EXPECT_EQ(stampBuilds, 1);
    EXPECT_TRUE(editor->state().scrollPanelOpen);
    EXPECT_FALSE(editor->state().timestampPanelOpen);

    // Exactly one entry is set at any time, and the side area shows its panel.
    EXPECT_EQ(host.openKind(), EditorPanelHost::Kind::scroll);
    ASSERT_TRUE(host.currentPanel());
    EXPECT_EQ(host.currentPanel()->objectName(), QStringLiteral("scrollEditPanel"));
    host.closeScrollPanel();
    EXPECT_EQ(host.openKind(), EditorPanelHost::Kind::none);
    // With no panel open, the side area shows the input list again.
    EXPECT_TRUE(editor->findChild<QWidget*>(QStringLiteral("inputListSlot")));
}

TEST_F(PanelHost, OpeningTheStampPanelWithTheStampOffPlacesItBottomLeft)
{
    ProjectModel project = demo();
    // Off and in the middle of the frame, so that a move to the corner is visible.
    project.timestampEnabled = false;
    project.timestampPosX = 0.5;
    project.timestampPosY = 0.5;
    EditorScreen* editor = openWithBridge(project);
    EditorPanelHost& host = editor->panelHost();
    host.openTimestampPanel();
    // A reference to the editor's own project: the positions written through it further down are
    // what the host finds on reopening.
    ProjectModel& p = editor->project();
    EXPECT_TRUE(p.timestampEnabled);
    const TemplateJson& body = editor->currentStep().template_.json;
    const auto [hx, hy] = TimestampRenderer::normalizedHalfExtents(p, body.width, body.height);
    // The position is the stamp's centre, so half its width from the left and half its height from
    // the bottom puts it flush in the corner. Half extents of 0.1 and 0.05 would give (0.1, 0.95).
    EXPECT_DOUBLE_EQ(p.timestampPosX, hx);
    EXPECT_DOUBLE_EQ(p.timestampPosY, 1 - hy);
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("timestamp drag 1")));

    // Already on: the place stays.
    host.closeTimestampPanel();
    p.timestampPosX = 0.7;
    p.timestampPosY = 0.3;
    host.openTimestampPanel();
    EXPECT_DOUBLE_EQ(p.timestampPosX, 0.7);
    EXPECT_DOUBLE_EQ(p.timestampPosY, 0.3);
}

// All cases use half extents of 0.1 and 0.05. Left and top take them as they are, right and bottom
// subtract them from 1, giving 0.9 and 0.95. The unknown code "middle" lands bottom left, like
// "bl".
TEST_F(PanelHost, CornerCodesPlaceTheStampAgainstTheirCorner)
{
    struct Case {
        const char* corner;
        double x, y;
    };
    const Case cases[] = {{"tl", 0.1, 0.05}, {"tr", 0.9, 0.05}, {"br", 0.9, 0.95}, {"bl", 0.1, 0.95}, {"middle", 0.1, 0.95}};
    for (const Case& c : cases) {
        // Names the corner in a failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.corner);
        const auto [x, y] = EditorPanelHost::cornerPosition(QString::fromLatin1(c.corner), 0.1, 0.05);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
    }
}

TEST_F(PanelHost, StampEditsRebuildThePicturesOnce700MsAfterTheLast)
{
    EditorScreen* editor = openWithBridge(demo());
    EditorPanelHost& host = editor->panelHost();
    int stampBuilds = 0;
    host.hooks().ensureTimestampSegments = [&] { ++stampBuilds; };
    host.openTimestampPanel();
    bridge.calls.clear();
    host.onTimestampChanged();
    HostClock::advanceTo(300);
    host.onTimestampChanged();
    // The old stamp leaves the canvas at once, while its rebuilding waits for the delay.
    EXPECT_TRUE(bridge.calls.contains(QStringLiteral("clear timestamp")));
    // A delay still running from the edit at 0 would have fired by now, so a count of zero shows
    // that the edit at 300 restarted it.
    HostClock::advanceTo(300 + EditorPanelHost::kTimestampRebuildMs - 1);
    EXPECT_EQ(stampBuilds, 0);
    HostClock::advanceTo(300 + EditorPanelHost::kTimestampRebuildMs);
    EXPECT_EQ(stampBuilds, 1);
}

// SetUp leaves the station logo empty and this test sets none, so the change is handled as a
// removal.
TEST_F(PanelHost, ALogoChangeWithoutALogoRemovesTheCanvasLogoAndStoresNoPosition)
{
    EditorScreen* editor = openWithBridge(demo());
    EditorPanelHost& host = editor->panelHost();
    host.openLogoPanel();
    bridge.calls.clear();
    host.onLogoChanged();
    EXPECT_EQ(bridge.calls.last(), QStringLiteral("clear"));
    HostClock::advanceTo(EditorPanelHost::kLogoRefreshMs);
    ASSERT_EQ(refreshes->count(), 1);
    // Unlike the ticker's refresh, this one is not silent.
    EXPECT_FALSE(refreshes->at(0).at(0).toBool()); // with the busy indication
    // Defaults are written in the background; reading the store before the pending chains are done
    // could miss a write still on its way.
    ASSERT_TRUE(waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }));
    auto stored = run(ProjectDefaultsService::getGlobalLogo());
    EXPECT_FALSE(stored.value);
}

TEST_F(PanelHost, TickerAndAdEditsStoreTheirDefaultsOnceAfterTheBurst)
{
    ProjectModel project = demo();
    // Stays valid after the page is opened, because openWithBridge works on its own copy of the
    // project.
    const TemplateJson& first = project.steps.front().template_.json;
    // Defaults are kept by project size, so the test needs a size the lookup knows.
    ASSERT_TRUE(ProjectTypeConfig::lookup(first.width, first.height)) << "the demo project has a known size";
    EditorScreen* editor = openWithBridge(project);
    EditorPanelHost& host = editor->panelHost();
    host.openScrollPanel();
    for (int i = 0; i < 5; ++i) {
        // All five edits happen at the same virtual time, so the text left to be saved is
        // "Breaking 4".
        editor->project().scrollText = QStringLiteral("Breaking %1").arg(i);
        host.onScrollChanged();
    }
    // Switching panels while the ticker's save is still waiting must not lose it; both sections
    // are checked below.
    host.openLbandPanel();
    editor->project().lbandAnimate = false;
    host.onLbandChanged();
    HostClock::advanceTo(EditorPanelHost::kDefaultsSaveMs);
    ASSERT_TRUE(waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }));
    const QString key = ProjectDefaultsService::typeKey(first.width, first.height);
    auto stored = run(ProjectDefaultsService::getDefaults(key));
    ASSERT_TRUE(stored.value);
    EXPECT_EQ((*stored.value)["scroll"]["scrollText"], "Breaking 4");
    EXPECT_EQ((*stored.value)["lband"]["lbandAnimate"], false);
}

// Even steps write ticker defaults and odd steps ad defaults, while the keys rotate by four. The
// first and third key thus get only ticker writes, the second and fourth only ad writes, and all
// of them go to one file.
TEST_F(PanelHost, FiftyUnawaitedDefaultsWritesKeepEveryKey)
{
    const char* keys[] = {"1080x1080", "1280x720", "720x1280", "864x1080"};
    // Holds the tasks without awaiting them, so the writes overlap; their end is seen through
    // pendingChains.
    std::vector<QCoro::Task<DefaultsStatus>> writes;
    for (int i = 0; i < 50; ++i) {
        const QString key = QString::fromLatin1(keys[i % 4]);
        if (i % 2 == 0) {
            ScrollDefaults d;
            d.scrollText = QStringLiteral("ticker %1").arg(i);
            writes.push_back(ProjectDefaultsService::saveScroll(key, d));
        } else {
            LBandItem ad;
            ad.id = QStringLiteral("ad%1").arg(i);
            writes.push_back(ProjectDefaultsService::saveLband(key, {ad}, false, true, QStringLiteral("banner")));
        }
    }
    ASSERT_TRUE(waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, 20000));
    QFile file(ProjectDefaultsService::storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Parsed without exceptions: a damaged file gives a discarded value, which the next check
    // reports.
    const Json doc = Json::parse(file.readAll().toStdString(), nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << "the defaults file is valid JSON";
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(keys[k]);
        // Looking up a missing key in a const document is undefined, so its presence is checked
        // first.
        ASSERT_TRUE(doc.contains(keys[k]));
        const Json& entry = doc[keys[k]];
        // Each key got writes of one kind; the last one is what is kept.
        const int last = 48 + k < 50 ? 48 + k : 44 + k;
        // For k from 0 to 3 the last write is number 48, 49, 46 and 47: 48 + k, or four less where
        // that would reach 50. An even number means a ticker write.
        if (last % 2 == 0) {
            EXPECT_EQ(entry["scroll"]["scrollText"], QStringLiteral("ticker %1").arg(last).toStdString());
        } else {
            ASSERT_TRUE(entry["lband"]["items"].is_array());
            EXPECT_EQ(entry["lband"]["items"][0]["id"], QStringLiteral("ad%1").arg(last).toStdString());
        }
    }
}
