// The YouTube and Facebook connection cards against the fake backend on 127.0.0.1, whose
// sign-in page links the fake account when fetched the way the user's browser would; the
// poll ticks are driven by hand and what the cards would open in a browser is recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <set>
#include <mutex>

#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/facebook_connect_card.h"
#include "app/widgets/notice.h"
#include "app/widgets/youtube_connect_card.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::FakeResponse;
using testsupport::run;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;

namespace {

// Each card route on the fake backend starts with this. SetUp registers the handlers under it and
// requestsTo() counts under it, so the two stay in step.
const std::string kCardsApi = "/v19/index.php/";

// A poll timer without a clock: start() ignores its interval and only notes that the card wants
// ticks. Time never passes by itself, so a test decides exactly how many polls happen and when.
class CardPollTimer : public DrivePollTimer {
public:
    void start(int) override { active = true; }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    // Emits whether or not the timer is active, which lets a test deliver a late tick to a card
    // that has already stopped polling.
    void tick() { emit ticked(); }
    bool active = false;
};

// Records what a card hands to the system's link opener.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // QDesktopServices::openUrl() goes to a handler registered for the scheme, so these links end
    // up in `opened` instead of starting a program. "file" and "javascript" are taken too, so that
    // a card handing one over would be noticed.
    LinkRecorder()
    {
        for (const char* scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // The handlers are global to the process, so each scheme taken in the constructor is given
    // back here. Keep the two lists the same.
    ~LinkRecorder() override
    {
        for (const char* scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

// Waits until a message box is visible and returns it. The wait's own result is dropped: a null
// return tells the caller that none appeared in time.
QMessageBox* openCardDialog()
{
    QMessageBox* box = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        return box != nullptr;
    });
    return box;
}

// Compares the whole button text. When no button matches, nothing is clicked and the dialog stays
// open.
void pressInDialog(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            b->click();
}

// The fake account: what the status, link, key and Page calls answer.
struct FakeAccount {
    // The handlers read the fields below under this lock, and tests change them through
    // setAccount(), which takes it as well.
    std::mutex lock;
    std::condition_variable released;
    Json status = {{"status", true}, {"available", true}, {"connected", false}};
    Json connectUrl;
    Json stream = {{"status", true}, {"ingest_url", "rtmp://a.rtmp.youtube.example/live2"}, {"stream_key", "abcd-efgh"}};
    Json disconnect = {{"status", true}};
    Json targets = {{"status", true}, {"targets", Json::array()}};
    int streamDelayMs = 0;   // the key answers late
    bool holdStatus = false; // the next status request waits until released
    bool failStatus = false;
    // The condition the held status request waits for. Nothing sets it back, so after the first
    // release a new hold would pass straight through.
    bool letGo = false;
    // Set by the sign-in page. While it is true each status answer says connected, whatever
    // `status` holds.
    bool signedIn = false;
};

// Each test shapes `account`, places a card in `host`, and then reads what the card asked of the
// backend, what it told its callbacks and what it shows. Both platforms answer from the same
// account, so a change to it applies to YouTube and Facebook cards alike.
class ConnectCards : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        // The services are singletons that outlive a test, so they are reset once the address of
        // this test's backend is in place.
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        // Built here and not in FakeAccount because the base URL is known only once the backend
        // has started.
        account.connectUrl = {{"status", true}, {"auth_url", backend.baseUrl() + "/signin?state=7"}};
        for (const char* platform : {"youtube", "facebook"}) {
            const std::string base = kCardsApi + platform;
            backend.onHandler("GET", base + "/status", [this](const testsupport::RecordedRequest&) {
                // A unique_lock, because the wait below has to let go of the mutex while it
                // sleeps; otherwise setAccount() could never get in to release it.
                std::unique_lock hold(account.lock);
                if (account.failStatus)
                    return FakeResponse::json({}, 500);
                if (account.holdStatus) {
                    // Cleared before the wait, for two reasons: only one request is held, and a
                    // test can see from the cleared flag that the request has arrived.
                    account.holdStatus = false;
                    // The predicate covers a release that came before the wait began. The 20
                    // seconds bound the wait if a test ends early without releasing.
                    account.released.wait_for(hold, std::chrono::seconds(20), [this] { return account.letGo; });
                }
                // A copy, so the sign-in changes this answer only and the test's own `status`
                // stays as it was set.
                Json answer = account.status;
                if (account.signedIn)
                    answer["connected"] = true;
                return FakeResponse::json(answer);
            });
            backend.onHandler("GET", base + "/connect_url", [this](const testsupport::RecordedRequest&) {
                std::lock_guard hold(account.lock);
                return FakeResponse::json(account.connectUrl);
            });
            backend.onHandler("POST", base + "/disconnect", [this](const testsupport::RecordedRequest&) {
                std::lock_guard hold(account.lock);
                return FakeResponse::json(account.disconnect);
            });
        }
        backend.onHandler("GET", kCardsApi + "youtube/stream", [this](const testsupport::RecordedRequest&) {
            std::lock_guard hold(account.lock);
            FakeResponse answer = FakeResponse::json(account.stream);
            // The delay travels with the answer instead of being slept here, so the lock is free
            // again at once.
            answer.delayMs = account.streamDelayMs;
            return answer;
        });
        backend.onHandler("GET", kCardsApi + "facebook/targets", [this](const testsupport::RecordedRequest&) {
            std::lock_guard hold(account.lock);
            return FakeResponse::json(account.targets);
        });
        // The sign-in page: opening it links the account.
        backend.onHandler("GET", "/signin", [this](const testsupport::RecordedRequest&) {
            std::lock_guard hold(account.lock);
            account.signedIn = true;
            return FakeResponse::json({{"signed_in", true}});
        });
        host = std::make_unique<QWidget>();
        host->resize(460, 420);
        new QVBoxLayout(host.get());
        host->show();
    }
    void TearDown() override
    {
        {
            // Lets a status request that is still held finish now instead of sitting out its 20
            // seconds. The inner block gives the lock back right after the notify, since the woken
            // handler needs it.
            std::lock_guard hold(account.lock);
            account.letGo = true;
            account.released.notify_all();
        }
        // The cards are children of the host and go with it, before the services they use are
        // reset and the address override is cleared.
        host.reset();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }

    // Puts the card at the top of the host and returns it once its first status load is over, so
    // tests can read its state straight away. The host becomes its parent; a test that needs
    // several cards in turn deletes each one itself.
    template <typename Card>
    Card* place(Card* card)
    {
        // SetUp gave the host a QVBoxLayout, so the cast holds. The loop below runs from the end
        // because takeAt() moves later items down, and it deletes what it takes because takeAt()
        // hands over ownership.
        auto* column = static_cast<QVBoxLayout*>(host->layout());
        // The stretch under a card of an earlier row goes, so each card sits at the top.
        for (int i = column->count() - 1; i >= 0; --i)
            if (!column->itemAt(i)->widget())
                delete column->takeAt(i);
        column->addWidget(card);
        column->addStretch();
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // After a timeout the card is still returned and the test goes on, marked as failed.
        EXPECT_TRUE(waitUntil([card] { return !card->isLoading(); }));
        return card;
    }
    // The callbacks write into the fixture's `keys`, `connections` and `accessLost`, which add up
    // over all cards of a test. A test that checks several cards clears what it compares.
    YoutubeConnectCard* youtube()
    {
        YoutubeConnectCard::Callbacks callbacks;
        callbacks.streamTarget = [this](const QString& url, const QString& key) { keys << url + QLatin1Char(' ') + key; };
        callbacks.connection = [this](bool connected) { connections.push_back(connected); };
        callbacks.accessLost = [this] { ++accessLost; };
        return place(new YoutubeConnectCard(callbacks, nullptr, timerFactory()));
    }
    // Waits twice: place() for the connection status, then for the Page list, so that targets()
    // and selectedKey() are settled on return.
    FacebookConnectCard* facebook(bool enabled = true)
    {
        FacebookConnectCard::Callbacks callbacks;
        callbacks.connection = [this](bool connected) { connections.push_back(connected); };
        callbacks.accessLost = [this] { ++accessLost; };
        FacebookConnectCard* card = place(new FacebookConnectCard(callbacks, enabled, nullptr, timerFactory()));
        waitUntil([card] { return !card->isLoadingTargets(); });
        return card;
    }
    // The unique_ptr gives the timer away, and `timer` keeps only a bare pointer to the last one
    // made. Drive it only while the card that took it is alive.
    LiveConnectCard::PollTimerFactory timerFactory()
    {
        return [this] {
            auto t = std::make_unique<CardPollTimer>();
            timer = t.get();
            return t;
        };
    }
    size_t requestsTo(const std::string& path) { return backend.requestsTo(kCardsApi + path).size(); }
    // One tick, waited on until its status request was answered and handled.
    void tick(LiveConnectCard* card, const std::string& platform)
    {
        // Counted before the tick, so that a quick answer cannot be missed. If the tick causes no
        // request, the wait runs out and the test simply goes on.
        const size_t before = requestsTo(platform + "/status");
        timer->tick();
        waitUntil([&] { return requestsTo(platform + "/status") > before; });
        // The count rises on the backend's side; the card still needs the event loop to receive
        // the reply and act on it.
        testsupport::spin(30);
        (void)card;
    }
    // The shown button of that text; a stand-in that records the miss when there is none.
    QPushButton* button(QWidget* card, const QString& text)
    {
        for (QPushButton* b : card->findChildren<QPushButton*>())
            if (b->isVisible() && b->text() == text)
                return b;
        // Marks the test as failed without ending it. The returned button is connected to nothing,
        // so callers can chain click() without a null check.
        ADD_FAILURE() << "no button " << text.toStdString();
        return &missing;
    }
    QPushButton missing;
    static QString noticeText(QWidget* card)
    {
        // No notice reads as an empty string, so a wait comparing texts just keeps waiting until
        // the notice appears.
        Notice* n = Notice::current(card);
        return n ? n->text() : QString();
    }
    // Fetches the link as the user's browser would.
    void browse(const QString& link)
    {
        // Only the backend learns of the sign-in here. The card finds out with its next status
        // poll, so a tick has to follow. The manager owns the reply, hence the wait before it
        // leaves scope.
        QNetworkAccessManager net;
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl(link)));
        EXPECT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError);
        reply->deleteLater();
    }
    // Runs the change under the account's lock, so the function passed in must not take that lock
    // again: std::mutex is not recursive.
    void setAccount(const std::function<void(FakeAccount&)>& change)
    {
        std::lock_guard hold(account.lock);
        change(account);
    }

    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    FakeAccount account;
    std::unique_ptr<QWidget> host;
    CardPollTimer* timer = nullptr;
    LinkRecorder links;
    QStringList keys;
    std::vector<bool> connections;
    int accessLost = 0;
};

// A refused or failed status is no news: the card hides, the callback stays silent and the
// remembered link is kept. Access counts as lost only if the platform is offered, the account is
// not connected and a link was remembered; then the memory is cleared too. A platform not offered
// reports "not connected" but keeps the memory.
TEST_F(ConnectCards, YoutubeStatusLoadsFollowTheBackendAndTheRememberedLink)
{
    struct Row {
        const char* label;
        Json status;      // null: the status request fails
        bool remembered;
        bool shown;
        const char* line;
        std::optional<bool> told;  // what the connection callback heard, if anything
        bool lost;
        bool rememberedAfter;
    };
    const Json notConnected = {{"status", true}, {"available", true}, {"connected", false}};
    const Row rows[] = {
        {"refused", {{"status", false}, {"available", true}}, true, false, "", std::nullopt, false, true},
        {"request fails", nullptr, true, false, "", std::nullopt, false, true},
        {"access removed elsewhere", notConnected, true, true, "YouTube access was removed. Please connect again.", false, true, false},
        {"never connected", notConnected, false, true, "Sign in once and the stream key fills in by itself.", false, false, false},
        {"not offered", {{"status", true}, {"available", false}, {"connected", false}}, true, false, "", false, false, true},
        {"connected without a title", {{"status", true}, {"available", true}, {"connected", true}, {"channel_title", ""}}, false,
         true, "Connected", true, false, true},
        {"connected", {{"status", true}, {"available", true}, {"connected", true}, {"channel_title", "Evening desk"}}, false,
         true, "Connected as Evening desk", true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Stored before the card exists, because the card compares the status with it during its
        // first load.
        run(SettingsService::setLiveWasConnected(QStringLiteral("youtube"), row.remembered));
        setAccount([&](FakeAccount& a) {
            // A null status turns into a 500 answer; `status` then keeps the previous row's value,
            // which the handler does not reach.
            a.failStatus = row.status.is_null();
            if (!a.failStatus)
                a.status = row.status;
        });
        connections.clear();
        accessLost = 0;
        YoutubeConnectCard* card = youtube();
        EXPECT_EQ(card->isVisible(), row.shown);
        if (row.shown) {
            EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("statusLine"))->text(), QString::fromUtf8(row.line));
        }
        // An empty list means the callback was never called, which is different from being told
        // false. Otherwise the last report counts.
        EXPECT_EQ(connections.empty() ? std::nullopt : std::optional<bool>(connections.back()), row.told);
        EXPECT_EQ(accessLost, row.lost ? 1 : 0);
        EXPECT_EQ(run(SettingsService::getLiveWasConnected(QStringLiteral("youtube"))), row.rememberedAfter);
        // A card that merely found the channel linked leaves the key alone.
        EXPECT_EQ(requestsTo("youtube/stream"), 0u);
        delete card;
    }
}

// Three ticks tell the story: the first finds no sign-in, the second is held at the backend after
// the sign-in, and the third arrives while the second is still unanswered.
TEST_F(ConnectCards, YoutubeSignInThroughTheBrowserFillsTheKeyOnce)
{
    YoutubeConnectCard* card = youtube();
    button(card, QStringLiteral("Connect to YouTube"))->click();
    ASSERT_TRUE(waitUntil([&] { return card->authUrl().has_value(); }));
    EXPECT_TRUE(card->isWaiting());
    EXPECT_TRUE(links.opened.isEmpty()) << "the card never opens the browser by itself";
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("authLinkText"))->text(), *card->authUrl());

    button(card, QStringLiteral("Copy link"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *card->authUrl());
    button(card, QStringLiteral("Open in browser"))->click();
    ASSERT_EQ(links.opened, QStringList{*card->authUrl()});

    tick(card, "youtube"); // not signed in yet
    EXPECT_TRUE(card->isWaiting());
    // The first tick after the sign-in is slow to answer; the next tick asks nothing.
    browse(links.opened.front());
    // Set only after the first tick was fully handled, so the hold catches the second tick's
    // request. The count below is taken at the same point and leaves out all earlier requests.
    setAccount([](FakeAccount& a) { a.holdStatus = true; });
    const size_t asked = requestsTo("youtube/status");
    timer->tick();
    // Held: the fake takes the hold back once the request is in (it is recorded only once answered).
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard hold(account.lock);
        return !account.holdStatus;
    }));
    timer->tick();
    // The handler wakes with the notify but continues only once setAccount() has given the lock
    // back. It then reads `signedIn` and answers connected.
    setAccount([](FakeAccount& a) {
        a.letGo = true;
        a.released.notify_all();
    });
    // The card is connected before its key has arrived, so both conditions are needed; waiting for
    // the connection alone could check `keys` too early.
    ASSERT_TRUE(waitUntil([&] { return card->isConnected() && !card->isFilling(); }));
    EXPECT_EQ(requestsTo("youtube/status"), asked + 1);
    // One tick before the sign-in, one held and one skipped: the skipped tick still counts as a
    // poll, although the request count above rose by one only.
    EXPECT_EQ(card->polls(), 3);
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(card->authUrl().has_value());
    EXPECT_EQ(keys, QStringList{QStringLiteral("rtmp://a.rtmp.youtube.example/live2 abcd-efgh")});
    EXPECT_TRUE(run(SettingsService::getLiveWasConnected(QStringLiteral("youtube"))));
    EXPECT_EQ(connections.back(), true);

    // A tick answered after the card connected runs nothing again.
    tick(card, "youtube");
    EXPECT_EQ(requestsTo("youtube/stream"), 1u);
    EXPECT_EQ(keys.size(), 1);

    card->findChild<QToolButton*>(QStringLiteral("freshKeyButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("youtube/stream") == 2u && !card->isFilling(); }));
    // Requests are found by path, and the query stands in the target. It is what sets a key asked
    // for by hand apart from the automatic fill.
    EXPECT_NE(backend.requestsTo(kCardsApi + "youtube/stream").back().target.find("refresh=1"), std::string::npos);
}

// The go-live sheet builds its step again when the card reports the connection, which
// deletes the card while its key is still being asked for: the key still reaches the
// studio, through a callback that is still alive.
TEST_F(ConnectCards, ACardDeletedWhileItsKeyIsAskedForStillHandsTheKeyOver)
{
    // A callback that knows whether it still exists: each copy enters its address on construction
    // and removes it on destruction. std::function keeps copies of its own, so a call through a
    // copy that died with the card shows up as a missing address.
    struct Target {
        static std::set<const Target*>& alive()
        {
            // Held in a function because a local class cannot have static data members.
            static std::set<const Target*> all;
            return all;
        }
        QStringList* keys;
        bool* calledWhenGone;
        Target(QStringList* k, bool* gone) : keys(k), calledWhenGone(gone) { alive().insert(this); }
        // Declaring the copy constructor also suppresses the implicit move, so a moved Target
        // registers its new address through this one as well.
        Target(const Target& o) : keys(o.keys), calledWhenGone(o.calledWhenGone) { alive().insert(this); }
        ~Target() { alive().erase(this); }
        void operator()(const QString& url, const QString& key) const
        {
            if (!alive().count(this))
                *calledWhenGone = true;
            else
                *keys << url + QLatin1Char(' ') + key;
        }
    };
    bool calledWhenGone = false;
    // Keeps the key request open for 400 ms, long enough for the card to be deleted in the
    // meantime.
    setAccount([](FakeAccount& a) { a.streamDelayMs = 400; });
    // A QPointer turns null when the card is destroyed, which is what the wait below looks for. It
    // is also null while place() runs, hence the check in the callback.
    QPointer<YoutubeConnectCard> card;
    YoutubeConnectCard::Callbacks callbacks;
    callbacks.streamTarget = Target(&keys, &calledWhenGone);
    callbacks.connection = [&card](bool connected) {
        // deleteLater() and not delete, because the card itself is calling this and still has code
        // to run after it returns.
        if (connected && card)
            card->deleteLater();
    };
    card = place(new YoutubeConnectCard(callbacks, nullptr, timerFactory()));
    button(card, QStringLiteral("Connect to YouTube"))->click();
    ASSERT_TRUE(waitUntil([&] { return card->authUrl().has_value(); }));
    // The account is linked before the tick, so this single poll already finds it connected.
    browse(*card->authUrl());
    timer->tick();
    ASSERT_TRUE(waitUntil([&] { return card.isNull(); }, 5000)) << "the card goes while the key is asked for";
    // Ends on either outcome, so a call through a dead callback is reported as such and not as a
    // timeout.
    EXPECT_TRUE(waitUntil([&] { return !keys.isEmpty() || calledWhenGone; }, 5000));
    EXPECT_FALSE(calledWhenGone) << "the key was handed over through the deleted card";
    EXPECT_EQ(keys, QStringList{QStringLiteral("rtmp://a.rtmp.youtube.example/live2 abcd-efgh")});
}

// The account is never linked here, so each poll answers "not connected" until the card gives up.
TEST_F(ConnectCards, AnUnfinishedSignInStopsAfterFortyTicksAndCanRestart)
{
    YoutubeConnectCard* card = youtube();
    button(card, QStringLiteral("Connect to YouTube"))->click();
    // The link is fetched first, and `timer` stays null until the card has asked the factory for
    // one, so the pointer is checked before it is used.
    ASSERT_TRUE(waitUntil([&] { return card->isWaiting() && timer && timer->isActive(); }));
    // tick() waits for each answer, so no poll is skipped because an earlier one is still open.
    for (int i = 0; i < LiveConnectCard::kMaxPolls; ++i)
        tick(card, "youtube");
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(card->isWaiting());
    // Giving up ends the polling but leaves the link on the card.
    EXPECT_TRUE(card->authUrl().has_value());
    QPushButton* restart = button(card, QStringLiteral("Restart sign-in"));
    ASSERT_NE(restart, nullptr);
    restart->click();
    // The first request came from the connect button, the second from the restart.
    EXPECT_TRUE(waitUntil([&] { return requestsTo("youtube/connect_url") == 2u && timer->isActive(); }));
}

// Each row needs a new card because the notice belongs to the card. The backend's own message wins
// over the general text, and an empty key and a missing one are treated alike.
TEST_F(ConnectCards, FailedStepsEndInTheirNotices)
{
    struct Row {
        const char* label;
        std::function<void(FakeAccount&)> answer;
        const char* button;
        const char* notice;
        bool keyTaken;
    };
    const Row rows[] = {
        {"empty key with a message", [](FakeAccount& a) { a.stream = {{"status", true}, {"stream_key", ""}, {"message", "Live streaming is not enabled"}}; },
         "Use my stream key", "Live streaming is not enabled", false},
        {"empty key", [](FakeAccount& a) { a.stream = {{"status", true}, {"ingest_url", "rtmp://x"}}; }, "Use my stream key",
         "Could not get the stream key", false},
        {"key", [](FakeAccount& a) { a.stream = {{"status", true}, {"ingest_url", "rtmp://x"}, {"stream_key", "k"}}; },
         "Use my stream key", "Stream key filled in", true},
    };
    // Connected from the start, so the cards offer "Use my stream key" instead of the sign-in.
    setAccount([](FakeAccount& a) { a.status["connected"] = true; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        setAccount(row.answer);
        keys.clear();
        YoutubeConnectCard* card = youtube();
        button(card, QString::fromLatin1(row.button))->click();
        EXPECT_TRUE(waitUntil([&] { return noticeText(card) == QString::fromUtf8(row.notice); })) << noticeText(card).toStdString();
        EXPECT_EQ(keys.isEmpty(), !row.keyTaken);
        delete card;
    }
    // A refused sign-in link keeps the card as it was.
    setAccount([](FakeAccount& a) {
        a.status["connected"] = false;
        a.connectUrl = {{"status", false}};
    });
    YoutubeConnectCard* card = youtube();
    button(card, QStringLiteral("Connect to YouTube"))->click();
    EXPECT_TRUE(waitUntil([&] { return noticeText(card) == QStringLiteral("Could not start YouTube sign-in"); }));
    EXPECT_FALSE(card->isWaiting());
}

// The link is judged when it is opened, not when it arrives: the card takes it as its authUrl()
// and can still show and copy it, but refuses to hand it to the system.
TEST_F(ConnectCards, OnlyWebLinksReachTheBrowser)
{
    for (const char* link : {"javascript:alert(1)", "file:///etc/passwd", "ftp://files.example/x"}) {
        SCOPED_TRACE(link);
        setAccount([&](FakeAccount& a) { a.connectUrl = {{"status", true}, {"auth_url", link}}; });
        YoutubeConnectCard* card = youtube();
        button(card, QStringLiteral("Connect to YouTube"))->click();
        ASSERT_TRUE(waitUntil([&] { return card->authUrl().has_value(); }));
        button(card, QStringLiteral("Open in browser"))->click();
        EXPECT_TRUE(links.opened.isEmpty());
        EXPECT_EQ(noticeText(card), QStringLiteral("Could not open the browser — copy the link and open it manually"));
        delete card;
    }
}

// The link ends only after the user confirms and the backend answers with status true. Any other
// path leaves the card connected and reports no lost access.
TEST_F(ConnectCards, DisconnectCountsOnlyWhenTheBackendConfirms)
{
    struct Row {
        const char* label;
        Json reply;
        bool confirm;
        bool connectedAfter;
        const char* notice;
    };
    const Row rows[] = {
        {"cancelled", {{"status", true}}, false, true, ""},
        {"refused with a message", {{"status", false}, {"message", "Try again later"}}, true, true, "Try again later"},
        {"refused", {{"status", false}}, true, true, "Couldn’t disconnect. Please check your internet and try again."},
        {"done", {{"status", true}}, true, false, "%1 disconnected. Your data has been deleted."},
    };
    // This stays true for the whole test, so each new card loads as connected, even after the
    // "done" row.
    setAccount([](FakeAccount& a) { a.status["connected"] = true; });
    for (const char* platform : {"YouTube", "Facebook"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(platform) + ": " + row.label);
            setAccount([&](FakeAccount& a) { a.disconnect = row.reply; });
            accessLost = 0;
            const bool yt = QLatin1String(platform) == QLatin1String("YouTube");
            // The cast gives both branches of the conditional a common type; the Facebook pointer
            // then converts by itself.
            LiveConnectCard* card = yt ? static_cast<LiveConnectCard*>(youtube()) : facebook();
            // The backend's record grows over the rows, so each row compares with its own starting
            // count.
            const size_t sent = backend.requestsTo(kCardsApi + (yt ? "youtube" : "facebook") + "/disconnect").size();
            card->findChild<QPushButton*>(QStringLiteral("disconnectButton"))->click();
            // click() has already returned, so the dialog is open without blocking the caller;
            // that is why the test can look for it and press its buttons from here.
            QMessageBox* box = openCardDialog();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Disconnect %1?").arg(QLatin1String(platform)));
            // The confirming choice reads as red words, not a filled red button.
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == QStringLiteral("Disconnect")) {
                    EXPECT_EQ(b->property("variant").toString(), QStringLiteral("dangerText"));
                }
            }
            pressInDialog(box, row.confirm ? QStringLiteral("Disconnect") : QStringLiteral("Cancel"));
            // Only the "done" text contains %1; the others pass through unchanged.
            const QString expected = QString::fromUtf8(row.notice).replace(QStringLiteral("%1"), QLatin1String(platform));
            // A cancelled dialog gives no notice to wait for. The short spin gives an unwanted
            // request time to show up in the checks below.
            if (row.confirm)
                EXPECT_TRUE(waitUntil([&] { return noticeText(card) == expected; })) << noticeText(card).toStdString();
            else
                testsupport::spin(50);
            EXPECT_EQ(card->isConnected(), row.connectedAfter);
            EXPECT_EQ(accessLost, row.connectedAfter ? 0 : 1);
            EXPECT_EQ(backend.requestsTo(kCardsApi + (yt ? "youtube" : "facebook") + "/disconnect").size(),
                      sent + (row.confirm ? 1 : 0));
            delete card;
        }
    }
}

TEST_F(ConnectCards, FacebookKeepsOnlyPagesAndTheChosenOne)
{
    const Json listed = {{"status", true},
                         {"targets",
                          {{{"type", "profile"}, {"id", "9"}, {"name", "Me"}},
                           {{"type", "page"}, {"id", "1"}, {"name", "Morning news"}},
                           {{"type", "page"}, {"id", "2"}, {"name", "Night desk"}}}}};
    const Json profilesOnly = {{"status", true}, {"targets", {{{"type", "profile"}, {"id", "9"}, {"name", "Me"}}}}};
    struct Row {
        const char* label;
        Json targets;
        std::array<const char*, 3> stored; // type, id, name before
        int pages;
        const char* selected;
        const char* storedAfter; // "<type>:<id>"
    };
    // Profiles are left out of the list, so `listed` yields two Pages from three entries. With
    // nothing stored the first Page is chosen and saved. A stored Page survives an answer without
    // Pages, though nothing is selected then, while a stored profile is cleared, since it can no
    // longer be a target.
    const Row rows[] = {
        {"first Page chosen", listed, {"", "", ""}, 2, "page:1", "page:1"},
        {"stored Page kept", listed, {"page", "2", "Night desk"}, 2, "page:2", "page:2"},
        {"profiles only, stored Page stays", profilesOnly, {"page", "5", "Old"}, 0, "", "page:5"},
        {"profiles only, stored profile cleared", profilesOnly, {"profile", "9", "Me"}, 0, "", ":"},
    };
    setAccount([](FakeAccount& a) { a.status["connected"] = true; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        setAccount([&](FakeAccount& a) { a.targets = row.targets; });
        run(SettingsService::setLiveFbTarget(QString::fromLatin1(row.stored[0]), QString::fromLatin1(row.stored[1]),
                                             QString::fromLatin1(row.stored[2])));
        FacebookConnectCard* card = facebook();
        EXPECT_EQ(int(card->targets().size()), row.pages);
        EXPECT_EQ(card->selectedKey(), QString::fromLatin1(row.selected));
        const Json stored = run(SettingsService::getLiveFbTarget());
        // Missing fields read as empty, so a cleared target gives ":" whether its fields are blank
        // or absent.
        EXPECT_EQ(QString::fromStdString(stored.value("type", "") + ":" + stored.value("id", "")), QString::fromLatin1(row.storedAfter));
        auto* list = card->findChild<QComboBox*>(QStringLiteral("targetList"));
        ASSERT_NE(list, nullptr);
        // The hint follows the number of Pages, so an account with only a profile is told that it
        // needs a Page.
        EXPECT_EQ(list->placeholderText(), row.pages ? QStringLiteral("Choose which Page to go live on")
                                                     : QStringLiteral("You need a Facebook Page to go live"));
        delete card;
    }
    // Choosing another Page stores it.
    setAccount([&](FakeAccount& a) { a.targets = listed; });
    // The last row left nothing stored, so this card starts on page:1 and choosing page:2 is a
    // real change.
    FacebookConnectCard* card = facebook();
    // run() waits for the task to finish, so the setting is written before the next line reads it.
    run(card->selectTarget(QStringLiteral("page:2")));
    EXPECT_EQ(run(SettingsService::getLiveFbTarget()).value("name", ""), "Night desk");
    // A key that is not in the list changes nothing; the earlier choice stays.
    run(card->selectTarget(QStringLiteral("page:77")));
    EXPECT_EQ(card->selectedKey(), QStringLiteral("page:2"));
}

TEST_F(ConnectCards, FacebookExpiredLinkAndDisabledCard)
{
    setAccount([](FakeAccount& a) {
        a.status["connected"] = true;
        a.targets = {{"status", false}, {"message", "Your Facebook session has expired"}};
    });
    run(SettingsService::setLiveWasConnected(QStringLiteral("facebook"), true));
    FacebookConnectCard* card = facebook();
    // The status said connected, and it is the refused Page request that takes the connection
    // back, so the card changes state after its first load.
    EXPECT_TRUE(waitUntil([&] { return !card->isConnected(); }));
    EXPECT_EQ(noticeText(card), QStringLiteral("Your Facebook session has expired"));
    EXPECT_EQ(connections.back(), false);
    // An expired session is not treated as removed access: the remembered link stays.
    EXPECT_TRUE(run(SettingsService::getLiveWasConnected(QStringLiteral("facebook"))));
    delete card;

    setAccount([](FakeAccount& a) { a.targets = {{"status", true}, {"targets", {{{"type", "page"}, {"id", "1"}, {"name", "P"}}}}}; });
    card = facebook(false);
    // This card is connected and has a Page, so the controls are off only because it was created
    // disabled.
    for (const char* name : {"targetList", "refreshTargets", "disconnectButton", "headerDisconnect"}) {
        auto* w = card->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        EXPECT_FALSE(w->isEnabled()) << name;
    }
    delete card;
    // A card that is not connected offers the connect button instead, which has to be off as well.
    setAccount([](FakeAccount& a) { a.status["connected"] = false; });
    card = facebook(false);
    EXPECT_FALSE(card->findChild<QPushButton*>(QStringLiteral("connectButton"))->isEnabled());
}

TEST_F(ConnectCards, FacebookSignInLoadsThePages)
{
    setAccount([](FakeAccount& a) { a.targets = {{"status", true}, {"targets", {{{"type", "page"}, {"id", "1"}, {"name", "P"}}}}}; });
    FacebookConnectCard* card = facebook();
    button(card, QStringLiteral("Connect Facebook"))->click();
    ASSERT_TRUE(waitUntil([&] { return card->authUrl().has_value(); }));
    browse(*card->authUrl());
    tick(card, "facebook");
    // The Pages come with a separate request after the connection, so the wait covers both.
    // Nothing was stored, so the only Page becomes the selected one.
    EXPECT_TRUE(waitUntil([&] { return card->isConnected() && card->selectedKey() == QStringLiteral("page:1"); }));
    EXPECT_EQ(noticeText(card), QStringLiteral("Facebook connected"));
    EXPECT_TRUE(run(SettingsService::getLiveWasConnected(QStringLiteral("facebook"))));
}

// ---- Pictures ----

TEST_F(ConnectCards, CardShots)
{
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs the virtual X server";
    host->setStyleSheet(QStringLiteral("background: #202020;"));
    // Takes the whole host and not just the card, so the picture includes the background set
    // above.
    auto shot = [&](const char* name) { EXPECT_TRUE(testsupport::saveShot(host.get(), QString::fromLatin1(name))); };
    YoutubeConnectCard* yt = youtube();
    shot("youtube_card_not_connected");
    button(yt, QStringLiteral("Connect to YouTube"))->click();
    waitUntil([&] { return yt->authUrl().has_value(); });
    shot("youtube_card_waiting");
    // Each card goes before the next is placed, so every picture shows a single card.
    delete yt;
    setAccount([](FakeAccount& a) { a.status["connected"] = true; a.status["channel_title"] = "Evening desk"; });
    yt = youtube();
    shot("youtube_card_connected");
    yt->findChild<QPushButton*>(QStringLiteral("disconnectButton"))->click();
    if (QMessageBox* box = openCardDialog()) {
        // Gives the dialog time to be laid out and painted before the picture is taken.
        testsupport::spin(100);
        EXPECT_TRUE(testsupport::saveShot(box, QStringLiteral("youtube_disconnect_dialog")));
        // Cancelling closes the dialog and leaves the account linked, so no disconnect request is
        // sent.
        pressInDialog(box, QStringLiteral("Cancel"));
    }
    delete yt;
    // Replaces the whole status, which also drops the channel title set earlier.
    setAccount([](FakeAccount& a) { a.status = {{"status", true}, {"available", true}, {"connected", false}}; });
    // A remembered link together with a status that is not connected brings up the line about
    // removed access.
    run(SettingsService::setLiveWasConnected(QStringLiteral("youtube"), true));
    yt = youtube();
    shot("youtube_card_access_removed");
    delete yt;

    setAccount([](FakeAccount& a) {
        a.status = {{"status", true}, {"available", true}, {"connected", true}, {"user_name", "Sam Reporter"}};
        a.targets = {{"status", true}, {"targets", {{{"type", "page"}, {"id", "1"}, {"name", "Morning news"}}, {{"type", "page"}, {"id", "2"}, {"name", "Night desk"}}}}};
    });
    FacebookConnectCard* fb = facebook();
    shot("facebook_card_pages");
    fb->findChild<QPushButton*>(QStringLiteral("disconnectButton"))->click();
    if (QMessageBox* box = openCardDialog()) {
        testsupport::spin(100);
        EXPECT_TRUE(testsupport::saveShot(box, QStringLiteral("facebook_disconnect_dialog")));
        pressInDialog(box, QStringLiteral("Cancel"));
    }
    delete fb;
    // An empty list is still a successful answer: the card stays connected and shows its hint that
    // a Page is needed.
    setAccount([](FakeAccount& a) { a.targets = {{"status", true}, {"targets", Json::array()}}; });
    fb = facebook();
    shot("facebook_card_no_pages");
}

} // namespace

#include "live_connect_cards_test.moc"
