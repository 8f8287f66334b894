// Frame repair of projects whose video templates lost their graphics reference, against
// the fake backend on 127.0.0.1: which template lists are asked, what is patched,
// downloads with progress, one save, and the "Updating your project" dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <nlohmann/json.hpp>

#include "app/config/env.h"
#include "app/models/project_model.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/widgets/project_frame_repair_service.h"
#include "app/widgets/project_repair_dialog.h"
#include "support/dark_look.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::run;
using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kRepairApi = "/v19/index.php/";

class FrameRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        AssetCacheService::resetForTesting();
        ProjectFrameRepairService::setSaverForTesting([this](const ProjectModel& p) -> QCoro::Task<void> {
            saved.push_back(p.toJson());
            co_return;
        });
    }
    void TearDown() override
    {
        ProjectFrameRepairService::setSaverForTesting(nullptr);
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        Env::clearOverrides();
    }
    // A video template whose stored body has no graphics reference.
    StepData brokenStep(const Json& id, const Json& subcategory, const QString& templateId = QString())
    {
        Json source{{"id", id},
                    {"subcategory_id", subcategory},
                    {"base_url", backend.baseUrl() + "/files/"},
                    {"json", Json{{"isvideo", "true"},
                                  {"gfx_chroma", Json{{"color", "#00ff00"}}},
                                  {"input", Json::array({Json{{"type", "textinput"}, {"postions", Json{{"w", 10}, {"h", 10}}}}})}}}};
        StepData step(source, TemplateModel::fromJson(source), templateId);
        step.template_.json.inputs[0].value = QStringLiteral("edited headline");
        step.template_.cachedThumbPath = QStringLiteral("/thumbs/t.png");
        return step;
    }
    static ProjectModel projectOf(std::vector<StepData> steps)
    {
        const QDateTime t = QDateTime::fromString(QStringLiteral("2026-02-01T08:00:00"), Qt::ISODate);
        return ProjectModel(QStringLiteral("p_old"), QStringLiteral("Old project"), t, t, std::move(steps), 45, true);
    }
    void serveRows(const std::string& path, const Json& rows)
    {
        backend.on("GET", kRepairApi + path, FakeResponse::json({{"status", true}, {"templates", rows}}));
    }
    size_t asked(const std::string& path) { return backend.requestsTo(kRepairApi + path).size(); }

    testsupport::IsolatedHome home;
    FakeBackend backend;
    std::vector<Json> saved;
};

} // namespace

TEST_F(FrameRepair, RowsFoundBySubcategoryArePatchedDownloadedAndSavedOnce)
{
    serveRows("templates_by_subcategory",
              Json::array({Json{{"id", 11}, {"gfx_mp4", " gfx/eleven.mp4 "}, {"gfx_chroma", nullptr}},
                           Json{{"id", "12"}, {"gfx_mp4", "gfx/twelve.mp4"}, {"gfx_chroma", Json{{"color", "#0000ff"}}}},
                           Json("not a row")}));
    FakeResponse clip = FakeResponse::bytes(std::string(40000, 'v'), "video/mp4");
    clip.chunkBytes = 4000;
    clip.chunkPauseMs = 5;
    backend.on("GET", "/files/gfx/eleven.mp4", clip);
    backend.on("GET", "/files/gfx/twelve.mp4", FakeResponse::bytes("twelve", "video/mp4"));
    std::vector<StepData> steps;
    steps.push_back(brokenStep(11, 4));
    steps.push_back(brokenStep("x", "4", QStringLiteral(" 12 ")));
    ProjectModel project = projectOf(std::move(steps));
    ASSERT_TRUE(ProjectFrameRepairService::needsRepair(project));

    std::vector<std::pair<QString, std::optional<double>>> statuses;
    EXPECT_TRUE(run(ProjectFrameRepairService::repair(&project, [&](const QString& t, std::optional<double> p) {
        statuses.emplace_back(t, p);
    })));

    EXPECT_EQ(asked("templates_by_subcategory"), 1u);
    EXPECT_EQ(backend.requestsTo(std::string(kRepairApi) + "templates_by_subcategory")[0].param("subcategory_id"), "4");
    EXPECT_EQ(asked("templates"), 0u);
    EXPECT_EQ(asked("my_templates"), 0u);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_FALSE(ProjectFrameRepairService::needsRepair(project));
    const StepData& first = project.steps[0];
    EXPECT_EQ(first.templateSource["json"]["gfx_mp4"], "gfx/eleven.mp4");
    EXPECT_TRUE(first.templateSource["json"]["gfx_chroma"].is_null()); // dropped with the row's null
    EXPECT_FALSE(first.template_.hasChromaGfx());
    EXPECT_EQ(first.template_.json.inputs[0].value, QStringLiteral("edited headline"));
    EXPECT_EQ(first.template_.cachedThumbPath, QStringLiteral("/thumbs/t.png"));
    ASSERT_TRUE(first.template_.cachedGfxPath);
    EXPECT_TRUE(project.steps[1].template_.hasChromaGfx());
    EXPECT_EQ(saved[0]["steps"][1]["templateSource"]["json"]["gfx_mp4"], "gfx/twelve.mp4");

    ASSERT_GE(statuses.size(), 5u);
    EXPECT_EQ(statuses.front().first, QStringLiteral("Checking your frames…"));
    EXPECT_FALSE(statuses.front().second);
    EXPECT_EQ(statuses.back(), std::make_pair(QStringLiteral("Saving…"), std::optional<double>(1.0)));
    std::vector<double> firstFrame;
    for (const auto& [text, progress] : statuses)
        if (text == QStringLiteral("Getting frame 1 of 2…"))
            firstFrame.push_back(*progress);
    ASSERT_GE(firstFrame.size(), 3u); // byte progress of the streamed download
    EXPECT_DOUBLE_EQ(firstFrame.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(firstFrame.begin(), firstFrame.end()));
    EXPECT_LE(firstFrame.back(), 0.5);
}

TEST_F(FrameRepair, ListsAreAskedInTurnUntilEveryIdIsFound)
{
    serveRows("templates_by_subcategory", Json::array());
    backend.on("GET", std::string(kRepairApi) + "templates", FakeResponse::text("down", 500));
    serveRows("my_templates", Json::array({Json{{"id", 31}, {"gfx_mp4", "gfx/own.mp4"}}}));
    backend.on("GET", "/files/gfx/own.mp4", FakeResponse::text("missing", 404));
    std::vector<StepData> steps;
    steps.push_back(brokenStep(31, 0));
    ProjectModel project = projectOf(std::move(steps));
    // Every download failed: nothing saved, but the step has its reference again.
    EXPECT_TRUE(run(ProjectFrameRepairService::repair(&project, [](const QString&, std::optional<double>) {})));
    EXPECT_EQ(asked("templates_by_subcategory"), 0u); // subcategory 0 is not asked
    EXPECT_EQ(asked("templates"), 1u);
    EXPECT_EQ(asked("my_templates"), 1u);
    EXPECT_TRUE(saved.empty());
}

TEST_F(FrameRepair, AStepWithoutAnyIdAnswersFalse)
{
    std::vector<StepData> steps;
    steps.push_back(brokenStep(nullptr, 4));
    ProjectModel alone = projectOf(std::move(steps));
    std::vector<QString> texts;
    EXPECT_FALSE(run(ProjectFrameRepairService::repair(&alone, [&](const QString& t, std::optional<double>) { texts.push_back(t); })));
    EXPECT_EQ(texts, std::vector<QString>({QStringLiteral("Checking your frames…")}));
    EXPECT_EQ(backend.requestCount(), 0u);

    serveRows("templates_by_subcategory", Json::array({Json{{"id", 11}, {"gfx_mp4", "gfx/eleven.mp4"}}}));
    backend.on("GET", "/files/gfx/eleven.mp4", FakeResponse::bytes("eleven", "video/mp4"));
    std::vector<StepData> two;
    two.push_back(brokenStep(nullptr, 4));
    two.push_back(brokenStep(11, 4));
    ProjectModel mixed = projectOf(std::move(two));
    EXPECT_FALSE(run(ProjectFrameRepairService::repair(&mixed, [](const QString&, std::optional<double>) {})));
    EXPECT_EQ(saved.size(), 1u);
    EXPECT_FALSE(mixed.steps[1].template_.isGfxMissing());
}

TEST_F(FrameRepair, TheDialogStaysUpUntilTheRepairEndsAndNothingShowsWithoutNeed)
{
    FakeResponse slow = FakeResponse::json({{"status", true}, {"templates", Json::array({Json{{"id", 11}, {"gfx_mp4", "gfx/e.mp4"}}})}});
    slow.delayMs = 600;
    backend.on("GET", std::string(kRepairApi) + "templates_by_subcategory", slow);
    backend.on("GET", "/files/gfx/e.mp4", FakeResponse::bytes("e", "video/mp4"));
    QWidget host;
    host.resize(900, 600);
    host.show();
    std::vector<StepData> steps;
    steps.push_back(brokenStep(11, 4));
    ProjectModel project = projectOf(std::move(steps));
    auto repairing = ProjectFrameRepairService::repairIfNeeded(&host, &project);
    QPointer<ProjectRepairDialog> dialog;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        dialog = host.findChild<ProjectRepairDialog*>();
        return dialog && dialog->statusText() == QStringLiteral("Checking your frames…");
    }, 5000));
    EXPECT_FALSE(dialog->close()); // neither the window's close nor Escape dismisses it
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    testsupport::saveShot(dialog, QStringLiteral("project_repair_dialog"));
    EXPECT_TRUE(run(std::move(repairing)));
    EXPECT_TRUE(testsupport::waitUntil([&] { return dialog.isNull(); }, 5000));

    const size_t requests = backend.requestCount();
    EXPECT_TRUE(run(ProjectFrameRepairService::repairIfNeeded(&host, &project))); // nothing needed now
    EXPECT_EQ(backend.requestCount(), requests);
    EXPECT_FALSE(host.findChild<ProjectRepairDialog*>());
}

// The status line under the bar is secondary text, drawn in the theme's softer ink: it must
// still read on the dialog in both appearances.
TEST_F(FrameRepair, TheStatusLineReadsInBothAppearances)
{
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        testsupport::AppearanceScope scope(mode == ThemeMode::dark ? AppTheme::buildDark() : AppTheme::buildLight(), mode);
        QWidget host;
        host.resize(900, 600);
        ProjectRepairDialog dialog(&host);
        dialog.setStatus(QStringLiteral("Checking your frames…"), std::nullopt);
        dialog.show();
        auto* status = dialog.findChild<QLabel*>(QStringLiteral("repairStatus"));
        ASSERT_TRUE(status);
        EXPECT_EQ(testsupport::readingFaultsOf(status).toStdString(), "") << (mode == ThemeMode::dark ? "dark" : "light");
    }
}
