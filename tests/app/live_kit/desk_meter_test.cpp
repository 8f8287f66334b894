// The audio desk's painters and gain controls: meters and the decibel scale drawn into
// pictures of fixed sizes and read at block and zone centres, when they draw again, how
// a gain control takes its owner's value during a drag, and the meters as a user sees
// them on a real X server (pictures in <build>/screenshots).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/desk_painter_view.h"
#include "app/widgets/desk/gain_slider.h"
#include "app/widgets/desk/m_gain.h"
#include "app/widgets/desk/pc_db_scale.h"
#include "app/widgets/desk/pc_meter_painter.h"
#include "app/widgets/desk/zq_meter_painter.h"
#include "app/services/live/audio_levels.h"
#include "app/widgets/desk/pc_meter.h"
#include "app/widgets/desk/zq_meter.h"
#include "support/event_wait.h"
#include "support/virtual_poll_clock.h"

#include <QStackedWidget>
#include <memory>
#include <vector>

namespace {

constexpr QRgb kMeterBlank = 0xFF000000;

template<typename Painter>
QImage meterPicture(const Painter& painter, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(kMeterBlank);
    QPainter p(&image);
    painter.paint(p, QSizeF(w, h));
    return image;
}

// The colour at the centre of block i of a segmented meter.
QRgb meterBlock(const QImage& image, int i)
{
    return image.pixel(int(i * ZqMeterPainter::kPitch + ZqMeterPainter::kBlockW / 2), image.height() / 2);
}

} // namespace

TEST(DeskMeters, SegmentedMeterBlocksAndColours)
{
    const ZqColors& c = ZqColors::dark();
    struct Case {
        int width;
        int blocks;
    } widths[] = {{33, 5}, {4, 0}, {5, 1}, {68, 10}, {0, 0}};
    for (const Case& w : widths)
        EXPECT_EQ(ZqMeterPainter::blockCount(w.width), w.blocks) << w.width;

    // Under 5 units nothing is drawn at all.
    const QImage narrow = meterPicture(ZqMeterPainter(1, c), 4, 7);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(narrow.pixel(x, 3), kMeterBlank);

    // 10 blocks at 0.75: eight lit, seven green and one amber, the rest the track.
    const QImage loud = meterPicture(ZqMeterPainter(0.75, c), 68, 7);
    for (int i = 0; i < 10; ++i) {
        const QRgb want = i < 7 ? c.green : i == 7 ? ZqMeterPainter::kAmber : c.control;
        EXPECT_EQ(meterBlock(loud, i), want) << "block " << i;
    }
    EXPECT_EQ(loud.pixel(6, 3), kMeterBlank) << "the gap between blocks stays empty";

    const QImage full = meterPicture(ZqMeterPainter(1, ZqColors::light()), 68, 7);
    EXPECT_EQ(meterBlock(full, 9), ZqMeterPainter::kRed);
    EXPECT_EQ(meterBlock(full, 0), ZqColors::light().green);
    const QImage silent = meterPicture(ZqMeterPainter(0, ZqColors::light()), 68, 7);
    EXPECT_EQ(meterBlock(silent, 0), ZqColors::light().control);

    // A new painter draws again only when it would draw differently.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ZqMeterPainter(0.5, c).shouldRepaint(ZqMeterPainter(0.5, c)));
    EXPECT_TRUE(ZqMeterPainter(0.5, c).shouldRepaint(ZqMeterPainter(0.51, c)));
    EXPECT_TRUE(ZqMeterPainter(0.5, ZqColors::light()).shouldRepaint(ZqMeterPainter(0.5, c)));
    EXPECT_TRUE(ZqMeterPainter(nan, c).shouldRepaint(ZqMeterPainter(nan, c)));
    meterPicture(ZqMeterPainter(nan, c), 68, 7);
}

TEST(DeskMeters, ZonedBarAndItsDecibelMapping)
{
    constexpr QRgb kBack = 0xFF262C38, kLow = 0xFF2FBF71;
    const int w = 200;
    auto at = [&](const QImage& image, double fraction) { return image.pixel(int(fraction * w), 3); };

    const QImage loud = meterPicture(PcMeterPainter(0.9, kBack, kLow), w, 6);
    EXPECT_EQ(at(loud, 0.3), kLow);
    EXPECT_EQ(at(loud, 0.75), PcMeterPainter::kAmber);
    EXPECT_EQ(at(loud, 0.86), PcMeterPainter::kRed);
    EXPECT_EQ(at(loud, 0.84), PcMeterPainter::kAmber) << "red only from 0.85 of the width";
    EXPECT_EQ(at(loud, 0.95), kBack);

    const QImage half = meterPicture(PcMeterPainter(0.5, kBack, kLow), w, 6);
    EXPECT_EQ(at(half, 0.45), kLow);
    EXPECT_EQ(at(half, 0.55), kBack);

    // The desk's mapping: 0.001 and below at the left end, 0.1 (-20 dB) fills the low zone.
    struct Level {
        double linear, fraction;
    } levels[] = {{0.001, 0}, {0, 0}, {-1, 0}, {0.1, 2.0 / 3.0}, {1, 1}, {5, 1}};
    for (const Level& l : levels)
        EXPECT_NEAR(PcMeterPainter::fractionOf(l.linear), l.fraction, 1e-9) << l.linear;
    const QImage quiet = meterPicture(PcMeterPainter(PcMeterPainter::fractionOf(0.001), kBack, kLow), w, 6);
    EXPECT_EQ(at(quiet, 0.0), kBack);
    const QImage low = meterPicture(PcMeterPainter(PcMeterPainter::fractionOf(0.1), kBack, kLow), w, 6);
    EXPECT_EQ(at(low, 0.6), kLow);
    EXPECT_EQ(at(low, 0.7), kBack) << "no amber at -20 dB";

    EXPECT_FALSE(PcMeterPainter(0.5, kBack, kLow).shouldRepaint(PcMeterPainter(0.5, kBack, kLow)));
    EXPECT_TRUE(PcMeterPainter(0.5, kBack, kLow).shouldRepaint(PcMeterPainter(0.5, kBack, 0xFF17874B)));
    EXPECT_TRUE(PcMeterPainter(0.6, kBack, kLow).shouldRepaint(PcMeterPainter(0.5, kBack, kLow)));
}

TEST(DeskMeters, DecibelScaleKeepsItsLabelsInside)
{
    constexpr QRgb kLabel = 0xFFFFFFFF, kTick = 0xFF4A5468;
    const int w = 240;
    const QImage scale = meterPicture(PcDbScale(kLabel, kTick), w, 12);
    // The "-60" label starts at the left edge and "0" ends at the right one: some label
    // ink in the first and the last few columns, none beyond the picture.
    auto inkIn = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 3; y < 12; ++y)
                if (qRed(scale.pixel(x, y)) > 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(0, 4));
    EXPECT_TRUE(inkIn(w - 5, w));
    EXPECT_NE(scale.pixel(0, 1), kMeterBlank) << "the -60 tick";
    EXPECT_NE(scale.pixel(w - 1, 1), kMeterBlank) << "the 0 tick";

    // A label's left edge: centred, kept inside, and at 0 when the scale is too narrow.
    EXPECT_DOUBLE_EQ(PcDbScale::labelLeft(100, 10, 240), 95);
    EXPECT_DOUBLE_EQ(PcDbScale::labelLeft(0, 10, 240), 0);
    EXPECT_DOUBLE_EQ(PcDbScale::labelLeft(239, 10, 240), 230);
    EXPECT_DOUBLE_EQ(PcDbScale::labelLeft(5, 14, 10), 0);
    for (int narrow : {10, 1, 0})
        meterPicture(PcDbScale(kLabel, kTick), std::max(narrow, 1), 12);

    EXPECT_FALSE(PcDbScale(kLabel, kTick).shouldRepaint(PcDbScale(kLabel, kTick)));
    EXPECT_TRUE(PcDbScale(kLabel, 0xFF000001).shouldRepaint(PcDbScale(kLabel, kTick)));
}

TEST(DeskMeters, GainControlsIgnoreTheOwnerDuringADrag)
{
    GainSlider slider(1.0);
    MGain fader(1.0);
    auto drive = [](auto& control) {
        control.setValue(1.5);
        EXPECT_DOUBLE_EQ(control.shown(), 1.5);
        control.slider()->setSliderDown(true);
        emit control.slider()->sliderMoved(500);   // a drag step to 0.5
        control.setValue(1.8);
        EXPECT_DOUBLE_EQ(control.shown(), 0.5) << "the drag keeps control";
        EXPECT_EQ(control.slider()->value(), 1500) << "the owner's value does not move the slider";
        control.slider()->setValue(600);
        control.slider()->setSliderDown(false);   // the release
        EXPECT_FALSE(control.dragging());
        EXPECT_DOUBLE_EQ(control.shown(), 0.6);
        control.setValue(1.8);
        EXPECT_DOUBLE_EQ(control.shown(), 0.6) << "an unchanged owner value does not move it back";
        control.setValue(0.9);
        EXPECT_DOUBLE_EQ(control.shown(), 0.9);
        EXPECT_EQ(control.slider()->value(), 900);
    };
    drive(slider);
    drive(fader);
}

namespace {

// What a gain control told its owner, in order: "r<gain>" for a report, "e<gain>" for the end.
struct GainLog {
    std::vector<std::string> events;
    void watch(GainControl& control)
    {
        QObject::connect(&control, &GainControl::reported, [this](double g) { events.push_back("r" + text(g)); });
        QObject::connect(&control, &GainControl::finished, [this](double g) { events.push_back("e" + text(g)); });
    }
    static std::string text(double g) { return QString::number(g, 'f', 2).toStdString(); }
};

// A drag of `ms` milliseconds, one step every 10 ms, released at the last step.
void dragFor(GainControl& control, testsupport::VirtualPollClock& clock, int ms)
{
    control.slider()->setSliderDown(true);
    for (int t = 10; t <= ms; t += 10) {
        control.slider()->setValue(1000 + t);
        clock.advance(10);
    }
    control.slider()->setSliderDown(false);
}

} // namespace

TEST(DeskMeters, GainReportsAreThrottledDuringADragAndFinalOnRelease)
{
    testsupport::VirtualPollClock clock;
    {
        GainSlider slider(1.0);
        GainLog log;
        log.watch(slider);
        dragFor(slider, clock, 20);
        EXPECT_EQ(log.events, (std::vector<std::string>{"r1.02", "e1.02"})) << "a short drag: the final gain, then the end";
    }
    {
        GainSlider slider(1.0);
        GainLog log;
        log.watch(slider);
        dragFor(slider, clock, 200);
        // Reports at 50, 100, 150 and 200 ms carry the latest gain; the release adds the final one.
        ASSERT_EQ(log.events.size(), 6u);
        EXPECT_EQ(log.events.front(), "r1.05");
        EXPECT_EQ(log.events[3], "r1.20");
        EXPECT_EQ(log.events[4], "r1.20");
        EXPECT_EQ(log.events.back(), "e1.20");
        clock.advance(500);
        EXPECT_EQ(log.events.size(), 6u) << "nothing follows the release";
    }
    {
        // A slider that goes away mid-drag sends nothing more.
        GainLog log;
        auto slider = std::make_unique<GainSlider>(1.0);
        log.watch(*slider);
        slider->slider()->setSliderDown(true);
        slider->slider()->setValue(1500);
        slider.reset();
        clock.advance(200);
        EXPECT_TRUE(log.events.empty());
    }
    {
        MGain volume(1.5, 1.0);
        EXPECT_EQ(volume.slider()->maximum(), volume.slider()->value()) << "the thumb stands at the end";
        EXPECT_EQ(volume.readout(), QStringLiteral("150%"));
    }
}

TEST(DeskMeters, GainRowsLeadWithTheLoudspeaker)
{
    // Each row in order: the 14 px loudspeaker drawn in the muted ink, MGain's "Volume",
    // the slider, the percentage.
    GainSlider slider(1.0);
    MGain volume(1.0, 1.0);
    struct Row {
        GainControl* control;
        QStringList leading;
    };
    for (const Row& row : {Row{&slider, {}}, Row{&volume, {QStringLiteral("Volume")}}}) {
        GainControl& c = *row.control;
        c.resize(260, 24);
        c.show();
        QCoreApplication::processEvents();
        auto* speaker = c.findChild<QWidget*>(QStringLiteral("gainSpeaker"));
        ASSERT_NE(speaker, nullptr);
        EXPECT_EQ(speaker->width(), 14);
        EXPECT_LT(speaker->geometry().right(), c.slider()->geometry().left());
        QStringList labels;
        for (QWidget* w : c.findChildren<QWidget*>(QStringLiteral("gainLabel"))) {
            EXPECT_GT(w->geometry().left(), speaker->geometry().right());
            EXPECT_LT(w->geometry().right(), c.slider()->geometry().left());
            labels << w->accessibleName();
        }
        EXPECT_EQ(labels, row.leading);
        const QImage picture = speaker->grab().toImage();
        const QRgb ink = ZqColors::of(&c).textMuted;
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += picture.pixel(x, y) == ink;
        EXPECT_GT(inked, 10) << "the loudspeaker is drawn";
        c.hide();
    }
}

TEST(DeskMeters, MetersHoldTheLevelPollOnlyWhileShown)
{
    testsupport::VirtualPollClock clock;
    AudioLevels& levels = AudioLevels::instance();
    const int base = levels.references();
    {
        // Deleted directly while shown: no hide event, the destructor gives the hold back.
        auto* meter = new PcMeter(QStringLiteral("mic"), true);
        meter->show();
        EXPECT_EQ(levels.references(), base + 1);
        delete meter;
        EXPECT_EQ(levels.references(), base);
    }
    {
        // A shown parent deleted with two meters.
        auto parent = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(parent.get());
        column->addWidget(new PcMeter(QStringLiteral("mic"), true));
        column->addWidget(new ZqMeter({QStringLiteral("mic"), QStringLiteral("calls")}, true));
        parent->show();
        EXPECT_EQ(levels.references(), base + 2);
        parent.reset();
        EXPECT_EQ(levels.references(), base);
    }
    {
        // A stacked page switched away hides its meter; switching back takes it again.
        QStackedWidget pages;
        auto* first = new QWidget;
        auto* firstColumn = new QVBoxLayout(first);
        firstColumn->addWidget(new ZqMeter({QStringLiteral("win:0")}, true));
        pages.addWidget(first);
        pages.addWidget(new QWidget);
        pages.show();
        EXPECT_EQ(levels.references(), base + 1);
        pages.setCurrentIndex(1);
        EXPECT_EQ(levels.references(), base);
        pages.setCurrentIndex(0);
        EXPECT_EQ(levels.references(), base + 1);
    }
    EXPECT_EQ(levels.references(), base);
    EXPECT_EQ(levels.polling(), base > 0) << "the poll stops with the last hold";
    // A meter that is not live reads nothing; a level that is not a number reads as silence.
    EXPECT_EQ(PcMeter(QStringLiteral("mic"), false).fill(), 0.0);
    EXPECT_EQ(LevelMeterHold::lenient(std::numeric_limits<double>::quiet_NaN()), 0.0);
    EXPECT_EQ(LevelMeterHold::lenient(std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(ZqMeterPainter::blockCount(33), 5);
}

namespace {

class DeskMeterShots : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on Xvfb (app_live_meter_xvfb)";
    }
};

} // namespace

TEST_P(DeskMeterShots, MetersAtThreeLevelsInBothDesigns)
{
    const ZqColors& c = GetParam() ? ZqColors::dark() : ZqColors::light();
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(c.panel));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(c.text));
    window.setPalette(palette);
    window.resize(360, 330);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    for (double level : {0.1, 0.5, 0.95}) {
        auto* caption = new QLabel(QStringLiteral("Level %1").arg(level, 0, 'f', 2));
        column->addWidget(caption);
        column->addWidget(new DeskPainterView<ZqMeterPainter>(ZqMeterPainter(level, c), ZqMeterPainter::kHeight));
        column->addSpacing(4);
        column->addWidget(new DeskPainterView<PcMeterPainter>(
            PcMeterPainter(PcMeterPainter::fractionOf(level), c.control, c.green), PcMeterPainter::kHeight));
        column->addWidget(new DeskPainterView<PcDbScale>(PcDbScale(c.textMuted, c.textFaint), PcDbScale::kHeight));
        column->addSpacing(8);
    }
    column->addStretch();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(testsupport::saveShot(&window, QStringLiteral("live_desk_meters_") +
                                                   (GetParam() ? QStringLiteral("dark") : QStringLiteral("light"))));
}

INSTANTIATE_TEST_SUITE_P(Looks, DeskMeterShots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "dark" : "light"; });
