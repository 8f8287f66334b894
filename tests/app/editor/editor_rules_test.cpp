// The editor's pure rules: step lengths, their text, the export check and its routes,
// the names of saved packages, the package form, and the opening-check thresholds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <functional>

#include <cmath>
#include <limits>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/export_hand_off.h"
#include "app/screens/editor_screen/opening_checks.h"
#include "app/screens/editor_screen/project_file_saver.h"
#include "app/screens/editor_screen/step_durations.h"
#include "app/services/device_resources_service.h"
#include "app/services/project_export_service.h"
#include "app/services/user_roles.h"
#include "support/test_paths.h"

namespace {
using Json = nlohmann::ordered_json;

// A one-box-of-each step built from a template map; boxes are filled by the cases.
StepData stepWith(bool isVideo = false, int videoTime = 0)
{
    // The order of the inputs matters: the cases reach the two video boxes as inputs()[0] and [1],
    // and the text box as [2]. The isvideo flag is a string, not a JSON boolean.
    Json body = {{"width", 1280},
                 {"height", 720},
                 {"isvideo", isVideo ? "true" : "false"},
                 {"input", Json::array({Json{{"type", "video"}, {"diplayname", "A"}},
                                        Json{{"type", "video"}, {"diplayname", "B"}},
                                        Json{{"type", "textinput"}, {"diplayname", "T"}}})},
                 {"wipeinfo", Json{{"videotime", videoTime}}}};
    Json source = {{"id", 1}, {"name", "T"}, {"json", body}};
    // The step receives the source map together with the template parsed from that same map, so
    // the two cannot differ.
    return StepData(source, TemplateModel::fromJson(source), QStringLiteral("1"));
}

VideoFileItem clip(double seconds)
{
    // The length is handed over as whole milliseconds, so clip(4) gives 4000. The path names no
    // real file; the rules work from the given length.
    return VideoFileItem(QStringLiteral("/m/c.mp4"), QStringLiteral("c.mp4"), std::int64_t(seconds * 1000), 1, false);
}

void texts(StepData& step, std::vector<QString> items, int inMs, int stayMs)
{
    // Index 2 is the text box of stepWith(). The in time and the stay time belong to the box and
    // so apply to all its items.
    TemplateInput& box = step.inputs()[2];
    box.timing.inTimeMs = inMs;
    box.timing.stayTimeMs = stayMs;
    for (QString& t : items) {
        TextDataItem item;
        item.text = t;
        box.textItems.push_back(item);
    }
}

ProjectModel projectOf(std::vector<StepData> steps)
{
    return ProjectModel(QStringLiteral("1"), QStringLiteral("P"), QDateTime::currentDateTime(), QDateTime::currentDateTime(),
                        std::move(steps), 45, true);
}
} // namespace

TEST(EditorStepLengths, RulesOfTheSelectedStepAndOfTheCards)
{
    // Each case fills a fresh step and states two lengths: selected for selectedStepSec and card
    // for stepSecAt. They differ when a voice-over or a muted clip is involved.
    struct Case {
        const char* what;
        std::function<void(StepData&)> fill;
        bool isVideo;
        int videoTime;
        StepDurations::Context context;
        double selected;
        double card;
    };
    const std::vector<Case> cases = {
        {"three items, in 500 ms, no stay: 0.5 + 3 x 3", [](StepData& s) { texts(s, {"a", "b", "c"}, 500, 0); }, false, 0, {}, 9.5, 9.5},
        {"a white-space item does not count", [](StepData& s) { texts(s, {"  ", "b"}, 0, 2000); }, false, 0, {}, 2.0, 2.0},
        {"two boxes of 4 s and 7 s: the longest", [](StepData& s) {
             // Clips within a box add up and boxes run side by side: 3 + 4 = 7 s in the second box
             // beats the 4 s of the first.
             s.inputs()[0].videoFiles = {clip(4)};
             s.inputs()[1].videoFiles = {clip(3), clip(4)};
         }, false, 0, {}, 7.0, 7.0},
        {"voice-over 12.3 s against 30 s of media", [](StepData& s) {
             // The selected step takes the 12.3 s measured voice-over from the context even though
             // the media is longer. The card ignores it and shows the media's 30 s.
             s.inputs()[0].videoFiles = {clip(30)};
             s.voiceOverPath = QStringLiteral("/m/vo.wav");
         }, false, 0, {false, 12.3}, 12.3, 30.0},
        {"muted-only card, video template with videotime", [](StepData& s) {
             // The muted clip's 8 s count for neither length. The selected step falls back to the
             // template's videotime of 6 s, and the card stays at 0.
             s.inputs()[0].videoFiles = {clip(8)};
             s.inputs()[0].audioMuted = true;
         }, true, 6, {}, 6.0, 0.0},
        {"muted-only, video template without videotime", [](StepData& s) {
             // With videotime 0 there is no template length to use, so a video template falls back
             // to 10 s for the selected step.
             s.inputs()[0].videoFiles = {clip(8)};
             s.inputs()[0].audioMuted = true;
         }, true, 0, {}, 10.0, 0.0},
        {"muted-only, still template", [](StepData& s) {
             // A still template has no such fallback, so a step with only muted media has length 0
             // in both places.
             s.inputs()[0].videoFiles = {clip(8)};
             s.inputs()[0].audioMuted = true;
         }, false, 0, {}, 0.0, 0.0},
        {"live frame without text: 10 s whatever media", [](StepData& s) { s.inputs()[0].videoFiles = {clip(30)}; },
         false, 0, {true, 0}, 10.0, 10.0},
        {"a voice-over length that is not a number never counts", [](StepData& s) {
             // NaN stands for a length that could not be used. The voice-over is then passed over
             // and the clip's 5 s count, so NaN does not spread into the result.
             s.inputs()[0].videoFiles = {clip(5)};
             s.voiceOverPath = QStringLiteral("/m/vo.wav");
         }, false, 0, {false, std::numeric_limits<double>::quiet_NaN()}, 5.0, 5.0},
    };
    for (const Case& c : cases) {
        StepData step = stepWith(c.isVideo, c.videoTime);
        c.fill(step);
        EXPECT_DOUBLE_EQ(StepDurations::selectedStepSec(step, c.context), c.selected) << c.what;
        EXPECT_DOUBLE_EQ(StepDurations::stepSecAt(step, false, c.context), c.card) << c.what;
    }
}

TEST(EditorStepLengths, TimelineTotalCountsTheThumbnailAndUsesTheVoiceOverOnlyForTheSelectedStep)
{
    StepData a = stepWith();
    a.inputs()[0].videoFiles = {clip(30)};
    // Both steps have a voice-over, but the context carries a single length, so it can only be
    // applied to the step whose index is passed as selected.
    a.voiceOverPath = QStringLiteral("/m/vo.wav");
    StepData b = stepWith();
    b.inputs()[0].videoFiles = {clip(5)};
    b.voiceOverPath = QStringLiteral("/m/vo.wav");
    ProjectModel project = projectOf({a, b});
    project.exportThumbnail = clip(1);
    // The thumbnail counts with this 1.5 s, not with the 1 s length of its own clip.
    project.exportThumbnailMs = 1500;
    // With step 0 selected the total is 1.5 + 12.3 + 5 = 18.8 s. With step 1 selected, the first
    // step returns to its 30 s of media and the total is 43.8 s.
    EXPECT_DOUBLE_EQ(StepDurations::timelineTotalSec(project, 0, {false, 12.3}), 1.5 + 12.3 + 5.0);
    EXPECT_DOUBLE_EQ(StepDurations::timelineTotalSec(project, 1, {false, 12.3}), 1.5 + 30.0 + 12.3);
}

TEST(EditorStepLengths, DisplayText)
{
    // Lengths between 0 and 1 s are shown in milliseconds, and that is decided before rounding,
    // hence "1000 ms" for 0.9996. From 1 s on the value is rounded to whole seconds, so 59.6
    // becomes 01:00. Minutes run past 59 without hours: 6000 s is 100:00.
    const std::vector<std::pair<double, QString>> cases = {
        {0.4, "400 ms"}, {0.9996, "1000 ms"}, {0, "00:00"}, {59.6, "01:00"}, {754, "12:34"}, {6000, "100:00"}, {1, "00:01"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(StepDurations::formatDuration(seconds), text) << seconds;
    // The clock form does split off hours: 3725 = 3600 + 2 x 60 + 5. Below one second it gives the
    // same text in milliseconds.
    EXPECT_EQ(StepDurations::formatClock(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(StepDurations::formatClock(0.4), QStringLiteral("400 ms"));
}

TEST(EditorExportCheck, StepsWithoutAudioOrVideoAndTheMessage)
{
    std::vector<StepData> steps;
    for (int i = 0; i < 6; ++i)
        steps.push_back(stepWith());
    steps[0].inputs()[0].videoFiles = {clip(3)};             // a clip with sound
    steps[2].inputs()[0].videoFiles = {clip(3)};             // a muted clip only
    steps[2].inputs()[0].audioMuted = true;
    // Any one source of sound is enough: the voice-over saves this step although its only clip is
    // muted, as the music alone saves the next one.
    steps[2].voiceOverPath = QStringLiteral("/m/vo.wav");     // ...but a voice-over
    steps[3].bgMusicPath = QStringLiteral("/m/music.mp3");    // music only
    steps[5].inputs()[0].videoFiles = {clip(3)};             // muted only, nothing else
    steps[5].inputs()[0].audioMuted = true;
    steps.erase(steps.begin() + 5);
    steps.push_back(stepWith());
    // The muted clip sits in the second video box this time, and the step is still refused as
    // number 6.
    steps.back().inputs()[1].videoFiles = {clip(2)};
    steps.back().inputs()[1].audioMuted = true;
    const ProjectModel project = projectOf(steps);
    const std::vector<int> refused = ExportHandOff::stepsWithoutAudioOrVideo(project);
    // The result holds step numbers counted from one. Steps 2 and 5 are empty and step 6 has only
    // a muted clip.
    EXPECT_EQ(refused, (std::vector<int>{2, 5, 6}));
    // Takes the step numbers as the check returns them and adds nothing to them.
    EXPECT_EQ(ExportHandOff::cannotExportText({2, 5}),
              QStringLiteral("Step 2, Step 5 has no audio or video.\n\nAdd at least one audio or video file to each step to export."));
}

TEST(EditorExportCheck, RouteByUserType)
{
    using R = ExportHandOff::Route;
    const auto roles = [](Json user) { return UserRoles(std::make_shared<const Json>(std::move(user))); };
    // Without the can_export_video key a reporter gets the choice; only an explicit false sends
    // the reporter to the upload screen. The same false does not change the route of an agency.
    EXPECT_EQ(ExportHandOff::routeFor(roles({{"user_type", "reporter"}})), R::choiceSheet);
    EXPECT_EQ(ExportHandOff::routeFor(roles({{"user_type", "reporter"}, {"can_export_video", false}})), R::uploadScreen);
    EXPECT_EQ(ExportHandOff::routeFor(roles({{"user_type", "agency"}, {"can_export_video", false}})), R::exportScreen);
    EXPECT_EQ(ExportHandOff::routeFor(roles({{"user_type", "user"}})), R::exportScreen);
}

TEST(EditorSaveToFile, FileNamesAndAFreeTarget)
{
    // The accented letter and the exclamation mark are dropped, and the space becomes an
    // underscore.
    EXPECT_EQ(ProjectFileSaver::fileNameFor(QStringLiteral("Élection 2024!")), QStringLiteral("lection_2024.ntd"));
    // When no usable character is left, the name falls back to "project", so the file never ends
    // up as a bare extension. The Devanagari title below takes the same way.
    EXPECT_EQ(ProjectFileSaver::fileNameFor(QStringLiteral("?!…")), QStringLiteral("project.ntd"));
    // The two spaces after the colon give a single underscore, and the apostrophe vanishes without
    // leaving one.
    EXPECT_EQ(ProjectFileSaver::fileNameFor(QStringLiteral("Mayor's Visit:  Day 2")), QStringLiteral("Mayors_Visit_Day_2.ntd"));
    EXPECT_EQ(ProjectFileSaver::fileNameFor(QStringLiteral("समाचार")), QStringLiteral("project.ntd"));

    testsupport::TempDir dir;
    // Neither of the two folder levels exists yet, so copyPackage has to create them before it can
    // copy.
    const QString folder = QString::fromStdString(dir.path().string()) + QStringLiteral("/new/sub");
    QFile package(QString::fromStdString((dir / "p.ntd").string()));
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write("package");
    package.close();
    const QString first = ProjectFileSaver::copyPackage(package.fileName(), folder, QStringLiteral("Vote"));
    EXPECT_EQ(first, folder + QStringLiteral("/Vote.ntd"));
    // The same title again finds its name taken. The copy gets an underscore and thirteen digits
    // before the extension, and the first file keeps its name.
    const QString second = ProjectFileSaver::copyPackage(package.fileName(), folder, QStringLiteral("Vote"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/Vote_\\d{13}\\.ntd$")).match(second).hasMatch()) << second.toStdString();
    QFile kept(first);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("package"));
    // A source that cannot be copied is reported by an exception, not by an empty path.
    EXPECT_THROW(ProjectFileSaver::copyPackage(package.fileName() + QStringLiteral(".gone"), folder, QStringLiteral("Vote")),
                 std::runtime_error);
}

TEST(EditorPackage, EncodesMagicKeyAndGzipAndDecodesBack)
{
    // The name has a letter outside ASCII, so the round trip also shows that the text encoding
    // survives.
    const Json package = {{"version", 1}, {"projects", Json::array({Json{{"project", Json{{"name", "Élection"}}}}})}};
    const QByteArray key = ProjectExportService::defaultKey();
    // Asserted and not just expected, because the checks below index into the key.
    ASSERT_EQ(key.size(), ProjectExportService::kKeyLength);
    const QByteArray bytes = ProjectExportService::encodePackage(package, key);
    // The eight marker bytes are stored unscrambled. The key starts over at the body, so byte 8
    // pairs with key[0] and byte 9 with key[1].
    EXPECT_EQ(bytes.left(8), QByteArray("TWKKPRO1"));
    // The body is the gzip stream XORed with the key: its first bytes unscramble to the gzip magic.
    EXPECT_EQ(uchar(bytes[8] ^ key[0]), 0x1f);
    EXPECT_EQ(uchar(bytes[9] ^ key[1]), 0x8b);
    EXPECT_EQ(ProjectExportService::decodePackage(bytes, key), package);
    // A different key must end in an exception and never return a wrongly decoded package.
    EXPECT_THROW(ProjectExportService::decodePackage(bytes, QByteArrayLiteral("another-key-15!")), std::runtime_error);
    // Seven bytes are shorter than the marker itself, so the length has to be checked before
    // anything is read from the body.
    EXPECT_THROW(ProjectExportService::decodePackage(bytes.left(7), key), std::runtime_error);
}

TEST(EditorOpeningRules, LowStorageAndOldAdapters)
{
    EXPECT_TRUE(OpeningChecks::isLowStorage(2047));
    // The limit itself is enough space: only values below 2048 count as low.
    EXPECT_FALSE(OpeningChecks::isLowStorage(2048));
    EXPECT_FALSE(OpeningChecks::isLowStorage(0)); // unknown
    // "UHD Graphics 620" contains the text "HD Graphics", so a plain search for those words would
    // wrongly report it as old. The software renderers llvmpipe and softpipe are not reported
    // either.
    const std::vector<std::pair<QString, bool>> renderers = {
        {"Mesa Intel(R) HD Graphics 4000 (IVB GT2)", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"Mesa Intel(R) Iris(R) Plus Graphics (ICL GT2)", false},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false},
        {"softpipe", false},
        {"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)", false},
    };
    // oldGpuIn takes a list of adapter names and returns an optional, which holds a value only
    // when one of them is old; here each list has one name.
    for (const auto& [name, old] : renderers)
        EXPECT_EQ(DeviceResourcesService::oldGpuIn({name}).has_value(), old) << name.toStdString();
}
