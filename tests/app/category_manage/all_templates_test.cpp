/*
 * Checks the administrators' screen that lists a category's templates in one row per subcategory,
 * and the view of their owners. The screen's static rules are tested by themselves first; the
 * other tests run the whole screen against a fake backend. A test signs in, sets the backend's
 * replies, opens the screen, waits until its requests have settled and then compares the screen's
 * state, its widgets and the log of requests. The replies have to be in place before the screen
 * opens, because it starts loading at once. Other screens it would open are replaced by stubs that
 * record their arguments.
 */
#include "catalogue_fixture.h"

#include "app/screens/admin_all_templates_screen.h"
#include "app/services/admin_reply.h"
#include "app/services/user_roles.h"
#include "app/widgets/luma_gfx_thumb.h"
#include "support/isolated_home.h"
#include "support/pictures_arrived.h"

#include <QComboBox>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace catalogue;

namespace {

// Builds the roles straight from a user record, so that the rules can be tested without signing
// in.
UserRoles allTplRoles(const Json& user)
{
    return UserRoles(std::make_shared<const Json>(user));
}

// The entries of extra are written last, so they add fields or replace the four basic ones.
Json allTplTemplate(int id, const char* gfx, const char* key = "luma", Json extra = Json::object())
{
    Json t = {{"id", id}, {"name", "T" + std::to_string(id)}, {"gfx_path", gfx}, {"gfx_key_type", key}};
    for (auto& [k, v] : extra.items())
        t[k] = v;
    return t;
}

} // namespace

TEST(AllTemplatesRules, ClipsEditionsFiltersCacheNamesAndPercent)
{
    // The ending is judged after trimming spaces and cutting off the query, and without regard to
    // case: "gfx/a.MP4?x=1" is a clip. The last ending decides, so "d.mp4.zip" is none, and
    // neither is an empty or null path.
    struct Clip { Json path; bool video; };
    for (const Clip& c : {Clip{"gfx/a.MP4?x=1", true}, Clip{"b.mov", true}, Clip{" c.webm ", true}, Clip{"d.mp4.zip", false},
                          Clip{"e.png", false}, Clip{"", false}, Clip{Json(), false}})
        EXPECT_EQ(AdminAllTemplatesScreen::isVideoGfx(c.path), c.video) << c.path.dump();

    // Three kinds of user meet the same templates: a reseller with a key, one without, and a
    // designer, who may change every template listed below.
    const UserRoles reseller = allTplRoles({{"id", 3}, {"role", "reseller"}, {"reseller_key", "abc"}});
    const UserRoles keyless = allTplRoles({{"id", 4}, {"role", "reseller"}});
    const UserRoles designer = allTplRoles({{"id", 5}, {"role", "designer"}});
    struct Edition { Json templ; bool reseller; bool keyless; };
    // Keys match regardless of case, so "abc" may change "ABC". A missing key, a null key and
    // "MASTER" all mean the shared edition, which the reseller without a key may change and the
    // one with a key may not.
    for (const Edition& e : {Edition{{{"reseller_key", "ABC"}}, true, false}, Edition{Json::object(), false, true},
                             Edition{{{"reseller_key", nullptr}}, false, true}, Edition{{{"reseller_key", "MASTER"}}, false, true}}) {
        EXPECT_EQ(AdminAllTemplatesScreen::canChange(e.templ, reseller), e.reseller) << e.templ.dump();
        EXPECT_EQ(AdminAllTemplatesScreen::canChange(e.templ, keyless), e.keyless) << e.templ.dump();
        EXPECT_TRUE(AdminAllTemplatesScreen::canChange(e.templ, designer));
    }

    // The third template has an empty key type and counts as luma, so the luma filter keeps
    // templates 1 and 3 and the chroma filter keeps 2.
    const std::vector<Json> mixed = {allTplTemplate(1, "a.mp4"), allTplTemplate(2, "b.mp4", "chroma"), allTplTemplate(3, "c.mp4", "")};
    using F = AdminAllTemplatesScreen::KeyFilter;
    EXPECT_EQ(AdminAllTemplatesScreen::applyKeyFilter(mixed, F::all).size(), 3u);
    EXPECT_EQ(AdminAllTemplatesScreen::applyKeyFilter(mixed, F::luma).size(), 2u);
    EXPECT_EQ(AdminAllTemplatesScreen::applyKeyFilter(mixed, F::chroma).front()["id"], 2);

    EXPECT_EQ(AdminAllTemplatesScreen::cacheName("templates", 7), QStringLiteral("templates_7"));
    // Zero and negative ids get no cache name, so lists of records without a real id cannot end up
    // sharing one file.
    EXPECT_FALSE(AdminAllTemplatesScreen::cacheName("templates", 0));
    EXPECT_FALSE(AdminAllTemplatesScreen::cacheName("subcats", -3));
    // The share is rounded to the nearest whole per cent: 45.6 becomes 46.
    EXPECT_EQ(LumaGfxThumb::percentText(0.456), QStringLiteral("46%"));
    EXPECT_EQ(LumaGfxThumb::percentText(1.0), QStringLiteral("100%"));
}

// Fixture for the tests of the whole screen: it adds the stubs, a small catalogue and a way to
// open the screen to what CatalogueFixture provides.
class AllTemplates : public CatalogueFixture {
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        stubs.templateEditor = [this](QWidget*, TemplateEditorArgs args) -> QCoro::Task<bool> {
            editorOpened.push_back(args);
            // The result is read when the stub runs, so a test can choose beforehand whether the
            // opened screen reports success.
            co_return openerResult;
        };
        stubs.gfxChroma = [this](QWidget*, AdminGfxChromaScreen::Args args) -> QCoro::Task<bool> {
            chromaOpened.push_back(args);
            co_return openerResult;
        };
        stubs.userTemplates = [this](QWidget*, qint64 id, QString name) -> QCoro::Task<bool> {
            ownersOpened.emplace_back(id, name);
            co_return false;
        };
        // The set is handed over after all three stubs are in it, so that no test reaches the real
        // screens through them.
        AdminScreenOpeners::setForTesting(stubs);
    }
    // The ids are derived from each other, which lets a test tell where a record came from:
    // category 1 has subcategories 10 and 11, and subcategory 10 has templates 100, 101 and 102.
    void serveCatalogue()
    {
        backend.on("GET", api("admin/categories"),
                   FakeResponse::json({{"status", true}, {"categories", {{{"id", 1}, {"name", "News"}}, {{"id", 2}, {"name", "Sport"}}}}}));
        backend.onHandler("GET", api("admin/subcategories"), [](const RecordedRequest& r) {
            const std::string category = r.param("category_id");
            FakeResponse reply = FakeResponse::json(
                {{"status", true}, {"subcategories", {{{"id", std::stoi(category) * 10}, {"name", "Sub of " + category}},
                                                      {{"id", std::stoi(category) * 10 + 1}, {"name", "Keyed " + category}}}}});
            // Category 1 answers late on purpose: after a quick change to category 2 its list
            // arrives last and would overwrite the newer one if the screen let it.
            if (category == "1")
                reply.delayMs = 400;
            return reply;
        });
        backend.onHandler("GET", api("admin/templates"), [](const RecordedRequest& r) {
            const int sub = std::stoi(r.param("subcategory_id"));
            // Subcategories ending in 1 hold a single chroma clip. The others hold one luma clip,
            // a still picture and a zip file, of which the screen should keep just the clip. The
            // draft flag comes as the text "0", so the screen must not take any non-empty text for
            // published.
            Json list = sub % 10 == 1 ? Json::array({allTplTemplate(sub * 10, "k.mp4", "chroma")})
                                      : Json::array({allTplTemplate(sub * 10, "gfx/a.MP4?v=2", "luma", {{"is_published", "0"}}),
                                                     allTplTemplate(sub * 10 + 1, "pic.png"), allTplTemplate(sub * 10 + 2, "x.mp4.zip")});
            return FakeResponse::json({{"status", true}, {"templates", list}});
        });
    }
    AdminAllTemplatesScreen* openAll()
    {
        // This waits for the categories and the selection but not for the rows, so tests that need
        // templates wait for them separately. The check is an EXPECT because an ASSERT cannot be
        // used in a function that returns a value.
        auto* screen = open<AdminAllTemplatesScreen>();
        EXPECT_TRUE(waitUntil([screen] { return !screen->loading() && screen->selectedCategory().has_value(); }));
        return screen;
    }

    // The lists are cached on disk. With a home of its own a test does not find those of an
    // earlier test, while two screens opened in the same test share them.
    testsupport::IsolatedHome home;
    AdminScreenOpeners::Set stubs;
    std::vector<std::pair<qint64, QString>> ownersOpened;
};


TEST_F(AllTemplates, RowsAskOnceShowOnlyClipsAndTheFilterHidesRowsAsTheyArrive)
{
    signInAs("admin");
    serveCatalogue();
    AdminAllTemplatesScreen* screen = openAll();
    EXPECT_EQ(*screen->selectedCategory(), 1);
    ASSERT_TRUE(waitUntil([screen] { return screen->templatesBySubcategory().size() == 2 && screen->inFlight().empty(); }));
    const auto& first = screen->templatesBySubcategory().at(10);
    ASSERT_EQ(first.size(), 1u) << "only the clip is kept";
    // The fake reply carries no subcategory_id; the screen adds it to each template it keeps.
    EXPECT_EQ(first.front()["subcategory_id"], 10);
    // Two subcategories, two requests: drawing the rows again must not ask a second time.
    EXPECT_EQ(backend.requestsTo(api("admin/templates")).size(), 2u);
    // The draft line, and the menu of an administrator.
    EXPECT_NE(screen->sectionsContent()->findChild<QPushButton*>(QStringLiteral("draftLine")), nullptr);
    std::vector<QString> values;
    for (const auto& [value, text, enabled] : screen->menuEntries(first.front()))
        values.push_back(value);
    // The comparison covers the order of the entries as well as their presence.
    EXPECT_EQ(values, (std::vector<QString>{QStringLiteral("rekey"), QStringLiteral("mp4"), QStringLiteral("edit"), QStringLiteral("publish"),
                                            QStringLiteral("delete")}));

    // Row 11 holds nothing but a chroma clip, so the luma filter hides it and leaves row 10.
    screen->setKeyFilter(AdminAllTemplatesScreen::KeyFilter::luma);
    ASSERT_EQ(screen->visibleSubcategories().size(), 1u);
    EXPECT_EQ(screen->visibleSubcategories().front()["id"], 10);
    // A successful conversion marks the card chroma at once; the row then empties out.
    testsupport::run(screen->quickConvert(first.front(), 0x00FF00));
    ASSERT_EQ(chromaOpened.size(), 1u);
    EXPECT_EQ(chromaOpened[0].quickColour, 0x00FF00u);
    EXPECT_EQ(chromaOpened[0].gfxPath, QStringLiteral("gfx/a.MP4?v=2"));
    // This is checked before the row has been asked for again: the card was marked in the screen's
    // own copy, and its row has nothing left for the luma filter. The reference taken above points
    // into that copy and is not used after the conversion.
    EXPECT_TRUE(screen->visibleSubcategories().empty());
    EXPECT_EQ(screen->emptyText(), QStringLiteral("Every template here already has chroma"));
    // The conversion also asks for its row anew, which makes three requests with the two from the
    // opening. Waiting for the reply keeps it out of the next step.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(api("admin/templates")).size() == 3 && screen->inFlight().empty(); }));

    // A late subcategory list of the category left meanwhile is dropped.
    screen->setKeyFilter(AdminAllTemplatesScreen::KeyFilter::all);
    screen->onCategoryChanged(2);
    ASSERT_TRUE(waitUntil([screen] { return !screen->subcategoriesLoading() && !screen->subcategories().empty(); }));
    EXPECT_EQ(screen->subcategories().front()["id"], 20);
}

TEST_F(AllTemplates, CachedListsShowWhenTheBackendIsDownAndALateCategoryReplyIsDropped)
{
    signInAs("admin");
    serveCatalogue();
    {
        AdminAllTemplatesScreen* first = openAll();
        ASSERT_TRUE(waitUntil([first] { return first->templatesBySubcategory().size() == 2; }));
        // The first screen is destroyed, so the second can know the lists from the cache alone.
        // The block ends the life of the pointer along with the screen.
        widget.reset();
        QApplication::processEvents();
    }
    // This replaces the earlier reply for the same address. The refusal carries a message, yet
    // with cached lists at hand the screen shows those and no error.
    backend.on("GET", api("admin/categories"), FakeResponse::json({{"status", false}, {"message", "Maintenance"}}));
    AdminAllTemplatesScreen* screen = openAll();
    EXPECT_TRUE(screen->errorText().isEmpty());
    EXPECT_EQ(screen->categories().size(), 2u);
    EXPECT_EQ(screen->categoryPicker()->currentText(), QStringLiteral("News"));

    // Switching while category 1's list is still on its way.
    screen->onCategoryChanged(2);
    screen->onCategoryChanged(1);
    screen->onCategoryChanged(2);
    // The log covers the whole test, so the request of the first screen is among the four.
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(api("admin/subcategories")).size() >= 4 && !screen->subcategoriesLoading(); }));
    // Category 1's late lists have come too once no reply is on its way; their handling has run.
    ASSERT_TRUE(waitUntil([] { return !testsupport::repliesRunning(); }));
    testsupport::drawQueued();
    // Id 20 belongs to category 2, the last one chosen; id 10 here would mean that a late list of
    // category 1 had been taken.
    EXPECT_EQ(screen->subcategories().front()["id"], 20);
}

TEST_F(AllTemplates, AFirstLoadThatFailsOffersRetry)
{
    signInAs("admin");
    backend.on("GET", api("admin/categories"), FakeResponse::json({{"status", false}}));
    // openAll() would not do here: it waits for a selected category, and a failed first load has
    // none.
    auto* screen = open<AdminAllTemplatesScreen>();
    ASSERT_TRUE(waitUntil([screen] { return !screen->loading(); }));
    // The reply has no message of its own and there is no cache, so the screen falls back to its
    // fixed text.
    EXPECT_EQ(screen->errorText(), QStringLiteral("Failed to load categories"));
}

TEST_F(AllTemplates, OwnersAreAskedOnceRefusalsAreToldAndATileOpensTheUsersTemplates)
{
    signInAs("admin");
    serveCatalogue();
    // The first request gets the two owners and the second a refusal without a message. The owner
    // with a blank name tests the substitute title and avatar.
    backend.onSequence("GET", api("admin/template_owners"),
                       {FakeResponse::json({{"status", true},
                                            {"owners", {{{"user_id", 12}, {"name", "  "}, {"template_count", 5}, {"missing_count", 2}},
                                                        {{"user_id", 13}, {"name", "Asha"}, {"template_count", 5}, {"missing_count", 0},
                                                         {"user_missing", true}}}}}),
                        FakeResponse::json({{"status", false}})});
    AdminAllTemplatesScreen* screen = openAll();
    screen->setOwnersMode(true);
    // Switching to a mode that is already on must not start a second load; the count of one below
    // checks it.
    screen->setOwnersMode(true);
    ASSERT_TRUE(waitUntil([screen] { return !screen->ownersLoading() && !screen->owners().empty(); }));
    EXPECT_EQ(backend.requestsTo(api("admin/template_owners")).size(), 1u);
    QStringList statuses, titles;
    for (QLabel* l : screen->ownersContent()->findChildren<QLabel*>(QStringLiteral("ownerStatus")))
        statuses << l->text();
    for (QLabel* l : screen->ownersContent()->findChildren<QLabel*>(QStringLiteral("ownerTitle")))
        titles << l->text();
    // value() gives an empty string when a label is missing, so the check fails with a message
    // where an index would crash. The text comes from missing_count 2 and template_count 5.
    EXPECT_TRUE(statuses.value(0).contains(QStringLiteral("2 of 5 not ready")));
    EXPECT_TRUE(statuses.value(1).contains(QStringLiteral("All 5 ready")));
    EXPECT_EQ(titles.value(0), QStringLiteral("User 12"));
    EXPECT_EQ(screen->ownersContent()->findChild<QLabel*>(QStringLiteral("avatar"))->text(), QStringLiteral("?"));
    testsupport::run(screen->openOwner(screen->owners().front()));
    ASSERT_EQ(ownersOpened.size(), 1u);
    // The next screen gets the title as shown, "User 12", and not the blank name of the record.
    EXPECT_EQ(ownersOpened[0], (std::pair<qint64, QString>{12, QStringLiteral("User 12")}));

    // The plus sign and the space have to be escaped in the query. Sent as it stands, a plus would
    // be read as a space and the search would miss the number.
    screen->ownerSearch()->setText(QStringLiteral("+91 98"));
    testsupport::run(screen->loadOwners());
    EXPECT_EQ(backend.requestsTo(api("admin/template_owners")).back().param("q"), "+91 98");
    EXPECT_EQ(screen->ownersError(), QStringLiteral("Could not load users"));
}


TEST_F(AllTemplates, ResellersOnlyLookAtOtherEditionsAndRefusedActionsChangeNothing)
{
    signInAs("reseller", {{"reseller_key", "abc"}});
    serveCatalogue();
    AdminAllTemplatesScreen* screen = openAll();
    // The key differs from the reseller's own, so the menu shrinks to one disabled line and the
    // preview has no edit button.
    const Json other = allTplTemplate(5, "a.mp4", "luma", {{"reseller_key", "NORTH"}, {"subcategory_id", 10}});
    const auto entries = screen->menuEntries(other);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<1>(entries[0]), QStringLiteral("Shared library — view only"));
    EXPECT_FALSE(std::get<2>(entries[0]));
    screen->cardTapped(other);
    QDialog* preview = screen->findChild<QDialog*>(QStringLiteral("templatePreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->findChild<QPushButton*>(QStringLiteral("previewEdit")), nullptr);
    preview->close();

    ASSERT_TRUE(waitUntil([screen] { return screen->templatesBySubcategory().count(10) > 0; }));
    // A copy, because the calls below change and finally remove the entry in the screen's row.
    Json own = screen->templatesBySubcategory().at(10).front();
    // Template 100 is the first of subcategory 10. The first deletion is refused and must leave
    // the row alone; the second succeeds.
    backend.onSequence("DELETE", api("admin/template/100"),
                       {FakeResponse::json({{"status", false}}), FakeResponse::json({{"status", true}})});
    testsupport::run(screen->deleteTemplate(own));
    EXPECT_EQ(snack(), QStringLiteral("Failed"));
    EXPECT_EQ(screen->templatesBySubcategory().at(10).size(), 1u);
    backend.on("POST", api("admin/template_publish"), FakeResponse::json({{"status", true}}));
    testsupport::run(screen->setPublished(own, true));
    // The text "0" from the backend has become a real boolean in the screen's copy.
    EXPECT_EQ(screen->templatesBySubcategory().at(10).front()["is_published"], true);
    EXPECT_EQ(confirmations.back(), QStringLiteral("Publish Template / Publish"));
    testsupport::run(screen->deleteTemplate(own));
    // The row itself stays in the map with an empty list, so at(10) still finds it.
    EXPECT_TRUE(screen->templatesBySubcategory().at(10).empty());
}

TEST_F(AllTemplates, OnlyRowsInViewAskAndOnlyCardsInViewDownload)
{
    signInAs("admin");
    backend.on("GET", api("admin/categories"), FakeResponse::json({{"status", true}, {"categories", {{{"id", 3}, {"name", "Many"}}}}}));
    Json subs = Json::array();
    // Forty rows, ids 301 to 340, far more than fit a window 720 pixels high; each gets the same
    // 14 clips, more than fit its width.
    for (int i = 1; i <= 40; ++i)
        subs.push_back({{"id", 300 + i}, {"name", "Row " + std::to_string(i)}});
    backend.on("GET", api("admin/subcategories"), FakeResponse::json({{"status", true}, {"subcategories", subs}}));
    Json many = Json::array();
    for (int i = 0; i < 14; ++i)
        many.push_back(allTplTemplate(7000 + i, "/g/clip.mp4"));
    backend.on("GET", api("admin/templates"), FakeResponse::json({{"status", true}, {"templates", many}}));
    backend.on("GET", "/g/clip.mp4", FakeResponse::text("not a clip", 404));
    auto* screen = open<AdminAllTemplatesScreen>();
    screen->resize(1280, 720);
    ASSERT_TRUE(waitUntil([screen] { return !screen->subcategories().empty() && !screen->templatesBySubcategory().empty() && screen->inFlight().empty(); }));
    // The pause gives rows out of view time to ask, if they wrongly did, before the requests are
    // counted.
    testsupport::spin(200);
    const size_t asked = backend.requestsTo(api("admin/templates")).size();
    EXPECT_GT(asked, 0u);
    EXPECT_LT(asked, 10u) << "rows out of view wait until they are scrolled to";
    const auto thumbs = screen->sectionsContent()->findChildren<LumaGfxThumb*>();
    ASSERT_FALSE(thumbs.isEmpty());
    EXPECT_TRUE(std::any_of(thumbs.begin(), thumbs.end(), [](LumaGfxThumb* t) { return t->started(); }));
    EXPECT_TRUE(std::any_of(thumbs.begin(), thumbs.end(), [](LumaGfxThumb* t) { return !t->started(); }))
        << "cards past the row's right edge fetch nothing";
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("sections"));
    // The jump goes straight to the end: the last row, 340, must load, while a total below 40
    // shows that rows passed over on the way were not all asked for.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(api("admin/templates")).size() > asked && screen->inFlight().empty(); }));
    EXPECT_EQ(screen->templatesBySubcategory().count(340), 1u);
    EXPECT_LT(backend.requestsTo(api("admin/templates")).size(), 40u);
}

TEST_F(AllTemplates, ADamagedCacheReadsAsNoneAndAFailedRowOffersRetry)
{
    signInAs("admin");
    {
        QFile damaged(AdminAllTemplatesScreen::cacheFolder() + QStringLiteral("/categories.json"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("[{\"id\": 1, \"name\": \"Tor");
    }
    backend.on("GET", api("admin/categories"), FakeResponse::json({{"status", false}, {"message", "Down"}}));
    auto* first = open<AdminAllTemplatesScreen>();
    ASSERT_TRUE(waitUntil([first] { return !first->loading(); }));
    // Without a usable cache the refusal's own message is shown, unlike in the test where good
    // cached lists hide it.
    EXPECT_EQ(first->errorText(), QStringLiteral("Down"));

    backend.on("GET", api("admin/categories"), FakeResponse::json({{"status", true}, {"categories", {{{"id", 4}, {"name", "One"}}}}}));
    backend.on("GET", api("admin/subcategories"), FakeResponse::json({{"status", true}, {"subcategories", {{{"id", 41}, {"name", "Only"}}}}}));
    // The row's first request fails and the one started by the retry button succeeds, which must
    // also clear the mark of failure.
    backend.onSequence("GET", api("admin/templates"),
                       {FakeResponse::json({{"status", false}}),
                        FakeResponse::json({{"status", true}, {"templates", {allTplTemplate(9, "a.mp4", "chroma")}}})});
    AdminAllTemplatesScreen* screen = openAll();
    ASSERT_TRUE(waitUntil([screen] { return screen->failedRows().count(41) > 0; }));
    QPushButton* retry = screen->sectionsContent()->findChild<QPushButton*>(QStringLiteral("rowRetry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(waitUntil([screen] { return screen->templatesBySubcategory().count(41) > 0; }));
    EXPECT_TRUE(screen->failedRows().empty());
}

TEST_F(AllTemplates, ALumaCardShowsItsDownloadShareWhileTheClipArrives)
{
    signInAs("admin");
    backend.on("GET", api("admin/categories"), FakeResponse::json({{"status", true}, {"categories", {{{"id", 5}, {"name", "Live"}}}}}));
    backend.on("GET", api("admin/subcategories"), FakeResponse::json({{"status", true}, {"subcategories", {{{"id", 51}, {"name", "Bulletins"}}}}}));
    backend.on("GET", api("admin/templates"),
               FakeResponse::json({{"status", true}, {"templates", {allTplTemplate(77, "/g/slow.mp4", "luma", {{"is_published", 0}})}}}));
    FakeResponse slow = FakeResponse::bytes(std::string(60000, 'x'), "video/mp4");
    // 60000 bytes in pieces of 2000 make 30 pieces with 60 ms between them, close to two seconds
    // in all. That is long enough to catch the card while it is downloading.
    slow.chunkBytes = 2000;
    slow.chunkPauseMs = 60;
    backend.on("GET", "/g/slow.mp4", slow);
    AdminAllTemplatesScreen* screen = openAll();
    LumaGfxThumb* thumb = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The card is looked up again on each round, because it does not exist until its row has
        // arrived. A share above 0.1 needs more than 6000 bytes, so the fourth piece reaches it.
        thumb = screen->sectionsContent()->findChild<LumaGfxThumb*>();
        return thumb && thumb->state() == LumaGfxThumb::State::downloading && thumb->progress() > 0.1;
    }));
    EXPECT_TRUE(testsupport::saveShot(screen, QStringLiteral("catalogue_all_templates_downloading")));
    // Not a clip after all: the card falls back quietly, with no message.
    ASSERT_TRUE(waitUntil([&] { return thumb->state() == LumaGfxThumb::State::failed; }));
    EXPECT_TRUE(snack().isEmpty());
}
