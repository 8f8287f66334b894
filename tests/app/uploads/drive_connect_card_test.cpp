// The Drive connect card against the fake backend on 127.0.0.1, with a hand-driven poll
// timer: no grant, a grant part-way, refused connect addresses, a stopped backend, the
// disconnect confirmation, and a picture of every state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <atomic>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/services/api_service.h"
#include "app/services/auth_service.h"
#include "app/widgets/drive_connect_card.h"
#include "app/widgets/notice.h"
#include "support/event_wait.h"
#include "support/fake_backend.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

using testsupport::FakeResponse;
using testsupport::run;
using testsupport::saveShot;
using testsupport::waitUntil;
using Json = nlohmann::ordered_json;

namespace {

// The trailing slash is needed because routes are appended directly, both when answers are
// registered and when requests are looked up.
const std::string kCardApi = "/v19/index.php/";
const QString kAuthUrl = QStringLiteral("https://accounts.example.org/o/oauth2/auth?client=desk&state=42");

// Stands in for the real timer so that no test waits for actual intervals. start() and stop() just
// record what the card asked for, and tick() emits the base class's signal at once, whether or not
// the timer is active.
class HandPollTimer : public DrivePollTimer {
public:
    void start(int intervalMs) override
    {
        active = true;
        interval = intervalMs;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    void tick() { emit ticked(); }
    bool active = false;
    int interval = 0;
};

// The open confirmation dialog, once it is up.
QMessageBox* openConfirmation()
{
    // Visibility is checked because a closed dialog can stay among the top-level widgets until it
    // is deleted. The result is null if none shows up before the wait ends, so callers must be
    // ready for that.
    QMessageBox* box = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->objectName() == QLatin1String("confirmDialog"))
                box = b;
        return box != nullptr;
    });
    return box;
}

// Clicks by exact button text. The box must not be null, and a text that matches no button clicks
// nothing, which shows up later as a failed wait.
void press(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            b->click();
}

class DriveCard : public ::testing::Test {
protected:
    // The backend has to be running before its base URL is read. The two services are singletons
    // that outlive a test, so they are reset to drop what an earlier test left in them.
    void SetUp() override
    {
        ASSERT_TRUE(backend.start());
        Env::setOverrides(QString::fromStdString(backend.baseUrl()), QStringLiteral("s"));
        ApiService::instance().resetForTesting();
        AuthService::instance().resetForTesting();
        // The default answer is not linked. It has to be in place before a card is shown, because
        // the card asks for the status on its own.
        answerStatus(false);
        backend.on("GET", kCardApi + "agency/drive_connect_url",
                   FakeResponse::json({{"status", true}, {"auth_url", kAuthUrl.toStdString()}}));
        // The clipboard is shared by the whole process, so a link copied by an earlier test could
        // otherwise satisfy a check here.
        QGuiApplication::clipboard()->clear();
    }
    // The widgets go first, while the services and the backend they use are still there. The card
    // owns the poll timer, so the timer pointer must not be used after this.
    void TearDown() override
    {
        host.reset();
        ApiService::instance().resetForTesting();
        Env::clearOverrides();
    }
    // The status the backend reports from its `linkedFrom`-th status request on (0: never).
    void answerStatus(bool linkedAtOnce, int linkedFrom = 0, std::string email = "desk@agency.example")
    {
        // Counting starts again with each call, so linkedFrom is relative to the latest
        // answerStatus(), not to the start of the test.
        statusRequests = 0;
        // The arguments are captured by copy because the handler runs long after this call has
        // returned; the counter is reached through this.
        backend.onHandler("GET", kCardApi + "agency/drive_status", [=, this](const testsupport::RecordedRequest&) {
            const int n = ++statusRequests;
            // With linkedFrom 6, requests 1 to 5 answer not linked and request 6 onwards answers
            // linked. With 0 the count never matters.
            const bool linked = linkedAtOnce || (linkedFrom > 0 && n >= linkedFrom);
            Json reply = {{"status", true}, {"connected", linked}};
            // An empty email leaves the key out of the reply altogether, which is how a link
            // without an account name is set up.
            if (linked && !email.empty())
                reply["email"] = email;
            return FakeResponse::json(reply);
        });
    }
    // Returns after the card's first status answer, so one status request has already been counted
    // when a test starts ticking. The returned pointer does not own the card: the layout hands it
    // to host, which deletes it.
    DriveConnectCard* showCard()
    {
        DriveConnectCard::Seams seams;
        seams.makePollTimer = [this] {
            auto t = std::make_unique<HandPollTimer>();
            // The raw pointer is kept before ownership passes to the card; it is how tests tick
            // the timer and look at its state.
            timer = t.get();
            return t;
        };
        seams.openLink = [this](const QUrl& url) {
            opened.push_back(url.toString());
            // Read at the moment of opening, so a test can still change linkOpens after the card
            // is shown.
            return linkOpens;
        };
        host = std::make_unique<QWidget>();
        host->setPalette(AppTheme::current().palette);
        host->setStyleSheet(AppTheme::current().styleSheet);
        // The gallery picture uses the same 640 by 200 size for its tiles.
        host->resize(640, 200);
        auto* layout = new QVBoxLayout(host.get());
        auto* card = new DriveConnectCard(seams);
        layout->addWidget(card);
        layout->addStretch();
        host->show();
        EXPECT_TRUE(waitUntil([card] { return !card->isLoading(); }));
        return card;
    }
    // One tick, and its answer seen by the card.
    void tickAndWait(DriveConnectCard* card, int tick)
    {
        timer->tick();
        // Ticks count from 1 and the card's own first request comes before them, so tick 5 means
        // at least 6 requests. A failed ASSERT in this helper leaves only the helper; the calling
        // test goes on.
        ASSERT_TRUE(waitUntil([&] { return statusRequests.load() >= tick + 1 && card->polls() == tick; }));
        testsupport::spin(30); // the answer is handled on the next turns of the loop
    }
    QWidget* trailingPage(DriveConnectCard* card) { return card->findChild<QStackedWidget*>()->currentWidget(); }
    // Finds hidden buttons too, so tests check isVisible() separately. Gives null when no text
    // matches exactly.
    QPushButton* button(DriveConnectCard* card, const QString& text)
    {
        for (QPushButton* b : card->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    testsupport::IsolatedHome home;
    testsupport::FakeBackend backend;
    // Raised in the backend's handler and read by the waiting test; being atomic, it stays correct
    // even if the two run on different threads.
    std::atomic<int> statusRequests{0};
    std::unique_ptr<QWidget> host;
    HandPollTimer* timer = nullptr;
    std::vector<QString> opened;
    bool linkOpens = true;
};

TEST_F(DriveCard, WithoutAGrantThePollEndsAfterFortyTicksWithoutAMessage)
{
    DriveConnectCard* card = showCard();
    EXPECT_EQ(card->statusText(), QStringLiteral("Connect to upload reports to your own Drive"));
    // The task ends once polling has begun, not when the grant arrives, which is why the card is
    // still waiting after run() returns.
    run(card->connectDrive());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), kAuthUrl);
    EXPECT_EQ(opened, std::vector<QString>{kAuthUrl});
    EXPECT_TRUE(card->isWaiting());
    EXPECT_TRUE(timer->active);
    // Forty ticks of 3000 ms make 120 seconds of waiting in real use.
    EXPECT_EQ(timer->interval, 3000);
    // Stops at tick 39. The fortieth is sent by hand below, because after it the card must no
    // longer be waiting.
    for (int tick = 1; tick < 40; ++tick) {
        tickAndWait(card, tick);
        ASSERT_TRUE(card->isWaiting()) << tick;
    }
    timer->tick();
    ASSERT_TRUE(waitUntil([&] { return !card->isWaiting(); }));
    EXPECT_FALSE(timer->active);
    // One request from showing the card plus one for each of the 40 ticks.
    EXPECT_EQ(statusRequests.load(), 41);
    EXPECT_FALSE(card->isConnected());
    EXPECT_NE(button(card, QStringLiteral("Connect")), nullptr);
    EXPECT_TRUE(button(card, QStringLiteral("Connect"))->isVisible());
    EXPECT_EQ(Notice::current(card), nullptr);
}

TEST_F(DriveCard, AGrantAtTheFifthTickConnectsWithItsNotice)
{
    answerStatus(false, 6); // the first status request is the card's own, then ticks 1..5
    DriveConnectCard* card = showCard();
    linkOpens = false; // no browser here: the link is on the clipboard and polling goes on
    run(card->connectDrive());
    ASSERT_NE(Notice::current(card), nullptr);
    EXPECT_EQ(Notice::current(card)->text(), QStringLiteral("Could not open the browser — the link is copied, paste it manually"));
    EXPECT_TRUE(card->isWaiting());
    // Ticks 1 to 4 cause requests 2 to 5, one short of the sixth that reports the link.
    for (int tick = 1; tick <= 4; ++tick)
        tickAndWait(card, tick);
    EXPECT_FALSE(card->isConnected());
    timer->tick();
    ASSERT_TRUE(waitUntil([&] { return card->isConnected(); }));
    EXPECT_FALSE(card->isWaiting());
    EXPECT_FALSE(timer->active);
    EXPECT_EQ(card->statusText(), QStringLiteral("Connected · desk@agency.example"));
    // The current notice is now this one, not the earlier message about the browser.
    EXPECT_EQ(Notice::current(card)->text(), QStringLiteral("Google Drive connected"));
    EXPECT_TRUE(button(card, QStringLiteral("Disconnect"))->isVisible());
}

TEST_F(DriveCard, OnlyHttpsConnectAddressesAreCopiedOrOpened)
{
    DriveConnectCard* card = showCard();
    // An address needs both the https scheme and a host: the last one has the right scheme but an
    // empty host, and plain http is refused even for loopback.
    const std::vector<std::pair<QString, bool>> addresses = {
        {kAuthUrl, true},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("http://accounts.example.org/auth"), false},
        {QStringLiteral("http://127.0.0.1:9/auth"), false}, // loopback only through the test seam
        {QStringLiteral("https:///no-host"), false},
    };
    for (const auto& [address, accepted] : addresses)
        EXPECT_EQ(card->acceptsAuthUrl(address), accepted) << address.toStdString();

    // Registering the same route again replaces the answer from SetUp, so the refused address now
    // arrives by the normal connect path instead of a direct call to acceptsAuthUrl().
    backend.on("GET", kCardApi + "agency/drive_connect_url",
               FakeResponse::json({{"status", true}, {"auth_url", "file:///etc/passwd"}}));
    // A known text shows that the clipboard is neither overwritten with the address nor cleared.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    run(card->connectDrive());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_FALSE(card->isWaiting());
    // No poll has started, yet timer is already set: the card asks for its timer without waiting
    // for a connect.
    EXPECT_FALSE(timer->active);
    ASSERT_NE(Notice::current(card), nullptr);
    EXPECT_TRUE(Notice::current(card)->isError());

    // A refusal with the server's own message.
    backend.on("GET", kCardApi + "agency/drive_connect_url", FakeResponse::json({{"status", false}, {"message", "Drive is not enabled"}}));
    // The copy path shows the message from the reply word for word and opens nothing.
    run(card->copyLink());
    EXPECT_EQ(Notice::current(card)->text(), QStringLiteral("Drive is not enabled"));
    EXPECT_TRUE(opened.empty());
}

TEST_F(DriveCard, CopyLinkWithTheBackendStoppedShowsAMessage)
{
    DriveConnectCard* card = showCard();
    // Stopped only after showCard(), which needs an answer to its first status request.
    backend.stop();
    QToolButton* copy = card->findChild<QToolButton*>();
    ASSERT_NE(copy, nullptr);
    // The button was looked up by type alone, so the tooltip confirms that it is the copy button.
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copy link (open in the right browser)"));
    copy->click();
    // click() returns before the request has failed, so the notice has to be waited for. The
    // connect call below goes through run(), which returns when its task is done.
    ASSERT_TRUE(waitUntil([&] { return Notice::current(card) != nullptr; }));
    EXPECT_TRUE(Notice::current(card)->isError());
    EXPECT_FALSE(Notice::current(card)->text().isEmpty());
    EXPECT_FALSE(card->isWaiting());
    EXPECT_FALSE(timer->active);
    // Connect the same way: a message and back to the buttons.
    run(card->connectDrive());
    EXPECT_TRUE(Notice::current(card)->isError());
    EXPECT_FALSE(card->isWaiting());
}

TEST_F(DriveCard, DisconnectAsksFirstAndADismissedDialogKeepsTheLink)
{
    answerStatus(true, 0, ""); // linked, without an account name
    backend.on("POST", kCardApi + "agency/drive_disconnect", FakeResponse::json({{"status", true}}));
    DriveConnectCard* card = showCard();
    EXPECT_EQ(card->statusText(), QStringLiteral("Connected"));

    // This relies on the dialog opening without blocking click(); a modal exec() would hold the
    // test here, before it could answer.
    button(card, QStringLiteral("Disconnect"))->click();
    QMessageBox* box = openConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Disconnect Google Drive?"));
    box->reject();
    // A request that must not happen cannot be waited for, so the loop is given 100 ms in which a
    // wrong one would show up.
    testsupport::spin(100);
    EXPECT_TRUE(card->isConnected());
    EXPECT_TRUE(backend.requestsTo(kCardApi + "agency/drive_disconnect").empty());

    button(card, QStringLiteral("Disconnect"))->click();
    // The card's button and the dialog's confirm button have the same text; press() looks only
    // inside the box.
    press(openConfirmation(), QStringLiteral("Disconnect"));
    ASSERT_TRUE(waitUntil([&] { return !card->isConnected(); }));
    EXPECT_EQ(Notice::current(card)->text(), QStringLiteral("Google Drive disconnected"));
    EXPECT_EQ(card->statusText(), QStringLiteral("Connect to upload reports to your own Drive"));
}

// One picture per state, and all of them stacked in one gallery picture.
TEST_F(DriveCard, PicturesOfEveryState)
{
    std::vector<std::pair<QString, QImage>> shots;
    // Saves the picture under its name and grabs the widget again for the gallery, which is built
    // from shots in the order taken.
    auto shoot = [&](QWidget* w, const QString& name) {
        EXPECT_TRUE(saveShot(w, name));
        shots.emplace_back(name, w->grab().toImage());
    };
    // Checking: the status answer comes late.
    backend.on("GET", kCardApi + "agency/drive_status", [] {
        FakeResponse r = FakeResponse::json({{"status", true}, {"connected", false}});
        r.delayMs = 1500;
        return r;
    }());
    {
        // A separate window without seams, since this card never connects. The block ends its life
        // before showCard() builds the one used for the other pictures.
        auto early = std::make_unique<QWidget>();
        early->setPalette(AppTheme::current().palette);
        early->setStyleSheet(AppTheme::current().styleSheet);
        early->resize(640, 200);
        auto* layout = new QVBoxLayout(early.get());
        auto* card = new DriveConnectCard;
        layout->addWidget(card);
        layout->addStretch();
        early->show();
        // Long enough to draw the window, far short of the 1500 ms delay, so the card is still
        // checking when the picture is taken.
        testsupport::spin(100);
        ASSERT_TRUE(card->isLoading());
        shoot(early.get(), QStringLiteral("drive_card_checking"));
    }
    // Replaces the delayed answer; without this the next card would load slowly too.
    answerStatus(false);
    DriveConnectCard* card = showCard();
    shoot(host.get(), QStringLiteral("drive_card_not_connected"));
    run(card->connectDrive());
    shoot(host.get(), QStringLiteral("drive_card_waiting"));
    // Changes the answer in the middle of polling, so a single tick takes the card from waiting to
    // connected.
    answerStatus(true);
    timer->tick();
    ASSERT_TRUE(waitUntil([&] { return card->isConnected(); }));
    shoot(host.get(), QStringLiteral("drive_card_connected"));
    // With the backend gone the copy fails, which brings up the error notice for the last picture.
    backend.stop();
    run(card->copyLink());
    shoot(host.get(), QStringLiteral("drive_card_error_notice"));

    // Five pictures give a height of 1000. Picture i is drawn at i times 200, so the third starts
    // at 400.
    QImage gallery(640, 200 * int(shots.size()), QImage::Format_RGB32);
    gallery.fill(Qt::white);
    QPainter painter(&gallery);
    for (size_t i = 0; i < shots.size(); ++i)
        painter.drawImage(QPoint(0, int(i) * 200), shots[i].second.scaled(640, 200, Qt::KeepAspectRatio));
    // Ends painting before the image is saved, since the painter still has it open until then.
    painter.end();
    const QString dir = QString::fromStdString((testsupport::buildDir() / "screenshots").string());
    EXPECT_TRUE(gallery.save(dir + QStringLiteral("/drive_card_gallery.png")));
}

} // namespace
