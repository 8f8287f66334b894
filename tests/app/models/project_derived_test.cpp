/*
 * Checks values that ProjectModel works out from its steps, its own overrides and the process-wide
 * GlobalLogoState: output size and ratio, logo position, scroll direction and missing media. The
 * logo position lives in the shared state under the current ratio label, not in the project, so
 * the fixture resets that state around each test. For missing media the tests use real temporary
 * files: findMissingEntries lists what is gone with callbacks that change the project in place,
 * and cleanMissingFiles removes it. The project must outlive the entries whose callbacks are used.
 */
#include "app/models/project_model.h"
#include "app/models/global_logo_state.h"
#include "app/models/missing_media_entry.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

#include <fstream>

using modeltest::j;
using modeltest::templateSource;

namespace {

// Builds the step through fromJson, so the tests work on a step as it would be after loading and
// not on one filled in by hand.
StepData stepWith(Json inputs = Json::array(), int w = 1280, int h = 720)
{
    Json step = Json::object();
    step["templateSource"] = templateSource(std::move(inputs), w, h);
    return StepData::fromJson(step);
}

ProjectModel project(std::vector<StepData> steps)
{
    return ProjectModel("p", "n", QDateTime::currentDateTime(), QDateTime::currentDateTime(), std::move(steps), 45, true);
}

// Logo state and brand edition check are static, so a value left by one test would change the
// results of the next. The state is reset both before and after, and the empty function takes out
// a check that a test installed.
class DerivedValues : public ::testing::Test {
protected:
    void SetUp() override { GlobalLogoState::instance().resetInMemory(); }
    void TearDown() override
    {
        GlobalLogoState::instance().resetInMemory();
        ProjectModel::setBrandEditionCheck({});
    }
    QString touch(const std::string& name)
    {
        const auto p = dir / name;
        // The unnamed stream is closed at the end of this statement, so the file exists on disk
        // before its path is returned.
        std::ofstream(p) << "x";
        return QString::fromStdString(p.string());
    }
    // Names a file in the test's own temporary directory without creating it, so it is absent
    // unless touch was called with the same name.
    QString missing(const std::string& name) { return QString::fromStdString((dir / name).string()); }
    testsupport::TempDir dir;
};

TEST_F(DerivedValues, RatioLabels)
{
    // A zero side cannot be reduced, so the label falls back to "1:1". Otherwise both sides are
    // divided by their greatest common divisor: 1366 and 768 share only 2, giving 683:384. A
    // negative side keeps its sign.
    EXPECT_EQ(ProjectModel::ratioLabel(0, 720), "1:1");
    EXPECT_EQ(ProjectModel::ratioLabel(1920, 1080), "16:9");
    EXPECT_EQ(ProjectModel::ratioLabel(720, 1280), "9:16");
    EXPECT_EQ(ProjectModel::ratioLabel(864, 1080), "4:5");
    EXPECT_EQ(ProjectModel::ratioLabel(1366, 768), "683:384");
    EXPECT_EQ(ProjectModel::ratioLabel(-1280, 720), "-16:9");
}

TEST_F(DerivedValues, OverrideMixesWithTheTemplateSize)
{
    ProjectModel p = project({stepWith()});
    // Width and height are overridden separately. With only the width set, the size is 1080 by
    // 720, which reduces by 360 to 3:2, so the logo would also be looked up under a different
    // label.
    p.overrideWidth = 1080;
    EXPECT_EQ(p.effectiveWidth(), 1080);
    EXPECT_EQ(p.effectiveHeight(), 720);
    EXPECT_EQ(p.currentRatioLabel(), "3:2");
}

TEST_F(DerivedValues, LogoPositionDefaults)
{
    ProjectModel p = project({stepWith()});
    EXPECT_DOUBLE_EQ(p.logoPosX(), 0.9);
    EXPECT_DOUBLE_EQ(p.logoPosY(), 0.1);
    EXPECT_DOUBLE_EQ(p.logoScale(), 0.15);
    // Once an entry exists for the ratio, a missing y in it reads as 0.5 and no longer as the 0.1
    // used when there is no entry at all. The scale default is the same in both cases.
    GlobalLogoState::instance().positions["16:9"] = LogoPosition{0.2, std::nullopt, std::nullopt};
    EXPECT_DOUBLE_EQ(p.logoPosX(), 0.2);
    EXPECT_DOUBLE_EQ(p.logoPosY(), 0.5);
    EXPECT_DOUBLE_EQ(p.logoScale(), 0.15);
    // An empty argument leaves the stored value alone, so x stays 0.2 and the scale stays unset.
    p.writeCurrentPos(std::nullopt, 0.7);
    EXPECT_EQ(GlobalLogoState::instance().positions["16:9"], (LogoPosition{0.2, 0.7, std::nullopt}));
}

TEST_F(DerivedValues, ClampOutsideTheBrandEdition)
{
    ProjectModel p = project({stepWith()});
    p.writeCurrentPos(0.995, -0.2);
    // Without the brand edition only the logo's centre is limited, to the range 0.02 to 0.98,
    // whatever the scale.
    p.clampLogoInsideCanvas(false);
    EXPECT_DOUBLE_EQ(p.logoPosX(), 0.98);
    EXPECT_DOUBLE_EQ(p.logoPosY(), 0.02);
}

TEST_F(DerivedValues, ClampInTheBrandEditionKeepsTheWholeLogoInside)
{
    ProjectModel p = project({stepWith()});
    // The scale is the logo's width as a share of the canvas width, so at 0.3 the centre must stay
    // at least 0.15 from the edge.
    p.writeCurrentPos(0.0, 1.0, 0.3);
    p.clampLogoInsideCanvas(true);
    EXPECT_DOUBLE_EQ(p.logoPosX(), 0.15);

    // A logo wider than the canvas has no position that fits, so it is centred. Its height is
    // taken equal to its width, 1280 * 1.2 = 1536, which also exceeds 720 and centres y.
    p.writeCurrentPos(0.9, std::nullopt, 1.2);
    p.clampLogoInsideCanvas(true);
    EXPECT_DOUBLE_EQ(p.logoPosX(), 0.5);
    EXPECT_DOUBLE_EQ(p.logoPosY(), 0.5);

    p.writeCurrentPos(0.5, 0.0, 0.15);
    p.clampLogoInsideCanvas(true);
    // The side is 1280 * 0.15 = 192 pixels, so half of it is 96 and the smallest y is 96 / 720,
    // about 0.133. The vertical limit thus depends on the canvas width too.
    EXPECT_NEAR(p.logoPosY(), 1280 * 0.15 / 2 / 720, 1e-12);
    // No scale is given, so 0.15 from the previous write still applies and the upper limit mirrors
    // the lower one.
    p.writeCurrentPos(0.5, 1.0);
    p.clampLogoInsideCanvas(true);
    EXPECT_NEAR(p.logoPosY(), 1 - 1280 * 0.15 / 2 / 720, 1e-12);

    // Called without an argument, the clamp asks the installed check. The answer false gives 0.98,
    // where the brand edition would have stopped at 1 - 0.075 = 0.925.
    ProjectModel::setBrandEditionCheck([] { return false; });
    p.writeCurrentPos(0.995);
    p.clampLogoInsideCanvas();
    EXPECT_DOUBLE_EQ(p.logoPosX(), 0.98);
}

TEST_F(DerivedValues, ClampWithoutAnOutputSizeChangesNothing)
{
    ProjectModel p = project({stepWith()});
    // A width of 0 leaves no canvas to clamp against, so even 1.5 stays as written.
    p.overrideWidth = 0;
    p.writeCurrentPos(1.5, -1.0);
    p.clampLogoInsideCanvas(false);
    EXPECT_DOUBLE_EQ(p.logoPosX(), 1.5);
    // Clears the position written above so that the project without steps is measured from the
    // defaults.
    GlobalLogoState::instance().positions.clear();
    ProjectModel empty = project({});
    empty.clampLogoInsideCanvas(true);
    EXPECT_EQ(empty.logoPosX(), 0.9);
}

TEST_F(DerivedValues, ExclusiveBandPosition)
{
    ProjectModel p = project({stepWith()});
    p.exclusiveFontSize = 20;
    // A negative position asks for the middle. At font size 20 the band takes 32 of the 720,
    // leaving 688 as the largest position and 344 as the centre.
    p.exclusivePosY = -1;
    EXPECT_DOUBLE_EQ(p.exclusivePosYFor(720), 344);
    p.exclusivePosY = 900;
    EXPECT_DOUBLE_EQ(p.exclusivePosYFor(720), 688);
    // Here the band is taller than the canvas, so the largest position is held at 0 and does not
    // turn negative.
    p.exclusiveFontSize = 500;
    EXPECT_DOUBLE_EQ(p.exclusivePosYFor(720), 0);
    EXPECT_DOUBLE_EQ(p.exclusiveMaxPosY(720), 0);
}

TEST_F(DerivedValues, ScrollDirections)
{
    ProjectModel p = project({stepWith()});
    EXPECT_FALSE(p.scrollMovesLeftToRight());
    p.scrollText = "Latin headline";
    EXPECT_FALSE(p.scrollMovesLeftToRight());
    // One Arabic letter among Latin words is enough to switch the direction. Text that reads from
    // right to left has to travel left to right, so that its beginning enters first.
    p.scrollText = QString::fromUtf8("Breaking \xd8\xb9 news");
    EXPECT_TRUE(p.scrollMovesLeftToRight());
    p.scrollText = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    EXPECT_TRUE(p.scrollMovesLeftToRight());
    // An explicit direction overrides what the text suggests; the Hebrew text is still set here.
    // The exclusive band has a direction of its own.
    p.scrollDirection = "rtl";
    EXPECT_FALSE(p.scrollMovesLeftToRight());
    p.exclusiveDirection = "ltr";
    EXPECT_TRUE(p.exclusiveMovesLeftToRight());
}

TEST_F(DerivedValues, MissingMusicLabels)
{
    ProjectModel one = project({stepWith()});
    // The backslashes are part of the test: the label must reduce a Windows path to "theme" on
    // every platform.
    one.steps[0].bgMusicPath = "C:\\media\\theme.mp3";
    one.steps[0].bgSplitData = AudioSplitData{1, 2};
    auto entries = one.findMissingEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "BG Music: theme");
    EXPECT_EQ(entries[0].kind, MissingMediaKind::audio);
    ASSERT_TRUE(entries[0].relinkPath);
    EXPECT_FALSE(entries[0].relinkMedia);
    const QString replacement = touch("new.mp3");
    // The split range was chosen for the old file, so relinking the music drops it along with
    // replacing the path.
    entries[0].relinkPath(replacement);
    EXPECT_EQ(one.steps[0].bgMusicPath, replacement);
    EXPECT_FALSE(one.steps[0].bgSplitData);

    ProjectModel two = project({stepWith(), stepWith()});
    two.steps[0].bgMusicPath = "/x/y/theme.mp3";
    entries = two.findMissingEntries();
    ASSERT_EQ(entries.size(), 1u);
    // The step number, counted from 1, is put in front only when the project has more than one
    // step.
    EXPECT_EQ(entries[0].label, "Step 1 - BG Music: theme");
}

TEST_F(DerivedValues, MissingEntriesInOrderWithTheirActions)
{
    // The name has two dots so that the label shows that only the last extension is removed.
    GlobalLogoState::instance().logoPath = missing("station.logo.png");
    ProjectModel p = project({stepWith(j(R"([{"type": "video", "diplayname": "Main"}])"))});
    LBandItem ad;
    ad.id = "ad1";
    ad.filePath = missing("bank.png");
    ad.name = "bank.png";
    ad.repeatTimeSec = 9;
    p.lbandItems.push_back(ad);
    VideoFileItem clip(missing("storm.mp4"), "storm.final.mp4", 5000, 10, false);
    clip.studioData = StudioData{};
    p.steps[0].inputs()[0].videoFiles.push_back(clip);
    // This clip has a content address and must not be reported, while the sticker below with such
    // an address must be. That leaves four entries: logo, ad, clip and sticker, in this order.
    p.steps[0].inputs()[0].videoFiles.emplace_back("content://media/1", "remote.mp4", 1, 1, false);
    StickerItem sticker;
    sticker.type = "image";
    sticker.imagePath = "content://media/2";
    p.steps[0].stickers.push_back(sticker);

    auto entries = p.findMissingEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].label, "Logo: station.logo");
    EXPECT_EQ(entries[0].kind, MissingMediaKind::logo);
    // The logo entry carries no callback at all, so a caller has to test for one before relinking.
    EXPECT_FALSE(entries[0].relinkMedia);
    EXPECT_FALSE(entries[0].relinkPath);
    EXPECT_EQ(entries[1].label, "Ad: bank");
    EXPECT_EQ(entries[2].label, "Main: storm.final");
    EXPECT_EQ(entries[2].kind, MissingMediaKind::video);
    EXPECT_EQ(entries[3].label, "Sticker: 2");

    VideoFileItem picked(touch("bank2.png"), "bank2.png", 0, 77, true);
    // The ad takes over the new path and name but keeps its id and repeat time.
    entries[1].relinkMedia(picked);
    EXPECT_EQ(p.lbandItems[0].filePath, picked.path);
    EXPECT_EQ(p.lbandItems[0].name, "bank2.png");
    EXPECT_EQ(p.lbandItems[0].id, "ad1");
    EXPECT_EQ(p.lbandItems[0].repeatTimeSec, 9);

    // Copied before relinking, because the callback rewrites this very item. A clip takes path,
    // size and duration from the picked file but keeps its id, studio data and, unlike an ad, its
    // name.
    const QString oldId = p.steps[0].inputs()[0].videoFiles[0].id;
    VideoFileItem newClip(touch("storm2.mp4"), "storm2.mp4", 8000, 999, false);
    entries[2].relinkMedia(newClip);
    const VideoFileItem& relinked = p.steps[0].inputs()[0].videoFiles[0];
    EXPECT_EQ(relinked.path, newClip.path);
    EXPECT_EQ(relinked.fileSize, 999);
    EXPECT_EQ(relinked.durationMs, 8000);
    EXPECT_EQ(relinked.id, oldId);
    EXPECT_TRUE(relinked.studioData);
    EXPECT_EQ(relinked.name, "storm.final.mp4");
}

// A studio item's file is its composite's foreground: picking the moved file again must
// reach the composite too, or the export goes on opening the missing clip. A composite
// built over another file keeps it.
TEST_F(DerivedValues, RelinkedStudioItemMovesItsForegroundWithIt)
{
    ProjectModel p = project({stepWith(j(R"([{"type": "video", "diplayname": "Main"}])"))});
    // This is a reference to the project's own list, so the changes made later by the callbacks
    // show up through it.
    auto& files = p.steps[0].inputs()[0].videoFiles;
    VideoFileItem studio(missing("green.mp4"), "Studio", 4000, 0, false);
    studio.studioData = StudioData{};
    // The foreground equals the item's path, which is the case where relinking must change both.
    studio.studioData->fgPath = studio.path;
    studio.studioData->fgSegments = {{1.0, 2.0}};
    files.push_back(studio);
    VideoFileItem other(missing("gone.mp4"), "gone.mp4", 4000, 0, false);
    other.studioData = StudioData{};
    // The foreground is another file that exists, so only the item's own path may change when it
    // is relinked.
    other.studioData->fgPath = touch("keyed.mp4");
    files.push_back(other);

    auto entries = p.findMissingEntries();
    ASSERT_EQ(entries.size(), 2u);
    const VideoFileItem moved(touch("green_moved.mp4"), "green_moved.mp4", 4000, 10, false);
    entries[0].relinkMedia(moved);
    entries[1].relinkMedia(VideoFileItem(touch("back.mp4"), "back.mp4", 4000, 10, false));

    EXPECT_EQ(files[0].path, moved.path);
    EXPECT_EQ(files[0].studioData->fgPath, moved.path);
    ASSERT_EQ(files[0].studioData->fgSegments.size(), 1u);
    EXPECT_EQ(files[0].studioData->fgSegments[0].e, 2.0);
    EXPECT_EQ(files[1].studioData->fgPath, QString::fromStdString((dir / "keyed.mp4").string()));
    // A second search finds nothing, so the new paths are stored in the project itself and not
    // just in the entries.
    EXPECT_TRUE(p.findMissingEntries().empty());
}

TEST_F(DerivedValues, DisplayNamesKeepLeadingDotNames)
{
    ProjectModel p = project({stepWith()});
    // The leading dot is not treated as the start of an extension; otherwise the label would have
    // no name left.
    p.steps[0].voiceOverPath = "/a/.hidden";
    auto entries = p.findMissingEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "Voice Over: .hidden");
}

TEST_F(DerivedValues, CleanMissingFiles)
{
    auto& logo = GlobalLogoState::instance();
    logo.logoPath = touch("logo.png");
    // Only the thumbnail is missing, so it alone is cleared and the logo stays.
    logo.logoThumbnailPath = missing("logo_thumb.jpg");
    ProjectModel p = project({stepWith(j(R"([{"type": "video"}])"))});
    LBandItem gone;
    gone.filePath = missing("gone.png");
    LBandItem kept;
    kept.filePath = touch("kept.png");
    p.lbandItems = {gone, kept};
    p.steps[0].bgMusicPath = missing("m.mp3");
    p.steps[0].bgSplitData = AudioSplitData{1, 2};
    // Voice over and clips with a content address are kept by the cleanup, although there is no
    // file on disk to look for.
    p.steps[0].voiceOverPath = "content://vo";
    auto& files = p.steps[0].inputs()[0].videoFiles;
    files.emplace_back("content://clip", "c", 1, 1, false);
    files.emplace_back(missing("gone.mp4"), "g", 1, 1, false);
    files.emplace_back(touch("here.mp4"), "h", 1, 1, false);
    StickerItem contentSticker;
    contentSticker.type = "image";
    contentSticker.imagePath = "content://s";
    StickerItem textSticker;
    textSticker.pngPath = missing("render.png");
    p.steps[0].stickers = {contentSticker, textSticker};

    p.cleanMissingFiles();
    EXPECT_TRUE(logo.logoPath);
    EXPECT_FALSE(logo.logoThumbnailPath);
    ASSERT_EQ(p.lbandItems.size(), 1u);
    EXPECT_EQ(p.lbandItems[0].filePath, kept.filePath);
    // The split range goes with the music it belonged to.
    EXPECT_FALSE(p.steps[0].bgMusicPath);
    EXPECT_FALSE(p.steps[0].bgSplitData);
    EXPECT_TRUE(p.steps[0].voiceOverPath);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, "content://clip");
    // One sticker remains, and it has no rendered image path, so a lost render does not stay
    // referenced.
    ASSERT_EQ(p.steps[0].stickers.size(), 1u);
    EXPECT_FALSE(p.steps[0].stickers[0].pngPath);

    // Now the logo file itself is gone, so the duration that described it is reset together with
    // the path.
    logo.logoPath = missing("gone_logo.png");
    logo.logoDurationMs = 5000;
    p.cleanMissingFiles();
    EXPECT_FALSE(logo.logoPath);
    EXPECT_EQ(logo.logoDurationMs, 0);
}

TEST_F(DerivedValues, AllVideoFileIdsOnce)
{
    ProjectModel p = project({stepWith(j(R"([{"type": "video"}, {"type": "sticker"}])")), stepWith(j(R"([{"type": "video"}])"))});
    VideoFileItem a("/a", "a", 1, 1, false);
    VideoFileItem b("/b", "b", 1, 1, false);
    // Copies keep their id, so a and b each appear in two inputs, one of them across steps, and
    // the result must hold each id once.
    p.steps[0].inputs()[0].videoFiles = {a, b};
    p.steps[0].inputs()[1].videoFiles = {a};
    p.steps[1].inputs()[0].videoFiles = {b};
    EXPECT_EQ(p.allVideoFileIds(), (QSet<QString>{a.id, b.id}));
}

TEST_F(DerivedValues, LogoForwarding)
{
    ProjectModel p = project({stepWith()});
    p.setLogoDurationMs(4200);
    // The setter writes straight through to the shared state, so any other project would read the
    // same duration.
    EXPECT_EQ(GlobalLogoState::instance().logoDurationMs, 4200);
    EXPECT_EQ(p.logoDurationMs(), 4200);
    // The logo counts as a studio composite only after studio data with a foreground file is
    // placed in the shared state.
    EXPECT_FALSE(p.logoIsStudio());
    StudioData s;
    s.fgPath = "/fg.mp4";
    GlobalLogoState::instance().studio = s;
    EXPECT_TRUE(p.logoIsStudio());
    EXPECT_TRUE(p.logoStudio());
}

} // namespace
