/*
 * Drives the reporter list, the rights dialog, the sheet that adds a reporter and the referral
 * list against a local fake backend, checking both what the widgets show and which requests
 * arrive. The fixture signs in as an agency, opens the page, waits for its first load and then
 * empties the request record, so later counts cover only what a test caused. Tasks that stay open
 * while a dialog waits are started without awaiting them, and the tests then poll for the window.
 * The derived fixture opens the sheet directly on the host and records its messages and finish
 * code. Faults planted in the data set stand in for refusals, broken connections and late replies.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "support/real_input.h"
#include "app/widgets/screen_icons.h"
#include "app/config/app_theme.h"
#include "app/screens/create_reporter_sheet.h"
#include "app/screens/my_referers_screen.h"
#include "app/screens/my_users_screen.h"
#include "app/screens/reporter_rights_dialog.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/notice.h"
#include "org_screen_test.h"
#include "support/event_wait.h"
#include "support/root_shot.h"
#include "support/pictures_arrived.h"
#include "support/reply_hold.h"

namespace {

// The eye button draws the given line icon, in the theme's muted ink, and no glyph text.
bool reporterEyeDraws(QToolButton* eye, QIcon (*make)(const QColor&))
{
    // Icons have no equality operator, so both are rendered at the same 18 by 18 size and compared
    // pixel by pixel.
    const QImage expected = ScreenIcons::themed(make, &ThemeColors::onSurfaceVariant).pixmap(18, 18).toImage();
    return eye->text().isEmpty() && eye->icon().pixmap(18, 18).toImage() == expected;
}

using Json = nlohmann::ordered_json;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

class MyUsersTest : public OrgScreenTest {
protected:
    // The base class signs in as admin and builds the host. The second sign-in replaces that
    // session, so it has to follow the base call, which creates the backend data the token comes
    // from.
    void SetUp() override
    {
        OrgScreenTest::SetUp();
        signIn("agency");
    }
    // The page is a child of the host and is deleted with it. A failed wait is only recorded here,
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    MyUsersScreen* openPage()
    {
        page = new MyUsersScreen(host.get());
        page->resize(host->size());
        page->show();
        EXPECT_TRUE(waitUntil([&] { return !page->isLoading(); }));
        backend.clearRequests();
        return page;
    }
    // An unknown id gives an empty list. Callers compare whole lists, so the order of the tags
    // matters as well as their text.
    QStringList tagsShown(qint64 id) const
    {
        QStringList out;
        if (QWidget* card = page->cardOf(id))
            for (QLabel* l : card->findChildren<QLabel*>(QStringLiteral("reporterTag")))
                out << l->text();
        return out;
    }
    // A missing card or label gives a null string, which differs from the non-empty texts the
    // tests expect, so the check fails instead of crashing.
    QString labelOf(qint64 id, const char* name) const
    {
        QWidget* card = page->cardOf(id);
        auto* l = card ? card->findChild<QLabel*>(QLatin1String(name)) : nullptr;
        return l ? l->text() : QString();
    }
    // Returns false while no notice exists, so it can serve as a polling condition.
    bool noticeIs(const QString& text, bool error) const
    {
        Notice* n = Notice::current(page);
        return n && n->text() == text && n->isError() == error;
    }
    // Starts the task and leaves it running, then polls for the visible dialog. The result is null
    // when none appears in time, so callers must assert it before use.
    ReporterRightsDialog* openRights(qint64 id)
    {
        AppErrorHooks::runGuarded(page->openPermissions(id));
        return shownTop<ReporterRightsDialog>("reporterRightsDialog");
    }

    MyUsersScreen* page = nullptr;
};

TEST_F(MyUsersTest, CardsShowStoredRightsAndTheDialogStartsFromItsOwnDefaults)
{
    openPage();
    struct Case {
        qint64 id;
        const char* avatar;
        const char* status;
        QStringList tags;
        // Expected switch positions in the dialog, which can differ from the card: 802 has no
        // Export tag, yet its export switch starts on. galleryOpen is whether the gallery switch
        // can be operated, and in each row it equals exporting.
        bool pc, news, exporting, gallery, galleryOpen;
    } cases[] = {
        {801, "A", "Active", {"News", "Project", "Export", "PC"}, true, true, true, true, true},
        {802, "B", "Active", {"News"}, false, true, true, false, true},          // no status, rights missing
        {803, "C", "Disabled", {"News", "Project"}, false, true, false, false, false}, // gallery on, export off
        {804, "?", "Active", {"News"}, false, true, true, false, true},          // 1 and "true" are not the boolean
    };
    for (const Case& c : cases) {
        EXPECT_EQ(labelOf(c.id, "reporterAvatar"), c.avatar) << c.id;
        EXPECT_EQ(labelOf(c.id, "reporterStatus"), c.status) << c.id;
        EXPECT_EQ(tagsShown(c.id), c.tags) << c.id;
        ReporterRightsDialog* d = openRights(c.id);
        ASSERT_TRUE(d) << c.id;
        EXPECT_EQ(d->pcSwitch()->isChecked(), c.pc) << c.id;
        EXPECT_EQ(d->newsSwitch()->isChecked(), c.news) << c.id;
        EXPECT_EQ(d->exportSwitch()->isChecked(), c.exporting) << c.id;
        EXPECT_EQ(d->gallerySwitch()->isChecked(), c.gallery) << c.id;
        EXPECT_EQ(d->gallerySwitch()->isEnabled(), c.galleryOpen) << c.id;
        // The lookup goes by type and object name, so a dialog left open could be taken for the
        // next reporter's. Processing events lets the closing finish first.
        d->reject();
        QApplication::processEvents();
    }
    EXPECT_EQ(labelOf(802, "reporterLogin"), "ID: bilal_k");
    EXPECT_EQ(sent("agency/reporter_permissions"), 0u) << "cancel sends nothing";
}

TEST_F(MyUsersTest, RightsSaveWritesIntoTheShownRecordAndFailuresKeepTheDialog)
{
    openPage();
    ReporterRightsDialog* d = openRights(803);
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->gallerySwitch()->isEnabled());
    EXPECT_EQ(d->galleryLine(), "Turn on video export first to allow saving to the gallery.");
    // The gallery switch depends on export, so export goes on first. Switching export off must
    // clear the gallery choice, and both are then set again so that the saves below carry two
    // changed rights.
    d->exportSwitch()->setChecked(true);
    d->gallerySwitch()->setChecked(true);
    d->exportSwitch()->setChecked(false);
    EXPECT_FALSE(d->gallerySwitch()->isChecked()) << "export off takes the gallery with it";
    d->exportSwitch()->setChecked(true);
    d->gallerySwitch()->setChecked(true);

    // A refusal and a broken connection both leave the dialog open, usable, with its values.
    for (OrgDataSet::Fault fault : {OrgDataSet::Fault{OrgDataSet::Fault::Kind::refuse, 0, {{"status", false}, {"message", "Not now"}}, 1},
                                    OrgDataSet::Fault{OrgDataSet::Fault::Kind::drop, 0, {}, 1}}) {
        // No fault is cleared after the loop, yet the click there must succeed, so each fault has
        // to be used up by the one save it meets.
        org->setFault("agency/reporter_permissions", fault);
        // The count grows across the rounds, so it is read afresh: the first save takes it from 0
        // to 1, the second from 1 to 2.
        const size_t before = sent("agency/reporter_permissions");
        testsupport::run(d->save());
        EXPECT_EQ(sent("agency/reporter_permissions"), before + 1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isBusy());
        EXPECT_TRUE(d->saveButton()->isEnabled());
        EXPECT_TRUE(d->gallerySwitch()->isChecked());
        EXPECT_TRUE(Notice::current(page) && Notice::current(page)->isError());
    }
    // Unlike the awaited save() calls above, a click returns before the reply, so the outcome has
    // to be polled.
    d->saveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Permissions updated"), false); }));
    // The body carries all four rights, including the two left untouched. Json keeps insertion
    // order, so the order of the keys is part of the comparison.
    EXPECT_EQ(lastBody("agency/reporter_permissions"), Json::parse(R"({"reporter_id": 803, "pc_login_allowed": false,
      "can_make_news": true, "can_export_video": true, "can_save_gallery": true})"));
    EXPECT_EQ(tagsShown(803), QStringList({"News", "Project", "Export"})) << "the card changed without a reload";
    EXPECT_EQ(sent("agency/reporters"), 0u);
}

TEST_F(MyUsersTest, LogOutAsksFirstAndTheSwitchReloads)
{
    openPage();
    // Cancel runs before confirm, so the single logout recorded at the end covers both rounds.
    for (const char* button : {"logoutCancel", "logoutConfirm"}) {
        AppErrorHooks::runGuarded(page->forceLogout(802));
        auto* ask = shownTop<QMessageBox>("logoutReporterDialog");
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->informativeText(), "\"bilal_k\" will be signed out of their device immediately.");
        ask->findChild<QPushButton*>(QLatin1String(button))->click();
        QApplication::processEvents();
    }
    ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Signed out of the device"), false); }));
    EXPECT_EQ(org->reporterLogouts(), std::vector<long long>({802})) << "the cancelled one sent nothing";
    EXPECT_EQ(sent("agency/reporters"), 0u);

    testsupport::run(page->toggleStatus(802));
    EXPECT_EQ(lastBody("agency/reporter_status"), Json({{"reporter_id", 802}, {"status", false}})) << "no status reads as active";
    // Both conditions are needed: isLoading() alone may be false before the reload starts, and the
    // request count alone is reached while the reply is still pending.
    ASSERT_TRUE(waitUntil([&] { return sent("agency/reporters") == 1 && !page->isLoading(); }));
    EXPECT_EQ(labelOf(802, "reporterStatus"), "Disabled");
}

// Works without a MyUsersScreen, so page stays null and noticeIs() is of no use here; messages are
// read from snacks instead.
class CreateReporterTest : public MyUsersTest {
protected:
    CreateReporterSheet* openSheet()
    {
        result.reset();
        sheet = new CreateReporterSheet(host.get(), [this](const QString& text, bool error) { snacks.emplace_back(text, error); });
        // Connected before the sheet runs, so an early finish is not missed.
        QObject::connect(sheet, &BottomSheet::finished, host.get(), [this](int r) { result = r; });
        // The sheet is passed as a parameter because parameters are copied into the coroutine
        // frame, while captures would die with the temporary lambda at the first suspension.
        AppErrorHooks::runGuarded([](CreateReporterSheet* s) -> QCoro::Task<void> {
            auto shown = BottomSheet::run(s);
            co_await shown;
        }(sheet));
        EXPECT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
        return sheet;
    }
    void fill(const QString& name, const QString& login, const QString& password, const QString& own)
    {
        sheet->nameField()->setText(name);
        // insert() adds at the cursor, so without the clear a second fill would join both logins,
        // "ab" and "Dev.Rao@Field" becoming "abDev.Rao@Field".
        sheet->loginField()->clear();
        sheet->loginField()->insert(login);
        sheet->passwordField()->setText(password);
        sheet->ownPasswordField()->setText(own);
    }
    CreateReporterSheet* sheet = nullptr;
    // Empty until the sheet finishes, which keeps "still open" apart from any finish code.
    std::optional<int> result;
    // Message text with its error flag, in the order the sheet reported them.
    std::vector<std::pair<QString, bool>> snacks;
};

TEST_F(CreateReporterTest, TheUserIdKeepsOnlyAllowedCharactersAndGoesInLowerCase)
{
    openSheet();
    QTest::keyClicks(sheet->loginField(), QStringLiteral("News Team#1"));
    // The space and the # are dropped but the capitals stay; lower case is applied only in the
    // request, as the body check further down shows.
    EXPECT_EQ(sheet->loginField()->text(), "NewsTeam1");
    sheet->loginField()->clear();
    sheet->loginField()->insert(QStringLiteral("News Team#1"));
    EXPECT_EQ(sheet->loginField()->text(), "NewsTeam1") << "pasted";
    EXPECT_EQ(CreateReporterSheet::loginFilter(QString(120, QLatin1Char('a'))).size(), 100);
    EXPECT_EQ(sheet->ownPasswordField()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(reporterEyeDraws(sheet->ownPasswordEye(), ScreenIcons::eyeOff)) << "a crossed eye while hidden";
    testsupport::clickOn(sheet->ownPasswordEye());
    EXPECT_EQ(sheet->ownPasswordField()->echoMode(), QLineEdit::Normal);
    EXPECT_TRUE(reporterEyeDraws(sheet->ownPasswordEye(), ScreenIcons::eye)) << "an open eye while shown";

    // Each value breaks its own field's rule: a one-letter name counts as missing, the login has 2
    // of 3 characters, the password 5 of 6, and the last field is empty.
    fill(QStringLiteral("A"), QStringLiteral("ab"), QStringLiteral("12345"), QString());
    sheet->submit();
    EXPECT_EQ(sheet->errorOf(sheet->nameField()), "Required");
    EXPECT_EQ(sheet->errorOf(sheet->loginField()), "At least 3 characters");
    EXPECT_EQ(sheet->errorOf(sheet->passwordField()), "Min 6 characters");
    EXPECT_EQ(sheet->errorOf(sheet->ownPasswordField()), "Enter your password");
    EXPECT_EQ(sent("agency/reporter_create"), 0u);

    // The name is trimmed before sending but the password is not: six spaces meet the minimum
    // length and must arrive unchanged.
    fill(QStringLiteral(" Dev Rao "), QStringLiteral("Dev.Rao@Field"), QStringLiteral("      "), QString::fromLatin1(OrgDataSet::kAgencyPassword));
    sheet->addButton()->click();
    sheet->addButton()->click();
    EXPECT_FALSE(sheet->ownPasswordField()->isEnabled()) << "disabled while submitting";
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(sent("agency/reporter_create"), 1u) << "a double click sends one request";
    EXPECT_EQ(lastBody("agency/reporter_create"),
              Json({{"name", "Dev Rao"}, {"login_id", "dev.rao@field"}, {"password", "      "}, {"agency_password", OrgDataSet::kAgencyPassword}}));
    EXPECT_EQ(org->reporters().back().value("login_id", ""), "dev.rao@field");
    EXPECT_TRUE(std::find(snacks.begin(), snacks.end(), std::pair{QStringLiteral("User added"), false}) != snacks.end());
}

TEST_F(CreateReporterTest, AWrongAgencyPasswordIsARefusalAndALateReplyIsDropped)
{
    openSheet();
    fill(QStringLiteral("Dev Rao"), QStringLiteral("devrao"), QStringLiteral("secret1"), QStringLiteral("wrong"));
    sheet->submit();
    // Relies on submit() marking the sheet as submitting before it returns; otherwise this wait
    // would end at once.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isSubmitting(); }));
    EXPECT_TRUE(std::find(snacks.begin(), snacks.end(), std::pair{QStringLiteral("Your password is incorrect"), true}) != snacks.end());
    EXPECT_TRUE(AuthService::instance().isSignedIn()) << "a 401 here keeps the session";
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(sheet->nameField()->text(), "Dev Rao");

    snacks.clear();
    // The create is answered once the sheet has closed.
    auto held = std::make_shared<testsupport::ReplyHold>();
    // The hook shares ownership of the hold, so the hold outlives this scope if an assertion
    // returns early.
    org->setFault("agency/reporter_create", {OrgDataSet::Fault::Kind::delay, 0, {}, -1, 200, [held] { held->waitForRelease(); }});
    sheet->ownPasswordField()->setText(QString::fromLatin1(OrgDataSet::kAgencyPassword));
    bool handled = false;
    // The closed sheet reports nothing, so this wrapper sets a flag when send() has run to its
    // end. Without it the test could not tell a dropped reply from one still on its way.
    AppErrorHooks::runGuarded([](CreateReporterSheet* s, bool* done) -> QCoro::Task<void> {
        auto sending = s->send();
        co_await sending;
        *done = true;
    }(sheet, &handled));
    // The first request was the refused one. The second must have reached the backend before the
    // sheet closes, and the reply is released only after that.
    ASSERT_TRUE(waitUntil([&] { return sent("agency/reporter_create") == 2; }));
    sheet->finish(-1);
    held->release();
    ASSERT_TRUE(waitUntil([&] { return handled; }));
    // Four stored reporters plus this one; the refused attempt added none.
    EXPECT_EQ(org->reporters().size(), 5u) << "created all the same";
    EXPECT_TRUE(snacks.empty()) << "no message after the sheet closed";
    // A late success that finished the sheet again would overwrite the -1.
    EXPECT_EQ(result, -1);
}

TEST_F(MyUsersTest, ReferralsFailSilentlyAndListTheLinkedAgencies)
{
    signIn("user");
    org->setFault("referral/my_referers", {OrgDataSet::Fault::Kind::drop, 0, {}, 1});
    auto* referrals = new MyReferersScreen(host.get());
    referrals->resize(host->size());
    referrals->show();
    ASSERT_TRUE(waitUntil([&] { return !referrals->isLoading(); }));
    EXPECT_EQ(referrals->face(), "empty");
    EXPECT_FALSE(Notice::current(referrals));
    // The dropped connection is spent, so this load gets a real answer with no entries. Failure
    // and an empty list thus lead to the same face.
    testsupport::run(referrals->load());
    EXPECT_EQ(referrals->face(), "empty") << "nobody links this account";
    delete referrals;

    // The directory links two agencies to one user; that user sees both.
    const long long me = org->users().front().value("id", 0LL);
    // The links are made under an admin session; the later sign-in passes the user's id so that
    // the token belongs to the linked account.
    signIn("admin");
    for (qint64 agency : {5001, 5008})
        ASSERT_TRUE(testsupport::run(AuthService::instance().setAgencyRefer(agency, me)).value("status", false));
    signIn("user", me);
    referrals = new MyReferersScreen(host.get());
    referrals->show();
    ASSERT_TRUE(waitUntil([&] { return !referrals->isLoading(); }));
    EXPECT_EQ(referrals->face(), "list");
    QStringList names;
    for (QLabel* l : referrals->findChildren<QLabel*>(QStringLiteral("refererName")))
        names << l->text();
    EXPECT_EQ(names, QStringList({"Northline Media", "Metro Pulse"}));
    org->setFault("referral/my_referers", {OrgDataSet::Fault::Kind::refuse, 0, {}, 1});
    testsupport::run(referrals->load());
    // The refused reload must not fall back to the empty face, as the failed first load did.
    EXPECT_EQ(referrals->referers().size(), 2u) << "a failed reload keeps the entries";
}

TEST_F(MyUsersTest, ShotsOnXvfbReporterPages)
{
    openPage();
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("my_users_cards")));
    ReporterRightsDialog* d = openRights(803);
    ASSERT_TRUE(d);
    testsupport::spin(200);
    // The dialog is a window of its own and would be absent from a shot of the host, so the root
    // is captured.
    EXPECT_TRUE(testsupport::saveRootShot(QStringLiteral("my_users_rights_gallery_locked")));
    d->reject();
    AppErrorHooks::runGuarded(page->openCreate());
    CreateReporterSheet* sheet = nullptr;
    // The sheet is created by the running task, so the search under the host is repeated until it
    // exists and is visible.
    ASSERT_TRUE(waitUntil([&] { return (sheet = host->findChild<CreateReporterSheet*>()) && sheet->isVisible(); }));
    sheet->nameField()->setText(QStringLiteral("Dev Rao"));
    sheet->loginField()->setText(QStringLiteral("devrao"));
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("my_users_add_sheet")));
    sheet->finish(-1);
    // Clears the host for the referral screen. The sheet is finished first, and page must not be
    // used after this.
    delete page;

    const long long me = org->users().front().value("id", 0LL);
    signIn("admin");
    for (qint64 agency : {5001, 5008})
        testsupport::run(AuthService::instance().setAgencyRefer(agency, me));
    signIn("user", me);
    auto* referrals = new MyReferersScreen(host.get());
    referrals->resize(host->size());
    referrals->show();
    ASSERT_TRUE(waitUntil([&] { return !referrals->isLoading(); }));
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("my_referer_list")));
}

} // namespace
