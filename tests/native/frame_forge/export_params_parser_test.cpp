// The frame_forge job map: every key falls back to its default, never fails.
#include <gtest/gtest.h>

#include <functional>

#include "plugins/frame_forge/export_params_parser.h"
#include "plugins/frame_forge/frame_forge_plugin.h"
#include "plugins/frame_forge/studio_update_parser.h"
#include "test_values.h"

using namespace fftest;
using namespace tarnwick;

namespace {

// One row: a job map and the checks to run on what the parser makes of it. A fatal ASSERT inside a
// check returns from that check, which protects the indexing that follows it.
struct ParseCase {
    const char* name;
    EncodableMap map;
    std::function<void(const ExportStepParams&)> check;
};

class JobMapTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(JobMapTest, Reads)
{
    const ParseCase& c = GetParam();
    c.check(FrameForgePlugin::parseExportParams(c.map));
}

// Wraps one file's map as the whole videoInputs list, one input holding one file, so a case can
// reach its result at videoInputs.at(0).files.at(0).
EncodableValue oneFile(EncodableMap file)
{
    return L({EncodableValue(M({{"files", L({EncodableValue(std::move(file))})}}))});
}

// A new case needs just a row here. Rows that mix good and bad values also show that one unusable
// value leaves its neighbours' results alone.
const ParseCase kCases[] = {
    {"EmptyMapGivesDefaultJob", M({}),
     [](const ExportStepParams& p) {
         EXPECT_EQ(p.outputPath, "");
         EXPECT_EQ(p.canvasWidth, 1080);
         EXPECT_EQ(p.canvasHeight, 1920);
         EXPECT_EQ(p.fps, 30);
         EXPECT_EQ(p.videoBitrate, 8000000);
         EXPECT_EQ(p.gfxChromaG, 1.0f);
         EXPECT_EQ(p.gfxChromaSpill, 0.5f);
         EXPECT_DOUBLE_EQ(p.logoScale, 0.15);
         EXPECT_EQ(p.scrollBgColor, 0xFF000000u);
         EXPECT_EQ(p.scrollHeight, 40);
         EXPECT_EQ(p.scrollSpeed, 100);
         EXPECT_EQ(p.exclusiveSpeed, 100);
         EXPECT_DOUBLE_EQ(p.exclusiveOpacity, 1.0);
         EXPECT_EQ(p.previewInterval, 15);
         EXPECT_FALSE(p.previewOnly);
         // The default is negative, so it stays distinct from a seek to the very start at 0.
         EXPECT_DOUBLE_EQ(p.previewSeekSec, -1.0);
         EXPECT_EQ(p.videoEncoder, "auto");
         EXPECT_FALSE(p.logoStudio.enabled);
         // Without a logoStudio map the record keeps its own 0.5. A studio map that is present but
         // lacks the key gives 1.0 instead, as StudioMapDefaults shows.
         EXPECT_DOUBLE_EQ(p.logoStudio.bgScale, 0.5);
         EXPECT_TRUE(p.videoInputs.empty());
         EXPECT_TRUE(p.audioSources.empty());
     }},
    {"NumbersOfOtherKinds",
     M({{"canvasWidth", EncodableValue(1280.9)},
        {"canvasHeight", EncodableValue(-720.6)},
        {"fps", EncodableValue("25")},
        {"durationSec", EncodableValue(int32_t(12))},
        {"scrollTimeOffset", I64(1LL << 33)},
        {"videoBitrate", EncodableValue()},
        {"studioLive", EncodableValue(int32_t(1))}}),
     [](const ExportStepParams& p) {
         // 1280.9 loses its fraction and is not rounded up to 1281.
         EXPECT_EQ(p.canvasWidth, 1280);
         // The parser passes negative sizes on, so code using the canvas size cannot take a
         // positive value for granted from here.
         EXPECT_EQ(p.canvasHeight, -720) << "truncated toward zero, not clamped";
         EXPECT_EQ(p.fps, 30) << "numeric text is not a number";
         // An integer is accepted where a double is wanted, though numeric text is not.
         EXPECT_DOUBLE_EQ(p.durationSec, 12.0);
         // 2^33 survives whole because this key is read as a double; keeping the low 32 bits would
         // leave 0.
         EXPECT_DOUBLE_EQ(p.scrollTimeOffset, double(1LL << 33));
         EXPECT_EQ(p.videoBitrate, 8000000) << "null reads as the default";
         EXPECT_FALSE(p.studioLive) << "an integer is not a bool";
     }},
    {"ColoursAs64BitIntegers",
     M({{"logoChromaEnabled", EncodableValue(true)},
        {"logoChromaColor", I64(4278255360LL)},
        {"logoChromaThreshold", EncodableValue(0.4)},
        {"scrollBgColor", I64(0xFF202020LL)},
        {"exclusiveBgColor", I64(0x80FF0000LL)}}),
     [](const ExportStepParams& p) {
         // 4278255360 is 0xFF00FF00: red 00, green FF and blue 00 become 0, 1 and 0 after division
         // by 255, and the leading FF is alpha.
         EXPECT_EQ(p.logoChromaR, 0.0f);
         EXPECT_EQ(p.logoChromaG, 1.0f);
         EXPECT_EQ(p.logoChromaB, 0.0f);
         EXPECT_FLOAT_EQ(p.logoChromaThreshold, 0.4f);
         // These colours stay packed with their alpha, unlike the key colour, which is split into
         // floats. The 64-bit source keeps its low 32 bits, so the top bit survives in the
         // unsigned field.
         EXPECT_EQ(p.scrollBgColor, 0xFF202020u);
         EXPECT_EQ(p.exclusiveBgColor, 0x80FF0000u);
     }},
    {"LogoKeyIgnoredWhileDisabled",
     M({{"logoChromaColor", I64(0xFF123456LL)},
        {"logoChromaThreshold", EncodableValue(0.9)},
        {"logoChromaSoftness", EncodableValue(0.9)}}),
     [](const ExportStepParams& p) {
         // With logoChromaEnabled absent, the colour, threshold and softness in the map are all
         // passed over, and the fields show their defaults, not 0x123456 and 0.9.
         EXPECT_EQ(p.logoChromaR, 0.0f);
         EXPECT_EQ(p.logoChromaG, 1.0f);
         EXPECT_EQ(p.logoChromaB, 0.0f);
         EXPECT_FLOAT_EQ(p.logoChromaThreshold, 0.3f);
         EXPECT_FLOAT_EQ(p.logoChromaSoftness, 0.05f);
     }},
    {"LogoKeySplitsRgbAndIgnoresAlpha",
     M({{"logoChromaEnabled", EncodableValue(true)}, {"logoChromaColor", I64(0x00123456LL)}}),
     [](const ExportStepParams& p) {
         // 0x12 is 18, so red is 18/255, about 0.07. The zero alpha in 0x00123456 does not dim the
         // channels or turn the key off.
         EXPECT_FLOAT_EQ(p.logoChromaR, 0x12 / 255.0f);
         EXPECT_FLOAT_EQ(p.logoChromaG, 0x34 / 255.0f);
         EXPECT_FLOAT_EQ(p.logoChromaB, 0x56 / 255.0f);
     }},
    {"Lists",
     M({{"lbandWidths", L({EncodableValue(int32_t(100)), EncodableValue(200.7), EncodableValue("x"),
                           I64(0x1'0000'0003LL)})},
        {"lbandStretch", L({EncodableValue(true), EncodableValue(int32_t(1))})},
        {"lbandRepeatSecs", L({EncodableValue(int32_t(1)), EncodableValue(2.5), EncodableValue("x")})},
        {"lbandStaySecs", EncodableValue(3.0)},
        {"lbandImagePaths", L({EncodableValue("a.png"), EncodableValue(int32_t(5)), EncodableValue("b.png")})}}),
     [](const ExportStepParams& p) {
         // 200.7 truncates to 200, the text is dropped, and 0x1'0000'0003 keeps its low 32 bits,
         // 3.
         EXPECT_EQ(p.lbandWidths, (std::vector<int32_t>{100, 200, 3}));
         // The bool is dropped, not read as 1, so the integer after it moves up to index 0. Lists
         // meant to be matched by position can therefore shift against each other.
         EXPECT_EQ(p.lbandStretch, (std::vector<int32_t>{1}));
         EXPECT_EQ(p.lbandRepeatSecs, (std::vector<double>{1.0, 2.5}));
         // A lone number is not taken as a list of one.
         EXPECT_TRUE(p.lbandStaySecs.empty());
         EXPECT_EQ(p.lbandImagePaths, (std::vector<std::string>{"a.png", "b.png"}));
     }},
    {"VideoEncoder",
     M({{"videoEncoder", EncodableValue("")}}),
     [](const ExportStepParams& p) { EXPECT_EQ(p.videoEncoder, "auto"); }},
    {"VideoEncoderNamed",
     M({{"videoEncoder", EncodableValue("h264_nvenc")}}),
     [](const ExportStepParams& p) { EXPECT_EQ(p.videoEncoder, "h264_nvenc"); }},
    {"EntriesWithoutPicturesDroppedOrKept",
     M({{"timestampSegments", L({EncodableValue(M({{"startSec", EncodableValue(1.0)}})),
                                 EncodableValue(M({{"pngPath", EncodableValue("t.png")}}))})},
        {"textInputs", L({EncodableValue(M({{"posX", EncodableValue(int32_t(10))}})), EncodableValue("x")})},
        {"stickerInputs", L({EncodableValue(M({}))})},
        {"templateStickerInputs", L({EncodableValue(M({{"path", EncodableValue("clip.mp4")}})),
                                     EncodableValue(M({}))})}}),
     [](const ExportStepParams& p) {
         // The segment with just a start time is gone because it names no picture, so the one that
         // remains is the second of the source list.
         ASSERT_EQ(p.timestampSegments.size(), 1u);
         EXPECT_EQ(p.timestampSegments[0].pngPath, "t.png");
         // Positions left out of a kept entry still get their defaults.
         EXPECT_DOUBLE_EQ(p.timestampSegments[0].posX, 0.15);
         EXPECT_DOUBLE_EQ(p.timestampSegments[0].posY, 0.9);
         ASSERT_EQ(p.textInputs.size(), 1u) << "a list element that is not a map is skipped";
         EXPECT_EQ(p.textInputs[0].posX, 10);
         // Unlike a timestamp segment, a text entry without pictures is kept, so users of the list
         // must cope with an empty pngPaths.
         EXPECT_TRUE(p.textInputs[0].pngPaths.empty());
         EXPECT_DOUBLE_EQ(p.textInputs[0].stayTimeSec, 3.0);
         EXPECT_EQ(p.textInputs[0].animation, "fade");
         ASSERT_EQ(p.stickerInputs.size(), 1u) << "a sticker without a path stays";
         EXPECT_DOUBLE_EQ(p.stickerInputs[0].scale, 0.2);
         EXPECT_EQ(p.stickerInputs[0].displayMode, "loop");
         EXPECT_EQ(p.stickerInputs[0].inAnimation, "none");
         EXPECT_DOUBLE_EQ(p.stickerInputs[0].outAnimDuration, 0.5);
         // The empty map is kept as well, so its path is not filled and only the first entry has
         // one to check.
         ASSERT_EQ(p.templateStickerInputs.size(), 2u);
         EXPECT_EQ(p.templateStickerInputs[0].path, "clip.mp4");
     }},
    {"AudioSources",
     M({{"audioSources", L({EncodableValue(M({{"path", EncodableValue("a.wav")},
                                               {"volume", EncodableValue("loud")},
                                               {"type", EncodableValue(int32_t(2))},
                                               {"loop", EncodableValue(true)}})),
                            EncodableValue(int32_t(3))})}}),
     [](const ExportStepParams& p) {
         ASSERT_EQ(p.audioSources.size(), 1u);
         EXPECT_EQ(p.audioSources[0].path, "a.wav");
         // An unusable volume gives full volume, 1.0, not the 0 that the mapTryGet readers write
         // for another kind.
         EXPECT_DOUBLE_EQ(p.audioSources[0].volume, 1.0);
         EXPECT_EQ(p.audioSources[0].type, 2);
         EXPECT_TRUE(p.audioSources[0].loop);
         EXPECT_FALSE(p.audioSources[0].muted);
     }},
    {"AudioSourcesAsMapGiveNone",
     M({{"audioSources", EncodableValue(M({{"path", EncodableValue("a.wav")}}))}}),
     [](const ExportStepParams& p) { EXPECT_TRUE(p.audioSources.empty()); }},
    {"VideoInputWithoutStudio",
     M({{"videoInputs", L({EncodableValue(M({{"width", EncodableValue(int32_t(540))},
                                              {"studio", EncodableValue("not a map")}})),
                           EncodableValue(int32_t(1))})}}),
     [](const ExportStepParams& p) {
         // The integer element is skipped, so the count is that of the maps and not of the source
         // list.
         ASSERT_EQ(p.videoInputs.size(), 1u);
         EXPECT_EQ(p.videoInputs[0].width, 540);
         // Text in place of the studio map counts as no studio at all: the scales are the record's
         // own 0.5, not the 1.0 and 0.3 that an empty studio map gives.
         EXPECT_FALSE(p.videoInputs[0].studio.enabled);
         EXPECT_DOUBLE_EQ(p.videoInputs[0].studio.bgScale, 0.5);
         EXPECT_DOUBLE_EQ(p.videoInputs[0].studio.overlayScale, 0.5);
     }},
    {"StudioMapDefaults",
     M({{"videoInputs", L({EncodableValue(M({{"studio", EncodableValue(M({}))}}))})}}),
     [](const ExportStepParams& p) {
         // The map is present but empty, so these are the parser's per-key defaults. They differ
         // from the untouched record: bgScale is 1.0 instead of 0.5 and overlayScale 0.3 instead
         // of 0.5.
         const StudioSpec& s = p.videoInputs.at(0).studio;
         // Supplying the map does not switch the studio on; that takes an explicit enabled value.
         EXPECT_FALSE(s.enabled);
         EXPECT_TRUE(s.bgIsImage);
         EXPECT_DOUBLE_EQ(s.bgScale, 1.0);
         EXPECT_DOUBLE_EQ(s.overlayScale, 0.3);
         EXPECT_DOUBLE_EQ(s.fgScale, 0.5);
         EXPECT_EQ(s.fgScaleMode, "manual");
         EXPECT_TRUE(s.chromaEnabled);
         EXPECT_EQ(s.chromaR, 0.0f);
         EXPECT_EQ(s.chromaG, 1.0f);
         EXPECT_EQ(s.chromaB, 0.0f);
         EXPECT_FLOAT_EQ(s.chromaClipWhite, 1.0f);
         EXPECT_FALSE(s.tracking.enabled);
         EXPECT_FALSE(s.watermark.enabled);
     }},
    {"LogoStudio",
     M({{"logoStudio", EncodableValue(M({{"enabled", EncodableValue(true)},
                                         {"chromaColor", I64(0xFF0000FFLL)},
                                         {"fgSegments", L({EncodableValue(M({{"s", EncodableValue(1.0)},
                                                                             {"e", EncodableValue(int32_t(4))}})),
                                                           EncodableValue(2.0)})},
                                         {"watermarkPngPath", EncodableValue("wm.png")},
                                         {"trackingEnabled", EncodableValue(true)}}))}}),
     [](const ExportStepParams& p) {
         // The logo's studio is the same type as a video input's and takes its values from a map
         // of its own at the top level of the job.
         const StudioSpec& s = p.logoStudio;
         EXPECT_TRUE(s.enabled);
         EXPECT_EQ(s.chromaR, 0.0f);
         EXPECT_EQ(s.chromaG, 0.0f);
         // 0xFF0000FF has its low byte full, which is blue, so the default green is replaced in
         // all three channels.
         EXPECT_EQ(s.chromaB, 1.0f);
         // The bare 2.0 is no map and is skipped; the remaining segment takes its integer end 4 as
         // a double.
         ASSERT_EQ(s.fgSegments.size(), 1u);
         EXPECT_DOUBLE_EQ(s.fgSegments[0].s, 1.0);
         EXPECT_DOUBLE_EQ(s.fgSegments[0].e, 4.0);
         // No flag was given for the watermark: a path that is not empty is what enables it, and
         // its other settings then take their defaults.
         EXPECT_TRUE(s.watermark.enabled);
         EXPECT_DOUBLE_EQ(s.watermark.scrollSpeed, 80.0);
         EXPECT_TRUE(s.tracking.enabled);
     }},
    {"FileEntryDefaults",
     M({{"videoInputs", oneFile(M({{"path", EncodableValue("clip.mp4")}}))}}),
     [](const ExportStepParams& p) {
         // Using at() makes a missing input or file throw, which fails the test instead of reading
         // past the end.
         const VideoFileSpec& f = p.videoInputs.at(0).files.at(0);
         EXPECT_EQ(f.path, "clip.mp4");
         EXPECT_DOUBLE_EQ(f.durationSec, 4.0);
         EXPECT_EQ(f.scaleMode, "stretch");
         EXPECT_DOUBLE_EQ(f.sourceFps, 0.0);
         // Watermark and tracking each need their own key, so a plain path leaves both off.
         EXPECT_FALSE(f.watermark.enabled);
         EXPECT_FALSE(f.tracking.enabled);
     }},
    {"TrackingEnabledByIntegerStaysDisabled",
     M({{"videoInputs", oneFile(M({{"trackingEnabled", EncodableValue(int32_t(1))},
                                   {"trackingType", EncodableValue("pixelate")},
                                   {"trackingBorderColor", EncodableValue(int32_t(5))}}))}}),
     [](const ExportStepParams& p) {
         const TrackingSpec& t = p.videoInputs.at(0).files.at(0).tracking;
         // The flag must be a real bool. As the integer 1 does not count, the rest of the tracking
         // keys are ignored too: the type stays "blur" despite "pixelate", and the colour stays
         // opaque red despite 5.
         EXPECT_FALSE(t.enabled);
         EXPECT_EQ(t.type, "blur");
         EXPECT_EQ(t.shape, "rect");
         EXPECT_EQ(t.mode, "fixed");
         EXPECT_EQ(t.borderColor, 0xFFFF0000u);
         EXPECT_DOUBLE_EQ(t.blurStrength, 10.0);
     }},
    {"TrackingEnabled",
     M({{"videoInputs",
         oneFile(M({{"trackingEnabled", EncodableValue(true)},
                    {"trackingEndSec", EncodableValue(int32_t(5))},
                    {"trackingKeyframes", L({EncodableValue(M({{"timeSec", EncodableValue(int32_t(2))}})),
                                             EncodableValue("x")})},
                    {"trackingWindows", L({EncodableValue(M({{"s", EncodableValue(0.5)}})), EncodableValue(1.0)})}}))}}),
     [](const ExportStepParams& p) {
         const TrackingSpec& t = p.videoInputs.at(0).files.at(0).tracking;
         EXPECT_TRUE(t.enabled);
         EXPECT_EQ(t.type, "") << "absent texts read empty once enabled";
         EXPECT_EQ(t.mode, "");
         // Enabling tracking also changes the colour default from 0xFFFF0000 to 0, which is fully
         // transparent, so a sender has to supply the colour and texts itself.
         EXPECT_EQ(t.borderColor, 0u);
         EXPECT_DOUBLE_EQ(t.endSec, 5.0);
         // Not every default empties out: the border width is still 3 when its key is absent.
         EXPECT_DOUBLE_EQ(t.borderWidth, 3.0);
         // Keyframes and windows follow the list rule as well, so the text and the number beside
         // the maps vanish.
         ASSERT_EQ(t.keyframes.size(), 1u);
         const TrackingKeyframeSpec& k = t.keyframes[0];
         EXPECT_DOUBLE_EQ(k.timeSec, 2.0);
         // A keyframe that gives just its time gets a complete box, so it still has an area and
         // not a zero size.
         EXPECT_DOUBLE_EQ(k.x, 0.3);
         EXPECT_DOUBLE_EQ(k.y, 0.3);
         EXPECT_DOUBLE_EQ(k.w, 0.3);
         EXPECT_DOUBLE_EQ(k.h, 0.25);
         EXPECT_DOUBLE_EQ(k.rotation, 0.0);
         ASSERT_EQ(t.windows.size(), 1u);
         EXPECT_DOUBLE_EQ(t.windows[0].s, 0.5);
         // A missing end reads 0, which lies before the start 0.5. The parser neither reorders nor
         // drops such a window.
         EXPECT_DOUBLE_EQ(t.windows[0].e, 0.0);
     }},
    {"WatermarkNeedsAPath",
     M({{"videoInputs", L({EncodableValue(M({{"files", L({EncodableValue(M({{"watermarkPngPath", EncodableValue("")},
                                                                            {"watermarkOpacity", EncodableValue(0.9)}})),
                                                          EncodableValue(M({{"watermarkPngPath", EncodableValue("w.png")},
                                                                            {"watermarkOpacity", EncodableValue(0.9)},
                                                                            {"watermarkBehavior", EncodableValue(int32_t(1))}}))})}}))})}}),
     [](const ExportStepParams& p) {
         const auto& files = p.videoInputs.at(0).files;
         ASSERT_EQ(files.size(), 2u);
         // An empty path counts as none, and the opacity sent with it is ignored: the field keeps
         // 0.5, not 0.9.
         EXPECT_FALSE(files[0].watermark.enabled);
         EXPECT_DOUBLE_EQ(files[0].watermark.opacity, 0.5);
         EXPECT_TRUE(files[1].watermark.enabled);
         EXPECT_EQ(files[1].watermark.pngPath, "w.png");
         // The same 0.9 is taken here, so it is the path that decides whether the other watermark
         // keys are read.
         EXPECT_DOUBLE_EQ(files[1].watermark.opacity, 0.9);
         EXPECT_EQ(files[1].watermark.behavior, 1);
         EXPECT_DOUBLE_EQ(files[1].watermark.scale, 0.2);
     }},
};

// ValuesIn makes one test per row. The name function turns each row's name into the test's suffix,
// so a repeated name or one with a space would be refused by the framework.
INSTANTIATE_TEST_SUITE_P(Cases, JobMapTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Copying a job must copy its nested lists and file records too, so that changing one job cannot
// alter another made from it.
TEST(JobMap, CopiesAreDeep)
{
    ExportStepParams a = FrameForgePlugin::parseExportParams(
        M({{"videoInputs", oneFile(M({{"path", EncodableValue("a.mp4")}}))}}));
    ExportStepParams b = a;
    b.videoInputs[0].files[0].path = "b.mp4";
    // Checks the source, not the copy: a shared file list would show "b.mp4" here.
    EXPECT_EQ(a.videoInputs[0].files[0].path, "a.mp4");
}

// A live update reads the composite keys as a studio record does, with the same defaults.
TEST(StudioUpdateMap, ReadsTheCompositeKeysOfAStudioRecord)
{
    // An empty update gives the per-key defaults of an empty studio map, not the 0.5 scales of an
    // untouched record. A key left out of an update therefore comes back as its default here, not
    // as the value set before.
    const StudioLiveSettings defaults = parseStudioPreviewUpdate(M({})).studio;
    EXPECT_DOUBLE_EQ(defaults.bgScale, 1.0);
    EXPECT_DOUBLE_EQ(defaults.fgScale, 0.5);
    EXPECT_DOUBLE_EQ(defaults.overlayScale, 0.3);
    EXPECT_TRUE(defaults.chromaEnabled);
    EXPECT_EQ(defaults.keyG, 1.0f);
    EXPECT_EQ(defaults.threshold, 0.3f);
    EXPECT_EQ(defaults.clipWhite, 1.0f);
    EXPECT_TRUE(defaults.segments.empty());

    const StudioPreviewUpdate u = parseStudioPreviewUpdate(
        M({{"scrubSec", EncodableValue(2.5)},
           {"bgPosX", EncodableValue(0.25)},
           {"fgRotationDeg", EncodableValue(90.0)},
           {"overlayScale", EncodableValue(0.6)},
           {"chromaColor", EncodableValue(int32_t(0xFF0000FFu))},
           {"chromaSpill", EncodableValue(0.2)},
           {"chromaMattePreview", EncodableValue(true)},
           {"fgSegments", L({EncodableValue(M({{"s", EncodableValue(1.0)}, {"e", EncodableValue(4.0)}}))})}}));
    // The map holds no key for this; the parser raises the flag itself.
    EXPECT_TRUE(u.pending);
    EXPECT_DOUBLE_EQ(u.scrubSec, 2.5);
    EXPECT_DOUBLE_EQ(u.studio.bgPosX, 0.25);
    EXPECT_DOUBLE_EQ(u.studio.fgRotationDeg, 90.0);
    EXPECT_DOUBLE_EQ(u.studio.overlayScale, 0.6);
    // The colour arrives as a negative 32-bit integer, -16776961, yet its bits are still
    // 0xFF0000FF, so it splits into red 0 and blue 1 just as the 64-bit form does.
    EXPECT_EQ(u.studio.keyR, 0.0f);
    EXPECT_EQ(u.studio.keyB, 1.0f);
    // Exact comparison works because narrowing the double 0.2 rounds to the same float as the
    // literal 0.2f.
    EXPECT_EQ(u.studio.spill, 0.2f);
    EXPECT_TRUE(u.studio.mattePreview);
    // Stops the test before the index below if the segment was not read.
    ASSERT_EQ(u.studio.segments.size(), 1u);
    EXPECT_DOUBLE_EQ(u.studio.segments[0].e, 4.0);
}

} // namespace
