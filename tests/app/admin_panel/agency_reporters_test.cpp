// The reporters of an agency with their device locks, in both variants of the page: the
// administrators' cards with a reset per locked device and "Reset both", the
// distributor's searchable rows with one reset of every device; the confirmation texts,
// the platform each reset sends, reloads after an accepted reset, and quiet loads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "app/screens/agency_reporters_screen.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "org_screen_test.h"
#include "support/event_wait.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

// Each call of open() builds a new navigator and page, so one test can go through both variants or
// start again with fresh counts. The helpers read from the page opened last.
class AgencyReportersTest : public OrgScreenTest {
protected:
    void TearDown() override
    {
        // The page goes before the base class takes down its part.
        nav.reset();
        OrgScreenTest::TearDown();
    }
    // Signs in first, because the page asks for its reporters as that role. The subAgency argument
    // matters only for the distributor; the administrators' page is fixed to agency 5001.
    AgencyReportersScreen* open(bool distributor, Json subAgency = Json{{"id", 3101}, {"name", "Abc News"}})
    {
        signIn(distributor ? "agency" : "admin");
        // Replaces the navigator of an earlier open(); pointers to widgets of the former page must
        // not be used after this.
        nav = std::make_unique<Navigator>();
        nav->resize(900, 760);
        nav->show();
        page = distributor ? AgencyReportersScreen::forSubAgency(subAgency) : new AgencyReportersScreen(5001, QStringLiteral("Northline Media"));
        nav->push(page);
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        // Drops the first load from the log, so a later count of one means exactly one reload and
        // zero means none.
        backend.clearRequests();
        return page;
    }
    QString textIn(qint64 id, const char* container, const char* name) const
    {
        QWidget* row = page->rowOf(id);
        // The container narrows the search to one device line, because both lines of a row use the
        // same object names such as devicePill. With a null container the whole row is searched.
        QWidget* box = row && container ? row->findChild<QWidget*>(QLatin1String(container)) : row;
        auto* label = box ? box->findChild<QLabel*>(QLatin1String(name)) : nullptr;
        return label ? label->text() : QStringLiteral("<none>");
    }
    // The reset button of a row: in a device line, "Reset both", or the row's one.
    QPushButton* button(qint64 id, const char* container, const char* name) const
    {
        QWidget* row = page->rowOf(id);
        QWidget* box = row && container ? row->findChild<QWidget*>(QLatin1String(container)) : row;
        // Null when the button is not there, which the tests use to check that it is not offered.
        return box ? box->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    }
    bool noticeIs(const QString& text, bool error) const
    {
        // False while no notice is up, so it can be polled with waitUntil(). The error flag has to
        // match as well, not only the text.
        Notice* n = Notice::current(page);
        return n && n->text() == text && n->isError() == error;
    }

    std::unique_ptr<Navigator> nav;
    AgencyReportersScreen* page = nullptr;
};

TEST_F(AgencyReportersTest, LinesLabelsAndButtonsFollowTheLocksInBothVariants)
{
    struct Case {
        qint64 id;
        QString mobile, pc; // pills on the administrators' page
        bool mobileReset, pcReset, both;
        QString disabled;
    };
    open(false);
    EXPECT_EQ(page->title(), "Northline Media");
    // "Reset both" is offered as soon as one device is locked: 9501 has only a PC and 9504 only a
    // phone, yet both have it, and 9503 with nothing locked has none. Status 0 and status 2 both
    // read "Disabled".
    const Case admin[] = {
        {9501, "Free", "Locked", false, true, true, "<none>"},      // only a PC
        {9502, "Locked", "Locked", true, true, true, "Disabled"},   // status 0
        {9503, "Free", "Free", false, false, false, "<none>"},      // nothing, no status
        {9504, "Locked", "Free", true, false, true, "Disabled"},    // status 2
    };
    for (const Case& c : admin) {
        EXPECT_EQ(textIn(c.id, "deviceMobile", "devicePill"), c.mobile) << c.id;
        EXPECT_EQ(textIn(c.id, "devicePC", "devicePill"), c.pc) << c.id;
        EXPECT_EQ(button(c.id, "deviceMobile", "resetDevice") != nullptr, c.mobileReset) << c.id;
        EXPECT_EQ(button(c.id, "devicePC", "resetDevice") != nullptr, c.pcReset) << c.id;
        EXPECT_EQ(button(c.id, nullptr, "resetBoth") != nullptr, c.both) << c.id;
        EXPECT_EQ(textIn(c.id, nullptr, "reporterDisabled"), c.disabled) << c.id;
    }

    open(true);
    EXPECT_EQ(page->title(), "Abc News · Users");
    // The devices are listed phone first, and only the locked ones are named; with none locked the
    // line says so instead of ending empty.
    const std::pair<qint64, QString> rows[] = {
        {9101, "ID: asha.r  ·  Device locked: Phone, PC"},
        {9102, "ID: dev.m  ·  No device locked"},
        {9103, "ID: ishaan  ·  Device locked: Phone"},
    };
    for (const auto& [id, line] : rows) {
        EXPECT_EQ(textIn(id, nullptr, "reporterDevices"), line) << id;
        EXPECT_TRUE(button(id, nullptr, "resetDevice")) << "offered also with nothing locked: " << id;
        EXPECT_EQ(textIn(id, nullptr, "reporterDisabled"), "<none>") << "the distributor sees no status";
    }
    // Without a name the title falls back to "Agency". This page is never pushed, so the
    // unique_ptr owns it.
    std::unique_ptr<AgencyReportersScreen> unnamed(AgencyReportersScreen::forSubAgency(Json{{"id", 3103}}));
    EXPECT_EQ(unnamed->title(), "Agency · Users");
    // Lets a running load end before the page is deleted at the end of the test.
    EXPECT_TRUE(waitUntil([&] { return !unnamed->isLoading(); }));
}

TEST_F(AgencyReportersTest, EachResetConfirmsItsDeviceSendsItsPlatformAndReloads)
{
    struct Case {
        bool distributor;
        qint64 id;
        // The device line to search in, or null for a button that belongs to the whole row.
        const char* line;
        const char* name;
        QString confirmation;
        const char* call;
        std::string platform;
    };
    // The button decides the platform: the PC line sends "windows", the phone line "android",
    // "Reset both" and the distributor's single button "all". Each case uses another reporter,
    // because a reset stays in the data set for the cases after it.
    const Case cases[] = {
        {false, 9501, "devicePC", "resetDevice",
         QStringLiteral("Unlock \"ravi.n\" from their PC device? They will be able to log in on a new device."),
         "admin/reporter_reset_device", "windows"},
        {false, 9504, "deviceMobile", "resetDevice",
         QStringLiteral("Unlock \"lena.b\" from their mobile device? They will be able to log in on a new device."),
         "admin/reporter_reset_device", "android"},
        {false, 9502, nullptr, "resetBoth",
         QStringLiteral("Unlock \"tara.i\" from their all device? They will be able to log in on a new device."),
         "admin/reporter_reset_device", "all"},
        {true, 9101, nullptr, "resetDevice", QStringLiteral("\"asha.r\" will be able to log in on a new device."),
         "agency/sub_agency_reporter_reset_device", "all"},
    };
    for (const Case& c : cases) {
        open(c.distributor);
        QPushButton* b = button(c.id, c.line, c.name);
        ASSERT_TRUE(b) << c.id;
        b->click();
        // The click sends nothing yet, it only opens the question; the request depends on the
        // button pressed there.
        auto* ask = shownTop<QMessageBox>("resetDeviceDialog");
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->windowTitle(), "Reset device?");
        EXPECT_EQ(ask->informativeText(), c.confirmation);
        ask->findChild<QPushButton*>(QStringLiteral("resetConfirm"))->click();
        ASSERT_TRUE(waitUntil([&] { return noticeIs(QString::fromLatin1(c.distributor ? "Device unlocked" : "Done"), false); })) << c.id;
        EXPECT_EQ(lastBody(c.call), Json({{"reporter_id", c.id}, {"platform", c.platform}})) << c.id;
        // Waits for both conditions, since the count rises when the request goes out and the rows
        // are ready only when loading has ended.
        ASSERT_TRUE(waitUntil([&] { return !page->isLoading() && sent(c.distributor ? "agency/sub_agency_reporters" : "admin/agency_reporters") == 1; }))
            << "reloads after an accepted reset";
        // Looks at the data set itself, not at the page. Only the locks the platform covers are
        // checked: "windows" skips the Android flag and "android" the Windows one, while "all"
        // checks both. The default true makes a missing flag fail.
        for (const Json& r : org->agencyReporters(c.distributor ? 3101 : 5001))
            if (r.value("id", 0LL) == c.id) {
                if (c.platform != "android") {
                    EXPECT_FALSE(r.value("windows_bound", true)) << c.id;
                }
                if (c.platform != "windows") {
                    EXPECT_FALSE(r.value("android_bound", true)) << c.id;
                }
            }
    }
    // The last case left the distributor's page open, so the reloaded row must show that both
    // locks of 9101 are gone.
    EXPECT_EQ(textIn(9101, nullptr, "reporterDevices"), "ID: asha.r  ·  No device locked");
}

TEST_F(AgencyReportersTest, CancelSendsNothingAndARefusalShowsInRedWithoutReload)
{
    open(false);
    button(9501, "devicePC", "resetDevice")->click();
    shownTop<QMessageBox>("resetDeviceDialog")->findChild<QPushButton*>(QStringLiteral("resetCancel"))->click();
    // Runs the event loop for a moment, so that a request sent by mistake would have time to
    // arrive before the count is read.
    testsupport::spin(50);
    EXPECT_EQ(sent("admin/reporter_reset_device"), 0u);

    // This refusal has a message, and the page has to show that text rather than one of its own.
    org->setFault("admin/reporter_reset_device", {OrgDataSet::Fault::Kind::refuse, 0, Json{{"status", false}, {"message", "Device busy"}}, 1});
    button(9501, "devicePC", "resetDevice")->click();
    shownTop<QMessageBox>("resetDeviceDialog")->findChild<QPushButton*>(QStringLiteral("resetConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Device busy"), true); }));
    testsupport::spin(50);
    // The first load was cleared from the log by open(), so any entry here would be a reload after
    // the refusal.
    EXPECT_EQ(sent("admin/agency_reporters"), 0u);
}

// The question is the screen's child: closing the screen under it (a logout, the app's
// end) deletes both, and the answer that never comes sends nothing.
TEST_F(AgencyReportersTest, AScreenClosedUnderItsOpenQuestionGoesWithoutAFault)
{
    open(false);
    QPushButton* reset = button(9501, "devicePC", "resetDevice");
    ASSERT_TRUE(reset);
    // Sends real mouse events instead of calling click(), so the question opens out of normal
    // event delivery.
    QTest::mouseClick(reset, Qt::LeftButton);
    ASSERT_TRUE(shownTop<QMessageBox>("resetDeviceDialog"));
    // Destroys the page with its question still open. The reset and page pointers must not be used
    // after this.
    nav.reset();
    // Gives pending deletions and waiting work the chance to run, where a use of the deleted page
    // would come to light.
    testsupport::spin(50);
    EXPECT_EQ(sent("admin/reporter_reset_device"), 0u);
}

TEST_F(AgencyReportersTest, LoadsFailLoudlyForAdministratorsAndQuietlyForDistributors)
{
    // Set before open(), because it has to hit the page's very first load. It has no message,
    // hence the general "Failed to load".
    org->setFault("admin/agency_reporters", {OrgDataSet::Fault::Kind::refuse, 0, Json{{"status", false}}, 1});
    open(false);
    EXPECT_TRUE(noticeIs(QStringLiteral("Failed to load"), true));
    EXPECT_EQ(page->emptyLine(), "No users created yet.");
    // The fault served one call, so this load succeeds and fills the list that the next, dropped
    // one must leave alone.
    testsupport::run(page->load());
    org->setFault("admin/agency_reporters", {OrgDataSet::Fault::Kind::drop, 0, {}, 1});
    testsupport::run(page->load());
    EXPECT_EQ(page->reporters().size(), 4u) << "a failed reload keeps the list";
    // Asserted first, as the next line dereferences the notice.
    ASSERT_TRUE(Notice::current(page));
    EXPECT_TRUE(Notice::current(page)->isError());

    // A broken connection and a refusal with a message both have to stay silent here; the page
    // just looks empty, and with no rows to search the field is hidden.
    for (OrgDataSet::Fault::Kind kind : {OrgDataSet::Fault::Kind::drop, OrgDataSet::Fault::Kind::refuse}) {
        org->setFault("agency/sub_agency_reporters", {kind, 0, Json{{"status", false}, {"message", "no"}}, 1});
        open(true);
        EXPECT_EQ(page->emptyLine(), "No users yet.");
        EXPECT_EQ(Notice::current(page), nullptr) << "no message";
        EXPECT_FALSE(page->searchField()->isVisibleTo(page));
    }
}

TEST_F(AgencyReportersTest, DistributorSearchFiltersRows)
{
    open(true);
    struct Case {
        QString query;
        std::vector<qint64> ids;
        QString line;
    };
    // "  IS " is trimmed and matched without regard to case, so it finds ishaan. "a" also returns
    // 9102, whose login dev.m has no such letter, so the search covers more than the login. It
    // follows narrower queries and shows that rows come back.
    const Case cases[] = {
        {QStringLiteral("  IS "), {9103}, QString()},
        {QStringLiteral("dev.m"), {9102}, QString()},
        {QStringLiteral("a"), {9101, 9102, 9103}, QString()},
        {QStringLiteral("nobody"), {}, QStringLiteral("No users match your search.")},
    };
    for (const Case& c : cases) {
        page->searchField()->setText(c.query);
        std::vector<qint64> shown;
        // Asks for the ids in a fixed order, so the comparison tells which rows exist and not how
        // the page sorts them.
        for (qint64 id : {9101, 9102, 9103})
            if (page->rowOf(id))
                shown.push_back(id);
        EXPECT_EQ(shown, c.ids) << c.query.toStdString();
        EXPECT_EQ(page->emptyLine(), c.line) << c.query.toStdString();
    }
}

} // namespace
