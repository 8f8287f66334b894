/*
 * Checks how backend replies and record fields are read out of JSON, and how a superseded load is
 * told from the current one. The two JSON tests walk tables of values and print the JSON of a row
 * that fails; the load test takes two tokens from one counter and compares them.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "app/services/admin_reply.h"
#include "app/services/load_generation.h"

namespace {
using Json = nlohmann::ordered_json;

TEST(AdminReply, SuccessOnlyForTheBooleanTrueAndTheRefusalText)
{
    struct Case {
        Json reply;
        bool ok;
        const char* shown;
    };
    // The number 1 and the text "true" are both refusals. A null, empty or absent message gives
    // the fallback, while the number 404 is shown as its digits.
    const Case cases[] = {
        {{{"status", true}}, true, "Fallback"},
        {{{"status", 1}, {"message", "Done"}}, false, "Done"},
        {{{"status", "true"}}, false, "Fallback"},
        {{{"status", false}, {"message", nullptr}}, false, "Fallback"},
        {{{"status", false}, {"message", ""}}, false, "Fallback"},
        {{{"status", false}, {"message", 404}}, false, "404"},
        {Json::array(), false, "Fallback"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AdminReply::ok(c.reply), c.ok) << c.reply.dump();
        EXPECT_EQ(AdminReply::message(c.reply, QStringLiteral("Fallback")), QString::fromUtf8(c.shown)) << c.reply.dump();
    }
    const auto failure = std::make_exception_ptr(std::runtime_error("Connection refused"));
    EXPECT_FALSE(AdminReply::failureText(failure).isEmpty());
}

TEST(AdminReply, RecordReadersKeepTheTwoIntegerRulesApart)
{
    struct Case {
        Json value;
        const char* text;
        qint64 byText;
        qint64 byTruncation;
        bool flag;
    };
    // The row 12.9 separates the two integer rules: as text it is no whole number and gives 0,
    // while truncation gives 12. A boolean true reads as 0 under both.
    const Case cases[] = {
        {Json(), "", 0, 0, false},
        {"15", "15", 15, 15, false},
        {15, "15", 15, 15, false},
        {12.9, "12.9", 0, 12, false},
        {"12a", "12a", 0, 0, false},
        {"", "", 0, 0, false},
        {-5, "-5", -5, -5, false},
        {true, "true", 0, 0, true},
        {1, "1", 1, 1, false},
    };
    for (const Case& c : cases) {
        const Json record = {{"k", c.value}};
        EXPECT_EQ(AdminReply::text(record, "k"), QString::fromUtf8(c.text)) << c.value.dump();
        EXPECT_EQ(AdminReply::intByText(record, "k"), c.byText) << c.value.dump();
        EXPECT_EQ(AdminReply::intByTruncation(c.value), c.byTruncation) << c.value.dump();
        EXPECT_EQ(AdminReply::flag(record, "k"), c.flag) << c.value.dump();
    }
    EXPECT_EQ(AdminReply::text(Json::object(), "absent"), QString());
}

TEST(AdminReply, OnlyTheNewestLoadCounts)
{
    LoadGeneration loads;
    const int older = loads.start();
    const int newer = loads.start();
    // Starting the second load is enough to make the first token stale; nothing has to finish
    // first.
    EXPECT_FALSE(loads.isCurrent(older));
    EXPECT_TRUE(loads.isCurrent(newer));
}
} // namespace
