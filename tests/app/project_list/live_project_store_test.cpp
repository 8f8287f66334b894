// The live studio's project store as the projects page uses it: listing order and
// skipped files, rename, duplicate, delete and refused ids.
#include "project_list_support.h"

#include <QFile>

using namespace projectlist;

namespace {

class LiveProjectStore : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
};

TEST_F(LiveProjectStore, ListsNewestFirstAndSkipsWhatItCannotTrust)
{
    const LiveProject older = storeLive("Older", 1, 3600);
    const LiveProject newer = storeLive("Newer", 2);
    const QString dir = LiveProjectService::folder();
    testsupport::writeFile(dir + "/noid.json", QByteArray(R"({"name": "x"})"));
    testsupport::writeFile(dir + "/list.json", QByteArray("[1, 2]"));
    testsupport::writeFile(dir + "/other.json", QByteArray(R"({"id": "not_other", "name": "moved"})"));
    testsupport::writeFile(dir + "/CAPS.JSON", QByteArray(R"({"id": "CAPS", "name": "  ", "modifiedAt": "2020-01-01T00:00:00"})"));
    testsupport::writeFile(dir + "/left.json.tmp", QByteArray(R"({"id": "left"})"));

    const std::vector<LiveProject> all = run(LiveProjectService::list());
    QStringList names;
    for (const LiveProject& p : all)
        names << p.name;
    EXPECT_EQ(names, (QStringList{"Newer", "Older", "Live project"}));
    EXPECT_EQ(all[0].sceneCount(), 2);
}

TEST_F(LiveProjectStore, SceneCountReadsBothSidesAndForgivesTheRest)
{
    const struct {
        const char* book;
        int scenes;
    } cases[] = {
        {R"({"landscape": {"scenes": [1, 2, 3]}, "portrait": {"scenes": [1, 2]}})", 5},
        {R"({"landscape": {"scenes": {}}, "portrait": {"scenes": [1, 2]}})", 2},
        {R"([1, 2])", 0},
        {"", 0},
        {"not json", 0},
    };
    for (const auto& c : cases) {
        LiveProject p;
        p.scenes = QString::fromUtf8(c.book);
        EXPECT_EQ(p.sceneCount(), c.scenes) << c.book;
    }
}

TEST_F(LiveProjectStore, RenameDuplicateAndDelete)
{
    const LiveProject p = storeLive("  ", 1);
    EXPECT_EQ(p.name, QStringLiteral("My Live Show"));
    run(LiveProjectService::rename(p.id, QStringLiteral("   ")));
    EXPECT_EQ(run(LiveProjectService::load(p.id))->name, QStringLiteral("My Live Show"));
    run(LiveProjectService::rename(p.id, QStringLiteral("  Morning  ")));
    EXPECT_EQ(run(LiveProjectService::load(p.id))->name, QStringLiteral("Morning"));

    const std::optional<LiveProject> copy = run(LiveProjectService::duplicate(p.id));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, QStringLiteral("Morning copy"));
    EXPECT_NE(copy->id, p.id);
    EXPECT_EQ(copy->scenes, p.scenes);
    EXPECT_FALSE(run(LiveProjectService::duplicate(QStringLiteral("lp_missing"))));

    run(LiveProjectService::remove(p.id));
    EXPECT_FALSE(run(LiveProjectService::load(p.id)));
    EXPECT_EQ(run(LiveProjectService::list()).size(), 1u);
}

TEST_F(LiveProjectStore, IdsOutsideTheFolderAreRefused)
{
    const LiveProject p = storeLive("Show", 0);
    const QString outside = LiveProjectService::folder() + "/../x.json";
    testsupport::writeFile(outside, QByteArray(R"({"id": "x", "name": "outside"})"));
    for (const QString& id : {QStringLiteral("../x"), QStringLiteral("a/b"), QString(), QStringLiteral("..")}) {
        EXPECT_FALSE(run(LiveProjectService::load(id))) << id.toStdString();
        run(LiveProjectService::rename(id, QStringLiteral("hijack")));
        run(LiveProjectService::remove(id));
    }
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(testsupport::readFile(outside), QByteArray(R"({"id": "x", "name": "outside"})"));
}

} // namespace
