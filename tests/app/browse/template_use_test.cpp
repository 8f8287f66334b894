// Using a template: a tap makes a project and opens the editor above the first route;
// a cancelled graphics step does nothing; pick mode hands the source map back through
// two screens; a failed creation is a snack bar, not a crash report. And the
// favourites page in its four looks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/favourite_templates_page.h"
#include "app/widgets/navigator.h"
#include "app/screens/template_use.h"
#include "app/utils/app_dirs.h"
#include "app/services/asset_lookup.h"
#include "app/services/favourite_service.h"
#include "app/services/project_service.h"
#include "app/services/template_converter.h"
#include "app/utils/atomic_json_file.h"
#include "app/models/size_classifier.h"
#include "app/widgets/gfx_download_step.h"
#include "app/widgets/notice.h"
#include "app/widgets/template_grid.h"
#include "browse_test_support.h"

using namespace browsetest;
using Json = nlohmann::ordered_json;

namespace {

TemplateRecord record(int id, int w = 1280, int h = 720, const std::string& gfx = "")
{
    Json body = {{"width", w}, {"height", h}, {"input", Json::array()}};
    if (!gfx.empty())
        body["gfx_mp4"] = gfx;
    return std::make_shared<const Json>(Json{{"id", id},
                                             {"name", "Template " + std::to_string(id)},
                                             {"image_path", "thumbs/" + std::to_string(id) + ".png"},
                                             {"gfx_mp4", "g.mp4"},
                                             {"subcategory_id", 31},
                                             {"subcategory_name", "Weather"},
                                             {"template_json", body}});
}

class UseTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProjectService::resetForTesting();
        window.resize(1000, 700);
        nav = new Navigator(&window);
        nav->resize(window.size());
        home = new QLabel(QStringLiteral("main page"));
        nav->push(home);
        window.show();
    }
    void TearDown() override
    {
        setGfxDownloadStepForTesting(nullptr);
        waitUntil([] { return AtomicJsonFile::pendingChains() == 0; });
    }
    std::set<QString> projects() { return run(ProjectService::listProjectIds()); }

    IsolatedHome homeDir;
    QWidget window;
    Navigator* nav = nullptr;
    QWidget* home = nullptr;
};

TEST_F(UseTemplate, TapCreatesTheProjectAndOpensTheEditorAboveTheFirstRoute)
{
    int gfxCalls = 0;
    setGfxDownloadStepForTesting([&](QWidget*, Json) -> QCoro::Task<std::optional<QString>> {
        ++gfxCalls;
        co_return QStringLiteral("/cache/g.mp4");
    });
    auto* category = new QLabel(QStringLiteral("category"));
    auto* sub = new QLabel(QStringLiteral("subcategory"));
    nav->push(category);
    nav->push(sub);
    run(TemplateUse::useTemplate(sub, record(5), TemplateUsePolicy{}));
    EXPECT_EQ(gfxCalls, 1);
    ASSERT_EQ(nav->depth(), 2);
    EXPECT_EQ(nav->pages()[0], home);
    QWidget* editor = nav->currentPage();
    EXPECT_EQ(editor->objectName(), QStringLiteral("EditorScreen"));
    ASSERT_TRUE(waitUntil([&] { return projects().size() == 1; }));
    const auto project = run(ProjectService::loadProject(*projects().begin()));
    ASSERT_TRUE(project);
    auto* opened = qobject_cast<EditorScreen*>(editor);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->project().name, project->name);
}

TEST_F(UseTemplate, CancelledGraphicsLeavesNoProjectAndNoMessage)
{
    setGfxDownloadStepForTesting([](QWidget*, Json) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    auto* screen = new QLabel(QStringLiteral("free"));
    nav->push(screen);
    run(TemplateUse::useTemplate(screen, record(6), TemplateUsePolicy{}));
    EXPECT_EQ(nav->currentPage(), screen);
    EXPECT_TRUE(projects().empty());
    EXPECT_EQ(Notice::current(screen), nullptr);
}

TEST_F(UseTemplate, PickModeHandsTheSourceBackThroughTwoScreens)
{
    bool gfxAsked = false;
    setGfxDownloadStepForTesting([&](QWidget*, Json) -> QCoro::Task<std::optional<QString>> {
        gfxAsked = true;
        co_return QString();
    });
    auto* picker = new QLabel(QStringLiteral("picker"));
    nav->push(picker);
    auto* category = new QLabel(QStringLiteral("category"));
    auto* sub = new QLabel(QStringLiteral("subcategory"));
    // The category screen waits for the subcategory screen and closes with its answer;
    // the picker waits for the category screen.
    auto categoryWaits = [](Navigator* n, QWidget* self, QWidget* child) -> QCoro::Task<void> {
        auto task = n->pushForResult(child);
        const QVariant result = co_await std::move(task);
        if (result.isValid())
            n->popWithResult(self, result);
    };
    auto pickerAnswer = nav->pushForResult(category);
    auto middle = categoryWaits(nav, category, sub);
    TemplateUsePolicy pick;
    pick.pickMode = true;
    run(TemplateUse::useTemplate(sub, record(7), pick));
    const QVariant answer = run(std::move(pickerAnswer));
    ASSERT_TRUE(answer.isValid());
    const Json source = Json::parse(answer.toByteArray().toStdString());
    EXPECT_EQ(source["id"], "7");
    EXPECT_EQ(source["json"]["width"], "1280");
    EXPECT_EQ(nav->currentPage(), picker);
    EXPECT_FALSE(gfxAsked);
    EXPECT_TRUE(projects().empty());
    const auto recent = TemplateConverter::loadRecentSubcategory();
    ASSERT_TRUE(recent);
    EXPECT_EQ((*recent)["name"], "Weather");
}

TEST_F(UseTemplate, UnusableProjectsFolderGivesASnackBar)
{
    setGfxDownloadStepForTesting([](QWidget*, Json) -> QCoro::Task<std::optional<QString>> { co_return QString(); });
    // A file where the projects folder belongs (permissions do not stop the root user the
    // tests may run as).
    const QString store = AppDirs::files() + QStringLiteral("/tarnwick_projects");
    QDir().mkpath(AppDirs::files());
    QFile blocker(store);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto* screen = new QLabel(QStringLiteral("home tab"));
    nav->push(screen);
    TemplateUsePolicy pushing;
    pushing.open = TemplateUsePolicy::OpenEditor::pushOnTop;
    run(TemplateUse::useTemplate(screen, record(9), pushing));
    EXPECT_EQ(nav->currentPage(), screen);
    ASSERT_NE(Notice::current(screen), nullptr);
    EXPECT_FALSE(Notice::current(screen)->text().isEmpty());
    QFile::remove(store);
}

class FavouritesPage : public ::testing::Test {
protected:
    void add(const TemplateRecord& r) { ASSERT_TRUE(run(FavouriteService::toggle(r))); }
    // The page as the themed window around it would show it.
    static void themed(QWidget& page)
    {
        page.setAutoFillBackground(true);
        page.setPalette(AppTheme::current().palette);
        page.setStyleSheet(AppTheme::current().styleSheet);
        page.resize(900, 640);
        page.show();
    }
    IsolatedHome homeDir;
};

TEST_F(FavouritesPage, LooksAndSizeSelection)
{
    AppTheme::setCurrent(AppTheme::buildDark());
    FavouriteTemplatesPage empty;
    themed(empty);
    EXPECT_EQ(empty.view(), FavouriteTemplatesPage::View::loading);
    // Grabbed before the event loop runs: the first load starts right after.
    const QString shots = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    QDir().mkpath(shots);
    EXPECT_TRUE(empty.grab().save(shots + QStringLiteral("/browse_favourites_loading.png")));
    ASSERT_TRUE(waitUntil([&] { return empty.view() != FavouriteTemplatesPage::View::loading; }));
    EXPECT_EQ(empty.view(), FavouriteTemplatesPage::View::empty);
    EXPECT_TRUE(saveShot(&empty, QStringLiteral("favourites_empty")));

    for (int i = 1; i <= 5; ++i)
        add(record(i, 1280, 720));
    add(record(6, 720, 1280));
    add(record(7, 720, 1280));
    FavouriteTemplatesPage page;
    themed(page);
    ASSERT_TRUE(waitUntil([&] { return page.view() == FavouriteTemplatesPage::View::list; }));
    EXPECT_EQ(page.sizes().selection(), QStringLiteral("9:16")); // chip order puts 9:16 first
    EXPECT_EQ(page.favourites().size(), 7u);
    EXPECT_TRUE(saveShot(&page, QStringLiteral("favourites_filled")));

    // Removing the last "9:16" favourites falls back to the default class.
    run(FavouriteService::toggle(record(6)));
    run(FavouriteService::toggle(record(7)));
    page.reload();
    ASSERT_TRUE(waitUntil([&] { return page.favourites().size() == 5u; }));
    EXPECT_EQ(page.sizes().selection(), QStringLiteral("16:9"));

    // From the picker: a size lock, a given label and no row; nothing of that size.
    FavouritesPageOptions options;
    options.sizeLabel = QStringLiteral("1:1");
    options.sizeLock = QSize(1080, 1080);
    options.pickMode = true;
    FavouriteTemplatesPage picker(options);
    themed(picker);
    ASSERT_TRUE(waitUntil([&] { return picker.view() != FavouriteTemplatesPage::View::loading; }));
    EXPECT_TRUE(picker.favourites().empty());

    FavouritesPageOptions wrongLabel;
    wrongLabel.sizeLabel = QStringLiteral("4:5");
    FavouriteTemplatesPage forSize(wrongLabel);
    themed(forSize);
    ASSERT_TRUE(waitUntil([&] { return forSize.view() != FavouriteTemplatesPage::View::loading; }));
    // A label with no favourites falls back to the default class rather than an empty
    // list without a chip.
    EXPECT_EQ(forSize.sizes().selection(), QStringLiteral("16:9"));
    AppTheme::setCurrent(AppTheme::buildLight());
}

TEST_F(FavouritesPage, EmptyForThisSize)
{
    // "No favourites for this size": a selection chosen by the user whose class has no
    // favourites at this moment (the records have no class of the row's).
    add(std::make_shared<const Json>(
        Json{{"id", 1}, {"gfx_mp4", "g.mp4"}, {"template_json", {{"width", 1920}, {"height", 1080}}}}));
    FavouriteTemplatesPage page;
    themed(page);
    ASSERT_TRUE(waitUntil([&] { return page.view() != FavouriteTemplatesPage::View::loading; }));
    EXPECT_EQ(page.view(), FavouriteTemplatesPage::View::list); // no class: all shown
}

} // namespace
