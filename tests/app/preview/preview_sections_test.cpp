// The overlay, sticker and sound sections of the editor's engine job map: the L-band only
// where the engine is to draw it, template stickers repeated to fill the step, stickers
// whose picture is gone left out (and the engine's sticker numbers after them), the
// step's sound tracks and sources, the logo, the strips, and playback from a later time.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include <cmath>

#include "app/models/global_logo_state.h"
#include "app/services/preview_sections.h"
#include "preview_fixture.h"

namespace {

// Builds a step with overlays, stickers, sound, logo and strips, and checks how each section of
// the job map follows from the project and the request. SetUp puts placeholder files and one real
// picture into the test folder, load parses the project that points at them, and the tests change
// a field or a request flag before building again. The logo comes from a process-wide
// GlobalLogoState, which is reset before and after each test so that one test's logo cannot reach
// the next. The sticker numbering and the shifting of sound sources are also called directly,
// without a build.
class PreviewSectionsTest : public previewtest::PreviewFixture {
protected:
    void SetUp() override
    {
        touch({"clip.mp4", "still.png", "badge.mp4", "music.m4a", "voice.m4a", "lband.png", "banner.png", "logo.png"});
        QImage star(16, 16, QImage::Format_ARGB32);
        star.fill(Qt::yellow);
        // Written as a decodable image, while the names passed to touch hold a single byte.
        ASSERT_TRUE(star.save(dir() + QStringLiteral("/star.png")));
        GlobalLogoState::instance().resetInMemory();
    }
    void TearDown() override { GlobalLogoState::instance().resetInMemory(); }

    ProjectModel load() { return loadFixture(QStringLiteral("overlay_step.json")); }
    QString at(const char* name) const { return dir() + QLatin1Char('/') + QLatin1String(name); }
};

// Collects one key from the entries in list order, so that one comparison covers count, order and
// values. Whole numbers are converted to double, and a value that is not a number throws. The key
// must be present in each entry, because a const JSON object may not be indexed with a missing
// key.
std::vector<double> previewNumbers(const Json& list, const char* key)
{
    std::vector<double> out;
    for (const Json& entry : list)
        out.push_back(entry[key].get<double>());
    return out;
}

} // namespace

TEST_F(PreviewSectionsTest, OverlayStepForPlaybackAtHalfQuality)
{
    PreviewBuildRequest r = request(50);
    r.forPlayback = true;
    // The outer array keeps the single segment as an entry of a list; the stamp pictures are
    // supplied by the request here.
    r.timestampSegments = Json::array({Json{{"pngPath", "ts.png"}, {"startSec", 0.0}, {"endSec", 10.0},
                                            {"posX", 0.15}, {"posY", 0.9}}});
    expectGolden(build(load(), r), QStringLiteral("overlay_playback_50.golden.json"));
}

TEST_F(PreviewSectionsTest, LbandOnlyWhereTheEngineDrawsIt)
{
    // The rows show the rule: the L-band is sent for full-screen playback or when the step is not
    // being edited as a still, and the template size must have an L-band row. The first row sets
    // both flags, and playback wins.
    const struct {
        const char* name;
        bool forPlayback;
        bool staticEdit;
        int width, height;
        Json widths;
        int w, h;
    } cases[] = {
        {"full-screen", true, true, 1280, 720, Json::array({128, 0}), 128, 72},
        {"editor playback", false, false, 1280, 720, Json::array({128, 0}), 128, 72},
        {"still while editing", false, true, 1280, 720, Json::array(), 0, 0},
        {"size without L-band row", true, false, 1920, 1080, Json::array(), 0, 0},
    };
    for (const auto& c : cases) {
        ProjectModel project = load();
        project.steps[0].template_.json.width = c.width;
        project.steps[0].template_.json.height = c.height;
        PreviewBuildRequest r = request(50);
        r.forPlayback = c.forPlayback;
        r.staticEdit = c.staticEdit;
        const Json m = build(project, r).params;
        EXPECT_EQ(m["lbandWidths"], c.widths) << c.name;
        EXPECT_EQ(m["lbandW"], c.w) << c.name;
        EXPECT_EQ(m["lbandH"], c.h) << c.name;
        // Widths, pictures and stretch flags are parallel lists, so they must have equal lengths,
        // also when the L-band is left out and they are empty.
        EXPECT_EQ(m["lbandImagePaths"].size(), c.widths.size()) << c.name;
        EXPECT_EQ(m["lbandStretch"].size(), c.widths.size()) << c.name;
        EXPECT_EQ(m["lbandAnimate"], !c.widths.empty()) << c.name;
    }
}

TEST_F(PreviewSectionsTest, TemplateStickerClipRepeatsUntilTheStepEnds)
{
    const Json stickers = build(load(), request(75)).params["templateStickerInputs"];
    ASSERT_EQ(stickers.size(), 3u);
    // A 4 s clip in a 10 s step starts at 0, 4 and 8 s, and the last run is cut to the 2 s that
    // remain.
    EXPECT_EQ(previewNumbers(stickers, "inDelay"), (std::vector<double>{0, 4, 8}));
    EXPECT_EQ(previewNumbers(stickers, "stayTime"), (std::vector<double>{4, 4, 2}));
    // Position and size are fractions of the 1280 px template, not canvas pixels, so quality 75
    // does not change them. A scale of 0.2 is 256 px, and 128 is half of that, which gives 1088 /
    // 1280 = 0.85.
    EXPECT_DOUBLE_EQ(stickers[0]["posX"].get<double>(), (960 + 128) / 1280.0);
    EXPECT_DOUBLE_EQ(stickers[0]["scale"].get<double>(), 0.2);
    EXPECT_EQ(stickers[2]["displayMode"], "once");
}

TEST_F(PreviewSectionsTest, StickerWithoutItsPictureIsLeftOutAndLaterOnesMoveUp)
{
    ProjectModel project = load();
    const Json stickers = build(project, request(75)).params["stickerInputs"];
    ASSERT_EQ(stickers.size(), 2u);
    EXPECT_EQ(stickers[0]["posX"], 0.5);
    EXPECT_EQ(stickers[1]["posX"], 0.8);
    const StepData& step = project.steps[0];
    // The project's numbers must be translated before a sticker is addressed in the engine,
    // because a dropped one shifts those behind it: 1 becomes 0 and 2 becomes 1. A number past the
    // end of the list has no counterpart, just like a sticker whose picture is gone.
    EXPECT_EQ(PreviewSections::engineStickerIndex(step, 0), std::nullopt) << "its picture is gone";
    EXPECT_EQ(PreviewSections::engineStickerIndex(step, 1), 0);
    EXPECT_EQ(PreviewSections::engineStickerIndex(step, 2), 1);
    EXPECT_EQ(PreviewSections::engineStickerIndex(step, 3), std::nullopt);
}

TEST_F(PreviewSectionsTest, SoundOfTheStep)
{
    ProjectModel project = load();
    StepData& step = project.steps[0];
    // A level of -6 dB as a linear factor: 10 to the power of -0.3, about 0.501.
    const double halfGain = std::pow(10.0, -6 / 20.0);

    // Clips from the step start (the picture between them keeps its 2 s), then the music.
    PreviewData data = build(project, request(75));
    const Json& tracks = data.audioTracks;
    ASSERT_EQ(tracks.size(), 3u);
    // The first clip lasts 3000 ms and the picture after it 2000 ms, so the second clip starts at
    // 5000 ms; the music starts with the step.
    EXPECT_EQ(previewNumbers(tracks, "startOffsetMs"), (std::vector<double>{0, 5000, 0}));
    EXPECT_EQ(previewNumbers(tracks, "trimEndMs"), (std::vector<double>{3000, 5000, 0}));
    EXPECT_DOUBLE_EQ(tracks[0]["volume"].get<double>(), halfGain) << "the clip's own level";
    // This refers into data, so it must not be read once data is assigned again for the
    // voice-over.
    const Json& sources = data.params["audioSources"];
    ASSERT_EQ(sources.size(), 3u);
    // Type 0 is a clip's own sound and 1 the music; the voice-over added further down is 2.
    EXPECT_EQ(previewNumbers(sources, "type"), (std::vector<double>{0, 0, 1}));
    EXPECT_EQ(sources[2]["loop"], true);
    EXPECT_EQ(sources[2]["volume"], 0.25);
    // The sources count in seconds where the tracks count in milliseconds, so this is the 5000
    // from above.
    EXPECT_EQ(sources[1]["startOffsetSec"], 5.0);

    // A voice-over silences the clips; music and voice-over remain.
    step.voiceOverPath = at("voice.m4a");
    step.voSplitData = VideoSplitData{1, 6};
    data = build(project, request(75));
    ASSERT_EQ(data.params["audioSources"].size(), 2u);
    EXPECT_EQ(previewNumbers(data.params["audioSources"], "type"), (std::vector<double>{1, 2}));
    EXPECT_EQ(data.params["audioSources"][1]["trimStartSec"], 1.0);
    EXPECT_EQ(data.params["audioSources"][1]["trimEndSec"], 6.0);

    // Live-frame editing plays no clip sound; music that is gone is left out.
    step.voiceOverPath.reset();
    step.bgMusicPath = at("gone.m4a");
    PreviewBuildRequest live = request(75);
    live.liveFrameMode = true;
    EXPECT_TRUE(build(project, live).params["audioSources"].empty());
}

TEST_F(PreviewSectionsTest, TrimmedClipSoundsPerKeptSegment)
{
    ProjectModel project = load();
    // Index 2 is the second clip; index 1 is the picture between the two.
    VideoFileItem& clip = project.steps[0].inputs()[0].videoFiles[2];
    clip.trimSegments = std::vector<VideoSplitData>{{2, 5}, {8, 8.05}};
    const Json tracks = build(project, request(75)).audioTracks;
    ASSERT_EQ(tracks.size(), 4u);
    // The kept segments follow one another without the cut part: the first starts at 5000 ms and
    // lasts 3000 ms, so the next starts at 8000 ms.
    EXPECT_EQ(previewNumbers(tracks, "startOffsetMs"), (std::vector<double>{0, 5000, 8000, 0}));
    EXPECT_EQ(previewNumbers(tracks, "trimStartMs"), (std::vector<double>{0, 2000, 8000, 0}));
    // The sound of the short segment keeps its true end of 8050 ms, although a picture entry of
    // that length is stretched to 0.1 s.
    EXPECT_EQ(previewNumbers(tracks, "trimEndMs"), (std::vector<double>{3000, 5000, 8050, 0}));
}

TEST_F(PreviewSectionsTest, LogoWrittenWhetherShownOrNot)
{
    ProjectModel project = load();
    Json m = build(project, request(75)).params;
    // The logo keys are written even when there is no logo, with empty paths and a disabled studio
    // entry.
    EXPECT_EQ(m["logoPath"], "");
    EXPECT_EQ(m["logoClipPath"], "");
    EXPECT_EQ(m["logoStudio"], (Json{{"enabled", false}}));
    EXPECT_TRUE(m["logoPosX"].is_number());

    GlobalLogoState::instance().logoPath = at("logo.png");
    GlobalLogoState::instance().logoIsImage = true;
    EXPECT_EQ(build(project, request(75)).params["logoPath"], at("logo.png").toStdString());
    project.steps[0].logoVisible = false;
    EXPECT_EQ(build(project, request(75)).params["logoPath"], "") << "the step hides it";
    // The step still hides its logo here, so the lock alone must bring it back; the clip case
    // below uses the same request for that reason.
    PreviewBuildRequest locked = request(75);
    locked.logoLocked = true;
    EXPECT_EQ(build(project, locked).params["logoPath"], at("logo.png").toStdString()) << "a locked logo shows anyway";

    GlobalLogoState::instance().logoPath = at("clip.mp4");
    GlobalLogoState::instance().logoIsImage = false;
    GlobalLogoState::instance().logoDurationMs = 2500;
    m = build(project, locked).params;
    EXPECT_EQ(m["logoClipPath"], at("clip.mp4").toStdString());
    // The state holds the clip's length in milliseconds and the map in seconds: 2500 becomes 2.5.
    EXPECT_EQ(m["logoLoopDurationSec"], 2.5);
    EXPECT_EQ(m["logoChromaEnabled"], false);
}

TEST_F(PreviewSectionsTest, TickerAndBandStrips)
{
    ProjectModel project = load();
    PreviewData data = build(project, request(75));
    const QString band = QString::fromStdString(data.params["exclusivePngPath"].get<std::string>());
    EXPECT_TRUE(band.startsWith(data.workDir + QStringLiteral("/exclusive/")));
    // A picture that cannot be loaded has height 0, so this also proves that the strip was written
    // as a readable image.
    EXPECT_EQ(QImage(band).height(), 48) << "a 40 px band font at 0.75 is 30 px in a strip 1.6 times as high";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data.params["scrollPngPath"].get<std::string>())));
    EXPECT_EQ(data.params["scrollHeight"], 36);

    PreviewBuildRequest editing = request(75);
    // Blank strips give empty paths, whereas a hidden ticker gives a null path and zeroed values;
    // the two cases must stay distinct.
    editing.blankStrips = true;
    data = build(project, editing);
    EXPECT_EQ(data.params["scrollPngPath"], "");
    EXPECT_EQ(data.params["exclusivePngPath"], "");

    project.steps[0].scrollVisible = false;
    project.scrollDirection = QStringLiteral("rtl");
    const Json m = build(project, request(75)).params;
    EXPECT_TRUE(m["scrollPngPath"].is_null());
    for (const char* key : {"scrollBgColor", "scrollHeight", "scrollSpeed", "scrollPosY"})
        EXPECT_EQ(m[key], 0) << key;
    // Compared with the model's own answer, so the test requires agreement with the project
    // without repeating its direction rule.
    EXPECT_EQ(m["scrollLeftToRight"], project.scrollMovesLeftToRight() ? 1 : 0) << "the direction stays";
}

TEST_F(PreviewSectionsTest, StampSegmentsOnlyWhereTheStepShowsTheStamp)
{
    ProjectModel project = load();
    PreviewBuildRequest r = request(75);
    r.timestampSegments = Json::array({Json{{"pngPath", "a.png"}, {"startSec", 0.0}, {"endSec", 10.0}}});
    EXPECT_EQ(build(project, r).params["timestampSegments"].size(), 1u);
    // The request still carries its segment, so the step's flag alone empties the list.
    project.steps[0].timestampVisible = false;
    EXPECT_TRUE(build(project, r).params["timestampSegments"].empty());
}

TEST(PreviewShiftedAudio, PlaybackFromFiveSeconds)
{
    const auto source = [](double offset, double trimStart, double trimEnd, bool loop) {
        return Json{{"path", "a.m4a"}, {"startOffsetSec", offset}, {"trimStartSec", trimStart},
                    {"trimEndSec", trimEnd}, {"loop", loop}};
    };
    // A trimEnd of 0 sets no end, so the first source is still running at 5 s and its trim start
    // becomes 1 + (5 - 2) = 4.
    const Json in = Json::array({source(2, 1, 0, false),   // began at 2 s: 3 s further into the file
                                 source(7, 0, 0, false),   // starts 2 s after playback
                                 source(0, 0, 4, false),   // its 4 s are over at 5 s
                                 source(3, 1.5, 20, true), // looping: starts at once, its trim kept
                                 Json("not a source")});
    const Json out = PreviewSections::shiftedAudioSources(in, 5.0);
    // Two of the five entries are dropped, the finished one and the one that is not an object, so
    // out[2] is the fourth input.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0]["startOffsetSec"], 0.0);
    EXPECT_EQ(out[0]["trimStartSec"], 4.0);
    EXPECT_EQ(out[1]["startOffsetSec"], 2.0);
    EXPECT_EQ(out[1]["trimStartSec"], 0.0);
    EXPECT_EQ(out[2]["startOffsetSec"], 0.0);
    EXPECT_EQ(out[2]["trimStartSec"], 1.5);
    EXPECT_EQ(out[2]["loop"], true);
}
