// The recent fonts and texts stores: caps, order, one entry per family or text, and
// changes started together that lose nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/recent_fonts_service.h"
#include "app/services/recent_text_service.h"
#include "app/utils/atomic_json_file.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::run;

namespace {

// Only the family is set. The tests use this to see what the service does with an entry that has
// no weight and no pick time.
RecentFontEntry font(const QString& family)
{
    RecentFontEntry e;
    e.family = family;
    return e;
}

// The text service keeps its list in memory between calls, so it is reset on both sides of each
// test, or the texts of one test would show up in the next. The isolated home is a member: it is
// built before SetUp and destroyed after TearDown, so both resets run while it exists.
class RecentStores : public ::testing::Test {
protected:
    void SetUp() override { RecentTextService::resetForTesting(); }
    void TearDown() override { RecentTextService::resetForTesting(); }
    testsupport::IsolatedHome home;
};

TEST_F(RecentStores, FontsNewestFirstOnePerFamilyAtMostFifteen)
{
    run(RecentFontsService::addRecent({QStringLiteral("Roboto"), 400, false, 1}));
    // The same family again, with another weight and style: the list keeps one Roboto, carrying
    // the values of the later call.
    run(RecentFontsService::addRecent({QStringLiteral("Roboto"), 700, true, 2}));
    auto list = run(RecentFontsService::getRecent());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].fontWeight, 700);
    EXPECT_TRUE(list[0].isItalic);

    for (int i = 0; i < 15; ++i)
        run(RecentFontsService::addRecent(font(QStringLiteral("Family %1").arg(i))));
    list = run(RecentFontsService::getRecent());
    ASSERT_EQ(list.size(), 15);
    EXPECT_EQ(list.front().family, QStringLiteral("Family 14"));
    EXPECT_EQ(list.back().family, QStringLiteral("Family 0")) << "the 16th family pushed Roboto out";
    EXPECT_FALSE(list.front().fontWeight);
    // font() gives no pick time, so the positive value was filled in on the way into the store.
    EXPECT_GT(list.front().pickedAt, 0);

    // The file is read directly, past the service, to see the stored form: an array with the
    // newest entry first.
    const auto stored = AtomicJsonFile::readSync(RecentFontsService::filePath());
    EXPECT_FALSE(stored[0].contains("fontWeight")) << "no weight, no key";
}

TEST_F(RecentStores, MalformedFontElementIsSkipped)
{
    // QFile::open does not create missing directories, so the parent folder is made before the
    // file is written by hand.
    QDir().mkpath(QFileInfo(RecentFontsService::filePath()).path());
    QFile f(RecentFontsService::filePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"([{"family":"Lato"},{"family":7},{"family":"Hind","fontWeight":500,"isItalic":true,"pickedAt":9}])");
    // Closing flushes the buffered text, so that the service reads the complete array.
    f.close();
    // The element whose family is a number is dropped alone; its neighbours stay, in file order.
    // Lato has no other fields and gets the defaults: not italic, pick time 0.
    const auto list = run(RecentFontsService::getRecent());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].family, QStringLiteral("Lato"));
    EXPECT_FALSE(list[0].isItalic);
    EXPECT_EQ(list[0].pickedAt, 0);
    EXPECT_EQ(list[1].fontWeight, 500);
}

TEST_F(RecentStores, FiftyUnawaitedAddsLoseNothing)
{
    // QCoro tasks start running when they are created, so all hundred changes are under way before
    // the first one is awaited. Holding them in vectors keeps them alive until then.
    std::vector<QCoro::Task<void>> fonts;
    std::vector<QCoro::Task<void>> texts;
    for (int i = 0; i < 50; ++i) {
        fonts.push_back(RecentFontsService::addRecent(font(QStringLiteral("F%1").arg(i))));
        texts.push_back(RecentTextService::addRecent(QStringLiteral("text %1").arg(i)));
    }
    for (auto& t : fonts)
        run(std::move(t));
    for (auto& t : texts)
        run(std::move(t));
    const auto recentFonts = run(RecentFontsService::getRecent());
    // Fifty families meet the cap of 15, which leaves F49 down to F35. A change that overwrote
    // another would leave a gap or a wrong order here.
    ASSERT_EQ(recentFonts.size(), 15);
    EXPECT_EQ(recentFonts.front().family, QStringLiteral("F49"));
    EXPECT_EQ(recentFonts.back().family, QStringLiteral("F35"));

    RecentTextService::resetForTesting(); // read back from the file
    const QStringList list = run(RecentTextService::getRecents());
    // The text list holds 50, so here every add must have survived, newest first.
    ASSERT_EQ(list.size(), 50);
    EXPECT_EQ(list.front(), QStringLiteral("text 49"));
    EXPECT_EQ(list.back(), QStringLiteral("text 0"));
}

TEST_F(RecentStores, TextsTrimmedUniqueCappedAndRemoved)
{
    run(RecentTextService::addRecent(QStringLiteral("  Breaking news  ")));
    run(RecentTextService::addRecent(QStringLiteral("Weather")));
    // Trimming makes the first text equal to this one, so it moves to the front instead of
    // appearing twice. The blank text after it is not stored.
    run(RecentTextService::addRecent(QStringLiteral("Breaking news")));
    run(RecentTextService::addRecent(QStringLiteral("   ")));
    EXPECT_EQ(run(RecentTextService::getRecents()), (QStringList{"Breaking news", "Weather"}));

    // Fifty new texts fill the list to its cap and push out both older ones; t49 is then at index
    // 0.
    for (int i = 0; i < 50; ++i)
        run(RecentTextService::addRecent(QStringLiteral("t%1").arg(i)));
    QStringList list = run(RecentTextService::getRecents());
    EXPECT_EQ(list.size(), 50);
    EXPECT_FALSE(list.contains(QStringLiteral("Weather")));

    // Both indexes lie just outside the valid range 0 to 49 and change nothing.
    run(RecentTextService::removeAt(-1));
    run(RecentTextService::removeAt(50));
    EXPECT_EQ(run(RecentTextService::getRecents()).size(), 50);
    // One removal by position takes t49, one by text takes t10, which brings 50 down to 48.
    run(RecentTextService::removeAt(0));
    run(RecentTextService::remove(QStringLiteral("t10")));
    list = run(RecentTextService::getRecents());
    EXPECT_EQ(list.size(), 48);
    EXPECT_FALSE(list.contains(QStringLiteral("t49")));
    EXPECT_FALSE(list.contains(QStringLiteral("t10")));
}

} // namespace
