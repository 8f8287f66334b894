// The category screen (size lock, background update, assign mode) and the template
// picker (which categories it lists, picks made two screens deep).
#include "browse_screens_support.h"

#include <QTest>
#include <QLineEdit>
#include <QToolButton>

#include "app/config/app_theme.h"
#include "app/screens/category_detail_screen.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/template_picker_screen.h"
#include "app/services/agency_assign_controller.h"
#include "app/models/browse_records.h"
#include "app/models/size_classifier.h"
#include "app/widgets/tap_area.h"
#include "app/widgets/template_card.h"
#include "app/widgets/template_grid.h"
#include "support/reading_contrast.h"

using namespace browsescreens;

namespace {

// Makes one shared, immutable JSON record per id, in the order given: {1, 2, 3} becomes Sub 1, Sub
// 2, Sub 3. The section lists the tests expect are written in that same order.
TemplateRecords subcategoryRecords(std::initializer_list<int> ids)
{
    TemplateRecords subs;
    for (int id : ids)
        subs.push_back(std::make_shared<const Json>(Json{{"id", id}, {"name", "Sub " + std::to_string(id)}}));
    return subs;
}

// Sub 1: 9:16 and 1:1; sub 2: 1:1; sub 3: 16:9 (and a template of a subcategory the
// screen does not list).
Json categoryTemplates()
{
    // The tens digit of an id names its subcategory: 11 and 12 sit under 1, 21 under 2, 31 under
    // 3. Template 99 sits under 9, which newsCategory does not list, so it can be grouped but has
    // no section to appear in. Changing a size here moves sections in and out of the expected
    // lists below.
    return Json::array({tpl(11, 720, 1280, 1), tpl(12, 1080, 1080, 1), tpl(21, 1080, 1080, 2), tpl(31, 1280, 720, 3),
                        tpl(99, 1280, 720, 9)});
}

// Leaves the size lock and the assign controller unset. A test that needs either sets it on its
// own copy before opening the screen.
CategoryScreenArgs newsCategory()
{
    CategoryScreenArgs args;
    args.categoryId = 5;
    args.categoryName = QStringLiteral("News");
    args.subcategories = subcategoryRecords({1, 2, 3});
    return args;
}

} // namespace

class CategoryScreen : public BrowseFixture {
protected:
    // Waits for the view to leave loading, not for a list, so tests of refused loads can use it
    // too. The check is an EXPECT because ASSERT macros need a function returning void; after a
    // timeout the test therefore carries on with a screen that is still loading.
    CategoryDetailScreen* openCategory(CategoryScreenArgs args)
    {
        auto* screen = new CategoryDetailScreen(std::move(args));
        nav->push(screen);
        EXPECT_TRUE(waitUntil([&] { return screen->view() != CategoryDetailScreen::View::loading; }, 8000));
        return screen;
    }
};

TEST_F(CategoryScreen, SizeLockSetsTheSelectionAndHidesTheRow)
{
    signIn("user");
    backend.on("GET", api("templates_by_category"), FakeResponse::json(ok({{"templates", categoryTemplates()}})));
    // A missing lock stands for the unlocked screen. The row field says whether the user is
    // offered a choice of size, and sections holds the subcategory ids left after filtering by the
    // selected size.
    struct Case {
        std::optional<QSize> lock;
        QString selection;
        bool row;
        std::vector<qint64> sections;
    };
    // A lock is sorted into a size class, not matched exactly: 1000 x 800 has a ratio of 1.25 and
    // lands in 1:1. A section is listed only when it has a template of the selected class, so 9:16
    // leaves section 1 (template 11) and 1:1 leaves sections 1 and 2 (templates 12 and 21).
    const Case cases[] = {
        {QSize(720, 1280), QStringLiteral("9:16"), false, {1}},
        {QSize(1000, 800), QStringLiteral("1:1"), false, {1, 2}},
        {std::nullopt, QStringLiteral("1:1"), true, {1, 2}},
    };
    for (const Case& c : cases) {
        CategoryScreenArgs args = newsCategory();
        // Width and height are set together or not at all; the unlocked case keeps the defaults of
        // the arguments.
        if (c.lock) {
            args.lockWidth = c.lock->width();
            args.lockHeight = c.lock->height();
        }
        CategoryDetailScreen* screen = openCategory(args);
        EXPECT_EQ(screen->sizes().selection(), c.selection);
        EXPECT_EQ(screen->sizeRowShown(), c.row);
        EXPECT_EQ(screen->listedSections(), c.sections);
        nav->pop();
    }
    CategoryDetailScreen* screen = openCategory(newsCategory());
    // Only template 31 of the listed subcategories is 16:9, so sections 1 and 2 drop out. Template
    // 99 is 16:9 as well, which makes this the size at which a section for subcategory 9 would
    // show up by mistake.
    screen->selectSize(QStringLiteral("16:9"));
    EXPECT_EQ(screen->listedSections(), std::vector<qint64>{3});
    EXPECT_EQ(screen->sectionTemplates(9).size(), 1u); // grouped, never listed
}

// The first opening fills the cache. The second starts from the stored reply and asks
// category_check, whose count of 1 disagrees with the five stored templates, so the templates are
// requested again from the backend and the new reply replaces the old.
TEST_F(CategoryScreen, AStoredReplyIsCheckedAndRefreshedPastTheCache)
{
    signIn("agency");
    backend.onSequence("GET", api("templates_by_category"),
                       {FakeResponse::json(ok({{"templates", categoryTemplates()}})),
                        FakeResponse::json(ok({{"templates", Json::array({tpl(13, 1080, 1080, 1)})}}))});
    backend.on("GET", api("category_check"), FakeResponse::json(ok({{"template_count", 1}, {"latest_update", "b"}})));
    CategoryDetailScreen* first = openCategory(newsCategory());
    // A check sent by mistake would go out shortly after loading. Without this pause the count
    // could be zero merely because it was read too early.
    spin(300);
    EXPECT_EQ(count("category_check"), 0u); // a fresh reply needs no check
    nav->pop();
    CategoryDetailScreen* second = openCategory(newsCategory());
    // The count rises when the backend receives the request, but the new templates are in place
    // only once updating() is false, so both are awaited. The short spin after it lets a surplus
    // request turn up before the exact counts are compared.
    ASSERT_TRUE(waitUntil([&] { return count("templates_by_category") == 2 && !second->updating(); }, 8000));
    spin(50);
    EXPECT_EQ(count("category_check"), 1u);
    EXPECT_EQ(count("templates_by_category"), 2u);
    // The stored reply had 11 and 12 under this section, so 13 can only come from the second one.
    EXPECT_EQ(BrowseRecords::text(*second->sectionTemplates(1).front(), "id"), QStringLiteral("13"));
    Q_UNUSED(first);
}

TEST_F(CategoryScreen, ReportersLoadDirectAndRefusalsSayWhy)
{
    signIn("reporter");
    // Replies are handed out in order. The first refusal carries no message and answers the
    // opening; the second carries one and answers the refresh. The two paths also fall back to
    // different texts, "Failed to load templates" and "Failed to load".
    backend.onSequence("GET", api("templates_by_category"),
                       {FakeResponse::json(Json{{"status", false}}),
                        FakeResponse::json(Json{{"status", false}, {"message", "Category closed"}})});
    CategoryDetailScreen* screen = openCategory(newsCategory());
    EXPECT_EQ(screen->message(), QStringLiteral("Failed to load templates"));
    screen->refresh(); // a refused refresh never shows the reply's own message
    // The failure view alone could be left over from the first load, and the count alone can rise
    // before the second reply is handled.
    ASSERT_TRUE(waitUntil([&] { return count("templates_by_category") == 2 && screen->view() == CategoryDetailScreen::View::failure; }, 8000));
    EXPECT_EQ(screen->message(), QStringLiteral("Failed to load"));
}

TEST_F(CategoryScreen, AssignModeLocksUnderTheWholeCategoryAndUndoesRefusals)
{
    signIn("agency");
    backend.on("GET", api("templates_by_category"), FakeResponse::json(ok({{"templates", categoryTemplates()}})));
    FakeResponse refused = FakeResponse::json(Json{{"status", false}});
    // The delay keeps the toggle pending long enough to see the changed state, the disabled button
    // and the ignored second click before the refusal arrives.
    refused.delayMs = 300;
    backend.on("POST", api("agency/content_toggle"), refused);
    AgencyAssignController controller;
    // Category 5 as a whole is activated, which already covers its subcategories. That is why the
    // checkbox of section 1 is disabled further down.
    controller.setActivated({5}, {}, {}, {});
    CategoryScreenArgs args = newsCategory();
    // The screen works on this same controller object, so a click on the screen can be checked
    // through the controller and the other way round.
    args.assign = &controller;
    CategoryDetailScreen* screen = openCategory(args);
    QWidget* section = screen->sectionWidget(1);
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(section->findChild<QToolButton*>(QStringLiteral("subCheckbox"))->isEnabled());
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("searchBox")), nullptr);

    // The home toggle: a double tap sends one request; the refusal is undone.
    auto homeStar = [&] { return screen->sectionWidget(2)->findChild<QToolButton*>(QStringLiteral("subHomeStar")); };
    // homeStar looks the button up again at each use, so the checks still hold if a toggle
    // rebuilds the section.
    homeStar()->click();
    // The state flips as soon as the button is clicked, ahead of the reply; the refusal later
    // turns it back.
    EXPECT_TRUE(controller.isHomeSub(2));
    EXPECT_FALSE(homeStar()->isEnabled());
    // Qt ignores click() on a disabled button, so this second tap must not add a request.
    homeStar()->click();
    // Busy is tracked per kind and id, here "home_sub" and 2. Once it clears, the refusal has been
    // handled and the old state is back.
    ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(QStringLiteral("home_sub"), 2); }, 5000));
    EXPECT_FALSE(controller.isHomeSub(2));
    EXPECT_EQ(backend.requestsTo(api("agency/content_toggle")).size(), 1u);
    EXPECT_TRUE(homeStar()->isEnabled());
}

TEST_F(CategoryScreen, AcceptedToggleStaysAndReachesTheBackend)
{
    signIn("agency");
    backend.on("POST", api("agency/content_toggle"), FakeResponse::json(ok({})));
    AgencyAssignController controller;
    // Drives the controller without a screen. Together with the refusal test it shows both ends of
    // a toggle: an accepted change stays, a refused one is undone.
    run(controller.toggle(QStringLiteral("template"), 31, true));
    EXPECT_TRUE(controller.isTemplateAllowed(31));
    const auto sent = backend.requestsTo(api("agency/content_toggle"));
    ASSERT_EQ(sent.size(), 1u);
    // The kind may travel in the raw body or as a request parameter. Joining the two lets the
    // check pass for either encoding.
    const std::string body = sent.front().body + sent.front().param("kind");
    EXPECT_NE(body.find("template"), std::string::npos);
}

class PickerScreen : public BrowseFixture {
protected:
    // The three counts differ in form: the number 3, the text "3" and the number 0. Only the first
    // makes its category listable, so News stays and Sports, with just a text count and a zero,
    // goes. Both template endpoints serve the same wide and tall pair, so the category screen and
    // the subcategory screen agree on what subcategory 7 holds.
    void serveCategories()
    {
        const Json subOk{{"id", 7}, {"name", "Weather"}, {"template_count", 3}};
        const Json subText{{"id", 8}, {"name", "Text count"}, {"template_count", "3"}};
        const Json subZero{{"id", 9}, {"name", "Empty"}, {"template_count", 0}};
        backend.on("GET", api("categories"),
                   FakeResponse::json(ok({{"categories", Json::array({
                                               Json{{"id", 5}, {"name", "News"}, {"subcategories", Json::array({subOk})}},
                                               Json{{"id", "6"}, {"name", "Sports"}, {"subcategories", Json::array({subText, subZero})}},
                                           })}})));
        backend.on("GET", api("templates_by_category"),
                   FakeResponse::json(ok({{"templates", Json::array({tpl(1, 1280, 720, 7), tpl(2, 720, 1280, 7)})}})));
        backend.on("GET", api("templates_by_subcategory"),
                   FakeResponse::json(ok({{"templates", Json::array({tpl(1, 1280, 720, 7), tpl(2, 720, 1280, 7)})}})));
    }
};

TEST_F(PickerScreen, ListsCategoriesWithCountedTemplatesOnly)
{
    signIn("user");
    serveCategories();
    auto* picker = new TemplatePickerScreen(*ProjectTypeConfig::lookup(1280, 720), true);
    nav->push(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->view() != TemplatePickerScreen::View::loading; }, 8000));
    EXPECT_EQ(picker->title(), QStringLiteral("Add Step  16:9"));
    ASSERT_EQ(picker->categories().size(), 1u);
    EXPECT_EQ(BrowseRecords::text(*picker->categories().front(), "name"), QStringLiteral("News"));
    picker->searchField()->setText(QStringLiteral("zzz"));
    // Read right after setText with no wait, so the filter has to run within the field's change
    // signal.
    EXPECT_EQ(picker->view(), TemplatePickerScreen::View::empty);
}

// The cards are laid out for the list's own width once the categories arrive, though the
// list was hidden behind the loading page while they were fetched.
TEST_F(PickerScreen, CategoryCardsTakeTheColumnsOfTheListsWidth)
{
    signIn("user");
    serveCategories();
    auto* picker = new TemplatePickerScreen(*ProjectTypeConfig::lookup(1280, 720), false);
    nav->push(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->view() == TemplatePickerScreen::View::list; }, 8000));
    // Declared outside the lambda so that the failure message can print the columns last seen, or
    // -1 when no grid was found.
    QWidget* grid = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        grid = picker->findChild<QWidget*>(QStringLiteral("categoryGrid"));
        return grid && grid->isVisible() && grid->property("columns").toInt() == 3;
    })) << "a list about 1000 px wide has three columns; the grid has "
        << (grid ? grid->property("columns").toInt() : -1);
    EXPECT_EQ(grid->property("gap").toInt(), 14);
}

TEST_F(PickerScreen, APickTwoScreensDeepReturnsToThePickersOpener)
{
    signIn("user");
    serveCategories();
    auto* picker = new TemplatePickerScreen(*ProjectTypeConfig::lookup(1280, 720), true);
    // The future answer belongs to whoever opened the picker. It is awaited only after the pick,
    // since it resolves when the deeper screens have handed the result back.
    auto answer = nav->pushForResult(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->view() == TemplatePickerScreen::View::list; }, 8000));
    picker->openCategory(picker->categories().front());
    auto* category = qobject_cast<CategoryDetailScreen*>(nav->currentPage());
    ASSERT_NE(category, nullptr);
    // The category screen loads its own templates, so section 7 does not exist right after the
    // push.
    ASSERT_TRUE(waitUntil([&] { return category->sectionWidget(7) != nullptr; }, 8000));
    category->sectionWidget(7)->findChild<TapArea*>()->tap();
    auto* sub = qobject_cast<SubcategoryTemplatesScreen*>(nav->currentPage());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sub->view() == GridBrowseScreen::View::list; }, 8000));
    EXPECT_EQ(sub->templates().size(), 1u); // locked to 1280 x 720
    auto* card = sub->grid()->widget()->findChild<TemplateCard*>();
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    const QVariant result = run(std::move(answer));
    ASSERT_TRUE(result.isValid());
    // The result is the template as JSON bytes, and its id is compared as the text "1"; a numeric
    // id would not be equal.
    EXPECT_EQ(Json::parse(result.toByteArray().toStdString())["id"], "1");
    // The pick closes the subcategory screen, the category screen and the picker in one go,
    // leaving the page that was there before.
    EXPECT_EQ(nav->currentPage(), root);
}

// The quick actions' white words and icons read on their gradients in both appearances.
TEST_F(PickerScreen, TheQuickActionsReadOnTheirGradients)
{
    signIn("user");
    serveCategories();
    for (const bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme goes in before the picker is built, so its widgets are created under the
        // appearance being measured. The loop ends on light.
        AppTheme::apply(dark ? AppTheme::buildDark() : AppTheme::buildLight());
        auto* picker = new TemplatePickerScreen(*ProjectTypeConfig::lookup(1280, 720), false);
        nav->push(picker);
        ASSERT_TRUE(waitUntil([&] { return picker->view() == TemplatePickerScreen::View::list; }, 8000));
        for (const char* name : {"quickBlank", "quickFavourites", "quickMyFrames"}) {
            auto* action = picker->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_TRUE(action) << name;
            // Comparing the fault text with an empty one, instead of testing a flag, makes a
            // failing run print what is unreadable.
            EXPECT_EQ(testsupport::readingFaultsOf(action).toStdString(), "") << name;
        }
        nav->pop();
    }
}
