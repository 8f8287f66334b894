// Text boxes and tables of a live scene: their JSON forms and reader rules.

#include "app/models/live/live_table.h"
#include "app/models/live/live_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Parsing happens before the reader runs, so text that is not valid JSON fails in the parser and
// not with a JsonReadError.
LiveText readText(const char* text)
{
    return LiveText::fromJson(Json::parse(text));
}

LiveTable readTable(const char* text)
{
    return LiveTable::fromJson(Json::parse(text));
}

// Checks that a read fails and that the error names the key at fault. Just JsonReadError is
// caught; another exception leaves the helper and fails the calling test.
template<class Read>
void expectFailsNaming(Read read, const char* json, const char* key)
{
    // The trace adds the JSON to each failure message, since all calls of this helper report the
    // same lines.
    SCOPED_TRACE(json);
    try {
        read(json);
        // Reached just when the read returned normally. The failure is not fatal, so the remaining
        // calls in the test still run.
        ADD_FAILURE() << "read did not fail";
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.path(), key);
    }
}

} // namespace

// Optional keys are left out when their feature is off, so the test switches each feature on to
// make its keys appear. The golden text is compared as a whole, which also fixes the key order and
// the form of numbers, such as 5.0 for a double and 400 for an integer.
TEST(LiveTextJson, EveryFieldWritesTheGoldenTextAndReadsBackToIt)
{
    LiveText t(QStringLiteral("t1"), {QStringLiteral("Hello"), QStringLiteral("World")}, QStringLiteral("slide"));
    t.fontFamily = QStringLiteral("Roboto, Poppins");
    t.sizeFrac = 0.08;
    t.align = 0;
    t.x = 0.1;
    t.y = 0.2;
    t.boxW = 0.5;
    t.boxH = 0.25;
    t.staySec = 5;
    t.animMs = 400;
    t.inTimeMs = 250;
    t.locked = true;
    t.pinned = true;
    t.tableId = QStringLiteral("tb_1");
    // A negative row has to pass through writing and reading unchanged; it is not limited to 0.
    t.cellR = -1;
    t.cellC = 1;
    t.multiline = true;
    t.autoSize = false;
    t.lineHeight = 1.5;
    t.strokeEnabled = true;
    t.strokeWidth = 3;
    t.shadowEnabled = true;
    t.shadowBlur = 6;
    t.shadowDx = 1;
    t.shadowDy = 3;
    t.plateEnabled = true;
    t.plateRadius = 0.25;
    t.fillMode = QStringLiteral("gradient");
    t.fillAngle = 45;
    t.fillOpacity = 0.5;
    t.fillRadius = 4;
    t.fillGroup = true;
    t.fillImage = QStringLiteral("/p/f.png");
    t.fillImageTile = true;
    t.fillImageContain = true;
    t.imageBox = true;
    t.shape = Json::parse(R"({"kind":"ellipse","style":{}})");
    t.variable = QStringLiteral("names");
    t.varIndex = 1;
    t.linkWin = 2;
    t.linkField = QStringLiteral("designation");
    // These three hold build results. They are filled here to show that toJson() leaves them out
    // and copy() drops them.
    t.engineLines = QStringList{QStringLiteral("Hello")};
    t.engineLineSignatures = QStringList{QStringLiteral("Hello|x")};
    t.engineStyle = Json::parse(R"({"font":"/f.ttf"})");

    const std::string golden =
        R"({"id":"t1","items":["Hello","World"],"fontFamily":"Roboto, Poppins","sizeFrac":0.08,"color":4294967295,)"
        R"("align":0,"x":0.1,"y":0.2,"boxW":0.5,"boxH":0.25,"staySec":5.0,"animation":"slide","animMs":400,)"
        R"("inTimeMs":250,"locked":true,"pinned":true,"tableId":"tb_1","cellR":-1,"cellC":1,"multiline":true,)"
        R"("autoSize":false,"lineHeight":1.5,"strokeEnabled":true,"strokeColor":4278190080,"strokeWidth":3.0,)"
        R"("shadowEnabled":true,"shadowColor":2147483648,"shadowBlur":6.0,"shadowDx":1.0,"shadowDy":3.0,)"
        R"("plateEnabled":true,"plateColor":3422552064,"plateRadius":0.25,"fillMode":"gradient",)"
        R"("fillColor":4291176488,"fillColor2":4285143962,"fillAngle":45.0,"fillOpacity":0.5,"fillRadius":4.0,)"
        R"("fillGroup":true,"fillImage":"/p/f.png","fillImageTile":true,"fillImageContain":true,"imageBox":true,)"
        R"("shape":{"kind":"ellipse","style":{}},"variable":"names","varIndex":1,"linkWin":2,)"
        R"("linkField":"designation"})";
    EXPECT_EQ(t.toJson().dump(), golden);

    const LiveText back = LiveText::fromJson(Json::parse(golden));
    // Writing the text again after reading it finds a field that the writer knows but the reader
    // loses. Run-time state is checked apart, as it has no key in the JSON.
    EXPECT_EQ(back.toJson().dump(), golden);
    EXPECT_TRUE(back.engineLines.isEmpty());

    // A copy shares nothing and starts without the run-time state.
    LiveText copy = t.copy();
    EXPECT_TRUE(copy.engineLines.isEmpty());
    EXPECT_TRUE(copy.engineLineSignatures.isEmpty());
    EXPECT_TRUE(copy.engineStyle.empty());
    // The change is made in the copy and looked for in the original. The shape is tested as well
    // because it is a nested JSON value behind an optional, where a shallow copy would show.
    copy.items[0] = QStringLiteral("Changed");
    (*copy.shape)["kind"] = "star";
    EXPECT_EQ(t.items[0], QStringLiteral("Hello"));
    EXPECT_EQ(t.shape->at("kind"), "ellipse");

    // These eleven keys are written even for a plain text. The animation "none" is left out, which
    // fits the reader's rule that a missing animation means "none".
    EXPECT_EQ(LiveText(QStringLiteral("t0"), {QStringLiteral("Hi")}, QStringLiteral("none")).toJson().dump(),
              R"({"id":"t0","items":["Hi"],"fontFamily":"Poppins","sizeFrac":0.06,"color":4294967295,"align":1,)"
              R"("x":0.15,"y":0.4,"boxW":0.6,"boxH":0.16,"staySec":3.0})");
}

// The reader has two kinds of keys. Some accept a wrong type and fall back to a plain value;
// others throw an error that names the key. The table covers the first kind along with older keys
// and defaults, and the calls at the end cover the second.
TEST(LiveTextJson, ReaderRules)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<void(const LiveText&)> check;
    };
    const Case cases[] = {
        {"no animation", R"({"id":"a","items":[]})",
         [](const LiveText& t) {
             EXPECT_EQ(t.animation, QStringLiteral("none"));
             EXPECT_EQ(t.animMs, 500);
         }},
        {"older text key", R"({"text":"one\ntwo"})",
         [](const LiveText& t) {
             // The older single string is split at line breaks into items. An id is made up
             // because the record has none.
             EXPECT_EQ(t.items, (QStringList{"one", "two"}));
             EXPECT_FALSE(t.id.isEmpty());
         }},
        {"empty older text", R"({"text":""})", [](const LiveText& t) { EXPECT_TRUE(t.items.isEmpty()); }},
        {"items keep empty lines", R"({"items":["","word",3]})",
         [](const LiveText& t) {
             // Reading keeps the empty item so that positions stay as stored, and turns the number
             // into text. joined() skips the empty one, so no blank line comes first.
             EXPECT_EQ(t.items, (QStringList{"", "word", "3"}));
             EXPECT_EQ(t.joined(), QStringLiteral("word\n3"));
         }},
        {"older position keys", R"({"cx":0.3,"cy":0.7})",
         [](const LiveText& t) {
             EXPECT_EQ(t.x, 0.3);
             EXPECT_EQ(t.y, 0.7);
         }},
        {"x wins over cx", R"({"x":0.2,"cx":0.3})", [](const LiveText& t) { EXPECT_EQ(t.x, 0.2); }},
        {"varIndex without variable is not written",
         R"({"varIndex":2,"variable":"  "})",
         [](const LiveText& t) {
             // A variable name of spaces alone reads as unset. The index is still kept in memory,
             // but it means nothing without a variable, so the copy loses it.
             EXPECT_EQ(t.varIndex, 2);
             EXPECT_FALSE(t.variable);
             EXPECT_FALSE(t.copy().varIndex);
         }},
        {"cell keys without a table", R"({"cellR":3,"cellC":2})",
         [](const LiveText& t) {
             // Row and column are read just when there is a table id; otherwise both stay 0
             // whatever the record holds.
             EXPECT_FALSE(t.tableId);
             EXPECT_EQ(t.cellR, 0);
             EXPECT_EQ(t.cellC, 0);
         }},
        {"table without a row", R"({"tableId":"tb_1","cellC":2})",
         [](const LiveText& t) {
             EXPECT_EQ(t.cellR, 0);
             EXPECT_EQ(t.cellC, 2);
         }},
        {"tile without a fill picture", R"({"fillImageTile":true,"fillImage":""})",
         [](const LiveText& t) {
             // The flag stays in memory, but an empty path counts as no picture, so its tile key
             // is not written. Reading and writing again therefore loses it.
             EXPECT_TRUE(t.fillImageTile);
             EXPECT_FALSE(t.toJson().contains("fillImageTile"));
         }},
        {"designation without a window", R"({"linkField":"designation"})",
         [](const LiveText& t) {
             // The field needs a linked window to be written. The word is matched by exact case:
             // the next case has a window but spells it "Designation" and reads as "name".
             EXPECT_EQ(t.linkField, QStringLiteral("designation"));
             EXPECT_FALSE(t.toJson().contains("linkField"));
         }},
        {"Designation is a name", R"({"linkField":"Designation","linkWin":0})",
         [](const LiveText& t) { EXPECT_EQ(t.linkField, QStringLiteral("name")); }},
        {"outline off drops its values", R"({"strokeColor":255,"strokeWidth":9})",
         [](const LiveText& t) {
             // With the outline off its colour and width are not carried over, so the copy has the
             // defaults of opaque black and width 2 instead of 255 and 9.
             const LiveText back = t.copy();
             EXPECT_EQ(back.strokeColor, 0xFF000000);
             EXPECT_EQ(back.strokeWidth, 2.0);
         }},
        {"lenient keys", R"({"items":"x","fillMode":5,"shape":"x","tableId":5,"pinned":1,"linkField":3})",
         [](const LiveText& t) {
             // None of these wrong types fails the read. A string is not taken as a list of one
             // item, the number 5 becomes the text "5" for the fill mode, and 1 does not count as
             // true.
             EXPECT_TRUE(t.items.isEmpty());
             EXPECT_EQ(t.fillMode, QStringLiteral("5"));
             EXPECT_FALSE(t.shape);
             EXPECT_FALSE(t.tableId);
             EXPECT_FALSE(t.pinned);
         }},
        {"signed colour", R"({"color":-16777216,"align":2.7})",
         [](const LiveText& t) {
             // A colour stored as a signed 32-bit number is read by its bits: 4294967296 -
             // 16777216 = 4278190080, which is 0xFF000000. The alignment is cut to a whole number
             // and not rounded, so 2.7 gives 2.
             EXPECT_EQ(t.color, 0xFF000000);
             EXPECT_EQ(t.align, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(readText(c.json));
    }

    const auto read = [](const char* json) { return readText(json); };
    // These keys are strict. "locked" throws for a string, although "pinned" reads the wrong-typed
    // 1 as false above, so a new flag has to be placed in one group on purpose.
    expectFailsNaming(read, R"({"sizeFrac":"big"})", "sizeFrac");
    expectFailsNaming(read, R"({"text":5})", "text");
    expectFailsNaming(read, R"({"locked":"yes"})", "locked");
    // The table id is needed in this record, because without one cellR is not looked at and its
    // wrong type would pass unnoticed.
    expectFailsNaming(read, R"({"tableId":"tb","cellR":"1"})", "cellR");
    expectFailsNaming(read, R"({"id":7})", "id");
}

// Without an index the text shows all values of its variable; with one it shows that single value,
// counted from 0. An index past the end or below 0 gives one empty line and not an empty list, so
// the caller still has a line to show.
TEST(LiveTextLines, LinesFromTheBoundVariable)
{
    LiveText t(QStringLiteral("t"), {}, QStringLiteral("none"));
    const QStringList values{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(t.linesFrom(values), values);
    t.varIndex = 1;
    EXPECT_EQ(t.linesFrom(values), QStringList{QStringLiteral("b")});
    t.varIndex = 2;
    EXPECT_EQ(t.linesFrom(values), QStringList{QString()});
    t.varIndex = -1;
    EXPECT_EQ(t.linesFrom(values), QStringList{QString()});
}

// The same round trip as for texts, with operator== added to compare the fields directly as well
// as their written form.
TEST(LiveTableJson, EveryFieldWritesTheGoldenTextAndReadsBackToIt)
{
    LiveTable t(QStringLiteral("tb_1"), true, true);
    t.x = 0.2;
    t.y = 0.25;
    t.w = 0.6;
    t.h = 0.4;
    t.colW = {2, 1};
    t.rowH = {1, 1, 2};
    t.gap = 0.01;
    t.headH = 1.5;
    t.footH = 0.5;
    t.headFmt = QStringLiteral("textImage");
    t.dataSrc = QStringLiteral("election");
    t.elState = QStringLiteral("Kerala");
    // A column without a field is written as null rather than skipped, so that "votes" stays with
    // the third column.
    t.colField = {QStringLiteral("party"), std::nullopt, QStringLiteral("votes")};
    t.headField = QStringLiteral("title");
    t.footField = QStringLiteral("note");
    t.headField2 = QStringLiteral("logo");
    t.footField2 = QStringLiteral("time");
    t.footFmt = QStringLiteral("twoLine");
    // Both splits lie inside 0.1..0.9, the range the reader enforces; a value outside it would not
    // come back unchanged.
    t.headSplit = 0.6;
    t.footSplit = 0.8;
    const std::string golden =
        R"({"id":"tb_1","x":0.2,"y":0.25,"w":0.6,"h":0.4,"colW":[2.0,1.0],"rowH":[1.0,1.0,2.0],"gap":0.01,)"
        R"("header":true,"footer":true,"headH":1.5,"footH":0.5,"headFmt":"textImage","dataSrc":"election",)"
        R"("elState":"Kerala","colField":["party",null,"votes"],"headField":"title","footField":"note",)"
        R"("headField2":"logo","footField2":"time","footFmt":"twoLine","headSplit":0.6,"footSplit":0.8})";
    EXPECT_EQ(t.toJson().dump(), golden);
    const LiveTable back = LiveTable::fromJson(Json::parse(golden));
    EXPECT_EQ(back.toJson().dump(), golden);
    EXPECT_EQ(back, t);

    // Unlike the header and footer flags, which are left out when false, the heights and splits
    // are written even for a table that has neither part.
    EXPECT_EQ(LiveTable(QStringLiteral("tb_0"), false, false).toJson().dump(),
              R"({"id":"tb_0","x":0.1,"y":0.15,"w":0.5,"h":0.3,"colW":[1.0,1.0,1.0],"rowH":[1.0,1.0,1.0],)"
              R"("gap":0.004,"headH":1.0,"footH":1.0,"headSplit":0.7,"footSplit":0.7})");
}

// Covers how the reader repairs missing or odd values, and at the end which keys make it fail
// instead.
TEST(LiveTableJson, ReaderRules)
{
    // An empty weight list counts as a missing one, so the table still gets three equal columns
    // and three equal rows.
    const LiveTable empty = readTable(R"({"colW":[]})");
    EXPECT_EQ(empty.colW, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(empty.rowH, (std::vector<double>{1, 1, 1}));
    EXPECT_TRUE(empty.id.startsWith(QStringLiteral("tb_")));
    // The part after "tb_" must be a number. toLongLong() returns 0 for text it cannot read, so a
    // result above 0 also proves that the rest is all digits.
    EXPECT_GT(empty.id.mid(3).toLongLong(), 0);
    // A numeric id is turned into text here, whereas LiveText throws for one.
    EXPECT_EQ(readTable(R"({"id":5})").id, QStringLiteral("5"));

    // A null weight becomes 1 and keeps its place, so the other columns do not shift.
    EXPECT_EQ(readTable(R"({"colW":[2,null,0.5]})").colW, (std::vector<double>{2, 1, 0.5}));
    // Weights that add up to 0 are shared equally, which avoids dividing by zero.
    EXPECT_EQ(readTable(R"({"colW":[0,0]})").colFractions(), (std::vector<double>{0.5, 0.5}));
    // A negative weight counts as 0: the sum is 2 + 0 + 2 = 4, so the shares are 0.5, 0 and 0.5.
    EXPECT_EQ(readTable(R"({"colW":[2,-1,2]})").colFractions(), (std::vector<double>{0.5, 0, 0.5}));

    // The split is held within 0.1..0.9 so that neither half of the header vanishes; a missing one
    // reads as 0.7.
    const std::pair<const char*, double> splits[] = {{R"({"headSplit":0.95})", 0.9}, {R"({"headSplit":0.01})", 0.1},
                                                     {R"({"headSplit":0.5})", 0.5}, {R"({})", 0.7}};
    for (const auto& [json, split] : splits)
        EXPECT_EQ(readTable(json).headSplit, split) << json;

    // An unknown format reads as "text", which is the default and so is not written back. Names
    // are matched by exact case, hence "Election" is not a data source. The number 1 is not
    // accepted as true for the header.
    const LiveTable odd = readTable(
        R"({"headFmt":"html","footFmt":"imageText","dataSrc":"Election","colField":["",5,"x"],"header":1,"footer":true})");
    EXPECT_EQ(odd.headFmt, QStringLiteral("text"));
    EXPECT_EQ(odd.footFmt, QStringLiteral("imageText"));
    EXPECT_FALSE(odd.dataSrc);
    // Empty and wrong-typed entries become unset but keep their places, so "x" is still the third
    // column.
    EXPECT_EQ(odd.colField, (std::vector<std::optional<QString>>{std::nullopt, std::nullopt, QStringLiteral("x")}));
    EXPECT_FALSE(odd.toJson().contains("headFmt"));
    EXPECT_FALSE(odd.header);
    EXPECT_TRUE(odd.footer);
    // A list in which no column has a field says nothing, so the whole key is dropped when
    // writing.
    EXPECT_FALSE(readTable(R"({"colField":["",null]})").toJson().contains("colField"));

    const auto read = [](const char* json) { return readTable(json); };
    expectFailsNaming(read, R"({"colW":"1,2"})", "colW");
    // An error inside a list names the element as well as the key. A null would have been read as
    // 1, but a string is refused.
    expectFailsNaming(read, R"({"rowH":[1,"x"]})", "rowH[1]");
    expectFailsNaming(read, R"({"colField":{}})", "colField");
    expectFailsNaming(read, R"({"x":"left"})", "x");
    expectFailsNaming(read, R"({"elState":3})", "elState");
}

// vWeights() lists the heights from top to bottom and setVWeights() takes them back in that order.
// Both leave out a header or footer that the table does not have, so the expected count changes
// with the flags.
TEST(LiveTableWeights, VerticalWeightsRunHeaderRowsFooter)
{
    LiveTable t(QStringLiteral("tb"), true, true);
    t.headH = 0.5;
    t.footH = 2;
    t.rowH = {1, 3};
    EXPECT_EQ(t.vWeights(), (std::vector<double>{0.5, 1, 3, 2}));
    EXPECT_TRUE(t.setVWeights({4, 5, 6, 7}));
    EXPECT_EQ(t.headH, 4);
    EXPECT_EQ(t.rowH, (std::vector<double>{5, 6}));
    EXPECT_EQ(t.footH, 7);
    // This table needs four weights: header, two rows and footer. A list of another length is
    // refused as a whole, and the next check shows that nothing was partly stored.
    EXPECT_FALSE(t.setVWeights({1, 2}));
    EXPECT_EQ(t.vWeights(), (std::vector<double>{4, 5, 6, 7}));

    // Turning the header off removes its weight from the list but not from the table. headH keeps
    // the 4 it was given above, so switching the header on again brings its old height back.
    t.header = false;
    EXPECT_EQ(t.vWeights(), (std::vector<double>{5, 6, 7}));
    EXPECT_TRUE(t.setVWeights({1, 1, 1}));
    EXPECT_EQ(t.headH, 4);
    // The weights are divided by their sum: 1/4 and 3/4. An empty list stays empty and is not
    // replaced by a default.
    EXPECT_EQ(LiveTable::norm({1, 3}), (std::vector<double>{0.25, 0.75}));
    EXPECT_TRUE(LiveTable::norm({}).empty());
}
