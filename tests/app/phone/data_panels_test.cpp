// The data desk's pure steps: the election check before a save, and bulletin stories
// handed to the teleprompter's saved rundown.

#include "app/models/live/election_state.h"
#include "app/models/live/news_story.h"
#include "app/screens/live_studio/data/bulletin_prompter.h"
#include "app/screens/live_studio/data/election_check.h"
#include "app/services/teleprompter_pc_service.h"

#include "support/fake_studio_host.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::run;

namespace {

// Builds a row from only the fields the check looks at. The defaults give a row with a logo but no
// short name and no seats, so each case spells out just what it is about.
ElectionParty checkRow(const char* name, const char* shortName = "", int won = 0, int lead = 0, bool logo = true)
{
    return ElectionParty(QStringLiteral("#123456"), QString(), QString::fromUtf8(name), QString::fromUtf8(shortName),
                         logo ? std::optional<QString>(QStringLiteral("/l.png")) : std::nullopt, won, lead);
}

// Only slugs and script are set; the other fields keep their defaults.
NewsStory promptStory(QStringList slugs, QString script)
{
    NewsStory::Fields f;
    f.slugs = std::move(slugs);
    f.script = std::move(script);
    return NewsStory(std::move(f));
}

} // namespace

TEST(ElectionCheckTest, ProblemsAndNotesOfTheOpenState)
{
    // Names and short names are compared trimmed and without regard to case, and each repeat is
    // reported in its own spelling, so A, a and a spaced A give two problems. A row with no name,
    // short name, seats or logo counts as empty and is left out of the other notes. In the last
    // case 4 + 3 + 1 makes 8 seats against 5, and Alpha alone has 7.
    const struct {
        const char* name;
        ElectionState state;
        QStringList problems;
        QStringList notes;
    } cases[] = {
        {"clean", ElectionState("North", {}, 10, true, {checkRow("Alpha", "AL", 3, 1), checkRow("Beta", "BE", 2)}), {}, {}},
        {"no seats, no parties", ElectionState("  "), {}, {"this state has no parties on it yet.", "Total seats for this state is empty, so there is no majority mark."}},
        {"seats but no name", ElectionState("N", {}, 10, true, {checkRow("", "", 3)}),
         {"Row 1 has seats against it but no party name."}, {"1 party has no short name for the band."}},
        {"A, a and spaced A", ElectionState("N", {}, 10, true, {checkRow("A", "X"), checkRow("a", "Y"), checkRow(" A ", "Z")}),
         {"Two rows are both named a.", "Two rows are both named A."}, {}},
        {"three blank rows", ElectionState("N", {}, 10, true, {checkRow("A", "X"), checkRow("", "", 0, 0, false),
                                                              checkRow("", "", 0, 0, false), checkRow("", "", 0, 0, false)}),
         {}, {"3 empty rows will be saved blank."}},
        {"over the seats", ElectionState("South", {}, 5, true, {checkRow("Alpha", "AL", 4, 3), checkRow("Beta", "al", 1, 0, false)}),
         {"The board accounts for 8 seats, but South has only 5.", "AL shows 7 seats, more than South has.",
          "Two rows share the short name al."},
         {"1 party has no logo."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ElectionCheck check = ElectionCheck::of(c.state);
        // The whole lists are compared, so the order of the messages counts as well as their
        // wording.
        EXPECT_EQ(check.problems, c.problems);
        EXPECT_EQ(check.notes, c.notes);
    }

    // Twelve problems: the dialog shows the first eight.
    ElectionState many("N", {}, 20);
    // Each row has one seat and no name, which gives one problem per row. The total of 12 stays
    // under the 20 seats and blank short names do not count as shared, so nothing else is added.
    for (int i = 0; i < 12; ++i)
        many.parties.push_back(checkRow("", "", 1));
    const ElectionCheck check = ElectionCheck::of(many);
    EXPECT_EQ(check.problems.size(), 12);
    EXPECT_EQ(check.shownProblems().size(), 8);
    // Rows are numbered from 1, so the eighth problem names row 8.
    EXPECT_EQ(check.shownProblems().last(), "Row 8 has seats against it but no party name.");
}

TEST(BulletinPrompterTest, StoriesBecomeScriptsOfTheRundown)
{
    // The rundown is saved, so the count of 2 below relies on starting from a home without an
    // earlier one.
    testsupport::IsolatedHome home;
    const std::vector<NewsStory> three = {promptStory({" Flood\n warning "}, "Water rose."), promptStory({}, ""),
                                          promptStory({}, "Roads closed.")};
    const auto scripts = BulletinPrompter::scripts(three);
    // The empty story keeps its place in this list, and it is send() that leaves it out.
    ASSERT_EQ(scripts.size(), 3);
    // Line breaks and extra spaces in a slug shrink to single spaces, and the cleaned slug serves
    // as both the title and the ## heading line.
    EXPECT_EQ(scripts[0], (std::pair<QString, QString>{"Flood warning", "## Flood warning\nWater rose."}));
    EXPECT_EQ(scripts[2], (std::pair<QString, QString>{"Story 3", "Roads closed."}));

    // Returns how many scripts were added, not how many stories were given: three go in and the
    // one without slug or script is skipped, leaving 2.
    const int appended = run(BulletinPrompter::send(three));
    EXPECT_EQ(appended, 2);
    EXPECT_EQ(BulletinPrompter::sentMessage(appended), "2 stories sent to the teleprompter.");
    const QList<TpScriptItem> rundown = run(TeleprompterPcService::getRundown());
    ASSERT_EQ(rundown.size(), 2);
    // The number comes from the place in the list handed over, before empty stories are dropped,
    // so the second entry is still Story 3.
    EXPECT_EQ(rundown[1].title, "Story 3");

    // One story without slugs is "Story 1", wherever it stood in the run order.
    EXPECT_EQ(BulletinPrompter::scripts({three[2]})[0].first, "Story 1");
    EXPECT_EQ(BulletinPrompter::sentMessage(1), "Sent to the teleprompter.");
    EXPECT_EQ(run(BulletinPrompter::send({three[1]})), 0);
    EXPECT_EQ(BulletinPrompter::sentMessage(0), "There is no script to send.");
    // A slug with an empty script still goes over as its heading line.
    EXPECT_EQ(run(BulletinPrompter::send({promptStory({"Only slug"}, "")})), 1);
}

TEST(FakeStudioHostTest, APhoneStateIsPublishedSavedAndRaisesTheRevision)
{
    testsupport::FakeStudioHost host;
    int heard = 0;
    // Connected before the state is applied, so the one change signal expected below is not
    // missed.
    QObject::connect(host.board.rev(), &ElectionRevision::changed, [&heard](int) { ++heard; });
    host.applyRemoteState(ElectionState(QStringLiteral("East"), QStringLiteral("es_E"), 9, true, {checkRow("Alpha", "AL", 4)}));
    EXPECT_EQ(host.saved, 1);
    EXPECT_EQ(heard, 1);
    // Applying es_E does not switch the open state. el_e_seats takes the 9 seats just sent, while
    // el_p1_short reads PTA and not the AL of the sent row.
    EXPECT_EQ(host.board.openId, "es_demo");
    const LiveVariable* seats = host.variables.byName(QStringLiteral("el_e_seats"));
    // byName returns a pointer, so it is checked before its values are read.
    ASSERT_TRUE(seats);
    EXPECT_EQ(seats->values, QStringList{"9"});
    EXPECT_EQ(host.variables.byName(QStringLiteral("el_p1_short"))->values, QStringList{"PTA"});

    // Queued answers are used up one per pick. The first pick gets the path, the second finds none
    // left and returns nullopt, and both are still recorded in picks.
    host.pickAnswers.push_back(QStringLiteral("/logo.png"));
    EXPECT_EQ(run(host.onPick()(LiveVarType::image)), QStringLiteral("/logo.png"));
    EXPECT_EQ(run(host.onPick()(LiveVarType::image)), std::nullopt);
    EXPECT_EQ(host.picks.size(), 2);
}
