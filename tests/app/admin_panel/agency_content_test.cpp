/*
 * Drives the agency content grid, and the controller behind its switches, against a fake backend
 * that can refuse, drop or hold back a reply. The fixture signs in as an agency, opens the page,
 * waits for the first load and clears the recorded requests, so later counts start from what the
 * test does itself. A badge click changes the controller's sets at once and the reply confirms or
 * undoes that, so the tests look at cards and sets on both sides of the reply.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "app/screens/agency_content_screen.h"
#include "app/screens/category_detail_screen.h"
#include "app/services/agency_assign_controller.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/notice.h"
#include "org_screen_test.h"
#include "support/event_wait.h"
#include "support/root_shot.h"
#include "support/pictures_arrived.h"
#include "support/reply_hold.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

// The first list holds 12 as a number and as text, which leave a single 12, while "7" and 9 come
// through. Text has to be a whole number: "0031" gives 31 but "12.0" gives nothing. A reply that
// is no array gives the empty set.
TEST(AgencyAssignIds, RepliesBecomeIdsAboveZero)
{
    struct Case {
        const char* list;
        AgencyAssignController::Ids ids;
    } cases[] = {
        {R"([12, "12", "x", 0, -3, "-4", 12.0, "7", true, null, 9])", {7, 9, 12}},
        {R"(["12.0", "0031"])", {31}},
        {R"("12")", {}},
        {R"({"a": 1})", {}},
        {"null", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgencyAssignController::toInts(Json::parse(c.list)), c.ids) << c.list;
    // 0 stands for no usable id, for text that is not a number as well as for a missing field.
    EXPECT_EQ(AgencyContentScreen::catId(Json::parse(R"({"id": "12"})")), 12);
    EXPECT_EQ(AgencyContentScreen::catId(Json::parse(R"({"id": "twelve"})")), 0);
    EXPECT_EQ(AgencyContentScreen::catId(Json::parse(R"({"name": "none"})")), 0);
}

class AgencyContentTest : public OrgScreenTest {
protected:
    void SetUp() override
    {
        OrgScreenTest::SetUp();
        signIn("agency");
    }
    AgencyContentScreen* openPage()
    {
        // The host is the parent and deletes the page with itself; a test that deletes the page
        // earlier must also reset the pointer.
        page = new AgencyContentScreen(host.get());
        page->resize(host->size());
        page->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        backend.clearRequests();
        return page;
    }
    QToolButton* badgeOf(qint64 id) const
    {
        QWidget* card = page->cardOf(id);
        return card ? card->findChild<QToolButton*>(QStringLiteral("contentBadge")) : nullptr;
    }
    QString statusOf(qint64 id) const
    {
        // A missing card or label reads as an empty text, so the comparison fails with its id in
        // place of a crash.
        QWidget* card = page->cardOf(id);
        auto* l = card ? card->findChild<QLabel*>(QStringLiteral("contentStatus")) : nullptr;
        return l ? l->text() : QString();
    }
    bool shownAllowed(qint64 id) const { return page->cardOf(id) && page->cardOf(id)->property("allowed").toBool(); }

    AgencyContentScreen* page = nullptr;
};

TEST_F(AgencyContentTest, CardsShowTheStoredChoicesAndTheBadgeSwitchesAWholeCategory)
{
    openPage();
    EXPECT_EQ(page->face(), "grid");
    struct Case {
        qint64 id;
        bool allowed;
        const char* status;
    } cases[] = {
        {11, true, "Whole category ON"},
        {12, false, "1 subcategories · tap to pick"}, // id sent as a text
        {13, false, "3 subcategories · tap to pick"},
        {14, false, "0 subcategories · tap to pick"}, // no subcategory list
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownAllowed(c.id), c.allowed) << c.id;
        EXPECT_EQ(statusOf(c.id), c.status) << c.id;
    }
    AgencyAssignController* assign = page->controller();
    EXPECT_TRUE(assign->isSubAllowed(131)) << "ids as texts are taken";
    EXPECT_TRUE(assign->isHomeSub(111));
    QWidget* card = page->cardOf(13);
    ASSERT_TRUE(card);
    EXPECT_LE(card->width(), AgencyContentScreen::kMaxCardWidth);
    // The cast keeps the division from being cut to a whole number, and the tolerance takes in
    // sizes rounded to whole pixels.
    EXPECT_NEAR(double(card->width()) / card->height(), AgencyContentScreen::kCardAspect, 0.01);

    // A refusal puts the plus back without a word; an accepted switch is stored.
    org->setFault("agency/content_toggle", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}, {"message", "No"}}, 1});
    badgeOf(13)->click();
    // Checked straight after the click, before the reply is waited for, so this is the
    // controller's own guess and not the backend's word.
    EXPECT_TRUE(shownAllowed(13)) << "optimistic";
    EXPECT_FALSE(badgeOf(13)->isEnabled()) << "busy";
    ASSERT_TRUE(waitUntil([&] { return !assign->isBusy(QStringLiteral("category"), 13); }));
    EXPECT_FALSE(shownAllowed(13));
    EXPECT_TRUE(badgeOf(13)->isEnabled());
    EXPECT_EQ(Notice::current(page), nullptr);
    badgeOf(13)->click();
    badgeOf(13)->click(); // ignored while busy
    ASSERT_TRUE(waitUntil([&] { return !assign->isBusy(QStringLiteral("category"), 13); }));
    EXPECT_TRUE(shownAllowed(13));
    EXPECT_EQ(statusOf(13), "Whole category ON");
    // The refused click and the accepted one; the click made while busy adds no third request.
    EXPECT_EQ(sent("agency/content_toggle"), 2u);
    EXPECT_EQ(lastBody("agency/content_toggle"), Json::parse(R"({"kind": "category", "ref_id": 13, "allowed": true})"));
    EXPECT_EQ(org->activatedContent("category"), (std::set<long long>{11, 13}));
}

TEST_F(AgencyContentTest, LoadsStartTogetherAndFailuresKeepWhatWasShown)
{
    // A refused first load: no cards, the message, and the choices still loaded.
    org->setFault("agency/content", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}, {"message", "Catalogue offline"}}, 1});
    openPage();
    EXPECT_EQ(page->face(), "empty");
    ASSERT_TRUE(Notice::current(page));
    EXPECT_EQ(Notice::current(page)->text(), "Catalogue offline");
    EXPECT_TRUE(page->controller()->isCategoryAllowed(11));

    // A dropped reload keeps the cards; a refused ids load keeps the sets.
    testsupport::run(page->load());
    ASSERT_EQ(page->face(), "grid");
    org->setFault("agency/content", {OrgDataSet::Fault::Kind::drop, 0, {}, 1});
    org->setFault("agency/content_ids", {OrgDataSet::Fault::Kind::refuse, 0, {}, 1});
    testsupport::run(page->load());
    EXPECT_EQ(page->face(), "grid");
    EXPECT_TRUE(page->cardOf(12));
    EXPECT_TRUE(page->controller()->isCategoryAllowed(11));
    EXPECT_TRUE(Notice::current(page) && Notice::current(page)->isError());
    // Both calls were asked before either answered.
    auto held = std::make_shared<testsupport::ReplyHold>();
    // The fault's lambda shares ownership of the hold, so the hold is still there for the backend
    // if an assertion ends this test early.
    org->setFault("agency/content", {OrgDataSet::Fault::Kind::delay, 0, {}, 1, 200, [held] { held->waitForRelease(); }});
    backend.clearRequests();
    // Started without waiting, since the load cannot finish until this test releases the held
    // reply.
    AppErrorHooks::runGuarded(page->load());
    // If the ids were asked for only after the catalogue reply, this count would stay at 0 and the
    // wait would run out.
    ASSERT_TRUE(waitUntil([&] { return sent("agency/content_ids") == 1; }));
    EXPECT_TRUE(page->isLoading());
    held->release();
    ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
}

TEST_F(AgencyContentTest, ALoadLandingDuringASwitchIsUndoneOnWhatItLoaded)
{
    openPage();
    AgencyAssignController* assign = page->controller();
    // The refusal of the switch comes once the load has landed.
    auto held = std::make_shared<testsupport::ReplyHold>();
    org->setFault("agency/content_toggle",
                  {OrgDataSet::Fault::Kind::delay, 0, {{"status", false}}, 1, 200, [held] { held->waitForRelease(); }});
    AppErrorHooks::runGuarded(assign->toggle(QStringLiteral("category"), 11, false));
    EXPECT_FALSE(assign->isCategoryAllowed(11));
    // Empties all the sets, so the 11 found after the load can only have come from the backend.
    assign->setActivated({}, {}, {}, {});
    testsupport::run(assign->load());
    EXPECT_TRUE(assign->isCategoryAllowed(11)) << "the backend still has it";
    EXPECT_TRUE(assign->isBusy(QStringLiteral("category"), 11));
    held->release();
    ASSERT_TRUE(waitUntil([&] { return !assign->isBusy(QStringLiteral("category"), 11); }));
    EXPECT_TRUE(assign->isCategoryAllowed(11)) << "the refusal's undo adds it to the loaded set";
    EXPECT_TRUE(shownAllowed(11));
}

TEST_F(AgencyContentTest, CategoryPagesAndTheirControllerGoAwayInEitherOrder)
{
    for (bool categoryFirst : {true, false}) {
        openPage();
        CategoryScreenArgs args;
        args.categoryId = 13;
        args.categoryName = QStringLiteral("Weather");
        args.assign = page->controller();
        // The screen is a child of the host, not of the page, so deleting the page leaves it alive
        // with the controller pointer it was given.
        QPointer<CategoryDetailScreen> category = new CategoryDetailScreen(args, host.get());
        category->resize(host->size());
        category->show();
        category->raise();
        testsupport::spin(50);
        if (categoryFirst) {
            delete category;
            // Switches the very category the deleted screen was showing, so a change still
            // reported to that screen would surface here.
            testsupport::run(page->controller()->toggle(QStringLiteral("category"), 13, true));
            delete page;
        } else {
            delete page;
            // With the page gone, a new layout and a click make the remaining screen use whatever
            // it still holds of the controller.
            category->resize(700, 600);
            QApplication::processEvents();
            if (QToolButton* whole = category->wholeCategoryAction())
                whole->click();
            delete category;
        }
        QApplication::processEvents();
        // Both branches have deleted the page by now, so the old address must not stay behind.
        page = nullptr;
    }
}

TEST_F(AgencyContentTest, ShotsOnXvfbReporterContent)
{
    openPage();
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("agency_reporter_content")));
}

} // namespace
