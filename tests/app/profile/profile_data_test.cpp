// The country, state and language tables with their lookups, and the path reader and
// sizes of the two painted service marks.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <QSet>

#include <cmath>

#include "app/data/countries.h"
#include "app/data/indian_states.h"
#include "app/data/world_languages.h"
#include "app/widgets/brand_icons.h"

namespace {

// India is pinned to the first row and the remaining rows rise strictly by name. A new country has
// to go in at its sorted place and raise the count of 198 used below.
TEST(ProfileTables, CountriesAreIndiaThenAscendingWithoutRepeats)
{
    ASSERT_EQ(std::size(kCountries), 198u);
    EXPECT_STREQ(kCountries[0].code, "IN");
    QSet<QString> names, codes;
    for (size_t i = 0; i < std::size(kCountries); ++i) {
        const CountryEntry& c = kCountries[i];
        names.insert(c.nameText());
        EXPECT_EQ(QString::fromUtf8(c.code).size(), 2) << c.name;
        EXPECT_EQ(QString::fromUtf8(c.code), QString::fromUtf8(c.code).toUpper()) << c.name;
        // The order check starts by comparing rows 1 and 2. Row 1 is left out because its
        // neighbour is India, which stands first without regard to the alphabet.
        if (i > 1) {
            EXPECT_LT(kCountries[i - 1].nameText(), c.nameText()) << "order at " << c.name;
        }
        codes.insert(c.codeText());
    }
    // A set keeps one copy of equal strings, so a repeated name or code would leave its set
    // smaller than 198.
    EXPECT_EQ(names.size(), 198);
    EXPECT_EQ(codes.size(), 198);
}

TEST(ProfileTables, StatesAndLanguages)
{
    ASSERT_EQ(std::size(kIndianStates), 38u);
    QSet<QString> names;
    for (int i = 0; i < 38; ++i) {
        // A state's code is its index plus one, padded to two digits: index 6 must hold "07".
        // Inserting or moving a row therefore shifts codes and fails here.
        EXPECT_EQ(kIndianStates[i].codeText(), QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        names.insert(kIndianStates[i].nameText());
    }
    EXPECT_EQ(names.size(), 38);

    const auto alpha = indianStatesAlphabetical();
    ASSERT_EQ(alpha.size(), 38u);
    EXPECT_EQ(alpha.data(), indianStatesAlphabetical().data()) << "built once and shared";
    const QStringList head = {QStringLiteral("Andaman and Nicobar Islands"), QStringLiteral("Andhra Pradesh"),
                              QStringLiteral("Andhra Pradesh (Before Division)")};
    // The alphabetical list holds pointers to rows rather than rows. A name that is the start of a
    // longer one sorts first, so "Andhra Pradesh" comes before its "(Before Division)" row.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(alpha[size_t(i)]->nameText(), head[i]);
    EXPECT_EQ(alpha[36]->nameText(), QStringLiteral("Uttarakhand"));
    EXPECT_EQ(alpha[37]->nameText(), QStringLiteral("West Bengal"));

    ASSERT_EQ(std::size(kWorldLanguages), 39u);
    EXPECT_STREQ(kWorldLanguages[0].name, "Hindi");
    EXPECT_EQ(kWorldLanguages[0].nativeNameText(), QStringLiteral("हिन्दी"));
    EXPECT_EQ(kWorldLanguages[18].nativeNameText(), QStringLiteral("العربية"));
    // Counts the languages whose English and native names are equal; each comparison adds 0 or 1.
    // A row whose native name was left in English would raise the count above 2.
    int same = 0;
    for (const LanguageEntry& l : kWorldLanguages)
        same += l.nameText() == l.nativeNameText();
    EXPECT_EQ(same, 2) << "English and Filipino";
}

TEST(ProfileTables, Lookups)
{
    struct Case {
        const char* what;
        // An untyped pointer lets country and state rows share one table. The name is read back
        // through the row's own address, so it must stay the first member of both row types; a
        // field placed before it would break the check.
        const void* found;
        const char* expectedName; // nullptr: none
    };
    // Lookups ignore letter case but not spaces, and a state code needs its leading zero: "07"
    // finds Delhi while "7" finds nothing. Empty and unknown keys give a null pointer.
    const Case cases[] = {
        {"country IN", countryByCode(QStringLiteral("IN")), "India"},
        {"country in", countryByCode(QStringLiteral("in")), "India"},
        {"country gB", countryByCode(QStringLiteral("gB")), "United Kingdom"},
        {"country ' IN'", countryByCode(QStringLiteral(" IN")), nullptr},
        {"country 'IN '", countryByCode(QStringLiteral("IN ")), nullptr},
        {"country ''", countryByCode(QString()), nullptr},
        {"country XX", countryByCode(QStringLiteral("XX")), nullptr},
        {"state 07", stateByCode(QStringLiteral("07")), "Delhi"},
        {"state 7", stateByCode(QStringLiteral("7")), nullptr},
        {"state ' 07'", stateByCode(QStringLiteral(" 07")), nullptr},
        {"state ''", stateByCode(QString()), nullptr},
        {"name dElHi", stateByName(QStringLiteral("dElHi")), "Delhi"},
        {"name 'Delhi '", stateByName(QStringLiteral("Delhi ")), nullptr},
        {"name ''", stateByName(QString()), nullptr},
        {"name andhra pradesh", stateByName(QStringLiteral("andhra pradesh")), "Andhra Pradesh"},
        {"name (Before Division)", stateByName(QStringLiteral("Andhra Pradesh (Before Division)")), "Andhra Pradesh (Before Division)"},
    };
    for (const Case& c : cases) {
        // Rows that expect nothing stop here, because the name check below reads through the
        // pointer.
        if (!c.expectedName) {
            EXPECT_EQ(c.found, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(c.found, nullptr) << c.what;
        // Both row kinds start with their name.
        EXPECT_STREQ(*static_cast<const char* const*>(c.found), c.expectedName) << c.what;
    }
    // The table above compares names alone. These two rows have similar names, so their codes
    // confirm that the lookup does not settle for a matching beginning.
    EXPECT_STREQ(stateByName(QStringLiteral("Andhra Pradesh"))->code, "37");
    EXPECT_STREQ(stateByName(QStringLiteral("Andhra Pradesh (Before Division)"))->code, "28");
}

// ---------------------------------------------------------------- path reader

struct El {
    QPainterPath::ElementType type;
    double x, y;
};
constexpr auto M = QPainterPath::MoveToElement;
constexpr auto L = QPainterPath::LineToElement;
constexpr auto C = QPainterPath::CurveToElement;
// Qt stores one cubic as three elements: a CurveToElement with the first control point, then two
// CurveToDataElement entries with the second control point and the end point. The expected lists
// below therefore hold three entries per curve.
constexpr auto D = QPainterPath::CurveToDataElement;

// Copies the path into plain structs, so that a mismatch can be reported by element index with its
// type and coordinates.
std::vector<El> elementsOf(const QPainterPath& path)
{
    std::vector<El> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}

TEST(SvgPathReader, ReadsTheSubsetElementByElement)
{
    struct Case {
        const char* data;
        std::vector<El> expected;
    };
    // Lower-case commands are relative to the current point: after "m10 10", the pair "5 0"
    // reaches (15, 10) and "0 5" then reaches (15, 15). In the smooth cubic, mirroring (10, 10)
    // through (10, 0) gives the control point (10, -10).
    const Case cases[] = {
        // Further pairs after a move are lines; a close returns to the start.
        {"M10 10 20 10 20 20Z", {{M, 10, 10}, {L, 20, 10}, {L, 20, 20}, {L, 10, 10}}},
        {"m10 10 5 0 0 5", {{M, 10, 10}, {L, 15, 10}, {L, 15, 15}}},
        // A smooth cubic mirrors the previous second control point through the current point.
        {"M0 0C0 10 10 10 10 0S20 -10 20 0", {{M, 0, 0}, {C, 0, 10}, {D, 10, 10}, {D, 10, 0}, {C, 10, -10}, {D, 20, -10}, {D, 20, 0}}},
        // After a line it mirrors nothing: the first control point is the current point.
        {"M0 0L10 0S20 10 30 0", {{M, 0, 0}, {L, 10, 0}, {C, 10, 0}, {D, 20, 10}, {D, 30, 0}}},
        // A quadratic's numbers are skipped and the walk continues from the point before it.
        {"M5 5Q10 10 20 20L0 5", {{M, 5, 5}, {L, 0, 5}}},
        {"M5 5q1 1 2 2l1 0", {{M, 5, 5}, {L, 6, 5}}},
        // Numbers before the first command are ignored.
        {"3 4 M1 2 L3 4", {{M, 1, 2}, {L, 3, 4}}},
        // "1.5.5" is 1.5 and 0.5; "-.5" is -0.5; an exponent belongs to its number.
        {"M1.5.5L-.5 1e1", {{M, 1.5, 0.5}, {L, -0.5, 10}}},
        {"M0 0h10v5H2V1", {{M, 0, 0}, {L, 10, 0}, {L, 10, 5}, {L, 2, 5}, {L, 2, 1}}},
        {"M1,1 l2-1", {{M, 1, 1}, {L, 3, 0}}},
        // A zero radius draws a line.
        {"M0 0A0 5 0 0 1 10 0", {{M, 0, 0}, {L, 10, 0}}},
    };
    for (const Case& c : cases) {
        const SvgPathParse parsed = parseSvgPath(QString::fromLatin1(c.data));
        EXPECT_TRUE(parsed.ok()) << c.data << ": " << parsed.error.toStdString();
        const std::vector<El> got = elementsOf(parsed.path);
        // This has to stop the test on a mismatch, since the loop below indexes both lists by the
        // parsed length.
        ASSERT_EQ(got.size(), c.expected.size()) << c.data;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, c.expected[i].type) << c.data << " element " << i;
            EXPECT_NEAR(got[i].x, c.expected[i].x, 1e-9) << c.data << " element " << i;
            EXPECT_NEAR(got[i].y, c.expected[i].y, 1e-9) << c.data << " element " << i;
        }
    }
}

TEST(SvgPathReader, ShortGroupsAreErrorValues)
{
    // These commands have too few numbers: the line has one of two, the cubic five of six, and
    // both lone moves have none. In the arc, "11" is read as a single number, which leaves six
    // where seven are needed.
    for (const char* data : {"M0 0L5", "M0 0C1 2 3 4 5", "M", "M L1 1", "M0 0A10 10 0 11 20 0"}) {
        const SvgPathParse parsed = parseSvgPath(QString::fromLatin1(data));
        EXPECT_FALSE(parsed.ok()) << data << " (flags written together are one number)";
    }
}

TEST(SvgPathReader, ArcSweepFlagPicksTheSide)
{
    struct Case {
        const char* data;
        // The y of the point farthest from the chord, which lies on y = 0. Its sign tells the
        // side, with negative values above the chord because y grows downwards.
        double farY;
    };
    // The chord is 20 long, so a radius of 10 gives a half circle around (10, 0) that reaches y =
    // -10 or 10. A radius of 2 spans just 4 and has to grow fivefold to reach the end point.
    for (const Case& c : {Case{"M0 0A10 10 0 0 1 20 0", -10.0}, Case{"M0 0A10 10 0 0 0 20 0", 10.0},
                          // Radii too small to reach are scaled up to a half circle.
                          Case{"M0 0A2 2 0 0 1 20 0", -10.0}, Case{"M0 0a10 10 0 0 1 20 0", -10.0}}) {
        const SvgPathParse parsed = parseSvgPath(QString::fromLatin1(c.data));
        ASSERT_TRUE(parsed.ok()) << c.data;
        const QRectF bounds = parsed.path.boundingRect();
        // The sign of farY picks which edge of the bounds is the far one. The opposite edge must
        // stay on the chord, so an arc that bulges to both sides would fail.
        EXPECT_NEAR(c.farY < 0 ? bounds.top() : bounds.bottom(), c.farY, 0.05) << c.data;
        EXPECT_NEAR(c.farY < 0 ? bounds.bottom() : bounds.top(), 0, 0.05) << c.data;
        EXPECT_NEAR(parsed.path.currentPosition().x(), 20, 1e-6) << c.data;
        // A half circle is symmetric, so the point halfway along it lies above or below the middle
        // of the chord, at x = 10.
        EXPECT_NEAR(parsed.path.pointAtPercent(0.5).x(), 10, 0.05) << c.data;
    }
}

TEST(BrandIcons, OutlinesParseToTheirEndAndIconsTakeTheirSizes)
{
    for (const SvgPathParse* p : {&BrandIcons::youTubeBody(), &BrandIcons::youTubePlay(), &BrandIcons::facebookCircle(), &BrandIcons::facebookLetter()}) {
        EXPECT_TRUE(p->ok()) << p->error.toStdString();
        // Guards against a parse that reports no error yet yields almost no outline.
        EXPECT_GT(p->path.elementCount(), 3);
    }
    EXPECT_EQ(&BrandIcons::youTubeBody(), &BrandIcons::youTubeBody()) << "parsed once";
    const QRectF body = BrandIcons::youTubeBody().path.boundingRect();
    EXPECT_NEAR(body.width(), 159, 1.5);
    EXPECT_NEAR(body.height(), 110, 0.5);
    const QRectF circle = BrandIcons::facebookCircle().path.boundingRect();
    EXPECT_NEAR(circle.width(), 1024, 0.5);
    EXPECT_NEAR(circle.height(), 1024, 0.5);

    struct Case {
        int size;
        double w, h;
    };
    // Height is the requested size but at least 20, and width follows the outline's ratio of about
    // 159 to 110, or 1.445. Size 10 becomes 20 high and 28.9 wide; size 22 becomes 31.8 wide.
    for (const Case& c : {Case{10, 28.9, 20}, Case{22, 31.8, 22}, Case{24, 34.7, 24}}) {
        YouTubeIcon icon(c.size);
        EXPECT_NEAR(icon.box().width(), c.w, 0.05) << c.size;
        EXPECT_DOUBLE_EQ(icon.box().height(), c.h) << c.size;
    }
    // The circle is as wide as it is high, so its box is square, with the same lower limit of 20.
    EXPECT_EQ(FacebookIcon(24).box(), QSizeF(24, 24));
    EXPECT_EQ(FacebookIcon(10).box(), QSizeF(20, 20));
}

} // namespace
