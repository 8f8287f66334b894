// The live palettes, the desk kit's colours and the appearance mode that picks them;
// the desktop's brightness through a fake portal on a private session bus.
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "app/config/live_palette.h"
#include "app/config/zq_colors.h"
#include "app/services/live_appearance.h"
#include "app/services/settings_service.h"
#include "app/widgets/desk/live_appearance_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "support/fake_portal.h"
#include "platform/desktop_color_scheme.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace {

using Scheme = platform::DesktopColorScheme::Scheme;

// A file that cannot be opened reads as "<absent>", so comparing the bytes before and after also
// notices a settings file that was newly created.
QByteArray lookSettingsBytes()
{
    QFile f(SettingsService::settingsFile());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// Starts and ends each case with the appearance reset and the desktop scheme unknown. Both are
// process-wide, so a mode or scheme left behind would otherwise decide the next case's colours.
class LiveLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::DesktopColorScheme::instance().overrideForTesting(Scheme::unknown);
        LiveAppearance::instance().resetForTesting();
    }
    void TearDown() override
    {
        platform::DesktopColorScheme::instance().overrideForTesting(Scheme::unknown);
        LiveAppearance::instance().resetForTesting();
    }
    testsupport::IsolatedHome home;
};

TEST(LivePaletteTables, FieldsOfBothSetsAndVariants)
{
    // Each row carries its own name because a bare mismatch of two numbers would not tell which
    // field of which set is wrong.
    struct Row {
        const char* name;
        quint32 got;
        quint32 want;
    };
    const LivePalette& pd = LivePalette::dark();
    const LivePalette& pl = LivePalette::light();
    const ZqColors& zd = ZqColors::dark();
    const ZqColors& zl = ZqColors::light();
    // The values are ARGB with alpha first. The light textSoft, textMuted and tint are one colour,
    // 15171C, at three strengths: C4 is 196 of 255, about 77 %, A6 about 65 % and 14 about 8 %.
    const Row rows[] = {
        {"palette light textSoft", pl.textSoft, 0xC415171C},
        {"palette light tint", pl.tint, 0x1415171C},
        {"palette light accent", pl.accent, 0xFFBF2626},
        {"palette dark bg", pd.bg, 0xFF141A26},
        {"palette dark divider", pd.divider, 0xFF0C1019},
        {"palette dark onAccent", pd.onAccent, 0xFFFFFFFF},
        {"palette dark gradient middle", pd.bgGradient[1].argb, 0xFF141A26},
        {"palette light gradient bottom", pl.bgGradient[2].argb, 0xFFDADCE2},
        {"kit dark select", zd.select, 0xFF4C8DFF},
        {"kit dark redText", zd.redText, 0xFFFF7A7C},
        {"kit dark success", zd.success, 0xFF2FBF71},
        {"kit light panelHi", zl.panelHi, 0xFFF6F7F9},
        {"kit light onAmber", zl.onAmber, 0xFF1F1405},
        {"kit light textFaint", zl.textFaint, 0xFFB4BCCB},
        {"palette light textMuted", pl.textMuted, 0xA615171C},
        {"kit dark textMuted", zd.textMuted, 0xFF9AA3B4},
        {"kit light textMuted", zl.textMuted, 0xFF5B6474},
        {"kit light select", zl.select, 0xFF2F6FEB},
        {"kit light accent", zl.accent, 0xFF2F6FEB},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.got, r.want) << r.name;
    EXPECT_TRUE(pd.isDark());
    EXPECT_FALSE(pl.isDark());
    EXPECT_TRUE(zd.isDark());
    EXPECT_FALSE(zl.isDark());
    // The stops are compared exactly, which works for 0.55 only while they are held as double; a
    // float would come out slightly different.
    for (const LivePalette* p : {&pd, &pl}) {
        EXPECT_EQ(p->bgGradient[0].at, 0.0);
        EXPECT_EQ(p->bgGradient[1].at, 0.55);
        EXPECT_EQ(p->bgGradient[2].at, 1.0);
    }
}

TEST(LivePaletteTables, ModeAndDesktopBrightnessPickTheSet)
{
    // No desktop value stands for a desktop that says nothing. It matters in system mode alone,
    // where it gives the dark set.
    struct Case {
        ThemeMode mode;
        std::optional<LiveBrightness> desktop;
        bool dark;
    };
    const Case cases[] = {
        {ThemeMode::dark, LiveBrightness::light, true},   {ThemeMode::dark, std::nullopt, true},
        {ThemeMode::light, LiveBrightness::dark, false},  {ThemeMode::light, std::nullopt, false},
        {ThemeMode::system, LiveBrightness::dark, true},  {ThemeMode::system, LiveBrightness::light, false},
        {ThemeMode::system, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const LivePalette& p = LivePalette::forLook(c.mode, c.desktop);
        // The addresses are compared, not the colours: forLook has to return one of the two shared
        // sets, and a copy with equal colours would fail.
        EXPECT_EQ(&p, c.dark ? &LivePalette::dark() : &LivePalette::light())
            << int(c.mode) << " desktop " << (c.desktop ? int(*c.desktop) : -1);
    }
}

TEST_F(LiveLook, OfFollowsTheModeAndTheDesktopAndBothSetsAgree)
{
    struct Case {
        ThemeMode mode;
        Scheme desktop;
        bool dark;
    };
    // The same table as for forLook, this time through the process-wide mode and desktop, with
    // Scheme::unknown in place of the missing value.
    const Case cases[] = {
        {ThemeMode::dark, Scheme::light, true},    {ThemeMode::dark, Scheme::unknown, true},
        {ThemeMode::light, Scheme::dark, false},   {ThemeMode::light, Scheme::unknown, false},
        {ThemeMode::system, Scheme::dark, true},   {ThemeMode::system, Scheme::light, false},
        {ThemeMode::system, Scheme::unknown, true},
    };
    for (const Case& c : cases) {
        // Two cases in a row can share a mode, such as dark with a light and then an unknown
        // desktop. Then the scheme is the only thing that changes, so of() has to take it in at
        // each call.
        platform::DesktopColorScheme::instance().overrideForTesting(c.desktop);
        testsupport::run(LiveAppearance::instance().setMode(c.mode));
        const LivePalette& p = LivePalette::of();
        const ZqColors& z = ZqColors::of();
        EXPECT_EQ(&p, c.dark ? &LivePalette::dark() : &LivePalette::light()) << int(c.mode) << "/" << int(c.desktop);
        EXPECT_EQ(&z, c.dark ? &ZqColors::dark() : &ZqColors::light()) << int(c.mode) << "/" << int(c.desktop);
        // Widgets from both families share a window, so the two sets must not disagree about the
        // brightness.
        EXPECT_EQ(p.isDark(), z.isDark());
    }
}

TEST_F(LiveLook, LoadReadsTheStoredModeOnceAndOnlyExactWords)
{
    struct Case {
        const char* stored; // null: no key
        ThemeMode mode;
    };
    const Case cases[] = {{nullptr, ThemeMode::light}, {"dark", ThemeMode::dark}, {"DARK", ThemeMode::light},
                          {"system", ThemeMode::system}, {"neon", ThemeMode::light}};
    for (const Case& c : cases) {
        // Load takes the stored mode once, so without a reset the later cases would still show the
        // first one's result.
        LiveAppearance::instance().resetForTesting();
        if (c.stored)
            testsupport::run(SettingsService::setLiveAppearance(QString::fromLatin1(c.stored)));
        else
            std::filesystem::remove(SettingsService::settingsFile().toStdString());
        testsupport::run(LiveAppearance::instance().load());
        EXPECT_EQ(LiveAppearance::instance().value(), c.mode) << (c.stored ? c.stored : "(none)");
        // System counts as dark here because the fixture leaves the desktop unknown. "DARK" and
        // "neon" are not exact words and fall back to light, like a missing key.
        EXPECT_EQ(LivePalette::of().isDark(), c.mode != ThemeMode::light) << (c.stored ? c.stored : "(none)");
    }
}

TEST_F(LiveLook, LoadAfterAPickKeepsThePick)
{
    testsupport::run(SettingsService::setLiveAppearance(QStringLiteral("dark")));
    testsupport::run(LiveAppearance::instance().load());
    ASSERT_EQ(LiveAppearance::instance().value(), ThemeMode::dark);
    testsupport::run(LiveAppearance::instance().setMode(ThemeMode::system));
    // Changes the stored word without going through the appearance, so a load that read the file
    // again would show up as light.
    testsupport::run(SettingsService::setLiveAppearance(QStringLiteral("light")));
    testsupport::run(LiveAppearance::instance().load());
    EXPECT_EQ(LiveAppearance::instance().value(), ThemeMode::system);

    // A pick made while the first load still reads the file is not undone by it.
    LiveAppearance::instance().resetForTesting();
    testsupport::run(SettingsService::setLiveAppearance(QStringLiteral("dark")));
    // The task starts running at this call and is kept unfinished, so the pick on the next line
    // comes between the start of the load and its end.
    QCoro::Task<void> loading = LiveAppearance::instance().load();
    testsupport::run(LiveAppearance::instance().setMode(ThemeMode::system));
    // Only now may the load finish; the "dark" it was started for must not replace the pick.
    testsupport::run(std::move(loading));
    EXPECT_EQ(LiveAppearance::instance().value(), ThemeMode::system);
}

TEST_F(LiveLook, TheSameModeWritesNothingAndANewOneIsToldBeforeItIsStored)
{
    LiveAppearance& a = LiveAppearance::instance();
    QSignalSpy spy(&a, &LiveAppearance::changed);
    const QByteArray before = lookSettingsBytes();
    // Light is the mode after a reset, so this asks for what is already set: no signal, and not a
    // byte of the file changed.
    testsupport::run(a.setMode(ThemeMode::light));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(lookSettingsBytes(), before);

    QByteArray seenAtSignal;
    // The file is read inside the signal to catch its state at that moment. The context object
    // outlives this case, so the single-shot connection also keeps the lambda from writing to a
    // local that is gone.
    QObject::connect(&a, &LiveAppearance::changed, &a, [&] { seenAtSignal = lookSettingsBytes(); },
                     Qt::SingleShotConnection);
    testsupport::run(a.setMode(ThemeMode::dark));
    EXPECT_EQ(spy.count(), 1);
    // Listeners hear of the new mode while the file does not have it yet, so code reacting to the
    // signal should ask the appearance and not the settings.
    EXPECT_FALSE(seenAtSignal.contains("\"dark\""));
    EXPECT_TRUE(lookSettingsBytes().contains("\"dark\""));
    EXPECT_EQ(testsupport::run(SettingsService::getLiveAppearance()), QStringLiteral("dark"));
}

TEST_F(LiveLook, TheAppearanceSectionSetsAndShowsTheMode)
{
    QWidget window;
    auto* section = new LiveAppearanceSection(&window);
    window.resize(320, 80);
    section->resize(320, 80);
    window.show();
    ZqSegmented* choice = section->choice();
    EXPECT_EQ(section->title(), QStringLiteral("Appearance"));
    EXPECT_EQ(choice->value().toInt(), int(ThemeMode::light));
    // Segment 1 is the dark one; the click goes to the middle of its own rectangle, as the
    // segments are parts of one widget.
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(1).center());
    EXPECT_EQ(LiveAppearance::instance().value(), ThemeMode::dark);
    EXPECT_EQ(choice->value().toInt(), int(ThemeMode::dark));
    // The mode changes within the click, but the section's write finishes on its own, so the file
    // is given up to 5 seconds.
    EXPECT_TRUE(testsupport::waitUntil([] { return lookSettingsBytes().contains("\"dark\""); }, 5000));
    testsupport::run(LiveAppearance::instance().setMode(ThemeMode::system));
    // The mode was set from outside this time, so the section has to follow the appearance and not
    // only its own clicks.
    EXPECT_EQ(choice->value().toInt(), int(ThemeMode::system));
}

// The portal's three values as each answers a Read, each through a source of its own.
TEST(LiveAppearancePortal, ReadAnswersAndChangesReachTheSystemMode)
{
    testsupport::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    testsupport::FakePortal portal(bus.address());
    ASSERT_TRUE(portal.registered());

    // 1 reads as dark and 2 as light. 0 reads as light too, which is not the same as no answer:
    // that stays unknown and makes the system mode dark.
    const std::pair<quint32, Scheme> reads[] = {{1, Scheme::dark}, {2, Scheme::light}, {0, Scheme::light}};
    for (const auto& [value, scheme] : reads) {
        // Set before the source is built, so that its first read already gets this value.
        portal.settings.colorScheme = value;
        platform::DesktopColorScheme source(bus.address());
        EXPECT_TRUE(testsupport::waitUntil([&] { return source.scheme() != Scheme::unknown; }, 10000)) << value;
        EXPECT_EQ(source.scheme(), scheme) << value;
    }

    // The process-wide source on the session bus, and the listeners of the appearance.
    portal.settings.colorScheme = 1;
    // The address is put in place ahead of the instance() call below, so that the process-wide
    // source finds the private bus with the fake portal.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    auto& desktop = platform::DesktopColorScheme::instance();
    LiveAppearance& appearance = LiveAppearance::instance();
    appearance.resetForTesting();
    // Has to exist before setMode, which writes to the settings file.
    testsupport::IsolatedHome home;
    testsupport::run(appearance.setMode(ThemeMode::system));
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.scheme() == Scheme::dark; }, 10000));
    EXPECT_TRUE(LivePalette::of().isDark());
    EXPECT_TRUE(ZqColors::of().isDark());

    QSignalSpy told(&appearance, &LiveAppearance::changed);
    portal.announce(2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.scheme() == Scheme::light; }, 10000));
    EXPECT_FALSE(LivePalette::of().isDark());
    EXPECT_FALSE(ZqColors::of().isDark());
    EXPECT_EQ(told.count(), 1);
    // The signal tells of a changed look with an unchanged mode: it still carries system, though
    // the colours went from dark to light.
    EXPECT_EQ(told.at(0).at(0).value<ThemeMode>(), ThemeMode::system);

    portal.announce(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.scheme() == Scheme::dark; }, 10000));
    EXPECT_TRUE(LivePalette::of().isDark());
    // A chosen mode does not move with the desktop, and its listeners are not told.
    testsupport::run(appearance.setMode(ThemeMode::light));
    // Choosing light may itself be announced, so the spy is emptied before the desktop moves.
    told.clear();
    portal.announce(2);
    // Waiting until the source has really turned light gives the zero below its meaning; checked
    // sooner, it could just mean that the news had not arrived.
    ASSERT_TRUE(testsupport::waitUntil([&] { return desktop.scheme() == Scheme::light; }, 10000));
    EXPECT_EQ(told.count(), 0);
    EXPECT_FALSE(LivePalette::of().isDark());
}

TEST(LiveAppearancePortal, WithoutABusSystemIsDarkAndNothingWaits)
{
    // An address that leads to no bus stands for a session without D-Bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    testsupport::IsolatedHome home;
    LiveAppearance& appearance = LiveAppearance::instance();
    appearance.resetForTesting();
    testsupport::run(appearance.setMode(ThemeMode::system));
    // Read straight away, with no wait: the missing bus leaves the scheme unknown, and the system
    // mode then takes the dark sets.
    EXPECT_EQ(platform::DesktopColorScheme::instance().scheme(), Scheme::unknown);
    EXPECT_TRUE(LivePalette::of().isDark());
    EXPECT_TRUE(ZqColors::of().isDark());

    // A bus without a portal says nothing either, and answers at once.
    testsupport::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    platform::DesktopColorScheme source(bus.address());
    // The event loop runs for 300 ms so that an answer or an error from the bus could arrive; the
    // scheme has to be unknown after it as well.
    testsupport::spin(300);
    EXPECT_EQ(source.scheme(), Scheme::unknown);
}

} // namespace
