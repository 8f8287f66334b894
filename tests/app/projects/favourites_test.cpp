// Favourites: newest first and at most 100, ids compared as text, unknown keys kept,
// quick unawaited toggles never lose each other, unplayable records not listed.
#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "app/services/favourite_service.h"
#include "app/utils/atomic_json_file.h"
#include "projects_test_support.h"

using namespace projecttest;

namespace {

// The id is a Json value so that tests can pass a number or a text. The "gfx_mp4" key is what gets
// the record listed by `getAll`.
TemplateRecord favourite(const Json& id)
{
    return std::make_shared<const Json>(Json{{"id", id}, {"name", "t"}, {"gfx_mp4", "g.mp4"}});
}

// Reads the file itself, past the filter of `getAll`, so records that are not listed and foreign
// keys can be checked.
Json stored()
{
    return AtomicJsonFile::readSync(FavouriteService::storageFile(), AtomicJsonFile::Shape::Object);
}

// Every test gets its own home, and so begins without a favourites file.
class Favourites : public ::testing::Test {
protected:
    IsolatedHome home;
};

// Ids 1 to 101 go in one by one. The last one pushes out id 1, leaving 101 in front and 2 at the
// back.
TEST_F(Favourites, HundredAndFirstDropsTheOldest)
{
    for (int i = 1; i <= 101; ++i)
        ASSERT_TRUE(run(FavouriteService::toggle(favourite(i))));
    const TemplateRecords all = run(FavouriteService::getAll());
    ASSERT_EQ(all.size(), 100u);
    EXPECT_EQ((*all.front())["id"], 101);
    EXPECT_EQ((*all.back())["id"], 2);
}

// `toggle` returns true when it added the record and false when it removed it, so "42" after 42
// must take the favourite away.
TEST_F(Favourites, NumberAndTextIdsAreOneFavourite)
{
    EXPECT_TRUE(run(FavouriteService::toggle(favourite(42))));
    EXPECT_FALSE(run(FavouriteService::toggle(favourite("42"))));
    EXPECT_TRUE(run(FavouriteService::getAll()).empty());
    // Re-adding puts it at the front again.
    run(FavouriteService::toggle(favourite(1)));
    run(FavouriteService::toggle(favourite(42)));
    EXPECT_EQ(FavouriteService::idsOf(run(FavouriteService::getAll())), (std::set<QString>{"1", "42"}));
    EXPECT_EQ((*run(FavouriteService::getAll()).front())["id"], 42);
}

// Toggled twice, because a record wrongly stored by the first call would be matched by the second.
// The missing file shows that the refusal comes before any write.
TEST_F(Favourites, RecordWithoutIdIsNeverStored)
{
    const auto noId = std::make_shared<const Json>(Json{{"name", "x"}, {"gfx_mp4", "g.mp4"}});
    EXPECT_FALSE(run(FavouriteService::toggle(noId)));
    EXPECT_FALSE(run(FavouriteService::toggle(noId)));
    EXPECT_FALSE(QFile::exists(FavouriteService::storageFile()));
}

TEST_F(Favourites, UnawaitedTogglesLoseNoneAndUnknownKeysStay)
{
    ASSERT_TRUE(writeFile(FavouriteService::storageFile(), R"({"owner":"kept","templates":[]})"));
    std::vector<QCoro::Task<bool>> taps;
    // All 50 calls are made before one is awaited, so their read-change-write cycles would
    // overwrite each other unless the service put them in order. Id 0 is among them and counts as
    // a real id.
    for (int i = 0; i < 50; ++i)
        taps.push_back(FavouriteService::toggle(favourite(i)));
    for (auto& t : taps)
        EXPECT_TRUE(run(std::move(t)));
    EXPECT_EQ(run(FavouriteService::getAll()).size(), 50u);
    EXPECT_EQ(stored().value("owner", ""), "kept");
}

// The hidden record has no "gfx_mp4". It is accepted and stays in the file, so the list has one
// record and the storage two.
TEST_F(Favourites, UnplayableFavouritesStayStoredButAreNotListed)
{
    const auto hidden = std::make_shared<const Json>(Json{{"id", 7}, {"template_json", {{"isvideo", true}}}});
    ASSERT_TRUE(run(FavouriteService::toggle(hidden)));
    ASSERT_TRUE(run(FavouriteService::toggle(favourite(8))));
    const TemplateRecords all = run(FavouriteService::getAll());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ((*all.front())["id"], 8);
    EXPECT_EQ(stored()["templates"].size(), 2u);
}

// The text breaks off inside an array, so it neither parses nor has the object shape. Reading
// gives an empty list instead of an error, and the next toggle can write again.
TEST_F(Favourites, DamagedFileReadsAsNoneAndNextToggleStartsAfresh)
{
    ASSERT_TRUE(writeFile(FavouriteService::storageFile(), "[1,2"));
    EXPECT_TRUE(run(FavouriteService::getAll()).empty());
    EXPECT_TRUE(run(FavouriteService::toggle(favourite(3))));
    EXPECT_EQ(FavouriteService::idsOf(run(FavouriteService::getAll())), (std::set<QString>{"3"}));
}

} // namespace
