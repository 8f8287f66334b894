// The grid screens: columns by width, staggered cells, which loads go past the
// catalogue cache, stale replies, and the free screens' wide split.
#include "browse_screens_support.h"

#include <QPointer>
#include <QTest>

#include "app/screens/free_templates_screen.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/template_picker_screen.h"
#include "app/models/browse_records.h"
#include "app/widgets/glass_mold_card.h"
#include "app/widgets/template_card.h"
#include "app/widgets/template_grid.h"

using namespace browsescreens;

namespace {

// Joins ready-made templates into one array, for replies that mix sizes or include one that cannot
// be shown; sizedList covers the uniform case.
Json listOf(std::initializer_list<Json> items)
{
    return Json(items);
}

// Ids count up from firstId, so sizedList(3, 1280, 720) holds 1, 2 and 3. A different firstId
// keeps two replies apart. Starting from Json::array() makes n = 0 an empty array instead of null.
Json sizedList(int n, int w, int h, int firstId = 1)
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(tpl(firstId + i, w, h));
    return list;
}

// Carries no size lock and no pick mode; the size lock test adds them to its own copy.
SubcategoryScreenArgs sub7()
{
    SubcategoryScreenArgs args;
    args.id = 7;
    args.name = QStringLiteral("Weather");
    return args;
}

} // namespace

TEST(BrowseLayout, GridAndPickerColumnsFollowTheWidth)
{
    // Apart from 399, each width is the first one that gets its column count: 399 still has 2
    // columns and 400 has 3. A threshold that is off by one pixel fails here.
    const std::pair<int, int> grid[] = {{399, 2}, {400, 3}, {600, 4}, {900, 5}, {1200, 6}, {1600, 7}, {1920, 8}};
    for (auto [width, columns] : grid)
        EXPECT_EQ(TemplateGrid::columnsFor(width), columns) << "grid width " << width;
    // Category cards have thresholds of their own: at 900 px the picker has 3 columns where the
    // template grid has 5.
    const std::pair<int, int> picker[] = {{899, 2}, {900, 3}, {1200, 4}, {1600, 5}};
    for (auto [width, columns] : picker)
        EXPECT_EQ(TemplatePickerScreen::categoryColumnsFor(width), columns) << "picker width " << width;
}

TEST(BrowseLayout, StaggerCountsFromTheFirstStaggeredCellOfEachBuildPass)
{
    // One plan is used for all steps because it remembers where staggering began in the current
    // pass. The steps therefore have to run in this order.
    StaggerPlan plan;
    struct Step {
        int index, pass, delay;
    };
    // Four columns: the first three rows (cells 0..11) show at once.
    const Step steps[] = {{0, 1, -1},   {11, 1, -1},  {12, 1, 0},    {13, 1, 80},
                          {52, 1, 3200}, {400, 2, 0}, {401, 2, 80}, {404, 2, 320}};
    for (const Step& s : steps)
        EXPECT_EQ(plan.delayMs(s.index, 4, s.pass), s.delay) << "cell " << s.index << " pass " << s.pass;
}

class GridScreens : public BrowseFixture {};

TEST_F(GridScreens, FirstRowsShowAtOnceLaterCellsWaitTheirTurn)
{
    signIn("user");
    backend.on("GET", api("templates_by_subcategory"), FakeResponse::json(ok({{"templates", sizedList(40, 1280, 720)}})));
    // QPointer turns null when its widget is deleted, which is how items of an earlier build are
    // told from live ones below.
    std::vector<QPointer<StaggeredItem>> built;
    StaggeredItem::setClockForTesting([&](StaggeredItem* item) { built.emplace_back(item); });
    // At 700 px the grid's viewport falls in the four-column range (600 to 899), so three
    // immediate rows make 12 cells. The column count is asserted first because the later numbers
    // depend on it.
    window.resize(700, 900);
    nav->resize(window.size());
    auto* screen = new SubcategoryTemplatesScreen(sub7());
    nav->push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view() == GridBrowseScreen::View::list; }, 8000));
    spin(50);
    ASSERT_EQ(TemplateGrid::columnsFor(screen->grid()->viewport()->width()), 4);
    // findChildren searches the whole tree, so it also returns cards wrapped in a StaggeredItem.
    // Only cards whose parent is the grid's own widget were placed without waiting.
    const auto cards = screen->grid()->widget()->findChildren<GlassMoldCard*>();
    int immediate = 0;
    for (GlassMoldCard* card : cards)
        if (card->parentWidget() == screen->grid()->widget())
            ++immediate;
    EXPECT_EQ(immediate, 12);
    // Cells are rebuilt when the grid is resized: the live items are those of the last build.
    std::vector<StaggeredItem*> items;
    for (const QPointer<StaggeredItem>& item : built)
        if (item)
            items.push_back(item);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0]->delayMs(), 0);
    EXPECT_EQ(items[1]->delayMs(), 80);
    // isVisibleTo asks whether the child would show if its item were shown, so the answer does not
    // depend on the state of the window or the scroll position.
    EXPECT_FALSE(items[1]->child()->isVisibleTo(items[1]));
    items[1]->reveal();
    EXPECT_TRUE(items[1]->child()->isVisibleTo(items[1]));
}

TEST_F(GridScreens, ReportersLoadDirectOthersThroughTheCache)
{
    backend.on("GET", api("templates_by_subcategory"), FakeResponse::json(ok({{"templates", sizedList(3, 1280, 720)}})));
    // Each type opens the same screen twice. A reporter's openings each reach the backend, giving
    // 2 requests; for an agency the second is answered from the cache, giving 1.
    const std::pair<std::string, size_t> cases[] = {{"reporter", 2}, {"agency", 1}};
    for (const auto& [type, requests] : cases) {
        signIn(type);
        // Each type starts with an empty cache, otherwise an earlier reply could lower its count.
        // The request log is cleared at the end of the round for the same reason.
        ApiCacheService::instance().resetForTesting();
        ApiCacheService::instance().setLogSinkForTesting([](const QString&) {});
        for (int i = 0; i < 2; ++i) {
            auto* screen = new SubcategoryTemplatesScreen(sub7());
            nav->push(screen);
            ASSERT_TRUE(waitUntil([&] { return screen->view() == GridBrowseScreen::View::list; }, 8000)) << type;
            EXPECT_EQ(screen->templates().size(), 3u);
            nav->pop();
        }
        EXPECT_EQ(count("templates_by_subcategory"), requests) << type;
        backend.clearRequests();
    }
}

TEST_F(GridScreens, ASlowFirstReplyArrivingAfterAFastRefreshIsDropped)
{
    // A reporter's loads skip the cache, so the reload really sends a second request.
    signIn("reporter");
    FakeResponse slow = FakeResponse::json(ok({{"templates", sizedList(1, 1280, 720, 900)}}));
    slow.delayMs = 900;
    backend.onSequence("GET", api("templates_by_subcategory"),
                       {slow, FakeResponse::json(ok({{"templates", sizedList(3, 1280, 720)}}))});
    auto* screen = new SubcategoryTemplatesScreen(sub7());
    nav->push(screen);
    // The slow request must have reached the backend before the reload starts, or the two could
    // take each other's reply from the sequence.
    ASSERT_TRUE(waitUntil([&] { return count("templates_by_subcategory") == 1; }, 5000));
    screen->reload();
    ASSERT_TRUE(waitUntil([&] { return screen->templates().size() == 3; }, 8000));
    // 1300 ms outlasts the 900 ms delay, so the old reply has arrived by now. If it were accepted,
    // the list would shrink from three templates to one.
    spin(1300); // the slow first reply comes in meanwhile
    EXPECT_EQ(count("templates_by_subcategory"), 2u);
    EXPECT_EQ(screen->templates().size(), 3u);
}

TEST_F(GridScreens, RefusalsAndEmptyListsHaveTheirOwnViews)
{
    signIn("user");
    struct Case {
        Json reply;
        GridBrowseScreen::View view;
        QString message;
    };
    // A refusal without a message gets the default text, and one with a message shows it. A
    // successful reply whose only template cannot be shown counts as empty, not as a failure, and
    // has no message.
    const Case cases[] = {
        {Json{{"status", false}}, GridBrowseScreen::View::failure, QStringLiteral("Failed to load")},
        {Json{{"status", false}, {"message", "Subcategory closed"}}, GridBrowseScreen::View::failure,
         QStringLiteral("Subcategory closed")},
        {ok({{"templates", Json::array({unplayable(1)})}}), GridBrowseScreen::View::empty, QString()},
    };
    for (const Case& c : cases) {
        backend.on("GET", api("templates_by_subcategory"), FakeResponse::json(c.reply));
        // All cases ask for the same subcategory, so the cache is emptied to make each opening
        // fetch the reply just set.
        ApiCacheService::instance().resetForTesting();
        ApiCacheService::instance().setLogSinkForTesting([](const QString&) {});
        auto* screen = new SubcategoryTemplatesScreen(sub7());
        nav->push(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->view() != GridBrowseScreen::View::loading; }, 8000));
        EXPECT_EQ(screen->view(), c.view);
        EXPECT_EQ(screen->message(), c.message);
        nav->pop();
    }
}

TEST_F(GridScreens, SizeLockKeepsExactSizesAndHidesTheRow)
{
    signIn("user");
    Json list = sizedList(2, 1280, 720);
    Json decimal = tpl(50, 1280, 720);
    // template_json is a text that itself contains JSON, hence the dump(). The width "1280.0"
    // equals 1280 as a number but must not pass the lock.
    decimal["template_json"] = Json{{"isvideo", "false"}, {"width", "1280.0"}, {"height", "720"}}.dump();
    list.push_back(decimal);
    list.push_back(tpl(51, 1080, 1080));
    backend.on("GET", api("templates_by_subcategory"), FakeResponse::json(ok({{"templates", list}})));
    SubcategoryScreenArgs args = sub7();
    args.width = 1280;
    args.height = 720;
    args.pickMode = true;
    auto* screen = new SubcategoryTemplatesScreen(args);
    nav->push(screen);
    ASSERT_TRUE(waitUntil([&] { return screen->view() == GridBrowseScreen::View::list; }, 8000));
    // Of four templates only the two plain 1280 x 720 ones stay; the decimal width and the square
    // one are dropped.
    EXPECT_EQ(screen->templates().size(), 2u);
    // The hidden size row may still take up to 8 px, so its height is checked instead of its
    // absence.
    EXPECT_LE(screen->sizeRow()->height(), 8);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("searchBox")), nullptr);
}

TEST(FreeTemplates, WideMeansWithinATenthOfSixteenByNine)
{
    // 16:9 is about 1.778. 1920 x 1088 gives about 1.765 and still counts as wide, while 1080 x
    // 1080 gives 1. A template of size 0 x 0 is not wide.
    const std::tuple<int, int, bool> cases[] = {{1280, 720, true}, {1920, 1088, true}, {1080, 1080, false},
                                                {720, 1280, false}, {0, 0, false}};
    for (auto [w, h, wide] : cases)
        EXPECT_EQ(FreeTemplatesScreen::isWide(std::make_shared<const Json>(tpl(1, w, h))), wide) << w << "x" << h;
}

TEST_F(GridScreens, FreeVariantsSplitOneGatedList)
{
    signIn("user");
    backend.on("GET", api("free_templates"),
               FakeResponse::json(ok({{"templates", listOf({tpl(1, 1280, 720), tpl(2, 1920, 1088), tpl(3, 1080, 1080),
                                                            tpl(4, 0, 0), unplayable(5)})}})));
    // The two variants divide the playable templates without overlap: 1 and 2 are wide, 3 and 4
    // are not. Template 4 has no usable size and goes with the others, so it is not lost. Template
    // 5 appears in neither.
    const std::pair<FreeTemplatesScreen::Variant, std::vector<QString>> cases[] = {
        {FreeTemplatesScreen::Variant::wideOnly, {QStringLiteral("1"), QStringLiteral("2")}},
        {FreeTemplatesScreen::Variant::othersOnly, {QStringLiteral("3"), QStringLiteral("4")}}};
    for (const auto& [variant, ids] : cases) {
        auto* screen = new FreeTemplatesScreen(variant);
        nav->push(screen);
        ASSERT_TRUE(waitUntil([&] { return screen->view() == GridBrowseScreen::View::list; }, 8000));
        std::vector<QString> shown;
        for (const TemplateRecord& r : screen->templates())
            shown.push_back(BrowseRecords::text(*r, "id"));
        EXPECT_EQ(shown, ids);
        nav->pop();
    }
    // Reporters too go through the catalogue cache here: one request for both screens.
    EXPECT_EQ(count("free_templates"), 1u);
}
