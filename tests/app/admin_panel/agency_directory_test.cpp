/*
 * Drives the administrator's agency directory, its sheets and the list of edition records against
 * a fake backend, from plain grouping of crafted JSON up to typed keys and screenshots. A test
 * usually opens a screen on the shared host window, lets the first load finish, then compares what
 * the cards show with the requests the backend recorded. Replies are shaped by setting a fault on
 * the data set before the call it is meant for, and a hold keeps an older reply back until a newer
 * one is shown. Calls that open a dialog or sheet are started without waiting, because the test
 * still has to act on what they open.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QFontDatabase>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/screens/admin_agencies/admin_agencies_screen.h"
#include "app/screens/agency_logo_sheet.h"
#include "app/screens/admin_agencies/edit_agency_sheet.h"
#include "app/screens/admin_agencies/sell_agency_sheet.h"
#include "app/screens/admin_agencies/set_refer_sheet.h"
#include "app/screens/admin_resellers/admin_resellers_screen.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/list_state.h"
#include "app/widgets/notice.h"
#include "org_screen_test.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/org_data_set.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/pictures_arrived.h"
#include "support/real_input.h"
#include "support/reply_hold.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::OrgDataSet;
using testsupport::waitUntil;
using Row = AdminAgenciesScreen::Row;

// The recorded requests are looked up by full path, while sent(), setFault() and lastBody() take
// the short call name; this turns the short name into the path.
std::string directoryApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// The sheet of that type shown over `window`, once it shows.
template <typename T>
T* shownSheet(QWidget* window, int ms = 5000)
{
    // Stays null when no such sheet shows within the time, so callers assert on the result before
    // using it.
    T* found = nullptr;
    waitUntil(
        [&] {
            // A closed sheet may still be a child of the window while it waits to be deleted. The
            // visibility check passes over it, which matters to tests that open the same kind of
            // sheet several times.
            for (T* t : window->findChildren<T*>())
                if (t->isVisible())
                    found = t;
            return found != nullptr;
        },
        ms);
    return found;
}

// The colours in the leading strip of a search box, where its lens is drawn: a strip
// of one flat colour means the box shows only an empty gap before its hint.
qsizetype leadingInk(QLineEdit* field)
{
    // grab() paints the field into a picture of its own. The strip is 12 rows around the middle
    // and the columns 6 to 27: in a box 40 pixels high, the rows 14 to 25. The box must be at
    // least 28 pixels wide for these reads to stay inside the picture.
    const QImage shot = field->grab().toImage();
    QSet<QRgb> colours;
    for (int y = shot.height() / 2 - 6; y < shot.height() / 2 + 6; ++y)
        for (int x = 6; x < 28; ++x)
            colours.insert(shot.pixel(x, y));
    return colours.size();
}

// ---- grouping, over a crafted reply ----

// The distributor 12 comes after one of its sub-agencies and names its id as text; 40's
// distributor is not in the list; 30 is a sub-agency of a sub-agency; 50 is marked with
// 1 in place of true.
Json craftedAgencies()
{
    return Json::parse(R"([
      {"id": 21, "name": "Early Sub", "parent_agency_id": "12"},
      {"id": "12", "name": "Late Distributor", "can_create_agencies": true},
      {"id": 22, "name": "Second Sub", "parent_agency_id": 12, "status": 0},
      {"id": 30, "name": "Deep", "parent_agency_id": 21},
      {"id": 40, "name": "Orphan", "parent_agency_id": 999, "status": 2},
      {"id": 50, "name": "Numeric Flag", "can_create_agencies": 1},
      {"id": 60, "name": "One Child", "can_create_agencies": true},
      {"id": 61, "name": "Only Child", "parent_agency_id": 60},
      {"name": "No Id"}
    ])");
}

// Writes one line per row, so a whole grouping can be compared as one text. A sub-agency is
// indented by two spaces; a top-level row carries its count and whether it is open, as in "Late
// Distributor[2 open]".
std::string rowsText(const std::vector<Row>& rows)
{
    std::string out;
    for (const Row& r : rows) {
        out += r.sub ? "  " : "";
        out += r.agency.value("name", std::string()) + (r.sub ? "" : "[" + std::to_string(r.subCount) + (r.open ? " open" : "") + "]");
        out += "\n";
    }
    return out;
}

TEST(AgencyGrouping, RowsKeepTheBackendOrderAtBothLevels)
{
    // Late Distributor counts 2 because the text "12" and the number 12 both match its id. Its
    // sub-agencies are listed under it even though Early Sub comes first in the reply. Deep
    // belongs to a sub-agency, so it is neither counted nor listed, while Orphan, whose
    // distributor is absent, stands at the top level.
    struct Case {
        const char* what;
        QString query;
        QSet<qint64> expanded;
        const char* rows;
    } cases[] = {
        {"all closed", {}, {},
         "Late Distributor[2]\nOrphan[0]\nNumeric Flag[0]\nOne Child[1]\nNo Id[0]\n"},
        {"one distributor opened, by its text id", {}, {12},
         "Late Distributor[2 open]\n  Early Sub\n  Second Sub\nOrphan[0]\nNumeric Flag[0]\nOne Child[1]\nNo Id[0]\n"},
        {"a search opens every distributor", QStringLiteral("a"), {},
         "Late Distributor[2 open]\n  Early Sub\n  Second Sub\nOrphan[0 open]\nNumeric Flag[0 open]\nOne Child[1 open]\n  Only Child\nNo Id[0 open]\n"},
    };
    // The query only opens rows here and filters none: "Only Child" and "No Id" contain no "a" and
    // are still expected. Leaving out what does not match is the backend's part.
    for (const Case& c : cases)
        EXPECT_EQ(rowsText(AdminAgenciesScreen::groupedRows(craftedAgencies(), c.query, c.expanded)), c.rows) << c.what;
    // A record without an id gives -1, yet the grouping above still keeps a row for it.
    EXPECT_EQ(AdminAgenciesScreen::agencyId(Json{{"name", "x"}}), -1);
    EXPECT_EQ(AdminAgenciesScreen::agencyId(Json{{"id", "12"}}), 12);
}

class AgencyDirectoryTest : public OrgScreenTest {
protected:
    // Only the pointer is dropped here; the screen is a child of the host and is deleted along
    // with it.
    void TearDown() override
    {
        screen = nullptr;
        OrgScreenTest::TearDown();
    }
    AdminAgenciesScreen* openScreen()
    {
        screen = new AdminAgenciesScreen(host.get());
        screen->resize(host->size());
        screen->show();
        // Waits for the load that opening starts, so a test begins with cards in place. The
        // requests of that load stay recorded, and a test that counts from zero clears them
        // itself.
        EXPECT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // Walks the rows as groupedRows() orders them from the screen's current list, query and opened
    // set, and names those that have a card. A row without a card is left out, so a missing card
    // shows up as a shorter list.
    QStringList cardNames() const
    {
        QStringList out;
        for (const Row& r : AdminAgenciesScreen::groupedRows(screen->agencies(), screen->query(), screen->expanded()))
            if (QWidget* card = screen->cardOf(AdminAgenciesScreen::agencyId(r.agency)))
                out << (r.sub ? QStringLiteral("  ") : QString()) + card->findChild<QLabel*>(QStringLiteral("agencyName"))->text();
        return out;
    }
    // No card, no chip and an empty chip all read as an empty text, which is how the tests state
    // that a chip is absent.
    QString chipOf(qint64 id, const char* chip) const
    {
        QWidget* card = screen->cardOf(id);
        auto* label = card ? card->findChild<QLabel*>(QLatin1String(chip)) : nullptr;
        return label ? label->text() : QString();
    }
    // The tests compare just the end of this text, so whatever is drawn before the words may
    // change freely.
    QString expanderOf(qint64 id) const
    {
        QWidget* card = screen->cardOf(id);
        auto* b = card ? card->findChild<QToolButton*>(QStringLiteral("agencyExpander")) : nullptr;
        return b ? b->text() : QString();
    }
    // Counts the replies the app has logged, whereas sent() counts requests reaching the backend.
    // A reply that the screen drops changes nothing visible, so the log is the way to know that it
    // has arrived.
    int agencyReplies() const
    {
        int n = 0;
        for (const QString& line : logLines)
            if (line.startsWith(QLatin1String("[API 200]")) && line.contains(QLatin1String("\"agencies\"")))
                ++n;
        return n;
    }
    // Both the text and the error mark must match, so a success shown as an error does not pass.
    bool noticeIs(const QString& text, bool error) const
    {
        Notice* n = Notice::current(host.get());
        return n && n->text() == text && n->isError() == error;
    }
    AdminAgenciesScreen* screen = nullptr;
};

TEST_F(AgencyDirectoryTest, CardsShowChipsAndTheExpanderOverTheDataSet)
{
    openScreen();
    // With everything closed there is one card per top-level agency and none for sub-agencies.
    EXPECT_EQ(cardNames(), QStringList({"Northline Media", "Eastgate Network", "Lakeview Local", "Metro Pulse"}));
    EXPECT_EQ(chipOf(5001, "chipDistributor"), "Distributor");
    EXPECT_EQ(chipOf(5008, "chipDistributor"), QString()) << "1 is not the boolean true";
    EXPECT_EQ(chipOf(5008, "chipStatus"), "Active") << "missing status";
    EXPECT_EQ(chipOf(5007, "chipSubAgency"), QString()) << "an orphan is drawn top-level";
    EXPECT_EQ(chipOf(5001, "chipApp"), "App: BRISQUELNEWS");
    EXPECT_EQ(chipOf(5002, "chipUsers"), "Users: 20");
    EXPECT_TRUE(expanderOf(5001).endsWith("View 2 agencies"));
    EXPECT_TRUE(expanderOf(5002).endsWith("View 1 agency"));

    // Opens one distributor directly: its two sub-agencies take their place below it, and the
    // other distributor stays closed.
    screen->toggleExpanded(5001);
    EXPECT_EQ(cardNames(), QStringList({"Northline Media", "  Riverside Reporters", "  Hill Town Bureau", "Eastgate Network",
                                        "Lakeview Local", "Metro Pulse"}));
    EXPECT_EQ(chipOf(5005, "chipStatus"), "Inactive");
    EXPECT_EQ(chipOf(5003, "chipSubAgency"), "Sub-agency");
    EXPECT_TRUE(expanderOf(5001).endsWith("Hide agencies"));
    EXPECT_FALSE(screen->cardOf(5006)) << "a sub-agency of a sub-agency gets no card";

    // The opened distributor stays open over a reload.
    testsupport::run(screen->load());
    EXPECT_TRUE(screen->expanded().contains(5001));
    EXPECT_TRUE(screen->cardOf(5003));
}

TEST_F(AgencyDirectoryTest, SearchRunsOnEnterOnlyAndOpensEveryDistributor)
{
    openScreen();
    backend.clearRequests();
    // Sent as key presses so the field goes through its typing signals. The spaces around the
    // letter are there to be trimmed: the request and the stored query both hold just "o".
    QTest::keyClicks(screen->searchField(), QStringLiteral("  o "));
    QApplication::processEvents();
    EXPECT_EQ(sent("admin/agencies"), 0u) << "typing alone sends nothing";
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    // The count shows that the request was made and isLoading() that its reply was taken in;
    // either one alone could be true too early.
    ASSERT_TRUE(waitUntil([&] { return sent("admin/agencies") == 1 && !screen->isLoading(); }));
    EXPECT_EQ(backend.requestsTo(directoryApi("admin/agencies"))[0].param("search"), "o");
    EXPECT_EQ(screen->query(), "o");
    EXPECT_EQ(cardNames(), QStringList({"Northline Media", "  Riverside Reporters", "  Hill Town Bureau", "Eastgate Network",
                                        "  Harbour Desk", "Lakeview Local", "Metro Pulse"}));
    EXPECT_TRUE(expanderOf(5002).endsWith("Hide agencies"));
    // Tapping it still toggles the remembered state, seen once the query is empty.
    screen->toggleExpanded(5002);
    EXPECT_TRUE(expanderOf(5002).endsWith("Hide agencies"));

    // A sub-agency found without its distributor is a top-level card without the chip.
    screen->searchField()->setText(QStringLiteral("harbour"));
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    // The requests are not cleared between the searches, so the expected count goes on from 1 to 2
    // and then to 3.
    ASSERT_TRUE(waitUntil([&] { return sent("admin/agencies") == 2 && !screen->isLoading(); }));
    EXPECT_EQ(cardNames(), QStringList({"Harbour Desk"}));
    EXPECT_EQ(chipOf(5004, "chipSubAgency"), QString());

    screen->searchField()->clear();
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent("admin/agencies") == 3 && !screen->isLoading(); }));
    EXPECT_TRUE(screen->cardOf(5004)) << "the distributor toggled during the search is open";
    // 5001 was open through the search alone and was never toggled here, so its sub-agencies are
    // hidden again.
    EXPECT_FALSE(screen->cardOf(5003));
}

TEST_F(AgencyDirectoryTest, AnOlderSlowerLoadNeverReplacesTheNewest)
{
    // The first load's reply comes late, once the search's is shown.
    auto late = std::make_shared<testsupport::ReplyHold>();
    OrgDataSet::Fault slow;
    slow.kind = OrgDataSet::Fault::Kind::delay;
    slow.beforeAnswer = [late] { late->waitForRelease(); };
    // The delay is used up by one call, so the search that follows gets the normal answer at once.
    slow.times = 1;
    org->setFault("admin/agencies", slow);
    screen = new AdminAgenciesScreen(host.get());
    screen->resize(host->size());
    screen->show();
    ASSERT_TRUE(waitUntil([&] { return sent("admin/agencies") == 1; })) << "the slow answer goes to the first load";
    screen->searchField()->setText(QStringLiteral("metro"));
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return agencyReplies() == 1; }));
    // The first request is still unanswered at this point: only the newest load decides whether
    // the screen counts as loading.
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(cardNames(), QStringList({"Metro Pulse"}));
    late->release();
    // The second logged reply is the held one. Without this wait the check below could pass before
    // the late reply had come in at all.
    ASSERT_TRUE(waitUntil([&] { return agencyReplies() == 2; }));
    QApplication::processEvents();
    EXPECT_EQ(cardNames(), QStringList({"Metro Pulse"})) << "the slow unfiltered reply was dropped";
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(AgencyDirectoryTest, FailedLoadsKeepTheListAndAnEmptyListShowsTheHint)
{
    openScreen();
    org->setFault("admin/agencies", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}}});
    testsupport::run(screen->load());
    // The refusal carries no message, so the screen falls back on its own text.
    EXPECT_TRUE(noticeIs("Failed to load", true));
    EXPECT_EQ(cardNames().size(), 4);
    // Set for the same call, this takes over from the refusal, and the next load gets a valid
    // reply with no agencies in it.
    org->setFault("admin/agencies", {OrgDataSet::Fault::Kind::answer, 0, {{"status", true}, {"agencies", Json::array()}}});
    testsupport::run(screen->load());
    auto* state = screen->findChild<ListState*>();
    EXPECT_EQ(state->state(), ListState::State::empty);
    EXPECT_EQ(state->emptyText(), "No agencies yet");
}

TEST_F(AgencyDirectoryTest, FrameLimitSendsOnlyWholeNumbersFromZeroAndStoresInPlace)
{
    openScreen();
    // A copy of the record, so all rounds open the dialog with the same agency whatever happens to
    // the screen's list.
    const Json agency = screen->agencies()[0];
    struct Case {
        const char* typed;
        bool sends;
    } cases[] = {{"", false}, {"abc", false}, {"-1", false}, {" 0 ", true}};
    for (const Case& c : cases) {
        // The record is cleared at the start of a round, so the checks after the loop see the last
        // round alone. The case that sends must therefore stay last in the table.
        backend.clearRequests();
        AppErrorHooks::runGuarded(screen->openFrameLimit(agency));
        auto* dialog = shownTop<QDialog>("frameLimitDialog");
        ASSERT_TRUE(dialog) << c.typed;
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("frameLimitField"));
        EXPECT_EQ(field->text(), "15");
        field->setText(QString::fromUtf8(c.typed));
        dialog->findChild<QPushButton*>(QStringLiteral("frameLimitSave"))->click();
        // The two outcomes end differently: a stored limit is announced by a notice, while a
        // rejected text closes the dialog with nothing to wait for but its disappearance.
        if (c.sends)
            ASSERT_TRUE(waitUntil([&] { return noticeIs("Frame limit updated", false); })) << c.typed;
        else
            ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }));
        // Gives a request started by the closing dialog the chance to go out before the count is
        // taken.
        QApplication::processEvents();
        EXPECT_EQ(sent("admin/agency_frame_limit"), c.sends ? 1u : 0u) << c.typed;
    }
    // " 0 " is trimmed and sent as the number 0, the lowest limit accepted, where "-1" sent
    // nothing.
    EXPECT_EQ(backend.requestsTo(directoryApi("admin/agency_frame_limit"))[0].json(), Json({{"agency_id", 5001}, {"limit", 0}}));
    // The new limit is in the screen's own list and in the backend's record although no list call
    // was made, so the screen changed its entry itself.
    EXPECT_EQ(screen->agencies()[0]["agency_frame_limit"], 0);
    EXPECT_EQ(org->agencies()[0]["agency_frame_limit"], 0);
    EXPECT_EQ(sent("admin/agencies"), 0u) << "no reload";
}

TEST_F(AgencyDirectoryTest, OnlyAdministratorsMayUseTheAgencyCalls)
{
    // Checks the table of allowed roles for the whole group of calls; the loop below then sends
    // the list call as each other role to see that the refusal really takes place.
    for (const char* call : {"admin/agencies", "admin/agency_create", "admin/agency_update", "admin/set_agency_refer",
                             "admin/agency_frame_limit", "admin/search_users"})
        EXPECT_EQ(OrgDataSet::rolesAllowed(call), std::set<std::string>({"admin"})) << call;
    for (const char* role : {"sub_admin", "reseller", "designer", "sales_manager", "user"}) {
        signIn(role);
        const Json reply = testsupport::run(AuthService::instance().getAgencies(QString()));
        // With true as the default, a reply lacking a status fails the check instead of passing
        // for a refusal.
        EXPECT_FALSE(reply.value("status", true)) << role;
        EXPECT_FALSE(reply.contains("agencies")) << role;
    }
}

// ---- the creation and edit sheets ----

Json editionsReply(std::initializer_list<std::pair<const char*, const char*>> keysAndTypes)
{
    Json list = Json::array();
    int id = 1;
    // Ids count up from 1 and the name is made from the key: the pair "ONE" and "brisquel" becomes
    // the record 1 named "ONE App", which the sheet lists as "ONE App (ONE)".
    for (const auto& [key, type] : keysAndTypes)
        list.push_back({{"id", id++}, {"reseller_key", key}, {"name", std::string(key) + " App"}, {"reseller_type", type}});
    return {{"status", true}, {"resellers", list}};
}

TEST_F(AgencyDirectoryTest, SellSheetOffersOnlyLowerCaseBrisquelEditions)
{
    // The type is compared with its letter case, so "BRISQUEL" is left out like "standard". A
    // single match is chosen in advance, two leave the choice open, and none shows a different
    // face instead of the form.
    struct Case {
        Json reply;
        QStringList entries;
        QString chosen;
    } cases[] = {
        {editionsReply({{"ONE", "brisquel"}, {"STD", "standard"}, {"CAPS", "BRISQUEL"}}), {"ONE App (ONE)"}, "ONE"},
        {editionsReply({{"ONE", "brisquel"}, {"TWO", "brisquel"}}), {"ONE App (ONE)", "TWO App (TWO)"}, ""},
        {editionsReply({{"CAPS", "BRISQUEL"}}), {}, ""},
    };
    for (const Case& c : cases) {
        org->setFault("admin/resellers", {OrgDataSet::Fault::Kind::answer, 0, c.reply});
        auto* sheet = new SellAgencySheet(host.get(), [](const QString&, bool) {});
        sheet->show();
        ASSERT_TRUE(waitUntil([&] { return sheet->face() != "loading"; }));
        QStringList entries;
        // The box exists on the "none" face as well, with no entries, so it can be read in each of
        // the cases.
        auto* combo = sheet->findChild<QComboBox*>(QStringLiteral("sellApp"));
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        EXPECT_EQ(entries, c.entries);
        EXPECT_EQ(sheet->chosenKey(), c.chosen);
        EXPECT_EQ(sheet->face(), c.entries.isEmpty() ? "none" : "form");
        // With two editions nothing is chosen yet, so submitting must stop at the choice and ask
        // for it.
        if (c.entries.size() == 2) {
            sheet->submit();
            EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sellAppError"))->text(), "Required");
        }
        sheet->finish(-1);
        delete sheet;
    }
}

TEST_F(AgencyDirectoryTest, SellSheetSendsThePasswordAsTypedAndKeepsFieldsWhenRefused)
{
    org->setFault("admin/resellers", {OrgDataSet::Fault::Kind::answer, 0, editionsReply({{"ONE", "brisquel"}})});
    // The refusal is for one call, so the second submit, with the same fields, is accepted.
    org->setFault("admin/agency_create", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}, {"message", "Email already registered"}}, 1});
    QStringList snacks;
    // An error is recorded with a leading "!", so one list holds both the texts and their kind.
    auto* sheet = new SellAgencySheet(host.get(), [&](const QString& text, bool error) { snacks << (error ? "!" : "") + text; });
    QPointer<SellAgencySheet> guard = sheet;
    // Starts at -2, a value that neither a dismissal with -1 nor a creation with 1 produces, so
    // the wait below sees a real result. It is shared because the coroutine writes to it later and
    // may outlast this function.
    auto result = std::make_shared<int>(-2);
    // The sheet and the result go in as parameters, not captures. A coroutine copies its
    // parameters into its own frame, while captures live in the lambda object, a temporary that is
    // gone by the time the coroutine resumes.
    AppErrorHooks::runGuarded([](SellAgencySheet* s, std::shared_ptr<int> out) -> QCoro::Task<void> {
        *out = co_await BottomSheet::run(s);
    }(sheet, result));
    ASSERT_TRUE(waitUntil([&] { return sheet->face() == "form"; }));
    sheet->findChild<QLineEdit*>(QStringLiteral("sellName"))->setText(QStringLiteral("  Coastal Wire "));
    sheet->findChild<QLineEdit*>(QStringLiteral("sellEmail"))->setText(QStringLiteral("desk@coastal"));
    // Six spaces meet the minimum of six characters only when the password is left untrimmed;
    // trimmed, it would be empty and nothing would be sent.
    sheet->findChild<QLineEdit*>(QStringLiteral("sellPassword"))->setText(QStringLiteral("      "));
    sheet->findChild<QCheckBox*>(QStringLiteral("distributorSwitch"))->setChecked(true);
    sheet->submit();
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 1; }));
    EXPECT_EQ(snacks[0], "!Email already registered");
    // The guard turns null if the sheet is deleted, so this can be asked without touching a sheet
    // that is gone.
    EXPECT_TRUE(guard && guard->isVisible());
    // Trimming applies to what is sent; the field keeps the spaces exactly as typed.
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("sellName"))->text(), "  Coastal Wire ");
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("sellPassword"))->text(), "      ");
    EXPECT_TRUE(sheet->findChild<QCheckBox*>(QStringLiteral("distributorSwitch"))->isChecked());
    EXPECT_TRUE(sheet->findChild<QPushButton*>(QStringLiteral("sellCreate"))->isEnabled());

    sheet->submit();
    ASSERT_TRUE(waitUntil([&] { return *result == 1; }));
    const auto creates = backend.requestsTo(directoryApi("admin/agency_create"));
    ASSERT_EQ(creates.size(), 2u);
    // The second request is the accepted one. The name has lost its spaces, the password has kept
    // them, and the untouched phone goes out as an empty text rather than being left out.
    EXPECT_EQ(creates[1].json(), Json({{"name", "Coastal Wire"},
                                       {"email", "desk@coastal"},
                                       {"password", "      "},
                                       {"reseller_key", "ONE"},
                                       {"phone", ""},
                                       {"can_create_agencies", true}}));
    EXPECT_EQ(snacks.last(), "Agency created");
}

TEST_F(AgencyDirectoryTest, SellSheetChecksFieldsBeforeSending)
{
    org->setFault("admin/resellers", {OrgDataSet::Fault::Kind::answer, 0, editionsReply({{"ONE", "brisquel"}})});
    auto* sheet = new SellAgencySheet(host.get(), [](const QString&, bool) {});
    sheet->show();
    ASSERT_TRUE(waitUntil([&] { return sheet->face() == "form"; }));
    // " A " is one letter once trimmed, too short for a name, and "12345" is one character below
    // the minimum. All three messages are expected from one submit, so the checks do not stop at
    // the first bad field.
    sheet->findChild<QLineEdit*>(QStringLiteral("sellName"))->setText(QStringLiteral(" A "));
    sheet->findChild<QLineEdit*>(QStringLiteral("sellEmail"))->setText(QStringLiteral("no-at-sign"));
    sheet->findChild<QLineEdit*>(QStringLiteral("sellPassword"))->setText(QStringLiteral("12345"));
    sheet->submit();
    QApplication::processEvents();
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sellNameError"))->text(), "Required");
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sellEmailError"))->text(), "Valid email required");
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("sellPasswordError"))->text(), "Min 6 characters");
    EXPECT_EQ(sent("admin/agency_create"), 0u);
    sheet->finish(-1);
    delete sheet;
}

TEST_F(AgencyDirectoryTest, EditSheetAlwaysSendsNamePhoneAndSwitch)
{
    // The first record has neither phone nor switch, and these go out as "" and false. The second
    // has its id as text, which is sent as the number 5001.
    struct Case {
        Json agency;
        Json body;
    } cases[] = {
        {{{"id", 5008}, {"name", " Metro Pulse "}}, {{"agency_id", 5008}, {"name", "Metro Pulse"}, {"phone", ""}, {"can_create_agencies", false}}},
        {{{"id", "5001"}, {"name", "Northline"}, {"phone", "+91 1"}, {"can_create_agencies", true}},
         {{"agency_id", 5001}, {"name", "Northline"}, {"phone", "+91 1"}, {"can_create_agencies", true}}},
    };
    for (const Case& c : cases) {
        backend.clearRequests();
        QStringList snacks;
        auto* sheet = new EditAgencySheet(host.get(), c.agency, [&](const QString& text, bool) { snacks << text; });
        sheet->show();
        sheet->submit();
        ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
        EXPECT_EQ(snacks[0], "Agency updated");
        ASSERT_EQ(sent("admin/agency_update"), 1u);
        EXPECT_EQ(backend.requestsTo(directoryApi("admin/agency_update"))[0].json(), c.body);
        // The sheet's callback refers to this round's snacks, so the sheet must be gone before the
        // list is.
        delete sheet;
    }
}

// ---- the referrer sheet ----

TEST_F(AgencyDirectoryTest, ReferSearchUsesOnlyTheNewestReply)
{
    // Taken from a user in the data set, so the three-letter search is sure to find someone. The
    // name has to be at least three characters long for the two texts to differ.
    const std::string someName = org->users()[3].value("name", "");
    const QString two = QString::fromStdString(someName.substr(0, 2));
    const QString three = QString::fromStdString(someName.substr(0, 3));
    // The two-letter answer comes late, once the three-letter one is shown.
    auto late = std::make_shared<testsupport::ReplyHold>();
    OrgDataSet::Fault slow;
    slow.kind = OrgDataSet::Fault::Kind::delay;
    slow.beforeAnswer = [late] { late->waitForRelease(); };
    // The held reply carries a user of its own, whose name tells on screen and in the log which of
    // the two replies is meant.
    slow.reply = {{"status", true}, {"users", Json::array({{{"id", 1}, {"name", "Stale"}, {"email", "stale@x"}}})}};
    slow.times = 1;
    org->setFault("admin/search_users", slow);
    auto out = std::make_shared<std::optional<SetReferSheet::Result>>();
    auto* sheet = new SetReferSheet(host.get(), QStringLiteral("Metro"), Json(), out);
    sheet->show();
    EXPECT_EQ(sheet->placeholderText(), "Start typing to search users.");
    // Two spaces and one letter make three characters, but the minimum of two is counted after
    // trimming, so nothing is sent.
    sheet->searchField()->setText(QStringLiteral("  ") + two.left(1));
    QApplication::processEvents();
    EXPECT_EQ(sent("admin/search_users"), 0u) << "one character after trimming";
    sheet->searchField()->setText(two);
    // The slow answer goes to the two-letter request: it reached the backend first.
    ASSERT_TRUE(waitUntil([&] { return sent("admin/search_users") == 1; }));
    sheet->searchField()->setText(three);
    // The search counts as finished once the newest reply is in, though the two-letter one is
    // still being held.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSearching(); }));
    ASSERT_FALSE(sheet->results().empty());
    EXPECT_NE(sheet->results()[0].value("name", ""), "Stale");
    late->release();
    // The dropped reply leaves no trace in the sheet, so its arrival is read from the log; the
    // check after it would otherwise prove nothing.
    ASSERT_TRUE(waitUntil([&] {
        int n = 0;
        for (const QString& line : logLines)
            n += line.contains(QLatin1String("Stale")) ? 1 : 0;
        return n > 0;
    }));
    QApplication::processEvents();
    EXPECT_NE(sheet->results()[0].value("name", ""), "Stale") << "the older reply arrived last and was dropped";

    // Back to one character: empty at once, an outstanding reply dropped.
    sheet->searchField()->setText(three.left(1));
    // Checked with no wait in between: the list is emptied by the edit itself, not by a reply.
    EXPECT_TRUE(sheet->results().empty());
    EXPECT_EQ(sheet->placeholderText(), "Start typing to search users.");
    sheet->searchField()->setText(QStringLiteral("zzzzqq"));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSearching(); }));
    // A finished search without hits has its own text, different from the prompt shown while the
    // query is too short.
    EXPECT_EQ(sheet->placeholderText(), "No users found.");
    sheet->finish(-1);
    // The letter is taken after trimming and made a capital; a blank name gives "?".
    EXPECT_EQ(SetReferSheet::initial(QStringLiteral("  meera")), "M");
    EXPECT_EQ(SetReferSheet::initial(QStringLiteral("  ")), "?");
}

TEST_F(AgencyDirectoryTest, SearchBoxesDrawTheirLens)
{
    openScreen();
    // A strip of plain background has exactly one colour, so a second colour means something is
    // drawn there.
    EXPECT_GT(leadingInk(screen->searchField()), 1) << "directory search";
    auto out = std::make_shared<std::optional<SetReferSheet::Result>>();
    auto* sheet = new SetReferSheet(host.get(), QStringLiteral("Metro"), Json(), out);
    sheet->show();
    QApplication::processEvents();
    EXPECT_GT(leadingInk(sheet->searchField()), 1) << "referrer search";
    sheet->finish(-1);
}

TEST_F(AgencyDirectoryTest, ReferFlowLinksClearsAndReloads)
{
    openScreen();
    // Addressed by its place in the reply; the name check below stops the test if the data set's
    // order changes.
    const Json metro = screen->agencies()[7];
    ASSERT_EQ(metro.value("name", ""), "Metro Pulse");
    // "Clear" sends 0 and the directory reloads.
    backend.clearRequests();
    AppErrorHooks::runGuarded(screen->openSetRefer(metro));
    auto* sheet = shownSheet<SetReferSheet>(host.get());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->searchField()->hasFocus(); })) << "focus in the field on opening";
    sheet->findChild<QPushButton*>(QStringLiteral("referClear"))->click();
    // The reload starts only after the change is stored, so waiting for it also covers the call
    // that cleared the link.
    ASSERT_TRUE(waitUntil([&] { return sent("admin/agencies") == 1 && !screen->isLoading(); }));
    EXPECT_EQ(backend.requestsTo(directoryApi("admin/set_agency_refer"))[0].json(), Json({{"agency_id", 5008}, {"refer_id", 0}}));
    EXPECT_TRUE(noticeIs("Refer ID cleared", false));
    EXPECT_TRUE(screen->agencies()[7]["referer"].is_null());

    // Picking a user links it; a refusal without message says "Done" in red, no reload.
    const Json user = org->users()[5];
    // Uses the freshly loaded record. The copy in metro dates from before the clearing and still
    // names a referrer, which would bring the Clear button back.
    AppErrorHooks::runGuarded(screen->openSetRefer(screen->agencies()[7]));
    sheet = shownSheet<SetReferSheet>(host.get());
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->findChild<QPushButton*>(QStringLiteral("referClear"))) << "no referrer, no Clear";
    // Searching by the whole address brings the wanted user to the top, so picking the first
    // result links that user.
    sheet->searchField()->setText(QString::fromStdString(user.value("email", "")));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSearching() && !sheet->results().empty(); }));
    sheet->pick(0);
    ASSERT_TRUE(waitUntil([&] { return sent("admin/agencies") == 2 && !screen->isLoading(); }));
    EXPECT_EQ(screen->agencies()[7]["referer"]["email"], user["email"]);

    org->setFault("admin/set_agency_refer", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}}});
    AppErrorHooks::runGuarded(screen->openSetRefer(screen->agencies()[7]));
    sheet = shownSheet<SetReferSheet>(host.get());
    ASSERT_TRUE(sheet);
    sheet->clearLink();
    // The fallback text is the same for success and refusal, so the error mark is what tells them
    // apart.
    ASSERT_TRUE(waitUntil([&] { return noticeIs("Done", true); }));
    // Still the count from before: a refused change gives no reason to load the list again.
    EXPECT_EQ(sent("admin/agencies"), 2u);
}

TEST_F(AgencyDirectoryTest, LogoSheetWorksOnTheAgencyAndTheDirectoryReloadsWhenItCloses)
{
    openScreen();
    backend.clearRequests();
    AppErrorHooks::runGuarded(screen->openAgencyLogo(screen->agencies()[0]));
    auto* sheet = shownSheet<AgencyLogoSheet>(host.get());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("logoTitle"))->text(), "Northline Media — Logo");
    sheet->minScaleField()->setText(QStringLiteral("15"));
    // Waited for to its end with the sheet still open, so the absence of a reload below shows that
    // saving alone does not cause one.
    testsupport::run(sheet->saveMinScale());
    EXPECT_EQ(lastBody("admin/agency_logo_min_scale"), Json({{"agency_id", 5001}, {"min_scale", 15}}));
    EXPECT_TRUE(noticeIs("Minimum size set to 15%", false)) << "on the directory";
    EXPECT_EQ(sent("admin/agencies"), 0u);
    // Closing the sheet is what lets openAgencyLogo() go on to the reload, which then brings the
    // stored 15 into the list.
    sheet->finish(-1);
    ASSERT_TRUE(waitUntil([&] { return sent("admin/agencies") == 1 && !screen->isLoading(); }));
    EXPECT_EQ(screen->agencies()[0].value("agency_logo_min_scale", 0), 15);
}

// ---- pictures ----

TEST_F(AgencyDirectoryTest, ShotsOnXvfbDirectoryAndSheets)
{
    openScreen();
    screen->toggleExpanded(5001);
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("agency_directory_open")));

    AppErrorHooks::runGuarded(screen->openActions(screen->agencies()[0]));
    // Looked up by name and with no wait, so openActions() has to create the sheet before it first
    // suspends.
    auto* actions = host->findChild<BottomSheet*>(QStringLiteral("agencyActions"));
    ASSERT_TRUE(actions);
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("agency_actions")));
    actions->finish(-1);

    // One matching edition is enough to bring the sheet to its form with the choice already made.
    org->setFault("admin/resellers", {OrgDataSet::Fault::Kind::answer, 0, editionsReply({{"BRISQUELNEWS", "brisquel"}})});
    AppErrorHooks::runGuarded(screen->openSellSheet());
    auto* sell = shownSheet<SellAgencySheet>(host.get());
    ASSERT_TRUE(sell);
    ASSERT_TRUE(waitUntil([&] { return sell->face() == "form"; }));
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("agency_sell_sheet")));
    sell->finish(-1);

    AppErrorHooks::runGuarded(screen->openEdit(screen->agencies()[0]));
    auto* edit = shownSheet<EditAgencySheet>(host.get());
    ASSERT_TRUE(edit);
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("agency_edit_sheet")));
    edit->finish(-1);

    AppErrorHooks::runGuarded(screen->openSetRefer(screen->agencies()[0]));
    auto* refer = shownSheet<SetReferSheet>(host.get());
    ASSERT_TRUE(refer);
    refer->searchField()->setText(QStringLiteral("a"));
    // The single letter before sends nothing; the second letter makes the query long enough, and
    // the picture is taken once its results are in.
    refer->searchField()->setText(QStringLiteral("an"));
    ASSERT_TRUE(waitUntil([&] { return !refer->isSearching(); }));
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("agency_refer_sheet")));
    refer->finish(-1);
}

} // namespace

// ---- the edition records list ----

namespace {

// Builds on the directory fixture for its notice check and counters. Nothing here opens the
// directory, so `screen` stays null and helpers that read it, such as chipOf(), must not be
// called.
class ResellerListTest : public AgencyDirectoryTest {
protected:
    AdminResellersScreen* openList(const Json& records)
    {
        // Must be set before the screen is made, because showing the list already asks for the
        // records.
        org->setFault("admin/resellers", {OrgDataSet::Fault::Kind::answer, 0, {{"status", true}, {"resellers", records}}});
        list = new AdminResellersScreen(host.get());
        list->resize(host->size());
        list->show();
        EXPECT_TRUE(waitUntil([&] { return !list->isLoading(); }));
        return list;
    }
    QString lineOf(qint64 id, const char* name) const
    {
        QWidget* card = list->cardOf(id);
        auto* label = card ? card->findChild<QLabel*>(QLatin1String(name)) : nullptr;
        // A label may show a shortened text and keep the whole one in "fullText"; that one wins
        // when it is not empty. A missing card or label gives an empty text.
        return label ? label->property("fullText").toString().isEmpty() ? label->text() : label->property("fullText").toString()
                     : QString();
    }
    AdminResellersScreen* list = nullptr;
};

Json craftedEditions()
{
    // The records differ in what they lack: the first has a lower-case key and no status, the
    // third repeats its name as display name and has an empty package. The last has an id that is
    // no number, and the tests use it through its record, never through a card.
    return Json::parse(R"([
      {"id": 1, "name": "Tarnwick", "reseller_key": "master", "package_id": "com.tarnwick.app", "app_id": "RSLR-MASTER-00AA11"},
      {"id": 2, "name": "Northstar", "app_display_name": "Northstar News", "reseller_key": "NORTHSTAR", "status": 0},
      {"id": 3, "name": "Brisquel", "app_display_name": "Brisquel", "reseller_key": "BRISQUELNEWS", "package_id": ""},
      {"id": "x", "name": "Broken id", "reseller_key": "BROKEN"}
    ])");
}

TEST_F(ResellerListTest, CardsAndMenusFollowTheRecord)
{
    openList(craftedEditions());
    EXPECT_EQ(lineOf(1, "chipMaster"), "MASTER") << "any letter case";
    EXPECT_EQ(lineOf(1, "chipStatus"), "Active") << "no status";
    EXPECT_EQ(lineOf(2, "chipStatus"), "Disabled");
    EXPECT_EQ(lineOf(2, "resellerDisplayName"), "Northstar News");
    EXPECT_EQ(lineOf(3, "resellerDisplayName"), QString()) << "equal to the name";
    EXPECT_EQ(lineOf(3, "resellerPackage"), "—");
    EXPECT_EQ(lineOf(1, "resellerAppId"), "RSLR-MASTER-00AA11");
    EXPECT_EQ(lineOf(2, "resellerAppId"), QString());
    QWidget* key = list->cardOf(1)->findChild<QLabel*>(QStringLiteral("resellerKey"));
    EXPECT_EQ(key->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    const Json records = craftedEditions();
    // The master record and the one without a usable id can only be edited. For the others the
    // middle entry is the opposite of the current state: status 0 offers "Activate", a missing
    // status counts as active and offers "Deactivate".
    EXPECT_EQ(AdminResellersScreen::menuEntries(records[0]), QStringList({"Edit"}));
    EXPECT_EQ(AdminResellersScreen::menuEntries(records[1]), QStringList({"Edit", "Activate", "Delete"}));
    EXPECT_EQ(AdminResellersScreen::menuEntries(records[2]), QStringList({"Edit", "Deactivate", "Delete"}));
    EXPECT_EQ(AdminResellersScreen::menuEntries(records[3]), QStringList({"Edit"}));
}

TEST_F(ResellerListTest, SearchOnEnterAsksTheFirstPage)
{
    openList(craftedEditions());
    EXPECT_EQ(list->searchField()->placeholderText(), "Search by name, key, package…");
    QTest::keyClicks(list->searchField(), QStringLiteral(" north "));
    EXPECT_GT(leadingInk(list->searchField()), 1) << "the lens stays while typing";
    // The first typing was for the look of the box. The count starts here, so the second typing is
    // the one shown to send nothing before Enter.
    backend.clearRequests();
    list->searchField()->clear();
    QTest::keyClicks(list->searchField(), QStringLiteral(" north "));
    QApplication::processEvents();
    EXPECT_EQ(sent("admin/resellers"), 0u);
    QTest::keyClick(list->searchField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sent("admin/resellers") == 1 && !list->isLoading(); }));
    const auto r = backend.requestsTo(directoryApi("admin/resellers"))[0];
    EXPECT_EQ(r.param("search"), "north");
    EXPECT_EQ(r.param("page"), "1");
}

TEST_F(ResellerListTest, StatusAndDeleteSendTheIdAsAnIntegerAndReload)
{
    openList(craftedEditions());
    const Json records = craftedEditions();
    backend.clearRequests();
    // The record has status 0, so the switch sends 1 and the notice says "Activated".
    testsupport::run(list->toggleStatus(records[1]));
    EXPECT_EQ(backend.requestsTo(directoryApi("admin/reseller_status"))[0].json(), Json({{"id", 2}, {"status", 1}}));
    EXPECT_TRUE(noticeIs("Activated", false));
    ASSERT_TRUE(waitUntil([&] { return sent("admin/resellers") == 1 && !list->isLoading(); }));

    // The id is part of this call's path, so the fault is set with a pattern and the request is
    // later looked up under the path ending in 3.
    org->setFault("admin/reseller/*", {OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}, {"message", "Has users"}}, 1});
    AppErrorHooks::runGuarded(list->confirmDelete(records[2]));
    auto* ask = shownTop<QDialog>("deleteResellerDialog");
    ASSERT_TRUE(ask);
    // The dialog was looked up as a plain QDialog; informativeText() belongs to QMessageBox, hence
    // the cast.
    EXPECT_TRUE(static_cast<QMessageBox*>(ask)->informativeText().startsWith("This will delete \"Brisquel\". Users belonging"));
    ask->findChild<QPushButton*>(QStringLiteral("deleteConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return noticeIs("Has users", true); }));
    EXPECT_TRUE(list->cardOf(3)) << "a refused delete keeps the card";
    EXPECT_EQ(backend.requestsTo(directoryApi("admin/reseller/3")).size(), 1u);

    // A record whose id is not above 0 opens nothing.
    backend.clearRequests();
    // Can be waited for to its end, because with the id "x" no sheet opens that would need
    // closing.
    testsupport::run(list->openEditSheet(records[3]));
    EXPECT_TRUE(backend.requests().empty());
}

// The card menu's "Delete" reads in red and, clicked, asks before anything is sent.
TEST_F(ResellerListTest, MenuDeleteIsRedAndAsksFirst)
{
    openList(craftedEditions());
    backend.clearRequests();
    bool red = false;
    bool clickedDelete = false;
    bool menuRan = false;
    // Armed before the click, so it runs from the menu's event loop even if the click does not
    // return until the menu has closed.
    QTimer::singleShot(200, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QWidget* entry = menu ? menu->findChild<QWidget*>(QStringLiteral("dangerEntry")) : nullptr;
        // Set before the entry is checked, so the wait below ends in either case and a missing
        // entry fails at its own assertion.
        menuRan = true;
        if (!entry) {
            testsupport::closeOpenPopup();
            return;
        }
        const QImage shot = entry->grab().toImage();
        for (int y = 0; y < shot.height() && !red; ++y)
            for (int x = 0; x < shot.width() && !red; ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Red has to lead green and blue by more than 60: (200, 40, 40) passes since 200
                // is above 100, a grey of (200, 200, 200) does not. One such pixel is enough and
                // ends both loops.
                red = c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }
        // Comes after the grab, since clicking the entry closes the menu and its picture could no
        // longer be taken.
        QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
        clickedDelete = true;
    });
    testsupport::clickOn(list->cardOf(2)->findChild<QToolButton*>(QStringLiteral("resellerMenu")));
    ASSERT_TRUE(waitUntil([&] { return menuRan; }));
    ASSERT_TRUE(clickedDelete) << "the menu has its red Delete entry";
    EXPECT_TRUE(red) << "the entry's text is drawn in the error red";
    auto* ask = shownTop<QDialog>("deleteResellerDialog");
    ASSERT_TRUE(ask) << "a click on Delete asks first";
    EXPECT_TRUE(static_cast<QMessageBox*>(ask)->informativeText().startsWith("This will delete \"Northstar\"."));
    // Opening the menu and choosing Delete has sent nothing yet; the dialog is then turned down so
    // it does not outlast the test.
    EXPECT_TRUE(backend.requests().empty());
    ask->reject();
}

TEST_F(ResellerListTest, ShotsOnXvfbResellerCards)
{
    openList(craftedEditions());
    // Waits for the pictures first, so the saved shot shows the cards as they look when complete.
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("reseller_cards")));
}

} // namespace
