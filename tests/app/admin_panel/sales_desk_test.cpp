#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QScrollBar>
#include <QTimer>

#include "app/screens/sales_manager_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/card_column.h"
#include "org_screen_test.h"
#include "platform/url_launcher.h"
#include "support/event_wait.h"
#include "support/root_shot.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

TEST(SalesDeskRules, DatesOutcomesAndDialledNumbers)
{
    for (const auto& [text, shown] : {std::pair{"2026-03-04", "4 Mar 2026"}, {"2026-12-31T23:30:00Z", "31 Dec 2026"},
                                      {"2026-12-31T23:30:00+05:30", "31 Dec 2026"}, {"2026-01-09T08:00:00", "9 Jan 2026"},
                                      {"next week", "next week"}})
        EXPECT_EQ(SalesManagerScreen::shortDate(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
    for (const auto& [code, label] : {std::pair{"no_answer", "No answer"}, {"not_interested", "Not interested"}, {"converted", "Converted"},
                                      {"other", "Noted"}, {"later", "Noted"}})
        EXPECT_EQ(SalesManagerScreen::outcomeLabel(QString::fromUtf8(code)), QString::fromUtf8(label)) << code;
    struct Dial {
        Json customer;
        const char* number;
    } dials[] = {
        {{{"phone", "+44 20 7946 0000"}, {"country_code", "91"}}, "+442079460000"},
        {{{"phone", "91 98765 43210"}, {"country_code", "91"}}, "919876543210"},
        {{{"phone", " 98765 43210 "}, {"country_code", "+91"}}, "+919876543210"},
        {{{"phone", "98765"}, {"country_code", "91"}}, "9198765"},
        {{{"phone", "98765"}}, "98765"},
        {{{"email", "x@y.z"}}, ""},
    };
    for (const Dial& d : dials)
        EXPECT_EQ(SalesManagerScreen::dialledNumber(d.customer), QString::fromUtf8(d.number)) << d.customer.dump();
}

class SalesDeskTest : public OrgScreenTest {
protected:
    // Enough customers of the manager's edition for several pages.
    int userCount() const override { return 300; }
    void SetUp() override
    {
        OrgScreenTest::SetUp();
        signIn("sales_manager");
    }
    void TearDown() override
    {
        platform::UrlLauncher::setSeamForTesting({});
        OrgScreenTest::TearDown();
    }
    SalesManagerScreen* openDesk(QSize size = QSize(900, 700))
    {
        host->resize(size);
        desk = new SalesManagerScreen(host.get());
        desk->resize(host->size());
        desk->show();
        EXPECT_TRUE(waitUntil([&] { return !desk->isLoading() && !desk->isLoadingMore(); }));
        return desk;
    }
    size_t userCalls() const { return sent("admin/users"); }
    SalesManagerScreen* desk = nullptr;
};

TEST_F(SalesDeskTest, QuickEditsAskOnceAndTheClearButtonAsksAtOnce)
{
    openDesk();
    backend.clearRequests();
    QTest::keyClicks(desk->searchField(), QStringLiteral("abc"));
    EXPECT_TRUE(desk->searchTimer()->isActive());
    EXPECT_EQ(userCalls(), 0u) << "nothing before the pause";
    ASSERT_TRUE(waitUntil([&] { return userCalls() == 1 && !desk->isLoading(); }));
    EXPECT_EQ(backend.requestsTo(api("admin/users"))[0].param("search"), "abc");
    testsupport::spin(SalesManagerScreen::kSearchDelayMs + 100);
    EXPECT_EQ(userCalls(), 1u) << "three edits, one request";

    backend.clearRequests();
    QTest::keyClick(desk->searchField(), Qt::Key_D);
    for (QAction* a : desk->searchField()->findChildren<QAction*>())
        if (a->objectName() == QLatin1String("_q_qlineeditclearaction"))
            a->trigger();
    EXPECT_FALSE(desk->searchTimer()->isActive()) << "the pending wait is dropped";
    ASSERT_TRUE(waitUntil([&] { return userCalls() == 1 && !desk->isLoading(); }));
    EXPECT_EQ(backend.requestsTo(api("admin/users"))[0].param("search"), "");
}

TEST_F(SalesDeskTest, ATallWindowLoadsTheNextPageWithoutScrolling)
{
    openDesk(QSize(900, 4000));
    ASSERT_GT(desk->pages(), 1);
    ASSERT_TRUE(waitUntil([&] { return desk->page() >= 2 && !desk->isLoadingMore(); }));
    EXPECT_GT(desk->customers().size(), size_t(OrgDataSet::kUsersPerPage));
    EXPECT_EQ(backend.requestsTo(api("admin/users")).back().param("page"), std::to_string(desk->page()));
}

TEST_F(SalesDeskTest, AStalePageNeverJoinsTheNewLens)
{
    openDesk(QSize(900, 500));
    ASSERT_GT(desk->pages(), 1);
    org->setFault("admin/users", {OrgDataSet::Fault::Kind::delay, 500, {}, 1});
    desk->findChild<CardColumn*>()->verticalScrollBar()->setValue(desk->findChild<CardColumn*>()->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return desk->isLoadingMore(); }));
    desk->pickLens(QStringLiteral("overdue"));
    ASSERT_TRUE(waitUntil([&] { return !desk->isLoading() && !desk->isLoadingMore(); }));
    // Every request has had its reply, the slow page of the old lens included.
    ASSERT_TRUE(waitUntil([&] {
        return size_t(logLines.filter(QStringLiteral("[API 200] {\"status\":true,\"users\"")).size()) == userCalls();
    }));
    QApplication::processEvents();
    std::set<long long> overdue;
    for (const Json& u : org->matchingUsers({{"followup_state", "overdue"}}, "sales_manager", "NORTHSTAR"))
        overdue.insert(u.value("id", 0LL));
    for (const Json& c : desk->customers())
        EXPECT_TRUE(overdue.count(c.value("id", 0LL))) << "a customer of the old lens joined: " << c.value("id", 0LL);
}

TEST_F(SalesDeskTest, AFailedLoadShowsItsTextAndTryAgain)
{
    org->setFault("admin/users", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}}, 1});
    openDesk();
    EXPECT_EQ(desk->errorText(), "Could not load your list");
    EXPECT_EQ(desk->countText(), QString());
    desk->findChild<QPushButton*>(QStringLiteral("deskRetry"))->click();
    ASSERT_TRUE(waitUntil([&] { return !desk->isLoading() && desk->errorText().isEmpty(); }));
    EXPECT_FALSE(desk->customers().empty());
}

TEST_F(SalesDeskTest, CallDialsThroughTheLauncher)
{
    openDesk();
    QStringList opened;
    platform::UrlLauncher::setSeamForTesting([&opened](const QString& url) {
        opened << url;
        return true;
    });
    testsupport::run(desk->call(Json{{"phone", "98765 43210"}, {"country_code", "+91"}}));
    EXPECT_EQ(opened, QStringList({"tel:+919876543210"}));
    testsupport::run(desk->call(Json{{"email", "a@b.c"}}));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(SalesDeskTest, ShotsOnXvfbDesk)
{
    openDesk(QSize(1000, 800));
    testsupport::spin(200);
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("sales_desk")));
}

} // namespace
