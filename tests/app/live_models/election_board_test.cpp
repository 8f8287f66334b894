// The election board: decoding that never loses the board, the number rule, colours,
// the seat order, the variable names and texts, the demo state and its logo file.

#include "app/models/live/election_board.h"
#include "app/models/live/election_demo.h"
#include "app/models/live/election_field.h"

#include "support/isolated_home.h"

#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// A null id is passed on as an empty string. The colour is the same for all, since the cases using
// this look only at names, ids and counts.
ElectionParty party(const char* name, int won, int lead, const char* id = nullptr)
{
    return ElectionParty(QStringLiteral("#112233"), id ? QString::fromLatin1(id) : QString(), QString::fromUtf8(name), QString(),
                         std::nullopt, won, lead);
}

// Gives the keys in written order, which relies on Json keeping the order of insertion.
std::vector<std::string> keysOf(const Json& map)
{
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(ElectionBoard, DecodeKeepsWhatReadsAndAlwaysHoldsTheDemoState)
{
    // Even null gives a full board: the demo state alone, and open.
    const ElectionBoard none = ElectionBoard::decode(nullptr);
    ASSERT_EQ(none.states.size(), 1u);
    EXPECT_EQ(none.states[0].id, "es_demo");
    EXPECT_EQ(none.states[0].name, "State Name");
    EXPECT_EQ(none.states[0].totalSeats, 403);
    EXPECT_EQ(none.states[0].parties.size(), 5u);
    EXPECT_EQ(none.openId, "es_demo");
    EXPECT_EQ(none.revision(), 0);

    // An "open" of the wrong type counts as missing; one naming no state falls back too.
    for (const char* text : {R"({"open":7,"states":[{"id":"es_a","name":"A"}]})",
                             R"({"open":"es_gone","states":[{"id":"es_a","name":"A"}]})"}) {
        const ElectionBoard b = ElectionBoard::decode(Json::parse(text));
        // The demo state is added behind the stored ones, so the fallback for "open" lands on the
        // first stored state and not on the demo.
        ASSERT_EQ(b.states.size(), 2u) << text;
        EXPECT_EQ(b.openId, "es_a") << text;
        EXPECT_EQ(b.states[1].id, "es_demo") << text;
    }

    // One wrong-typed state among good ones is skipped; the others and the demo stay.
    const ElectionBoard mixed = ElectionBoard::decode(Json::parse(
        R"({"open":"es_b","states":[{"id":"es_a"},{"id":"es_x","parties":{"no":1}},5,{"id":"es_b","autoSort":false},
            {"id":"es_demo","name":"Renamed","seats":10}]})"));
    QStringList ids;
    for (const ElectionState& s : mixed.states)
        ids << s.id;
    EXPECT_EQ(ids, QStringList({"es_a", "es_b", "es_demo"}));
    EXPECT_EQ(mixed.openId, "es_b");
    EXPECT_EQ(mixed.open()->autoSort, false);
    // A stored demo state keeps its own seats, but its name is put back to the fixed one:
    // "Renamed" is gone while the 10 stays.
    EXPECT_EQ(mixed.byId("es_demo")->name, "State Name");
    EXPECT_EQ(mixed.byId("es_demo")->totalSeats, 10);

    // A phone's state with a wrong-typed field is refused whole.
    for (const char* bad : {R"({"id":5})", R"({"autoSort":"yes"})", R"({"parties":[{"logo":3}]})", R"({"parties":"x"})"})
        EXPECT_THROW(ElectionState::fromJson(Json::parse(bad)), JsonReadError) << bad;

    // A copy starts its own revision; assigning into a board keeps its listeners.
    ElectionBoard shown = ElectionBoard::decode(nullptr);
    int bumped = 0;
    QObject::connect(shown.rev(), &ElectionRevision::changed, [&bumped](int) { ++bumped; });
    // One bump before the copy, so that its revision of 0 can be told apart from the 1 it would
    // have taken over.
    shown.bumpRev();
    ElectionBoard copy = shown;
    EXPECT_EQ(copy.revision(), 0);
    // Only the contents are replaced. The revision object and its connection stay, and the
    // assignment itself does not count as a bump: two bumps give two signals and revision 2.
    shown = ElectionBoard::decode(Json::parse(R"({"states":[{"id":"es_q"}]})"));
    shown.bumpRev();
    EXPECT_EQ(bumped, 2);
    EXPECT_EQ(shown.revision(), 2);
}

TEST(ElectionBoard, NumbersReadAnyValueWithinBounds)
{
    // Text counts only when it is a whole decimal number, with an optional sign, leading zeros and
    // blanks around it. Fractions are cut towards zero, so -2.5 gives -2. Results are held within
    // plus or minus 1000000000, and any other type gives 0.
    const struct {
        Json value;
        std::int64_t expected;
    } cases[] = {
        {Json("+5"), 5},
        {Json(" 7 "), 7},
        {Json("007"), 7},
        {Json("1.5"), 0},
        {Json("12abc"), 0},
        {Json("\u0661\u0662"), 0},   // Arabic-Indic digits are not decimal digits here
        {Json(1e30), 1000000000},
        {Json(-1e30), -1000000000},
        {Json(3.9), 3},
        {Json(-2.5), -2},
        {Json(true), 0},
        {Json(nullptr), 0},
        {Json(std::int64_t(9000000000000000000)), 1000000000},
        {Json(std::uint64_t(18000000000000000000u)), 1000000000},
        {Json("-99999999999"), -1000000000},
        {Json::array({1}), 0},
    };
    // The large values do not fit a signed 64-bit integer: casting 1e30 is undefined in C++, and
    // 18000000000000000000 would turn negative. The bound therefore has to apply before the
    // conversion.
    for (const auto& c : cases)
        EXPECT_EQ(ElectionParty::_int(c.value), c.expected) << c.value.dump();
}

TEST(ElectionBoard, ColoursBandsAndEmptiness)
{
    // Blanks and any number of leading "#" are ignored, then exactly six hex digits must remain;
    // all else gives the grey 9E9E9E. "+12345" has six characters and would pass as a number, so
    // the digits themselves have to be checked.
    const struct {
        const char* hex;
        QColor expected;
    } colours[] = {
        {"#1565C0", QColor(0x15, 0x65, 0xC0)}, {"1565c0", QColor(0x15, 0x65, 0xC0)}, {" ##abcdef ", QColor(0xAB, 0xCD, 0xEF)},
        {"#12345", QColor(0x9E, 0x9E, 0x9E)},  {"#12345G", QColor(0x9E, 0x9E, 0x9E)}, {"+12345", QColor(0x9E, 0x9E, 0x9E)},
        {"", QColor(0x9E, 0x9E, 0x9E)},
    };
    for (const auto& c : colours)
        EXPECT_EQ(ElectionParty(QString::fromLatin1(c.hex)).color(), c.expected) << c.hex;
    EXPECT_EQ(ElectionParty::fromJson(Json::object()).colorHex, "#9E9E9E");

    // Only a colour: empty, so every variable text is "".
    const ElectionParty onlyColour(QStringLiteral("#FF0000"));
    EXPECT_TRUE(onlyColour.isEmpty());
    // An empty row must show nothing at all, so the zeros of its counts may not appear as "0"
    // either.
    for (const ElectionField& f : electionPartyFields())
        EXPECT_EQ(electionPartyValue(&onlyColour, QLatin1String(f.key)), QString()) << f.key;

    ElectionParty named(QStringLiteral("#000000"), QString(), QStringLiteral(" Alpha "), QStringLiteral("  "));
    // The short name is only blanks, so the band falls back to the full name, trimmed.
    EXPECT_EQ(named.band(), "Alpha");
    const struct {
        std::int64_t change;
        const char* text;
    } changes[] = {{40, "+40"}, {-22, "-22"}, {0, "0"}};
    // A gain needs its plus sign added, a loss brings its own minus, and zero has no sign.
    for (const auto& c : changes) {
        named.change = c.change;
        EXPECT_EQ(electionPartyValue(&named, QStringLiteral("change")), QLatin1String(c.text));
    }
}

TEST(ElectionBoard, SeatOrderBreaksTiesByWonThenNameAndKeepsEqualRows)
{
    // Won and lead together decide first: Top has 21 and all others 5. Among those, more won goes
    // first, so 5 stands before 3 and 3 before 2.
    ElectionState s(QStringLiteral("S"), QStringLiteral("es_s"), 10, true,
                    {party("Beta", 5, 0, "b"), party("alpha", 5, 0, "a"), party("X", 3, 2, "x1"), party("x", 3, 2, "x2"),
                     party("Zed", 2, 3, "z"), party("Top", 1, 20, "t")});
    // Names compare without regard to case, otherwise "Beta" would come before "alpha". "X" and
    // "x" are then equal and keep the order they were given in, which needs a stable sort.
    EXPECT_EQ(s.sortedIds(), QStringList({"t", "a", "b", "x1", "x2", "z"}));
    EXPECT_EQ(s.ordered().front().id, "t");
    // Sorting works on a separate list, so the order entered by hand is still there when autoSort
    // is turned off.
    EXPECT_EQ(s.parties.front().id, "b");
    s.autoSort = false;
    std::vector<QString> manual;
    for (const ElectionParty& p : s.ordered())
        manual.push_back(p.id);
    EXPECT_EQ(manual, (std::vector<QString>{"b", "a", "x1", "x2", "z", "t"}));
}

TEST(ElectionBoard, VariableNamesAndTexts)
{
    // The "es_" prefix is removed only in lower case, and before the text is lowered: "ES_Demo"
    // keeps it, while "es_demo" gives "demo_". A bare "es_" leaves just the underscore, and no
    // state leaves nothing.
    EXPECT_EQ(ElectionField::_statePart(QStringLiteral("ES_Demo")), "es_demo_");
    EXPECT_EQ(ElectionField::_statePart(QStringLiteral("es_")), "_");
    EXPECT_EQ(ElectionField::_statePart(std::nullopt), "");
    EXPECT_EQ(electionBoardVar(QStringLiteral("es_demo"), "seats"), "el_demo_seats");
    EXPECT_EQ(electionBoardVar(std::nullopt, "seats"), "el_seats");
    EXPECT_EQ(electionPartyVar(QStringLiteral("es_demo"), 1, "short"), "el_demo_p1_short");
    // Without a state the name has no state part, and the same variable can serve whichever state
    // is meant.
    EXPECT_EQ(electionPartyVar(std::nullopt, 12, "short"), "el_p12_short");

    const ElectionState demo = ElectionDemo::_build();
    // Declared adds up the seats won, accounted also adds the leads, and awaited is the rest: 403
    // - 391 = 12.
    EXPECT_EQ(demo.declared(), 333);
    EXPECT_EQ(demo.accounted(), 391);
    EXPECT_EQ(demo.awaited(), 12);
    const std::pair<const char*, const char*> demoTexts[] = {
        {"state_name", "State Name"}, {"seats", "403"},           {"majority", "202"},
        {"declared", "333"},          {"accounted", "391"},       {"awaited", "12"},
        {"declared_of_seats", "333/403"}, {"accounted_of_seats", "391/403"}, {"other", ""},
    };
    // The majority is half the seats, rounded down, plus one: 403 / 2 = 201, so 202. An unknown
    // key gives an empty text.
    for (const auto& [key, text] : demoTexts)
        EXPECT_EQ(electionBoardValue(&demo, QLatin1String(key)), QLatin1String(text)) << key;
    std::int64_t changes = 0;
    for (const ElectionParty& p : demo.parties)
        changes += p.change;
    // Seats that one party gains are lost by another, so the changes of the demo have to cancel
    // out. Keep this when editing its numbers.
    EXPECT_EQ(changes, 0);

    // No seats: the texts that need them are empty, the counts still show.
    ElectionState unseated(QStringLiteral(" Far "), QString(), 0, true, {party("A", 7, 3)});
    for (const char* key : {"seats", "majority", "awaited", "declared_of_seats", "accounted_of_seats"})
        EXPECT_EQ(electionBoardValue(&unseated, QLatin1String(key)), QString()) << key;
    EXPECT_EQ(electionBoardValue(&unseated, "declared"), "7");
    // 7 won and 3 leading.
    EXPECT_EQ(electionBoardValue(&unseated, "accounted"), "10");
    EXPECT_EQ(electionBoardValue(&unseated, "state_name"), "Far");
    // 0 seats less 10 accounted for would be -10; the result stops at 0.
    EXPECT_EQ(unseated.awaited(), 0);
    unseated.totalSeats = 400;
    // An even number needs the extra seat too: 400 / 2 + 1 = 201.
    EXPECT_EQ(electionBoardValue(&unseated, "majority"), "201");
    unseated.totalSeats = 5;   // more on the board than there are seats
    EXPECT_EQ(unseated.awaited(), 0);
    // A null state or party is allowed and reads as empty text.
    EXPECT_EQ(electionBoardValue(nullptr, "seats"), QString());
    EXPECT_EQ(electionPartyValue(nullptr, "name"), QString());
}

TEST(ElectionBoard, JsonKeepsItsKeyOrderAndLeavesOutEmptyNames)
{
    ElectionBoard board = ElectionBoard::decode(nullptr);
    // Put before the demo state, so below index 0 is the sparse state and index 1 the demo, whose
    // first party has every field.
    board.states.insert(board.states.begin(), ElectionState(QStringLiteral(" North "), QStringLiteral("es_n"), 9, false,
                                                            {ElectionParty(QStringLiteral("#ABCDEF"), QStringLiteral("ep_1"))}));
    const Json once = board.toJson();
    const Json again = ElectionBoard::decode(Json::parse(once.dump())).toJson();
    // Equal text after a round trip means that decode changes nothing in a board it has written,
    // neither values nor order.
    EXPECT_EQ(again.dump(), once.dump());
    EXPECT_EQ(keysOf(once), (std::vector<std::string>{"open", "states"}));
    EXPECT_EQ(keysOf(once["states"][0]), (std::vector<std::string>{"id", "name", "seats", "autoSort", "parties"}));
    // The blanks are stored as typed and trimmed only for display.
    EXPECT_EQ(once["states"][0]["name"], " North ");
    // Empty names and logos are left out, but the counts are written even when they are 0.
    EXPECT_EQ(keysOf(once["states"][0]["parties"][0]), (std::vector<std::string>{"id", "color", "won", "lead", "change"}));
    EXPECT_EQ(keysOf(once["states"][1]["parties"][0]),
              (std::vector<std::string>{"id", "name", "short", "logo", "color", "won", "lead", "change"}));
    ElectionBoard closed = board;
    closed.openId.reset();
    EXPECT_EQ(keysOf(closed.toJson()), (std::vector<std::string>{"states"}));
}

TEST(ElectionBoard, DemoLogoIsWrittenOnceAndPointsAtThisInstallation)
{
    // Must come before the first call that writes the logo, so that the file lands in the
    // temporary home.
    testsupport::IsolatedHome home;
    ASSERT_TRUE(ElectionDemo::ensureLogoFileSync());
    EXPECT_FALSE(QImage(ElectionDemo::logoPath()).isNull());
    // With the file already in place the call reports success again.
    EXPECT_TRUE(ElectionDemo::ensureLogoFileSync());

    // A board from another computer points its demo logos at the local copy.
    const ElectionBoard moved = ElectionBoard::decode(Json::parse(
        R"({"states":[{"id":"es_demo","parties":[{"id":"p","logo":"/other/pc/live_demo/election_demo_logo.png"},
                                               {"id":"q","logo":"/other/mine.png"}]}]})"));
    // The logo is recognised by the end of its path and replaced by the local one, while the other
    // party's own picture keeps its path.
    EXPECT_EQ(moved.states[0].parties[0].logo, ElectionDemo::logoPath());
    EXPECT_EQ(moved.states[0].parties[1].logo, "/other/mine.png");
}
