// The kit in both looks, as a user sees it on a real X server (the *_xvfb entry):
// pictures in <build>/screenshots, caller text that stands out from its background, and
// dialogs centred in their window.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "app/services/live_appearance.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/desk/zq_panel_body.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_error_dialog.h"
#include "platform/desktop_color_scheme.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/reading_contrast.h"
#include "support/run_task.h"

namespace {

// Every case runs once per look. The look is held in process-wide objects rather than in the
// window, so SetUp puts it in place before a case builds its first widget and TearDown takes it
// back out.
class LiveKitShots : public ::testing::TestWithParam<ThemeMode> {
protected:
    void SetUp() override
    {
        // Pictures of real windows: the *_xvfb entry; the offscreen entry would draw
        // the same cases once more.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on Xvfb (app_live_kit_xvfb)";
        // An unknown desktop scheme keeps the machine's own setting out of the pictures, which
        // leaves GetParam() to decide the look.
        platform::DesktopColorScheme::instance().overrideForTesting(platform::DesktopColorScheme::Scheme::unknown);
        LiveAppearance::instance().resetForTesting();
        // The task is run to its end here, so the mode is both applied and stored before a widget
        // asks for its colours.
        testsupport::run(LiveAppearance::instance().setMode(GetParam()));
        ZqSection::resetForTesting();
    }
    // GoogleTest calls this after a skipped SetUp too, so the resets have to work when no mode was
    // set.
    void TearDown() override
    {
        LiveAppearance::instance().resetForTesting();
        ZqSection::resetForTesting();
    }
    QString suffix() const
    {
        // An unset variable adds nothing, giving "live_kit_panel_dark"; with "_b" set the picture
        // becomes "live_kit_panel_dark_b" and leaves the first one in place.
        const QByteArray extra = qgetenv("TARNWICK_SHOT_SUFFIX");
        return (GetParam() == ThemeMode::dark ? QStringLiteral("_dark") : QStringLiteral("_light")) + QString::fromUtf8(extra);
    }
    // Built before SetUp and destroyed after TearDown, so the mode that setMode stores lands in
    // the temporary home.
    testsupport::IsolatedHome home;
};

TEST_P(LiveKitShots, PanelTextStandsOutInBothLooks)
{
    QWidget window;
    window.resize(340, 420);
    auto* body = new ZqPanelBody;
    auto* section = new ZqSection(QStringLiteral("Program output"));
    auto* tile = new ZqTile(QStringLiteral("Camera 1"));
    tile->setSubtitle(QStringLiteral("1080p"));
    section->addChild(tile);
    section->addChild(new ZqSwitchRow(QStringLiteral("Record program"), true));
    auto* notice = new ZqNotice(QStringLiteral("The encoder fell back to software."), false);
    section->addChild(notice);
    auto* button = new ZqButton(QStringLiteral("Start"));
    button->setPrimary(true);
    section->addChild(button);
    body->addChild(section);
    body->addChild(new ZqSection(QStringLiteral("Folded")));
    (new QVBoxLayout(&window))->addWidget(body);
    window.show();
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("live_kit_panel") + suffix()));
    // The faults come back as text and are compared as text, so a failure prints what was found,
    // and EXPECT lets the remaining parts be read as well.
    for (QWidget* part : std::initializer_list<QWidget*>{tile, notice->label(), section->header(), button})
        EXPECT_EQ(testsupport::readingFaultsOf(part), QString());
}

TEST_P(LiveKitShots, DialogsAreCentredAndReadable)
{
    QWidget window;
    window.resize(900, 640);
    window.show();
    // A QCoro task starts running when it is called, which is why the overlay can be looked up on
    // the next line without waiting.
    auto confirm = LiveDialog::confirm(&window, QStringLiteral("Stop the stream?"),
                                       QStringLiteral("Viewers will see the end card."), QStringLiteral("Stop"));
    ZqOverlay* overlay = ZqOverlay::topOf(&window);
    ASSERT_NE(overlay, nullptr);
    auto* dialog = qobject_cast<LiveDialog*>(overlay->card());
    testsupport::spin(50);
    // A window of 900 x 640 puts the centre at 450, 320. The tolerance of 1 covers QRect's integer
    // centre: a card 400 wide at x = 250 spans 250 to 649 and reports 449.
    EXPECT_NEAR(dialog->geometry().center().x(), window.width() / 2, 1);
    EXPECT_NEAR(dialog->geometry().center().y(), window.height() / 2, 1);
    // A card lower than its height for this width would cut off wrapped text.
    EXPECT_GE(dialog->height(), dialog->heightForWidth(dialog->width()));
    EXPECT_EQ(testsupport::readingFaultsOf(dialog->bodyView()), QString());
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("live_kit_confirm") + suffix()));
    // The first dialog is ended and its task run out before the next opens, so the later topOf
    // finds the error's overlay and not this one.
    overlay->finish(std::nullopt);
    testsupport::run(std::move(confirm));

    auto error = LiveErrorDialog::show(&window, QStringLiteral("Recording failed"),
                                       QStringLiteral("The disk is full."), QStringLiteral("ENOSPC at /live_recordings"));
    overlay = ZqOverlay::topOf(&window);
    auto* e = qobject_cast<LiveErrorDialog*>(overlay->card());
    e->toggleDetails();
    e->copyDetails();
    // With the details open the card comes to rest with its top at 10 and no graphics effect.
    // Reading or drawing it earlier would catch it on the way there.
    ASSERT_TRUE(testsupport::waitUntil([&] { return e->geometry().top() == 10 && !e->graphicsEffect(); }, 3000));
    EXPECT_EQ(testsupport::readingFaultsOf(e->findChild<QLabel*>(QStringLiteral("liveErrorMessage"))), QString());
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("live_kit_error") + suffix()));
    overlay->finish(std::nullopt);
    testsupport::run(std::move(error));
}

// The generator replaces the numeric index in the test names, as in
// Looks/LiveKitShots.DialogsAreCentredAndReadable/Dark.
INSTANTIATE_TEST_SUITE_P(Looks, LiveKitShots, ::testing::Values(ThemeMode::light, ThemeMode::dark),
                         [](const auto& info) { return info.param == ThemeMode::dark ? "Dark" : "Light"; });

} // namespace
