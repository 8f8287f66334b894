/*
 * Exercises what an administrator can do to a user account: the menu actions, the password
 * dialogs, calling, copying, links and the info sheet. A fake backend with an organisation data
 * set answers the requests, and tests compare the set before and after, the requests sent and the
 * notice shown over a host window. Most actions are coroutines that stop at a dialog, so a test
 * starts one, finds the dialog by its object name, plays the user and then lets the coroutine
 * finish. Opened links and log lines are recorded by the fixture, which at the end searches the
 * log for the passwords and codes a test listed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QTest>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrlQuery>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/screens/admin_panel/call_log_dialog.h"
#include "app/screens/admin_panel/password_actions.h"
#include "app/screens/admin_panel/user_account_actions.h"
#include "app/screens/admin_panel/user_card.h"
#include "app/screens/admin_panel/user_card_rules.h"
#include "app/screens/admin_panel/user_info_sheet.h"
#include "app/screens/admin_panel/user_management_page.h"
#include "app/screens/user_templates_screen.h"
#include "app/services/api_service.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/followup_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/password_reset_dialog.h"
#include "app/widgets/password_show_dialog.h"
#include "app/widgets/plain_password_dialog.h"
#include "app/widgets/screen_icons.h"
#include "platform/url_launcher.h"
#include "org_screen_test.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/real_input.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/org_data_set.h"
#include "support/root_shot.h"
#include "support/run_task.h"
#include "support/pictures_arrived.h"

namespace {
using Json = nlohmann::ordered_json;
using testsupport::FakeBackend;
using testsupport::FakeResponse;
using testsupport::OrgDataSet;
using testsupport::waitUntil;

// Full path of a call as the backend sees it: actionsApi("auth/login") is
// "/v19/index.php/auth/login". Faults on the data set are named by the short form without this
// prefix.
std::string actionsApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}


// Clicks the button with this object name anywhere below `w`; QAbstractButton covers push and tool
// buttons alike. A missing button fails the test but only leaves this helper, so the caller's next
// lines still run.
void clickIn(QWidget* w, const char* button)
{
    auto* b = w->findChild<QAbstractButton*>(QLatin1String(button));
    ASSERT_TRUE(b) << button;
    b->click();
}

// Holds the signed-in session, the host window the dialogs belong to and the records of what the
// actions did. Members are destroyed in reverse order, so the data set goes before the backend it
// was built on.
class AccountActionsTest : public ::testing::Test {
protected:
    // The order matters: the services need the running backend's address, signIn() takes its token
    // from the data set, and the actions need the host window they put dialogs and notices over.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        testsupport::pointServicesAt(backend);
        org = std::make_unique<OrgDataSet>(backend, 60);
        // Lines are only collected here and searched in TearDown, so a secret may be listed in
        // `secrets` after the step that could have logged it.
        ApiService::instance().setLogSinkForTesting([this](const QString& line) { logLines << line; });
        signIn("admin");
        host = std::make_unique<QWidget>();
        host->resize(1000, 720);
        host->show();
        UserAccountActions::Hooks hooks;
        hooks.refreshAll = [this] { ++refreshes; };
        hooks.reloadPage = [this] { ++reloads; };
        // The fixture takes ownership of an opened page; a further page would delete the one
        // before it.
        hooks.openPage = [this](QWidget* page) { opened.reset(page); };
        actions = std::make_unique<UserAccountActions>(host.get(), hooks);
        // Stands in for the desktop: addresses are recorded instead of opened, and launcherOpens
        // decides whether the attempt counts as a success.
        platform::UrlLauncher::setSeamForTesting([this](const QString& url) {
            launched << url;
            return launcherOpens;
        });
    }
    // Takes things down while what they refer to still exists: the launcher hook, which captures
    // the fixture, goes first, then open dialogs, then the actions and the host. The services are
    // reset last, after the log has been searched.
    void TearDown() override
    {
        platform::UrlLauncher::setSeamForTesting({});
        // A test that stopped at an ASSERT can leave a dialog up with a coroutine waiting on it.
        // Rejecting it and processing events gives that coroutine the chance to end before the
        // actions and the host are deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible())
                static_cast<QDialog*>(w)->reject();
        QApplication::processEvents();
        actions.reset();
        host.reset();
        opened.reset();
        QApplication::processEvents();
        // A password never reaches the log, whatever the members did.
        for (const QString& line : logLines)
            for (const QString& secret : secrets)
                EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        AuthService::instance().resetForTesting();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Replaces any earlier session, so a test can change roles midway. The token comes from the
    // data set and carries role, edition and id, which lets the set judge later calls by them. The
    // requests are cleared at the end, so a test counts from zero after each sign-in.
    void signIn(const std::string& role, const std::string& edition = "", long long userId = 42)
    {
        AuthService::instance().resetForTesting();
        const Json user = {{"id", userId}, {"name", "Signed In"}, {"role", role}};
        backend.on("POST", actionsApi("auth/login"),
                   FakeResponse::json({{"status", true}, {"token", org->tokenFor(role, edition, userId)}, {"user", user}}));
        const Json reply = testsupport::run(AuthService::instance().login(QStringLiteral("me@example.com"), QStringLiteral("pw")));
        ASSERT_TRUE(reply.value("status", false));
        backend.clearRequests();
    }

    // First record that `pick` accepts. Without a match the test is marked as failed and gets an
    // empty object, so later value() calls fall back to their defaults instead of throwing.
    Json userWhere(const std::function<bool(const Json&)>& pick) const
    {
        for (const Json& u : org->users())
            if (pick(u))
                return u;
        ADD_FAILURE() << "no such user in the set";
        return Json::object();
    }
    // A plain customer of the given edition. Ids ending in 0 are passed over because the password
    // test uses such customers as the accounts without a viewable password; 1010 would be skipped,
    // 1011 taken.
    Json customerOf(const std::string& edition) const
    {
        return userWhere([&](const Json& u) {
            return u.value("role", "") == "user" && u.value("reseller_key", "") == edition && u.value("id", 0LL) % 10 != 0;
        });
    }
    // Reads the account afresh from the data set, since records fetched earlier are copies that do
    // not follow a change. A null result means the account is gone, which the delete checks rely
    // on.
    Json current(long long id) const
    {
        for (const Json& u : org->users())
            if (u.value("id", 0LL) == id)
                return u;
        return Json();
    }
    QString notice() const
    {
        Notice* n = Notice::current(host.get());
        return n ? n->text() : QString();
    }
    // Text and colour must both match, so a refusal shown as a plain success message does not
    // pass.
    bool noticeIs(const QString& text, bool error) const
    {
        Notice* n = Notice::current(host.get());
        return n && n->text() == text && n->isError() == error;
    }

    testsupport::IsolatedHome home;
    FakeBackend backend;
    std::unique_ptr<OrgDataSet> org;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<UserAccountActions> actions;
    std::unique_ptr<QWidget> opened;
    // TearDown fails the test if a collected log line contains one of `secrets`. Add each password
    // or code a test reads or types.
    QStringList logLines, launched, secrets;
    bool launcherOpens = true;
    // Counted apart because the actions use different hooks: status and delete raise refreshes,
    // while the security code raises reloads.
    int refreshes = 0, reloads = 0;
};

// ---- the menu against the data set's gates ----

TEST_F(AccountActionsTest, EveryHiddenMenuEntryForcedThroughTheServiceIsRefused)
{
    const Json master = customerOf("MASTER");
    const Json foreign = customerOf("NORTHSTAR");
    const Json staff = userWhere([](const Json& u) { return u.value("role", "") == "reseller"; });
    // Same id as signIn() uses by default, so the menu rules know which account is the signed-in
    // one.
    const Json own = {{"id", 42}};
    // What each entry asks of the backend; none changes anything when refused.
    const auto force = [](const QString& value, const Json& record) -> Json {
        // Calls the service directly, past the menu, which is how a hidden entry is put to the
        // backend. Whatever is not matched below falls through to deleting the user, so a new
        // entry needs its own branch here.
        const qint64 id = record.value("id", 0LL);
        auto& auth = AuthService::instance();
        if (value == QLatin1String("reset_password"))
            return testsupport::run(auth.resetUserPassword(id, QStringLiteral("Forced-pass-1")));
        if (value == QLatin1String("view_password"))
            return testsupport::run(auth.viewUserPassword(id));
        if (value == QLatin1String("security_code"))
            return testsupport::run(auth.setOpCode(QStringLiteral("9999"), id));
        if (value == QLatin1String("devices"))
            return testsupport::run(auth.getUserLogins(id));
        if (value == QLatin1String("youtube_units"))
            return testsupport::run(auth.setUserYoutubeUnits(id, 5, false));
        if (value == QLatin1String("toggle_status"))
            return testsupport::run(auth.setUserStatus(id, record.value("status", 0) != 1));
        return testsupport::run(auth.deleteUser(id));
    };
    const QStringList entries = {"reset_password", "view_password", "security_code", "devices", "youtube_units", "toggle_status", "delete"};
    // Pairs a signed-in role with the record it looks at. The records are held by pointer, so they
    // must outlive the table.
    const struct {
        const char* role;
        const char* edition;
        const Json* record;
    } rows[] = {
        {"admin", "", &master},        {"admin", "", &staff},          {"sub_admin", "", &master}, {"sub_admin", "", &foreign},
        {"reseller", "NORTHSTAR", &foreign}, {"reseller", "NORTHSTAR", &master}, {"sales_manager", "", &master},
        {"sales_manager", "", &staff},
    };
    int refusedCount = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.role) + " on " + r.record->dump());
        signIn(r.role, r.edition);
        QStringList shown;
        for (const auto& e : UserCardRules::menuEntries(*r.record, own, QLatin1String(r.role)))
            shown << e.value;
        // The whole set is copied and compared after the row, which also catches a refused call
        // that changed some other account.
        const std::vector<Json> before = org->users();
        for (const QString& value : entries) {
            // Entries the menu does show are left out: the backend may accept them, and the set
            // would then differ from the copy.
            if (shown.contains(value))
                continue;
            const Json reply = force(value, *r.record);
            // The default of true makes a reply without any status fail too, instead of passing as
            // a refusal.
            EXPECT_FALSE(reply.value("status", true)) << value.toStdString() << " " << reply.dump();
            ++refusedCount;
        }
        EXPECT_EQ(org->users(), before) << "a refused call changed nothing";
    }
    // Guards against a test that checks nothing: if the menu rules began to show every entry, the
    // loop would skip them all. Eight rows of seven entries allow at most 56 refusals.
    EXPECT_GT(refusedCount, 20);

    // A sales manager is offered the password entries on every card; the set refuses a
    // staff account's and the refusal is told.
    signIn("sales_manager");
    testsupport::run(PasswordActions::viewUserPassword(host.get(), staff));
    EXPECT_TRUE(noticeIs(QStringLiteral("You may only see customers' passwords"), true)) << notice().toStdString();
}

// ---- delete, status, limit ----

TEST_F(AccountActionsTest, DeleteStatusAndLimitTellTheOutcomeAndReload)
{
    Json target = customerOf("MASTER");
    const long long id = target.value("id", 0LL);

    // Nothing at all for an id not above 0.
    for (const Json& bad : {Json{{"id", 0}}, Json{{"id", "abc"}}, Json::object()}) {
        // The three records stand for a zero id, an id that is not a number and no id at all.
        // Deleting normally asks first, so both the missing request and the missing dialog are
        // checked below.
        testsupport::run(actions->deleteUser(bad));
        testsupport::run(actions->toggleStatus(bad));
        testsupport::run(actions->setUserYoutubeUnits(bad));
    }
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_FALSE(shownTop<QDialog>("confirmDialog", 100));

    // Status: a record without a number counts as inactive and is activated.
    target.erase("status");
    testsupport::run(actions->toggleStatus(target));
    EXPECT_EQ(current(id).value("status", -1), 1);
    EXPECT_TRUE(noticeIs(QStringLiteral("User activated"), false));
    EXPECT_EQ(refreshes, 1);
    // The reply holds a status and nothing else, so the notice has to be the action's own
    // "Deactivated"; the change before it was told as "User activated".
    OrgDataSet::Fault bare;
    bare.kind = OrgDataSet::Fault::Kind::answer;
    bare.reply = {{"status", true}};
    org->setFault("admin/user_status", bare);
    testsupport::run(actions->toggleStatus(current(id)));
    EXPECT_TRUE(noticeIs(QStringLiteral("Deactivated"), false));
    // A dropped connection gives no reply at all. Only the kind of notice is checked, not its
    // wording, and the refresh count stays at the two earlier successes.
    OrgDataSet::Fault dropped;
    dropped.kind = OrgDataSet::Fault::Kind::drop;
    org->setFault("admin/user_status", dropped);
    testsupport::run(actions->toggleStatus(current(id)));
    Notice* failed = Notice::current(host.get());
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->isError());
    EXPECT_FALSE(failed->text().isEmpty());
    EXPECT_EQ(refreshes, 2) << "a failure reloads nothing";
    org->clearFaults();

    // The limit dialog: " 250 ", "-5", and empty with the reset flag.
    const struct {
        const char* typed;
        const char* button;
        long long limit; // -1: nothing sent
        bool reset;
    } limits[] = {{" 250 ", "youtubeLimitSave", 250, false}, {"-5", "youtubeLimitSave", -1, false},
                  {"12a", "youtubeLimitSaveClear", -1, false}, {"", "youtubeLimitSaveClear", 0, true},
                  {"77", "youtubeLimitCancel", -1, false}};
    // Each row reopens the dialog on a fresh record. " 250 " is trimmed and sent as 250, "-5" and
    // "12a" are refused with a notice, an empty field with the clearing button sends limit 0 with
    // reset true, and Cancel sends nothing even though 77 is valid.
    for (const auto& l : limits) {
        SCOPED_TRACE(l.typed);
        backend.clearRequests();
        Json record = current(id);
        record["youtube_units_used"] = 40;
        record["youtube_units_date"] = "2001-01-01 10:00:00"; // an earlier day: shows 0
        // The task is started but not awaited, since it cannot end before the dialog does. The
        // lines below act as the user, and running the moved task afterwards waits for the request
        // and the notice.
        auto running = actions->setUserYoutubeUnits(record);
        QDialog* d = shownTop<QDialog>("youtubeLimitDialog");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("youtubeLimitUsed"))->text(), QStringLiteral("Used today: 0 units"));
        // As drawn: a lone "&" marks a shortcut letter and is not shown, "&&" shows one.
        QString drawn = d->findChild<QPushButton*>(QStringLiteral("youtubeLimitSaveClear"))->text();
        // Doubled signs are parked as \x01 before single ones are removed, otherwise both would
        // vanish. "Save && clear today" becomes "Save \x01 clear today" and then "Save & clear
        // today".
        drawn.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
        EXPECT_EQ(drawn.toStdString(), "Save & clear today");
        d->findChild<QLineEdit*>(QStringLiteral("youtubeLimitField"))->setText(QLatin1String(l.typed));
        clickIn(d, l.button);
        testsupport::run(std::move(running));
        const auto sent = backend.requestsTo(actionsApi("admin/user_youtube_units"));
        if (l.limit < 0) {
            EXPECT_TRUE(sent.empty());
            if (std::string(l.button) != "youtubeLimitCancel") {
                EXPECT_TRUE(noticeIs(QStringLiteral("Enter a number"), true));
            }
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        // Limit and reset are checked together because the two saving buttons send the same call
        // and differ in the reset flag.
        EXPECT_EQ(sent[0].json(), Json({{"user_id", id}, {"limit", l.limit}, {"reset", l.reset}}));
        EXPECT_EQ(current(id).value("youtube_units_limit", -1LL), l.limit);
        EXPECT_TRUE(noticeIs(QStringLiteral("Limit saved"), false));
    }
    // The dialog shows the stored limit.
    auto again = actions->setUserYoutubeUnits(Json{{"id", id}, {"name", "Limit"}, {"youtube_units_limit", 300}});
    QDialog* d = shownTop<QDialog>("youtubeLimitDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("youtubeLimitField"))->text(), QStringLiteral("300"));
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("youtubeLimitCurrent"))->text(), QStringLiteral("Limit: 300 units"));
    d->reject();
    testsupport::run(std::move(again));

    // Delete: Cancel keeps it, Delete removes it and reloads.
    const int before = refreshes;
    auto asking = actions->deleteUser(current(id));
    QDialog* confirm = shownTop<QDialog>("confirmDialog");
    ASSERT_TRUE(confirm);
    confirm->reject();
    testsupport::run(std::move(asking));
    EXPECT_FALSE(current(id).is_null());
    auto deleting = actions->deleteUser(current(id));
    auto* box = static_cast<QMessageBox*>(shownTop<QMessageBox>("confirmDialog"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Permanently delete ")));
    // The message box's buttons are told apart by their text, so a changed label means nothing is
    // clicked and the task below has no answer to go on with.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Delete"))
            b->click();
    testsupport::run(std::move(deleting));
    EXPECT_TRUE(current(id).is_null());
    EXPECT_TRUE(noticeIs(QStringLiteral("User deleted"), false));
    EXPECT_EQ(refreshes, before + 1);
}

TEST_F(AccountActionsTest, OwnAccountCannotBeDeletedOrDeactivated)
{
    const Json mine = customerOf("MASTER");
    // Signs in as an administrator under the customer's own id. The role would allow both actions,
    // so the refusals can only come from the account being one's own.
    signIn("admin", "", mine.value("id", 0LL));
    testsupport::run(actions->toggleStatus(Json{{"id", mine["id"]}, {"status", 1}}));
    EXPECT_TRUE(noticeIs(QStringLiteral("You cannot deactivate your own account"), true));
    // The question is still asked for one's own account; the refusal arrives as a notice after
    // "Delete" is clicked.
    auto deleting = actions->deleteUser(mine);
    auto* box = shownTop<QMessageBox>("confirmDialog");
    ASSERT_TRUE(box);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == QStringLiteral("Delete"))
            b->click();
    testsupport::run(std::move(deleting));
    EXPECT_TRUE(noticeIs(QStringLiteral("You cannot delete your own account"), true));
    EXPECT_FALSE(current(mine.value("id", 0LL)).is_null());
    EXPECT_EQ(refreshes, 0);
}

// ---- devices and the security code ----

TEST_F(AccountActionsTest, DevicesDialogErrorNoneActiveAndPlatformWords)
{
    const Json user = customerOf("MASTER");
    const long long id = user.value("id", 0LL);
    // runGuarded() lets the task go on by itself while the dialog is open, so the test holds the
    // dialog and not a task to wait for. Later effects therefore have to be polled for with
    // waitUntil().
    const auto open = [&]() -> QDialog* {
        AppErrorHooks::runGuarded(actions->openUserDevices(user));
        return shownTop<QDialog>("devicesDialog");
    };
    // A failed load still opens the dialog with the reason and the log-out button.
    OrgDataSet::Fault dropped;
    dropped.kind = OrgDataSet::Fault::Kind::drop;
    org->setFault("admin/user_logins", dropped);
    QDialog* d = open();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("devicesError")));
    EXPECT_TRUE(d->findChild<QPushButton*>(QStringLiteral("devicesLogout")));
    d->reject();
    org->clearFaults();

    d = open();
    ASSERT_TRUE(d);
    // No sign-ins have been set for this account yet, so a successful but empty answer shows its
    // own line, distinct from the error of the failed load above.
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("devicesNone"))->text(), QStringLiteral("No sign-ins recorded for this account yet."));
    d->reject();

    // The rows cover a full record, an empty address without a last-seen time, an empty platform
    // and a platform without a word of its own. They must read "PC", "Mobile", "Unknown" and,
    // taken over as it is, "ios".
    const Json logins = {{{"platform", "linux"}, {"ip", "203.0.113.7"}, {"login_at", "2026-12-18 09:00"}, {"last_seen_at", "2026-12-18 10:00"}},
                         {{"platform", "android"}, {"ip", ""}, {"login_at", "2026-12-10 08:00"}},
                         {{"platform", ""}},
                         {{"platform", "ios"}}};
    // The active count is also used as the expected number of "in use" marks: one with a current
    // sign-in, zero without.
    for (int active : {1, 0}) {
        SCOPED_TRACE(active);
        org->setLogins(id, logins, active);
        d = open();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Devices — ") + QString::fromStdString(user.value("name", "")));
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("devicesState"))->text(),
                  active ? QStringLiteral("Signed in now. The entries below it are past sign-ins.")
                         : QStringLiteral("Not signed in anywhere right now."));
        QStringList labels, seen;
        for (QLabel* l : d->findChildren<QLabel*>(QStringLiteral("deviceLabel")))
            labels << l->text();
        for (QLabel* l : d->findChildren<QLabel*>(QStringLiteral("deviceLastSeen")))
            seen << l->text();
        EXPECT_EQ(labels, QStringList({"PC", "Mobile", "Unknown", "ios"}));
        EXPECT_EQ(seen.front(), QStringLiteral("Last seen 2026-12-18 10:00  ·  203.0.113.7"));
        // With neither a time nor an address, a dash takes the place of the time and the separator
        // before the address is left out.
        EXPECT_EQ(seen.at(1), QStringLiteral("Last seen -"));
        const auto inUse = d->findChildren<QLabel*>(QStringLiteral("deviceInUse"));
        EXPECT_EQ(int(inUse.size()), active);
        if (active) {
            // Only the first row.
            const auto rows = d->findChildren<QWidget*>(QStringLiteral("deviceRow"));
            EXPECT_EQ(inUse.front()->parentWidget(), rows.front());
            // "Log out all devices" closes the dialog and asks first.
            clickIn(d, "devicesLogout");
            auto* confirm = shownTop<QMessageBox>("confirmDialog");
            ASSERT_TRUE(confirm);
            for (QAbstractButton* b : confirm->buttons())
                if (b->text() == QStringLiteral("Log out"))
                    b->click();
            // Nothing holds the task here, so the test waits for the data set to record the
            // log-out and then for the notice that follows the reply.
            ASSERT_TRUE(waitUntil([&] { return org->logoutsOf(id) == 1; }, 5000));
            ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Signed out everywhere"), false); }, 5000));
        } else {
            d->reject();
        }
    }
    // A record without an id asks nothing.
    backend.clearRequests();
    testsupport::run(actions->openUserDevices(Json{{"id", 0}}));
    EXPECT_TRUE(backend.requests().empty());
}

TEST_F(AccountActionsTest, SecurityCodeSavesRemovesAndChecksNoLength)
{
    Json staff = userWhere([](const Json& u) { return u.value("role", "") == "sales_manager"; });
    const long long id = staff.value("id", 0LL);
    secrets << QStringLiteral("12") << QStringLiteral("4321");
    // Goes through the dialog once and reports whether it offered "Remove" and which state line it
    // showed. Both are read before the click, because the dialog may be gone once the task has
    // ended.
    const auto answer = [&](const Json& record, const char* typed, const char* button) {
        auto running = actions->setSecurityCode(record);
        // The lambda returns a value, where gtest's ASSERT macros cannot be used; a missing dialog
        // is reported and left by hand before the pointer is used.
        QDialog* d = shownTop<QDialog>("securityCodeDialog");
        EXPECT_TRUE(d);
        if (!d)
            return std::make_pair(false, QString());
        const bool removable = d->findChild<QPushButton*>(QStringLiteral("securityCodeRemove")) != nullptr;
        const QString state = d->findChild<QLabel*>(QStringLiteral("securityCodeState"))->text();
        d->findChild<QLineEdit*>(QStringLiteral("securityCodeField"))->setText(QLatin1String(typed));
        clickIn(d, button);
        testsupport::run(std::move(running));
        return std::make_pair(removable, state);
    };
    // No code yet: no "Remove"; a two-character code is sent as it is.
    auto [removable, state] = answer(staff, " 12 ", "securityCodeSave");
    EXPECT_FALSE(removable);
    EXPECT_EQ(state, QStringLiteral("This account has no code yet, so nothing is asked of it."));
    EXPECT_EQ(org->opCodeOf(id), "12");
    EXPECT_TRUE(current(id).value("has_op_code", false));
    EXPECT_EQ(reloads, 1);
    // With a code: "Remove" sends the empty code whatever was typed.
    std::tie(removable, state) = answer(current(id), "4321", "securityCodeRemove");
    EXPECT_TRUE(removable);
    EXPECT_EQ(state, QStringLiteral("This account already has a code. Typing a new one replaces it."));
    EXPECT_EQ(org->opCodeOf(id), "");
    EXPECT_FALSE(current(id).value("has_op_code", true));
    // Without a code, an empty "Save" is the same request.
    backend.clearRequests();
    answer(current(id), "", "securityCodeSave");
    const auto sent = backend.requestsTo(actionsApi("admin/set_op_code"));
    ASSERT_EQ(sent.size(), 1u);
    // The fallback "x" makes a request without a code fail, so the empty code has to be really
    // present.
    EXPECT_EQ(sent[0].json().value("code", "x"), "");
    // Cancel sends nothing; a customer's code is refused and told.
    backend.clearRequests();
    answer(current(id), "5555", "securityCodeCancel");
    EXPECT_TRUE(backend.requestsTo(actionsApi("admin/set_op_code")).empty());
    answer(customerOf("MASTER"), "5555", "securityCodeSave");
    EXPECT_TRUE(noticeIs(QStringLiteral("Only staff accounts carry a security code"), true));
    // Three accepted requests have reloaded the page: saving "12", removing it and saving the
    // empty code. The cancelled and the refused attempt add nothing.
    EXPECT_EQ(reloads, 3);

    // Templates open their page for the account.
    actions->run(QStringLiteral("templates"), Json{{"id", 1001}});
    auto* page = qobject_cast<UserTemplatesScreen*>(opened.get());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->userId(), 1001);
    EXPECT_EQ(page->name(), QStringLiteral("User"));
}

// ---- passwords ----

TEST_F(AccountActionsTest, UserPasswordViewResetAndWhatsApp)
{
    const Json user = customerOf("MASTER");
    const long long id = user.value("id", 0LL);
    secrets << QString::fromStdString(org->passwordOf(id));

    // Nothing for an id not above 0.
    testsupport::run(PasswordActions::viewUserPassword(host.get(), Json{{"id", "0"}}));
    EXPECT_TRUE(backend.requests().empty());

    // Available: the dialog shows it; "Copy" is the one way to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    AppErrorHooks::runGuarded(PasswordActions::viewUserPassword(host.get(), user));
    auto* shown = shownTop<PasswordShowDialog>("passwordShowDialog");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("User Password"));
    EXPECT_EQ(shown->findChild<QLabel*>(QStringLiteral("passwordShowBox"))->text(), QString::fromStdString(org->passwordOf(id)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    clickIn(shown, "passwordShowCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(org->passwordOf(id)));
    ASSERT_TRUE(Notice::current(shown));
    EXPECT_EQ(Notice::current(shown)->text(), QStringLiteral("Password copied"));
    // WhatsApp: the card's digit rule and the message only in the link's text.
    clickIn(shown, "passwordShowWhatsapp");
    ASSERT_EQ(launched.size(), 1);
    const QUrl chat(launched.front());
    const QString digits = QString::fromStdString(user.value("phone", ""));
    // The query is taken off so that the address can be checked alone: the stored phone number
    // gets 91 put in front of it. The number with +44 further down is expected without that
    // prefix.
    EXPECT_EQ(chat.toString(QUrl::RemoveQuery), Env::whatsappChatBase() + QStringLiteral("91") + digits);
    // The text is compared fully decoded, so the escapes used for blanks and line ends in the link
    // do not matter.
    EXPECT_EQ(QUrlQuery(chat).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              PasswordActions::whatsappMessage(QString::fromStdString(user.value("name", "")), QString::fromStdString(user.value("email", "")),
                                               QString::fromStdString(org->passwordOf(id))));
    EXPECT_TRUE(shown->isVisible()) << "the dialog stays open";
    // The send without digits, and a chat nothing opens.
    PasswordActions::sendPasswordWhatsApp(host.get(), Json{{"phone", "n/a"}}, QStringLiteral("x"));
    EXPECT_TRUE(noticeIs(QStringLiteral("No phone number saved for this user"), true));
    launcherOpens = false;
    // Only the digits are kept: "+44 20 7946 0958" becomes 442079460958. The launch is attempted
    // and recorded, but launcherOpens makes it fail, which is told a little later and so is waited
    // for.
    PasswordActions::sendPasswordWhatsApp(host.get(), Json{{"phone", "+44 20 7946 0958"}}, QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Could not open WhatsApp"), true); }));
    EXPECT_TRUE(launched.last().startsWith(Env::whatsappChatBase() + QStringLiteral("442079460958?text=")));
    clickIn(shown, "passwordShowDone");

    // Not available: the pointer to "Reset Password".
    const Json hashed = userWhere([](const Json& u) { return u.value("id", 0LL) % 10 == 0 && u.value("role", "") == "user"; });
    AppErrorHooks::runGuarded(PasswordActions::viewUserPassword(host.get(), hashed));
    auto* none = shownTop<QMessageBox>("noSavedPasswordDialog");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->informativeText(), QStringLiteral("No viewable password for this user. Use \"Reset Password\" to assign one."));
    none->accept();

    // Reset: too short after trimming keeps the dialog open; the trimmed text is sent.
    secrets << QStringLiteral("Fresh-pass-9");
    AppErrorHooks::runGuarded(PasswordActions::resetUserPassword(host.get(), user));
    auto* reset = shownTop<PasswordResetDialog>("passwordResetDialog");
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->field()->echoMode(), QLineEdit::Password);
    // Compares the button's icon pixel by pixel with a freshly drawn one of the same colour and
    // size, as two icons holding the same picture are still different objects.
    const auto eyeDraws = [&](QIcon (*make)(const QColor&)) {
        const QImage expected = ScreenIcons::themed(make, &ThemeColors::onSurfaceVariant).pixmap(18, 18).toImage();
        return reset->eyeButton()->icon().pixmap(18, 18).toImage() == expected;
    };
    EXPECT_TRUE(eyeDraws(ScreenIcons::eye)) << "an open eye while hidden";
    testsupport::clickOn(reset->eyeButton());
    EXPECT_EQ(reset->field()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(reset->eyeButton()->toolTip(), QStringLiteral("Hide"));
    EXPECT_TRUE(eyeDraws(ScreenIcons::eyeOff)) << "a struck-through eye while shown";
    reset->generateButton()->click();
    EXPECT_EQ(reset->field()->text().size(), 10);
    EXPECT_FALSE(reset->obscured());
    // Seven characters are typed but three remain after trimming, so the length rule must look at
    // the trimmed text. The notice belongs to the dialog and not to the host, because the dialog
    // stays open.
    reset->field()->setText(QStringLiteral("  abc  "));
    clickIn(reset, "passwordResetSet");
    EXPECT_TRUE(reset->isVisible());
    ASSERT_TRUE(Notice::current(reset));
    EXPECT_EQ(Notice::current(reset)->text(), QStringLiteral("Password must be at least 6 characters"));
    reset->field()->setText(QStringLiteral("  Fresh-pass-9  "));
    clickIn(reset, "passwordResetSet");
    auto* result = shownTop<PasswordShowDialog>("passwordShowDialog");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->windowTitle(), QStringLiteral("Password Reset"));
    EXPECT_EQ(result->password(), QStringLiteral("Fresh-pass-9"));
    EXPECT_EQ(org->passwordOf(id), "Fresh-pass-9");
    EXPECT_EQ(result->findChild<QLabel*>(QStringLiteral("passwordShowLead"))->text(),
              QStringLiteral("Share this with %1:").arg(QString::fromStdString(user.value("name", ""))));
    EXPECT_TRUE(result->whatsappButton());
    clickIn(result, "passwordShowDone");
    // The next part looks for a dialog of the same name. Waiting until this one is gone keeps it
    // from being mistaken for the new result.
    ASSERT_TRUE(waitUntil([&] { return !shownTop<PasswordShowDialog>("passwordShowDialog", 0); }));

    // A reply without new_password shows the typed one; a refusal is told in red.
    OrgDataSet::Fault bare;
    bare.kind = OrgDataSet::Fault::Kind::answer;
    bare.reply = {{"status", true}};
    org->setFault("admin/user_reset_password", bare);
    AppErrorHooks::runGuarded(PasswordActions::resetUserPassword(host.get(), user));
    reset = shownTop<PasswordResetDialog>("passwordResetDialog");
    ASSERT_TRUE(reset);
    reset->field()->setText(QStringLiteral("Typed-pass-7"));
    secrets << QStringLiteral("Typed-pass-7");
    clickIn(reset, "passwordResetSet");
    result = shownTop<PasswordShowDialog>("passwordShowDialog");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->password(), QStringLiteral("Typed-pass-7"));
    result->accept();
    // The reply carries no message, so the text has to be the action's own. The short wait at the
    // end gives a wrongly opened result dialog time to appear.
    OrgDataSet::Fault refused;
    refused.reply = {{"status", false}};
    org->setFault("admin/user_reset_password", refused);
    AppErrorHooks::runGuarded(PasswordActions::resetUserPassword(host.get(), user));
    reset = shownTop<PasswordResetDialog>("passwordResetDialog");
    ASSERT_TRUE(reset);
    reset->field()->setText(QStringLiteral("Other-pass-3"));
    clickIn(reset, "passwordResetSet");
    ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Failed to reset password"), true); }));
    EXPECT_FALSE(shownTop<PasswordShowDialog>("passwordShowDialog", 200));
}

TEST_F(AccountActionsTest, AgencySubAgencyAndReporterMembers)
{
    // The agency directory: view and reset, no WhatsApp.
    const Json agency = customerOf("MASTER");
    secrets << QString::fromStdString(org->passwordOf(agency.value("id", 0LL)));
    AppErrorHooks::runGuarded(PasswordActions::viewAgencyPassword(host.get(), agency));
    auto* shown = shownTop<PasswordShowDialog>("passwordShowDialog");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Agency Password"));
    EXPECT_FALSE(shown->whatsappButton());
    shown->accept();
    // A second view of the same name is opened next, so the first has to be gone before it is
    // looked up.
    ASSERT_TRUE(waitUntil([&] { return !shownTop<PasswordShowDialog>("passwordShowDialog", 0); }));
    // A click outside the view closes it, as "Done" does.
    AppErrorHooks::runGuarded(PasswordActions::viewAgencyPassword(host.get(), agency));
    shown = shownTop<PasswordShowDialog>("passwordShowDialog");
    ASSERT_TRUE(shown);
    host->resize(1000, 800);
    QPoint outside;
    // Tries two opposite corners of the host in screen coordinates and keeps one the dialog does
    // not cover. Neither corner is (0, 0), so a null point reliably means that both were covered.
    for (const QPoint corner : {QPoint(4, 4), QPoint(host->width() - 4, host->height() - 4)})
        if (!shown->frameGeometry().contains(host->mapToGlobal(corner)))
            outside = corner;
    ASSERT_FALSE(outside.isNull()) << "a point of the window beside the card";
    // Through the window, as the window system hands a click in (a widget's own event
    // would pass by the popup's handling).
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, outside);
    EXPECT_TRUE(waitUntil([&] { return !shownTop<PasswordShowDialog>("passwordShowDialog", 0); })) << "closed by a click outside";

    // A distributor: six blanks pass as typed; its own password is required; a 401
    // answer is shown and does not end the session.
    signIn("agency", "", OrgDataSet::kDistributorId); // the distributor of agency 3101
    // Runs one reset from typing to the notice. The new password is shown as typed while the
    // distributor's own is hidden. An ASSERT in here leaves only the lambda, not the test.
    const auto subReset = [&](const QString& typed, const QString& own) {
        auto running = PasswordActions::resetSubAgencyPassword(host.get(), Json{{"id", 3101}, {"login_id", "abc.news"}});
        auto* d = shownTop<PlainPasswordDialog>("plainPasswordDialog");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->newField()->echoMode(), QLineEdit::Normal);
        ASSERT_TRUE(d->ownField());
        EXPECT_EQ(d->ownField()->echoMode(), QLineEdit::Password);
        d->newField()->setText(typed);
        d->ownField()->setText(own);
        clickIn(d, "plainPasswordUpdate");
        testsupport::run(std::move(running));
    };
    // Five characters fall short of six, and the length is checked although the own password is
    // right.
    subReset(QStringLiteral("12345"), QString::fromLatin1(OrgDataSet::kAgencyPassword));
    EXPECT_TRUE(noticeIs(QStringLiteral("Password must be at least 6 characters"), true));
    // Six blanks count as six characters because this dialog does not trim, so the attempt gets
    // past the length rule and stops at the missing own password. Neither of these two attempts
    // may reach the backend.
    subReset(QStringLiteral("      "), QString());
    EXPECT_TRUE(noticeIs(QStringLiteral("Enter your account password to continue"), true));
    EXPECT_TRUE(backend.requestsTo(actionsApi("agency/sub_agency_reset_password")).empty());
    // The blanks must arrive unchanged; a trim anywhere on the way would leave an empty password
    // in the data set.
    subReset(QStringLiteral("      "), QString::fromLatin1(OrgDataSet::kAgencyPassword));
    EXPECT_EQ(org->agencyResetOf(3101), "      ");
    EXPECT_TRUE(noticeIs(QStringLiteral("Sub-agency password updated"), false));
    // The refusal must be shown like any other error. Both the signed-in state and the token are
    // checked afterwards, since losing either would end the session.
    subReset(QStringLiteral("Sub-pass-1"), QStringLiteral("wrong"));
    EXPECT_TRUE(noticeIs(QStringLiteral("Your account password is not right"), true));
    EXPECT_TRUE(AuthService::instance().isSignedIn());
    EXPECT_TRUE(ApiService::instance().token().has_value()) << "a 401 of this call keeps the session";
    secrets << QString::fromLatin1(OrgDataSet::kAgencyPassword) << QStringLiteral("Sub-pass-1");

    // An agency's reporter: reloads through its callback after a success only.
    int reloaded = 0;
    // Same dialog as for the sub-agency but without the field for one's own password. The callback
    // counts in the test's variable, so a failed attempt can be seen to leave it alone.
    const auto reporterReset = [&](const QString& typed) {
        auto running = PasswordActions::resetReporterPassword(host.get(), Json{{"id", 77}, {"login_id", "rep-77"}}, [&] { ++reloaded; });
        auto* d = shownTop<PlainPasswordDialog>("plainPasswordDialog");
        ASSERT_TRUE(d);
        EXPECT_FALSE(d->ownField());
        d->newField()->setText(typed);
        clickIn(d, "plainPasswordUpdate");
        testsupport::run(std::move(running));
    };
    reporterReset(QStringLiteral("short"));
    EXPECT_TRUE(noticeIs(QStringLiteral("Password must be at least 6 characters"), true));
    EXPECT_EQ(reloaded, 0);
    reporterReset(QStringLiteral("      "));
    // The data set files reporter resets in the same place as agency resets, here under the
    // reporter's id 77.
    EXPECT_EQ(org->agencyResetOf(77), "      ");
    EXPECT_EQ(reloaded, 1);
    OrgDataSet::Fault dropped;
    dropped.kind = OrgDataSet::Fault::Kind::drop;
    org->setFault("agency/reporter_reset_password", dropped);
    // The password itself is valid, so the request is made and then lost. The user gets an error
    // notice and the callback is not called again.
    reporterReset(QStringLiteral("Rep-pass-2"));
    ASSERT_TRUE(Notice::current(host.get()));
    EXPECT_TRUE(Notice::current(host.get())->isError());
    EXPECT_EQ(reloaded, 1);
}

// ---- calling, copying, links and the info sheet ----

class ContactActionsTest : public AccountActionsTest {
protected:
    // The base set-up creates the host window, which must exist before the page can be placed in
    // it. The page is a child of the host and is deleted along with it in the base TearDown, so it
    // has no clean-up of its own.
    void SetUp() override
    {
        AccountActionsTest::SetUp();
        page = new UserManagementPage(nullptr, host.get());
        page->resize(host->size());
        page->show();
    }
    UserManagementPage* page = nullptr;
};

TEST_F(ContactActionsTest, CallAsksToLogOnlyAfterADialerStarted)
{
    const Json user = customerOf("MASTER");
    // No dialer: the message, no dialog.
    launcherOpens = false;
    testsupport::run(page->placeCall(user, QStringLiteral("+91 98765 43210")));
    // The number goes into the link as written, with its blanks escaped: "+91 98765 43210" becomes
    // "tel:+91%2098765%2043210". The attempt is recorded even though it fails.
    EXPECT_EQ(launched, QStringList{QStringLiteral("tel:+91%2098765%2043210")});
    EXPECT_TRUE(noticeIs(QStringLiteral("No dialer app available"), true));
    // The call has ended: a question it asks after its pause would be up by now.
    EXPECT_FALSE(shownTop<QDialog>("callLogDialog", 0));
    // No number: nothing.
    testsupport::run(page->placeCall(user, QString()));
    EXPECT_EQ(launched.size(), 1);

    launcherOpens = true;
    for (const char* button : {"callLogSkip", "callLogAdd"}) {
        SCOPED_TRACE(button);
        QElapsedTimer clock;
        clock.start();
        auto calling = page->placeCall(user, QStringLiteral("98765 43210"));
        QDialog* d = shownTop<QDialog>("callLogDialog");
        ASSERT_TRUE(d);
        // Timed from before the call starts, so a question that appears at once, without the pause
        // after dialling, fails here. The upper end is left to shownTop()'s own wait.
        EXPECT_GE(clock.elapsed(), 590);
        EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("callLogName"))->toolTip(), QString::fromStdString(user.value("name", "")));
        EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("callLogEmail")));
        clickIn(d, button);
        const bool add = std::string(button) == "callLogAdd";
        FollowupSheet* sheet = nullptr;
        if (add) {
            // After "Add" the call goes on to the follow-up sheet, so the sheet has to be found
            // while the task is still running. After "Skip" the task is run to its end first,
            // which makes a missing sheet a firm result and not a matter of timing.
            waitUntil([&] { return (sheet = host->findChild<FollowupSheet*>()) != nullptr; }, 5000);
        } else {
            testsupport::run(std::move(calling)); // the call has ended: a sheet it opens is open by now
            sheet = host->findChild<FollowupSheet*>();
        }
        EXPECT_EQ(sheet != nullptr, add);
        // The sheet is closed before the task is awaited, because the test is the only one there
        // to answer it.
        if (sheet)
            sheet->finish(-1);
        if (add)
            testsupport::run(std::move(calling));
    }
    // The dialog of a user without name and e-mail.
    CallLogDialog* bare = new CallLogDialog(host.get(), QString(), QString(), QStringLiteral("123"));
    EXPECT_EQ(bare->findChild<QLabel*>(QStringLiteral("callLogName"))->text(), QStringLiteral("Unknown user"));
    EXPECT_FALSE(bare->findChild<QLabel*>(QStringLiteral("callLogEmail")));
    delete bare;
}

TEST_F(ContactActionsTest, CopiesAndLinks)
{
    page->copyEmail(QStringLiteral("a@b.example"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a@b.example"));
    EXPECT_EQ(notice(), QStringLiteral("Copied: a@b.example"));
    // A QPointer turns null when its object is deleted, so the wait below can ask about the first
    // notice whether it was hidden or destroyed by the second.
    QPointer<Notice> first = Notice::current(host.get());
    page->copyText(QStringLiteral("+91 98765"), QStringLiteral("Phone"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+91 98765"));
    EXPECT_EQ(notice(), QStringLiteral("Phone copied"));
    ASSERT_TRUE(waitUntil([&] { return !first || !first->isVisible(); }));
    // An empty text is ignored: no new notice appears, so the one from the phone number still
    // stands.
    page->copyText(QString(), QStringLiteral("Other"));
    EXPECT_EQ(notice(), QStringLiteral("Phone copied"));

    const struct {
        const char* text;
        const char* opened; // "": refused with "Could not open: <text>"
    } links[] = {
        {"  youtube.com/@desk  ", "https://youtube.com/@desk"},
        {"https://example.com/a b", ""}, // does not parse strictly
        {"example.com/a%20b?q=1", "https://example.com/a%20b?q=1"},
        {"mailto:desk@org.example", "mailto:desk@org.example"},
        {"tel:+4420", "tel:+4420"},
        {"httpx://evil.example/run", ""},
        {"http-app:open", ""},
        {"https://", ""},
        {"file:///etc/passwd", "https://file///etc/passwd"}, // a web address whose host is "file"
    };
    for (const auto& l : links) {
        SCOPED_TRACE(l.text);
        launched.clear();
        // Closes the notice of the row before, so that the message checked for a refused link
        // belongs to this row.
        Notice* before = Notice::current(host.get());
        if (before)
            before->close();
        page->launchExternalUrl(QLatin1String(l.text));
        if (*l.opened) {
            EXPECT_EQ(launched, QStringList{QLatin1String(l.opened)});
        } else {
            EXPECT_TRUE(launched.isEmpty());
            EXPECT_TRUE(noticeIs(QStringLiteral("Could not open: ") + QLatin1String(l.text), true)) << notice().toStdString();
        }
    }
    // The desktop refusing tells the text as given.
    launcherOpens = false;
    // The message quotes the text with its blanks, hence the two spaces after the colon. A refusal
    // by the desktop is told later than one by the link rules, so this one is waited for.
    page->launchExternalUrl(QStringLiteral(" example.com "));
    ASSERT_TRUE(waitUntil([&] { return noticeIs(QStringLiteral("Could not open:  example.com "), true); }));
}

// A record that fills each row of the info sheet, shared by the sheet test and the pictures. The
// phone number has blanks at both ends to show that the sheet trims it.
Json fullInfoRecord()
{
    return {{"id", 1077},
            {"name", "Ravi Kumar"},
            {"email", "ravi.kumar@northstar-news.example"},
            {"phone", " +91 98765 43210 "},
            {"role", "designer"},
            {"status", 1},
            {"country", "India"},
            {"country_code", "IN"},
            {"profile_state_name", "Kerala"},
            {"preferred_language", "Malayalam"},
            {"profession", "News Reporter"},
            {"channel_name", "Northstar Kerala"},
            {"post_platforms", "YouTube, Facebook"},
            {"social_youtube", "youtube.com/@northstar"},
            {"social_facebook", "https://facebook.com/northstar.kerala"},
            {"social_other", "https://northstar-news.example/kerala"},
            {"created_at", "2024-03-05 10:00:00"}};
}

TEST_F(ContactActionsTest, InfoSheetRowsSectionsAndActions)
{
    QStringList copied, opened, calls, chats;
    UserInfoSheet::Hooks hooks;
    hooks.copy = [&](const QString& t, const QString& l) { copied << l + "=" + t; };
    hooks.launch = [&](const QString& t) { opened << t; };
    // Declared ahead of the call hook, which captures it by reference, and set only after the
    // hooks are filled. As a QPointer it also stays valid to ask if the sheet deletes itself.
    QPointer<UserInfoSheet> sheet;
    hooks.call = [&](const Json&, const QString& p) {
        EXPECT_TRUE(!sheet || !sheet->isVisible()) << "closed first";
        calls << p;
    };
    hooks.whatsapp = [&](const QString& p) { chats << p; };

    sheet = new UserInfoSheet(host.get(), fullInfoRecord(), hooks);
    sheet->show();
    EXPECT_EQ(sheet->heightFraction(), 0.70);
    EXPECT_EQ(sheet->sectionTitles(), QStringList({"CONTACT", "PROFILE", "SOCIAL LINKS", "ACCOUNT"}));
    EXPECT_EQ(sheet->rowLabels(), QStringList({"Email", "Phone", "Country", "State", "News language", "Profession", "Channel", "Posts on",
                                               "YouTube", "Facebook", "Other", "Joined"}));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("userInfoRole"))->text(), QStringLiteral("DESIGNER"));
    EXPECT_TRUE(sheet->trigger(QStringLiteral("Email"), QStringLiteral("Mail")));
    EXPECT_TRUE(sheet->trigger(QStringLiteral("YouTube"), QStringLiteral("Copy")));
    EXPECT_TRUE(sheet->trigger(QStringLiteral("YouTube"), QStringLiteral("Open")));
    EXPECT_TRUE(sheet->trigger(QStringLiteral("Channel"), QStringLiteral("Copy")));
    EXPECT_EQ(copied, QStringList({"YouTube=youtube.com/@northstar", "Channel=Northstar Kerala"}));
    EXPECT_EQ(opened, QStringList({"mailto:ravi.kumar@northstar-news.example", "youtube.com/@northstar"}));
    // The stored number reaches the hook without its outer blanks. The sheet has to be closed by
    // then, since the call brings up a dialog of its own; the copying and opening before it left
    // the sheet usable.
    EXPECT_TRUE(sheet->trigger(QStringLiteral("Phone"), QStringLiteral("Call")));
    EXPECT_EQ(calls, QStringList{QStringLiteral("+91 98765 43210")});
    EXPECT_FALSE(sheet->isVisible());
    delete sheet.data();

    // Bare: header only; a code without a country and blank values show no row.
    auto* bare = new UserInfoSheet(host.get(), Json{{"name", "Meera"}, {"role", "user"}, {"status", 0}, {"country_code", "IN"}, {"profession", "   "}},
                                   hooks);
    EXPECT_TRUE(bare->sectionTitles().isEmpty());
    EXPECT_TRUE(bare->rowLabels().isEmpty());
    EXPECT_EQ(bare->findChild<QLabel*>(QStringLiteral("userInfoState"))->text(), QStringLiteral("Inactive"));
    bare->finish(-1);
    // The record lists the country first, yet the phone row comes first, so the order is the
    // sheet's own. Without a name the header reads "Unknown".
    auto* alone = new UserInfoSheet(host.get(), Json{{"country", "Nepal"}, {"phone", "977 1"}}, hooks);
    EXPECT_EQ(alone->rowLabels(), QStringList({"Phone", "Country"}));
    EXPECT_EQ(alone->findChild<QLabel*>(QStringLiteral("userInfoName"))->text(), QStringLiteral("Unknown"));
    EXPECT_TRUE(alone->trigger(QStringLiteral("Phone"), QStringLiteral("WhatsApp")));
    EXPECT_EQ(chats, QStringList{QStringLiteral("977 1")});
}

// ---- pictures ----

TEST_F(ContactActionsTest, ShotsOnXvfbSheetsAndDialogs)
{
    // Saves the named dialog twice under one file name, once as the widget draws itself and once
    // as it stands on the whole screen. Returns null when the dialog did not appear, so callers
    // test the result before closing it.
    const auto shootWindow = [](const char* name, const QString& file) {
        QWidget* w = shownTop<QWidget>(name);
        EXPECT_TRUE(w) << name;
        // A lambda without a declared return type needs the same type from each return, so the
        // null pointer is cast to QWidget*.
        if (!w)
            return static_cast<QWidget*>(nullptr);
        testsupport::spin(150);
        EXPECT_TRUE(testsupport::saveShot(w, file));
        EXPECT_TRUE(testsupport::saveRootShot(file));
        return w;
    };
    auto* full = new UserInfoSheet(host.get(), fullInfoRecord(), {});
    full->show();
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("admin_info_sheet_full")));
    // The full record is longer than the sheet shows at once, so a second picture is taken with
    // the view scrolled to its end.
    if (auto* scroll = full->findChild<QScrollArea*>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("admin_info_sheet_full_end")));
    full->finish(-1);
    auto* bare = new UserInfoSheet(host.get(), Json{{"name", "Meera"}, {"role", "user"}, {"status", 0}}, {});
    bare->show();
    testsupport::waitForPictures(host.get());
    EXPECT_TRUE(testsupport::saveShot(host.get(), QStringLiteral("admin_info_sheet_bare")));
    bare->finish(-1);

    AppErrorHooks::runGuarded(page->placeCall(fullInfoRecord(), QStringLiteral("+91 98765 43210")));
    if (QWidget* w = shootWindow("callLogDialog", QStringLiteral("admin_call_log_dialog")))
        static_cast<QDialog*>(w)->reject();

    AppErrorHooks::runGuarded(PasswordActions::resetUserPassword(host.get(), fullInfoRecord()));
    if (auto* reset = shownTop<PasswordResetDialog>("passwordResetDialog")) {
        // A fixed text in place of a generated password keeps the picture the same from run to
        // run.
        reset->field()->setText(QStringLiteral("Kx7mPq2Zr9"));
        shootWindow("passwordResetDialog", QStringLiteral("admin_password_reset_dialog"));
        reset->reject();
    }
    // The result dialog is filled by hand, so its picture needs neither a reset request nor an
    // account in the data set.
    PasswordShowDialog::Content content;
    content.title = QStringLiteral("Password Reset");
    content.glyph = QStringLiteral("✔");
    content.glyphColour = QColor(0x2e, 0x7d, 0x32);
    content.leadLine = QStringLiteral("Share this with Ravi Kumar:");
    content.password = QStringLiteral("Kx7mPq2Zr9");
    content.note = QStringLiteral("This password is permanent. You can view or re-send it anytime from \"View Password\".");
    content.whatsapp = true;
    auto* result = new PasswordShowDialog(host.get(), content);
    // The dialog is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, whereas captures live in the lambda object, which is gone by the time the
    // dialog closes.
    AppErrorHooks::runGuarded([](QDialog* d) -> QCoro::Task<void> {
        auto showing = runDialog(d);
        co_await showing;
        d->deleteLater();
    }(result));
    shootWindow("passwordShowDialog", QStringLiteral("admin_password_result_dialog"));
    result->reject();

    const Json user = customerOf("MASTER");
    // One current and two past sign-ins; the last has no address and no last-seen time, so the
    // picture also shows a sparse row.
    org->setLogins(user.value("id", 0LL),
                   {{{"platform", "linux"}, {"ip", "203.0.113.7"}, {"login_at", "2026-12-18 09:00:12"}, {"last_seen_at", "2026-12-18 10:41:03"}},
                    {{"platform", "android"}, {"ip", "198.51.100.20"}, {"login_at", "2026-12-10 08:00:00"}, {"last_seen_at", "2026-12-12 19:20:00"}},
                    {{"platform", "windows"}, {"login_at", "2026-11-02 14:10:00"}}},
                   1);
    AppErrorHooks::runGuarded(actions->openUserDevices(user));
    if (QWidget* w = shootWindow("devicesDialog", QStringLiteral("admin_devices_dialog")))
        static_cast<QDialog*>(w)->reject();
}
} // namespace

namespace {
// The page's cards hand their buttons and menu entries to the actions above.
TEST_F(ContactActionsTest, CardButtonsAndMenuEntriesReachTheirActions)
{
    testsupport::run(page->loadUsers(1));
    const auto rows = page->rows();
    ASSERT_FALSE(rows.empty());
    UserCard* card = nullptr;
    // Rows that are not user cards are skipped by the cast. Of the matching cards the last one
    // wins, and it must be a customer whose id does not end in 0, because its password is viewed
    // below.
    for (QWidget* w : rows)
        if (auto* c = qobject_cast<UserCard*>(w); c && c->record().value("id", 0LL) % 10 != 0 && c->record().value("role", "") == "user")
            card = c;
    ASSERT_TRUE(card);
    secrets << QString::fromStdString(org->passwordOf(card->record().value("id", 0LL)));

    card->findChild<QToolButton*>(QStringLiteral("userCardInfo"))->click();
    UserInfoSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = host->findChild<UserInfoSheet*>()) != nullptr; }));
    EXPECT_TRUE(sheet->rowLabels().contains(QStringLiteral("Email")));
    sheet->finish(-1);

    // choose() stands for picking the entry in the card's menu. Each dialog is closed before the
    // next entry is chosen, so that the following action starts with nothing in front of it.
    card->choose(QStringLiteral("view_password"));
    auto* shown = shownTop<PasswordShowDialog>("passwordShowDialog");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->password(), QString::fromStdString(org->passwordOf(card->record().value("id", 0LL))));
    shown->accept();
    card->choose(QStringLiteral("reset_password"));
    auto* reset = shownTop<PasswordResetDialog>("passwordResetDialog");
    ASSERT_TRUE(reset);
    reset->reject();
    card->choose(QStringLiteral("devices"));
    QDialog* devices = shownTop<QDialog>("devicesDialog");
    ASSERT_TRUE(devices);
    devices->reject();
    card->findChild<QPushButton*>(QStringLiteral("userCardCall"))->click();
    // The click returns before the call has run, so the recorded link is waited for. The question
    // about logging follows after the pause that placeCall() makes, and rejecting it ends the call
    // without a follow-up sheet.
    ASSERT_TRUE(waitUntil([&] { return !launched.isEmpty(); }));
    EXPECT_TRUE(launched.front().startsWith(QStringLiteral("tel:")));
    QDialog* log = shownTop<QDialog>("callLogDialog");
    ASSERT_TRUE(log);
    log->reject();
}
} // namespace
