// The report status watcher: what it announces, what it remembers, and its stop.
#include <gtest/gtest.h>

#include <QPointer>
#include <QPushButton>

#include "app/widgets/report_status_watcher.h"
#include "app/widgets/action_notice.h"
#include "user_pages_fixture.h"

using namespace userpagestest;

namespace {

// Builds one entry of a faked report list. An empty title or uploader leaves its key out
// altogether, so the watcher meets the missing key and not an empty string.
Json report(int id, const std::string& status, int userId, const std::string& title = "",
            const std::string& uploader = "")
{
    Json r{{"id", id}, {"status", status}, {"user_id", userId}};
    if (!title.empty())
        r["title"] = title;
    if (!uploader.empty())
        r["uploader_name"] = uploader;
    return r;
}

// The watcher is one instance shared by the whole process, so it is reset before and after each
// test; otherwise its state would leak into the next one. Ticks are manual: a later check happens
// when a test calls tick(), which keeps the count of requests and notices predictable.
class Watcher : public UserPagesFixture {
protected:
    void SetUp() override
    {
        UserPagesFixture::SetUp();
        watcher().resetForTesting();
        watcher().setManualTicksForTesting(true);
        host = std::make_unique<QWidget>();
        host->resize(900, 600);
        host->show();
        // Notices are looked up on this widget by notice(), so it has to be attached and shown
        // before a test starts the watcher.
        AuthService::navigatorKey().attach(host.get(), [](const QString&) {});
        serve({}, {});
    }
    void TearDown() override
    {
        // The watcher is reset while the host still exists, and before the base fixture takes its
        // own parts down.
        watcher().resetForTesting();
        host.reset();
        UserPagesFixture::TearDown();
    }

    static ReportStatusWatcher& watcher() { return ReportStatusWatcher::instance(); }
    // Answers both lists in one call. An argument of {} arrives as a null Json and is sent as an
    // empty array, so the reply always has a list under its key.
    void serve(const Json& raw, const Json& news)
    {
        backend.on("GET", kRawListPath, FakeResponse::json({{"status", true}, {"reports", raw.is_null() ? Json::array() : raw}}));
        backend.on("GET", kUploadsPath, FakeResponse::json({{"status", true}, {"uploads", news.is_null() ? Json::array() : news}}));
    }
    // Signs in, starts the watcher and waits for its first check to end, so a later tick()
    // compares against a finished record. A failed ASSERT here ends this helper, not the calling
    // test.
    void startAs(const Json& user)
    {
        signIn(user);
        watcher().start();
        ASSERT_TRUE(waitUntil([] { return !watcher().isChecking(); }));
    }
    // Runs the check to its end, so the lines after a tick can look at the notice and the file
    // without waiting.
    void tick() { run(watcher().tickForTesting()); }
    ActionNotice* notice() const { return ActionNotice::current(host.get()); }
    // Reads the file itself and not the watcher's memory, so the expectations cover what was
    // really stored.
    Json seen() const { return AtomicJsonFile::readSync(ReportStatusWatcher::seenFile()); }

    std::unique_ptr<QWidget> host;
};

TEST_F(Watcher, AnAgencyHearsOfNewPendingReportsOfOthersOnly)
{
    serve(Json::array({report(5, "pending", 30, "Old", "Ravi")}), {});
    startAs(userWith("", "agency"));
    EXPECT_EQ(notice(), nullptr) << "the first check only records";
    // A key joins the list's prefix and the report id, and its value is the last status seen. The
    // owner is stored as text under "_user".
    EXPECT_EQ(seen(), Json({{"_user", "42"}, {"raw_5", "pending"}}));

    // The signed-in user is 42. Report 5 only changes its status, 7 is the agency's own and 0 has
    // no valid id, which leaves 6 as the one event. The exact text below, without a "(+n more)",
    // shows that the others were not counted.
    serve(Json::array({report(5, "approved", 30), report(6, "pending", 31, "Flood", "Meena"),
                       report(7, "pending", 42, "Mine"), report(0, "pending", 31)}),
          {});
    tick();
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->text(), QStringLiteral("New report from Meena"));
    EXPECT_FALSE(seen().contains("raw_0")) << "ids below 1 are neither announced nor stored";

    // The first notice has to be gone before the next tick, or the check for no notice would find
    // the old one.
    notice()->closeButton()->click();
    QApplication::processEvents();
    tick();
    EXPECT_EQ(notice(), nullptr) << "report 6 is known now";
}

TEST_F(Watcher, AReporterHearsOfReviewedOwnReportsAndThreeEventsMakeOneNotice)
{
    serve(Json::array({report(9, "pending", 42, "Flood News"), report(10, "pending", 42), report(11, "approved", 42)}),
          Json::array({report(3, "pending", 42)}));
    startAs(userWith("", "reporter"));
    EXPECT_EQ(notice(), nullptr);

    // Three changes count: 9 is approved, 10 is rejected and news report 3 is published. Report 11
    // goes from approved back to pending, which is no review, so the notice says "+2 more" and not
    // "+3". Report 3 carries its owner as the text "42" and must still be taken as the user's own.
    serve(Json::array({report(9, "approved", 42, "Flood News"), report(10, "rejected", 42), report(11, "pending", 42)}),
          Json::array({{{"id", 3}, {"status", "published"}, {"user_id", "42"}, {"file_name", "clip.mp4"}}}));
    // Starts as true so that the false expected below can only come from the handler.
    bool viewedNews = true;
    int views = 0;
    watcher().setViewHandler([&](bool isNews) {
        viewedNews = isNews;
        ++views;
    });
    tick();
    ASSERT_TRUE(notice());
    EXPECT_EQ(notice()->text(), QStringLiteral("\"Flood News\" was approved (+2 more)"));
    notice()->actionButton()->click();
    EXPECT_EQ(views, 1);
    EXPECT_FALSE(viewedNews) << "the first event came from the raw reports";

    tick();
    EXPECT_EQ(ActionNotice::current(host.get()), nullptr) << "nothing changed since";
    // A single event gives the plain line, without the "more" part.
    EXPECT_EQ(ReportStatusWatcher::noticeLine({{QStringLiteral("Your report was rejected"), true}}),
              QStringLiteral("Your report was rejected"));
}

TEST_F(Watcher, ASignOutStopsItAndAnotherAccountStartsFromNothing)
{
    serve(Json::array({report(5, "pending", 30, "", "Ravi")}), {});
    startAs(userWith("", "agency"));
    watcher().start(); // a second start neither restarts nor checks again
    EXPECT_EQ(backend.requestsTo(kRawListPath).size(), 1u);

    // Nothing here stops the watcher directly; the sign-out alone has to do it.
    run(auth().logout());
    EXPECT_FALSE(watcher().isRunning());
    // Drops the requests made so far, so that any request found after the tick belongs to the
    // signed-out state.
    backend.clearRequests();
    tick();
    EXPECT_TRUE(backend.requestsTo(kRawListPath).empty()) << "no request after the sign-out";

    // The next account's first check is silent although the file lists none of its reports.
    Json other = userWith("", "agency");
    // A different id makes this another account to the watcher. The stored file still belongs to
    // user 42, and report 8 is not in it, yet it must not be announced.
    other["id"] = 77;
    serve(Json::array({report(5, "pending", 30, "", "Ravi"), report(8, "pending", 31, "", "Kiran")}), {});
    startAs(other);
    EXPECT_EQ(notice(), nullptr);
    EXPECT_EQ(seen()["_user"], "77");

    Json plain = userWith("", "user");
    plain["id"] = 78;
    run(auth().logout());
    backend.clearRequests();
    startAs(plain);
    EXPECT_FALSE(watcher().isRunning()) << "only agencies and reporters are watched";
    EXPECT_TRUE(backend.requestsTo(kRawListPath).empty());
}

TEST_F(Watcher, AFailedListKeepsItsKeysAndTheOtherListStillCounts)
{
    serve(Json::array({report(5, "pending", 30, "", "Ravi")}), Json::array({report(2, "pending", 31, "", "Ravi")}));
    startAs(userWith("", "agency"));
    // A list can fail in two ways: a reply that says status false, and an HTTP 500. Both must
    // leave the stored keys of that list alone.
    for (const FakeResponse& failing :
         {FakeResponse::json({{"status", false}}), FakeResponse::json({{"message", "down"}}, 500)}) {
        serve(Json(), Json::array({report(2, "pending", 31, "", "Ravi"), report(3, "pending", 32, "", "Mira")}));
        // Set after serve(), because serve() has just put a good reply on the same path and this
        // one has to replace it.
        backend.on("GET", kRawListPath, failing);
        tick();
        EXPECT_EQ(seen(), Json({{"_user", "42"}, {"news_2", "pending"}, {"news_3", "pending"}, {"raw_5", "pending"}}))
            << "the failed list keeps its earlier keys";
        ASSERT_TRUE(notice()) << "the other list still counts";
        EXPECT_EQ(notice()->text(), QStringLiteral("New report from Mira"));
        // A QPointer turns null when the notice is deleted, so the comparison below cannot match a
        // dead address by chance.
        const QPointer<ActionNotice> shown = notice();

        // The raw list answers again with report 5 unchanged. Had the failure dropped raw_5, the
        // report would look new now and bring up another notice.
        serve(Json::array({report(5, "pending", 30, "", "Ravi")}), Json::array({report(2, "pending", 31, "", "Ravi")}));
        tick();
        EXPECT_TRUE(shown && notice() == shown) << "the raw report is not new again";
    }
}

} // namespace
