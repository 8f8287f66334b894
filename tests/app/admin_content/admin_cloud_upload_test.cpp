#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <memory>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>

#include "app/config/env.h"
#include "app/screens/admin_cloud_upload_screen.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/widgets/list_state.h"
#include "app/widgets/notice.h"
#include "admin_screen_fixture.h"
#include "support/backend_services.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/reply_hold.h"
#include "support/run_task.h"

#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using testsupport::FakeResponse;

std::string cloudApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

Json cloudBatch(int ok, int failed, int done, int lastId, bool finished, Json failures = Json::array())
{
    return {{"status", true}, {"files_ok", ok}, {"files_failed", failed}, {"done_templates", done},
            {"last_id", lastId}, {"finished", finished}, {"failures", failures}};
}

class CloudUpload : public AdminScreenFixture<AdminCloudUploadScreen> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(signInAsAdmin());
        backend.on("GET", cloudApi("admin/cloud_templates"),
                   FakeResponse::json({{"status", true},
                                       {"templates", {{{"id", 11}, {"name", "Lower third"},
                                                       {"files", {{{"label", "GFX"}, {"on_cloud", false}}, {{"label", "Preview"}, {"on_cloud", true}}}}},
                                                      {{"id", 12}, {"files", Json::array()}, {"all_done", true}}}},
                                       {"has_more", true}, {"total_with_files", 7}}));
        AdminConfirm::setForTesting([](QWidget*, QString, QString, QString, bool) -> QCoro::Task<bool> { co_return true; });
        backend.clearRequests();
    }
    void TearDown() override
    {
        screen.reset();
        AdminConfirm::setForTesting({});
        closeAll();
    }
    AdminCloudUploadScreen* open() { return openScreen(QSize(900, 700)); }
};

TEST_F(CloudUpload, ScriptedBatchesAddUpAndFailuresComeUpAtTheEnd)
{
    backend.on("GET", cloudApi("admin/cloud_pending_count"), FakeResponse::json({{"status", true}, {"pending_files", 40}}));
    backend.onSequence("POST", cloudApi("admin/cloud_upload_batch"),
                       {FakeResponse::json(cloudBatch(5, 0, 2, 20, false)),
                        FakeResponse::json(cloudBatch(4, 1, 1, 35, false, {{{"template", "Ticker"}, {"label", "GFX"}, {"message", "File missing"}}})),
                        FakeResponse::json(cloudBatch(51, 0, 3, 0, true))});
    AdminCloudUploadScreen* page = open();
    EXPECT_TRUE(page->cloudReady()) << "no cloud_ready counts as ready";
    testsupport::run(page->startSweep());
    const auto batches = backend.requestsTo(cloudApi("admin/cloud_upload_batch"));
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0].json()["after_id"], 0);
    EXPECT_EQ(batches[1].json()["after_id"], 20);
    EXPECT_EQ(batches[2].json()["after_id"], 35);
    EXPECT_EQ(page->countLine(), QStringLiteral("61 of 40 files  ·  6 templates done"));
    EXPECT_EQ(page->sweepFraction(), 1.0) << "more sent than counted fills the bar, no further";
    EXPECT_EQ(snack(), QStringLiteral("60 uploaded, 1 could not be sent."));
    ASSERT_TRUE(page->failuresDialog());
    EXPECT_EQ(page->failures().size(), 1u);
    EXPECT_FALSE(page->sweeping());
}

TEST_F(CloudUpload, StopInTheFirstBatchKeepsItsCountsAndFailuresWithoutEntriesOpenNoDialog)
{
    backend.on("GET", cloudApi("admin/cloud_pending_count"), FakeResponse::json({{"status", false}}));
    // The first batch is answered once the stop was pressed.
    auto held = std::make_shared<testsupport::ReplyHold>();
    FakeResponse slow = FakeResponse::json(cloudBatch(3, 0, 1, 9, false));
    slow.beforeAnswer = [held] { held->waitForRelease(); };
    backend.onSequence("POST", cloudApi("admin/cloud_upload_batch"), {slow, FakeResponse::json(cloudBatch(1, 0, 0, 10, false))});
    AdminCloudUploadScreen* page = open();
    auto sweeping = page->startSweep();
    ASSERT_TRUE(testsupport::waitUntil([&] { return backend.requestsTo(cloudApi("admin/cloud_upload_batch")).size() == 1u; }));
    EXPECT_EQ(page->countLine(), QStringLiteral("0 files sent  ·  0 templates done")) << "no pending count";
    EXPECT_LT(page->sweepFraction(), 0);
    page->stopButton()->click();
    EXPECT_EQ(page->sweepTitle(), QStringLiteral("Finishing the current batch…"));
    EXPECT_FALSE(page->stopButton()->isEnabled());
    held->release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->sweeping(); }));
    EXPECT_EQ(backend.requestsTo(cloudApi("admin/cloud_upload_batch")).size(), 1u);
    ASSERT_TRUE(testsupport::waitUntil([&] { return snack() == QStringLiteral("Stopped. 3 file(s) uploaded so far."); }));

    // Three failed files but no entries: the counts say so, no dialog opens.
    backend.onSequence("POST", cloudApi("admin/cloud_upload_batch"), {FakeResponse::json(cloudBatch(2, 3, 0, 4, false)),
                                                                       FakeResponse::json(cloudBatch(0, 0, 0, 4, false))});
    testsupport::run(page->startSweep());
    EXPECT_EQ(snack(), QStringLiteral("2 uploaded, 3 could not be sent."));
    EXPECT_FALSE(page->failuresDialog());
    EXPECT_EQ(backend.requestsTo(cloudApi("admin/cloud_upload_batch")).size(), 3u) << "the same last_id ends the loop";
}

TEST_F(CloudUpload, ASecondPressWhileTheQuestionIsUpAsksNothingAndStartsNoSecondSweep)
{
    backend.on("GET", cloudApi("admin/cloud_pending_count"), FakeResponse::json({{"status", true}, {"pending_files", 5}}));
    backend.on("POST", cloudApi("admin/cloud_upload_batch"), FakeResponse::json(cloudBatch(5, 0, 1, 0, true)));
    int asked = 0;
    auto answer = std::make_shared<bool>(false);
    AdminConfirm::setForTesting([&asked, answer](QWidget*, QString, QString, QString, bool) -> QCoro::Task<bool> {
        ++asked;
        while (!*answer) {
            auto tick = QCoro::sleepFor(std::chrono::milliseconds(10));
            co_await tick;
        }
        co_return true;
    });
    AdminCloudUploadScreen* page = open();
    auto first = page->startSweep();
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked == 1; }));
    EXPECT_FALSE(page->uploadAllButton()->isEnabled()) << "the button rests while the question is up";
    testsupport::run(page->startSweep());
    EXPECT_EQ(asked, 1) << "one question";
    *answer = true;
    testsupport::run(std::move(first));
    EXPECT_EQ(backend.requestsTo(cloudApi("admin/cloud_upload_batch")).size(), 1u) << "one sweep";
    EXPECT_EQ(snack(), QStringLiteral("All done. 5 file(s) uploaded."));
}

TEST_F(CloudUpload, ListFiltersSearchAndSingleUploads)
{
    // In the app's own theme, whose filled buttons an unstyled chip would take.
    testsupport::AppearanceScope look(AppTheme::buildLight(), ThemeMode::light);
    AdminCloudUploadScreen* page = open();
    ASSERT_EQ(page->rows().size(), 2u);
    const auto first = backend.requestsTo(cloudApi("admin/cloud_templates"));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].param("filter"), "pending");
    EXPECT_EQ(first[0].param("limit"), "25");
    page->setFilter(QStringLiteral("pending"));
    EXPECT_EQ(backend.requestsTo(cloudApi("admin/cloud_templates")).size(), 1u) << "the selected filter does not reload";
    // Only the chip of the filter in force is filled; the other two are alike.
    auto chipFill = [page](const char* filter) {
        for (QPushButton* chip : page->findChildren<QPushButton*>())
            if (chip->property("filter").toString() == QLatin1String(filter)) {
                const QImage picture = chip->grab().toImage();
                return picture.pixelColor(6, picture.height() / 2);
            }
        return QColor();
    };
    const QColor primary = AppTheme::current().colors.primary;
    auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    EXPECT_LT(distance(chipFill("pending"), primary), 40);
    EXPECT_GT(distance(chipFill("done"), primary), 120) << chipFill("done").name().toStdString();
    EXPECT_EQ(chipFill("done"), chipFill("all"));


    backend.on("POST", cloudApi("admin/cloud_template_upload"),
               FakeResponse::json({{"status", true}, {"ok", false}, {"files", {{{"ok", true}}, {{"ok", false}, {"message", "Bucket refused"}}}}}));
    testsupport::run(page->upload(page->rows()[0]));
    EXPECT_EQ(snack(), QStringLiteral("Bucket refused"));
    EXPECT_FALSE(page->rows()[0].value("all_done", false));
    backend.on("POST", cloudApi("admin/cloud_template_upload"), FakeResponse::json({{"status", true}, {"ok", true}}));
    testsupport::run(page->upload(page->rows()[0]));
    EXPECT_EQ(snack(), QStringLiteral("Uploaded"));
    EXPECT_TRUE(page->rows()[0]["all_done"].get<bool>());
    EXPECT_TRUE(page->rows()[0]["files"][0]["on_cloud"].get<bool>());

    backend.on("GET", cloudApi("admin/cloud_templates"),
               FakeResponse::json({{"status", true}, {"templates", Json::array()}, {"cloud_ready", false}}));
    page->searchField()->setText(QStringLiteral("A&B+C"));
    page->search();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !page->loading() && page->rows().empty(); }));
    EXPECT_EQ(backend.requestsTo(cloudApi("admin/cloud_templates")).back().param("q"), "A&B+C");
    EXPECT_FALSE(page->cloudReady());
    EXPECT_FALSE(page->uploadAllButton()->isEnabled());
    EXPECT_EQ(page->listState()->emptyText(), QStringLiteral("No template matches that search."));
}

} // namespace
