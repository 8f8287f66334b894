/*
 * Drives three admin tools through their widgets and checks both what the user sees and what
 * reaches the fake backend: the import of old templates, the order of the home page and the list
 * of testers. Each test registers its replies before the screen or dialog asks for them, runs the
 * coroutine or waits for a state, then compares texts, steps and recorded requests. Where timing
 * matters, a reply is held or delayed so that the test can act while the request is still in
 * flight. The fixture's widget owns the screen or hosts the dialog under test.
 */
#include "catalogue_fixture.h"

#include "app/config/app_theme.h"
#include "app/screens/admin_home_order_screen.h"
#include "app/screens/admin_testers_screen.h"
#include "app/screens/category_manage/category_manage_screen.h"
#include "app/screens/import_old_templates_dialog.h"
#include "app/screens/tester_add_dialog.h"
#include "app/services/admin_reply.h"
#include "app/widgets/list_state.h"
#include "app/widgets/notice.h"
#include "app/widgets/reorder_list.h"
#include "support/real_input.h"
#include "support/reply_hold.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace catalogue;

namespace {
// Only row 0 has has_gfx set and no row has a thumbnail, so a preview of any size shows both kinds
// of gfx row from two rows up.
Json previewRows(int n)
{
    Json rows = Json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back({{"thumbnail_url", nullptr}, {"name", "Old " + std::to_string(i)}, {"size", "1080x1920"}, {"input_count", 2},
                        {"has_gfx", i == 0}});
    return rows;
}
} // namespace

TEST(ImportOldTemplatesReaders, OnlyWholeIdsAboveZeroAreAsked)
{
    // Spaces around the number are accepted, but the whole remaining text must be a positive
    // integer: "1.5" is refused rather than cut to 1.
    EXPECT_EQ(ImportOldTemplatesDialog::readOldId(QStringLiteral(" 12 ")), 12);
    for (const char* bad : {"", "abc", "0", "-4", "1.5"})
        EXPECT_FALSE(ImportOldTemplatesDialog::readOldId(QString::fromLatin1(bad))) << bad;
}

class ImportOldTemplates : public CatalogueFixture {
protected:
    // Opens the dialog over a plain host widget with 77 as the target id. Messages and reload
    // requests land in `snacks` and `reloads`, so the callbacks are checked without a real screen
    // behind them. The host replaces whatever `widget` held before.
    ImportOldTemplatesDialog* openFor(ImportOldTemplatesDialog::Variant variant)
    {
        widget = std::make_unique<QWidget>();
        widget->resize(800, 600);
        widget->show();
        return ImportOldTemplatesDialog::open(
            widget.get(), {variant, 77, QStringLiteral("Asha")}, [this](const QString& text) { snacks.push_back(text); },
            [this] { ++reloads; });
    }
    std::vector<QString> snacks;
    int reloads = 0;
};

TEST_F(ImportOldTemplates, PicksGoInOrderTheBusyViewCannotBeClosedAndCloseReloads)
{
    signInAs("admin");
    backend.on("GET", api("admin/import_user_preview"), FakeResponse::json({{"status", true}, {"templates", previewRows(5)}}));
    // The import is answered once closing the busy view was tried.
    auto held = std::make_shared<testsupport::ReplyHold>();
    FakeResponse slow = FakeResponse::json({{"status", true}, {"results", {{"success", 3}, {"failed", 1}, {"errors", {"Old 4: no file"}}}}});
    // The hold is shared with the reply's callback, so it stays alive for as long as either side
    // needs it.
    slow.beforeAnswer = [held] { held->waitForRelease(); };
    backend.on("POST", api("admin/import_user_templates"), slow);
    ImportOldTemplatesDialog* dialog = openFor(ImportOldTemplatesDialog::Variant::user);
    QPointer<ImportOldTemplatesDialog> guarded = dialog;
    for (const char* bad : {"abc", "0"}) {
        dialog->idField()->setText(QString::fromLatin1(bad));
        testsupport::run(dialog->fetchPreview());
        EXPECT_EQ(snacks.back(), QStringLiteral("Enter a valid ID"));
    }
    // Both bad ids were stopped in the dialog: no preview request went out for them.
    EXPECT_TRUE(backend.requestsTo(api("admin/import_user_preview")).empty());
    // The id field carries its numbers icon, Fetch Preview its search icon.
    EXPECT_EQ(dialog->idField()->actions().size(), 1);
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("fetchButton"))->icon().isNull());
    dialog->idField()->setText(QStringLiteral(" 12 "));
    testsupport::run(dialog->fetchPreview());
    EXPECT_EQ(backend.requestsTo(api("admin/import_user_preview")).back().param("old_id"), "12");
    ASSERT_EQ(dialog->step(), ImportOldTemplatesDialog::Step::preview);
    EXPECT_EQ(dialog->headingText(), QStringLiteral("5 of 5 selected"));
    EXPECT_EQ(dialog->toggleAllText(), QStringLiteral("Deselect all"));
    // A fresh preview has all five rows picked, so the first toggle clears them. With nothing
    // picked the import button is disabled, and the toggle offers the opposite action.
    dialog->toggleAll();
    EXPECT_FALSE(dialog->importButton()->isEnabled());
    EXPECT_EQ(dialog->toggleAllText(), QStringLiteral("Select all"));
    // Rows are picked out of order on purpose: 4, 0, 2 must be sent as indices 0, 2, 4, in the
    // order of the preview and not of the clicks.
    for (int position : {4, 0, 2})
        dialog->toggleRow(position);
    EXPECT_EQ(dialog->importButton()->text(), QStringLiteral("Import (3)"));
    EXPECT_FALSE(dialog->importButton()->icon().isNull()) << "the import button has its download icon";

    // A QCoro task runs at once up to its first real wait, so the dialog is already busy when the
    // call returns. The task is kept and finished further down, after the reply is released.
    auto importing = dialog->runImport();
    ASSERT_TRUE(dialog->busy());
    // Escape and the window's close button reach a dialog by different routes, reject() and
    // close(), and both have to be ignored while the import runs. The guarded pointer would turn
    // null if either had destroyed the dialog.
    dialog->reject();
    dialog->close();
    QApplication::processEvents();
    ASSERT_TRUE(guarded);
    EXPECT_TRUE(dialog->isVisible());
    // Must come before the task is run to its end, because the reply waits for this release.
    held->release();
    testsupport::run(std::move(importing));
    EXPECT_EQ(backend.requestsTo(api("admin/import_user_templates")).back().json(),
              (Json{{"old_id", 12}, {"user_id", 77}, {"indices", {0, 2, 4}}}));
    ASSERT_EQ(dialog->step(), ImportOldTemplatesDialog::Step::result);
    // The two counts come first, and the server's error text follows as a dashed entry at index 3.
    // The size is asserted beforehand so that the indexing below stays within the list.
    const auto lines = dialog->resultLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].first, QStringLiteral("3 imported"));
    EXPECT_EQ(lines[1].first, QStringLiteral("1 failed"));
    EXPECT_EQ(lines[3].first, QStringLiteral("- Old 4: no file"));
    // Finishing the import does not reload by itself; the callback fires once, when the result is
    // closed.
    EXPECT_EQ(reloads, 0);
    dialog->closeWithReload();
    EXPECT_EQ(reloads, 1);
}

// Back from the preview to the id, the dialog is as small as it was on the id step.
TEST_F(ImportOldTemplates, ChangeIdShrinksTheDialogBackToTheIdStep)
{
    signInAs("admin");
    backend.on("GET", api("admin/import_preview"), FakeResponse::json({{"status", true}, {"templates", previewRows(5)}}));
    ImportOldTemplatesDialog* dialog = openFor(ImportOldTemplatesDialog::Variant::subcategory);
    QApplication::processEvents();
    // Taken after the events were handled, so it is the settled height of the id step and can be
    // compared exactly at the end.
    const int idStep = dialog->height();
    dialog->idField()->setText(QStringLiteral("3"));
    testsupport::run(dialog->fetchPreview());
    ASSERT_EQ(dialog->step(), ImportOldTemplatesDialog::Step::preview);
    // Lets the layout apply the new size first; the preview has to be taller, or the later check
    // for shrinking would prove nothing.
    QApplication::processEvents();
    EXPECT_GT(dialog->height(), idStep);
    testsupport::clickOn(dialog->findChild<QPushButton*>(QStringLiteral("changeIdButton")));
    QApplication::processEvents();
    ASSERT_EQ(dialog->step(), ImportOldTemplatesDialog::Step::enterId);
    // Going back keeps the typed id, so it can be corrected instead of entered again.
    EXPECT_EQ(dialog->idField()->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog->height(), idStep);
}

TEST_F(ImportOldTemplates, ARefusedImportIsToldAsOneAndAnEmptyPreviewImportsNothing)
{
    signInAs("admin");
    // Replies are used up in order: the first fetch is refused without a message and gets the
    // general text, the second finds two templates. The refusal leaves the dialog on the id step,
    // so the same id can be fetched again straight away.
    backend.onSequence("GET", api("admin/import_preview"),
                       {FakeResponse::json({{"status", false}}), FakeResponse::json({{"status", true}, {"templates", previewRows(2)}})});
    backend.on("POST", api("admin/import_old_templates"), FakeResponse::json({{"status", false}, {"message", "Unknown old subcategory"}}));
    ImportOldTemplatesDialog* dialog = openFor(ImportOldTemplatesDialog::Variant::subcategory);
    dialog->idField()->setText(QStringLiteral("3"));
    testsupport::run(dialog->fetchPreview());
    EXPECT_EQ(snacks.back(), QStringLiteral("Failed to fetch"));
    EXPECT_EQ(dialog->step(), ImportOldTemplatesDialog::Step::enterId);
    testsupport::run(dialog->fetchPreview());
    // This variant has no picking of rows: the heading counts what was found, the button imports
    // all of it, and the request carries the two ids without any indices.
    EXPECT_EQ(dialog->headingText(), QStringLiteral("2 templates found"));
    EXPECT_EQ(dialog->importButton()->text(), QStringLiteral("Import All (2)"));
    testsupport::run(dialog->runImport());
    EXPECT_EQ(backend.requestsTo(api("admin/import_old_templates")).back().json(), (Json{{"old_subcat_id", 3}, {"subcategory_id", 77}}));
    // A refused import still moves to the result, with the server's message as its single line in
    // red and no counts of imported or failed templates.
    const auto lines = dialog->resultLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, QStringLiteral("Unknown old subcategory"));
    EXPECT_EQ(lines[0].second, QStringLiteral("#c62828"));
    dialog->closeWithReload();
    // Closing reloads after a refusal too, just as it does after a success.
    EXPECT_EQ(reloads, 1);
}

TEST_F(ImportOldTemplates, TheSubcategoryMenuOpensItAndCloseReloadsThatSubcategory)
{
    signInAs("admin");
    // In these initialiser lists the inner pairs make one object and the braces around it make the
    // array, so each reply holds a list with a single entry.
    backend.on("GET", api("admin/categories"), FakeResponse::json({{"status", true}, {"categories", {{{"id", 5}, {"name", "News"}}}}}));
    backend.on("GET", api("admin/subcategories"), FakeResponse::json({{"status", true}, {"subcategories", {{{"id", 9}, {"name", "Polls"}}}}}));
    backend.on("GET", api("admin/templates"), FakeResponse::json({{"status", true}, {"templates", Json::array()}}));
    backend.on("GET", api("admin/import_preview"), FakeResponse::json({{"status", true}, {"templates", previewRows(1)}}));
    backend.on("POST", api("admin/import_old_templates"), FakeResponse::json({{"status", true}, {"results", {{"success", 1}}}}));
    auto* screen = open<CategoryManageScreen>();
    ASSERT_TRUE(waitUntil([screen] { return !screen->state().categories.empty(); }));
    screen->selectCategory(screen->state().categories.front());
    // The subcategory list is filled by a request that selecting the category starts, so front()
    // is valid only after this wait.
    ASSERT_TRUE(waitUntil([screen] { return screen->state().subcategoriesLoaded; }));
    ImportOldTemplatesDialog* dialog = screen->showImportDialog(screen->state().subcategories.front());
    dialog->idField()->setText(QStringLiteral("3"));
    testsupport::run(dialog->fetchPreview());
    testsupport::run(dialog->runImport());
    EXPECT_EQ(dialog->resultLines().size(), 1u);
    // Counted just before closing, so that the wait below sees only the reload and not the loads
    // that led here.
    const size_t subLoads = backend.requestsTo(api("admin/subcategories")).size();
    dialog->closeWithReload();
    // Closing must ask once for the templates and once more for the subcategories. Exact counts
    // are compared, so a templates request sent before the close and a second one after it would
    // let the wait run out.
    ASSERT_TRUE(waitUntil([&] {
        return backend.requestsTo(api("admin/templates")).size() == 1 && backend.requestsTo(api("admin/subcategories")).size() == subLoads + 1;
    }));
    EXPECT_EQ(backend.requestsTo(api("admin/templates")).back().param("subcategory_id"), "9");
}

class HomeOrder : public CatalogueFixture {
protected:
    AdminHomeOrderScreen* openHome()
    {
        auto* screen = open<AdminHomeOrderScreen>();
        // A refused load also ends the loading state, so this serves the failure test as well as
        // the normal ones.
        EXPECT_TRUE(waitUntil([screen] { return !screen->loading(); }));
        return screen;
    }
    static std::vector<qint64> idsOf(const AdminHomeOrderScreen* screen)
    {
        return AdminHomeOrderScreen::orderedIds(screen->rows());
    }
};

TEST_F(HomeOrder, DropsDuringAHangingSaveEndInOneMoreSaveWithTheFinalOrder)
{
    signInAs("admin");
    Json rows = Json::array();
    for (int id : {1, 2, 3})
        rows.push_back({{"id", id}, {"name", "Row " + std::to_string(id)}, {"category_name", id == 2 ? "" : "News"}});
    // An id sent as text counts like a number: "12" appears as 12 in the saved order.
    rows.push_back({{"id", "12"}, {"name", "Texted"}, {"first_template_image", "t/12.png"}});
    rows.push_back({{"name", "No id"}});
    backend.on("GET", api("admin/home_subcategories"), FakeResponse::json({{"status", true}, {"subcategories", rows}}));
    // The first save is answered once the drops during it were made.
    auto held = std::make_shared<testsupport::ReplyHold>();
    FakeResponse hanging = FakeResponse::json({{"status", true}});
    hanging.beforeAnswer = [held] { held->waitForRelease(); };
    backend.onSequence("POST", api("admin/home_subcategories_reorder"), {hanging, FakeResponse::json({{"status", false}})});
    AdminHomeOrderScreen* screen = openHome();
    // The row without an id is shown and can be dragged, though it is left out of the ids that are
    // saved.
    ASSERT_EQ(screen->reorderList()->count(), 5);
    // Row 1 has an empty category name, and it gets no category label at all rather than a blank
    // one.
    EXPECT_EQ(screen->reorderList()->row(1)->findChild<QLabel*>(QStringLiteral("rowCategory")), nullptr);

    // The second argument is the gap the row is dropped into, counted before the row is taken out.
    // Gap 1 and gap 2 both leave row 1 where it is, so neither drop sends a save.
    screen->onReorder(1, 1);
    screen->onReorder(1, 2);
    EXPECT_TRUE(backend.requestsTo(api("admin/home_subcategories_reorder")).empty());
    // Row 0 goes into gap 2, so 1, 2, 3, 12 becomes 2, 1, 3, 12, which is the order the first save
    // carries.
    screen->onReorder(0, 2);
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(api("admin/home_subcategories_reorder")).size() == 1; }));
    EXPECT_TRUE(screen->saving());
    // Two drops while the first save hangs: the first turns 2, 1, 3, 12 back into 1, 2, 3, 12, and
    // the second moves the row without an id to the top. They share one later save with the final
    // order, in which the moved row is not listed.
    screen->onReorder(0, 2);
    screen->onReorder(4, 0);
    held->release();
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(api("admin/home_subcategories_reorder")).size() == 2 && !screen->saving(); }));
    const auto saves = backend.requestsTo(api("admin/home_subcategories_reorder"));
    EXPECT_EQ(saves[0].json(), (Json{{"ordered_ids", {2, 1, 3, 12}}}));
    EXPECT_EQ(saves[1].json(), (Json{{"ordered_ids", {1, 2, 3, 12}}}));
    EXPECT_EQ(AdminReply::text(screen->rows().front(), "name"), QStringLiteral("No id"));
    // The refused second save is told; the order stays as dragged.
    EXPECT_EQ(snack(), QStringLiteral("Could not save the new order"));
    EXPECT_EQ(idsOf(screen), (std::vector<qint64>{1, 2, 3, 12}));
    // Gives a wrongly queued third save the chance to go out: a refused save is not tried again by
    // itself.
    QApplication::processEvents();
    EXPECT_EQ(backend.requestsTo(api("admin/home_subcategories_reorder")).size(), 2u);
}

TEST_F(HomeOrder, AFailedLoadIsToldNotShownAsAnEmptyHomePage)
{
    signInAs("admin");
    // One reply for each of three loads in turn: the first on opening, the second from the retry
    // button, the third from the direct call to load(). An extra load in between would shift the
    // states checked below.
    backend.onSequence("GET", api("admin/home_subcategories"),
                       {FakeResponse::json({{"status", false}, {"message", "Try later"}}),
                        FakeResponse::json({{"status", true}, {"subcategories", Json::array()}}),
                        FakeResponse::json({{"status", true}, {"subcategories", {{{"name", "Only row"}}}}})});
    AdminHomeOrderScreen* screen = openHome();
    EXPECT_EQ(screen->listState()->state(), ListState::State::failed);
    EXPECT_EQ(screen->listState()->failureText(), QStringLiteral("Try later"));
    screen->listState()->retryButton()->click();
    ASSERT_TRUE(waitUntil([screen] { return screen->listState()->state() == ListState::State::empty; }));
    // Brings in the single row without an id that the drop below needs.
    testsupport::run(screen->load());
    // No usable id: the drop moves nothing on the server and shows no ring.
    screen->onReorder(0, 1);
    EXPECT_FALSE(screen->saving());
    EXPECT_TRUE(backend.requestsTo(api("admin/home_subcategories_reorder")).empty());
}

class Testers : public CatalogueFixture {};

TEST_F(Testers, SearchPutsTheLookupFirstOnceAndSendsTheTextAsTyped)
{
    signInAs("admin");
    // The user id comes as text and the name is empty, so the title falls back to "User #8".
    backend.on("GET", api("admin/testers"),
               FakeResponse::json({{"status", true}, {"testers", {{{"user_id", "8"}, {"name", ""}, {"email", "e@x"}, {"note", "QA"}}}}}));
    backend.on("GET", api("admin/template_share_lookup"),
               FakeResponse::json({{"status", true}, {"user", {{"id", 42}, {"name", "Asha"}, {"login_id", "asha@x"}}}}));
    // Account 42 is in both replies, once as a number and once as text. The two must be recognised
    // as the same account, which leaves two results out of three entries.
    backend.on("GET", api("admin/users"),
               FakeResponse::json({{"status", true}, {"users", {{{"id", "42"}, {"name", "Asha K"}}, {{"id", 43}, {"name", "Bina"}, {"phone", "+91 98"}}}}}));
    auto* screen = open<AdminTestersScreen>();
    ASSERT_TRUE(waitUntil([screen] { return !screen->loading(); }));
    EXPECT_EQ(screen->listContent()->findChild<QLabel*>(QStringLiteral("testerTitle"))->text(), QStringLiteral("User #8"));
    TesterAddDialog* dialog = screen->openAddDialog();
    EXPECT_EQ(dialog->messageText(), QStringLiteral("Search for the account you want to test with"));
    // A search text of spaces only is treated as empty and sends no request.
    dialog->searchField()->setText(QStringLiteral("   "));
    testsupport::run(dialog->runSearch());
    EXPECT_TRUE(backend.requestsTo(api("admin/users")).empty());
    dialog->searchField()->setText(QStringLiteral(" 42 "));
    testsupport::run(dialog->runSearch());
    ASSERT_EQ(dialog->found().size(), 2u);
    // The lookup's entry is the one kept, placed first, with its login_id shown as the email; the
    // entry for 42 from the user list is dropped.
    EXPECT_EQ(AdminReply::text(dialog->found()[0], "email"), QStringLiteral("asha@x"));
    EXPECT_EQ(AdminReply::intByText(dialog->found()[1], "id"), 43);
    // The plus sign and the space must survive the query encoding, as a bare plus would be read as
    // a space. This text is no plain id, so the number of lookups stays at the one made for 42.
    dialog->searchField()->setText(QStringLiteral("+91 98"));
    testsupport::run(dialog->runSearch());
    EXPECT_EQ(backend.requestsTo(api("admin/users")).back().param("search"), "+91 98");
    EXPECT_EQ(backend.requestsTo(api("admin/template_share_lookup")).size(), 1u);
}

TEST_F(Testers, AnAddWhoseDialogIsGoneBeforeTheQuestionIsDroppedAndARefusalKeepsTheDialog)
{
    signInAs("admin");
    backend.on("GET", api("admin/testers"), FakeResponse::json({{"status", true}, {"testers", Json::array()}}));
    FakeResponse slowLookup = FakeResponse::json({{"status", true}, {"user", {{"id", 42}, {"name", "Asha"}, {"login_id", "asha@x"}}}});
    // The widget goes before the event loop runs again, so before any answer lands: a
    // short delay is enough to keep the lookup in flight meanwhile.
    slowLookup.delayMs = 50;
    backend.on("GET", api("admin/template_share_lookup"), slowLookup);
    backend.onSequence("POST", api("admin/tester_add"),
                       {FakeResponse::json({{"status", false}, {"message", "Already a tester"}}), FakeResponse::json({{"status", true}})});
    auto* screen = open<AdminTestersScreen>();
    ASSERT_TRUE(waitUntil([screen] { return !screen->loading(); }));
    EXPECT_EQ(screen->listState()->state(), ListState::State::empty);

    // Stands in for the dialog that asked for the add. The task gets a QPointer, which turns null
    // on deletion, so it can tell after the lookup that its host is gone.
    QPointer<QWidget> gone = new QWidget(screen);
    auto adding = screen->addTester(42, gone);
    delete gone.data();
    // With the host gone the add ends as false after the lookup: no question is asked and nothing
    // is posted.
    EXPECT_FALSE(testsupport::run(std::move(adding)));
    EXPECT_TRUE(confirmations.empty());
    EXPECT_TRUE(backend.requestsTo(api("admin/tester_add")).empty());

    TesterAddDialog* dialog = screen->openAddDialog();
    QPointer<TesterAddDialog> guarded = dialog;
    // The question is answered yes, but the server refuses. The add gives false, and the message
    // appears on the dialog, which stays open for another try.
    EXPECT_FALSE(testsupport::run(screen->addTester(42, QPointer<QWidget>(dialog))));
    EXPECT_EQ(confirmations.back(), QStringLiteral("Give Test Access / Give Access"));
    EXPECT_EQ(snack(dialog), QStringLiteral("Already a tester"));
    EXPECT_TRUE(guarded && guarded->isVisible());
    // Counted before the successful add to show that addTester does not fetch the list again
    // itself by the time it returns.
    const size_t loads = backend.requestsTo(api("admin/testers")).size();
    EXPECT_TRUE(testsupport::run(screen->addTester(42, QPointer<QWidget>(dialog))));
    EXPECT_EQ(backend.requestsTo(api("admin/tester_add")).back().json(), (Json{{"user_id", 42}, {"note", ""}}));
    EXPECT_EQ(backend.requestsTo(api("admin/testers")).size(), loads);
    // A success is told on the theme's primary colour, a refusal on the error red.
    Notice* told = Notice::current(guarded ? static_cast<QWidget*>(guarded.data()) : screen);
    ASSERT_TRUE(told);
    EXPECT_FALSE(told->isError());
    // One pixel near the left edge at half height is read as the notice's background colour.
    const QImage face = told->grab().toImage();
    EXPECT_EQ(face.pixelColor(8, face.height() / 2).name(), AppTheme::current().colors.primary.name());
}
