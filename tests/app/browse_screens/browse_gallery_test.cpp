// Every browsing screen in its states, at 1920 x 1080 and 1000 x 800, saved to
// <build>/screenshots/browse2_*.png to be looked at.
#include "browse_screens_support.h"

#include <QScrollArea>
#include <QScrollBar>

#include "app/config/app_theme.h"
#include "app/screens/category_detail_screen.h"
#include "app/screens/free_templates_screen.h"
#include "app/screens/home_tab_page.h"
#include "app/screens/my_templates_page.h"
#include "app/screens/search_screen.h"
#include "app/screens/subcategory_templates_screen.h"
#include "app/screens/template_picker_screen.h"
#include "app/services/agency_assign_controller.h"
#include "app/services/template_converter.h"
#include "app/widgets/staggered_item.h"
#include "support/pictures_arrived.h"
#include "support/reply_hold.h"

using namespace browsescreens;

namespace {

// The four shapes take turns and the ids count up from firstId. With n = 14 and firstId = 700 the
// ids run from 700 to 713; the first two shapes come four times and the last two three times.
// Because tpl() picks the picture by odd or even id, PNG and WEBP thumbnails alternate as well.
Json galleryTemplates(int subId, int n, int firstId)
{
    const int sizes[][2] = {{1280, 720}, {1080, 1080}, {720, 1280}, {864, 1080}};
    Json list = Json::array();
    for (int i = 0; i < n; ++i)
        list.push_back(tpl(firstId + i, sizes[i % 4][0], sizes[i % 4][1], subId));
    return list;
}

// The ids 7, 8 and 9 must match the subcategories serveCatalogue() makes templates for, eight each
// as template_count says. The last subcategory and the last category have no image_path, so the
// photographs also show entries without a picture.
Json galleryCategories()
{
    Json subs = Json::array({Json{{"id", 7}, {"name", "Weather"}, {"keywords", "rain"}, {"template_count", 8},
                                  {"image_path", "thumbs/a.png"}},
                             Json{{"id", 8}, {"name", "दीवाली"}, {"keywords", "festival lights"}, {"template_count", 8},
                                  {"image_path", "thumbs/b.webp"}},
                             Json{{"id", 9}, {"name", "Cricket Live"}, {"keywords", "live score"}, {"template_count", 8}}});
    // The three categories carry copies of the same subs array, so a subcategory id such as 7
    // turns up under each of them.
    return Json::array({Json{{"id", 5}, {"name", "News"}, {"image_path", "thumbs/a.png"}, {"subcategories", subs}},
                        Json{{"id", 6}, {"name", "Sports"}, {"image_path", "thumbs/b.webp"}, {"subcategories", subs}},
                        Json{{"id", 10}, {"name", "त्योहार"}, {"subcategories", subs}}});
}

} // namespace

// A test calls sized() before its first picture, since that sets the suffix of the file names.
// After that shot() or loadingShot() pushes a page, photograph() saves the window, and the page is
// popped so that the next one starts from the opener again.
class BrowseGallery : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        // Items are revealed at once instead of by their clock, so a picture cannot catch a grid
        // half faded in. The base TearDown puts the clock back.
        StaggeredItem::setClockForTesting([](StaggeredItem* item) { item->reveal(); });
        // Pins the edition, so the home page looks the same whatever the build's own setting is.
        HomeTabPage::setBrandEditionForTesting(false);
        window.setAutoFillBackground(true);
        // Palette and style sheet are set on the window because child widgets inherit both; the
        // pages pushed later need no theming of their own.
        window.setPalette(AppTheme::current().palette);
        window.setStyleSheet(AppTheme::current().styleSheet);
    }
    void TearDown() override
    {
        // The override is static and would otherwise carry over into the next test of the process.
        HomeTabPage::setBrandEditionForTesting(std::nullopt);
        BrowseFixture::TearDown();
    }

    // Registers fixed replies, so the search route gives the same answer whatever was typed. Call
    // it before a screen is opened, or its first load finds no route.
    void serveCatalogue()
    {
        // Three subcategories with eight templates each make 24 records, with the ids 700 to 707,
        // 800 to 807 and 900 to 907.
        Json all = Json::array();
        for (int sub : {7, 8, 9})
            for (const Json& t : galleryTemplates(sub, 8, sub * 100))
                all.push_back(t);
        backend.on("GET", api("templates_by_category"), FakeResponse::json(ok({{"templates", all}})));
        // Starts at 700 like the list above, so the first eight ids of the grid are the ones the
        // category reply gives for subcategory 7.
        backend.on("GET", api("templates_by_subcategory"), FakeResponse::json(ok({{"templates", galleryTemplates(7, 14, 700)}})));
        backend.on("GET", api("categories"), FakeResponse::json(ok({{"categories", galleryCategories()}})));
        backend.on("GET", api("free_templates"), FakeResponse::json(ok({{"templates", galleryTemplates(7, 12, 900)}})));
        backend.on("GET", api("my_templates"), FakeResponse::json(ok({{"templates", galleryTemplates(0, 6, 500)}})));
        backend.on("GET", api("search"), FakeResponse::json(ok({{"categories", Json::array({galleryCategories()[0]})},
                                                                {"subcategories", galleryCategories()[0]["subcategories"]},
                                                                {"templates", galleryTemplates(7, 9, 600)}})));
        // The second group holds nothing but a video template without graphics, so the home page
        // also has to cope with a featured group that has nothing playable in it.
        Json featured = Json::array({Json{{"id", 8}, {"name", "दीवाली"}, {"templates", galleryTemplates(8, 6, 800)}},
                                     Json{{"id", 9}, {"name", "Cricket Live"}, {"templates", Json::array({unplayable(1)})}}});
        // The events carry three kinds of date: a plain day, a day with a time, and the words
        // "next week", which cannot be parsed as a date. All three have to come through the home
        // page's date formatting.
        backend.on("GET", api("home_data"),
                   FakeResponse::json(ok({{"free_templates", galleryTemplates(7, 14, 950)},
                                          {"events_today", Json::array({Json{{"name", "Election results"}, {"event_date", "2025-03-05"}, {"image_path", "thumbs/a.png"}}})},
                                          {"events_upcoming", Json::array({Json{{"name", "बजट दिवस"}, {"event_date", "2025-12-01 18:00:00"}, {"image_path", "thumbs/b.webp"}},
                                                                            Json{{"name", "Cup final"}, {"event_date", "next week"}}})},
                                          {"recent_templates", galleryTemplates(7, 5, 980)},
                                          {"categories", galleryCategories()},
                                          {"featured_subcategories", featured}})));
        // The two numbers are written with different spacing and a hyphen, as a person might type
        // them.
        backend.on("GET", api("reseller/public_info"),
                   FakeResponse::json(ok({{"reseller", Json{{"reseller_mobile", "+91 98 7654-3210"},
                                                            {"reseller_whatsapp", "+91 98765 43210"}}}})));
        backend.on("GET", api("category_check"), FakeResponse::json(ok({{"template_count", 24}})));
    }

    // The navigator sits in no layout, so it does not follow the window and is resized by hand.
    // The width alone goes into the file name, for example browse2_home_1920; two sizes of equal
    // width would overwrite each other's pictures.
    void sized(QSize size)
    {
        window.resize(size);
        nav->resize(size);
        size_ = QString::number(size.width());
    }

    // Opens `page`, waits until `ready` and the page's requests are answered, lets
    // pictures arrive and saves the window.
    template <class Ready>
    void shot(QWidget* page, const QString& name, Ready ready, bool keep = false)
    {
        // The page has to be pushed before the wait, since ready() looks at a page that loads
        // while the event loop runs.
        nav->push(page);
        // The check also waits for running replies, because a page may reach its view while a
        // later request is still open. It is an EXPECT, so after a timeout of 8 seconds the page
        // is still photographed and popped, and the remaining screens get their turn.
        EXPECT_TRUE(waitUntil([&] { return ready() && !testsupport::repliesRunning(); }, 8000)) << name.toStdString();
        photograph(name, keep);
    }

    // Opens `page` while every answer is late and saves it as it waits.
    void loadingShot(QWidget* page, const QString& name)
    {
        // There is no ready check here: the replies are held, so the page would not get beyond its
        // loading view.
        nav->push(page);
        photograph(name, false);
    }

    void photograph(const QString& name, bool keep)
    {
        // Thumbnails are fetched apart from the lists, so a page can be ready while its pictures
        // are still on their way.
        EXPECT_TRUE(testsupport::waitForPictures(&window)) << name.toStdString() << ": pictures still loading";
        EXPECT_TRUE(testsupport::saveShot(&window, QStringLiteral("browse2_%1_%2").arg(name, size_)));
        // With keep set the page stays on the navigator and the caller has to pop it.
        if (!keep)
            nav->pop();
    }

    QString size_;
};

TEST_F(BrowseGallery, ScreensInTheirStates)
{
    // One sign-in serves both sizes; the loop resets the catalogue cache but not the session.
    signIn("agency");
    serveCatalogue();
    // Stored before the loop because the picker picture below waits until recentTemplates() is no
    // longer empty.
    TemplateConverter::saveRecentSubcategory(Json(7), QStringLiteral("Weather"));
    for (QSize size : {QSize(1920, 1080), QSize(1000, 800)}) {
        sized(size);
        // Each size starts with a fresh cache service, so the second pass does not lean on what
        // the first one left in memory.
        ApiCacheService::instance().resetForTesting();
        // An empty sink keeps the service's log lines out of the test output. It is set again
        // after each reset in these tests.
        ApiCacheService::instance().setLogSinkForTesting([](const QString&) {});
        // Finishes before the home page is built, so the contact details are already there when it
        // is photographed.
        run(ResellerConfigService::instance().retryNow());

        auto* home = new HomeTabPage;
        // Kept open, because the next lines scroll this same page for a second picture.
        shot(home, QStringLiteral("home"), [&] { return home->view() == HomeTabPage::View::content; }, true);
        // Found by object name, so the name homeScroll is part of what this test relies on.
        auto* scroll = home->findChild<QScrollArea*>(QStringLiteral("homeScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Scrolling can bring pictures into view that were not asked for before, hence the second
        // wait.
        EXPECT_TRUE(testsupport::waitForPictures(&window)) << "home bottom: pictures still loading";
        testsupport::saveShot(&window, QStringLiteral("browse2_home_bottom_%1").arg(size_));
        // Makes up for keep = true above.
        nav->pop();

        CategoryScreenArgs category;
        category.categoryId = 5;
        category.categoryName = QStringLiteral("News");
        // The tree needs a name of its own. Looping straight over
        // galleryCategories()[0]["subcategories"] would leave the loop with a reference into a
        // temporary that is already destroyed.
        const Json tree = galleryCategories();
        for (const Json& s : tree[0]["subcategories"])
            category.subcategories.push_back(std::make_shared<const Json>(s));
        auto* cat = new CategoryDetailScreen(category);
        // The list may show while it is still being refreshed, so updating() has to be over too.
        shot(cat, QStringLiteral("category"), [&] { return cat->view() == CategoryDetailScreen::View::list && !cat->updating(); });
        // The screens get a plain pointer to the controller, so it is declared in the loop body
        // and outlasts the pictures of both assignment screens.
        AgencyAssignController controller;
        // 700 and 701 are the first two of the fourteen ids served for subcategory 7, so the
        // assignment grid below has templates inside and outside this set.
        controller.setActivated({}, {8}, {700, 701}, {7});
        category.assign = &controller;
        auto* assign = new CategoryDetailScreen(category);
        shot(assign, QStringLiteral("category_assign"),
             [&] { return assign->view() == CategoryDetailScreen::View::list && !assign->updating(); });

        SubcategoryScreenArgs sub;
        sub.id = 7;
        sub.name = QStringLiteral("Weather");
        auto* grid = new SubcategoryTemplatesScreen(sub);
        shot(grid, QStringLiteral("subcategory"), [&] { return grid->view() == GridBrowseScreen::View::list; });
        sub.assign = &controller;
        auto* gridAssign = new SubcategoryTemplatesScreen(sub);
        shot(gridAssign, QStringLiteral("subcategory_assign"), [&] { return gridAssign->view() == GridBrowseScreen::View::list; });

        // The result of lookup() is dereferenced unchecked, so 1280 x 720 has to remain a known
        // project size.
        auto* picker = new TemplatePickerScreen(*ProjectTypeConfig::lookup(1280, 720), true);
        shot(picker, QStringLiteral("picker"), [&] { return picker->view() == TemplatePickerScreen::View::list && !picker->recentTemplates().empty(); });
        auto* frames = new MyTemplatesPage;
        shot(frames, QStringLiteral("my_frames_agency"), [&] { return frames->view() == MyTemplatesPage::View::list; });
        // Both variants get the same reply of twelve templates. Three are 1280 x 720 and nine have
        // other shapes, so each variant has something to list.
        for (auto variant : {FreeTemplatesScreen::Variant::wideOnly, FreeTemplatesScreen::Variant::othersOnly}) {
            auto* free = new FreeTemplatesScreen(variant);
            shot(free, variant == FreeTemplatesScreen::Variant::wideOnly ? QStringLiteral("free_wide") : QStringLiteral("free_others"),
                 [&] { return free->view() == GridBrowseScreen::View::list; });
        }

        // Both words are saved before the idle screen opens, which is then ready as soon as it
        // shows a recent search. One is in Latin letters and one in Devanagari, to see both
        // scripts drawn.
        run(SearchService::addRecent(QStringLiteral("weather")));
        run(SearchService::addRecent(QStringLiteral("दीवाली")));
        auto* idle = new SearchScreen(QString());
        shot(idle, QStringLiteral("search_idle"), [&] { return !idle->recentShown().isEmpty(); });
        auto* results = new SearchScreen(QStringLiteral("weather"));
        shot(results, QStringLiteral("search_results"), [&] { return results->view() == SearchScreen::View::results; });
    }
}

// The phases of each pass build on one another: held replies, empty replies, one load that fills
// the cache files, the same screens without a backend, and at last no backend and no cache.
TEST_F(BrowseGallery, LoadingEmptyFailedAndOffline)
{
    signIn("agency");
    for (QSize size : {QSize(1920, 1080), QSize(1000, 800)}) {
        sized(size);
        // This also drops the routes the fixture's SetUp registered, so the content version and
        // the two thumbnails are registered anew.
        backend.clearRoutes();
        backend.on("GET", api("content_version"), FakeResponse::json(ok({{"templates_updated", "1"}})));
        backend.on("GET", "/thumbs/a.png", FakeResponse::bytes(thumbBytes("PNG", QColor(0x15, 0x65, 0xC0)), "image/png"));
        backend.on("GET", "/thumbs/b.webp", FakeResponse::bytes(thumbBytes("WEBP", QColor(0xC6, 0x28, 0x28)), "image/webp"));
        // Without this the second size would find the first one's stored catalogue and might show
        // content where the loading state is wanted.
        ApiCacheService::instance().clearAllCaches();
        backend.on("GET", api("reseller/public_info"), FakeResponse::json(Json{{"status", false}}));
        run(ResellerConfigService::instance().retryNow()); // the contact error card

        // Loading: every reply is held until the loading pages were photographed.
        auto hold = std::make_shared<testsupport::ReplyHold>();
        // Covers the list requests of the five pages below. The handlers share one hold, so a
        // single release() lets all the waiting answers go.
        for (const char* path : {"home_data", "templates_by_subcategory", "templates_by_category", "categories", "my_templates",
                                 "free_templates"})
            backend.onHandler("GET", api(path), testsupport::ReplyHold::held(hold, FakeResponse::json(ok({{"templates", Json::array()}}))));
        SubcategoryScreenArgs sub;
        sub.id = 7;
        sub.name = QStringLiteral("Weather");
        // Each page is popped while its request is still held, so the answer arrives after the
        // page has left the navigator.
        loadingShot(new HomeTabPage, QStringLiteral("home_loading"));
        loadingShot(new SubcategoryTemplatesScreen(sub), QStringLiteral("subcategory_loading"));
        CategoryScreenArgs category;
        category.categoryId = 5;
        category.categoryName = QStringLiteral("News");
        category.subcategories.push_back(std::make_shared<const Json>(Json{{"id", 7}, {"name", "Weather"}}));
        loadingShot(new CategoryDetailScreen(category), QStringLiteral("category_loading"));
        loadingShot(new TemplatePickerScreen(*ProjectTypeConfig::lookup(1280, 720), false), QStringLiteral("picker_loading"));
        loadingShot(new FreeTemplatesScreen(FreeTemplatesScreen::Variant::wideOnly), QStringLiteral("free_loading"));
        // The late answers land before the routes change under them.
        hold->release();
        EXPECT_TRUE(waitUntil([] { return !testsupport::repliesRunning(); }, 8000)) << "a late answer never came";

        // Empty.
        for (const char* path : {"templates_by_subcategory", "templates_by_category", "my_templates", "free_templates"})
            backend.on("GET", api(path), FakeResponse::json(ok({{"templates", Json::array()}})));
        // The reply has a status and no lists at all. The home page still counts that as content,
        // which is why the shot below waits for View::content and not for an empty view.
        backend.on("GET", api("home_data"), FakeResponse::json(ok({})));
        backend.on("GET", api("search"), FakeResponse::json(ok({})));
        backend.on("GET", api("categories"), FakeResponse::json(ok({{"categories", Json::array()}})));
        ApiCacheService::instance().resetForTesting();
        ApiCacheService::instance().setLogSinkForTesting([](const QString&) {});
        auto* home = new HomeTabPage;
        shot(home, QStringLiteral("home_empty_contact_error"), [&] { return home->view() == HomeTabPage::View::content; });
        auto* grid = new SubcategoryTemplatesScreen(sub);
        shot(grid, QStringLiteral("subcategory_empty"), [&] { return grid->view() == GridBrowseScreen::View::empty; });
        auto* picker = new TemplatePickerScreen(*ProjectTypeConfig::lookup(1280, 720), false);
        shot(picker, QStringLiteral("picker_empty"), [&] { return picker->view() == TemplatePickerScreen::View::empty; });
        auto* frames = new MyTemplatesPage;
        shot(frames, QStringLiteral("my_frames_empty"), [&] { return frames->view() == MyTemplatesPage::View::empty; });
        auto* none = new SearchScreen(QStringLiteral("zebra"));
        shot(none, QStringLiteral("search_no_results"), [&] { return none->view() == SearchScreen::View::noResults; });

        // Content once, kept in the catalogue cache files; then the backend goes away.
        ApiCacheService::instance().clearAllCaches();
        backend.on("GET", api("templates_by_subcategory"), FakeResponse::json(ok({{"templates", galleryTemplates(7, 6, 700)}})));
        backend.on("GET", api("categories"), FakeResponse::json(ok({{"categories", galleryCategories()}})));
        auto* cached = new SubcategoryTemplatesScreen(sub);
        // Opened for its side effect: the load stores the grid that the offline picture needs. The
        // picture itself is a by-product.
        shot(cached, QStringLiteral("unused"), [&] { return cached->view() == GridBrowseScreen::View::list; });
        const Json tree = run(ApiCacheService::instance().getCategories()); // the tree the offline search reads
        // An ASSERT, because without the three stored categories the offline search pictures would
        // mean nothing.
        ASSERT_EQ(tree.value("categories", Json::array()).size(), 3u) << tree.dump();
        // Nothing listens on port 1: every call fails as with no network.
        Env::setOverrides(QStringLiteral("http://127.0.0.1:1"), QStringLiteral("s"));
        // Drops what the service holds in memory but has to leave the cache files alone, for the
        // next shot expects the list although no call can succeed.
        ApiCacheService::instance().resetForTesting();
        ApiCacheService::instance().setLogSinkForTesting([](const QString&) {});
        auto* offline = new SubcategoryTemplatesScreen(sub);
        shot(offline, QStringLiteral("subcategory_offline_cached"), [&] { return offline->view() == GridBrowseScreen::View::list; });
        // The search route cannot be reached now, so the hit has to come from the stored tree,
        // where subcategory 9 is called "Cricket Live".
        auto* banner = new SearchScreen(QStringLiteral("cricket live"));
        shot(banner, QStringLiteral("search_offline"), [&] { return banner->view() == SearchScreen::View::results; });
        // No name or keyword in the stored tree contains "zebra". Being offline must then still
        // end in noResults and not in a failure.
        auto* offlineNone = new SearchScreen(QStringLiteral("zebra"));
        shot(offlineNone, QStringLiteral("search_offline_no_results"),
             [&] { return offlineNone->view() == SearchScreen::View::noResults; });
        // With the files still there these two pages could fall back on stored data and would not
        // reach View::failure.
        ApiCacheService::instance().clearAllCaches(); // failures with nothing stored
        auto* failed = new HomeTabPage;
        shot(failed, QStringLiteral("home_failed"), [&] { return failed->view() == HomeTabPage::View::failure; });
        auto* failedFree = new FreeTemplatesScreen(FreeTemplatesScreen::Variant::othersOnly);
        shot(failedFree, QStringLiteral("free_failed"), [&] { return failedFree->view() == GridBrowseScreen::View::failure; });
        // Points the services back at the fake backend, or the 1000 x 800 pass would start against
        // the dead port.
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
    }
}
