// The arithmetic behind the overlay panels: slider steps, bar periods, the logo's studio
// box and size limits, ad ids and typed times; and the stamp's hour tokens.
#include <gtest/gtest.h>

#include <QDateTime>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/overlay_math.h"
#include "app/services/timestamp_renderer.h"

TEST(OverlayMath, BarPeriodsAndTheirClamps)
{
    struct Case {
        double width, length, k, speed, seconds;
    };
    // The bar crosses the shown width plus its own length at speed times k: (640 + 500) / (600 x
    // 0.5) = 3.8 s. Speed 1 would give 2280 s and is cut to 300; 1e6 would give about 0.002 s and
    // is raised to 2.
    const Case cases[] = {
        {640, 500, 0.5, 600, 3.8},  // 1280 x 720 template shown at 640 x 360
        {640, 500, 0.5, 1, 300},    // very slow
        {640, 500, 0.5, 1e6, 2},    // very fast
        {640, 500, 0.5, 0, 300},    // no speed: the slowest
    };
    for (const Case& c : cases)
        EXPECT_NEAR(OverlayMath::barPeriodSec(c.width, c.length, c.k, c.speed), c.seconds, 1e-9) << c.speed;
    // Periods up to 0.3 s apart count as the same, in both directions: 4.11 and 3.49 are each 0.31
    // away from 3.8.
    EXPECT_FALSE(OverlayMath::periodNeedsReplacing(3.8, 4.1));
    EXPECT_TRUE(OverlayMath::periodNeedsReplacing(3.8, 4.11));
    EXPECT_TRUE(OverlayMath::periodNeedsReplacing(3.8, 3.49));
}

TEST(OverlayMath, SliderScalesMapRealRangesToWholeSteps)
{
    struct Case {
        double outputHeight;
        int divisions;
    };
    // At 720 a step is worth 5. Steps of 5 would need 216 divisions at 1080, but the count stops
    // at 200, so each is worth 5.4 there. Tiny and zero heights keep one division.
    for (const Case& c : {Case{1080, 200}, Case{720, 144}, Case{3, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.outputHeight);
        const SliderScale s = OverlayMath::yPosScale(c.outputHeight);
        EXPECT_EQ(s.divisions, c.divisions);
        EXPECT_DOUBLE_EQ(s.fromStep(s.divisions), c.outputHeight);
    }
    // 18 steps over 0.1 to 1.0 are 0.05 each, so 0.55 lies (0.55 - 0.1) / 0.05 = 9 steps up.
    const SliderScale opacity{0.1, 1.0, 18};
    EXPECT_NEAR(opacity.fromStep(1), 0.15, 1e-12);
    EXPECT_EQ(opacity.toStep(0.55), 9);
    EXPECT_EQ(opacity.toStep(5), 18); // outside the range: the nearer end
    // The band: template 720, font 20 → maximum 688, unplaced at 344.
    ProjectModel p(QStringLiteral("p"), QStringLiteral("p"), {}, {}, {}, 45, true);
    p.exclusiveFontSize = 20;
    EXPECT_DOUBLE_EQ(p.exclusiveMaxPosY(720), 688);
    EXPECT_DOUBLE_EQ(p.exclusivePosYFor(720), 344);
    EXPECT_EQ(OverlayMath::bandDistanceScale(p.exclusiveMaxPosY(720)).divisions, 688);
    p.exclusiveFontSize = 500; // the band fills the step: 0..1
    // With no room left to move, the scale still spans 0..1 so that the slider has a range, while
    // the unplaced position falls to 0.
    const SliderScale tight = OverlayMath::bandDistanceScale(p.exclusiveMaxPosY(720));
    EXPECT_DOUBLE_EQ(tight.max, 1);
    EXPECT_EQ(tight.divisions, 1);
    EXPECT_DOUBLE_EQ(p.exclusivePosYFor(720), 0);
}

TEST(OverlayMath, FamilyLabelsKeepSixCharacters)
{
    EXPECT_EQ(OverlayMath::shortFamily(QStringLiteral("Poppins")), QStringLiteral("Poppin.."));
    EXPECT_EQ(OverlayMath::shortFamily(QStringLiteral("Roboto")), QStringLiteral("Roboto"));
}

TEST(OverlayMath, LogoStudioBoxes)
{
    struct Case {
        double w, h;
        QSize box;
    };
    // The longer side becomes 500 and the other is rounded to an even number: 500 x 1080 / 1920 =
    // 281.25 gives 282.
    const Case cases[] = {
        {1080, 1920, {282, 500}}, // a 1920 x 1080 video turned by 90 degrees
        {1000, 999, {500, 500}},  // 499.5 goes to the even 500
        {1920, 1080, {500, 282}},
        {0, 0, {500, 500}},       // no usable size
        {5000, 1, {500, 2}},      // kept at 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverlayMath::logoStudioBox(c.w, c.h), c.box) << c.w << "x" << c.h;
}

TEST(OverlayMath, LogoSizeLimitsFollowTheAgencyMinimum)
{
    struct Case {
        bool locked;
        int percent;
        double min;
        int steps;
    };
    // The percentage counts when locked, held within 0.02..1.0; unlocked, the minimum is 0.02.
    // Steps are about 0.02 wide: (1 - 0.25) / 0.02 = 37.5 gives 38, and an empty range still gets
    // one.
    const Case cases[] = {{true, 25, 0.25, 38}, {true, 1, 0.02, 49}, {false, 25, 0.02, 49}, {true, 150, 1.0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_DOUBLE_EQ(OverlayMath::logoMinScale(c.locked, c.percent), c.min);
        EXPECT_EQ(OverlayMath::logoScaleSteps(c.min), c.steps);
    }
}

TEST(OverlayMath, TypedSecondsAndAdIds)
{
    struct Case {
        const char* text;
        double lower;
        std::optional<double> value;
    };
    // Too large a number is cut to 999, but one below the lower limit is refused, not raised. A
    // comma works as the decimal point and outer spaces are ignored.
    const Case cases[] = {
        {"5000", 1, 999}, {"0.2", 0.5, std::nullopt}, {"0", 1, std::nullopt}, {"0", 0, 0},
        {"2,5", 1, 2.5},  {"abc", 0, std::nullopt},   {" 7.5 ", 0.5, 7.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OverlayMath::parseSeconds(QString::fromLatin1(c.text), c.lower), c.value) << c.text;
    // Unlike parsing, clamping raises a value below the limit to that limit.
    EXPECT_DOUBLE_EQ(OverlayMath::clampSeconds(0.2, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(OverlayMath::clampSeconds(-1, 0), 0);
    EXPECT_DOUBLE_EQ(OverlayMath::clampSeconds(5000, 1), 999);
    EXPECT_EQ(OverlayMath::adId(1700000000123, 3), QStringLiteral("1700000000123_3"));
}

TEST(OverlayMath, StampHoursOnTheTwelveHourClock)
{
    struct Case {
        int hour;
        const char* text;
    };
    const Case cases[] = {{0, "12 AM 00"}, {11, "11 AM 11"}, {12, "12 PM 12"}, {13, "01 PM 13"}, {23, "11 PM 23"}};
    for (const Case& c : cases) {
        const QDateTime at(QDate(2026, 6, 18), QTime(c.hour, 30));
        EXPECT_EQ(formatStampPattern(at, QStringLiteral("hh a HH")), QString::fromLatin1(c.text)) << c.hour;
    }
}
