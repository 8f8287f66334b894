#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/reseller_config_service.h"
#include "app/utils/atomic_json_file.h"
#include "session_test_support.h"
#include "support/fake_backend.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using Json = nlohmann::ordered_json;
using sessiontest::run;

namespace {

const char kPublic[] = "/v19/index.php/reseller/public_info";
const char kFull[] = "/v19/index.php/reseller/config";

Json fullReseller()
{
    return {{"key", "BRISQUEL"},         {"name", "Brisquel"},
            {"app_display_name", "Brisquel News"},
            {"theme_primary_hex", "#1976D2"},
            {"feature_flags", {{"ads", "TRUE"}}},
            {"reseller_type", "standard"},
            {"reseller_mobile", "+91 98765-43210"},
            {"reseller_whatsapp", "+91 98765 43210"},
            {"jq_secret", "project-secret-xyz"},
            {"updated_at", "2026-01-01 10:00:00"}};
}

class ResellerConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        service().resetForTesting();
    }
    void TearDown() override
    {
        service().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    static ResellerConfigService& service() { return ResellerConfigService::instance(); }

    sessiontest::IsolatedHome home;
    FakeBackend backend;
};

TEST_F(ResellerConfigTest, PublicFailuresRetryAfter5And15And60SecondsThenStop)
{
    backend.on("GET", kPublic, FakeResponse::text("down", 503, "text/plain"));
    run(service().loadPublicInfo());
    EXPECT_EQ(service().lastError(), QStringLiteral("Something went wrong. Please try again."));
    EXPECT_TRUE(service().lastErrorAt());
    EXPECT_EQ(service().pendingRetryDelayMs(), 5000);
    run(service().fireRetryForTesting());
    EXPECT_EQ(service().pendingRetryDelayMs(), 15000);
    run(service().fireRetryForTesting());
    EXPECT_EQ(service().pendingRetryDelayMs(), 60000);
    run(service().fireRetryForTesting());
    EXPECT_EQ(service().pendingRetryDelayMs(), -1);
    EXPECT_EQ(service().retryCount(), 3);
    // Later failures of the run schedule nothing more.
    run(service().loadPublicInfo());
    EXPECT_EQ(service().pendingRetryDelayMs(), -1);
    EXPECT_EQ(backend.requestsTo(kPublic).size(), 5u);
}

TEST_F(ResellerConfigTest, FullConfigIsCachedWithTheSecretSealedAndServedOffline)
{
    backend.on("GET", kFull, FakeResponse::json({{"status", true}, {"reseller", fullReseller()}}));
    QSignalSpy changed(&service(), &ResellerConfigService::changed);
    auto config = run(service().getConfig());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->jqSecret, QStringLiteral("project-secret-xyz"));
    EXPECT_GE(changed.count(), 1);
    run(AtomicJsonFile::flush(ResellerConfigService::cacheFile()));

    QFile cache(ResellerConfigService::cacheFile());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QByteArray stored = cache.readAll();
    EXPECT_FALSE(stored.contains("project-secret-xyz"));
    EXPECT_TRUE(stored.contains("+91 98765-43210"));

    // A new run without a backend.
    service().resetForTesting();
    ApiService::instance().closeConnections();
    backend.stop();
    run(service().loadPublicInfo());
    ASSERT_TRUE(service().config());
    EXPECT_EQ(service().jqSecret(), QStringLiteral("project-secret-xyz"));
    EXPECT_EQ(service().config()->resellerMobile, QStringLiteral("+91 98765-43210"));
    EXPECT_TRUE(service().lastError());
}

TEST_F(ResellerConfigTest, PlainSecretOfAnOlderCacheIsSealedOnLoad)
{
    run(AtomicJsonFile::write(ResellerConfigService::cacheFile(), fullReseller()));
    run(service().loadCached());
    EXPECT_EQ(service().jqSecret(), QStringLiteral("project-secret-xyz"));
    run(AtomicJsonFile::flush(ResellerConfigService::cacheFile()));
    QFile cache(ResellerConfigService::cacheFile());
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cache.readAll().contains("project-secret-xyz"));
}

TEST_F(ResellerConfigTest, PublicReplyMergesWithoutRemovingCachedValues)
{
    backend.on("GET", kFull, FakeResponse::json({{"status", true}, {"reseller", fullReseller()}}));
    run(service().getConfig());
    backend.on("GET", kPublic,
               FakeResponse::json({{"status", true},
                                   {"reseller", {{"name", "Renamed"}, {"reseller_mobile", nullptr}, {"jq_secret", "other"},
                                                 {"company_name", "Changed Ltd"}}}}));
    run(service().loadPublicInfo());
    const auto& c = *service().config();
    EXPECT_EQ(c.name, QStringLiteral("Renamed"));
    EXPECT_EQ(c.resellerMobile, QStringLiteral("+91 98765-43210"));
    EXPECT_EQ(c.jqSecret, QStringLiteral("project-secret-xyz"));
    EXPECT_FALSE(c.companyName);
    EXPECT_TRUE(service().isFeatureEnabled(QStringLiteral("ads"), false));
}

TEST_F(ResellerConfigTest, MissingNamesPublicEmptyFullFromTheEditionTable)
{
    backend.on("GET", kPublic, FakeResponse::json({{"status", true}, {"reseller", {{"reseller_mobile", 5550100}}}}));
    run(service().loadPublicInfo());
    EXPECT_EQ(service().config()->name, QString());
    EXPECT_EQ(service().config()->resellerMobile, QStringLiteral("5550100"));
    EXPECT_EQ(service().config()->resellerType, QStringLiteral("standard"));

    backend.on("GET", kFull, FakeResponse::json({{"status", true}, {"reseller", {{"key", "BRISQUEL"}}}}));
    run(service().getConfig());
    EXPECT_FALSE(service().config()->name.isEmpty());
}

TEST_F(ResellerConfigTest, SignedOutFullFetchFailureStopsRetryingAfterPublicSuccess)
{
    backend.on("GET", kFull, FakeResponse::json({{"status", false}}, 401));
    backend.on("GET", kPublic, FakeResponse::json({{"status", true}, {"reseller", {{"name", "B"}}}}));
    run(service().getConfig());
    EXPECT_EQ(service().pendingRetryDelayMs(), 5000);
    run(service().fireRetryForTesting());
    EXPECT_EQ(service().pendingRetryDelayMs(), -1);
    EXPECT_EQ(backend.requestsTo(kFull).size(), 1u);
}

struct ColourCase {
    const char* name;
    const char* text;
    std::optional<QRgb> argb;
};

class ColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, Parse)
{
    const auto c = ResellerConfigService::parseColor(QString::fromLatin1(GetParam().text));
    ASSERT_EQ(c.has_value(), GetParam().argb.has_value());
    if (c) {
        EXPECT_EQ(c->rgba(), *GetParam().argb);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ColourTest,
                         ::testing::Values(ColourCase{"Hash", "#1976D2", 0xFF1976D2u},
                                           ColourCase{"Bare", " 1976D2 ", 0xFF1976D2u},
                                           ColourCase{"Alpha", "801976D2", 0x801976D2u},
                                           ColourCase{"Short", "#FFF", std::nullopt},
                                           ColourCase{"Empty", "", std::nullopt},
                                           ColourCase{"NotHex", "12345G78", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FlagCase {
    const char* name;
    Json value;
    bool expected; // with fallback false
};

class FlagTest : public ResellerConfigTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(FlagTest, Ads)
{
    Json r = fullReseller();
    r["feature_flags"] = {{"ads", GetParam().value}};
    backend.on("GET", kFull, FakeResponse::json({{"status", true}, {"reseller", r}}));
    run(service().getConfig());
    EXPECT_EQ(service().isFeatureEnabled(QStringLiteral("ads"), false), GetParam().expected);
    if (GetParam().value.is_null()) {
        EXPECT_TRUE(service().isFeatureEnabled(QStringLiteral("ads"), true));
    }
}

INSTANTIATE_TEST_SUITE_P(Values, FlagTest,
                         ::testing::Values(FlagCase{"TextTrue", "TRUE", true}, FlagCase{"One", 1, true},
                                           FlagCase{"BoolTrue", true, true}, FlagCase{"TextYes", "yes", false},
                                           FlagCase{"Zero", 0, false}, FlagCase{"Null", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResellerConfigTest, BrandEditionBeforeAnyConfiguration)
{
    EXPECT_FALSE(service().config());
    EXPECT_TRUE(service().isBrisquel()); // this build's edition is BRISQUEL
    EXPECT_EQ(service().jqSecret(), QString());
}

} // namespace
