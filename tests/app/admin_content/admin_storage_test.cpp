/*
 * Drives the storage settings screen against scripted backend replies and checks how stored flags
 * are read, what a save or test sends and what the user is told. Each test registers its replies
 * before openStorage(), because showing the screen starts a load that openScreen() waits for.
 * After that, load(), save() and test() are run to their end, and the widgets, the snack bar and
 * the backend's request log are compared. One test also routes Qt's log output into a string of
 * its own, through a pointer shared with the handler under a mutex.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "app/config/env.h"
#include "app/screens/admin_storage_screen.h"
#include "app/services/api_service.h"
#include "support/dark_look.h"
#include "app/services/auth_service.h"
#include "app/widgets/notice.h"
#include "admin_screen_fixture.h"
#include "support/backend_services.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/run_task.h"

#include <memory>
#include <mutex>

namespace {

using Json = nlohmann::ordered_json;
using testsupport::FakeResponse;

// Gives the same prefix as the fixture's api(), so storageApi("admin/storage_test") is
// "/v19/index.php/admin/storage_test".
std::string storageApi(const std::string& call)
{
    return "/v19/index.php/" + call;
}

// Guards storageLog, since Qt calls a message handler on whichever thread logs.
std::mutex storageLogMutex;
// Points at a test's local string while it captures and is null otherwise. It must be null again
// before that string goes out of scope.
QString* storageLog = nullptr;

// qInstallMessageHandler takes a plain function pointer, which cannot carry a capture, so the
// target string is reached through the globals above. Text is dropped while no test captures.
void storageLogHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard lock(storageLogMutex);
    if (storageLog)
        storageLog->append(text + QLatin1Char('\n'));
}

class StorageSettings : public AdminScreenFixture<AdminStorageScreen> {
protected:
    void SetUp() override
    {
        // An ASSERT inside signInAsAdmin() only returns from that method; this wrapper makes its
        // failure stop SetUp as well. Clearing the requests afterwards keeps the sign-in out of
        // the tests' counts.
        ASSERT_NO_FATAL_FAILURE(signInAsAdmin());
        backend.clearRequests();
    }
    void TearDown() override { closeAll(); }
    AdminStorageScreen* openStorage() { return openScreen(QSize(800, 900)); }
};

TEST_F(StorageSettings, FlagsReadAsStoredAndTheStatusFollowsTheUnsavedSwitch)
{
    // Types are mixed on purpose of the checks below: account_id is a number yet must show as
    // text, and enabled is the string "true", which must not count as on.
    backend.on("GET", storageApi("admin/storage_settings"),
               FakeResponse::json({{"status", true},
                                   {"storage", {{"account_id", 12345}, {"bucket", "news"}, {"enabled", "true"}, {"configured", false},
                                                {"secret_set", true}, {"last_test_at", "2026-12-01 10:00"}, {"last_test_ok", true},
                                                {"last_test_msg", ""}}}}));
    AdminStorageScreen* page = openStorage();
    EXPECT_EQ(page->accountField()->text(), QStringLiteral("12345"));
    EXPECT_FALSE(page->enabledSwitch()->isChecked()) << "only the JSON true turns it on";
    EXPECT_FALSE(page->warningShown()) << "no encryption_ready counts as ready";
    EXPECT_TRUE(page->saveButton()->isEnabled());
    EXPECT_FALSE(page->testButton()->isEnabled()) << "not configured";
    EXPECT_EQ(page->statusTitle(), QStringLiteral("Not set up yet"));
    EXPECT_EQ(page->savedKeyLine(), QStringLiteral("✔ A secret is saved"));
    EXPECT_EQ(page->lastTestLine(), QStringLiteral("Last test: 2026-12-01 10:00 — Passed"));
    EXPECT_TRUE(page->accessKeyField()->text().isEmpty());
    EXPECT_EQ(page->accessKeyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(page->accessKeyField()->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, page->accessKeyField()), 0x2022)
        << "typed keys show as bullets";
    // Nothing is saved here: the title follows the switch on the page, even though the loaded
    // record still says configured is false.
    page->enabledSwitch()->setChecked(true);
    EXPECT_EQ(page->statusTitle(), QStringLiteral("Cloud storage is ON"));
    EXPECT_TRUE(testsupport::saveShot(page, QStringLiteral("admin_storage_settings")));

    // Registered for the same route, this reply is what the next load gets. An explicit false for
    // encryption_ready warns and blocks saving, and a key mask is shown in place of the general
    // line about a saved secret.
    backend.on("GET", storageApi("admin/storage_settings"),
               FakeResponse::json({{"status", true}, {"storage", {{"encryption_ready", false}, {"access_key_mask", "AKIA…XY"}}}}));
    testsupport::run(page->load());
    EXPECT_TRUE(page->warningShown());
    EXPECT_FALSE(page->saveButton()->isEnabled());
    EXPECT_EQ(page->savedKeyLine(), QStringLiteral("✔ Saved key: AKIA…XY"));
}

// The two actions read exactly "Test connection" (outlined) and "Save", each with its
// icon beside the words.
TEST_F(StorageSettings, TheActionsCarryTheirIconsAndTheTestIsOutlined)
{
    backend.on("GET", storageApi("admin/storage_settings"),
               FakeResponse::json({{"status", true}, {"storage", {{"configured", true}}}}));
    AdminStorageScreen* page = openStorage();
    // Counting drawn pixels tells a real picture from an icon that is set but blank, which a null
    // check would miss.
    const auto inked = [](const QIcon& icon) { return testsupport::inkedPixels(icon); };
    EXPECT_EQ(page->testButton()->text(), QStringLiteral("Test connection"));
    EXPECT_EQ(page->testButton()->property("variant").toString(), QStringLiteral("outlined"));
    EXPECT_GT(inked(page->testButton()->icon()), 10);
    EXPECT_EQ(page->saveButton()->text(), QStringLiteral("Save"));
    EXPECT_GT(inked(page->saveButton()->icon()), 10);
}

TEST_F(StorageSettings, KeysAreSentTrimmedNeverLoggedAndEmptiedOnlyAfterASave)
{
    backend.on("GET", storageApi("admin/storage_settings"),
               FakeResponse::json({{"status", true}, {"storage", {{"configured", true}}}}));
    // The first save is refused and the second accepted, so one test sees the typed keys both kept
    // and emptied.
    backend.onSequence("POST", storageApi("admin/storage_settings_update"),
                       {FakeResponse::json({{"status", false}, {"message", "Bucket not found"}}), FakeResponse::json({{"status", true}})});
    AdminStorageScreen* page = openStorage();
    QString captured;
    {
        std::lock_guard lock(storageLogMutex);
        storageLog = &captured;
    }
    // Between here and the restoring call only EXPECTs are used: an ASSERT would leave the test
    // early, with the handler still installed and storageLog pointing at a dead string.
    const QtMessageHandler previous = qInstallMessageHandler(storageLogHandler);
    page->bucketField()->setText(QStringLiteral(" news "));
    page->accessKeyField()->setText(QStringLiteral(" AKIAVISIBLE1 "));
    page->secretField()->setText(QStringLiteral("s3cr3t-Value-9"));
    testsupport::run(page->save());
    EXPECT_EQ(snack(), QStringLiteral("Bucket not found"));
    EXPECT_EQ(page->secretField()->text(), QStringLiteral("s3cr3t-Value-9")) << "a refusal keeps what was typed";
    testsupport::run(page->save());
    // The old handler goes back first, then the pointer is cleared under the lock. A message still
    // on its way through storageLogHandler then either finishes appending or finds null.
    qInstallMessageHandler(previous);
    {
        std::lock_guard lock(storageLogMutex);
        storageLog = nullptr;
    }
    const auto sent = backend.requestsTo(storageApi("admin/storage_settings_update"));
    ASSERT_EQ(sent.size(), 2u);
    // " news " and " AKIAVISIBLE1 " arrive without their blanks, and fields left alone are sent as
    // empty strings or false.
    EXPECT_EQ(sent[0].json(), (Json{{"enabled", false}, {"account_id", ""}, {"bucket", "news"}, {"public_url", ""}, {"delete_local", false},
                                    {"access_key_id", "AKIAVISIBLE1"}, {"secret_key", "s3cr3t-Value-9"}}));
    // The refused save reloaded what the backend holds; the typed keys went again.
    EXPECT_EQ(sent[1].json()["bucket"], "");
    EXPECT_EQ(sent[1].json()["secret_key"], "s3cr3t-Value-9");
    EXPECT_TRUE(page->accessKeyField()->text().isEmpty());
    EXPECT_TRUE(page->secretField()->text().isEmpty());
    EXPECT_EQ(snack(), QStringLiteral("Saved"));
    EXPECT_FALSE(captured.contains(QStringLiteral("AKIAVISIBLE1")));
    EXPECT_FALSE(captured.contains(QStringLiteral("s3cr3t-Value-9")));
    // Three loads: the one on opening and one after each save, the refused one included.
    EXPECT_EQ(backend.requestsTo(storageApi("admin/storage_settings")).size(), 3u) << "every save reloads";
}

TEST_F(StorageSettings, ATestShowsItsStepsAndARefusedOneLeavesNoResult)
{
    backend.on("GET", storageApi("admin/storage_settings"), FakeResponse::json({{"status", true}, {"storage", {{"configured", true}}}}));
    // The overall ok is true although the "Write" step failed, so the snack bar's "Test passed"
    // has to come from the overall flag and not from the steps.
    const FakeResponse passed = FakeResponse::json({{"status", true}, {"ok", true}, {"message", ""},
                                                    {"steps", {{{"step", "Connect"}, {"ok", true}}, {{"step", "Write"}, {"ok", false}, {"message", "Denied"}}}}});
    backend.onSequence("POST", storageApi("admin/storage_test"), {passed, passed, FakeResponse::json({{"status", false}})});
    AdminStorageScreen* page = openStorage();
    ASSERT_TRUE(page->testButton()->isEnabled());
    // Each step once, laid out under the card's title, after every test.
    auto shownSteps = [page] {
        QStringList shown;
        const QLabel* title = nullptr;
        for (QLabel* l : page->findChildren<QLabel*>())
            if (l->text() == QLatin1String("Test result"))
                title = l;
        // Both positions are mapped to the page so they can be compared: with a title at y 500
        // that is 20 high, a step counts from y 520 on. Rows left over from an earlier round would
        // appear as extra entries.
        for (QLabel* l : page->findChildren<QLabel*>())
            if ((l->text() == QLatin1String("Connect") || l->text() == QLatin1String("Write")) && l->isVisibleTo(page)
                && title && l->mapTo(page, QPoint(0, 0)).y() >= title->mapTo(page, QPoint(0, title->height())).y())
                shown << l->text();
        return shown;
    };
    for (int round = 0; round < 2; ++round) {
        testsupport::run(page->test());
        EXPECT_EQ(page->stepCount(), 2);
        EXPECT_EQ(snack(), QStringLiteral("Test passed"));
        // A Qt layout places new labels only while events are processed, and the positions are
        // read right after this.
        testsupport::spin(20);
        EXPECT_EQ(shownSteps(), (QStringList{QStringLiteral("Connect"), QStringLiteral("Write")})) << "round " << round;
    }
    // The third reply has neither steps nor a message, so the old steps must go and the text is
    // the screen's own.
    testsupport::run(page->test());
    EXPECT_EQ(page->stepCount(), 0);
    EXPECT_EQ(snack(), QStringLiteral("Test failed"));
}

} // namespace
