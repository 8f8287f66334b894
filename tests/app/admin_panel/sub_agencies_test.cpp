// A distributor's own agencies on the organisation data set: the list's search, the
// creation sheet's filter and checks, reloads that fail, the detail page's lookup in the
// whole list, its edit dialog and device release, and the backend's refusal of agencies
// that are not the distributor's own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "app/screens/create_agency_sheet.h"
#include "app/screens/my_agencies_screen.h"
#include "app/screens/sub_agency_detail_screen.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "org_screen_test.h"
#include "support/event_wait.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

class SubAgenciesTest : public OrgScreenTest {
protected:
    void SetUp() override
    {
        OrgScreenTest::SetUp();
        signIn("agency");
        nav = std::make_unique<Navigator>();
        nav->resize(900, 760);
        nav->show();
    }
    void TearDown() override
    {
        nav.reset();
        OrgScreenTest::TearDown();
    }
    MyAgenciesScreen* openList()
    {
        list = new MyAgenciesScreen();
        nav->push(list);
        EXPECT_TRUE(waitUntil([&] { return !list->isLoading(); }));
        backend.clearRequests();
        return list;
    }
    SubAgencyDetailScreen* openDetail(qint64 id)
    {
        detail = new SubAgencyDetailScreen(id);
        nav->push(detail);
        EXPECT_TRUE(waitUntil([&] { return !detail->isLoading(); }));
        backend.clearRequests();
        return detail;
    }
    QStringList cardNames() const
    {
        QStringList out;
        for (QLabel* l : list->findChildren<QLabel*>(QStringLiteral("agencyName")))
            out << l->text();
        return out;
    }
    static bool noticeIs(QWidget* page, const QString& text, bool error)
    {
        Notice* n = Notice::current(page);
        return n && n->text() == text && n->isError() == error;
    }
    CreateAgencySheet* openSheet()
    {
        AppErrorHooks::runGuarded(list->openCreate());
        CreateAgencySheet* sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = nav->findChild<CreateAgencySheet*>()) && sheet->isVisible(); }));
        return sheet;
    }
    // Runs the edit dialog with these texts and presses Save.
    void saveDetails(const QString& name, const QString& phone)
    {
        AppErrorHooks::runGuarded(detail->editDetails());
        auto* dialog = shownTop<QDialog>("editDetailsDialog");
        ASSERT_TRUE(dialog);
        dialog->findChild<QLineEdit*>(QStringLiteral("editAgencyName"))->setText(name);
        dialog->findChild<QLineEdit*>(QStringLiteral("editAgencyPhone"))->setText(phone);
        dialog->findChild<QPushButton*>(QStringLiteral("editSave"))->click();
    }
    void answerReset(bool reset)
    {
        auto* ask = shownTop<QMessageBox>("resetDeviceDialog");
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->windowTitle(), "Reset device?");
        ask->findChild<QPushButton*>(reset ? QStringLiteral("resetConfirm") : QStringLiteral("resetCancel"))->click();
    }

    std::unique_ptr<Navigator> nav;
    MyAgenciesScreen* list = nullptr;
    SubAgencyDetailScreen* detail = nullptr;
};

TEST_F(SubAgenciesTest, SearchFindsByNameOrLoginInListOrder)
{
    openList();
    ASSERT_TRUE(list->searchField()->isVisibleTo(list));
    EXPECT_EQ(list->searchField()->placeholderText(), "Search agencies by name or ID");
    struct Case {
        QString query;
        QStringList names;
        QString line;
    };
    const Case cases[] = {
        {QString(), {"Abc News", "Valley Wire", "Coastline Daily"}, QString()},
        {QStringLiteral("AB"), {"Abc News", "Valley Wire"}, QString()}, // "Abc News" by name, "xab.01" by login
        {QStringLiteral("   "), {"Abc News", "Valley Wire", "Coastline Daily"}, QString()},
        {QStringLiteral("  COAST-d "), {"Coastline Daily"}, QString()},
        {QStringLiteral("zzz"), {}, QStringLiteral("No agencies match your search.")},
    };
    for (const Case& c : cases) {
        list->searchField()->setText(c.query);
        EXPECT_EQ(cardNames(), c.names) << c.query.toStdString();
        EXPECT_EQ(list->emptyLine(), c.line) << c.query.toStdString();
    }
    EXPECT_EQ(sent("agency/sub_agencies"), 0u) << "the search runs on the loaded list";
    testsupport::run(list->load());
    EXPECT_EQ(list->searchField()->text(), "zzz") << "the search survives a reload";
}

TEST_F(SubAgenciesTest, NoRecordsHideTheSearchAndAFailedReloadKeepsTheCards)
{
    org->setFault("agency/sub_agencies", {OrgDataSet::Fault::Kind::answer, 0, Json{{"status", true}, {"agencies", nullptr}}, 1});
    openList();
    EXPECT_FALSE(list->searchField()->isVisibleTo(list));
    EXPECT_EQ(list->emptyLine(), "No agencies yet. Tap \"Add Agency\".");
    EXPECT_TRUE(list->addButton()->isVisibleTo(list));

    testsupport::run(list->load());
    ASSERT_EQ(cardNames().size(), 3);
    struct Failure {
        OrgDataSet::Fault fault;
        QString message;
    };
    const Failure failures[] = {
        {{OrgDataSet::Fault::Kind::refuse, 0, Json{{"status", false}}, 1}, QStringLiteral("Failed to load")},
        {{OrgDataSet::Fault::Kind::refuse, 0, Json{{"status", false}, {"message", "Session busy"}}, 1}, QStringLiteral("Session busy")},
        {{OrgDataSet::Fault::Kind::drop, 0, {}, 1}, QString()},
    };
    for (const Failure& f : failures) {
        org->setFault("agency/sub_agencies", f.fault);
        testsupport::run(list->load());
        EXPECT_EQ(cardNames().size(), 3) << f.message.toStdString();
        Notice* n = Notice::current(list);
        ASSERT_TRUE(n);
        EXPECT_TRUE(n->isError());
        if (!f.message.isEmpty()) {
            EXPECT_EQ(n->text(), f.message);
        }
    }
}

TEST_F(SubAgenciesTest, CreationSheetFiltersChecksAndKeepsInputOnRefusal)
{
    openList();
    CreateAgencySheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_LE(sheet->card()->height(), int(nav->height() * 0.92) + 1);
    sheet->loginField()->insert(QStringLiteral("News Team#1"));
    EXPECT_EQ(sheet->loginField()->text(), "NewsTeam1") << "pasted";
    EXPECT_EQ(sheet->passwordField()->echoMode(), QLineEdit::Normal) << "the password shows in clear";

    struct Check {
        QString name, login, password;
        QString nameError, loginError, passwordError;
    };
    const Check checks[] = {
        {QStringLiteral("  A  "), QStringLiteral("ab"), QStringLiteral("12345"), QStringLiteral("Required"),
         QStringLiteral("At least 3 characters"), QStringLiteral("Min 6 characters")},
        {QStringLiteral("Ok"), QStringLiteral("abc"), QStringLiteral("     "), QString(), QString(), QStringLiteral("Min 6 characters")},
    };
    for (const Check& c : checks) {
        sheet->nameField()->setText(c.name);
        sheet->loginField()->setText(c.login);
        sheet->passwordField()->setText(c.password);
        testsupport::run(sheet->send());
        EXPECT_EQ(sheet->errorOf(sheet->nameField()), c.nameError);
        EXPECT_EQ(sheet->errorOf(sheet->loginField()), c.loginError);
        EXPECT_EQ(sheet->errorOf(sheet->passwordField()), c.passwordError);
    }
    EXPECT_EQ(sent("agency/sub_agency_create"), 0u);

    // A login that is taken: the backend's message, the sheet and its input stay.
    sheet->nameField()->setText(QStringLiteral("Second Abc"));
    sheet->loginField()->setText(QStringLiteral("ABC.news"));
    sheet->passwordField()->setText(QStringLiteral("secret1"));
    testsupport::run(sheet->send());
    EXPECT_TRUE(noticeIs(list, QStringLiteral("This user ID is taken"), true));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->loginField()->text(), "ABC.news");
    EXPECT_FALSE(sheet->isSubmitting());

    sheet->nameField()->setText(QStringLiteral("  Delta Desk  "));
    sheet->loginField()->setText(QStringLiteral(" NewsTeam1"));
    sheet->passwordField()->setText(QStringLiteral(" pass 1 "));
    testsupport::run(sheet->send());
    EXPECT_EQ(lastBody("agency/sub_agency_create"), Json({{"name", "Delta Desk"}, {"login_id", "newsteam1"}, {"password", " pass 1 "}}));
    EXPECT_TRUE(noticeIs(list, QStringLiteral("Agency added"), false));
    ASSERT_TRUE(waitUntil([&] { return cardNames().contains(QStringLiteral("Delta Desk")); })) << "the list loads again";
}

TEST_F(SubAgenciesTest, DetailFindsItsRecordInTheWholeListOrSaysNotFound)
{
    struct Case {
        qint64 id;
        QString title;
        bool found;
    };
    const Case cases[] = {
        {3101, QStringLiteral("Abc News"), true},
        {3102, QStringLiteral("Valley Wire"), true}, // its id comes as text
        {3199, QStringLiteral("Agency"), false},     // deleted meanwhile
        {5003, QStringLiteral("Agency"), false},     // another distributor's
    };
    for (const Case& c : cases) {
        openDetail(c.id);
        EXPECT_EQ(detail->title(), c.title) << c.id;
        EXPECT_EQ(detail->notFoundShown(), !c.found) << c.id;
        EXPECT_EQ(detail->actionRow(QStringLiteral("Reset device")) != nullptr, c.found) << c.id;
        nav->remove(detail);
    }
    openDetail(3101);
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("summaryUsers"))->text(), "3");
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("summaryLogin"))->text(), "ID: abc.news");
    for (const char* title : {"Users & Devices", "Agency logo", "Reset device", "Edit details", "Reset password"})
        EXPECT_TRUE(detail->actionRow(QString::fromUtf8(title))) << title;

    // A transport failure reads like a deleted agency on the first load, and keeps the
    // record on a later one.
    org->setFault("agency/sub_agencies", {OrgDataSet::Fault::Kind::drop, 0, {}, 1});
    testsupport::run(detail->load());
    EXPECT_EQ(detail->title(), "Abc News");
    EXPECT_EQ(Notice::current(detail), nullptr) << "load failures are silent";
    nav->remove(detail);
    org->setFault("agency/sub_agencies", {OrgDataSet::Fault::Kind::drop, 0, {}, 1});
    openDetail(3101);
    EXPECT_TRUE(detail->notFoundShown());
}

TEST_F(SubAgenciesTest, DetailEditChecksSendsTrimmedAndReloads)
{
    openDetail(3101);
    saveDetails(QStringLiteral("  X "), QStringLiteral("123"));
    ASSERT_TRUE(waitUntil([&] { return noticeIs(detail, QStringLiteral("Name must be at least 2 characters"), true); }));
    EXPECT_EQ(sent("agency/sub_agency_update"), 0u);

    org->setFault("agency/sub_agency_update", {OrgDataSet::Fault::Kind::refuse, 0, Json{{"status", false}, {"message", "Name in use"}}, 1});
    saveDetails(QStringLiteral("Abc Prime"), QString());
    ASSERT_TRUE(waitUntil([&] { return noticeIs(detail, QStringLiteral("Name in use"), true); }));
    EXPECT_EQ(detail->title(), "Abc News") << "a refused edit changes nothing shown";

    backend.clearRequests();
    saveDetails(QStringLiteral("  Abc Prime "), QStringLiteral("   "));
    ASSERT_TRUE(waitUntil([&] { return detail->title() == QLatin1String("Abc Prime"); }));
    EXPECT_EQ(lastBody("agency/sub_agency_update"), Json({{"sub_agency_id", 3101}, {"name", "Abc Prime"}, {"phone", ""}}));
    EXPECT_TRUE(noticeIs(detail, QStringLiteral("Agency updated"), false));
}

TEST_F(SubAgenciesTest, DetailDeviceResetAsksThenReleasesEveryPlatform)
{
    openDetail(3102);
    AppErrorHooks::runGuarded(detail->resetDevice());
    answerReset(false);
    testsupport::spin(50);
    EXPECT_EQ(sent("agency/sub_agency_reset_device"), 0u);

    AppErrorHooks::runGuarded(detail->resetDevice());
    answerReset(true);
    ASSERT_TRUE(waitUntil([&] { return noticeIs(detail, QStringLiteral("Done"), false); })) << "accepted without a message";
    EXPECT_EQ(lastBody("agency/sub_agency_reset_device"), Json({{"sub_agency_id", 3102}, {"platform", "all"}}));
    EXPECT_EQ(org->deviceResetsOf(3102), 1);
    EXPECT_EQ(sent("agency/sub_agencies"), 0u) << "the page is not loaded again";
}

TEST_F(SubAgenciesTest, ClosingTheDetailReloadsTheList)
{
    openList();
    AppErrorHooks::runGuarded(list->openDetail(3101));
    ASSERT_TRUE(waitUntil([&] { return (detail = nav->findChild<SubAgencyDetailScreen*>()) && !detail->isLoading(); }));
    backend.clearRequests();
    nav->remove(detail);
    ASSERT_TRUE(waitUntil([&] { return sent("agency/sub_agencies") == 1 && !list->isLoading(); }));
}

TEST_F(SubAgenciesTest, BackendRefusesOtherAgenciesAndNonDistributors)
{
    const Json stranger = testsupport::run(AuthService::instance().updateSubAgency(QStringLiteral("Mine now"), QString(), 5003));
    EXPECT_EQ(stranger, Json({{"status", false}, {"message", "This agency is not one of yours"}}));
    const Json reporters = testsupport::run(AuthService::instance().getSubAgencyReporters(5003));
    EXPECT_EQ(reporters.value("message", ""), "This agency is not one of yours");
    signIn("agency", 5008); // an agency that may not create agencies
    const Json plain = testsupport::run(AuthService::instance().getSubAgencies());
    EXPECT_EQ(plain.value("message", ""), "Only distributors may manage agencies");
}

} // namespace
