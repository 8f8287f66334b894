// The texts of the projects page's cards and the media the duplicate sheet offers.
#include "project_list_support.h"

#include "app/screens/project_list_text.h"
#include "app/screens/project_media_entries.h"

using namespace projectlist;

namespace {

// `now` is passed in, so the clock plays no part. The rows sit on both sides of the limits: 59 s
// is still "Just now" and 60 s is "1m ago"; 6 days 23 hours is cut to "6d ago", while a full 7
// days switches to the date. From 12 March, 40 days back is 31 January, as February 2026 has 28
// days.
TEST(ProjectListTexts, AgeIsCutToWholeUnits)
{
    const QDateTime now(QDate(2026, 3, 12), QTime(10, 0));
    const struct {
        qint64 secsAgo;
        const char* text;
    } cases[] = {
        {-3600, "Just now"}, // a date in the future
        {59, "Just now"},
        {60, "1m ago"},
        {61 * 60, "1h ago"},
        {23 * 3600 + 59 * 60, "23h ago"},
        {6 * 86400 + 23 * 3600, "6d ago"},
        {7 * 86400, "5 Mar"},
        {40 * 86400, "31 Jan"},
    };
    // The age is negated, so -3600 gives a moment one hour ahead of `now`.
    for (const auto& c : cases)
        EXPECT_EQ(ProjectListText::age(now.addSecs(-c.secsAgo), now), QString::fromLatin1(c.text)) << c.secsAgo;
}

// The three templates hold 1 + 2 + 1 video and 1 + 0 + 1 text inputs, hence "4 video" and "2
// text". Stickers are not mentioned, a kind without inputs is left out, and only a count of 1
// takes the singular.
TEST(ProjectListTexts, InfoCountsTemplateInputsNotMedia)
{
    ProjectModel one = listProject("1", "One", {listTemplate({})});
    EXPECT_EQ(ProjectListText::projectInfo(one), QStringLiteral("1 step"));
    ProjectModel three = listProject("3", "Three",
                                     {listTemplate({"video", "textinput"}), listTemplate({"video", "video", "sticker"}),
                                      listTemplate({"video", "textinput"})});
    three.steps[0].inputs()[0].videoFiles = {listMedia("/a.mp4"), listMedia("/b.mp4")}; // media do not count
    EXPECT_EQ(ProjectListText::projectInfo(three), QStringLiteral("3 steps \u00B7 4 video \u00B7 2 text"));
    EXPECT_EQ(ProjectListText::projectInfo(listProject("0", "None", {})), QStringLiteral("0 steps"));
    EXPECT_EQ(ProjectListText::sceneCount(1), QStringLiteral("1 scene"));
    EXPECT_EQ(ProjectListText::sceneCount(0), QStringLiteral("0 scenes"));
}

// Entries run step by step: filled inputs in template order, then music or voice-over. Numbers
// count within a kind, so the third input is "Video 2" because the sticker before it has its own
// count. Inputs without media give no entry.
TEST(ProjectListTexts, MediaEntriesFollowStepsAndClearOnlyTheirOwnMedia)
{
    ProjectModel p = listProject("1", "Media",
                                 {listTemplate({"video", "sticker", "video", "textinput"}), listTemplate({"video"})});
    auto& first = p.steps[0].inputs();
    first[0].videoFiles = {listMedia("/v1.mp4")};
    first[0].thumbOverride = QByteArray("png");
    first[1].videoFiles = {listMedia("/s.png")};
    first[2].videoFiles = {listMedia("/v2.mp4")};
    p.steps[0].bgMusicPath = QStringLiteral("/music.mp3");
    p.steps[1].voiceOverPath = QStringLiteral("/voice.m4a"); // its only video input is empty

    const std::vector<ProjectMediaEntry> entries = collectProjectMedia(p);
    QStringList labels;
    std::vector<bool> ticked;
    for (const ProjectMediaEntry& e : entries) {
        labels << e.label;
        ticked.push_back(e.defaultClear);
    }
    EXPECT_EQ(labels, (QStringList{"Step 1 \u00B7 Video 1", "Step 1 \u00B7 Sticker 1", "Step 1 \u00B7 Video 2",
                                   "Step 1 \u00B7 Background Music", "Step 2 \u00B7 Voice Over"}));
    // Background music is the one entry not ticked beforehand.
    EXPECT_EQ(ticked, (std::vector<bool>{true, true, true, false, true}));

    // Entries collected from `p` are applied to a copy, so each must find its medium by position
    // and not hold on to the source.
    ProjectModel copy = p.copy();
    entries[0].clear(copy);
    entries[3].clear(copy);
    entries[4].clear(copy);
    // Clearing an input also removes its thumbnail override, which would otherwise show a medium
    // that is gone.
    EXPECT_TRUE(copy.steps[0].inputs()[0].videoFiles.empty());
    EXPECT_FALSE(copy.steps[0].inputs()[0].thumbOverride.has_value());
    // Entry 2 was not cleared, so the neighbouring input of the same step must be untouched.
    EXPECT_EQ(copy.steps[0].inputs()[2].videoFiles.size(), 1u);
    EXPECT_FALSE(copy.steps[0].bgMusicPath.has_value());
    EXPECT_FALSE(copy.steps[1].voiceOverPath.has_value());
    EXPECT_EQ(p.steps[0].inputs()[0].videoFiles.size(), 1u); // the source keeps its media

    ProjectModel shorter = listProject("2", "Short", {listTemplate({"video"})});
    entries[4].clear(shorter); // no step 2 there: nothing happens
    entries[2].clear(shorter); // no input 3 there
    EXPECT_EQ(shorter.steps.size(), 1u);
}

} // namespace
