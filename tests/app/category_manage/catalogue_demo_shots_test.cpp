// The catalogue screens as `make demo` shows them, against the stand-in backend started
// in this process: pictures in <build>/screenshots/catalogue_*.png; and the font
// catalogue's faces as the demo's file server hands them out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QDialog>

#include <algorithm>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/config/env.h"
#include "app/screens/admin_all_templates_screen.h"
#include "app/screens/admin_content/admin_confirm.h"
#include "app/screens/admin_home_order_screen.h"
#include "app/screens/admin_testers_screen.h"
#include "app/screens/category_manage/category_edit_dialog.h"
#include "app/screens/category_manage/category_manage_screen.h"
#include "app/screens/category_manage/template_quick_edit_dialog.h"
#include "app/screens/import_old_templates_dialog.h"
#include "app/screens/tester_add_dialog.h"
#include "app/services/admin_reply.h"
#include "app/services/api_service.h"
#include "app/services/asset_cache_service.h"
#include "app/services/auth_service.h"
#include "app/services/font_service.h"
#include "app/widgets/list_state.h"
#include "app/widgets/luma_gfx_thumb.h"
#include "demo_server.h"
#include "support/demo_media_seed.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/pictures_arrived.h"
#include "support/root_shot.h"
#include "support/run_task.h"

#include <qcoro/qcorotask.h>

namespace {

// Each test gets its own backend, data folder and home. The services are singletons that outlive a
// test, so they are reset before and after it; otherwise one test's session would reach the next.
class CatalogueDemoShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A result above zero means that the server runs. If it does not, the assertion ends the
        // test here with the server's own error.
        ASSERT_GT(testsupport::DemoMediaSeed::start(server, data.filePath(QStringLiteral("backend")).toStdString()), 0)
            << server.lastError();
        // The address is known once the server has started, so this follows the start. The
        // services are reset after it, so that they begin with the new address and without an old
        // session.
        Env::setOverrides(QString::fromStdString(server.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        AssetCacheService::resetForTesting();
    }
    void TearDown() override
    {
        // Events still queued run while the server and session exist. The services are then reset
        // before the address is withdrawn, and the server stops last.
        QApplication::processEvents();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
        server.stop();
    }
    void signInAs(const std::string& role)
    {
        // The account comes from the server by its role, so the test holds no password. A reply
        // without a status counts as a failed login.
        const auto account = server.account(role);
        const auto reply = testsupport::run(
            AuthService::instance().login(QString::fromStdString(account.email), QString::fromStdString(account.password)));
        ASSERT_TRUE(reply.value("status", false)) << reply.dump();
    }
    // The holder owns the screen, and the returned pointer is good for as long as the holder keeps
    // it. The screen is returned once its list shows content, or after ten seconds with a failed
    // check.
    static CategoryManageScreen* openManager(std::unique_ptr<QWidget>& holder)
    {
        auto* screen = new CategoryManageScreen();
        holder.reset(screen);
        screen->resize(1100, 720);
        screen->show();
        EXPECT_TRUE(testsupport::waitUntil([screen] { return screen->categoryListState()->state() == ListState::State::content; }, 10000));
        return screen;
    }

    // Members are destroyed in reverse order, so the server goes before the folder that holds its
    // data, and the home goes last.
    testsupport::IsolatedHome home;
    QTemporaryDir data;
    demobackend::DemoServer server;
};

TEST_F(CatalogueDemoShots, TheCategoryManagerAsTheAdminShotsOnXvfb)
{
    signInAs("admin");
    std::unique_ptr<QWidget> holder;
    CategoryManageScreen* screen = openManager(holder);
    EXPECT_TRUE(testsupport::saveShotWithPictures(screen, QStringLiteral("catalogue_categories_admin")));

    CategoryEditDialog* dialog = screen->showCategoryDialog(screen->state().categories.front());
    EXPECT_TRUE(testsupport::saveShotWithPictures(screen, QStringLiteral("catalogue_category_dialog")));
    dialog->dismissQuietly();

    // Elections: 25 subcategories over three pages, the first open on its templates.
    screen->selectCategory(screen->state().categories.at(1));
    // Both flags are asked, so the list has arrived and no further load is under way before the
    // next line takes its first entry.
    ASSERT_TRUE(testsupport::waitUntil([screen] { return screen->state().subcategoriesLoaded && !screen->state().loadingSubcategories; }, 10000));
    screen->toggleSubcategory(screen->state().subcategories.front());
    // 101 is the id of the subcategory just opened. Its templates must be there before the
    // picture, and before at(101) below, which throws for an id without a row.
    ASSERT_TRUE(testsupport::waitUntil([screen] { return screen->state().templatesBySubcategory.count(101) > 0; }, 10000));
    EXPECT_TRUE(testsupport::saveShotWithPictures(screen, QStringLiteral("catalogue_subcategories_open")));

    CategoryEditDialog* sub = screen->showSubcategoryDialog(screen->state().subcategories.at(1));
    EXPECT_TRUE(testsupport::saveShotWithPictures(screen, QStringLiteral("catalogue_subcategory_dialog")));
    sub->dismissQuietly();

    // The task runs until its dialog is open and then waits for an answer, so it is kept in a
    // variable while the picture is taken.
    auto editing = screen->quickEditTemplate(screen->state().templatesBySubcategory.at(101).front(), screen->state().subcategories.front());
    ASSERT_NE(screen->quickEditDialog(), nullptr);
    EXPECT_TRUE(testsupport::saveShotWithPictures(screen->quickEditDialog(), QStringLiteral("catalogue_quick_edit")));
    // The click comes before the wait: run() would otherwise wait for a dialog that nobody closes.
    // The task is moved because it cannot be copied.
    screen->quickEditDialog()->cancelButton()->click();
    testsupport::run(std::move(editing));

    ImportOldTemplatesDialog* import = screen->showImportDialog(screen->state().subcategories.front());
    import->idField()->setText(QStringLiteral("3"));
    // The import dialog is one window with three steps. Each picture is taken after the call that
    // leads to its step has finished: the entered id, then the preview, then the result.
    EXPECT_TRUE(testsupport::saveShotWithPictures(import, QStringLiteral("catalogue_import_step_id")));
    testsupport::run(import->fetchPreview());
    EXPECT_TRUE(testsupport::saveShotWithPictures(import, QStringLiteral("catalogue_import_step_preview")));
    testsupport::run(import->runImport());
    EXPECT_TRUE(testsupport::saveShotWithPictures(import, QStringLiteral("catalogue_import_step_result")));
    import->closeWithReload();
}

TEST_F(CatalogueDemoShots, TheCategoryManagerAsTheResellerShotsOnXvfb)
{
    // The same screen under another role, so that its picture can be set beside the
    // administrator's.
    signInAs("reseller");
    std::unique_ptr<QWidget> holder;
    CategoryManageScreen* screen = openManager(holder);
    EXPECT_TRUE(testsupport::saveShotWithPictures(screen, QStringLiteral("catalogue_categories_reseller")));
}

TEST_F(CatalogueDemoShots, HomeOrderAndTestAccountsShotsOnXvfb)
{
    signInAs("admin");
    // This local variable hides the fixture's member of the same name, the isolated home folder,
    // for the rest of the test.
    auto home = std::make_unique<AdminHomeOrderScreen>();
    home->resize(900, 620);
    home->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return home->listState()->state() == ListState::State::content; }, 10000));
    EXPECT_TRUE(testsupport::saveShotWithPictures(home.get(), QStringLiteral("catalogue_home_order")));
    // The first screen is destroyed before the next opens, so the two do not load side by side.
    home.reset();

    auto testers = std::make_unique<AdminTestersScreen>();
    testers->resize(900, 620);
    testers->show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !testers->loading(); }, 10000));
    EXPECT_TRUE(testsupport::saveShotWithPictures(testers.get(), QStringLiteral("catalogue_testers")));
    TesterAddDialog* add = testers->openAddDialog();
    add->searchField()->setText(QStringLiteral("42"));
    // The search is run directly and awaited, so the picture shows its result and not the state in
    // between.
    testsupport::run(add->runSearch());
    EXPECT_TRUE(testsupport::saveShotWithPictures(add, QStringLiteral("catalogue_tester_add")));
    // Zero is QDialog::Rejected: the dialog closes without adding anyone.
    add->done(0);
}

TEST_F(CatalogueDemoShots, AllTemplatesShotsOnXvfb)
{
    signInAs("admin");
    auto screen = std::make_unique<AdminAllTemplatesScreen>();
    screen->resize(1100, 720);
    screen->show();
    // The category chosen at the opening has to settle first; the switch to category 2 then starts
    // from a quiet screen.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->loading() && !screen->subcategoriesLoading() && !screen->subcategories().empty(); }, 10000));
    screen->onCategoryChanged(2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->templatesBySubcategory().count(101) > 0; }, 15000));
    // The luma stills of the first row.
    testsupport::waitUntil([&] {
        // The result of this wait is not checked, so a still that takes more than 20 seconds
        // spoils the picture but does not fail the test.
        const auto thumbs = screen->sectionsContent()->findChildren<LumaGfxThumb*>();
        // all_of is true for an empty list, hence the question for cards before it. Cards out of
        // view have not started and may stay so; waiting for them would use up the whole time.
        return !thumbs.isEmpty() && std::all_of(thumbs.begin(), thumbs.end(), [](LumaGfxThumb* t) {
            return t->state() == LumaGfxThumb::State::shown || t->state() == LumaGfxThumb::State::failed || !t->started();
        });
    }, 20000);
    EXPECT_TRUE(testsupport::saveShotWithPictures(screen.get(), QStringLiteral("catalogue_all_templates")));
    // A copy, so the dialogs below keep a valid template even if the screen loads its rows again.
    const auto first = screen->templatesBySubcategory().at(101).front();
    QDialog* colours = screen->showColorPick(first);
    EXPECT_TRUE(testsupport::saveShotWithPictures(colours, QStringLiteral("catalogue_all_templates_colour_dialog")));
    // Each dialog is closed before the next opens, and both before the screen switches to the
    // owners.
    colours->close();
    QDialog* preview = screen->showPreview(first);
    EXPECT_TRUE(testsupport::saveShotWithPictures(preview, QStringLiteral("catalogue_all_templates_preview")));
    preview->close();
    screen->setOwnersMode(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->ownersLoading() && !screen->owners().empty(); }, 10000));
    EXPECT_TRUE(testsupport::saveShotWithPictures(screen.get(), QStringLiteral("catalogue_all_templates_owners")));
}

} // namespace

namespace {

// The font picker's catalogue faces come from the demo's file server as from the
// organisation's: a preview of a catalogue family downloads its menu face and draws it.
class DemoFontFiles : public CatalogueDemoShots {
protected:
    // The font service keeps static state as well. It is reset once the base has the server and
    // address ready, and in TearDown before the base takes them away.
    void SetUp() override
    {
        CatalogueDemoShots::SetUp();
        FontService::resetForTesting();
    }
    void TearDown() override
    {
        FontService::resetForTesting();
        CatalogueDemoShots::TearDown();
    }
};

TEST_F(DemoFontFiles, ACatalogueFamilyPreviewsAndIsPickedFromTheDemo)
{
    // The service is initialised first, so that the family can be looked up in its catalogue on
    // the next line.
    testsupport::run(FontService::init());
    const FontEntry* lato = FontService::findEntry(QStringLiteral("Lato"));
    // The entry is a pointer, null when the family is unknown, so this check protects the
    // dereference below.
    ASSERT_TRUE(lato);
    // The face is registered under the family's name with "_preview" added, which keeps it apart
    // from the full family. The checks below ask for it by that name.
    testsupport::run(FontService::ensureFontReady(*lato, FontService::startNewPreviewSession(), true));
    EXPECT_FALSE(FontService::isFontFailed(QStringLiteral("Lato_preview")));
    const auto preview = FontService::previewFont(QStringLiteral("Lato_preview"), 20);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isValid());
    // The name is read from the loaded face itself, so a substitute font would not pass.
    EXPECT_EQ(preview->familyName(), QStringLiteral("Lato"));

    // A pick downloads the chosen variant too: the bold italic face is registered for export.
    testsupport::run(FontService::cacheFontVariant(*lato, QStringLiteral("700italic")));
    // True and 700 ask for the italic at bold weight, the same variant as "700italic" above.
    const auto bytes = FontService::getFontBytes(QStringLiteral("Lato"), true, 700);
    ASSERT_TRUE(bytes);
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end. An error page stored in place of the font would fail here.
    EXPECT_TRUE(bytes->startsWith(QByteArray("\x00\x01\x00\x00", 4)));
}

} // namespace

namespace {

// The GFX tools' saves reach the demo's stand-in backend as they reach the organisation's:
// the colour-keyed clip becomes the template's colour file with its key, the smaller
// file is kept and removed again, and the catalogue lists each change.
class DemoGfxSaves : public CatalogueDemoShots {
protected:
    // Asks the backend anew on each call, so the tests see the stored record and not the reply to
    // their own save. If template 503 is not in the list, the result is a null value.
    nlohmann::ordered_json frame503()
    {
        const auto reply = testsupport::run(ApiService::instance().get(QStringLiteral("admin/templates?subcategory_id=201")));
        for (const auto& t : reply.value("templates", nlohmann::ordered_json::array()))
            if (t.value("id", 0) == 503)
                return t;
        return {};
    }
    // The file at the record's path as the demo's file server hands it out.
    QByteArray served(const nlohmann::ordered_json& t, const char* key)
    {
        // The manager is declared before the reply and so outlives it. A network error gives an
        // empty array, which cannot equal any of the uploaded clips.
        QNetworkAccessManager net;
        const QUrl url(QString::fromStdString(server.baseUrl() + "/" + t.value(key, std::string())));
        std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(url)));
        testsupport::waitUntil([&] { return reply->isFinished(); }, 10000);
        return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    }
};

TEST_F(DemoGfxSaves, TheColourKeyedClipAndTheSmallerFileAreKeptForTheTemplate)
{
    signInAs("admin");
    // The literal is split after \x18 because the "f" that follows is a hex digit and would be
    // drawn into the escape. The length is given because of the leading zero bytes: 4 + 19 = 23,
    // and 4 + 16 = 20 for the smaller file below.
    const QByteArray clip("\x00\x00\x00\x18" "ftypisom keyed clip", 23);
    const QString chroma = QStringLiteral(R"({"color":"#00ff00","threshold":0.3,"softness":0.05,"spill":0.5})");
    auto keyed = testsupport::run(ApiService::instance().multipart(
        QStringLiteral("admin/save_gfx_chroma"),
        {{QStringLiteral("gfx_file"), MultipartFileData{QStringLiteral("gfxchroma_503.mp4"), clip}}},
        {{QStringLiteral("template_id"), QStringLiteral("503")}, {QStringLiteral("chroma_json"), chroma}}));
    EXPECT_EQ(keyed.value("status", false), true) << keyed.dump();
    auto t = frame503();
    EXPECT_EQ(t.value("gfx_key_type", std::string()), "chroma");
    // The key was sent as text in a form field and comes back as a JSON object inside the record,
    // so a single value can be asked of it.
    EXPECT_EQ(t["chroma_json"].value("color", std::string()), "#00ff00");
    // The file is fetched over HTTP from the path in the record and must match the upload byte for
    // byte.
    EXPECT_EQ(served(t, "gfx_path_v2"), clip);

    const QByteArray smaller("\x00\x00\x00\x18" "ftypisom smaller", 20);
    auto saved = testsupport::run(ApiService::instance().multipart(
        QStringLiteral("admin/save_gfx_v3"),
        {{QStringLiteral("gfx_file"), MultipartFileData{QStringLiteral("gfxv3_503.mp4"), smaller}}},
        {{QStringLiteral("template_id"), QStringLiteral("503")}}));
    EXPECT_EQ(saved.value("status", false), true) << saved.dump();
    // The record is fetched again because the copy above dates from before this save and does not
    // know the new path.
    EXPECT_EQ(served(frame503(), "gfx_path_v3"), smaller);
    auto removed = testsupport::run(
        ApiService::instance().post(QStringLiteral("admin/delete_gfx_v3"), nlohmann::ordered_json{{"template_id", 503}}));
    EXPECT_EQ(removed.value("status", false), true) << removed.dump();
    EXPECT_FALSE(frame503().contains("gfx_path_v3"));

    // A save without its clip is refused and changes nothing.
    auto empty = testsupport::run(ApiService::instance().multipart(
        QStringLiteral("admin/save_gfx_v3"), {}, {{QStringLiteral("template_id"), QStringLiteral("503")}}));
    // The default is true here, unlike above: a reply without a status would fail the check and
    // not pass for a refusal.
    EXPECT_EQ(empty.value("status", true), false);
    // The smaller file was removed above, so a path in the record now could come from nothing but
    // the refused save.
    EXPECT_FALSE(frame503().contains("gfx_path_v3"));
}

} // namespace
