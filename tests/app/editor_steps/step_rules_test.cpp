// The small rules behind the timeline, the thumbnail, the output size and the painters:
// which step stays selected after a delete, the labels, the size options, the part of
// a picture a cropped still draws, its picture cache and the spotlight scrim.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/cropped_still.h"
#include "app/screens/editor_screen/export_thumbnail.h"
#include "app/screens/editor_screen/output_size_options.h"
#include "app/screens/editor_screen/reporter_script_dialog.h"
#include "app/screens/editor_screen/step_duplication.h"
#include "app/screens/editor_screen/step_operations.h"
#include "app/screens/editor_screen/steps_timeline.h"
#include "app/widgets/spotlight_scrim_painter.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace {

// Each row is checked on its own with EXPECT, and a failure prints the three inputs, since the
// loop gives all rows the same line number.
TEST(StepRules, SelectedIndexAfterADelete)
{
    // count is the number of steps before the delete. In {3, 3, 4, 2} the indices run 0 to 3, and
    // once the last is gone the highest valid index is 2.
    struct Case {
        int selected, deleted, count, expected;
    };
    const Case cases[] = {
        {2, 0, 4, 1}, // before the selected step: the same step stays selected
        {2, 2, 4, 2}, // the selected one: its successor takes its place
        {2, 3, 4, 2}, // after it: nothing changes
        {3, 3, 4, 2}, // the last while selected: the new last
        {0, 0, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StepOperations::indexAfterDelete(c.selected, c.deleted, c.count), c.expected)
            << c.selected << " " << c.deleted << " " << c.count;
}

// Fixed texts and value limits that need no open editor, so the static functions are called
// directly.
TEST(StepRules, Texts)
{
    EXPECT_EQ(StepsTimeline::stepCountText(1), QStringLiteral("1 step"));
    EXPECT_EQ(StepsTimeline::stepCountText(4), QStringLiteral("4 steps"));
    EXPECT_EQ(StepOperations::musicAddedText(1), QStringLiteral("Music added to 1 more step."));
    EXPECT_EQ(StepOperations::musicAddedText(3), QStringLiteral("Music added to 3 more steps."));
    // With both flags set the label warns that something is cleared; with the second one off it is
    // a plain duplicate.
    EXPECT_EQ(StepDuplication::actionText({true, true}), QStringLiteral("Clear all & Duplicate"));
    EXPECT_EQ(StepDuplication::actionText({true, false}), QStringLiteral("Duplicate"));
    // Whole seconds are written without a decimal: 2000 gives "2s", while 1500 keeps its half as
    // "1.5s".
    const std::pair<std::int64_t, const char*> lengths[] = {{2000, "2s"}, {1500, "1.5s"}, {100, "0.1s"}, {5000, "5s"}};
    for (const auto& [ms, text] : lengths)
        EXPECT_EQ(ExportThumbnail::timeLabel(ms), QString::fromLatin1(text)) << ms;
    // The slider value is held between 100 and 5000 ms: 40 is raised to the lower end and 9000 is
    // cut to the upper one.
    EXPECT_EQ(ExportThumbnail::sliderMs(40), 100);
    EXPECT_EQ(ExportThumbnail::sliderMs(9000), 5000);
    // A script of nothing but white space is stored as no value rather than as an empty string;
    // other text loses the space at both ends.
    EXPECT_EQ(ReporterScriptDialog::storedForm(QStringLiteral("  \n ")), std::nullopt);
    EXPECT_EQ(ReporterScriptDialog::storedForm(QStringLiteral("  Lead: flood \n")), QStringLiteral("Lead: flood"));
}

// Builds a one-step project whose template carries just a size and an empty input list. Leaving
// out ow and oh leaves the overrides empty, so the template's own size is what counts.
ProjectModel projectOfSize(int w, int h, std::optional<int> ow = {}, std::optional<int> oh = {})
{
    nlohmann::ordered_json source = {{"id", "1"}, {"name", "T"}, {"json", {{"width", w}, {"height", h}, {"input", nlohmann::ordered_json::array()}}}};
    std::vector<StepData> steps;
    // The step gets the raw JSON and the model parsed from the same JSON, so the two agree on
    // width and height.
    steps.emplace_back(source, TemplateModel::fromJson(source), QStringLiteral("1"));
    ProjectModel p(QStringLiteral("p1"), QStringLiteral("P"), QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(),
                   std::move(steps), 45, false);
    p.overrideWidth = ow;
    p.overrideHeight = oh;
    return p;
}

// Checks which option is offered first and which counts as current, then that writing an option
// sets or clears the project's overrides.
TEST(StepRules, OutputSizeOptions)
{
    // w and h are the template's size, ow and oh the override. In the third row 1200 x 1200
    // matches no option of a 1080 x 1080 template, and "Best" is expected for both labels.
    struct Case {
        int w, h;
        std::optional<int> ow, oh;
        const char* start;
        const char* current;
    };
    const Case cases[] = {
        {1280, 720, {}, {}, "HD", "HD"},
        {1280, 720, 1920, 1080, "Best", "Best"},
        {1080, 1080, 1200, 1200, "Best", "Best"}, // not an option: recommended / template's own
        {864, 1080, {}, {}, "Medium", "Medium"},
        {720, 1280, 720, 1280, "Low", "Low"},
    };
    for (const Case& c : cases) {
        const ProjectModel p = projectOfSize(c.w, c.h, c.ow, c.oh);
        const auto options = OutputSizeOptions::forProject(p);
        // The two lookups below pick from this list, so the test stops here if it is empty.
        ASSERT_FALSE(options.empty());
        EXPECT_EQ(OutputSizeOptions::startOption(options, p).label, QString::fromLatin1(c.start)) << c.w << "x" << c.h;
        EXPECT_EQ(OutputSizeOptions::currentOption(options, p).label, QString::fromLatin1(c.current)) << c.w << "x" << c.h;
    }
    // Being square is not enough to get options: 1080 x 1080 has some above, 1000 x 1000 has none.
    EXPECT_TRUE(OutputSizeOptions::forTemplate(1000, 1000).empty());

    ProjectModel p = projectOfSize(1280, 720);
    // The order matters: the first write sets both overrides, so that the second, with its last
    // flag false and the template's own 1280 x 720, has something to clear.
    OutputSizeOptions::write(p, {QStringLiteral("Best"), 1920, 1080, true});
    EXPECT_EQ(p.overrideWidth, 1920);
    EXPECT_EQ(p.overrideHeight, 1080);
    OutputSizeOptions::write(p, {QStringLiteral("HD"), 1280, 720, false});
    EXPECT_FALSE(p.overrideWidth);
    EXPECT_FALSE(p.overrideHeight);
}

// Without a usable crop the source is the largest centred part of the picture with the area's
// proportions; with one it is the crop, cut to the picture's edges.
TEST(CroppedStillRules, SourceRectangle)
{
    const QSizeF picture(400, 200);
    struct Case {
        QSizeF area;
        std::optional<CropData> crop;
        QRectF expected;
    };
    // Worked through for the 200 x 50 area: its ratio is 4:1, so the full width of 400 needs a
    // height of 100, and the 100 left over is split into 50 above and 50 below. The crop at 350,
    // 150 would reach 450, 250, so 50 x 50 of it remains inside.
    const Case cases[] = {
        {{100, 100}, std::nullopt, {100, 0, 200, 200}},           // centred square of a wide picture
        {{200, 50}, std::nullopt, {0, 50, 400, 100}},             // a wider area: full width, centred band
        {{100, 100}, CropData{10, 10, 0, 50}, {100, 0, 200, 200}}, // width 0 counts as no crop
        {{100, 100}, CropData{350, 150, 100, 100}, {350, 150, 50, 50}}, // partly outside: only the inside
        {{100, 100}, CropData{500, 10, 50, 50}, {}},               // wholly outside: nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(CroppedStill::sourceRect(picture, c.area, c.crop), c.expected) << c.area.width() << "x" << c.area.height();

    // Nothing is drawn for a crop wholly outside the picture.
    QImage red(400, 200, QImage::Format_ARGB32);
    // Solid red on a transparent canvas: if the crop drew anything at the centre, the pixel read
    // below would no longer be transparent.
    red.fill(Qt::red);
    QImage canvas(50, 50, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    CroppedStill::paintCropped(painter, QRectF(0, 0, 50, 50), red, CropData{500, 10, 50, 50});
    painter.end();
    EXPECT_EQ(canvas.pixel(25, 25), QColor(Qt::transparent).rgba());
}

// Nine pictures fit. Loading a tenth drops those nine and keeps the new one, so the count goes
// from 9 to 1 and not to 10.
TEST(CroppedStillRules, TheTenthPictureEmptiesTheCache)
{
    testsupport::TempDir dir;
    // The cache is shared by the whole process, so the counts below hold only if it starts empty.
    CroppedStill::clearCache();
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(QColor(i * 20, 0, 0));
        paths << QString::fromStdString(dir.path().string()) + QStringLiteral("/p%1.png").arg(i);
        ASSERT_TRUE(img.save(paths.back()));
    }
    // ASSERT, because the counts that follow mean nothing unless all nine pictures were loaded.
    for (int i = 0; i < 9; ++i)
        ASSERT_FALSE(CroppedStill::picture(paths[i]).isNull());
    EXPECT_EQ(CroppedStill::cachedPictures(), 9);
    EXPECT_FALSE(CroppedStill::picture(paths[3]).isNull()); // cached: nothing added
    EXPECT_EQ(CroppedStill::cachedPictures(), 9);
    EXPECT_FALSE(CroppedStill::picture(paths[9]).isNull());
    EXPECT_EQ(CroppedStill::cachedPictures(), 1);
    // A missing file gives nothing and is not cached.
    EXPECT_TRUE(CroppedStill::picture(paths[0] + QStringLiteral(".gone")).isNull());
    // The one entry is still the tenth picture; the failed load neither added to the cache nor
    // emptied it.
    EXPECT_EQ(CroppedStill::cachedPictures(), 1);
    CroppedStill::clearCache();
}

// Reads the alpha of two pixels: the centre, which lies in the 20 to 80 spotlight, and a corner
// point outside it.
TEST(SpotlightScrim, LeavesOnlyTheSpotlightClear)
{
    const QColor scrim(0, 0, 0, 140);
    struct Case {
        std::optional<QRectF> spotlight;
        bool centreClear;
    };
    const Case cases[] = {
        {QRectF(20, 20, 60, 60), true},
        {QRectF(20, 20, 0, 60), false}, // zero width: the whole area is dark
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        // On a transparent image the alpha after painting is exactly what the scrim laid down: 140
        // where it is dark, 0 where it was left out.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        SpotlightScrimPainter(c.spotlight, scrim).paint(painter, image.size());
        painter.end();
        EXPECT_EQ(qAlpha(image.pixel(50, 50)) == 0, c.centreClear);
        EXPECT_EQ(qAlpha(image.pixel(5, 5)), 140);
    }
    // Equal spotlight and colour need no repaint; a height of 5 instead of 4, or another colour,
    // does.
    const SpotlightScrimPainter a(QRectF(1, 2, 3, 4), scrim);
    EXPECT_FALSE(a.shouldRepaint(SpotlightScrimPainter(QRectF(1, 2, 3, 4), scrim)));
    EXPECT_TRUE(a.shouldRepaint(SpotlightScrimPainter(QRectF(1, 2, 3, 5), scrim)));
    EXPECT_TRUE(a.shouldRepaint(SpotlightScrimPainter(QRectF(1, 2, 3, 4), Qt::red)));
}

} // namespace
