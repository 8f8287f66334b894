// The screen-capture source dialog against the fake program engine: the labels, finding
// the saved monitor or window again, the choice loading makes, the mode switch, and a
// late reply of an older load.
#include <gtest/gtest.h>

#include <QComboBox>

#include "support/dark_look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_screen_capture_dialog.h"
#include "engine_qt/embedding.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::spinUntil;
using Answer = testsupport::FakeLiveChannel::Answer;
using Capture = LiveScreenCaptureDialog;
using CJson = nlohmann::ordered_json;

namespace {

// The main monitor stands second on purpose: a test can then tell "the main monitor was chosen"
// (DP-2) from "the first entry was chosen" (HDMI-1).
const char* const kMonitors = R"([
  {"id":"HDMI-1","index":0,"name":"Side","w":1920,"h":1080,"primary":false},
  {"id":"DP-2","index":1,"name":"DELL U2720Q","w":2560,"h":1440,"primary":true}])";
// Order matters here too: the editor is what a fallback to the first window gives, so a saved
// window that is found again must be the second one, mail.
const char* const kWindows = R"([
  {"title":"Rundown - Editor","cls":"editor","exe":"/usr/bin/editor","app":"Editor"},
  {"title":"Inbox","cls":"mail","exe":"/usr/bin/mail","app":"Mail"}])";

// Each test gets a scripted engine and a record of the maps the dialog reports through its
// callback, so it can check both the working map and how often a change was announced.
class ScreenCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These are the default replies. A test that needs others scripts the same call again
        // before it opens or refreshes a dialog.
        fake.script("screenMonitors", {Answer::of(kMonitors)});
        fake.script("screenWindows", {Answer::of(kWindows)});
    }
    // Runs the load to its end before returning, so the caller sees the dialog after its first
    // reply, with any choice that loading made already in `changes`. The callback holds `this`, so
    // the dialog must not outlive the fixture.
    std::unique_ptr<Capture> opened(CJson map)
    {
        auto d = std::make_unique<Capture>(std::move(map), [this](const CJson& m) { changes.push_back(m); });
        run(d->load());
        return d;
    }
    // The fake is built on the embedding, so the embedding has to be declared first; it is then
    // also destroyed last.
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    std::vector<CJson> changes;
};

} // namespace

TEST(ScreenCaptureLabels, MonitorsAndWindowsByTheirParts)
{
    // Indexes count from 0 and labels from 1: index 1 reads "Screen 2", and a missing index reads
    // as "Screen 1". A height of 0 drops the whole size, names are trimmed, and tab, newline and
    // control characters inside a title each turn into a space.
    const struct {
        const char* entry;
        bool window;
        const char* label;
    } cases[] = {
        {R"({"index":1,"name":" DELL U2720Q ","w":2560,"h":1440,"primary":false})", false,
         "Screen 2 · DELL U2720Q · 2560 × 1440"},
        {R"({"index":0,"primary":true})", false, "Screen 1 · Main"},
        {R"({"name":"Side","w":1920,"h":0})", false, "Screen 1 · Side"},
        {R"({"app":"  Editor ","title":"  Rundown  "})", true, "[Editor] Rundown"},
        {R"({"title":" Inbox "})", true, "Inbox"},
        {R"({"app":"Term","title":"a\tb\nc\u0007d"})", true, "[Term] a b c d"},
        {R"({})", true, ""},
    };
    for (const auto& c : cases) {
        const auto entry = nlohmann::json::parse(c.entry);
        // The expected labels hold "·" and "×", so they are decoded as UTF-8 before the
        // comparison.
        EXPECT_EQ(c.window ? windowEntryLabel(entry) : screenEntryLabel(entry), QString::fromUtf8(c.label)) << c.entry;
    }
    const CJson window = screenCaptureDefaults(true), screen = screenCaptureDefaults(false);
    EXPECT_EQ(window["scMode"], 1);
    EXPECT_EQ(window["scName"], "App window");
    EXPECT_EQ(screen["scMode"], 0);
    EXPECT_EQ(screen["scName"], "Entire screen");
    EXPECT_EQ(screen["scCursor"], true);
    EXPECT_EQ(screen["scClient"], true);
    // The count catches a key added to or lost from the defaults, which the checks by name would
    // miss.
    EXPECT_EQ(screen.size(), 9u);
}

TEST_F(ScreenCapture, ANewScreenSourceOpensOnTheMainMonitorOrTheFirst)
{
    auto d = opened(screenCaptureDefaults(false));
    EXPECT_EQ(d->working()["scMonitorId"], "DP-2");
    EXPECT_EQ(d->working()["scMonitor"], 1);
    EXPECT_EQ(d->working()["scName"], "Screen 2");
    EXPECT_TRUE(d->canAccept());
    // Loading replaced the default choice by the main monitor, and that counts as one change, not
    // one for each field it set.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(d->entryBox()->currentText(), "Screen 2 · DELL U2720Q · 2560 × 1440 · Main");

    // With no entry marked as primary the choice falls back to the first in the list.
    fake.script("screenMonitors", {Answer::of(R"([{"id":"A","index":0},{"id":"B","index":1}])")});
    EXPECT_EQ(opened(screenCaptureDefaults(false))->working()["scMonitorId"], "A");
}

TEST_F(ScreenCapture, ItsDropDownsTakeTheStudiosColours)
{
    // The app light, the studio dark, as a desk in dark mode shows the dialog.
    for (const ThemeMode studio : {ThemeMode::dark, ThemeMode::light}) {
        testsupport::AppearanceScope scope(AppTheme::buildLight(), studio);
        auto d = opened(screenCaptureDefaults(false));
        d->resize(420, 200);
        d->show();
        QCoreApplication::processEvents();
        const QColor field = QColor::fromRgba(LivePalette::of(d.get()).field);
        for (QComboBox* box : d->findChildren<QComboBox*>()) {
            // Reads one pixel near the left edge at half height, to compare the painted background
            // and not the palette's word for it. The tolerance is 12 on Qt's lightness scale of 0
            // to 255.
            const QColor drawn = box->grab().toImage().pixelColor(6, box->height() / 2);
            EXPECT_LE(std::abs(drawn.lightness() - field.lightness()), 12)
                << box->currentText().toStdString() << " drawn " << drawn.name().toStdString() << ", field "
                << field.name().toStdString();
        }
    }
}

TEST_F(ScreenCapture, AChangedTitleIsFoundByClassAndProgramButNotWithoutAClass)
{
    // No listed window has this title, but class and program together fit the second entry. The
    // match is shown without touching the saved map, so nothing is reported.
    CJson map = screenCaptureDefaults(true);
    map["scWinTitle"] = "Old title";
    map["scWinClass"] = "mail";
    map["scWinExe"] = "/usr/bin/mail";
    auto d = opened(map);
    EXPECT_EQ(d->entryBox()->currentText(), "[Mail] Inbox");
    EXPECT_TRUE(d->canAccept());
    EXPECT_TRUE(changes.empty());
    emit d->entryBox()->activated(1); // the one shown: nothing changes
    EXPECT_EQ(d->working()["scWinTitle"], "Old title");

    // With neither class nor program there is nothing but the stale title to go by, so the saved
    // window counts as lost and the first window is taken over, its name included.
    map["scWinClass"] = "";
    map["scWinExe"] = "";
    auto other = opened(map);
    EXPECT_EQ(other->working()["scWinTitle"], "Rundown - Editor");
    EXPECT_EQ(other->working()["scWinExe"], "/usr/bin/editor");
    EXPECT_EQ(other->working()["scName"], "[Editor] Rundown - Editor");
}

TEST_F(ScreenCapture, SwitchingToAWindowClearsTheMonitorAndChoosesTheFirstWindow)
{
    CJson map = screenCaptureDefaults(false);
    // A map without the key must still show the cursor box as checked.
    map.erase("scCursor");
    auto d = opened(map);
    EXPECT_TRUE(d->cursorBox()->isChecked());
    EXPECT_FALSE(d->refreshButton()->isVisibleTo(d.get()));
    changes.clear();
    // Setting the index from code would not emit activated(), so the signal is sent by hand. The
    // switch loads the window list asynchronously, hence the wait for canAccept().
    emit d->modeBox()->activated(1);
    ASSERT_TRUE(spinUntil([&] { return d->canAccept(); }, 2000));
    EXPECT_EQ(d->working()["scMonitorId"], "");
    EXPECT_EQ(d->working()["scMonitor"], 0);
    EXPECT_EQ(d->working()["scWinClass"], "editor");
    EXPECT_EQ(d->working()["scName"], "[Editor] Rundown - Editor");
    // Clearing the monitor and choosing the window reach the owner as a single report.
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_TRUE(d->refreshButton()->isVisibleTo(d.get()));
    d->clientBox()->click();
    EXPECT_EQ(d->working()["scClient"], false);
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(ScreenCapture, AnEmptyListKeepsOkOffAndAnOlderReplyIsIgnored)
{
    // A failed call ends up like an empty list: the message shows and OK stays off.
    fake.script("screenWindows", {Answer::error("x")});
    auto d = opened(screenCaptureDefaults(true));
    EXPECT_EQ(d->emptyText(), "No open windows found.");
    EXPECT_FALSE(d->canAccept());

    fake.script("screenWindows", {Answer::held(), Answer::of(kWindows)});
    d->refresh();
    // The first request must have taken the held answer before the second refresh starts, or the
    // two scripted answers could go to the wrong requests.
    ASSERT_TRUE(spinUntil([&] { return fake.heldCount() == 1; }, 2000));
    d->refresh();
    ASSERT_TRUE(spinUntil([&] { return d->canAccept(); }, 2000));
    ASSERT_TRUE(fake.release("screenWindows", std::string(R"([{"title":"Late","cls":"late","exe":"/late"}])")));
    // Gives the late reply time to arrive. Had it been used, the class would be "late" and the
    // list would hold one entry instead of two.
    testsupport::spin(30);
    EXPECT_EQ(d->working()["scWinClass"], "editor");
    EXPECT_EQ(d->entryBox()->count(), 2);
}

TEST_F(ScreenCapture, OkGivesTheMapCancelNothing)
{
    QWidget window;
    window.resize(900, 640);
    window.show();
    for (const bool window_mode : {false, true}) {
        auto task = showScreenCaptureProperties(&window, screenCaptureDefaults(window_mode));
        LiveDialog* frame = nullptr;
        // The overlay appears before its list is loaded, so the wait also covers the first action,
        // OK, becoming enabled.
        ASSERT_TRUE(spinUntil([&] {
            ZqOverlay* overlay = ZqOverlay::topOf(&window);
            frame = overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
            return frame && frame->actions()[0]->isEnabled();
        }, 3000));
        EXPECT_EQ(frame->titleText(), "Screen capture");
        testsupport::saveShot(&window, window_mode ? QStringLiteral("live_screen_capture_window")
                                                   : QStringLiteral("live_screen_capture_screen"));
        // The screen round presses OK (action 0) and the window round presses Cancel (action 1),
        // so a result is expected in the first round alone.
        QTest::mouseClick(frame->actions()[window_mode ? 1 : 0], Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return task.isReady(); }, 2000));
        const auto result = run(std::move(task));
        EXPECT_EQ(result.has_value(), !window_mode);
        if (result) {
            EXPECT_EQ((*result)["scMonitorId"], "DP-2");
        }
    }
}
