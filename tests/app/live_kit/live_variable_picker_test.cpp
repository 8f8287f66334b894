// The live variable picker: which tab and state it opens on, the names its grid, chips
// and groups bind, how many party rows it shows, what fits a text or a picture box,
// the search, the previews, and what each way of closing answers.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/config/live_palette.h"
#include "app/models/live/election_board.h"
#include "app/models/live/election_party.h"
#include "app/models/live/election_state.h"
#include "app/models/live/live_variable.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_variable_picker/live_variable_picker.h"
#include "app/widgets/live_variable_picker/variable_picker_groups.h"
#include "support/event_wait.h"
#include "support/reading_contrast.h"
#include "support/run_task.h"

using testsupport::run;
using testsupport::waitUntil;

namespace {

// Opens the picker over a plain window, finds its parts by object name and checks the answer its
// task gives. openPicker() starts the task and waits for the card; the test then clicks or types,
// and run() takes the result. A picked entry answers its variable name, "None" answers an empty
// string, and closing without a choice answers nothing. Names starting with "el_" belong to the
// election tab, and a state's id adds a part to them: "es_up" gives "el_up_p1_won", while the open
// state gives "el_p1_won". Grouping, filtering and wording are also tested directly through
// VariablePickerGroups, without a window.
ElectionState pickerState(const QString& name, const QString& id, int parties)
{
    std::vector<ElectionParty> list;
    // Parties count from 1, as the variable names do. The figures fall by 10 per party: with three
    // parties they are 30, 20 and 10, so a cell's text tells which party it shows.
    for (int i = 1; i <= parties; ++i)
        list.emplace_back(QStringLiteral("#3366cc"), QStringLiteral("ep_%1").arg(i), QStringLiteral("Party %1").arg(i),
                          QStringLiteral("P%1").arg(i), QStringLiteral("/logos/p%1.png").arg(i), 10 * (parties - i + 1), 1, 0);
    return ElectionState(name, id, 120, true, std::move(list));
}

// Two states, the first of them open. The party count is the first state's; the second has nine,
// so rows taken from the wrong state would show in the count.
ElectionBoard pickerBoard(int openParties = 3)
{
    ElectionBoard board({pickerState(QStringLiteral("Uttar"), QStringLiteral("es_up"), openParties),
                         pickerState(QStringLiteral("Madhya"), QStringLiteral("es_mp"), 9)});
    board.openId = QStringLiteral("es_up");
    return board;
}

// A mix of types, names and values for the grouping rules: a multi-line value with a blank line, a
// Windows path, a doubled underscore, entries without a value, and an election name that must stay
// out of the character groups.
LiveVariables pickerVariables()
{
    LiveVariables vars;
    vars.items = {LiveVariable(QStringLiteral("headline"), LiveVarType::singleLine, true, {QStringLiteral("Polls close")}),
                  LiveVariable(QStringLiteral("ticker"), LiveVarType::multiLine, true,
                               {QStringLiteral("one"), QStringLiteral(" "), QStringLiteral("two"), QStringLiteral("three")}),
                  LiveVariable(QStringLiteral("video_1"), LiveVarType::video, true, {QStringLiteral("C:\\clips\\intro.mp4")}),
                  LiveVariable(QStringLiteral("reporter_photo"), LiveVarType::image, true, {}),
                  LiveVariable(QStringLiteral("my__own_words"), LiveVarType::singleLine, false, {}),
                  LiveVariable(QStringLiteral("jingle"), LiveVarType::audioVideo, false, {QStringLiteral("a.mp3")}),
                  LiveVariable(QStringLiteral("el_seats"), LiveVarType::singleLine, true, {QStringLiteral("120")})};
    return vars;
}

// The window is shown first because the picker opens as an overlay on it.
class VariablePicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(900, 760);
        window.show();
    }
    // Opens the picker and waits for its card.
    QCoro::Task<std::optional<QString>> openPicker(const ElectionBoard& board, bool mediaBox, std::optional<QString> current)
    {
        auto task = showLiveVariablePicker(&window, board, mediaBox, pickerVariables(), std::move(current));
        // The card appears only in a later turn of the event loop, so it can't be used right after
        // the call. This is EXPECT because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([&] { return shown() != nullptr; }));
        return task;
    }
    // Looked up afresh at each call, since a test may open several pickers one after another. Null
    // while no picker is open.
    LiveVariablePicker* shown()
    {
        ZqOverlay* overlay = ZqOverlay::topOf(&window);
        return overlay ? qobject_cast<LiveVariablePicker*>(overlay->card()) : nullptr;
    }
    // Entry buttons are named "pick:" plus the variable name. A null result means that the entry
    // isn't offered, which several tests check for. A picker must be open, as shown() is used
    // without a check.
    QPushButton* pick(const QString& name) { return shown()->findChild<QPushButton*>(QStringLiteral("pick:") + name); }
    int partyRows()
    {
        // Tries row heads from 1 upwards and stops at the first one missing, so heads 1 to 6 give
        // 6.
        int n = 0;
        while (shown()->findChild<QWidget*>(QStringLiteral("pickerRowHead%1").arg(n + 1)))
            ++n;
        return n;
    }
    QWidget window;
};

TEST_F(VariablePicker, OpensOnTheBindingsTabAndStateWithItsCellMarked)
{
    // The binding has no state part, so the picker opens on the election tab and follows the open
    // state.
    auto task = openPicker(pickerBoard(), false, QStringLiteral("el_p2_won"));
    LiveVariablePicker* p = shown();
    EXPECT_EQ(p->tab(), LiveVariablePicker::electionTab);
    EXPECT_EQ(p->followedState(), std::nullopt) << "no state's prefix begins el_p2_";
    EXPECT_EQ(p->stateButtonText(), "Open state — Uttar");
    ASSERT_TRUE(pick("el_p2_won"));
    // The chosen cell is marked, and neither its neighbour for the same party nor "None" is.
    EXPECT_TRUE(pick("el_p2_won")->property("current").toBool());
    EXPECT_FALSE(pick("el_p2_lead")->property("current").toBool());
    EXPECT_FALSE(p->findChild<QPushButton*>(QStringLiteral("pickerNone"))->property("current").toBool());
    QTest::mouseClick(pick("el_p2_won"), Qt::LeftButton);
    // The task can be run only once, so it is moved in. The overlay has to be answered before this
    // line.
    EXPECT_EQ(run(std::move(task)), std::optional<QString>(QStringLiteral("el_p2_won")));

    // No binding: "Characters", with "None" as the current choice.
    auto unbound = openPicker(pickerBoard(), false, std::nullopt);
    EXPECT_EQ(shown()->tab(), LiveVariablePicker::charactersTab);
    EXPECT_TRUE(shown()->findChild<QPushButton*>(QStringLiteral("pickerNone"))->property("current").toBool());
    QTest::mouseClick(shown()->findChild<QPushButton*>(QStringLiteral("pickerNone")), Qt::LeftButton);
    // "None" answers an empty string, which clears the binding. That must stay different from an
    // empty optional, which means that nothing was chosen.
    EXPECT_EQ(run(std::move(unbound)), std::optional<QString>(QString()));
}

TEST_F(VariablePicker, TheBoundEntryIsTintedAndCheckedAndABlankPreviewHasNoLine)
{
    // A set of its own, because "strap" holds only spaces and the shared set has no such entry.
    LiveVariables vars;
    vars.items = {LiveVariable(QStringLiteral("headline"), LiveVarType::singleLine, true, {QStringLiteral("Polls close")}),
                  LiveVariable(QStringLiteral("strap"), LiveVarType::singleLine, true, {QStringLiteral("   ")}),
                  LiveVariable(QStringLiteral("ticker"), LiveVarType::multiLine, true, {QStringLiteral("one")})};
    // Called directly, as openPicker() passes the shared variables instead.
    auto task = showLiveVariablePicker(&window, pickerBoard(), false, vars, QStringLiteral("headline"));
    ASSERT_TRUE(waitUntil([&] { return shown() != nullptr; }));
    struct Row {
        const char* name;
        bool checked;
        bool previewLine;
    };
    // Each row lists whether the entry is bound, and so has a check mark, and whether it has a
    // preview line. "strap" has a value, but it is blank, so no line is made for it.
    for (const Row& r : {Row{"headline", true, true}, Row{"strap", false, false}, Row{"ticker", false, true}}) {
        QPushButton* row = pick(QString::fromLatin1(r.name));
        ASSERT_NE(row, nullptr) << r.name;
        EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("entryCheck")) != nullptr, r.checked) << r.name;
        EXPECT_EQ(row->findChild<QWidget*>(QStringLiteral("entryValue")) != nullptr, r.previewLine) << r.name;
        EXPECT_GE(row->height(), 48) << r.name;
        // Only the bound entry has a tint; the others keep a transparent background in their style
        // sheet.
        EXPECT_EQ(row->styleSheet().contains(QStringLiteral("transparent")), !r.checked) << r.name;
    }
    // Choosing the bound entry again answers its name.
    QTest::mouseClick(pick(QStringLiteral("headline")), Qt::LeftButton);
    EXPECT_EQ(run(std::move(task)), std::optional<QString>(QStringLiteral("headline")));
}

TEST_F(VariablePicker, PartyRowsAreAtLeastSixAndEmptyRowsStillBind)
{
    auto task = openPicker(pickerBoard(3), false, QStringLiteral("el_seats"));
    // Three parties are filled up to six rows, so a design can be bound before the parties are
    // known.
    EXPECT_EQ(partyRows(), 6);
    // Row 4 is the first one without a party.
    auto* band4 = shown()->findChild<QWidget*>(QStringLiteral("pickerRowHead4"))->findChild<QLabel*>(QStringLiteral("rowBand"));
    EXPECT_EQ(band4->text(), "empty");
    // An empty row shows a dash instead of a figure. The first party's 30 comes from 10 * (3 - 1 +
    // 1) in pickerState().
    EXPECT_EQ(pick("el_p5_lead")->findChild<QLabel*>(QStringLiteral("cellText"))->text(), "—");
    EXPECT_EQ(pick("el_p1_won")->findChild<QLabel*>(QStringLiteral("cellText"))->text(), "30");
    EXPECT_FALSE(pick("el_p1_logo")) << "a text box shows no logo";
    QTest::mouseClick(pick("el_p5_lead"), Qt::LeftButton);
    // Picking a cell without a party still answers its name.
    EXPECT_EQ(run(std::move(task)), std::optional<QString>(QStringLiteral("el_p5_lead")));

    auto nine = openPicker(pickerBoard(9), false, std::nullopt);
    // With no binding the picker opens on "Characters", so the election tab has to be chosen
    // first.
    shown()->setTab(LiveVariablePicker::electionTab);
    // Six is only the least: nine parties give nine rows.
    EXPECT_EQ(partyRows(), 9);
    QTest::mouseClick(shown()->findChild<QPushButton*>(QStringLiteral("pickerCancel")), Qt::LeftButton);
    EXPECT_EQ(run(std::move(nine)), std::nullopt);
}

TEST_F(VariablePicker, AFollowedStateNamesItsVariablesAndTheOpenStateDoesNot)
{
    ElectionBoard board = pickerBoard();
    // This id differs from "es_up" in case alone, and both give the prefix "el_up_". A binding
    // can't tell them apart, so the first state in the list is taken.
    board.states.push_back(pickerState(QStringLiteral("Upper"), QStringLiteral("es_UP"), 2));
    auto task = openPicker(board, false, QStringLiteral("el_up_p1_won"));
    LiveVariablePicker* p = shown();
    EXPECT_EQ(p->followedState(), std::optional<QString>(QStringLiteral("es_up"))) << "the first state whose prefix fits";
    // Following the second state by its id works all the same; the button then shows its name
    // without "Open state".
    p->followState(QStringLiteral("es_UP"));
    EXPECT_EQ(p->stateButtonText(), "Upper");
    EXPECT_TRUE(pick("el_up_seats"));
    EXPECT_TRUE(pick("el_up_p1_won"));
    // No followed state means the open one again, whose variables carry no state part.
    p->followState(std::nullopt);
    EXPECT_TRUE(pick("el_seats"));
    EXPECT_TRUE(pick("el_p1_won"));
    EXPECT_FALSE(pick("el_up_seats"));
    // A picture box names the logo the same way.
    const auto logos = VariablePickerGroups::electionGroups(board, QStringLiteral("es_UP"), true);
    ASSERT_FALSE(logos.empty());
    EXPECT_EQ(logos[0].title, "Row 1") << "no board field fits a picture box";
    // The id's capitals become small letters in the name: "es_UP" gives "el_up_p1_logo".
    EXPECT_EQ(logos[0].entries[0].name, "el_up_p1_logo");
    EXPECT_EQ(VariablePickerGroups::electionGroups(board, std::nullopt, true)[0].entries[0].name, "el_p1_logo");
    // Outside the card: nothing.
    QTest::mouseClick(ZqOverlay::topOf(&window), Qt::LeftButton, {}, {4, 4});
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

TEST_F(VariablePicker, APictureBoxGetsOnlyPicturesAndVideos)
{
    // The third argument, true, asks for a picture box.
    auto task = openPicker(pickerBoard(), true, QStringLiteral("el_p1_logo"));
    LiveVariablePicker* p = shown();
    EXPECT_TRUE(p->findChild<QWidget*>(QStringLiteral("band:Party rows")));
    // None of the board's own fields is a picture, so its whole group is left out instead of
    // standing empty.
    EXPECT_FALSE(p->findChild<QWidget*>(QStringLiteral("band:The whole board")));
    ASSERT_TRUE(pick("el_p1_logo"));
    // The cell shows only the last part of the stored path "/logos/p1.png".
    EXPECT_EQ(pick("el_p1_logo")->findChild<QLabel*>(QStringLiteral("cellText"))->text(), "p1.png");
    EXPECT_TRUE(pick("el_p1_logo")->property("current").toBool());
    EXPECT_FALSE(pick("el_p1_won"));
    // The same limit holds on the other tab: the video and the photo are offered, the headline is
    // not.
    p->setTab(LiveVariablePicker::charactersTab);
    EXPECT_TRUE(pick("video_1"));
    EXPECT_TRUE(pick("reporter_photo"));
    EXPECT_FALSE(pick("headline"));
    EXPECT_FALSE(pick("jingle")) << "sound with picture fits no box";
    QTest::mouseClick(p->findChild<QWidget*>(QStringLiteral("pickerClose")), Qt::LeftButton);
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

TEST_F(VariablePicker, SearchTurnsTheGridIntoMatchingGroups)
{
    auto task = openPicker(pickerBoard(3), false, QStringLiteral("el_seats"));
    LiveVariablePicker* p = shown();
    // Spaces around the words and capitals don't count, so this finds the same entries as "won".
    p->setSearch(QStringLiteral("  WON "));
    EXPECT_FALSE(p->findChild<QWidget*>(QStringLiteral("pickerGrid")));
    EXPECT_TRUE(p->findChild<QWidget*>(QStringLiteral("band:Row 1")));
    EXPECT_TRUE(p->findChild<QWidget*>(QStringLiteral("band:Row 6")));
    EXPECT_FALSE(p->findChild<QWidget*>(QStringLiteral("band:Uttar"))) << "no board field matches";
    // Row 4 has no party, yet its entries can be searched like the others.
    EXPECT_TRUE(pick("el_p4_won"));
    EXPECT_FALSE(pick("el_p4_lead"));
    // The same search without the widgets, to check the subtitles. There are six groups, one per
    // row, and the board's own fields have none because nothing in them matches.
    const auto groups = VariablePickerGroups::filtered(VariablePickerGroups::electionGroups(pickerBoard(3), std::nullopt, false),
                                                       QStringLiteral("won"));
    ASSERT_EQ(groups.size(), 6u);
    // A filled row names the party that holds it now, by its short name; a row without one says
    // "empty".
    EXPECT_EQ(groups[0].subtitle, std::optional<QString>(QStringLiteral("now P1")));
    EXPECT_EQ(groups[5].subtitle, std::optional<QString>(QStringLiteral("empty")));

    p->setSearch(QStringLiteral("zebra"));
    // Checked before its text is read, as the label is there only when nothing matches.
    ASSERT_TRUE(p->findChild<QLabel*>(QStringLiteral("pickerNothing")));
    EXPECT_EQ(p->findChild<QLabel*>(QStringLiteral("pickerNothing"))->text(), "No match for \"zebra\".");
    // Emptying the field itself, and not through setSearch(), must bring the grid back too.
    p->searchField()->clear();
    EXPECT_TRUE(p->findChild<QWidget*>(QStringLiteral("pickerGrid")));
    // Escape closes the picker like Cancel and answers nothing.
    QTest::keyClick(p, Qt::Key_Escape);
    EXPECT_EQ(run(std::move(task)), std::nullopt);
}

TEST(VariablePickerGroupsTest, TheBindingsStateIsTheFirstWhosePrefixStartsIt)
{
    const auto board = [](std::initializer_list<const char*> ids) {
        std::vector<ElectionState> states;
        for (const char* id : ids) {
            // The state is made with an ordinary id and then given the wanted one, which may be
            // empty.
            states.push_back(pickerState(QString::fromUtf8(id), QStringLiteral("es_x"), 1));
            states.back().id = QString::fromUtf8(id);   // an empty id as a stored book may hold it
        }
        return ElectionBoard(std::move(states));
    };
    // A board, the current binding and the id of the state expected for it; an empty optional
    // means no state.
    struct Case {
        ElectionBoard board;
        std::optional<QString> current;
        std::optional<QString> state;
    };
    // "es_Kerala" gives the prefix "el_kerala_", which "el_kerala_votes" starts with and
    // "el_seats" does not. The last two cases differ only in order: a state with an empty id also
    // fits the binding, so it wins when it comes first and loses when it comes second.
    const std::vector<Case> cases = {
        {board({"es_Goa", "es_Kerala"}), QStringLiteral("el_kerala_votes"), QStringLiteral("es_Kerala")},
        {board({"es_Goa", "es_Kerala"}), QStringLiteral("reporter_name"), std::nullopt},
        {board({"es_Goa", "es_Kerala"}), std::nullopt, std::nullopt},
        {board({"es_Goa", "es_Kerala"}), QStringLiteral("el_seats"), std::nullopt},
        {board({"", "es_Kerala"}), QStringLiteral("el_kerala_votes"), QString()},
        {board({"es_Kerala", ""}), QStringLiteral("el_kerala_votes"), QStringLiteral("es_Kerala")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariablePickerGroups::stateOfBinding(c.board, c.current), c.state)
            << c.current.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(VariablePickerGroupsTest, DeskGroupsPreviewsAndNames)
{
    // For a text box: the video, the photo and the jingle drop out, which leaves one entry in each
    // of the three groups.
    const auto groups = VariablePickerGroups::characterGroups(pickerVariables(), false);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, "The story");
    EXPECT_EQ(groups[1].title, "The strips");
    EXPECT_EQ(groups[2].title, "Yours");
    EXPECT_EQ(groups[0].entries[0].value, "Polls close");
    // Four values are stored, but the one with only a space isn't counted.
    EXPECT_EQ(groups[1].entries[0].value, "3 lines");
    // The doubled underscore becomes a single space, and only the first letter is made a capital.
    EXPECT_EQ(groups[2].entries[0].label, "My own words");
    EXPECT_EQ(groups[2].entries[0].value, "");
    // Election names have a tab of their own, so "el_seats" must not turn up here although it
    // would fit a text box.
    for (const auto& g : groups)
        for (const auto& e : g.entries)
            EXPECT_FALSE(e.name.startsWith(QStringLiteral("el_")));
    // Backslashes separate folders as well, whatever system the test runs on.
    EXPECT_EQ(VariablePickerGroups::shortValue(QStringLiteral("C:\\clips\\intro.mp4")), "intro.mp4");
    EXPECT_EQ(VariablePickerGroups::preview(groups[0].entries[0]), "Polls close");
    // A count like "90/403" is no path: text rows keep it whole.
    EXPECT_EQ(VariablePickerGroups::preview({QStringLiteral("el_declared_of_seats"), QString(), LiveVarType::singleLine,
                                             QStringLiteral("90/403")}),
              "90/403");
    // For a video the value is a path, so only the file name is left.
    EXPECT_EQ(VariablePickerGroups::preview({QStringLiteral("video_1"), QString(), LiveVarType::video,
                                             QStringLiteral("C:\\clips\\intro.mp4")}),
              "intro.mp4");
    // Text that is too long is cut to 42 characters and an ellipsis: of 50 letters, 42 stay.
    EXPECT_EQ(VariablePickerGroups::shortValue(QString(50, QLatin1Char('x'))), QString(42, QLatin1Char('x')) + QStringLiteral("…"));
    EXPECT_EQ(VariablePickerGroups::pretty(QStringLiteral("breaking_title")), "Breaking title");
    EXPECT_EQ(VariablePickerGroups::pretty(QStringLiteral("video_1")), "Video 1");
    // A name made only of underscores would leave nothing to show, so it is returned as it is.
    EXPECT_EQ(VariablePickerGroups::pretty(QStringLiteral("__")), "__");
    EXPECT_EQ(VariablePickerGroups::nothingText(QString()), "Nothing here this box can show.");

    LiveVariables none;
    // Without variables there are no groups at all, not even empty ones with a title.
    EXPECT_TRUE(VariablePickerGroups::characterGroups(none, true).empty());
}

TEST_F(VariablePicker, APageGoneBeforeTheTurnShowsNothing)
{
    // A page of its own inside the window, so that it can be deleted while the window stays for
    // the last check.
    auto* page = new QWidget(&window);
    page->show();
    auto task = showLiveVariablePicker(page, pickerBoard(), false, pickerVariables());
    // Deleted before the event loop turns, when the task has started but the card isn't up yet.
    delete page;
    // The task must still end, and with no answer; otherwise whoever waits for it would be stuck.
    EXPECT_EQ(run(std::move(task)), std::nullopt);
    EXPECT_FALSE(ZqOverlay::topOf(&window));
}

} // namespace

// A dark studio in a light app: the header's icon is drawn in the studio's soft ink, not
// in the app's near-black.
TEST_F(VariablePicker, TheHeaderIconTakesTheStudiosLook)
{
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        // The look is set before the picker is built, so the icon is made in it from the start.
        LivePalette::followMode(mode);
        auto task = openPicker(pickerBoard(), false, std::nullopt);
        auto* icon = shown()->findChild<QLabel*>(QStringLiteral("pickerIcon"));
        ASSERT_TRUE(icon);
        // A colour from a style sheet reaches the palette only when the widget is polished, so
        // this has to come before the palette is read.
        icon->ensurePolished();
        EXPECT_EQ(icon->palette().color(icon->foregroundRole()).rgba(), LivePalette::of(icon).textSoft)
            << (mode == ThemeMode::dark ? "dark" : "light");
        // Each turn closes its picker, so that shown() finds the new one in the next turn and not
        // a leftover.
        QTest::mouseClick(shown()->findChild<QAbstractButton*>(QStringLiteral("pickerCancel")), Qt::LeftButton);
        EXPECT_FALSE(run(std::move(task)).has_value());
    }
    // The look is shared by the whole process, so the light one is set again for the tests that
    // follow.
    LivePalette::followMode(ThemeMode::light);
}

// The whole picker read as a user reads it, in the studio's dark and light looks: every
// word, the search field's hint and every icon against the ground around it.
TEST_F(VariablePicker, EveryPartReadsInBothLooks)
{
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        LivePalette::followMode(mode);
        // Bound to "headline", so the check covers the tinted entry and its check mark as well as
        // the plain ones.
        auto task = openPicker(pickerBoard(), false, QStringLiteral("headline"));
        // Gives the layout and the first paint time to finish before the card is read.
        testsupport::spin(50);
        // The faults come back as text, so an empty string means none, and a failure prints them.
        EXPECT_EQ(testsupport::readingFaultsOf(shown()).toStdString(), "") << (mode == ThemeMode::dark ? "dark" : "light");
        // Typed as real key presses, so the second reading sees the typed words in the field where
        // the hint was, and the filtered list below it.
        QTest::keyClicks(shown()->searchField(), QStringLiteral("Polls"));
        testsupport::spin(50);
        EXPECT_EQ(testsupport::readingFaultsOf(shown()).toStdString(), "")
            << "typed, " << (mode == ThemeMode::dark ? "dark" : "light");
        QTest::mouseClick(shown()->findChild<QAbstractButton*>(QStringLiteral("pickerCancel")), Qt::LeftButton);
        EXPECT_FALSE(run(std::move(task)).has_value());
    }
    LivePalette::followMode(ThemeMode::light);
}
