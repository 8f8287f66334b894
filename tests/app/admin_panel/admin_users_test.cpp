/*
 * Exercises user administration from its record and search rules up to the live widgets, with a
 * fake backend answering the requests. A shared fixture starts that backend, puts a data set of
 * users behind it and replaces the save dialog and the URL launcher with test seams. A typical
 * test signs in with a role, opens the panel, acts on the page, waits for the load and then
 * compares the query sent or the widgets shown. Signing in has to come before opening, and waiting
 * before reading results. Injected faults and held replies make refused, dropped and late answers
 * repeatable.
 */
#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>

#include <csignal>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "fake_file_manager.h"
#include "support/private_session_bus.h"
#include "support/reading_contrast.h"
#include "app/screens/admin_panel/admin_panel_screen.h"
#include "app/screens/admin_panel/admin_user_record.h"
#include "app/screens/admin_panel/joined_range_dialog.h"
#include "app/screens/admin_panel/user_edit_dialog.h"
#include "app/screens/admin_panel/user_filters.h"
#include "app/screens/admin_panel/user_list_rules.h"
#include "app/screens/admin_panel/user_management_page.h"
#include "app/screens/admin_panel/users_export.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/utils/app_dirs.h"
#include "app/widgets/action_notice.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "platform/url_launcher.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/real_input.h"
#include "support/pictures_arrived.h"
#include "support/reply_hold.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/org_data_set.h"
#include "support/root_shot.h"
#include "support/run_task.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::OrgDataSet;
using testsupport::spin;
using testsupport::waitUntil;
using Fault = OrgDataSet::Fault;

// Fills the common fields in one expression; the less usual ones, such as httpStatus and
// beforeAnswer, are set on the returned value before it goes to setFault.
Fault fault(Fault::Kind kind, int delayMs = 0, Json reply = Json(), int times = -1)
{
    Fault f;
    f.kind = kind;
    f.delayMs = delayMs;
    f.reply = std::move(reply);
    f.times = times;
    return f;
}

// Used both to register replies and to look requests up, so the two agree on the path:
// "admin/users" becomes "/v19/index.php/admin/users".
std::string usersApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// The rows of the first sheet of a workbook, shared strings resolved.
std::vector<std::vector<QString>> readWorkbook(const QByteArray& bytes)
{
    // unzOpen takes a file name rather than bytes, so the workbook goes through a temporary file,
    // which is removed with its folder when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(bytes);
    // Closing flushes what QFile still buffers; unzOpen reads the file by name and could otherwise
    // find it cut short.
    out.close();
    unzFile zip = unzOpen(path.toLocal8Bit().constData());
    if (!zip)
        return {};
    // Reads one archive entry whole. An entry that is absent or cannot be opened gives empty data,
    // so the XML loops below find no elements and the caller gets too few rows instead of a crash.
    const auto entry = [zip](const char* name) {
        QByteArray data;
        if (unzLocateFile(zip, name, 0) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
            return data;
        char buffer[8192];
        int n = 0;
        // A result of 0 is the end of the entry and a negative one an error. Both end the loop,
        // and the bytes read up to then are kept.
        while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
            data.append(buffer, n);
        unzCloseCurrentFile(zip);
        return data;
    };
    // Filled in document order, because a cell refers to a shared string by its position in this
    // list.
    QStringList shared;
    QXmlStreamReader strings(entry("xl/sharedStrings.xml"));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("t"))
            shared << strings.readElementText();
    std::vector<std::vector<QString>> rows;
    QXmlStreamReader sheet(entry("xl/worksheets/sheet1.xml"));
    // Remembered from the c element, since the cell's value only arrives later, in the v element
    // nested in it.
    QString type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("row"))
            rows.emplace_back();
        else if (sheet.name() == QLatin1String("c"))
            type = sheet.attributes().value(QLatin1String("t")).toString();
        else if (sheet.name() == QLatin1String("v") && !rows.empty()) {
            const QString v = sheet.readElementText();
            // A cell of type s holds an index: with the shared strings "id" and "name", the value
            // 1 gives "name". Other cells keep their own text. A cell without a v element adds
            // nothing, so an index into a row counts values, not sheet columns.
            rows.back().push_back(type == QLatin1String("s") ? shared.value(v.toInt()) : v);
        }
    }
    unzClose(zip);
    return rows;
}

// Common ground for the widget tests: each test gets its own backend, data set and home, while the
// services and seams are shared by the whole process and have to be put back afterwards. The panel
// and page pointers are set by open() and must not be used once nav has been reset.
class UsersFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        // With 120 users and 20 to a page, the unfiltered list has 120 / 20 = 6 pages, a figure
        // several tests rely on.
        org = std::make_unique<OrgDataSet>(backend, 120);
        QDir().mkpath(AppDirs::files());
        // An empty result stands for a cancelled save dialog, so no test stops at a modal window.
        // The export then goes to the files folder created above; a test that wants a path of its
        // own sets another seam.
        UsersExport::setSaveDialogForTesting([](QWidget*, const QString&, const QString&) { return std::nullopt; });
        // An empty seam leaves the real range picker in place, which the picture test needs.
        JoinedRangeDialog::setSeamForTesting({});
        // The lambda holds this fixture's pointer, so it has to be removed in TearDown; left in
        // place, a later launch would write into a destroyed fixture.
        platform::UrlLauncher::setSeamForTesting([this](const QString& url) {
            launched << url;
            return true;
        });
    }

    void TearDown() override
    {
        // The window goes first, while the backend and the services it talks to are still up.
        // Queued events then get a turn before the seams and services are reset.
        nav.reset();
        QApplication::processEvents();
        UsersExport::setSaveDialogForTesting({});
        UsersExport::setBusAddressForTesting(QString());
        platform::UrlLauncher::setSeamForTesting({});
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Signs in through the real AuthService, against a canned reply that carries the role. The
    // reset drops an earlier sign-in, so one test can go through several roles. An ASSERT that
    // fails here only leaves this function; the calling test goes on.
    void signIn(const std::string& role, const std::string& edition = "")
    {
        AuthService::instance().resetForTesting();
        Json user = {{"id", 42}, {"name", "Asha Rao"}, {"email", "asha@example.com"}, {"user_type", "user"},
                     {"role", role}, {"country", "India"}};
        // Registered again at each sign-in, because the token and the user's role in the reply
        // depend on the arguments.
        backend.on("POST", usersApi("auth/login"),
                   FakeResponse::json({{"status", true}, {"token", org->tokenFor(role, edition)}, {"user", user}}));
        const Json reply = testsupport::run(AuthService::instance().login(QStringLiteral("asha@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
    }

    // Shows a new window and returns its users page with the first load finished and the request
    // log empty, so what a test reads from the log afterwards comes from its own actions.
    UserManagementPage* open(QSize size = QSize(1280, 800))
    {
        // The new window is built before the assignment destroys the old one. Tests that open
        // twice therefore reset nav themselves, so that the old panel is gone before the next
        // sign-in.
        nav = std::make_unique<Navigator>();
        nav->resize(size);
        panel = new AdminPanelScreen();
        nav->push(panel);
        nav->show();
        // switchTab takes a position in tabs(), while the users tab is known by its origIndex of
        // 1, so the position has to be searched for. A tab that is already selected is left alone.
        for (size_t i = 0; i < panel->tabs().size(); ++i)
            if (panel->tabs()[i].origIndex == 1 && int(i) != panel->selectedTab())
                panel->switchTab(int(i));
        page = panel->usersPage();
        EXPECT_TRUE(waitUntil([this] { return !page->usersLoading(); }));
        answered(); // the panel's other first loads are in before the requests are forgotten
        backend.clearRequests();
        return page;
    }

    // The query text of the last request to `call`.
    std::string lastQuery(const std::string& call) const
    {
        const auto all = backend.requestsTo(usersApi(call));
        // The marker keeps "no such request" apart from a request without a query, which gives an
        // empty text.
        if (all.empty())
            return "<none>";
        const std::string& target = all.back().target;
        const auto mark = target.find('?');
        // For a target ending in "admin/users?page=2" this gives "page=2".
        return mark == std::string::npos ? std::string() : target.substr(mark + 1);
    }

    // The loading flag alone is not enough: it can be down while an older reply is still on its
    // way. Waiting for the remaining replies as well means a late answer has had its chance to
    // disturb the list before the checks run.
    void waitLoaded()
    {
        ASSERT_TRUE(waitUntil([this] { return !page->usersLoading(); }));
        ASSERT_TRUE(answered());
    }

    // Whether every request sent so far has had its answer, and what the answers led to
    // (the rows, a kept offset put back) has run.
    static bool answered()
    {
        const bool done = waitUntil([] { return !testsupport::repliesRunning(); });
        // Runs after a timeout too; the result is already stored in done, so the caller still
        // learns that a reply was missing.
        testsupport::drawQueued();
        return done;
    }

    // Declared first, so it is in place before the other members are built and is destroyed after
    // them.
    testsupport::IsolatedHome home;
    FakeBackend backend;
    std::unique_ptr<OrgDataSet> org;
    std::unique_ptr<Navigator> nav;
    AdminPanelScreen* panel = nullptr;
    UserManagementPage* page = nullptr;
    // The URLs handed to the launcher seam, which reports success without starting a program. An
    // empty list proves that the launcher was not used.
    QStringList launched;
};

// ---- pure rules ----

TEST(AdminUserRecordRules, ReadersAndDerivedValues)
{
    // A fixed day, so the usage figures do not depend on the clock: units dated 2026-12-18 count,
    // those dated the day before give 0.
    const QDate today(2026, 12, 18);
    struct Case {
        const char* record;
        bool active;
        qint64 id;
        const char* edition;
        bool code;
        qint64 usedToday;
        const char* outcome;
    };
    // The rows vary the JSON type of each field. An id of 15 or "15" gives 15, but 12.5 gives 0. A
    // status of 1 or "1" is active, while true, "yes" and 2 are not. The code flag needs a real
    // true, so 1 does not set it. An edition key is upper-cased, an absent one means MASTER, and
    // the outcome no_answer is shown as NO ANSWER.
    const Case cases[] = {
        {R"({"id": 15, "status": 1, "reseller_key": "master", "has_op_code": true, "youtube_units_used": 500,
             "youtube_units_date": "2026-12-18 08:00:00", "last_followup_outcome": "no_answer"})",
         true, 15, "MASTER", true, 500, "NO ANSWER"},
        {R"({"id": "15", "status": "1", "has_op_code": 1, "youtube_units_used": 500, "youtube_units_date": "2026-12-17"})",
         true, 15, "MASTER", false, 0, ""},
        {R"({"id": 12.5, "status": true, "reseller_key": "NorthStar"})", false, 0, "NORTHSTAR", false, 0, ""},
        {R"({"id": null, "status": "yes"})", false, 0, "MASTER", false, 0, ""},
        {R"({"status": 2, "youtube_units_used": "70", "youtube_units_date": "2026-12-18"})", false, 0, "MASTER", false, 70, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        const Json r = Json::parse(c.record);
        EXPECT_EQ(AdminUserRecord::isActive(r), c.active);
        EXPECT_EQ(AdminUserRecord::userId(r), c.id);
        EXPECT_EQ(AdminUserRecord::editionKey(r), QString::fromUtf8(c.edition));
        EXPECT_EQ(AdminUserRecord::securityCodeSet(r), c.code);
        EXPECT_EQ(AdminUserRecord::usedToday(r, today), c.usedToday);
        EXPECT_EQ(AdminUserRecord::outcomeLabel(r), QString::fromUtf8(c.outcome));
    }
    // Self as JSON values: the text "15" is not the signed-in number 15.
    EXPECT_TRUE(AdminUserRecord::isSelf(Json{{"id", 15}}, Json{{"id", 15}}));
    EXPECT_FALSE(AdminUserRecord::isSelf(Json{{"id", "15"}}, Json{{"id", 15}}));
    // Two records without an id are not the same user, although the missing values would compare
    // equal.
    EXPECT_FALSE(AdminUserRecord::isSelf(Json::object(), Json::object()));
    // The foreign-edition lock is a sub-administrator's only.
    EXPECT_TRUE(AdminUserRecord::foreignEditionLock(Json{{"reseller_key", "NORTHSTAR"}}, QStringLiteral("sub_admin")));
    // The lower-case key still counts as MASTER, so the comparison does not depend on case.
    EXPECT_FALSE(AdminUserRecord::foreignEditionLock(Json{{"reseller_key", "master"}}, QStringLiteral("sub_admin")));
    EXPECT_FALSE(AdminUserRecord::foreignEditionLock(Json{{"reseller_key", "NORTHSTAR"}}, QStringLiteral("admin")));
    EXPECT_EQ(AdminUserRecord::role(Json::object()), QStringLiteral("user"));

    // Date-times through the toolkit's ISO reader: blank or T, zones, fractions.
    struct At {
        const char* text;
        bool valid;
        const char* utc;
    };
    // The expected times are in UTC: 10:00 at +05:30 is 10:00 less 5:30, so 04:30. A fraction is
    // accepted but does not show, since Qt::ISODate prints whole seconds. The unpadded 2024-3-5 is
    // refused.
    const At times[] = {
        {"2024-03-05T10:00:00Z", true, "2024-03-05T10:00:00Z"},
        {"2024-03-05T10:00:00+05:30", true, "2024-03-05T04:30:00Z"},
        {"2024-03-05T10:00:00.123456Z", true, "2024-03-05T10:00:00Z"},
        {"2024-3-5", false, ""},
        {"not a date", false, ""},
    };
    for (const At& t : times) {
        SCOPED_TRACE(t.text);
        const auto at = AdminUserRecord::dateTime(Json{{"at", t.text}}, "at");
        // An ASSERT, because the line below dereferences the optional and must not run when it is
        // unexpectedly empty.
        ASSERT_EQ(at.has_value(), t.valid);
        if (t.valid) {
            EXPECT_EQ(at->toUTC().toString(Qt::ISODate), QString::fromUtf8(t.utc));
        }
    }
    // A text without a zone is taken as local time. The clock time is compared here instead of
    // UTC, which would differ with the zone of the machine running the test.
    const auto local = AdminUserRecord::dateTime(Json{{"at", "2024-03-05 10:00:00"}}, "at");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local->time(), QTime(10, 0));
}

TEST(UserListRulesTable, SearchCleaningNamesAndTotals)
{
    // A phone-like entry is cut to its digits: "+91 98765 43210" has twelve once cleaned, starts
    // with 91 and ends as 9876543210. A lone sign leaves nothing. Anything else stays text, with
    // runs of blanks folded into one and the blanks around an @ removed. In "abc 1234" the blank
    // counts as a phone character, so the share is 5 of 8, or 0.625.
    const std::pair<const char*, const char*> cases[] = {
        {"  ", ""},
        {"12-34 (56)", "123456"},
        {"+91 98765 43210", "9876543210"},
        {"919876543210", "9876543210"},   // twelve starting with 91 lose it
        {"91987654321", "91987654321"},   // eleven keep it
        {"+44 20 7946", "44207946"},
        {"+", ""},
        {"-", ""},
        {"(", ""},
        {"Asha    Rao", "Asha Rao"},
        {"asha @ example.com ", "asha@example.com"},
        {"abc 1234", "abc 1234"},         // share 0.625: text
        {"١٢٣٤٥٦", "١٢٣٤٥٦"},             // other scripts' digits are not phone characters
        {"😀😀1234567", "😀😀1234567"},   // 7 of 9 code points over 11 UTF-16 units: text
    };
    for (const auto& [raw, cleaned] : cases)
        EXPECT_EQ(UserListRules::sanitizeSearchInput(QString::fromUtf8(raw)), QString::fromUtf8(cleaned)) << raw;

    // The short form is day first, without padding or year. The file name pads its parts, so 7
    // March at 9:05 gives 20260307_0905 and the names sort by time.
    EXPECT_EQ(UserListRules::fmtShort(QDate(2026, 3, 7)), QStringLiteral("7/3"));
    EXPECT_EQ(UserListRules::exportFileName(QDateTime(QDate(2026, 3, 7), QTime(9, 5))),
              QStringLiteral("users_all_20260307_0905.xlsx"));

    // A fraction is truncated, digits sent as text are accepted, and a total that cannot be read
    // or is absent counts as 0.
    const std::pair<const char*, qint64> totals[] = {{R"({"total": 12.9})", 12}, {R"({"total": "37"})", 37},
                                                     {R"({"total": "many"})", 0}, {R"({})", 0}};
    for (const auto& [reply, total] : totals)
        EXPECT_EQ(UserManagementPage::totalOf(Json::parse(reply)), total) << reply;

    // With no edition chosen the scope is MASTER, and the role admin widens it to ALL. An edition
    // picked by hand wins over both, as the last step shows with NORTHSTAR and the role admin
    // together.
    UserFilters f;
    EXPECT_EQ(f.scopeForQuery(), QStringLiteral("MASTER"));
    f.role = QStringLiteral("admin");
    EXPECT_EQ(f.scopeForQuery(), QStringLiteral("ALL"));
    f.role = QStringLiteral("user");
    EXPECT_EQ(f.scopeForQuery(), QStringLiteral("MASTER"));
    f.resellerFilter = QStringLiteral("NORTHSTAR");
    f.role = QStringLiteral("admin");
    EXPECT_EQ(f.scopeForQuery(), QStringLiteral("NORTHSTAR"));
    // A range counts twice; edition and version never.
    UserFilters n;
    n.appVersion = QStringLiteral("2.4.0");
    n.resellerFilter = QStringLiteral("ALL");
    EXPECT_EQ(n.activeCount(), 0);
    n.joined = QStringLiteral("range");
    n.joinedRange = std::pair{QDate(2026, 1, 1), QDate(2026, 1, 9)};
    EXPECT_EQ(n.activeCount(), 2);
}

// ---- the list against the data set ----

class AdminUsersList : public UsersFixture {};

TEST_F(AdminUsersList, EachFilterAndRoleSendsItsExactQuery)
{
    // One sign-in with one action. The query is compared as a whole text, so the order of the
    // parameters and their encoding are part of the check, and so is the absence of any further
    // parameter.
    struct Row {
        std::string role;
        std::function<void(UserManagementPage*)> act;
        std::string query;
    };
    // Each expected query starts at page 1, because a changed filter makes the old page number
    // meaningless. Choosing the role admin also turns the scope from MASTER to ALL.
    const std::vector<Row> rows = {
        {"admin", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Follow-Up"), QStringLiteral("none")); },
         "page=1&followup_state=none&reseller_filter=MASTER"},
        {"admin", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Outcome"), QStringLiteral("no_answer")); },
         "page=1&followup_outcome=no_answer&reseller_filter=MASTER"},
        {"admin", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Role"), QStringLiteral("admin")); },
         "page=1&reseller_filter=ALL&role=admin"},
        {"admin", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Role"), QStringLiteral("user")); },
         "page=1&reseller_filter=MASTER&role=user"},
        {"admin", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Joined"), QStringLiteral("last_7")); },
         "page=1&reseller_filter=MASTER&joined=last_7"},
        {"admin", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Language"), QStringLiteral("Persian (Farsi)")); },
         "page=1&reseller_filter=MASTER&language=Persian+%28Farsi%29"},
        {"admin",
         [](UserManagementPage* p) {
             p->searchField()->setText(QStringLiteral("a+b@x.com"));
             p->submitSearch();
         },
         "page=1&search=a%2Bb%40x.com&reseller_filter=MASTER"},
        {"admin",
         [](UserManagementPage* p) {
             JoinedRangeDialog::setSeamForTesting([](QDate, QDate, JoinedRangeDialog::Range) {
                 return std::optional(JoinedRangeDialog::Range{QDate(2026, 2, 1), QDate(2026, 2, 28)});
             });
             testsupport::run(p->pickJoinedRange());
         },
         "page=1&reseller_filter=MASTER&joined=range&joined_from=2026-02-01&joined_to=2026-02-28"},
        {"admin", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Version"), QStringLiteral("2.5.1")); },
         "page=1&reseller_filter=MASTER&app_version=2.5.1"},
        // The role goes only from administrators; the scope only from staff.
        {"sub_admin",
         [](UserManagementPage* p) {
             // Written straight into the filters, so that the load comes from the country choice.
             // The role is missing from the query, yet it still widens the scope to ALL.
             p->filters().role = QStringLiteral("admin");
             p->chooseFilter(QStringLiteral("Country"), QStringLiteral("India"));
         },
         "page=1&reseller_filter=ALL&country=India"},
        {"reseller", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Profession"), QStringLiteral("Editor")); },
         "page=1&profession=Editor"},
        {"sales_manager", [](UserManagementPage* p) { p->chooseFilter(QStringLiteral("Follow-Up"), QStringLiteral("overdue")); },
         "page=1&followup_state=overdue"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role + " " + row.query);
        signIn(row.role);
        open();
        row.act(page);
        waitLoaded();
        EXPECT_EQ(lastQuery("admin/users"), row.query);
        // The window is closed before the next row signs in, so that no panel of the old role is
        // left while the services are reset.
        nav.reset();
        JoinedRangeDialog::setSeamForTesting({});
    }
}

TEST_F(AdminUsersList, PagesTotalsCountsScopesAndStaleReplies)
{
    signIn("admin");
    open();
    // The start: MASTER's first page of 20.
    const size_t master = org->matchingUsers({{"reseller_filter", "MASTER"}}, "admin", "MASTER").size();
    EXPECT_EQ(page->total(), qint64(master));
    EXPECT_EQ(int(page->users().size()), std::min<int>(20, int(master)));
    EXPECT_EQ(int(page->rows().size()), int(page->users().size()));

    page->chooseFilter(QStringLiteral("Reseller"), QStringLiteral("ALL"));
    waitLoaded();
    EXPECT_EQ(page->total(), 120);
    EXPECT_EQ(page->pages(), 6);
    ASSERT_TRUE(page->prevButton() && page->nextButton());
    EXPECT_FALSE(page->prevButton()->isEnabled());
    EXPECT_EQ(page->pageLabel()->text(), QStringLiteral("1 / 6"));
    // The edition count chips, for administrators on ALL, add up to the total.
    const QStringList chips = page->countChipLabels();
    ASSERT_EQ(chips.size(), 3);
    EXPECT_TRUE(chips.join(QLatin1Char('|')).contains(QStringLiteral("Tarnwick")));
    page->nextButton()->click();
    waitLoaded();
    EXPECT_EQ(page->page(), 2);
    EXPECT_EQ(lastQuery("admin/users"), "page=2&reseller_filter=ALL");
    // F5 reloads the page shown.
    backend.clearRequests();
    nav->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav.get()));
    // Through the window, as the window system delivers keys (that is where shortcuts
    // match), with the focus anywhere in the tab.
    page->searchField()->setFocus();
    QTest::keyClick(nav->windowHandle(), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([this] { return !backend.requestsTo(usersApi("admin/users")).empty(); }));
    waitLoaded();
    EXPECT_EQ(lastQuery("admin/users"), "page=2&reseller_filter=ALL");

    // A slow reply of the old filter never fills the list under the new chips.
    // The old filter's reply is answered once the new one has loaded.
    auto held = std::make_shared<testsupport::ReplyHold>();
    // The last argument limits the fault to one request. The old filter's load uses it up, and the
    // load of the new filter is answered normally while the first is still held.
    Fault slow = fault(Fault::Kind::delay, 0, Json(), 1);
    slow.beforeAnswer = [held] { held->waitForRelease(); };
    org->setFault("admin/users", slow);
    // The log already holds requests to this call, so the test waits for the count to grow. Only
    // then has the old load reached the backend and taken the fault, and the filter may change.
    const size_t asked = backend.requestsTo(usersApi("admin/users")).size();
    auto old = page->loadUsers(1);
    ASSERT_TRUE(waitUntil([&] { return backend.requestsTo(usersApi("admin/users")).size() > asked; }));
    page->chooseFilter(QStringLiteral("Reseller"), QStringLiteral("RIVERSIDE"));
    // Not waitLoaded(): that also waits for all outstanding replies, and the held one cannot come
    // before release() below.
    ASSERT_TRUE(waitUntil([this] { return !page->usersLoading(); }));
    held->release();
    waitLoaded();
    const qint64 riverside = qint64(org->matchingUsers({{"reseller_filter", "RIVERSIDE"}}, "admin", "MASTER").size());
    // The old load is run to its end before the list is checked, so nothing of it can still arrive
    // after the checks.
    testsupport::run(std::move(old));
    EXPECT_EQ(page->total(), riverside);
    for (const Json& u : page->users())
        EXPECT_EQ(u.value("reseller_key", ""), "RIVERSIDE");
    EXPECT_FALSE(page->usersLoading());
    EXPECT_TRUE(page->countChipLabels().isEmpty()) << "no count chips off ALL";

    // A refusal keeps what was shown; a reply without countries keeps the options.
    const QStringList countries = page->countries();
    org->setFault("admin/users", fault(Fault::Kind::refuse));
    page->chooseFilter(QStringLiteral("Outcome"), QStringLiteral("busy"));
    waitLoaded();
    // The refused load asked for another outcome, yet the total is still the one of the RIVERSIDE
    // list.
    EXPECT_EQ(page->total(), riverside);
    // The fraction goes through the page's own reading of the total and shows as 12. The empty
    // label depends on the empty list of users, not on the total, and 12 users fit on one page.
    org->setFault("admin/users", fault(Fault::Kind::answer, 0, Json{{"status", true}, {"users", Json::array()}, {"total", 12.9}}));
    page->resetAllFilters();
    waitLoaded();
    EXPECT_EQ(page->total(), 12);
    EXPECT_EQ(page->countries(), countries);
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_EQ(page->pages(), 1);
    EXPECT_EQ(page->prevButton(), nullptr) << "one page: no switcher";
    org->clearFaults();

    // A reseller sees its own edition only; a sales manager its edition's customers.
    nav.reset();
    signIn("reseller", "NORTHSTAR");
    open();
    for (const Json& u : page->users())
        EXPECT_EQ(u.value("reseller_key", ""), "NORTHSTAR");
    EXPECT_FALSE(page->chipTitles().contains(QStringLiteral("Reseller")));
    EXPECT_FALSE(page->chipTitles().contains(QStringLiteral("Role")));
    nav.reset();
    signIn("sales_manager", "NORTHSTAR");
    open();
    for (const Json& u : page->users()) {
        EXPECT_EQ(u.value("reseller_key", ""), "NORTHSTAR");
        EXPECT_EQ(u.value("role", ""), "user");
    }
    // For this role the buttons are not built at all, so the accessors return null rather than a
    // disabled button.
    EXPECT_EQ(page->exportButton(), nullptr);
    EXPECT_EQ(page->addButton(), nullptr);
}

TEST_F(AdminUsersList, SearchFieldFiltersBarAndKeptScroll)
{
    signIn("admin");
    open();
    page->chooseFilter(QStringLiteral("Reseller"), QStringLiteral("ALL"));
    waitLoaded();
    backend.clearRequests();
    // Typing cleans and loads nothing; Enter loads; emptying undoes at once.
    QLineEdit* field = page->searchField();
    field->setText(QStringLiteral("+"));
    // QLineEdit emits textEdited for typing but not for setText, so the test emits the signal
    // itself to reach the page's cleaning step.
    emit field->textEdited(field->text());
    EXPECT_EQ(field->text(), QString());
    field->setText(QStringLiteral("Asha"));
    emit field->textEdited(field->text());
    // A request that must not come cannot be waited for. The pause gives a mistaken delayed search
    // time to be sent before the log is checked.
    spin(150);
    EXPECT_EQ(backend.requestsTo(usersApi("admin/users")).size(), 0u);
    emit field->returnPressed();
    waitLoaded();
    EXPECT_EQ(page->searchQuery(), QStringLiteral("Asha"));
    for (const Json& u : page->users())
        EXPECT_NE(u.value("name", "").find("Asha"), std::string::npos);
    field->setText(QString());
    emit field->textEdited(QString());
    waitLoaded();
    EXPECT_EQ(lastQuery("admin/users"), "page=1&reseller_filter=ALL");
    // Clearing a never-applied text loads nothing.
    backend.clearRequests();
    field->setText(QStringLiteral("Ravi"));
    page->clearSearch();
    spin(100);
    EXPECT_EQ(backend.requestsTo(usersApi("admin/users")).size(), 0u);

    // Chips: "Not Contacted" marks its entry, a range counts two, Reset keeps the edition.
    QMenu* menu = page->openFilterMenu(QStringLiteral("Follow-Up"));
    ASSERT_TRUE(menu);
    QAction* notContacted = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("Not Contacted"))
            notContacted = a;
    ASSERT_TRUE(notContacted);
    // The entry is triggered directly, which applies the filter but does not close the menu as a
    // mouse click would; hence the close() that follows.
    notContacted->trigger();
    menu->close();
    waitLoaded();
    EXPECT_EQ(page->chipLabel(QStringLiteral("Follow-Up")), QStringLiteral("Not Contacted"));
    menu = page->openFilterMenu(QStringLiteral("Follow-Up"));
    for (QAction* a : menu->actions())
        EXPECT_EQ(a->isChecked(), a->text() == QStringLiteral("Not Contacted")) << a->text().toStdString();
    {
        // The entry in force reads bold in the primary colour with its check mark at the
        // row's right end; a click on it closes the menu and asks page 1 again.
        QPointer<QMenu> open = menu;
        spin(80);
        QWidget* chosen = menu->findChild<QWidget*>(QStringLiteral("chosenEntry"));
        ASSERT_TRUE(chosen);
        auto* text = chosen->findChild<QLabel*>(QStringLiteral("chosenEntryText"));
        auto* check = chosen->findChild<QLabel*>(QStringLiteral("chosenEntryCheck"));
        ASSERT_TRUE(text && check);
        EXPECT_EQ(text->text(), QStringLiteral("Not Contacted"));
        EXPECT_TRUE(text->font().bold() || text->fontInfo().bold());
        // The left edge of the check mark has to lie beyond two thirds of the menu's width: in a
        // menu 300 wide, past 200.
        EXPECT_GT(check->mapTo(menu, QPoint(0, 0)).x(), menu->width() * 2 / 3);
        const QColor primary = AppTheme::current().colors.primary;
        const QImage ink = text->grab().toImage();
        int inPrimary = 0;
        for (int y = 0; y < ink.height(); ++y)
            for (int x = 0; x < ink.width(); ++x) {
                const QColor c = ink.pixelColor(x, y);
                // Adds one when the three channel differences sum to less than 60, so slightly
                // blended glyph edges still count. Differences of 20, 20 and 19 make 59 and pass;
                // 20, 20 and 20 do not.
                inPrimary += std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) + std::abs(c.blue() - primary.blue()) < 60;
            }
        EXPECT_GT(inPrimary, 15) << "the chosen entry's text in " << primary.name().toStdString();
        backend.clearRequests();
        testsupport::clickOn(chosen);
        waitLoaded();
        EXPECT_TRUE(!open || !open->isVisible());
        // Choosing the entry already in force keeps it; it does not switch the filter off.
        EXPECT_NE(lastQuery("admin/users").find("followup_state=none"), std::string::npos) << lastQuery("admin/users");
        if (open)
            open->close();
    }
    // The seam also checks the limits offered to the picker: from 1 January five years back until
    // today. The range it returns is fixed, so the chip's text below is known.
    JoinedRangeDialog::setSeamForTesting([](QDate first, QDate last, JoinedRangeDialog::Range) {
        EXPECT_EQ(first, QDate(QDate::currentDate().year() - 5, 1, 1));
        EXPECT_EQ(last, QDate::currentDate());
        return std::optional(JoinedRangeDialog::Range{QDate(2026, 3, 1), QDate(2026, 3, 9)});
    });
    testsupport::run(page->pickJoinedRange());
    waitLoaded();
    EXPECT_EQ(page->chipLabel(QStringLiteral("Joined")), QStringLiteral("1/3 → 9/3"));
    nav->resize(560, 800);
    ASSERT_TRUE(waitUntil([this] { return page->compact(); }));
    ASSERT_TRUE(page->filterToggle());
    // One for Not Contacted and two for the date range make three; the edition ALL is not counted.
    EXPECT_EQ(page->filterToggle()->text(), QStringLiteral("Filters (3)"));
    EXPECT_TRUE(page->resetIconButton());
    EXPECT_TRUE(page->addIconButton() && page->exportIconButton());
    page->chooseFilter(QStringLiteral("Joined"), QStringLiteral("today"));
    waitLoaded();
    EXPECT_FALSE(page->filters().joinedRange) << "a preset drops the range";
    page->resetAllFilters();
    waitLoaded();
    EXPECT_EQ(page->filters().resellerFilter, QStringLiteral("ALL"));
    EXPECT_EQ(page->filterToggle()->text(), QStringLiteral("Filters"));
    page->chooseFilter(QStringLiteral("Version"), QStringLiteral("2.4.0"));
    waitLoaded();
    EXPECT_EQ(page->filterToggle()->text(), QStringLiteral("Filters")) << "the version is not counted";
    // The icon exists only while the count is above zero. A version alone leaves the count at
    // zero, so the accessor returns null.
    EXPECT_EQ(page->resetIconButton(), nullptr);
    page->resetAllFilters();
    waitLoaded();
    // A low window makes the list much taller than its view, so there is enough to scroll for the
    // checks below.
    nav->resize(1280, 480);
    spin(50);

    // Back to top after 400 px, and a kept offset clamped to a shorter page.
    QScrollBar* bar = page->listArea()->verticalScrollBar();
    // A scroll bar clamps its value to the maximum, so in a shorter list the value 401 could not
    // be reached and the limit could not be tested on both sides.
    ASSERT_GT(bar->maximum(), 401);
    bar->setValue(400);
    EXPECT_FALSE(page->showBackToTop());
    bar->setValue(401);
    EXPECT_TRUE(page->showBackToTop());
    EXPECT_TRUE(page->backToTopButton()->isVisible());
    bar->setValue(bar->maximum());
    const int far = bar->value();
    // Only five users, while the total and the page count still describe the full list. What
    // changes for the page is the height of its rows.
    Json shorter = {{"status", true}, {"users", Json::array()}, {"page", 1}, {"pages", 6}, {"total", 120}};
    for (int i = 0; i < 5; ++i)
        shorter["users"].push_back(org->users()[size_t(i)]);
    org->setFault("admin/users", fault(Fault::Kind::answer, 0, shorter));
    // The second argument asks for the scroll offset to be kept. The bar stood at its old maximum,
    // which the five rows cannot reach, so it has to end at the new one.
    testsupport::run(page->loadUsers(1, true));
    spin(100);
    EXPECT_EQ(int(page->rows().size()), 5);
    EXPECT_LT(bar->value(), far);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(page->usersLoading());
    page->backToTopButton()->click();
    // The way back to the top need not be finished when click() returns, so the bar is polled for
    // up to two seconds.
    EXPECT_TRUE(waitUntil([bar] { return bar->value() == 0; }, 2000));
}

// ---- export ----

class AdminUsersExport : public UsersFixture {};

TEST_F(AdminUsersExport, SavesTheBackendsWorkbookWithEveryMatchingUser)
{
    signIn("admin");
    open();
    page->chooseFilter(QStringLiteral("Reseller"), QStringLiteral("ALL"));
    waitLoaded();
    page->chooseFilter(QStringLiteral("Version"), QStringLiteral("2.4.0"));
    waitLoaded();
    // On a single page nextButton() is null, so it is checked before the click. Being on page 2
    // matters: an export tied to the shown page would betray itself in the query and in the number
    // of rows.
    page->nextButton() ? page->nextButton()->click() : void();
    waitLoaded();
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("mine.xlsx"));
    // This seam plays a user who picks a file, and it checks the title and the suggested name on
    // the way. The path it returns is used as it stands.
    UsersExport::setSaveDialogForTesting([&](QWidget*, const QString& title, const QString& suggested) {
        EXPECT_EQ(title, QStringLiteral("Save users export"));
        EXPECT_TRUE(suggested.startsWith(QStringLiteral("users_all_")));
        return std::optional(chosen);
    });
    testsupport::run(page->exportUsersExcel());
    // The export takes neither the page nor the version.
    EXPECT_EQ(lastQuery("admin/users_export"), "reseller_filter=ALL");
    QFile saved(chosen);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const auto sent = backend.requestsTo(usersApi("admin/users_export"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(bytes, QByteArray::fromStdString(org->lastExportBytes())) << "the backend's workbook, byte for byte";
    EXPECT_EQ(page->page(), 2) << "the list stays on its page";
    const auto rows = readWorkbook(bytes);
    ASSERT_EQ(rows.size(), 121u) << "a header and all 120 users over every page";
    // Row 0 is the header, and values are counted from 0, so index 1 is the name and index 2 the
    // email.
    EXPECT_EQ(rows[0][1], QStringLiteral("name"));
    EXPECT_EQ(rows[1][2].toStdString(), org->users()[0].value("email", ""));
    ActionNotice* notice = ActionNotice::current(page);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), QStringLiteral("Saved: mine.xlsx"));
    EXPECT_FALSE(page->exporting());
    EXPECT_TRUE(page->exportButton()->isEnabled());
    {
        // Its download sign is a solid drawing, not a hairline that reads as "!".
        const QImage sign = page->exportButton()->icon().pixmap(18, 18).toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < sign.height(); ++y)
            for (int x = 0; x < sign.width(); ++x)
                covered += qAlpha(sign.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GE(covered, 40) << "pixels of the sign";
    }
    // Another tab hides the page: its notice goes with it.
    ASSERT_NE(page, page->window()) << "the page stands in a window of its own host";
    // The notice may be hidden or deleted along with its page. The QPointer turns null in the
    // second case, and either outcome is accepted.
    QPointer<ActionNotice> watched(notice);
    page->hide();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !watched || !watched->isVisible(); })) << "the Saved: notice left with its page";
    page->show();
}

TEST_F(AdminUsersExport, FallbackFreeNamesFailuresAndClosing)
{
    // A reseller with nothing set asks for the bare export.
    signIn("reseller", "NORTHSTAR");
    open();
    const QString minuteBefore = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
    testsupport::run(page->exportUsersExcel());
    // Compares the whole target, so even a question mark with nothing after it would fail;
    // lastQuery() gives an empty text in both cases.
    EXPECT_EQ(backend.requestsTo(usersApi("admin/users_export")).back().target, usersApi("admin/users_export"));
    testsupport::run(page->exportUsersExcel());
    const QString minuteAfter = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm"));
    // Cancelled twice in one minute: the second gets a free name in the files folder (two
    // exports either side of a minute's turn are named by their own minutes).
    QStringList files = QDir(AppDirs::files()).entryList({QStringLiteral("users_all_*.xlsx")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 2);
    // Within one minute both exports want the same name, such as users_all_20260307_0905.xlsx, and
    // the second becomes users_all_20260307_0905 (2).xlsx.
    if (minuteBefore == minuteAfter) {
        EXPECT_TRUE(files.join(QLatin1Char('|')).contains(QStringLiteral(" (2).xlsx")));
    }
    EXPECT_TRUE(ActionNotice::current(page)->text().startsWith(QStringLiteral("Saved: users_all_")));

    // An unwritable folder: the friendly sentence and no file.
    // (A folder without write permission stops every user but root; a "folder" that is a
    // plain file stops root too.)
    QTemporaryDir locked;
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString folder = locked.path();
    if (QFileInfo(folder).isWritable()) {
        folder = locked.filePath(QStringLiteral("not-a-folder"));
        QFile plain(folder);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    }
    const QString target = folder + QStringLiteral("/x.xlsx");
    UsersExport::setSaveDialogForTesting([&](QWidget*, const QString&, const QString&) { return std::optional(target); });
    // The notice of the earlier export is closed first. If it were still up, the later check that
    // no Saved: notice exists would find the old one.
    ActionNotice::current(page)->close();
    testsupport::run(page->exportUsersExcel());
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_TRUE(Notice::current(page));
    EXPECT_TRUE(Notice::current(page)->isError());
    EXPECT_FALSE(Notice::current(page)->text().contains(locked.path())) << "no path in the sentence";
    EXPECT_FALSE(ActionNotice::current(page)) << "no Saved: notice";
    // Write permission comes back so that QTemporaryDir can remove the folder when it goes out of
    // scope.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A refusal: "Export failed: <message>".
    Fault refusal = fault(Fault::Kind::refuse);
    refusal.httpStatus = 403;
    // The message in the refused reply is shown to the user behind the prefix "Export failed: ",
    // even with an HTTP status of 403.
    refusal.reply = {{"status", false}, {"message", "Exports are paused"}};
    org->setFault("admin/users_export", refusal);
    testsupport::run(page->exportUsersExcel());
    ASSERT_TRUE(Notice::current(page));
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Export failed: Exports are paused"));

    // The panel closed during the download saves nothing.
    // The workbook is answered once the panel has closed.
    auto held = std::make_shared<testsupport::ReplyHold>();
    Fault slow = fault(Fault::Kind::delay);
    slow.beforeAnswer = [held] { held->waitForRelease(); };
    org->setFault("admin/users_export", slow);
    // Earlier exports of this test have left files here, so the check compares with this number
    // instead of expecting an empty folder.
    const int before = int(QDir(AppDirs::files()).entryList({QStringLiteral("users_all_*.xlsx")}, QDir::Files).size());
    auto running = page->exportUsersExcel();
    ASSERT_TRUE(waitUntil([this] { return !backend.requestsTo(usersApi("admin/users_export")).empty(); }));
    // The panel has to close while the reply is still held, and the release may only follow
    // afterwards. The task stays in a variable so that it can be run to its end without its page.
    nav.reset();
    held->release();
    testsupport::run(std::move(running));
    // The pause gives a write that should not happen time to show up before the files are counted
    // again.
    spin(600);
    EXPECT_EQ(int(QDir(AppDirs::files()).entryList({QStringLiteral("users_all_*.xlsx")}, QDir::Files).size()), before);
}

using PrivateBus = testsupport::PrivateSessionBus;

TEST_F(AdminUsersExport, ShowGoesToTheFileManagerOrTheFolderToTheLauncher)
{
    signIn("admin");
    open();
    // A session bus of the test's own, so that no file manager of the desktop can answer. It is
    // declared before the fake manager, which connects to its address and is destroyed first.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    adminpanel::FakeFileManager manager(bus.address());
    ASSERT_TRUE(manager.registered());
    UsersExport::setBusAddressForTesting(bus.address());
    testsupport::run(page->exportUsersExcel());
    ActionNotice* notice = ActionNotice::current(page);
    ASSERT_TRUE(notice);
    // Cuts off the prefix to recover the file name, which was made from the time of the export and
    // is not known beforehand.
    const QString name = notice->text().mid(QStringLiteral("Saved: ").size());
    notice->actionButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !manager.object.shown.isEmpty(); }, 3000));
    // The file manager gets the URL of the file itself, and the empty list of launches shows that
    // the fallback was not taken as well.
    EXPECT_EQ(manager.object.shown, QStringList{QUrl::fromLocalFile(QDir(AppDirs::files()).filePath(name)).toString()});
    EXPECT_TRUE(launched.isEmpty());

    // No file manager on the bus: the real launcher runs a fake xdg-open first on PATH
    // with the folder.
    PrivateBus bare;
    ASSERT_FALSE(bare.address().isEmpty());
    UsersExport::setBusAddressForTesting(bare.address());
    // The recording seam is removed here, because this half of the test goes through the real
    // launcher down to starting a program.
    platform::UrlLauncher::setSeamForTesting({});
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("args.txt"));
    QFile script(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its arguments to the record file, one to a line. QString::arg replaces
    // only the numbered %1 with the path of that file; the %s stays for printf.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit 0\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // The folder goes in front of the old PATH, so the fake is found before an installed xdg-open,
    // while the system's other programs stay reachable.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    UsersExport::revealInFileManager(QDir(AppDirs::files()).filePath(name));
    // The script's redirection makes the file before printf writes its one line into it.
    const bool ran = waitUntil([&] { return QFileInfo(record).size() > 0; }, 5000);
    // Restored before the ASSERT: a failure there leaves the test at once and would pass the
    // changed PATH on to the tests after it.
    qputenv("PATH", path);
    ASSERT_TRUE(ran);
    QFile args(record);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The fallback opens the folder that holds the file, not the file, so the argument is the
    // folder's URL.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed(), QUrl::fromLocalFile(AppDirs::files()).toString());
}

// ---- add and edit ----

class AdminUserDialog : public UsersFixture {
protected:
    // Polls until a visible dialog turns up and returns null when the wait runs out, so callers
    // assert the result. The search covers all widgets, because the dialog sits inside the panel's
    // window and is not a window of its own.
    UserEditDialog* dialogOpen()
    {
        UserEditDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* d = qobject_cast<UserEditDialog*>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }
    // Looks once without waiting, unlike dialogOpen(), so it can also show that the dialog has
    // closed.
    static bool dialogShown()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<UserEditDialog*>(w); d && d->isVisible())
                return true;
        return false;
    }
    Json lastBody(const std::string& call) const
    {
        const auto all = backend.requestsTo(usersApi(call));
        // Without a request the result is a null value, which differs from any expected body and
        // so fails the comparison.
        return all.empty() ? Json() : all.back().json();
    }
};

TEST_F(AdminUserDialog, RolesChecksAndRequestBodies)
{
    const Json record = {{"id", 1003}, {"name", "Lena Berg"}, {"email", "user1003@org.example"}, {"phone", "9811"},
                         {"role", "reseller"}, {"reseller_key", "NORTHSTAR"}};
    struct Row {
        std::string role;
        bool edit;
        std::function<void(UserEditDialog*)> fill;
        std::string call;
        Json body;
    };
    // The bodies are compared whole, so a field that is not expected fails too. The password is
    // sent when one was typed. An administrator who turns the reseller into a user sends no
    // edition; a sub-administrator's edit sends the edition but no role; a reseller's edit sends
    // the role user, although the record says reseller. The blanks around " Nora Ito " are
    // trimmed.
    const std::vector<Row> rows = {
        {"admin", false,
         [](UserEditDialog* d) {
             d->nameField()->setText(QStringLiteral(" Nora Ito "));
             d->emailField()->setText(QStringLiteral("nora@org.example"));
             d->passwordField()->setText(QStringLiteral("secret1"));
             d->chooseRole(QStringLiteral("sales_manager"));
             EXPECT_EQ(d->editionChoices().front().second, QStringLiteral("Master (MASTER)"));
             d->chooseEdition(QStringLiteral("MASTER"));
         },
         "admin/user_create",
         {{"name", "Nora Ito"}, {"email", "nora@org.example"}, {"password", "secret1"}, {"phone", ""}, {"role", "sales_manager"},
          {"reseller_key", "MASTER"}}},
        {"admin", true,
         [](UserEditDialog* d) {
             // The editions come with a reply of their own, so the choices are read only after it
             // has arrived.
             ASSERT_TRUE(waitUntil([d] { return !d->resellersLoading(); }));
             for (const auto& [key, label] : d->editionChoices())
                 EXPECT_NE(key, QStringLiteral("MASTER")) << "a reseller administrator never manages MASTER";
             EXPECT_EQ(d->editionBox()->currentText(), QStringLiteral("NORTHSTAR (NORTHSTAR)"));
             d->chooseRole(QStringLiteral("user"));
         },
         "admin/user_update",
         {{"user_id", 1003}, {"name", "Lena Berg"}, {"email", "user1003@org.example"}, {"phone", "9811"}, {"role", "user"}}},
        {"sub_admin", false,
         [](UserEditDialog* d) {
             // A sub-administrator is offered a single role, so the box is disabled and the form
             // leaves the role as it is.
             EXPECT_FALSE(d->roleBox()->isEnabled());
             EXPECT_EQ(d->roleBox()->count(), 1);
             d->nameField()->setText(QStringLiteral("Jon Diaz"));
             d->emailField()->setText(QStringLiteral("jon@org.example"));
             d->passwordField()->setText(QStringLiteral("secret1"));
         },
         "admin/user_create",
         {{"name", "Jon Diaz"}, {"email", "jon@org.example"}, {"password", "secret1"}, {"phone", ""}, {"role", "user"}}},
        {"sub_admin", true, [](UserEditDialog* d) { EXPECT_EQ(d->passwordField(), nullptr); }, "admin/user_update",
         {{"user_id", 1003}, {"name", "Lena Berg"}, {"email", "user1003@org.example"}, {"phone", "9811"},
          {"reseller_key", "NORTHSTAR"}}},
        {"reseller", true,
         [](UserEditDialog* d) {
             EXPECT_EQ(d->role(), QStringLiteral("user"));
             EXPECT_FALSE(d->editionBox()->isVisible());
             d->passwordField()->setText(QStringLiteral("newpass"));
         },
         "admin/user_update",
         {{"user_id", 1003}, {"name", "Lena Berg"}, {"email", "user1003@org.example"}, {"phone", "9811"}, {"role", "user"},
          {"password", "newpass"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.role + (row.edit ? " edits" : " adds"));
        signIn(row.role);
        open();
        if (row.edit)
            page->showAddEditDialog(record);
        else
            page->showAddEditDialog();
        UserEditDialog* d = dialogOpen();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), row.edit ? QStringLiteral("Edit User") : QStringLiteral("Add User"));
        row.fill(d);
        // Cleared after the form is filled and before saving, so the body and the reload found
        // below belong to this save.
        backend.clearRequests();
        testsupport::run(d->save());
        EXPECT_EQ(lastBody(row.call), row.body);
        spin(100);
        EXPECT_FALSE(dialogShown()) << "a confirmed save closes the dialog";
        // The panel reloads the current page after a save.
        EXPECT_TRUE(waitUntil([this] { return !backend.requestsTo(usersApi("admin/users")).empty(); }));
        nav.reset();
    }
}

TEST_F(AdminUserDialog, TheEditionRowKeepsTheButtonsInView)
{
    // Choosing a role with an edition adds the edition row; the card around the dialog
    // grows with it, so neither the row nor the buttons fall off the card's edge.
    signIn("admin");
    open(QSize(1600, 900));
    page->showAddEditDialog(Json{{"id", 1010}, {"name", "Ken Ito"}, {"email", "ken@org.example"}, {"role", "user"}});
    UserEditDialog* d = dialogOpen();
    ASSERT_TRUE(d);
    d->roleBox()->setFocus();
    // A key press changes the box the way a user does, through its own signals, instead of through
    // the dialog's chooseRole().
    QTest::keyClick(d->roleBox(), Qt::Key_End); // the last role: Sales Manager
    ASSERT_EQ(d->role(), QStringLiteral("sales_manager"));
    ASSERT_TRUE(waitUntil([d] { return !d->resellersLoading(); }));
    spin(100);
    const QWidget* card = d->parentWidget();
    ASSERT_TRUE(card);
    for (const QWidget* w : {static_cast<const QWidget*>(d->saveButton()), static_cast<const QWidget*>(d->editionBox())}) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Both rectangles have to be in the same coordinates, so the widget's corner is mapped
        // into the card. contains() then asks for the whole widget to lie inside, not just a part
        // of it.
        const QRect inCard(w->mapTo(card, QPoint(0, 0)), w->size());
        EXPECT_TRUE(card->rect().contains(inCard)) << "at " << inCard.y() << ".." << inCard.bottom() << " in a card of "
                                                   << card->height();
        EXPECT_TRUE(QRect(w->mapTo(d, QPoint(0, 0)), w->size()).bottom() <= d->height());
    }
    nav.reset();
}

TEST_F(AdminUserDialog, RefusedInputAndTransportFailureKeepTheDialog)
{
    signIn("admin");
    open();
    page->showAddEditDialog(Json{{"id", 1010}, {"name", "Ken Ito"}, {"email", "ken@org.example"}, {"role", "user"}});
    UserEditDialog* d = dialogOpen();
    ASSERT_TRUE(d);
    struct Check {
        QString name, email, password;
        QString message;
    };
    // Each row breaks one rule and keeps the other fields valid, so the message tells which check
    // refused it. " K " has one character left after trimming, and "12345" is one short of six.
    // The empty password passes, since an edit may leave it unchanged.
    const Check checks[] = {
        {QStringLiteral(" K "), QStringLiteral("ken@org.example"), QString(), QStringLiteral("Name must be at least 2 characters")},
        {QStringLiteral("Ken"), QStringLiteral("ken.org.example"), QString(), QStringLiteral("Enter a valid email")},
        {QStringLiteral("Ken"), QStringLiteral("ken@org.example"), QStringLiteral("12345"),
         QStringLiteral("Password must be at least 6 characters")},
    };
    backend.clearRequests();
    for (const Check& c : checks) {
        d->nameField()->setText(c.name);
        d->emailField()->setText(c.email);
        d->passwordField()->setText(c.password);
        testsupport::run(d->save());
        ASSERT_TRUE(Notice::current(page));
        EXPECT_EQ(Notice::current(page)->text(), c.message);
    }
    EXPECT_TRUE(backend.requestsTo(usersApi("admin/user_update")).empty()) << "invalid input never reaches the backend";
    d->chooseRole(QStringLiteral("reseller"));
    // The last row left "12345" in the field; without clearing it, the form would still hold a
    // second mistake beside the missing edition.
    d->passwordField()->clear();
    testsupport::run(d->save());
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Pick a reseller for this admin"));
    // Back to a role that needs no edition, which makes the form valid, so the next save gets as
    // far as the backend and meets the fault.
    d->chooseRole(QStringLiteral("user"));

    org->setFault("admin/user_update", fault(Fault::Kind::drop));
    testsupport::run(d->save());
    EXPECT_TRUE(dialogShown());
    EXPECT_FALSE(d->saving());
    EXPECT_TRUE(d->saveButton()->isEnabled());
    // "Ken" comes from the last row of the checks. After a failed save the typed values stay, so
    // the user can try again.
    EXPECT_EQ(d->nameField()->text(), QStringLiteral("Ken"));
    EXPECT_TRUE(Notice::current(page)->isError());
    org->setFault("admin/user_update", fault(Fault::Kind::refuse, 0, Json{{"status", false}, {"message", "Email taken"}}));
    testsupport::run(d->save());
    // The backend's message is shown as it came, without a prefix such as the export puts before
    // its own.
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Email taken"));
    EXPECT_TRUE(dialogShown());
    d->reject();
}

// ---- the launcher's verdicts with a fake xdg-open ----

TEST(UrlLauncherVerdicts, ExitStatusRunningAndMissing)
{
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    struct Case {
        const char* script; // none: no program at all
        bool opened;
    };
    // An exit status of 0 counts as opened and 3 does not. A program still running when the wait
    // ends counts as opened too: sleep 5 outlasts the 400 ms set below. Without any program the
    // launch fails.
    const Case cases[] = {{"exit 0", true}, {"exit 3", false}, {"sleep 5", true}, {nullptr, false}};
    platform::UrlLauncher::setWaitForTesting(400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "missing");
        // Removes the script of the previous row, so that the last row really has no program to
        // find.
        QFile::remove(bin.filePath(QStringLiteral("xdg-open")));
        if (c.script) {
            QFile script(bin.filePath(QStringLiteral("xdg-open")));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QByteArray("#!/bin/sh\n") + c.script + "\n");
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        // For the missing program PATH is the empty folder alone, so an installed xdg-open cannot
        // be found. The other rows keep the old PATH behind it, because the script itself needs
        // programs such as sleep.
        qputenv("PATH", c.script ? bin.path().toLocal8Bit() + ":" + path : bin.path().toLocal8Bit());
        std::optional<bool> verdict;
        platform::UrlLauncher::open(QStringLiteral("tel:+91%2098765"), [&](bool opened) { verdict = opened; });
        EXPECT_TRUE(waitUntil([&] { return verdict.has_value(); }, 3000));
        // If no verdict came, the opposite of the expected one is put in its place, so silence
        // fails the check instead of matching by chance.
        EXPECT_EQ(verdict.value_or(!c.opened), c.opened);
    }
    qputenv("PATH", path);
    // The shortened wait is shared by the whole process, so the usual one is set again for the
    // tests that follow.
    platform::UrlLauncher::setWaitForTesting(platform::UrlLauncher::kWaitMs);
}

// ---- pictures ----

class AdminUsersShots : public UsersFixture {
protected:
    // Takes two pictures under one name, of the window and through saveRootShot(), after a pause
    // that lets pending drawing finish.
    void shot(const QString& name)
    {
        spin(300);
        EXPECT_TRUE(testsupport::saveShot(nav.get(), QStringLiteral("admin_users_") + name));
        EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("admin_users_") + name));
    }
};

TEST_F(AdminUsersShots, ListFiltersRangeDialogAndSaved)
{
    signIn("admin");
    open(QSize(1280, 800));
    nav->move(0, 0);
    spin(200);
    page->chooseFilter(QStringLiteral("Reseller"), QStringLiteral("ALL"));
    waitLoaded();
    page->chooseFilter(QStringLiteral("Follow-Up"), QStringLiteral("has"));
    waitLoaded();
    shot(QStringLiteral("wide"));
    // The per-edition count chips are read on their own tint.
    QList<QPushButton*> countChips;
    for (QPushButton* chip : page->findChildren<QPushButton*>(QStringLiteral("usersCountChip")))
        if (chip->isVisible()) // chips of an earlier strip wait for their deletion hidden
            countChips << chip;
    // Asserted before the loop, so that missing chips cannot pass as a loop with nothing to check.
    ASSERT_EQ(countChips.size(), page->countChipLabels().size());
    for (QPushButton* chip : countChips) {
        // The count stands in its own filled badge, clear of the name.
        auto* badge = chip->findChild<QLabel*>(QStringLiteral("usersCountBadge"));
        ASSERT_TRUE(badge && badge->isVisible()) << chip->text().toStdString();
        EXPECT_FALSE(chip->text().contains(badge->text()));
        // The badge has to start at least 10 pixels after the width of the name: for a name 60
        // wide, at 70 or later.
        EXPECT_GE(badge->geometry().left(), chip->fontMetrics().horizontalAdvance(chip->text()) + 10);
        const testsupport::ReadingReport reading = testsupport::readingFaults(chip);
        EXPECT_TRUE(reading.faults.isEmpty()) << reading.faults.join(QStringLiteral("; ")).toStdString();
    }

    // Through the drawer's width first: the sidebar's width holds the window wide until then.
    nav->resize(700, 800);
    ASSERT_TRUE(waitUntil([this] { return !panel->isWide(); }));
    nav->resize(560, 800);
    ASSERT_TRUE(waitUntil([this] { return page->compact() && page->filterToggle(); }));
    page->filterToggle()->click();
    shot(QStringLiteral("compact_open"));
    nav->resize(1280, 800);
    spin(100);

    // The real range picker over the panel.
    auto picking = JoinedRangeDialog::pick(page, QDate(2021, 1, 1), QDate::currentDate(),
                                           {QDate::currentDate().addDays(-30), QDate::currentDate()});
    // The picker's task has begun but cannot end before Apply is clicked, so the test finds the
    // dialog and works it first. The result is collected from the task afterwards.
    JoinedRangeDialog* range = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<JoinedRangeDialog*>(w); d && d->isVisible())
                range = d;
        return range != nullptr;
    }));
    range->clickDay(QDate::currentDate().addDays(-3));
    range->clickDay(QDate::currentDate().addDays(-10));
    EXPECT_EQ(range->range()->first, QDate::currentDate().addDays(-10)) << "an earlier second day is swapped";
    shot(QStringLiteral("range_picker"));
    range->applyButton()->click();
    const auto chosen = testsupport::run(std::move(picking));
    // An applied range has a value, while a cancelled picker would give none.
    ASSERT_TRUE(chosen);

    UsersExport::setSaveDialogForTesting([](QWidget*, const QString&, const QString&) { return std::nullopt; });
    testsupport::run(page->exportUsersExcel());
    shot(QStringLiteral("saved"));
    nav.reset();

    signIn("admin");
    open(QSize(1280, 800));
    nav->move(0, 0);
    page->showAddEditDialog();
    UserEditDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<UserEditDialog*>(w); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    dialog->nameField()->setText(QStringLiteral("Priya Novak"));
    dialog->emailField()->setText(QStringLiteral("priya@org.example"));
    dialog->chooseRole(QStringLiteral("sales_manager"));
    dialog->roleBox()->setCurrentIndex(dialog->roleBox()->findData(QStringLiteral("sales_manager")));
    // The edition can only be chosen once the list of editions has arrived, so the wait stands
    // between choosing the role and choosing MASTER.
    ASSERT_TRUE(waitUntil([dialog] { return !dialog->resellersLoading(); }));
    dialog->chooseEdition(QStringLiteral("MASTER"));
    shot(QStringLiteral("add_sales_manager"));
    const QRect over = nav->geometry();
    // The dialog's own position is relative to its parent, so it is mapped to the screen before
    // its centre is compared with the window's. With the window at 0 and 1280 wide the centre is
    // 639, and a dialog centred between 599 and 679 passes.
    const QRect box(dialog->mapToGlobal(QPoint(0, 0)), dialog->size());
    EXPECT_LE(std::abs(box.center().x() - over.center().x()), 40) << "the dialog is centred over the panel";
    dialog->reject();
}
} // namespace
