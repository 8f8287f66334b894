// Search (normalising, remembering, offline fallback, debounce), the home page's loads
// and free strips, and the own-frames page's limit and delete.
#include "browse_screens_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/screens/home_tab_page.h"
#include "app/screens/my_templates_page.h"
#include "app/screens/search_screen.h"
#include "app/models/browse_records.h"

using namespace browsescreens;

namespace {

// Each entry is there for a matching rule. Subcategory 31 has "live" only in its keywords, 32 has
// neither keywords nor a count, and the bare 17 is not a record and has to be skipped. "Live News"
// contains one word of the query "cricket live" but not the other.
Json cricketTree()
{
    return Json::array({Json{{"id", 3},
                             {"name", "Cricket"},
                             {"subcategories", Json::array({Json{{"id", 31}, {"name", "Cricket Scores"},
                                                                 {"keywords", "live match"}, {"template_count", 4}},
                                                            Json{{"id", 32}, {"name", "Cricket Quiz"}},
                                                            17})}},
                        Json{{"id", 4}, {"name", "Live News"}, {"subcategories", Json::array()}}});
}

} // namespace

class Search : public BrowseFixture {
protected:
    // Returns without waiting for anything; each test decides itself which search or state to wait
    // for.
    SearchScreen* openSearch()
    {
        auto* screen = new SearchScreen(QString());
        nav->push(screen);
        return screen;
    }
};

TEST_F(Search, TheQueryIsNormalisedAndTheTypedTextRemembered)
{
    signIn("user");
    backend.on("GET", api("search"),
               FakeResponse::json(ok({{"categories", Json::array()}, {"subcategories", Json::array()},
                                      {"templates", Json::array({tpl(1, 1280, 720), tpl(2, 720, 1280)})}})));
    SearchScreen* screen = openSearch();
    // Two forms of the text are kept apart. The query sent is trimmed with inner blanks reduced to
    // one, "news today"; the remembered entry is only trimmed, "news   today".
    screen->field()->setText(QStringLiteral("  news   today "));
    screen->submit(screen->field()->text());
    // The recent list is filled asynchronously, so its first entry is what the test waits for
    // before it reads anything else.
    ASSERT_TRUE(waitUntil([&] { return screen->recentShown().size() == 1; }, 8000));
    const auto sent = backend.requestsTo(api("search"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().param("q"), "news today");
    EXPECT_EQ(screen->recentShown().front(), QStringLiteral("news   today"));
    EXPECT_EQ(screen->view(), SearchScreen::View::results);
    EXPECT_EQ(screen->sizes().selection(), QStringLiteral("16:9"));
    // The reply has one wide and one tall template. With 16:9 selected only the wide one is shown.
    EXPECT_EQ(screen->shownTemplates().size(), 1u);
}

TEST_F(Search, TypingWaitsForTheDebounceTimer)
{
    signIn("user");
    backend.on("GET", api("search"), FakeResponse::json(ok({{"templates", Json::array({tpl(1, 1280, 720)})}})));
    SearchScreen* screen = openSearch();
    // The second change replaces the first before the timer runs out, so only "weather" is ever
    // sent.
    screen->onChanged(QStringLiteral("wea"));
    screen->onChanged(QStringLiteral("weather"));
    EXPECT_TRUE(screen->debounceTimer()->isActive());
    EXPECT_EQ(screen->debounceTimer()->interval(), 300);
    EXPECT_TRUE(screen->debounceTimer()->isSingleShot());
    // 100 ms is well inside the 300 ms interval, so no request may have gone out yet.
    spin(100);
    EXPECT_EQ(count("search"), 0u);
    // Runs the waiting search at once, so the test does not depend on the timer's real timing.
    screen->firePendingSearch();
    ASSERT_TRUE(waitUntil([&] { return screen->result().has_value(); }, 8000));
    ASSERT_EQ(count("search"), 1u);
    EXPECT_EQ(backend.requestsTo(api("search")).front().param("q"), "weather");
    // Blank text cancels the waiting search and returns the screen to idle, even though a result
    // was on show.
    screen->onChanged(QStringLiteral("   "));
    EXPECT_FALSE(screen->debounceTimer()->isActive());
    EXPECT_EQ(screen->view(), SearchScreen::View::idle);
}

TEST_F(Search, RefusalsFallBackToTheCachedTree)
{
    signIn("user");
    backend.on("GET", api("categories"), FakeResponse::json(ok({{"categories", cricketTree()}})));
    // A status that is not the JSON value true is a refusal.
    for (const Json& status : {Json(1), Json("true")}) {
        // The number 1 and the text "true" would both pass a loose check. Here they must send the
        // search to the category tree.
        backend.on("GET", api("search"), FakeResponse::json(Json{{"status", status}, {"message", "later"}}));
        const SearchResult found = run(SearchService::search(QStringLiteral("cricket live")));
        EXPECT_TRUE(found.offline) << status.dump();
        // Every word has to match, in the name or the keywords. Cricket Scores has "cricket" in
        // its name and "live" in its keywords. Cricket Quiz and the Cricket category lack "live",
        // and Live News lacks "cricket".
        ASSERT_EQ(found.subcategories.size(), 1u) << status.dump();
        EXPECT_EQ(BrowseRecords::text(*found.subcategories.front(), "name"), QStringLiteral("Cricket Scores"));
        // The tree's subcategories do not carry category_name; the search adds it from the parent
        // category.
        EXPECT_EQ(BrowseRecords::text(*found.subcategories.front(), "category_name"), QStringLiteral("Cricket"));
        EXPECT_TRUE(found.categories.empty());
        EXPECT_TRUE(found.templates.empty());
    }
    // The backend still refuses, so this search uses the tree as well. Matching ignores case, and
    // the category's list has 2 entries out of 3 because the bare 17 is left out.
    const SearchResult category = run(SearchService::search(QStringLiteral("CRICKET")));
    ASSERT_EQ(category.categories.size(), 1u);
    EXPECT_EQ(BrowseRecords::listOf(*category.categories.front(), "subcategories").size(), 2u);
}

TEST_F(Search, NothingShowableIsNoResultsAndTypedMissesAreForgotten)
{
    signIn("user");
    // The reply is not empty, but its one template cannot be shown. The view is therefore
    // noResults, while "broken" still enters the recent list checked further down.
    backend.on("GET", api("search"), FakeResponse::json(ok({{"templates", Json::array({unplayable(1)})}})));
    SearchScreen* screen = openSearch();
    screen->field()->setText(QStringLiteral("broken"));
    screen->onChanged(QStringLiteral("broken"));
    screen->firePendingSearch();
    ASSERT_TRUE(waitUntil([&] { return screen->result().has_value(); }, 8000));
    EXPECT_EQ(screen->view(), SearchScreen::View::noResults);

    backend.on("GET", api("search"), FakeResponse::json(ok({})));
    screen->field()->setText(QStringLiteral("zebra"));
    screen->onChanged(QStringLiteral("zebra"));
    screen->firePendingSearch();
    // The count shows that the second request was sent, and searching() shows that its reply was
    // handled. The extra 200 ms gives a mistaken write to the recent list time to happen.
    ASSERT_TRUE(waitUntil([&] { return count("search") == 2 && !screen->searching(); }, 8000));
    spin(200);
    EXPECT_EQ(run(SearchService::recent()), QStringList{QStringLiteral("broken")});
    // Submitting is a deliberate search, so "zebra" is remembered although nothing was found; the
    // same word typed and sent by the debounce was not.
    screen->submit(QStringLiteral("zebra"));
    ASSERT_TRUE(waitUntil([&] { return screen->recentShown().size() == 2; }, 8000));
    EXPECT_EQ(screen->recentShown().front(), QStringLiteral("zebra"));
}

TEST_F(Search, RecentSearchesKeepTenWithoutCaseRepeats)
{
    // Eleven entries for ten places: query 0 drops out here, and adding "sports" then pushes out
    // query 1.
    for (int i = 0; i < 11; ++i)
        run(SearchService::addRecent(QStringLiteral("query %1").arg(i)));
    run(SearchService::addRecent(QStringLiteral("sports")));
    // Adding ignores case when it looks for a repeat, so "Sports" takes the place of "sports" and
    // the list stays at ten.
    run(SearchService::addRecent(QStringLiteral("Sports")));
    // Removing compares the exact text, so "SPORTS" matches nothing and the list is unchanged.
    run(SearchService::removeRecent(QStringLiteral("SPORTS")));
    QStringList list = run(SearchService::recent());
    ASSERT_EQ(list.size(), 10);
    EXPECT_EQ(list.front(), QStringLiteral("Sports"));
    EXPECT_EQ(list.count(QStringLiteral("sports")), 0);
    // A new process reads the same file once.
    run(AtomicJsonFile::flush(SearchService::recentPath()));
    // The reset drops what is held in memory, so the next read has to come from the file. The
    // flush before it matters, since a write still waiting would leave an older list on disk.
    SearchService::resetForTesting();
    EXPECT_EQ(run(SearchService::recent()), list);
}

class HomePage : public BrowseFixture {
protected:
    // Offers one wide, one square and one unplayable free template, so both strips have content
    // and the gate has something to hide.
    void serveHome()
    {
        backend.on("GET", api("home_data"),
                   FakeResponse::json(ok({{"free_templates", Json::array({tpl(1, 1280, 720), tpl(2, 1080, 1080), unplayable(3)})},
                                          {"categories", Json::array({Json{{"id", "12"}, {"name", "News"}}})},
                                          {"events_today", Json::array({Json{{"name", "Vote"}, {"event_date", "2025-03-05"}}})}})));
    }
    // Any view but loading ends the wait, so the refusal test can open the page the same way. Like
    // other helpers that return a value it can only use EXPECT.
    HomeTabPage* openHome()
    {
        auto* page = new HomeTabPage;
        nav->push(page);
        EXPECT_TRUE(waitUntil([&] { return page->view() != HomeTabPage::View::loading; }, 8000));
        return page;
    }
};

TEST_F(HomePage, ReportersLoadDirectAndSeeNoFreeStrips)
{
    serveHome();
    struct Case {
        std::string type;
        size_t requests;
        bool freeStrips;
    };
    // Opening and then reloading makes two loads. A reporter's both reach the backend; a user's
    // reload is answered from the cache, so one request remains.
    for (const Case& c : {Case{"reporter", 2, false}, Case{"user", 1, true}}) {
        signIn(c.type);
        ApiCacheService::instance().resetForTesting();
        ApiCacheService::instance().setLogSinkForTesting([](const QString&) {});
        HomeTabPage* page = openHome();
        page->reload();
        ASSERT_TRUE(waitUntil([&] { return page->view() == HomeTabPage::View::content; }, 8000));
        // The count covers one round only, because the cache is reset at its start and the request
        // log is cleared at its end.
        EXPECT_EQ(count("home_data"), c.requests) << c.type;
        // The strips are checked by section name because for a reporter they are left out of the
        // page, while freeTemplates() still holds the two playable templates for both types.
        const QStringList sections = page->sectionNames();
        EXPECT_EQ(sections.contains(QStringLiteral("freeWide")), c.freeStrips) << c.type;
        EXPECT_EQ(sections.contains(QStringLiteral("freeOthers")), c.freeStrips) << c.type;
        EXPECT_TRUE(sections.contains(QStringLiteral("categories")));
        EXPECT_TRUE(sections.contains(QStringLiteral("eventsToday")));
        // The free strips hide what the gate hides, as "See All" does.
        EXPECT_EQ(page->freeTemplates().size(), 2u);
        nav->pop();
        backend.clearRequests();
    }
}

TEST_F(HomePage, RefusalWithoutMessageSaysFailedToLoad)
{
    signIn("reporter");
    backend.on("GET", api("home_data"), FakeResponse::json(Json{{"status", false}}));
    HomeTabPage* page = openHome();
    // A refused load must end in the failure view, not in a content page without sections.
    EXPECT_EQ(page->view(), HomeTabPage::View::failure);
    EXPECT_EQ(page->message(), QStringLiteral("Failed to load"));
}

TEST(HomeDates, ShortDatesFromIsoTexts)
{
    // The day loses its leading zero and a time after the date is ignored. Text that is not a date
    // comes back unchanged, so an event still shows what was entered.
    const std::pair<QString, QString> cases[] = {{QStringLiteral("2025-03-05"), QStringLiteral("5 Mar")},
                                                 {QStringLiteral("2025-12-01 18:00:00"), QStringLiteral("1 Dec")},
                                                 {QStringLiteral("next week"), QStringLiteral("next week")},
                                                 {QString(), QString()}};
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(HomeTabPage::shortDate(text), shown) << text.toStdString();
}

class MyFrames : public BrowseFixture {
protected:
    // The two hooks are static and would carry over into later tests, so they are cleared here,
    // before the base fixture is torn down.
    void TearDown() override
    {
        MyTemplatesPage::setFrameEditorForTesting(nullptr);
        MyTemplatesPage::setDeleteAnswerForTesting(std::nullopt);
        BrowseFixture::TearDown();
    }
    // Serves n playable frames with ids from 100 up, plus one that cannot be shown. The page
    // therefore lists n frames while the limit label counts n + 1.
    void serveFrames(int n)
    {
        Json list = Json::array();
        for (int i = 0; i < n; ++i)
            list.push_back(tpl(100 + i, 1080, 1080, 0, "Frame " + std::to_string(i)));
        list.push_back(unplayable(300)); // counted against the limit, never shown
        backend.on("GET", api("my_templates"), FakeResponse::json(ok({{"templates", list}})));
    }
    MyTemplatesPage* openFrames()
    {
        auto* page = new MyTemplatesPage;
        nav->push(page);
        EXPECT_TRUE(waitUntil([&] { return page->view() != MyTemplatesPage::View::loading; }, 8000));
        return page;
    }
};

TEST_F(MyFrames, TheLimitCountsEveryListedFrame)
{
    struct Case {
        Json limit;
        int frames;
        QString label;
        bool enabled;
    };
    // Without a limit the page uses 15, so 14 + 1 frames fill it and uploading is disabled. A
    // number given as text is accepted: "20" leaves room at 15. Text that is not a number falls
    // back to 15, and 13 + 1 frames still leave one place.
    const Case cases[] = {{Json(), 14, QStringLiteral("15/15"), false},
                          {Json("20"), 14, QStringLiteral("15/20"), true},
                          {Json("many"), 13, QStringLiteral("14/15"), true}};
    for (const Case& c : cases) {
        // A null limit signs in without the agency_frame_limit key at all, so the missing setting
        // is tested and not a null value.
        signIn("agency", c.limit.is_null() ? Json::object() : Json{{"agency_frame_limit", c.limit}});
        serveFrames(c.frames);
        MyTemplatesPage* page = openFrames();
        EXPECT_EQ(page->uploadButton()->text(), c.label);
        EXPECT_EQ(page->uploadButton()->isEnabled(), c.enabled);
        // Only playable frames are listed, one fewer than the number in the label.
        EXPECT_EQ(page->templates().size(), size_t(c.frames));
        nav->pop();
    }
}

TEST_F(MyFrames, DeleteSendsTheIdAndKeepsTheListOnFailure)
{
    signIn("agency");
    serveFrames(3);
    backend.on("POST", api("agency/frame_delete"), FakeResponse::json(ok({})));
    // Answers the delete question in advance, so deleteFrame runs through without anyone
    // confirming.
    MyTemplatesPage::setDeleteAnswerForTesting(true);
    MyTemplatesPage* page = openFrames();
    run(page->deleteFrame(page->templates().front()));
    const auto sent = backend.requestsTo(api("agency/frame_delete"));
    ASSERT_EQ(sent.size(), 1u);
    const Json body = sent.front().json();
    // The id may arrive in a JSON body or as a request parameter. dump() turns a number into 100
    // and a text into "100" with its quotes, which is why the check below searches for the digits
    // instead of comparing whole values.
    const std::string id = body.is_object() && body.contains("template_id") ? body["template_id"].dump()
                                                                             : sent.front().param("template_id");
    EXPECT_NE(id.find("100"), std::string::npos);
    EXPECT_EQ(page->templates().size(), 2u);
    // Four frames counted before the delete, three after it: two playable and the hidden one. The
    // label follows the local list.
    EXPECT_EQ(page->uploadButton()->text(), QStringLiteral("3/15"));

    backend.stop(); // a transport failure: the list stays, a message says so
    run(page->deleteFrame(page->templates().front()));
    // The count is still 2 after the failed request, so a frame leaves the list only when the
    // backend has accepted its deletion.
    EXPECT_EQ(page->templates().size(), 2u);
}

TEST_F(MyFrames, ASavedUploadReloadsReportersSeeNoUpload)
{
    signIn("agency");
    serveFrames(1);
    // Takes the place of the editor and reports a save only when it is given no frame. An upload
    // starts without one, so it counts as saved here; passing an existing frame would return false
    // and no reload would follow.
    MyTemplatesPage::setFrameEditorForTesting([](QWidget*, TemplateRecord frame) -> QCoro::Task<bool> {
        co_return frame == nullptr;
    });
    MyTemplatesPage* page = openFrames();
    run(page->uploadFrame());
    // The first request is the opening, the second the reload after the save.
    ASSERT_TRUE(waitUntil([&] { return count("my_templates") == 2; }, 8000));
    nav->pop();
    signIn("reporter");
    serveFrames(0);
    // Replaces the reply set just above with one that has no templates key. A missing list has to
    // lead to the empty view, not to a failure.
    backend.on("GET", api("my_templates"), FakeResponse::json(ok({})));
    MyTemplatesPage* reporter = openFrames();
    EXPECT_EQ(reporter->view(), MyTemplatesPage::View::empty);
    // The upload button exists for reporters too but is hidden, so uploadButton() can still be
    // called.
    EXPECT_FALSE(reporter->uploadButton()->isVisibleTo(reporter));
    EXPECT_NE(reporter->findChild<QWidget*>(QStringLiteral("browseEmpty")), nullptr);
}
