/*
 * Checks the sales manager's customer desk: first its rules for dates, outcomes and phone numbers
 * as plain functions, then the screen over the fake backend, signed in as a sales manager. The
 * desk reads admin/users page by page under a search text and a lens. The tests drive it through
 * the search field, the scroll bar and pickLens, and compare the requests sent with the customers
 * it then holds. Calls leave through platform::UrlLauncher, whose test seam is shared by the whole
 * process and so has to be cleared after each test.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/screens/sales_manager_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/card_column.h"
#include "app/widgets/notice.h"
#include "org_screen_test.h"
#include "platform/url_launcher.h"
#include "support/event_wait.h"
#include "support/reply_hold.h"
#include "support/root_shot.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

TEST(SalesDeskRules, DatesOutcomesAndDialledNumbers)
{
    // The day is taken as written, without a shift to local time: 23:30 UTC on 31 December would
    // already be 1 January in India, yet it stays 31 Dec. Text that is no date is shown unchanged.
    for (const auto& [text, shown] : {std::pair{"2026-03-04", "4 Mar 2026"}, {"2026-12-31T23:30:00Z", "31 Dec 2026"},
                                      {"2026-12-31T23:30:00+05:30", "31 Dec 2026"}, {"2026-01-09T08:00:00", "9 Jan 2026"},
                                      {"next week", "next week"}})
        EXPECT_EQ(SalesManagerScreen::shortDate(QString::fromUtf8(text)), QString::fromUtf8(shown)) << text;
    // A code the desk does not know, such as "later", gets the same neutral label as "other".
    for (const auto& [code, label] : {std::pair{"no_answer", "No answer"}, {"not_interested", "Not interested"}, {"converted", "Converted"},
                                      {"other", "Noted"}, {"later", "Noted"}})
        EXPECT_EQ(SalesManagerScreen::outcomeLabel(QString::fromUtf8(code)), QString::fromUtf8(label)) << code;
    // Spaces are dropped first. A number with a leading plus, or one that already starts with the
    // country code, is then left alone; otherwise the code goes in front just as it is stored. So
    // 98765 with "91" gives 9198765, and with "+91" the plus comes along. No phone gives an empty
    // text.
    struct Dial {
        Json customer;
        const char* number;
    } dials[] = {
        {{{"phone", "+44 20 7946 0000"}, {"country_code", "91"}}, "+442079460000"},
        {{{"phone", "91 98765 43210"}, {"country_code", "91"}}, "919876543210"},
        {{{"phone", " 98765 43210 "}, {"country_code", "+91"}}, "+919876543210"},
        {{{"phone", "98765"}, {"country_code", "91"}}, "9198765"},
        {{{"phone", "98765"}}, "98765"},
        {{{"phone", "98786 11172"}, {"country_code", "NP"}}, "9878611172"}, // the country's letters are no prefix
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
    // The seam is static, so one left in place would swallow the launches of later tests, and its
    // lambda refers to a local of the test that set it.
    void TearDown() override
    {
        platform::UrlLauncher::setSeamForTesting({});
        OrgScreenTest::TearDown();
    }
    // Waits for isLoadingMore() as well, because a window taller than the first page goes on to
    // load the next by itself.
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
    // Each key restarts the wait, so the three edits end in one request that carries the full
    // text.
    QTest::keyClicks(desk->searchField(), QStringLiteral("abc"));
    EXPECT_TRUE(desk->searchTimer()->isActive());
    EXPECT_EQ(userCalls(), 0u) << "nothing before the pause";
    ASSERT_TRUE(waitUntil([&] { return userCalls() == 1 && !desk->isLoading(); }));
    EXPECT_EQ(backend.requestsTo(api("admin/users"))[0].param("search"), "abc");
    // A second request queued behind the first would go out within one more delay, so the test
    // waits slightly longer than that.
    testsupport::spin(SalesManagerScreen::kSearchDelayMs + 100);
    EXPECT_EQ(userCalls(), 1u) << "three edits, one request";

    backend.clearRequests();
    QTest::keyClick(desk->searchField(), Qt::Key_D);
    // QLineEdit gives no public access to its clear button, so the action is found by the object
    // name Qt itself assigns. Triggering it has the effect of a click on the button.
    for (QAction* a : desk->searchField()->findChildren<QAction*>())
        if (a->objectName() == QLatin1String("_q_qlineeditclearaction"))
            a->trigger();
    EXPECT_FALSE(desk->searchTimer()->isActive()) << "the pending wait is dropped";
    ASSERT_TRUE(waitUntil([&] { return userCalls() == 1 && !desk->isLoading(); }));
    // The single request must carry the empty text and not the "d" that was still waiting.
    EXPECT_EQ(backend.requestsTo(api("admin/users"))[0].param("search"), "");
}

TEST_F(SalesDeskTest, ATallWindowLoadsTheNextPageWithoutScrolling)
{
    // At this height the first page does not fill the column, so there is nothing to scroll and
    // the desk has to ask for more unprompted.
    openDesk(QSize(900, 4000));
    ASSERT_GT(desk->pages(), 1);
    ASSERT_TRUE(waitUntil([&] { return desk->page() >= 2 && !desk->isLoadingMore(); }));
    EXPECT_GT(desk->customers().size(), size_t(OrgDataSet::kUsersPerPage));
    EXPECT_EQ(backend.requestsTo(api("admin/users")).back().param("page"), std::to_string(desk->page()));
}

TEST_F(SalesDeskTest, AStalePageNeverJoinsTheNewLens)
{
    // Low enough for the list to need scrolling, so the next page is not asked for until the
    // scroll below.
    openDesk(QSize(900, 500));
    ASSERT_GT(desk->pages(), 1);
    // The next page of the old lens is answered once the new lens has loaded.
    auto late = std::make_shared<testsupport::ReplyHold>();
    // The delay applies to one request, the next page, so the load of the new lens that follows is
    // answered straight away.
    org->setFault("admin/users", {OrgDataSet::Fault::Kind::delay, 0, {}, 1, 200, [late] { late->waitForRelease(); }});
    // Reaching the end of the scroll bar is what asks for the next page.
    desk->findChild<CardColumn*>()->verticalScrollBar()->setValue(desk->findChild<CardColumn*>()->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return desk->isLoadingMore(); }));
    desk->pickLens(QStringLiteral("overdue"));
    ASSERT_TRUE(waitUntil([&] { return !desk->isLoading() && !desk->isLoadingMore(); }));
    late->release();
    // Every request has had its reply, the slow page of the old lens included. (At least as
    // many replies as requests: a page the previous case left in flight may land here too.)
    ASSERT_TRUE(waitUntil([&] {
        // The desk gives no sign when it drops a stale page, so the replies are counted in the log
        // instead.
        return size_t(logLines.filter(QStringLiteral("[API 200] {\"status\":true,\"users\"")).size()) >= userCalls();
    }));
    QApplication::processEvents();
    std::set<long long> overdue;
    for (const Json& u : org->matchingUsers({{"followup_state", "overdue"}}, "sales_manager", "NORTHSTAR"))
        overdue.insert(u.value("id", 0LL));
    // This looks for strangers and not for completeness: each customer held must belong to the new
    // lens, but not all of that lens need be loaded yet.
    for (const Json& c : desk->customers())
        EXPECT_TRUE(overdue.count(c.value("id", 0LL))) << "a customer of the old lens joined: " << c.value("id", 0LL);
}

TEST_F(SalesDeskTest, AFailedLoadShowsItsTextAndTryAgain)
{
    // Only the first load is refused, so the retry further down meets a working backend.
    org->setFault("admin/users", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}}, 1});
    openDesk();
    EXPECT_EQ(desk->errorText(), "Could not load your list");
    // No count is shown after a failure, since a zero would read as an empty list.
    EXPECT_EQ(desk->countText(), QString());
    desk->findChild<QPushButton*>(QStringLiteral("deskRetry"))->click();
    ASSERT_TRUE(waitUntil([&] { return !desk->isLoading() && desk->errorText().isEmpty(); }));
    EXPECT_FALSE(desk->customers().empty());
}

TEST_F(SalesDeskTest, CallDialsThroughTheLauncher)
{
    openDesk();
    QStringList opened;
    // Returning true reports the address as opened, and nothing is started outside the test.
    platform::UrlLauncher::setSeamForTesting([&opened](const QString& url) {
        opened << url;
        return true;
    });
    testsupport::run(desk->call(Json{{"phone", "98765 43210"}, {"country_code", "+91"}}));
    EXPECT_EQ(opened, QStringList({"tel:+919876543210"}));
    testsupport::run(desk->call(Json{{"email", "a@b.c"}}));
    // Still one, because a customer without a phone must not reach the launcher.
    EXPECT_EQ(opened.size(), 1);

    // Through the real launcher: a fake xdg-open first on PATH writes down what it is given.
    platform::UrlLauncher::setSeamForTesting({});
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("dialled.txt"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Appends one line per argument, so that several launches can write to the same file without
    // erasing each other.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\nexit 0\n").arg(record).toUtf8());
    script.close();
    // A newly written file is not executable, and the search along PATH would pass it over.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The old PATH stays behind the new folder, so other programs are still found.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    const Json customers[] = {
        {{"phone", "+44 20 7946 0000"}, {"country_code", "91"}}, // a leading "+" is dialled as it is
        {{"phone", "91 98765 43210"}, {"country_code", "91"}},   // the code already leads
        {{"phone", " 98765 43210 "}, {"country_code", "+91"}},   // the code goes in front
        {{"email", "no-phone@example.com"}},                     // nothing to dial
    };
    for (const Json& c : customers)
        testsupport::run(desk->call(c));
    // Three entries for four customers, as the one without a phone starts nothing.
    const QStringList expected{"tel:+442079460000", "tel:919876543210", "tel:+919876543210"};
    const auto dialled = [&record] {
        // The file does not exist before the first launch has written to it, so failing to open it
        // counts as nothing dialled yet.
        QFile f(record);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
    };
    const bool ran = waitUntil([&] { return dialled().size() >= expected.size(); }, 5000);
    // PATH is restored before the ASSERT, which would otherwise leave the test early and pass the
    // fake folder on to later ones.
    qputenv("PATH", path);
    ASSERT_TRUE(ran) << dialled().join(QLatin1Char(' ')).toStdString();
    // The launches run side by side; the order they finish in is theirs.
    QStringList got = dialled(), want = expected;
    got.sort();
    want.sort();
    EXPECT_EQ(got, want);
}

TEST_F(SalesDeskTest, CustomersWithoutAPhoneOrWithHandWrittenDatesKeepTheirCards)
{
    openDesk();
    struct Case {
        const char* what;
        // Customers are picked by what they lack or hold and not by id, so the cases do not depend
        // on the order of the data set.
        std::function<bool(const Json&)> pick;
        const char* label;
        // Left empty where the expected text is the customer's own email, which is known only once
        // the customer is found; the loop fills it in.
        QString shown;
    } cases[] = {
        {"no phone", [](const Json& u) { return !u.contains("phone") || u["phone"].is_null() || u["phone"] == ""; }, "customerContact", {}},
        {"dates as words", [](const Json& u) { return u.value("next_followup_at", "") == "after the holidays"; }, "customerHistory",
         QStringLiteral("🕘 ") + SalesManagerScreen::outcomeLabel(QStringLiteral("callback")) + QStringLiteral("  •  Next: after the holidays")},
    };
    const auto all = org->matchingUsers({}, "sales_manager", "NORTHSTAR");
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto it = std::find_if(all.begin(), all.end(), c.pick);
        ASSERT_NE(it, all.end()) << "the data set holds such a customer of the desk's edition";
        const std::string email = it->value("email", "");
        if (c.shown.isEmpty())
            c.shown = QString::fromStdString(email);
        desk->searchField()->setText(QString::fromStdString(email));
        // Loads at once instead of sitting out the search delay; the email as search text narrows
        // the desk to one card.
        AppErrorHooks::runGuarded(desk->load(true));
        ASSERT_TRUE(waitUntil([&] { return !desk->isLoading() && desk->customers().size() == 1; }));
        QLabel* line = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (line = desk->findChild<QLabel*>(QLatin1String(c.label))) && line->isVisible(); }));
        EXPECT_EQ(line->text(), c.shown);
    }
    testsupport::run(desk->call(Json{{"email", "no-phone@example.com"}}));
    ASSERT_TRUE(Notice::current(desk));
    EXPECT_EQ(Notice::current(desk)->text(), "This customer has no phone number");
}

TEST_F(SalesDeskTest, ShotsOnXvfbDesk)
{
    openDesk(QSize(1000, 800));
    // Gives the cards a moment to settle before the picture is taken.
    testsupport::spin(200);
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("sales_desk")));
}

} // namespace
