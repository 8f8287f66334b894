/*
 * Checks how categories, subcategories and templates are read, shown, edited and deleted, against
 * a scripted backend. The first test calls the reading rules directly with tables of values; the
 * others open a CategoryManageScreen through the CategoryManage fixture, act on its cards, dialogs
 * and loaders, then compare the requests the backend recorded, the screen's state and the snack
 * text. Replies have to be registered before the screen opens or a category is selected, because
 * those steps already fetch. Much of the work ends later than the call that starts it, so a test
 * waits on a state flag, a request count or a dialog's deletion before it asserts. Request counts
 * are the usual proof that a list was, or was not, loaded again.
 */
#include "catalogue_fixture.h"

#include "app/config/app_theme.h"
#include "app/screens/category_manage/category_edit_dialog.h"
#include "app/screens/category_manage/category_manage_screen.h"
#include "app/screens/category_manage/category_rules.h"
#include "app/screens/category_manage/template_quick_edit_dialog.h"
#include "app/services/admin_reply.h"
#include "app/services/user_roles.h"
#include "app/widgets/list_state.h"
#include "app/widgets/tap_outside_overlay.h"
#include "support/real_input.h"
#include "support/reply_hold.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidgetAction>

using namespace catalogue;

namespace {

UserRoles rolesOf(const Json& user)
{
    return UserRoles(std::make_shared<const Json>(user));
}

// Builds a category record with defaults that `extra` may override or add to. There is no
// reseller_key unless the caller gives one, and the edition test relies on that for its "Old"
// category.
Json category(int id, const std::string& name, Json extra = Json::object())
{
    Json c = {{"id", id}, {"name", name}, {"sub_count", 2}, {"sort_order", 1}, {"status", 1}};
    // A key already in the defaults is replaced, and a null value is stored as a null, so a caller
    // can tell "key present but null" from "key absent".
    for (auto& [k, v] : extra.items())
        c[k] = v;
    return c;
}

} // namespace

// Each table row is one case, and the dumped JSON is printed on failure so that the row can be
// found without a debugger.
TEST(CatalogueReaders, NumbersFlagsEditionRuleAndTemplateSizes)
{
    // Ids and totals: the value's text as a whole decimal number.
    struct Number { Json value; qint64 read; };
    // The type of the value matters as well as its size: 12 reads as 12, but 12.0 reads as 0
    // because its text is "12.0". Text with a stray letter is refused whole, so "12a" gives 0 and
    // not 12. 3000000000 is above the 32-bit limit of 2147483647, which is why the result is a
    // qint64. Unreadable input gives 0.
    for (const Number& n : {Number{"12", 12}, Number{12, 12}, Number{12.0, 0}, Number{" 12 ", 12}, Number{"+12", 12},
                            Number{Json(3000000000LL), 3000000000LL}, Number{"3000000000", 3000000000LL}, Number{"12a", 0},
                            Number{Json(), 0}})
        EXPECT_EQ(AdminReply::intByText(n.value), n.read) << n.value.dump();

    struct Flag { Json value; bool published; bool home; bool active; };
    // The three flags disagree on purpose about the same value. Published is the default and is
    // lost here only by false, 0 or "0"; home needs 1 or "1", so a JSON true does not count;
    // active takes the number 1 but not the text "1". Merging these readers into one would break
    // some rows.
    for (const Flag& f : {Flag{Json(), true, false, false}, Flag{true, true, false, false}, Flag{1, true, true, true},
                          Flag{"1", true, true, false}, Flag{false, false, false, false}, Flag{0, false, false, false},
                          Flag{"0", false, false, false}}) {
        // One value goes into all three fields, so each row compares the three readers on
        // identical input. The first row stores an explicit null.
        const Json r = {{"is_published", f.value}, {"show_on_home", f.value}, {"status", f.value}};
        EXPECT_EQ(CategoryRules::isPublished(r), f.published) << f.value.dump();
        EXPECT_EQ(CategoryRules::showOnHome(r), f.home) << f.value.dump();
        EXPECT_EQ(CategoryRules::isActive(r), f.active) << f.value.dump();
    }
    // A record without the field reads like one holding null: published.
    EXPECT_TRUE(CategoryRules::isPublished(Json::object()));

    // The key is in lower case here and "ABC" in the first record below, so that row passes only
    // if keys are compared without regard to case.
    const UserRoles reseller = rolesOf({{"id", 3}, {"role", "reseller"}, {"reseller_key", "abc"}});
    const UserRoles admin = rolesOf({{"id", 1}, {"role", "admin"}});
    const UserRoles designer = rolesOf({{"id", 2}, {"role", "designer"}});
    struct Edition { Json record; bool resellerMay; };
    // For a reseller that has a key, a null, missing or empty key on the record means the record
    // is not its own, just as another key such as "NORTH" does.
    for (const Edition& e : {Edition{{{"reseller_key", "ABC"}}, true}, Edition{{{"reseller_key", nullptr}}, false},
                             Edition{Json::object(), false}, Edition{{{"reseller_key", ""}}, false},
                             Edition{{{"reseller_key", "NORTH"}}, false}, Edition{{{"reseller_key", "MASTER"}}, false}}) {
        // Only the reseller's answer varies by row; admin and designer may change each of these
        // records, whatever its key.
        EXPECT_EQ(CategoryRules::canChange(e.record, reseller), e.resellerMay) << e.record.dump();
        EXPECT_TRUE(CategoryRules::canChange(e.record, admin));
        EXPECT_TRUE(CategoryRules::canChange(e.record, designer));
    }
    // A reseller without a key of its own works on the main edition.
    EXPECT_TRUE(CategoryRules::canChange({{"reseller_key", nullptr}}, rolesOf({{"id", 4}, {"role", "reseller"}})));
    // A missing key has to count like the null one above, otherwise older records without the
    // field would be locked.
    EXPECT_TRUE(CategoryRules::canChange(Json::object(), rolesOf({{"id", 4}, {"role", "reseller"}})));

    struct Size { Json templ; QSize size; };
    // template_json may be an object or a string holding JSON, and the numbers in it may be text.
    // In the first row the height 1920 can come only from "size", whose capital X must be
    // accepted. A half-written "720x" keeps its width and gives height 0, while text that is not
    // JSON, an array or a missing field gives 0 by 0.
    for (const Size& s : {Size{{{"template_json", {{"width", 1080}, {"size", "1080X1920"}}}}, {1080, 1920}},
                          Size{{{"template_json", "not json"}}, {0, 0}},
                          Size{{{"template_json", {{"canvas", {{"width", "720"}, {"height", "1280"}}}}}}, {720, 1280}},
                          Size{{{"template_json", R"({"width":"640","height":360})"}}, {640, 360}},
                          Size{{{"template_json", {{"size", "720x"}}}}, {720, 0}}, Size{Json::object(), {0, 0}},
                          Size{{{"template_json", Json::array()}}, {0, 0}}})
        EXPECT_EQ(CategoryRules::templateSize(s.templ), s.size) << s.templ.dump();

    // None of these is a whole number, so no sort order comes out. The dialog test further down
    // types the same "1.5" and expects sort_order to be left out of the request.
    for (const char* typed : {"", "1.5", "x"})
        EXPECT_FALSE(CategoryRules::sortOrder(QString::fromLatin1(typed))) << typed;
    EXPECT_EQ(CategoryRules::sortOrder(QStringLiteral("7")), 7);
    // The time after the date is ignored. Text that is no date gives no value, and the dialog then
    // has to fall back on the raw text.
    EXPECT_EQ(CategoryRules::eventDate({{"event_date", "2026-03-05 10:00:00"}}), QDate(2026, 3, 5));
    EXPECT_FALSE(CategoryRules::eventDate({{"event_date", "soon"}}));
    EXPECT_EQ(CategoryRules::dateText(QDate(2026, 3, 5)), QStringLiteral("2026-03-05"));
}

// Adds to the shared fixture the openers and canned replies for this screen, and keeps the
// dialog's replaceable pickers from leaking between tests.
class CategoryManage : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // The pickers are set on the class and not on one dialog, so one left in place would serve
        // the dialogs of later tests too. They are cleared before each test as well as after it.
        CategoryEditDialog::setPickerForTesting({});
        CategoryEditDialog::setDatePickerForTesting({});
    }
    void TearDown() override
    {
        // A test's picker may capture its local variables by reference, so it has to go before
        // anything else can call it.
        CategoryEditDialog::setPickerForTesting({});
        CategoryEditDialog::setDatePickerForTesting({});
        CatalogueFixture::TearDown();
    }
    // Returns the screen once its first category load has ended, whether that load succeeded or
    // failed. The reply for admin/categories must be registered beforehand.
    CategoryManageScreen* openManager()
    {
        auto* screen = open<CategoryManageScreen>();
        // EXPECT and not ASSERT, since an ASSERT in Google Test returns without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(waitUntil([screen] { return !screen->state().loadingCategories; }));
        return screen;
    }
    // Answers the category list with `list`; `extra` adds or replaces top-level fields of the
    // reply, such as page and pages.
    void serveCategories(const Json& list, Json extra = Json::object())
    {
        Json reply = {{"status", true}, {"categories", list}};
        for (auto& [k, v] : extra.items())
            reply[k] = v;
        backend.on("GET", api("admin/categories"), FakeResponse::json(reply));
    }
    // The selected category 5 with one subcategory.
    CategoryManageScreen* openSubcategories(const Json& sub)
    {
        // The id 5 is fixed here, and later tests expect it back as the category of a new
        // subcategory or template.
        serveCategories(Json::array({category(5, "News")}));
        backend.on("GET", api("admin/subcategories"), FakeResponse::json({{"status", true}, {"subcategories", Json::array({sub})}}));
        CategoryManageScreen* screen = openManager();
        screen->selectCategory(screen->state().categories.front());
        // Both flags are awaited, so callers can look up cards and read the subcategories without
        // racing the reply.
        EXPECT_TRUE(waitUntil([screen] { return screen->state().subcategoriesLoaded && !screen->state().loadingSubcategories; }));
        return screen;
    }
    // Returns the object names of a card's menu entries in menu order. A card without a menu
    // button gives an empty list, which the edition test reads as "locked".
    static QStringList menuOf(QWidget* card)
    {
        QStringList names;
        if (auto* more = card->findChild<QToolButton*>(QStringLiteral("cardMenu")))
            for (QAction* a : more->menu()->actions())
                names << a->objectName();
        return names;
    }
};

TEST_F(CategoryManage, ThePagerRaceEndsOnTheLastPageAskedAndTotalsReadAsText)
{
    signInAs("admin");
    // Page 2 is answered once page 3 has landed.
    auto held = std::make_shared<testsupport::ReplyHold>();
    // The handler builds its answer from the page asked: page 3 gives one category with id 30
    // named "Page 3". The total is sent as the text "12" to check that the count label still reads
    // it.
    backend.onHandler("GET", api("admin/categories"), [held](const RecordedRequest& r) {
        const int page = std::stoi(r.param("page"));
        FakeResponse reply = FakeResponse::json({{"status", true},
                                                 {"categories", {category(page * 10, "Page " + std::to_string(page))}},
                                                 {"page", page}, {"pages", 3}, {"total", "12"}});
        // Only page 2 waits; pages 1 and 3 are answered at once. The lambdas share ownership of
        // the hold, so it lives as long as the handler can use it.
        if (page == 2)
            reply.beforeAnswer = [held] { held->waitForRelease(); };
        return reply;
    });
    CategoryManageScreen* screen = openManager();
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("categoryCount"))->text(), QStringLiteral("1 of 12"));
    // The search starts at the first view, so a pager button of the same name in another view
    // cannot be taken by mistake.
    EXPECT_FALSE(screen->views()->widget(0)->findChild<QToolButton*>(QStringLiteral("pagerBack"))->isEnabled());
    auto late = screen->loadCategories(2);
    auto last = screen->loadCategories(3);
    // Page 3 is run to its end while page 2 is still held. The release has to come before page 2
    // is run, since its answer waits for it.
    testsupport::run(std::move(last));
    held->release();
    testsupport::run(std::move(late));
    // The answer of page 2 arrives last but belongs to an older request, so it must change neither
    // the page number nor the list. The loading flag checked below must be down all the same.
    EXPECT_EQ(screen->state().categoryPage, 3);
    EXPECT_EQ(AdminReply::text(screen->state().categories.front(), "name"), QStringLiteral("Page 3"));
    EXPECT_FALSE(screen->views()->widget(0)->findChild<QToolButton*>(QStringLiteral("pagerForward"))->isEnabled());
    EXPECT_FALSE(screen->state().loadingCategories);
}

TEST_F(CategoryManage, AFailedFirstLoadOffersRetryAndARefusedDeleteNeverReadsDeleted)
{
    signInAs("admin");
    // The first load is refused with a message and the retry gets a list. The name contains markup
    // so that the label's text format can be checked.
    backend.onSequence("GET", api("admin/categories"),
                       {FakeResponse::json({{"status", false}, {"message", "Database busy"}}),
                        FakeResponse::json({{"status", true}, {"categories", {category(1, "<b>Sport</b>")}}})});
    CategoryManageScreen* screen = openManager();
    EXPECT_EQ(screen->categoryListState()->state(), ListState::State::failed);
    EXPECT_EQ(screen->categoryListState()->failureText(), QStringLiteral("Database busy"));
    screen->categoryListState()->retryButton()->click();
    ASSERT_TRUE(waitUntil([screen] { return screen->categoryListState()->state() == ListState::State::content; }));
    QLabel* name = screen->categoryListContent()->findChild<QLabel*>(QStringLiteral("cardName"));
    // As plain text the label shows "<b>Sport</b>" letter for letter; a label that detects rich
    // text would show a bold "Sport" instead.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);

    // Three answers for three deletes: a refusal without a message, which falls back to "Failed",
    // one with its own message, and a success.
    backend.onSequence("DELETE", api("admin/category/1"),
                       {FakeResponse::json({{"status", false}}), FakeResponse::json({{"status", false}, {"message", "In use"}}),
                        FakeResponse::json({{"status", true}})});
    // The number of list requests so far. It must stay the same after both refusals and grow by
    // exactly one after the delete that succeeds.
    const size_t loads = backend.requestsTo(api("admin/categories")).size();
    testsupport::run(screen->deleteCategory(screen->state().categories.front()));
    EXPECT_EQ(confirmations.back(), QStringLiteral("Delete Category / Delete"));
    EXPECT_EQ(snack(), QStringLiteral("Failed"));
    EXPECT_TRUE(snackIsError());
    // The refused category is still first in the list, so the same call can be tried again.
    testsupport::run(screen->deleteCategory(screen->state().categories.front()));
    EXPECT_EQ(snack(), QStringLiteral("In use"));
    EXPECT_EQ(backend.requestsTo(api("admin/categories")).size(), loads);
    testsupport::run(screen->deleteCategory(screen->state().categories.front()));
    EXPECT_EQ(snack(), QStringLiteral("Deleted"));
    EXPECT_FALSE(snackIsError());
    EXPECT_EQ(backend.requestsTo(api("admin/categories")).size(), loads + 1);
}

TEST_F(CategoryManage, TheCategoryDialogChecksTheNameSendsOnlyWhatWasGivenAndClosesOnATapOutside)
{
    signInAs("admin");
    serveCategories(Json::array({category(1, "Sport")}), {{"page", 1}, {"pages", 1}});
    // The first save is refused and must leave the dialog open with its input; the second one
    // succeeds and closes it.
    backend.onSequence("POST", api("admin/category_create"),
                       {FakeResponse::json({{"status", false}, {"message", "Name taken"}}),
                        FakeResponse::json({{"status", true}, {"message", "Created"}})});
    CategoryManageScreen* screen = openManager();
    // Stands in for the file picker with a name and four bytes. The first byte is outside ASCII,
    // so the comparison with the sent image further down would show a text conversion on the way.
    CategoryEditDialog::setPickerForTesting([](QWidget*) {
        return std::optional<CategoryEditDialog::Picked>(CategoryEditDialog::Picked{QStringLiteral("logo.png"), QByteArray("\x89PNG")});
    });
    CategoryEditDialog* dialog = screen->showCategoryDialog();
    EXPECT_EQ(dialog->sortField()->text(), QStringLiteral("0"));
    EXPECT_EQ(dialog->imageButton()->text(), QStringLiteral("Pick Image"));
    // Outlined, with its image icon: not a second filled button beside the save.
    EXPECT_EQ(dialog->imageButton()->property("variant").toString(), QStringLiteral("outlined"));
    EXPECT_FALSE(dialog->imageButton()->icon().isNull());
    // Trimmed, this is the single letter "A", one short of the minimum of two, so the spaces must
    // not help it pass and no request may be sent.
    dialog->nameField()->setText(QStringLiteral("  A "));
    dialog->saveButton()->click();
    EXPECT_EQ(snack(), QStringLiteral("Name must be at least 2 characters"));
    EXPECT_TRUE(backend.requestsTo(api("admin/category_create")).empty());

    dialog->nameField()->setText(QStringLiteral(" Elections "));
    dialog->sortField()->setText(QStringLiteral("1.5"));
    dialog->pickImage();
    ASSERT_TRUE(waitUntil([dialog] { return dialog->picked().has_value(); }));
    EXPECT_EQ(dialog->imageButton()->text(), QStringLiteral("logo.png"));
    // A successful save deletes the dialog, so it is watched through a QPointer, which turns null
    // at that moment.
    QPointer<CategoryEditDialog> guarded = dialog;
    dialog->saveButton()->click();
    // The backend records the request before the dialog has dealt with the reply, so the count
    // alone would be too early; the end of saving is awaited too.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(api("admin/category_create")).size() == 1 && !guarded->saving(); }));
    EXPECT_EQ(snack(), QStringLiteral("Name taken"));
    ASSERT_TRUE(guarded);
    // The field keeps the text as typed, spaces included; trimming happens only in what is sent,
    // where "Elections" is expected below.
    EXPECT_EQ(guarded->nameField()->text(), QStringLiteral(" Elections "));
    dialog->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !guarded; }));
    const RecordedRequest sent = backend.requestsTo(api("admin/category_create")).back();
    // Starts as true so that the check passes only if part() really reports the field as absent.
    bool hasSort = true;
    EXPECT_EQ(part(sent, "name"), "Elections");
    part(sent, "sort_order", &hasSort);
    EXPECT_FALSE(hasSort);
    EXPECT_EQ(part(sent, "image"), "\x89PNG");
    EXPECT_EQ(snack(), QStringLiteral("Created"));

    // A click on the scrim answers no and sends nothing.
    const size_t updates = backend.requestsTo(api("admin/category_update")).size();
    guarded = screen->showCategoryDialog(screen->state().categories.front());
    EXPECT_EQ(guarded->saveButton()->text(), QStringLiteral("Update"));
    bool dismissed = false;
    QObject::connect(guarded, &TapOutsideOverlay::dismissed, [&] { dismissed = true; });
    // A click in the middle of the card must not dismiss the dialog, while the point (2, 2) near
    // the corner lies outside the card and must.
    guarded->clickAt(guarded->card()->geometry().center());
    EXPECT_FALSE(dismissed);
    guarded->clickAt(QPoint(2, 2));
    EXPECT_TRUE(dismissed);
    // The dialog may be hidden first and deleted later, so either state counts as closed.
    ASSERT_TRUE(waitUntil([&] { return !guarded || !guarded->isVisible(); }));
    EXPECT_EQ(backend.requestsTo(api("admin/category_update")).size(), updates);
}

TEST_F(CategoryManage, TheEditionRuleDecidesTagsLocksAndMenus)
{
    signInAs("reseller", {{"reseller_key", "abc"}});
    // One category with the reseller's key in other letter case, one with a null key and one with
    // no key at all.
    serveCategories(Json::array({category(1, "Own", {{"reseller_key", "ABC"}}), category(2, "Main", {{"reseller_key", nullptr}}),
                                 category(3, "Old")}));
    CategoryManageScreen* screen = openManager();
    const auto cards = screen->categoryListContent()->findChildren<QFrame*>(QStringLiteral("categoryCard"));
    // Stops the test on a wrong count, since the loop below indexes the cards and `mine` together.
    ASSERT_EQ(cards.size(), 3);
    // "Old" has no key: it is the organisation's, like "Main".
    const bool mine[] = {true, false, false};
    // Each card carries one of the two tags and not the other, and only the reseller's own card
    // has a menu.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cards[i]->findChild<QLabel*>(QStringLiteral("mineTag")) != nullptr, mine[i]) << i;
        EXPECT_EQ(cards[i]->findChild<QLabel*>(QStringLiteral("sharedTag")) != nullptr, !mine[i]) << i;
        EXPECT_EQ(menuOf(cards[i]).isEmpty(), !mine[i]) << i;
    }
    // A reseller never imports from the old app, even into its own subcategory.
    backend.on("GET", api("admin/subcategories"),
               FakeResponse::json({{"status", true}, {"subcategories", {{{"id", 9}, {"name", "Mine"}, {"reseller_key", "abc"}}}}}));
    screen->selectCategory(screen->state().categories.front());
    ASSERT_TRUE(waitUntil([screen] { return screen->state().subcategoriesLoaded; }));
    QFrame* sub = screen->subcategoryListContent()->findChild<QFrame*>(QStringLiteral("subcategoryCard"));
    // The whole list is compared, so an import entry appearing here would fail the test even with
    // edit and delete in place.
    EXPECT_EQ(menuOf(sub), (QStringList{QStringLiteral("edit"), QStringLiteral("delete")}));
}

// A card's menu names its removal in red and the import in blue; a click on the red
// entry asks first.
TEST_F(CategoryManage, CardMenusDrawDeleteInRedAndImportInBlue)
{
    signInAs("admin");
    // The confirmation is answered with no, so the click on the red entry ends at the question and
    // nothing is deleted.
    answer = false;
    CategoryManageScreen* screen = openSubcategories({{"id", 9}, {"name", "Polls"}});
    QFrame* card = screen->subcategoryListContent()->findChild<QFrame*>(QStringLiteral("subcategoryCard"));
    ASSERT_TRUE(card);
    // Finds a menu entry by object name. The result is null when the entry is missing or is a
    // plain action that has no widget to draw.
    auto entryOf = [card](const char* name) -> QWidgetAction* {
        for (QAction* a : card->findChild<QToolButton*>(QStringLiteral("cardMenu"))->menu()->actions())
            if (a->objectName() == QLatin1String(name))
                return qobject_cast<QWidgetAction*>(a);
        return nullptr;
    };
    const ThemeColors& colours = AppTheme::current().colors;
    const std::pair<const char*, QColor> rows[] = {{"delete", colours.error}, {"import", colours.primary}};
    for (const auto& [name, colour] : rows) {
        QWidgetAction* entry = entryOf(name);
        ASSERT_TRUE(entry && entry->defaultWidget()) << name;
        // The colour is checked on the rendered pixels, so a style that is set but does not reach
        // the drawn entry is noticed.
        const QImage picture = entry->defaultWidget()->grab().toImage();
        int inks = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor p = picture.pixelColor(x, y);
                // A pixel counts when its red, green and blue differences add up to less than 40.
                // Differences of 10, 10 and 15 make 35 and count; 20, 15 and 10 make 45 and do
                // not, which leaves out the paler edges of smoothed letters.
                inks += std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) + std::abs(p.blue() - colour.blue()) < 40;
            }
        EXPECT_GT(inks, 10) << name << " is not drawn in its colour";
    }
    // A real click on the entry's widget, not a trigger of the action, because a custom widget in
    // a menu has to pass the click on by itself.
    testsupport::clickOn(entryOf("delete")->defaultWidget());
    ASSERT_TRUE(waitUntil([&] { return !confirmations.empty(); }));
    EXPECT_EQ(confirmations.back(), QStringLiteral("Delete Subcategory / Delete"));
}

TEST_F(CategoryManage, AStoredHomeFlagAndAnUnreadableDateSurviveANameOnlyEdit)
{
    signInAs("admin");
    // The home flag is stored as text and the date cannot be read as one; both must come through
    // an edit that touches only the name.
    CategoryManageScreen* screen = openSubcategories(
        {{"id", 9}, {"name", "Polls"}, {"show_on_home", "1"}, {"event_date", "soon"}, {"keywords", "vote"}, {"sort_order", 3}});
    QFrame* card = screen->subcategoryListContent()->findChild<QFrame*>(QStringLiteral("subcategoryCard"));
    EXPECT_NE(card->findChild<QLabel*>(QStringLiteral("featuredOnHome")), nullptr);
    EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("eventDate"))->text().contains(QStringLiteral("soon")));
    EXPECT_TRUE(menuOf(card).contains(QStringLiteral("import")));
    backend.on("POST", api("admin/subcategory_update"), FakeResponse::json({{"status", true}}));
    backend.on("POST", api("admin/subcategory_create"), FakeResponse::json({{"status", true}}));
    // Saves the dialog and returns the request it sent. It waits for one more request on `path`
    // and for the dialog's deletion, so the pointer passed in must not be used afterwards; each
    // case below opens a new dialog.
    const auto saveAndSent = [&](CategoryEditDialog* dialog, const std::string& path) {
        QPointer<CategoryEditDialog> guarded = dialog;
        const size_t before = backend.requestsTo(api(path)).size();
        dialog->saveButton()->click();
        EXPECT_TRUE(waitUntil([&] { return backend.requestsTo(api(path)).size() == before + 1 && !guarded; }));
        return backend.requestsTo(api(path)).back();
    };

    CategoryEditDialog* dialog = screen->showSubcategoryDialog(screen->state().subcategories.front());
    EXPECT_TRUE(dialog->showOnHomeSwitch()->isChecked());
    EXPECT_EQ(dialog->dateField()->text(), QStringLiteral("soon"));
    dialog->nameField()->setText(QStringLiteral("Polls 2026"));
    RecordedRequest sent = saveAndSent(dialog, "admin/subcategory_update");
    EXPECT_EQ(part(sent, "name"), "Polls 2026");
    EXPECT_EQ(part(sent, "show_on_home"), "1");
    // The unreadable date goes back unchanged. Sending an empty or parsed value instead would wipe
    // what was stored.
    EXPECT_EQ(part(sent, "event_date"), "soon");
    EXPECT_EQ(part(sent, "keywords"), "vote");
    EXPECT_EQ(part(sent, "sort_order"), "3");

    QDate offered;
    // Records the date the dialog proposes and answers with a fixed one. It refers to the local
    // `offered`, and the fixture's TearDown removes it.
    CategoryEditDialog::setDatePickerForTesting([&](QWidget*, QDate start) {
        offered = start;
        return std::optional<QDate>(QDate(2026, 3, 5));
    });
    dialog = screen->showSubcategoryDialog(screen->state().subcategories.front());
    dialog->pickDate();
    // "soon" gives no starting date, so the picker is offered today.
    EXPECT_EQ(offered, QDate::currentDate());
    EXPECT_EQ(dialog->dateField()->text(), QStringLiteral("2026-03-05"));
    EXPECT_EQ(part(saveAndSent(dialog, "admin/subcategory_update"), "event_date"), "2026-03-05");

    dialog = screen->showSubcategoryDialog(screen->state().subcategories.front());
    // Clears the date that is set.
    dialog->findChild<QToolButton*>(QStringLiteral("dateAction"))->click();
    EXPECT_EQ(dialog->dateField()->text(), QStringLiteral("No date selected"));
    bool present = false;
    EXPECT_EQ(part(saveAndSent(dialog, "admin/subcategory_update"), "event_date", &present), "");
    // An emptied date must be sent as an empty field: leaving the field out would not tell the
    // server to clear it. part() alone returns the same empty text for both, hence the flag.
    EXPECT_TRUE(present);

    dialog = screen->showSubcategoryDialog();
    dialog->nameField()->setText(QStringLiteral("Results"));
    sent = saveAndSent(dialog, "admin/subcategory_create");
    part(sent, "event_date", &present);
    // A new subcategory for which no date was chosen leaves the field out, unlike the cleared one
    // above. `present` was true until here, so part() has to set it to false.
    EXPECT_FALSE(present);
    EXPECT_EQ(part(sent, "category_id"), "5");
    EXPECT_EQ(part(sent, "show_on_home"), "0");
}

TEST_F(CategoryManage, ACardLoadsItsTemplatesOnceAndTheirActionsReloadOnlyOnSuccess)
{
    signInAs("admin");
    // Template 15 has its id and its flag as text and is a draft; 16 has neither is_published nor
    // gfx_path, so it counts as published and has nothing to rekey. Hence one draft badge and one
    // rekey button below.
    backend.on("GET", api("admin/templates"),
               FakeResponse::json({{"status", true},
                                   {"templates", {{{"id", "15"}, {"name", "Flash"}, {"gfx_path", "gfx/15.mp4"}, {"is_published", "0"},
                                                   {"template_json", {{"width", 1080}, {"size", "1080x1920"}}}},
                                                  {{"id", 16}, {"name", "Plain"}}}}}));
    CategoryManageScreen* screen = openSubcategories({{"id", 9}, {"name", "Polls"}});
    const Json sub = screen->state().subcategories.front();
    // Opens, closes and opens the card again before the first answer is handled; the load already
    // running must be reused.
    screen->toggleSubcategory(sub);
    screen->toggleSubcategory(sub);
    screen->toggleSubcategory(sub);
    ASSERT_TRUE(waitUntil([screen] { return screen->state().templatesBySubcategory.count(9) && screen->state().subcategoriesInFlight.empty(); }));
    EXPECT_EQ(backend.requestsTo(api("admin/templates")).size(), 1u);
    // Closes and reopens the card once its templates are there. They are shown from state, so the
    // request count stays at 1.
    screen->toggleSubcategory(sub);
    screen->toggleSubcategory(sub);
    EXPECT_EQ(backend.requestsTo(api("admin/templates")).size(), 1u);
    QWidget* list = screen->subcategoryListContent();
    EXPECT_EQ(list->findChild<QLabel*>(QStringLiteral("templateCount"))->text(), QStringLiteral("2 templates"));
    // "Edit" carries its edit icon, as the locked "Shared" carries its lock.
    auto* edit = list->findChild<QPushButton*>(QStringLiteral("editTemplate"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("Edit"));
    EXPECT_FALSE(edit->icon().isNull());
    EXPECT_EQ(list->findChildren<QPushButton*>(QStringLiteral("draftBadge")).size(), 1);
    EXPECT_EQ(list->findChildren<QToolButton*>(QStringLiteral("rekeyButton")).size(), 1);

    // A copy, because the calls below load the list again and would replace the record in the
    // state.
    const Json flash = screen->state().templatesBySubcategory.at(9).front();
    testsupport::run(screen->rekeyGfx(flash));
    ASSERT_EQ(chromaOpened.size(), 1u);
    EXPECT_EQ(chromaOpened[0].templateId, 15);
    EXPECT_EQ(chromaOpened[0].gfxPath, QStringLiteral("gfx/15.mp4"));
    // The height 1920 stands only in the "size" text of the template, so the size rule is used
    // here as well.
    EXPECT_EQ(QSize(chromaOpened[0].width, chromaOpened[0].height), QSize(1080, 1920));
    // The second request is the reload after the chroma opener reported success.
    EXPECT_EQ(backend.requestsTo(api("admin/templates")).size(), 2u);
    testsupport::run(screen->rekeyGfx(screen->state().templatesBySubcategory.at(9).back()));
    EXPECT_EQ(snack(), QStringLiteral("Is template me GFX nahi hai"));
    EXPECT_EQ(chromaOpened.size(), 1u);

    // From here the opener reports that nothing was saved, so adding a template must not cause a
    // reload.
    openerResult = false;
    testsupport::run(screen->addTemplateForSub(sub));
    ASSERT_EQ(editorOpened.size(), 1u);
    EXPECT_EQ(editorOpened[0].categoryId, 5);
    EXPECT_EQ(editorOpened[0].subcategoryId, 9);
    EXPECT_EQ(backend.requestsTo(api("admin/templates")).size(), 2u);

    backend.onSequence("POST", api("admin/template_publish"),
                       {FakeResponse::json({{"status", false}}), FakeResponse::json({{"status", true}})});
    testsupport::run(screen->setPublished(flash, sub));
    EXPECT_EQ(snack(), QStringLiteral("Could not update"));
    EXPECT_EQ(backend.requestsTo(api("admin/templates")).size(), 2u);
    testsupport::run(screen->setPublished(flash, sub));
    // The draft flag "0" is turned into published true, and the id goes out as the number 15
    // although the list gave it as text; the JSON comparison tells the two apart.
    EXPECT_EQ(backend.requestsTo(api("admin/template_publish")).back().json(), (Json{{"template_id", 15}, {"published", true}}));
    EXPECT_EQ(snack(), QStringLiteral("Template published"));

    backend.on("DELETE", api("admin/template/16"), FakeResponse::json({{"status", false}, {"message", "Used in projects"}}));
    testsupport::run(screen->deleteTemplateInSub(screen->state().templatesBySubcategory.at(9).back(), sub));
    EXPECT_EQ(snack(), QStringLiteral("Used in projects"));
    EXPECT_TRUE(snackIsError());
}

TEST_F(CategoryManage, QuickEditSendsUpdateThenOnePublishAndARefusedPublishKeepsTheDialog)
{
    signInAs("admin");
    backend.on("GET", api("admin/templates"),
               FakeResponse::json({{"status", true}, {"templates", {{{"id", 15}, {"name", "Flash"}, {"keywords", "a"}}}}}));
    backend.on("POST", api("admin/template_update"), FakeResponse::json({{"status", true}}));
    // The update succeeds each time, but the first publish is refused, which leaves a save that is
    // only half done.
    backend.onSequence("POST", api("admin/template_publish"),
                       {FakeResponse::json({{"status", false}, {"message", "Needs a picture"}}), FakeResponse::json({{"status", true}})});
    CategoryManageScreen* screen = openSubcategories({{"id", 9}, {"name", "Polls"}});
    const Json sub = screen->state().subcategories.front();
    testsupport::run(screen->loadSubTemplates(9));
    // The call is kept and run to its end further down: it finishes only when the dialog does,
    // while the dialog itself is already there for the steps between.
    auto editing = screen->quickEditTemplate(screen->state().templatesBySubcategory.at(9).front(), sub);
    TemplateQuickEditDialog* dialog = screen->quickEditDialog();
    ASSERT_NE(dialog, nullptr);
    // The template has no is_published field, so the switch starts on.
    EXPECT_TRUE(dialog->liveSwitch()->isChecked());
    // Filled fields still say what they hold.
    for (const auto& [name, text] : {std::pair{"nameCaption", "Template Name"}, std::pair{"keywordsCaption", "Search keywords"}}) {
        auto* caption = dialog->findChild<QLabel*>(QLatin1String(name));
        ASSERT_TRUE(caption) << name;
        EXPECT_EQ(caption->text(), QLatin1String(text));
    }
    // A plain reject leaves this dialog open, so the edits are not lost by it.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    dialog->nameField()->setText(QStringLiteral(" Flash 2 "));
    dialog->liveSwitch()->setChecked(false);
    dialog->saveButton()->click();
    // The wait is on the publish request, the second of the two, and on the end of saving; the
    // update before it has been answered by then.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(api("admin/template_publish")).size() == 1 && !dialog->saving(); }));
    EXPECT_TRUE(dialog->isVisible());
    // The message is read on the dialog itself, which is still open over the screen.
    EXPECT_EQ(snack(dialog), QStringLiteral("Needs a picture"));
    dialog->saveButton()->click();
    testsupport::run(std::move(editing));
    const auto updates = backend.requestsTo(api("admin/template_update"));
    // Two updates, because the second save repeats the whole sequence and does not resume at the
    // publish that failed.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(part(updates.back(), "name"), "Flash 2");
    EXPECT_EQ(backend.requestsTo(api("admin/template_publish")).back().json(), (Json{{"template_id", 15}, {"published", false}}));
    EXPECT_EQ(snack(), QStringLiteral("Template updated"));

    // The switch left alone sends the update only.
    auto again = screen->quickEditTemplate(screen->state().templatesBySubcategory.at(9).front(), sub);
    // The served list still has no is_published, so the switch is on again. Saved untouched, it
    // adds a third update while the publish count stays at 2.
    screen->quickEditDialog()->saveButton()->click();
    testsupport::run(std::move(again));
    EXPECT_EQ(backend.requestsTo(api("admin/template_update")).size(), 3u);
    EXPECT_EQ(backend.requestsTo(api("admin/template_publish")).size(), 2u);
}
