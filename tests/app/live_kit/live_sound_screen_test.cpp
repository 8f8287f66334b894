// The live sound screen over a settings file in a temporary data root and the fake
// program engine: when Advanced starts open, what each change stores and sends, Reset
// advanced, and the sound report's copy.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include "app/config/app_theme.h"
#include "app/config/live_palette.h"
#include "app/screens/live_sound_settings_screen.h"
#include "app/services/live_appearance.h"
#include "app/services/settings_service.h"
#include "app/widgets/glass_container.h"
#include "app/widgets/notice.h"
#include "engine_qt/embedding.h"
#include "support/channel_args.h"
#include "support/channel_client.h"
#include "support/event_wait.h"
#include "support/fake_live_engine.h"
#include "support/isolated_home.h"
#include "support/reading_contrast.h"
#include "support/run_task.h"

using testsupport::argText;
using testsupport::run;
using testsupport::spinUntil;
using Answer = testsupport::FakeLiveChannel::Answer;

namespace {

// Drives the real sound screen inside a plain window and compares what it shows with what it
// stored and what reached the fake engine's channel. A test writes the settings file with store()
// and then builds the screen with opened(), in that order, because the screen reads the file while
// it loads. Changes go through the screen's own tasks, run to their end before the stored value
// and the last setSoundEngine arguments are checked. The later tests grab the cards as images and
// judge the studio's look by their lightness. That look and the app's theme are shared by the
// whole process, so tests that change them put them back.
class LiveSoundScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(760, 900);
        window.show();
    }
    // Replaces the whole file, so a key missing from the document is missing from the settings
    // too. A failed ASSERT here leaves only this helper, not the test that called it.
    void store(const nlohmann::json& doc)
    {
        const QString path = SettingsService::settingsFile();
        // Opening a file for writing does not create its folder, and a new temporary home may not
        // have it yet.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(doc.dump()));
    }
    // Builds the screen and turns the event loop until loading ends, for 3 seconds at most. The
    // window owns the screen; a test that needs it gone sooner deletes it. On a timeout the
    // failure is recorded and the screen is still returned.
    LiveSoundSettingsScreen* opened()
    {
        auto* screen = new LiveSoundSettingsScreen(&window);
        // The window has no layout, so the child has to be given its size by hand.
        screen->resize(window.size());
        screen->show();
        EXPECT_TRUE(spinUntil([&] { return !screen->isLoading(); }, 3000));
        return screen;
    }
    static QString checkedIn(QWidget* screen, const char* name)
    {
        auto* choice = screen->findChild<SegmentedChoice*>(QString::fromLatin1(name));
        return choice ? choice->value() : QStringLiteral("<none>");
    }

    // Members are built in this order and destroyed in reverse: the fake needs the embedding
    // first, and the window takes its screens down while the fake engine and the home still exist.
    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    testsupport::FakeLiveEngine fake{embedding};
    QWidget window;
};

} // namespace

TEST_F(LiveSoundScreen, AdvancedStartsOpenOnlyForRescueValues)
{
    // Each row holds the stored document, whether Advanced starts open, and the engine shown as
    // chosen. A 60 ms buffer opens it and 25 ms does not. "winmm" opens it although no engine
    // choice matches, hence the empty value.
    const struct {
        nlohmann::json doc;
        bool open;
        const char* engineShown;
    } cases[] = {
        {nlohmann::json::object(), false, "auto"},
        {{{"live_sound_engine", "winmm"}}, true, ""},
        {{{"live_monitor_buffer_ms", "60"}}, true, "auto"},
        {{{"live_monitor_buffer_ms", "25"}}, false, "auto"},
        {{{"live_sound_engine", "alsa"}}, true, "alsa"},
    };
    for (const auto& c : cases) {
        store(c.doc);
        auto* s = opened();
        EXPECT_EQ(s->advancedOpen(), c.open) << c.doc.dump();
        EXPECT_EQ(checkedIn(s, "soundEngine"), c.engineShown) << c.doc.dump();
        // dump() writes no spaces, so the text matches exactly one row, and only that row is saved
        // as a picture.
        if (c.doc.dump() == R"({"live_sound_engine":"winmm"})")
            testsupport::saveShot(&window, QStringLiteral("live_sound_advanced_open"));
        // Removed before the next row, so that the window holds one screen at a time and the
        // picture shows the right one.
        delete s;
    }
}

TEST_F(LiveSoundScreen, EachChangeIsStoredThenSentWithKeepInStep)
{
    // Starts from an engine word that the choices don't offer, to show that changing the buffer
    // doesn't replace it.
    store({{"live_sound_engine", "winmm"}});
    auto* s = opened();
    run(s->setMonitorMs(30));
    EXPECT_EQ(run(SettingsService::getLiveMonitorBufferMs()), 30);
    // Exactly one call: opening the screen sent nothing and the change sent one. It is an ASSERT
    // because the lines below read that call's arguments.
    ASSERT_EQ(fake.count("setSoundEngine"), 1);
    // The old word is sent as stored.
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "engine"), "winmm");
    // argText() gives the arguments as text, so the number 30 is compared as "30" and the flag as
    // "true".
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "monitorBufferMs"), "30");
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "keepInStep"), "true");
    run(s->setEngine(QStringLiteral("pulse")));
    run(s->setGuestCushion(QStringLiteral("safe")));
    EXPECT_EQ(run(SettingsService::getLiveSoundEngine()), "pulse");
    // The last call came from the cushion change and still carries the engine chosen before it, so
    // a change sends the whole set and not just its own part.
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "engine"), "pulse");
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "guestCushion"), "safe");
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "keepInStep"), "true");
    EXPECT_TRUE(s->cushionNote().startsWith("Rides out a poor connection."));
}

TEST_F(LiveSoundScreen, ResetAdvancedFromSteadySendsTheDefaults)
{
    store({{"live_sound_engine", "jack"}, {"live_monitor_buffer_ms", "60"}, {"live_guest_cushion", "safe"}, {"theme", "x"}});
    auto* s = opened();
    // Makes sure the stored value was really loaded; otherwise finding "auto" after the reset
    // would prove nothing.
    ASSERT_EQ(checkedIn(s, "guestCushion"), "safe");
    run(s->resetAdvanced());
    // The reset has to reach the screen's own value, the choices on show and the engine, so the
    // three are checked separately. The buffer goes from 60 back to 20.
    EXPECT_EQ(s->guestCushion(), "auto");
    EXPECT_EQ(checkedIn(s, "guestCushion"), "auto");
    EXPECT_EQ(checkedIn(s, "monitorBuffer"), "20");
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "engine"), "auto");
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "monitorBufferMs"), "20");
    EXPECT_EQ(argText(fake.lastArgs("setSoundEngine"), "guestCushion"), "auto");
    ASSERT_NE(Notice::current(s), nullptr);
    EXPECT_EQ(Notice::current(s)->text(), "Advanced settings back to automatic");
}

TEST_F(LiveSoundScreen, AnEmptyReportLeavesTheClipboardAlone)
{
    auto* s = opened();
    // A known text goes in first, so that an untouched clipboard can be told from one that was
    // cleared.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    fake.script("soundDiagnostics", {Answer::of("")});
    run(s->copyReport());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    ASSERT_NE(Notice::current(s), nullptr);
    EXPECT_EQ(Notice::current(s)->text(), "Open Live once, then try again");
    // The same screen then gets a real report, which shows that the empty answer did not block
    // later copies.
    fake.script("soundDiagnostics", {Answer::of("mic: pulse 48000 Hz")});
    run(s->copyReport());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "mic: pulse 48000 Hz");
    EXPECT_EQ(Notice::current(s)->text(), "Sound report copied");
}

// Each of the three cards: radius 12, 8 above and 8 below.
TEST_F(LiveSoundScreen, CardsKeepEightAboveAndBelow)
{
    auto* s = opened();
    int cards = 0;
    for (GlassContainer* card : s->findChildren<GlassContainer*>()) {
        const QRect inner = card->child()->geometry();
        // The child's left offset is the card's inner padding, so what remains above the child
        // after taking it off is the outer margin.
        const int padding = inner.left();
        constexpr int kPanelShadow = 6;
        EXPECT_EQ(inner.top() - padding, 8);
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With padding
        // 16, a child 100 high at top 24 ends at 123, and a card 154 high gives 154 - 123 - 1 - 16
        // - 6 = 8.
        EXPECT_EQ(card->height() - inner.bottom() - 1 - padding - kPanelShadow, 8);
        EXPECT_EQ(card->radius(), 12);
        ++cards;
    }
    // The count also keeps the loop from passing because it found no cards.
    EXPECT_EQ(cards, 3);
    delete s;
}

// The cards are drawn in the studio's look, as the words on them are: a light studio look
// inside a dark app keeps light cards under its dark words.
TEST_F(LiveSoundScreen, CardsTakeTheStudiosLookNotTheApps)
{
    // Kept so that the last line can put back the look this test found.
    const ThemeMode before = LivePalette::currentMode();
    // The two looks are set against each other before the screen is built, so a card that took the
    // app's theme would come out dark.
    LivePalette::followMode(ThemeMode::light);
    AppTheme::apply(AppTheme::buildDark());
    auto* s = opened();
    const QList<GlassContainer*> cards = s->findChildren<GlassContainer*>();
    ASSERT_FALSE(cards.isEmpty());
    for (GlassContainer* card : cards) {
        const QImage drawn = card->grab().toImage();
        // Measured in the image's own pixels, which can differ from the card's size on a scaled
        // display. The point is 30 pixels in from the right edge at half height.
        const QColor middle = drawn.pixelColor(drawn.width() - 30, drawn.height() / 2);
        // Lightness runs from 0 to 255. Light cards must be above 180 here, and dark ones below 90
        // in the next test.
        EXPECT_GT(middle.lightness(), 180) << "a card under light-look words is drawn light";
    }
    // Its words, choices and buttons read on it.
    const testsupport::ReadingReport reading = testsupport::readingFaults(s);
    EXPECT_TRUE(reading.faults.isEmpty()) << reading.faults.join(QStringLiteral("\n")).toStdString();
    // The screen goes first, so that it isn't restyled while the theme and the look are put back.
    delete s;
    AppTheme::apply(AppTheme::buildLight());
    LivePalette::followMode(before);
}

// Opened from the app's settings before the studio in this run: the stored dark studio
// look is read, not the light one the run starts with.
TEST_F(LiveSoundScreen, OpenedFirstItReadsTheStoredStudioLook)
{
    store({{"live_appearance", "dark"}});
    // The service is shared by the process and may already hold a look from an earlier test. After
    // the reset the screen has to get it from the file written above.
    LiveAppearance::instance().resetForTesting();
    auto* s = opened();
    const QList<GlassContainer*> cards = s->findChildren<GlassContainer*>();
    ASSERT_FALSE(cards.isEmpty());
    for (GlassContainer* card : cards) {
        const QImage drawn = card->grab().toImage();
        const QColor middle = drawn.pixelColor(drawn.width() - 30, drawn.height() / 2);
        EXPECT_LT(middle.lightness(), 90) << "a stored dark studio look gives dark cards";
    }
    delete s;
    // Drops the dark look again so that later tests don't start with it.
    LiveAppearance::instance().resetForTesting();
}

// With the rescue switches open, the warning over them reads in both studio looks.
TEST_F(LiveSoundScreen, TheOpenRescueSwitchesReadInBothLooks)
{
    const ThemeMode before = LivePalette::currentMode();
    store({{"live_sound_engine", "jack"}});
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        SCOPED_TRACE(mode == ThemeMode::dark ? "dark" : "light");
        LivePalette::followMode(mode);
        auto* s = opened();
        // On a closed section the reading check would pass without having looked at the rescue
        // switches.
        ASSERT_TRUE(s->advancedOpen());
        const testsupport::ReadingReport reading = testsupport::readingFaults(s);
        EXPECT_TRUE(reading.faults.isEmpty()) << reading.faults.join(QStringLiteral("\n")).toStdString();
        // A new screen is built for each look, so nothing drawn in the first can hide a fault in
        // the second.
        delete s;
    }
    LivePalette::followMode(before);
}
