// The catalogue reply cache against the fake backend, counting requests.
#include "endpoint_test_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "app/services/api_cache_service.h"
#include "app/services/network_failure.h"
#include "app/services/reseller_config_service.h"

using namespace endpointtest;

namespace {

// Runs the catalogue reply cache against a scripted backend and judges it by how many requests
// arrive, which files lie in the cache folder and which "_cv" stamp a reply carries. The fixture
// answers the catalogue routes, and the tests alternate reads with something that changes the
// cache: a new content version, a stopped backend, a damaged file, a clear or a sign-out. The
// cache is one shared instance, so it is reset around each test. A new content version has to be
// read before the reads that should notice it.
const std::string kCv = std::string(kPrefix) + "content_version";

std::string route(const char* path)
{
    return std::string(kPrefix) + path;
}

class ApiCacheTest : public EndpointFixture {
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        cache().resetForTesting();
        cache().setLogSinkForTesting([this](const QString& line) { console << line; });
        // Each reply carries its own route name in "from", so a test can tell which endpoint
        // filled a reply or a file.
        for (const char* path : {"categories", "templates_by_category", "templates_by_subcategory", "free_templates",
                                 "home_data"})
            backend.on("GET", route(path), FakeResponse::json({{"status", true}, {"from", path}}));
    }
    void TearDown() override
    {
        // The cache and the edition configuration are shared instances that outlive the fixture,
        // so anything left in them would carry over into the next test.
        cache().resetForTesting();
        ResellerConfigService::instance().resetForTesting();
        EndpointFixture::TearDown();
    }
    static ApiCacheService& cache() { return ApiCacheService::instance(); }

    // Publishes the stamps as the backend's content version and has the cache read it before
    // returning. A repeated call replaces the earlier reply, and keys that are not given are
    // simply absent from it.
    void contentVersion(const Json& stamps)
    {
        Json reply = stamps;
        reply["status"] = true;
        backend.on("GET", kCv, FakeResponse::json(reply));
        run(cache().checkContentVersion(true));
    }
    // Counts the five catalogue routes only, so content version and category check requests do not
    // disturb the numbers.
    size_t catalogueRequests() const
    {
        size_t n = 0;
        for (const char* path : {"categories", "templates_by_category", "templates_by_subcategory", "free_templates",
                                 "home_data"})
            n += backend.requestsTo(route(path)).size();
        return n;
    }
    // Every cached call once; the number of catalogue requests they made.
    size_t readAll()
    {
        // Working with the difference keeps requests from earlier steps out of the result.
        const size_t before = catalogueRequests();
        run(cache().getCategories());
        run(cache().getTemplatesByCategory(3));
        run(cache().getTemplatesBySubcategory(4));
        run(cache().getFreeTemplates());
        run(cache().getHomeData());
        return catalogueRequests() - before;
    }
    QString cacheFile(const char* name) const { return ApiCacheService::cacheFolder() + QLatin1Char('/') + name; }
    // A missing file gives a null value. Looking up a key in that gives null again, so the
    // comparison fails instead of throwing.
    Json readFile(const char* name) const
    {
        QFile f(cacheFile(name));
        return f.open(QIODevice::ReadOnly) ? Json::parse(f.readAll().toStdString(), nullptr, false) : Json();
    }
    void writeFile(const char* name, const QByteArray& text) const
    {
        QDir().mkpath(ApiCacheService::cacheFolder());
        QFile f(cacheFile(name));
        // ASSERT_TRUE leaves this helper only; the calling test is marked as failed but carries
        // on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(ApiCacheTest, StampsDecideWhatIsFetchedAgain)
{
    // First start: no content version, so every stamp is only its separators.
    EXPECT_EQ(readAll(), 5u);
    // The stamp joins its parts with "|", so the separators show how many there are: two parts for
    // the categories, four for the home data, and one for the free templates, whose empty stamp
    // has no separator.
    EXPECT_EQ(run(cache().getCategories())["_cv"], "|");
    EXPECT_EQ(readFile("home_data.json")["_cv"], "|||");
    EXPECT_EQ(readFile("free_templates.json")["_cv"], "");
    // Calls that take an id get one file per id: category 3 and subcategory 4 here.
    EXPECT_EQ(readFile("category_templates_3.json")["from"], "templates_by_category");
    EXPECT_EQ(readFile("templates_sub_4.json")["_cv"], "|");
    EXPECT_EQ(readAll(), 0u) << "served from memory";

    // The categories stamp is a number on purpose: it has to appear as plain 1 in "A|1|S|X", next
    // to the text stamps.
    const Json v1{{"templates_updated", "A"}, {"categories_updated", 1}, {"subcategories_updated", "S"},
                  {"ads_updated", "X"}, {"resellers_updated", "R"}};
    contentVersion(v1);
    EXPECT_TRUE(console.contains(QStringLiteral("Content version: A|1|S|X")));
    EXPECT_EQ(readAll(), 5u) << "the first content version refreshes every list";
    EXPECT_EQ(run(cache().getHomeData())["_cv"], "A|1|S|X");

    Json v2 = v1;
    // Only the last part moves, from "A|1|S|X" to "A|1|S|Y", so lists whose stamp leaves out the
    // ads still match.
    v2["ads_updated"] = "Y";
    contentVersion(v2);
    backend.clearRequests();
    EXPECT_EQ(readAll(), 1u);
    EXPECT_EQ(backend.requestsTo(route("home_data")).size(), 1u) << "only the home data depends on the ads";

    // After an invalidation that still says the same, the files are served.
    run(cache().invalidateAll());
    EXPECT_EQ(readAll(), 0u);
    // The requests were cleared after the second content version was read, so this single one
    // belongs to the invalidation and the five reads after it. The reads share one check.
    EXPECT_EQ(backend.requestsTo(kCv).size(), 1u);
}

TEST_F(ApiCacheTest, OfflineServesTheFileCopyWhateverItsStamp)
{
    readAll();
    // The order matters: the files are written with empty stamps, then the version moves while the
    // backend still answers, and only then does the backend stop. The cache therefore knows its
    // copy is out of date when the fetch fails.
    contentVersion({{"templates_updated", "B"}});
    backend.stop();
    const Json reply = run(cache().getFreeTemplates());
    EXPECT_EQ(reply["from"], "free_templates");
    EXPECT_EQ(reply["_cv"], "") << "the old copy";
    EXPECT_TRUE(console.contains(QStringLiteral("_fetchAndSave: network failed, using file cache for free_templates")));
    // Without a copy the failure reaches the caller.
    EXPECT_THROW(run(cache().getTemplatesByCategory(99)), NetworkFailure);
}

TEST_F(ApiCacheTest, RefusalsAndDamagedFilesAreNeverServedFromTheCache)
{
    backend.on("GET", route("categories"), FakeResponse::json({{"status", false}, {"message", "later"}}));
    EXPECT_EQ(run(cache().getCategories())["message"], "later");
    // A refusal is handed to the caller but not stored; a stored one would keep answering in place
    // of the backend.
    EXPECT_FALSE(QFile::exists(cacheFile("categories.json")));
    run(cache().getCategories());
    EXPECT_EQ(backend.requestsTo(route("categories")).size(), 2u) << "a refusal is asked again";

    // A torn copy with the right stamp counts as a miss and is replaced.
    writeFile("home_data.json", R"({"status":true,"_cv":"|||","fro)");
    EXPECT_EQ(run(cache().getHomeData())["from"], "home_data");
    EXPECT_EQ(readFile("home_data.json")["from"], "home_data");
    // The refused categories left no file, so the home data is the only name to expect.
    const QStringList left = QDir(ApiCacheService::cacheFolder()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("home_data.json")}) << "no temporary files are left";
}

TEST_F(ApiCacheTest, CategoryNeedsUpdate)
{
    const std::string check = route("category_check");
    // Without a stored file there is no count or date to compare with, so the answer is true and
    // the backend is not asked.
    EXPECT_TRUE(run(cache().checkCategoryNeedsUpdate(3))) << "never opened";
    EXPECT_EQ(backend.requestCount(), 0u);

    // This is the baseline: 4 templates, last changed 2026-01-01. A different count or a different
    // date alone is enough for true, while a refusal gives false even though its 9 differs from 4.
    writeFile("category_templates_3.json", R"({"status":true,"template_count":4,"latest_update":"2026-01-01"})");
    struct Case {
        Json reply;
        bool expected;
    } cases[] = {
        {{{"status", true}, {"template_count", 4}, {"latest_update", "2026-01-01"}}, false},
        {{{"status", true}, {"template_count", 5}, {"latest_update", "2026-01-01"}}, true},
        {{{"status", true}, {"template_count", 4}, {"latest_update", "2026-02-01"}}, true},
        {{{"status", false}, {"template_count", 9}}, false},
        {{{"status", true}, {"template_count", "4"}}, false}, // not an integer: a failure, answered false
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        backend.on("GET", check, FakeResponse::json(c.reply));
        EXPECT_EQ(run(cache().checkCategoryNeedsUpdate(3)), c.expected);
    }
    EXPECT_EQ(backend.requestsTo(check).size(), 5u);
    EXPECT_EQ(backend.requestsTo(check).at(0).target, check + "?category_id=3");
}

TEST_F(ApiCacheTest, ClearingDeletesOnlyTheCatalogueFiles)
{
    contentVersion({{"templates_updated", "A"}});
    readAll();
    // The subcategory detail and the ad settings must go although readAll() does not write them.
    // The ".bak" name must stay, which shows that a file name merely beginning like a catalogue
    // file is not enough.
    for (const char* name : {"notes.txt", "categories.json.bak", "subcategory_detail_2.json", "ad_settings.json",
                             "other.json"})
        writeFile(name, "{}");
    cache().clearAllCaches();
    QStringList left = QDir(ApiCacheService::cacheFolder()).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("categories.json.bak"), QStringLiteral("notes.txt"),
                                 QStringLiteral("other.json")}));
    backend.clearRequests();
    // Five requests need both layers gone: a surviving file or memory entry with the current stamp
    // would save one.
    EXPECT_EQ(readAll(), 5u) << "memory is gone too";
}

// Both ways of signing out clear the catalogue files.
TEST_F(ApiCacheTest, SignOutClearsTheCache)
{
    ApiCacheService::installSignOutHook();
    readAll();
    ASSERT_TRUE(QFile::exists(cacheFile("categories.json")));
    run(auth().logout());
    EXPECT_FALSE(QFile::exists(cacheFile("categories.json")));

    readAll();
    ASSERT_TRUE(QFile::exists(cacheFile("home_data.json")));
    // The logout above ended the session, so a token is set again before the 401 reply, which then
    // forces a sign-out.
    ApiService::instance().setToken(QStringLiteral("tok"));
    backend.on("GET", route("auth/me"), FakeResponse::json({{"status", false}}, 401));
    run(ApiService::instance().get(QStringLiteral("auth/me")));
    // The clearing may finish after get() has returned, so the file is polled for instead of
    // checked once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(cacheFile("home_data.json")); }, 5000))
        << "the forced sign-out cleared it";
}

TEST_F(ApiCacheTest, AMovedEditionStampFetchesTheEditionConfiguration)
{
    const std::string config = route("reseller/config");
    backend.on("GET", config, FakeResponse::json({{"status", true}, {"reseller", Json::object()}}));
    contentVersion({{"resellers_updated", "1"}}); // no stored file yet: counts as moved
    EXPECT_TRUE(QTest::qWaitFor([&] { return backend.requestsTo(config).size() == 1; }, 5000));
    contentVersion({{"resellers_updated", "1"}});
    // The repeated "1" before this must not fetch; the number 2 differs from it and causes the
    // second fetch.
    contentVersion({{"resellers_updated", 2}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return backend.requestsTo(config).size() == 2; }, 5000));
    // The wait above ends as soon as the count is 2. This pause gives an unwanted third request
    // time to arrive before the final count.
    QTest::qWait(100);
    EXPECT_EQ(backend.requestsTo(config).size(), 2u);
}

} // namespace
