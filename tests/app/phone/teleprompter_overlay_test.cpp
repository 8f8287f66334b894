// The studio's floating teleprompter with its tickers driven by the test: the box rules
// (the whole area below the minimum, automatic top, drags and resizes that stay inside),
// the countdown only on air, the automatic start, the end of the text, a script too short
// to scroll, the bar's switches and their settings, and a new script during reading.
// Picture: <build>/screenshots/teleprompter_overlay_studio.png.

#include "app/services/settings_service.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/teleprompter_overlay.h"

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Sixty numbered lines, far more text than the overlay's box shows at once, so end() is above 0
// and there is a real distance to scroll.
QString tpLongScript()
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Line %1 of the evening bulletin, read slowly and clearly.").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// The overlay is a child of the studio widget, so Qt deletes it with the studio and the raw
// pointer needs no clean-up. home is declared first and is therefore destroyed last, after the
// studio and the overlay in it.
class TeleprompterOverlayTest : public testing::Test {
protected:
    void SetUp() override
    {
        studio.resize(1000, 640);
        // A palette, not a style sheet: the desk's styles do not cascade into sheets.
        QPalette desk = studio.palette();
        desk.setColor(QPalette::Window, QColor(0x3a, 0x4a, 0x5a));
        studio.setPalette(desk);
        studio.setAutoFillBackground(true);
        auto* v = new QVBoxLayout(&studio);
        auto* stub = new QLabel(QStringLiteral("STUDIO DESK"), &studio);
        stub->setAlignment(Qt::AlignCenter);
        stub->setStyleSheet(QStringLiteral("color:#9fb3c8;font-size:40px;font-weight:700"));
        v->addWidget(stub);
        studio.show();
    }
    TeleprompterOverlay* open(const QString& script, bool onAir)
    {
        // A second call replaces the overlay of the first; on the first call the pointer is null
        // and delete does nothing.
        delete overlay;
        overlay = new TeleprompterOverlay(script, onAir, &studio);
        // With manual tickers, scrolling and the countdown advance only when a test calls
        // _scrollTick() or _countdownTick(), so the results do not depend on real time.
        overlay->setManualTickers(true);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a method that returns a pointer.
        EXPECT_TRUE(waitUntil([&] { return overlay->loaded() && overlay->isVisible(); }));
        testsupport::spin(30);   // the text is laid out
        return overlay;
    }
    // Finds a bar button by its object name. A wrong name gives null, and the callers use the
    // result unchecked.
    QToolButton* bar(const char* name) { return overlay->findChild<QToolButton*>(QLatin1String(name)); }

    testsupport::IsolatedHome home;
    QWidget studio;
    TeleprompterOverlay* overlay = nullptr;
};

} // namespace

TEST(TeleprompterOverlayBox, LayoutRules)
{
    using Box = TeleprompterOverlay::Box;
    // The box holds left, top, width and height as fractions of the area; the expected rectangle
    // is in pixels.
    struct Case {
        Box box;
        QSize area;
        QRect expected;
    };
    // Size is settled before position. In the second case 0.9 of 1000 puts the left at 900, but a
    // 550 wide box fits only up to 1000 - 550 = 450. In the last, half of 200 x 160 is 100 x 80,
    // raised to the 190 x 150 minimum, which leaves only 10 px on each axis, so left 20 and top
    // 152 both become 10.
    const Case cases[] = {
        {Box{}, {1000, 600}, QRect(40, 60, 550, 330)},             // the defaults, automatic top
        {Box{0.9, 0.9, 0.55, 0.55}, {1000, 600}, QRect(450, 270, 550, 330)},   // pulled back inside
        {Box{0, 0, 0.05, 0.05}, {1000, 600}, QRect(0, 0, 190, 150)},           // the minimum size
        {Box{0.5, 0.5, 0.55, 0.55}, {180, 400}, QRect(0, 0, 180, 400)},        // narrower than the minimum: all of it
        {Box{0.5, 0.5, 0.55, 0.55}, {400, 120}, QRect(0, 0, 400, 120)},
        {Box{0.1, 0.95, 0.5, 0.5}, {200, 160}, QRect(10, 10, 190, 150)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeleprompterOverlay::layoutBox(c.box, c.area), c.expected) << c.area.width() << "x" << c.area.height();
}

TEST_F(TeleprompterOverlayTest, TheCountdownRunsOnlyOnAirAndAutoStartFollowsGoingOnAir)
{
    // Saved before the overlay is opened, since the overlay takes its countdown from the settings
    // while it loads.
    run(SettingsService::setTeleprompterCountdown(5));
    open(tpLongScript(), false);
    EXPECT_EQ(bar("countdown")->text(), "5s");
    overlay->_play();   // off air: scrolling at once
    EXPECT_EQ(overlay->countdownLeft(), 0);
    EXPECT_TRUE(overlay->scrollTicking());
    overlay->_scrollTick();
    EXPECT_GT(overlay->position(), 0);
    // Ends the run made off air, so that playing() below can only come from going on air.
    overlay->_stop();

    // On air: 5, 4, 3, 2, 1 a second each, then scrolling.
    overlay->setOnAir(true);   // Auto is on: from the top, with the countdown
    EXPECT_EQ(overlay->position(), 0);
    EXPECT_TRUE(overlay->playing());
    auto* mark = overlay->findChild<QLabel*>("countdownMark");
    // The mark shows 5 at once, before any tick. Each pass checks the current number and then lets
    // one second go by; the fifth tick takes 1 to 0 and starts the scrolling.
    for (int n = 5; n >= 1; --n) {
        EXPECT_EQ(overlay->countdownLeft(), n);
        EXPECT_TRUE(mark->isVisible());
        EXPECT_EQ(mark->text(), QString::number(n));
        EXPECT_FALSE(overlay->scrollTicking());
        if (n == 3) {
            ASSERT_TRUE(testsupport::saveShot(&studio, QStringLiteral("teleprompter_overlay_countdown")));
        }
        overlay->_countdownTick();
    }
    EXPECT_EQ(overlay->countdownLeft(), 0);
    EXPECT_FALSE(mark->isVisible());
    EXPECT_TRUE(overlay->scrollTicking());
    EXPECT_EQ(bar("play")->text(), "Pause");

    // Manual: going on air starts nothing.
    overlay->setOnAir(false);
    // Reading has to be stopped by hand here, or the last check could not tell an old run from a
    // new automatic start.
    overlay->_stop();
    bar("auto")->click();
    EXPECT_EQ(bar("auto")->text(), "Manual");
    EXPECT_FALSE(run(SettingsService::getTeleprompterAutoStart()));
    overlay->setOnAir(true);
    EXPECT_FALSE(overlay->playing());
}

TEST_F(TeleprompterOverlayTest, ReadingEndsAtTheEndAndAShortScriptStopsAtOnce)
{
    open(tpLongScript(), false);
    // Without a distance to scroll the loop below would finish on its first tick and prove nothing
    // about reaching the end.
    ASSERT_GT(overlay->end(), 0);
    EXPECT_GT(overlay->_secondsLeft(), 0);
    overlay->_play();
    // The cap keeps a reading that never ends from hanging the test; the check after the loop then
    // reports it.
    for (int i = 0; i < 100000 && overlay->playing(); ++i)
        overlay->_scrollTick();
    EXPECT_FALSE(overlay->playing());
    EXPECT_EQ(overlay->_secondsLeft(), 0);
    EXPECT_EQ(overlay->timeLeftText(), "0s left");
    EXPECT_DOUBLE_EQ(overlay->_progress(), 1.0);
    EXPECT_EQ(bar("play")->text(), "Play");

    // A new script during reading stops it and shows the top.
    overlay->_play();
    overlay->setScript(QStringLiteral("Short."));
    EXPECT_FALSE(overlay->playing());
    ASSERT_TRUE(waitUntil([&] { return overlay->position() == 0; }));
    // Gives the short text time to be laid out, so the tick below measures it and not the long
    // script.
    testsupport::spin(30);
    overlay->_play();
    overlay->_scrollTick();   // nothing to scroll: the first tick ends it
    EXPECT_FALSE(overlay->playing());
}

TEST_F(TeleprompterOverlayTest, BoxGesturesStayInsideAndTheSwitchesSave)
{
    open(tpLongScript(), false);
    overlay->_resetBox();
    // The reset centres the box across the studio: 0.225 + 0.55 + 0.225 = 1, so the left edge is
    // at 225 px of 1000. The top is the automatic 60 px.
    EXPECT_EQ(overlay->geometry().topLeft(), QPoint(qRound(0.225 * studio.width()), 60));
    EXPECT_EQ(run(SettingsService::getTeleprompterBox())[0], 0.225);
    // Each drag overshoots a different corner and starts where the last one ended, so both limits
    // of each axis are reached.
    for (const QPoint drag : {QPoint(-5000, -5000), QPoint(5000, 5000), QPoint(5000, -5000), QPoint(-5000, 5000)}) {
        overlay->_dragBy(drag);
        EXPECT_TRUE(studio.rect().contains(overlay->geometry())) << drag.x() << "," << drag.y();
    }
    // Shrinking stops at fractions of the studio, 0.25 wide and 0.2 high. At 640 px that height is
    // 128 px, less than the 150 px minimum in the layout cases, so the fraction and the drawn
    // height need not agree.
    overlay->_resizeBy(QPoint(-5000, -5000));
    EXPECT_DOUBLE_EQ(overlay->box().width, 0.25);
    EXPECT_DOUBLE_EQ(overlay->box().height, 0.2);
    EXPECT_TRUE(studio.rect().contains(overlay->geometry()));
    // The saved box is read only once the gesture has ended. Index 2 is the width.
    overlay->_endGesture();
    EXPECT_DOUBLE_EQ(run(SettingsService::getTeleprompterBox())[2], 0.25);

    // The countdown cycles Off → 3 → 5 → 10 → Off.
    QStringList shown;
    // The text is read before each click, so five passes show five states but make five changes:
    // the last click moves from Off to 3, which is the value expected in the settings.
    for (int i = 0; i < 5; ++i) {
        shown << bar("countdown")->text();
        bar("countdown")->click();
    }
    EXPECT_EQ(shown, QStringList({"Off", "3s", "5s", "10s", "Off"}));
    EXPECT_EQ(run(SettingsService::getTeleprompterCountdown()), 3);

    // Speed and font steps stop at their bounds.
    for (int i = 0; i < 30; ++i)
        overlay->_bumpSpeed(1);
    // Thirty steps up overshoot by far; the speed stays at its upper bound of 120, and that
    // bounded value is what gets saved.
    EXPECT_EQ(overlay->speed(), 120);
    overlay->_bumpFont(-1);
    EXPECT_EQ(overlay->fontSize(), 28);
    EXPECT_EQ(run(SettingsService::getTeleprompterSpeed()), 120);

    // Undoes the shrinking above, so the picture shows the box at its normal size.
    overlay->_resetBox();
    bar("align")->click();
    EXPECT_TRUE(overlay->alignLeft());
    overlay->_scrollTick();
    ASSERT_TRUE(testsupport::saveShot(&studio, QStringLiteral("teleprompter_overlay_studio")));
}

TEST_F(TeleprompterOverlayTest, TheHeaderDragsTheBoxAndTheDisplaySheetSetsTheBackground)
{
    open(tpLongScript(), false);
    const QPoint before = overlay->geometry().topLeft();
    auto* header = overlay->findChild<QWidget*>("header");
    ASSERT_TRUE(header);
    // The global position is worked out from where the header is at the moment of sending. The
    // move from (20, 10) to (120, 50) therefore carries the box by (100, 40), and the release at
    // the same local point lies further on the screen but must not move the box again.
    auto send = [header](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), header->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(header, &e);
    };
    send(QEvent::MouseButtonPress, QPoint(20, 10), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(120, 50), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(120, 50), Qt::NoButton);
    EXPECT_EQ(overlay->geometry().topLeft(), before + QPoint(100, 40));
    const std::array<double, 4> saved = run(SettingsService::getTeleprompterBox());
    // The settings hold fractions, so they are turned back into pixels; one pixel of tolerance
    // covers the rounding.
    EXPECT_NEAR(saved[0] * studio.width(), before.x() + 100, 1);
    EXPECT_NEAR(saved[1] * studio.height(), before.y() + 40, 1);   // the automatic top became a fraction

    // The task lasts as long as the sheet is open, so it is kept here and awaited only after the
    // sheet has been closed.
    auto tuning = overlay->_openTuner();
    QSlider* slider = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (slider = studio.window()->findChild<QSlider*>("dimSlider")) != nullptr; }));
    EXPECT_EQ(slider->value(), 80);
    // The slider counts in percent while dim() is a fraction: 45 becomes 0.45 at once, before
    // anything is saved.
    slider->setValue(45);
    EXPECT_DOUBLE_EQ(overlay->dim(), 0.45);
    // setValue() does not emit sliderReleased, the signal that leads to saving, so the test emits
    // it. The save runs on its own, hence the wait for the stored value.
    emit slider->sliderReleased();
    EXPECT_TRUE(waitUntil([&] { return run(SettingsService::getTeleprompterOpacity()) == 0.45; }));
    ASSERT_TRUE(testsupport::saveShot(&studio, QStringLiteral("teleprompter_overlay_display")));
    auto* sheet = studio.window()->findChild<ZqSheet*>();
    ASSERT_TRUE(sheet);
    // Closing the sheet without a result lets the tuner's task finish; awaiting it with the sheet
    // still open would not return.
    sheet->close(std::nullopt);
    run(std::move(tuning));
}
