// The public mode card over a key store whose network side the test plays: the status
// sentences, a key label that shows no more than the key id's last four characters,
// the terms rule of Save (Test needs none), the account box and its terms, the account
// copy deleted by an unticked save, removal with and without it, and which running
// servers get fresh ICE servers.

#include "app/services/cloudflare_turn_key.h"
#include "app/widgets/server_public_mode_card.h"

#include "phone_screens_support.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include "support/real_input.h"
#include <stdexcept>
#include <QLineEdit>

using namespace phonescreens;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// Plays the account and network side of the key store. The saving and removing overrides log their
// call and then move the state through setState(), so the card sees a save or removal without a
// request being sent, and `calls` holds them in the order in which the card asked.
class PlayedKeyStore : public CloudflareTurnKey {
public:
    using CloudflareTurnKey::setState;
    QCoro::Task<std::optional<QString>> test(QString id, QString token) override
    {
        calls << "test " + id;
        Q_UNUSED(token);
        // Copied, so testAnswer keeps its value for later calls; nullopt stands for a key that
        // works.
        std::optional<QString> answer = testAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveLocal(QString id, QString token) override
    {
        calls << "saveLocal " + id;
        // The account flag is carried over as it was: a local save alone leaves an earlier account
        // copy marked as saved, and dropping it takes a separate deleteFromAccount().
        setState(publicMode(), id, token, savedInAccount());
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> saveToAccount() override
    {
        calls << "saveToAccount";
        setState(publicMode(), keyId(), apiToken(), true);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> deleteFromAccount() override
    {
        calls << "deleteFromAccount";
        setState(publicMode(), keyId(), apiToken(), false);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> removeKey(bool alsoFromAccount) override
    {
        // arg() writes the bool as 1 or 0, so a ticked box gives "removeKey 1".
        calls << QStringLiteral("removeKey %1").arg(alsoFromAccount);
        setState(publicMode(), QString(), QString(), alsoFromAccount ? false : savedInAccount());
        co_return std::nullopt;
    }

    QCoro::Task<void> setPublicMode(bool on) override
    {
        // The override is a coroutine, so the throw is kept in the task and comes out where the
        // card awaits it. Without refuseSwitch the base class does the real switch.
        if (refuseSwitch)
            throw std::runtime_error("settings store is read-only");
        co_await CloudflareTurnKey::setPublicMode(on);
    }

    QStringList calls;
    std::optional<QString> testAnswer;
    bool refuseSwitch = false;
};

// Members are destroyed in reverse order: the setup task and the card go before the store the card
// points to, and the isolated home goes last.
class PublicModeCardTest : public testing::Test {
protected:
    void SetUp() override
    {
        card = std::make_unique<ServerPublicModeCard>(&store);
        card->servers.charactersListening = [this] { return charactersRunning; };
        card->servers.refreshTunnelIce = [this]() -> QCoro::Task<void> {
            ++tunnelRefreshes;
            co_return;
        };
        card->servers.refreshCameraIce = [this]() -> QCoro::Task<void> {
            ++cameraRefreshes;
            co_return;
        };
        card->resize(620, 300);
        card->show();
    }
    ServerPublicModeCard::SetupDialog* openSetup()
    {
        // The task is kept in the fixture because the setup goes on while its dialog is open. The
        // result is null if no dialog came in time, so callers check it. An earlier dialog must
        // have closed first, or the wait would end at once with the old one.
        setupTask.emplace(card->_setup());
        waitUntil([&] { return card->setupDialog() != nullptr; }, 5000);
        return card->setupDialog();
    }

    testsupport::IsolatedHome home;
    PlayedKeyStore store;
    std::unique_ptr<ServerPublicModeCard> card;
    std::optional<QCoro::Task<void>> setupTask;
    bool charactersRunning = false;
    int tunnelRefreshes = 0;
    int cameraRefreshes = 0;
};

} // namespace

TEST_F(PublicModeCardTest, StatusAndAKeyLabelThatShowsNoSecret)
{
    struct Case {
        bool on;
        const char* id;
        bool inAccount;
        const char* status;
        const char* label;
    };
    // An id shorter than four characters is shown whole, as "ab1" is; of "4fd1a7c0b9e2" only
    // "b9e2" remains. The token is set in the first two rows too, yet the label says "Not added",
    // since it goes by the id.
    for (const Case& c :
         {Case{false, "", false, "Off — devices must be on the same Wi-Fi as this computer.", "Not added"},
          Case{true, "", false, "Add your Cloudflare key to use this. Until then, devices must be on the same Wi-Fi as this computer.",
               "Not added"},
          Case{true, "4fd1a7c0b9e2", false,
               "On — devices can connect from any network, through your own Cloudflare account. Applies to the Server Room and the "
               "phone cameras.",
               "Added (…b9e2)"},
          Case{false, "ab1", true, "Off — devices must be on the same Wi-Fi as this computer.", "Added (…ab1) · saved to your account"}}) {
        store.setState(c.on, QString::fromUtf8(c.id), QStringLiteral("TOKEN-SECRET-99"), c.inAccount);
        EXPECT_EQ(card->_status(), QString::fromUtf8(c.status));
        EXPECT_EQ(shown<QLabel>(card.get(), "keyLabel")->text(), QString::fromUtf8(c.label));
        EXPECT_FALSE(shown<QLabel>(card.get(), "keyLabel")->text().contains("SECRET"));
    }
    // value() gives an empty string for a missing entry, so a shorter list fails the comparison
    // instead of stopping the run.
    EXPECT_EQ(ServerPublicModeCard::termsPoints().value(1),
              "On this computer, the key is stored encrypted with a key that only your user account can read.");
    EXPECT_STREQ(CloudflareTurnKey::kConsentVersion, "2026-11-21");
    // Opens nothing and reports success, so a false below comes from openLink() refusing the link:
    // two for their scheme, the last for having none.
    card->openUrl = [](const QUrl&) { return true; };
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "dash.cloudflare.com"})
        EXPECT_FALSE(card->openLink(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(card->openLink("https://dash.cloudflare.com"));
}

TEST_F(PublicModeCardTest, SaveNeedsTheTermsForTheAccountAndTestDoesNot)
{
    store.setState(true, QString(), QString(), false);
    auto* d = openSetup();
    ASSERT_TRUE(d);
    testsupport::saveShot(card->window(), "public_mode_setup");
    // runTest(false) is the Test button and runTest(true) is Save. With both fields empty it stops
    // before the store is asked.
    run(card->runTest(false));
    EXPECT_EQ(d->message->text(), "Paste both the Turn Token ID and the API Token.");
    // The spaces around the pasted id are trimmed, as the logged call without them shows.
    d->keyId->setText(" 4fd1a7c0b9e2 ");
    d->token->setText("TOKEN-SECRET-99");
    d->saveToAccount->setChecked(true);
    run(card->runTest(true));
    EXPECT_EQ(d->message->text(), "Please accept the terms to save the key to your account, or untick that option.");
    EXPECT_TRUE(d->messageIsError);
    EXPECT_TRUE(store.calls.isEmpty());
    run(card->runTest(false));
    EXPECT_EQ(d->message->text(), "The key works.");
    EXPECT_EQ(store.calls, QStringList({"test 4fd1a7c0b9e2"}));
    store.testAnswer = QStringLiteral("Cloudflare did not know this key.");
    run(card->runTest(false));
    EXPECT_EQ(d->message->text(), "Cloudflare did not know this key.");
    // Save tests the key first as well, so the answer goes back to "works" before the save below.
    store.testAnswer.reset();

    // The account sentence wraps inside the dialog, all of it shown; a click on its words
    // flips the box, as a click on a box's own words does.
    auto* words = d->dialog->findChild<QLabel*>("saveToAccountWords");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->text(), "Also save this key to my account, so I can use it in the mobile app and after reinstalling.");
    EXPECT_LE(words->mapTo(d->dialog, QPoint(words->width(), 0)).x(), d->dialog->width());
    // One and a half line heights tell one line from two: with a line height of 16 the limit is
    // 24, between 16 and 32.
    EXPECT_GT(words->height(), words->fontMetrics().height() * 3 / 2) << "wrapped onto a second line";
    testsupport::clickOn(words);
    EXPECT_FALSE(d->saveToAccount->isChecked());
    testsupport::clickOn(words);
    EXPECT_TRUE(d->saveToAccount->isChecked());

    // Unticking the account box unticks the terms; ticking it again shows them unticked.
    d->terms->setChecked(true);
    d->saveToAccount->setChecked(false);
    EXPECT_FALSE(d->terms->isChecked());
    d->saveToAccount->setChecked(true);
    EXPECT_FALSE(d->terms->isChecked());
    d->terms->setChecked(true);
    run(card->runTest(true));
    // mid(2) skips the two Test runs that reached the store; the refused runs logged nothing. The
    // key is tested, then saved here, then in the account.
    EXPECT_EQ(store.calls.mid(2), QStringList({"test 4fd1a7c0b9e2", "saveLocal 4fd1a7c0b9e2", "saveToAccount"}));
    EXPECT_EQ(noticeText(card.get()), "Saved on this computer and in your account.");
    // The dialog may go on a later turn of the event loop, and openSetup() below needs it gone.
    EXPECT_TRUE(waitUntil([&] { return card->setupDialog() == nullptr; }));
    EXPECT_EQ(shown<QLabel>(card.get(), "keyLabel")->text(), "Added (…b9e2) · saved to your account");
    EXPECT_EQ(cameraRefreshes, 1);
    EXPECT_EQ(tunnelRefreshes, 0) << "the characters server was not listening";

    // Saving with the box unticked deletes the account copy.
    d = openSetup();
    ASSERT_TRUE(d);
    // No key is typed this time; the save works with the one stored before.
    d->saveToAccount->setChecked(false);
    // The characters server now counts as listening, so this save refreshes the tunnel as well:
    // tunnel 0 to 1, cameras 1 to 2.
    charactersRunning = true;
    run(card->runTest(true));
    EXPECT_EQ(store.calls.last(), "deleteFromAccount");
    EXPECT_EQ(shown<QLabel>(card.get(), "keyLabel")->text(), "Added (…b9e2)");
    EXPECT_EQ(noticeText(card.get()), "Saved on this computer.");
    EXPECT_EQ(tunnelRefreshes, 1);
    EXPECT_EQ(cameraRefreshes, 2);
}

TEST_F(PublicModeCardTest, RemoveWithAndWithoutTheAccountCopy)
{
    for (bool alsoAccount : {false, true}) {
        store.setState(true, "4fd1a7c0b9e2", "TOKEN", true);
        // Runs up to its question and waits there. Finishing it with run() before the button is
        // pressed would wait for an answer nobody gives.
        auto removing = card->_remove();
        LiveDialog* ask = waitDialog(card.get());
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->titleText(), "Remove the Cloudflare key?");
        auto* box = ask->findChild<QCheckBox*>("alsoFromAccount");
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isChecked());
        box->setChecked(alsoAccount);
        ASSERT_TRUE(pressAction(ask, "Remove"));
        run(std::move(removing));
        EXPECT_EQ(store.calls.last(), QStringLiteral("removeKey %1").arg(alsoAccount));
        EXPECT_EQ(store.savedInAccount(), !alsoAccount);
        EXPECT_EQ(noticeText(card.get()), "The Cloudflare key was removed.");
        EXPECT_TRUE(buttonWith(card.get(), "Set up key"));
        EXPECT_TRUE(buttonWith(card.get(), "Get from my account"));
    }
    // Switching while the servers are stopped refreshes the cameras only.
    run(card->_toggle(false));
    EXPECT_FALSE(store.publicMode());
    EXPECT_EQ(tunnelRefreshes, 0);
    // Two removals and this switch make three.
    EXPECT_EQ(cameraRefreshes, 3);

    // A switch that fails is told, and the card is usable again.
    store.refuseSwitch = true;
    // The card catches the store's exception and puts its text after its own sentence, so run()
    // returns normally.
    run(card->_toggle(true));
    EXPECT_EQ(noticeText(card.get()), "Public mode could not be changed: settings store is read-only");
    EXPECT_FALSE(card->busy());
    EXPECT_TRUE(shown(card.get(), "publicModeSwitch")->isEnabled());
}
