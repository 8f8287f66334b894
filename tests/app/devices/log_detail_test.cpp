// The export-log viewer against the fake backend: a record, a refusal, a failure.
#include <gtest/gtest.h>

#include "app/screens/admin_log_detail_screen.h"
#include "devices_test_support.h"
#include "support/dark_look.h"
#include "support/reading_contrast.h"

using namespace devicetest;
using testsupport::FakeResponse;

namespace {

// Registers backend answers for four log ids, then opens a viewer page on each and compares its
// title, log text or error text. The routes must be in place before a page is opened, since
// opening starts the request. Pages are pushed on top of one another and not removed, so a picture
// shows the one opened last. The open helper returns after loading has ended, whether it ended in
// a record or an error.
class LogDetail : public startuptest::AppFixture {
protected:
    AdminLogDetailScreen* open(int id)
    {
        auto* page = host.push(new AdminLogDetailScreen(id));
        EXPECT_TRUE(waitUntil([&] { return !page->loading(); }));
        return page;
    }
    Hosted host;
};

TEST_F(LogDetail, RecordRefusalAndFailure)
{
    backend.on("GET", "/v19/index.php/diagnostic/export_log_view/7",
               FakeResponse::json(Json{{"status", true},
                                       {"log", {{"user_name", "Asha Rao"}, {"result", "success"},
                                                {"export_method", "linux"}, {"duration_sec", 42.25},
                                                {"created_at", "2026-03-10 09:00:00"}, {"project_name", "Flood update"},
                                                {"log_data", "[00:00] start\n[00:42] done"}}}}));
    // Project name and log text are present but empty, which must be treated like missing ones.
    backend.on("GET", "/v19/index.php/diagnostic/export_log_view/6",
               FakeResponse::json(Json{{"status", true},
                                       {"log", {{"user_name", "Asha Rao"}, {"result", "debug_report"}, {"project_name", ""},
                                                {"created_at", "2026-03-10 09:00:00"}, {"log_data", ""}}}}));
    backend.on("GET", "/v19/index.php/diagnostic/export_log_view/8",
               FakeResponse::json(Json{{"status", false}, {"message", "Log not found"}}));
    // A refusal without a message, so the page has to supply its own wording.
    backend.on("GET", "/v19/index.php/diagnostic/export_log_view/9", FakeResponse::json(Json{{"status", false}}));

    auto* record = open(7);
    EXPECT_EQ(record->title(), QStringLiteral("Asha Rao - Flood update"));
    EXPECT_EQ(record->logText(), QStringLiteral("[00:00] start\n[00:42] done"));
    saveShot(host.nav.get(), QStringLiteral("export_log"));
    // The page's own dark look keeps its facts and the log itself readable, whichever
    // appearance the app is in.
    EXPECT_EQ(testsupport::readingFaultsOf(record).toStdString(), "");
    {
        // The dark appearance is held for this block alone, and the page is opened inside it so
        // that it is built under that look. The route for log 7 answers a second time.
        testsupport::DarkAppearance dark;
        EXPECT_EQ(testsupport::readingFaultsOf(open(7)).toStdString(), "") << "dark appearance";
    }

    auto* unnamed = open(6);
    // With no project name the title ends in the general "Export Log", while the user's name is
    // kept.
    EXPECT_EQ(unnamed->title(), QStringLiteral("Asha Rao - Export Log"));
    EXPECT_EQ(unnamed->logText(), QStringLiteral("Empty log"));

    auto* refused = open(8);
    EXPECT_EQ(refused->errorText(), QStringLiteral("Error: Log not found"));
    // A refused request brings no user either, so nothing but the general title is left.
    EXPECT_EQ(refused->title(), QStringLiteral("Export Log"));
    auto* bare = open(9);
    EXPECT_EQ(bare->errorText(), QStringLiteral("Error: Could not load this log."));
    saveShot(host.nav.get(), QStringLiteral("export_log_error"));
}

} // namespace
