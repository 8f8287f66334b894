// The video call page as the host uses it, against the fake video-call server and the
// fake engine: the tile grid, the start and link failures with their dialogs, the call
// settings sheet and ending the call, with pictures in <build>/screenshots.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>

#include "app/screens/video_call_screen/video_call_problem_dialog.h"
#include "app/screens/video_call_screen/video_call_screen.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/guest_connecting.h"
#include "app/widgets/no_internet_dialog.h"
#include "support/real_input.h"
#include "tests/app/video_call/video_call_support.h"

using namespace vctest;

namespace {

// Looks the window up by object name among the visible top-level widgets, for up to 5 s. The
// result is null if none shows in time, or if the window with that name is not a T, so callers
// assert on it before use.
template <typename T = QWidget>
T* openWindow(const QString& name)
{
    T* found = nullptr;
    testsupport::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == name)
                found = qobject_cast<T*>(w);
        return found != nullptr;
    }, 5000);
    return found;
}

// Takes the accessible name in full or the end of the text, so a label with a symbol in front
// still matches: "▴ Hide details" is found as "Hide details". Disabled buttons are returned too,
// which the locked mic check relies on. The widget passed in must not be null.
QPushButton* buttonNamed(QWidget* in, const QString& name)
{
    for (QPushButton* b : in->findChildren<QPushButton*>())
        if (b->isVisibleTo(in->window()) && (b->accessibleName() == name || b->text().endsWith(name)))
            return b;
    return nullptr;
}

// The button once it shows (new widgets show on the next turn of the event loop).
QPushButton* shownButton(const std::function<QWidget*()>& in, const QString& name)
{
    QPushButton* found = nullptr;
    // The container is asked for again on each try, because a grid rebuild replaces the tiles and
    // a pointer fetched once could belong to an old one. A null container just means another try.
    waitUntil([&] {
        QWidget* w = in();
        return w && (found = buttonNamed(w, name)) != nullptr;
    }, 5000);
    return found;
}

// True means the button was found, not that it acted: click() does nothing on a disabled button.
bool press(const std::function<QWidget*()>& in, const QString& name)
{
    QPushButton* b = shownButton(in, name);
    if (b)
        b->click();
    return b != nullptr;
}

// Lists the accessible names in child order, so a comparison checks the order as well as the set.
// A null tile gives an empty list, which lets callers poll while the tile is still missing; any
// other tile must contain a "controlRow".
QStringList controlsOf(QWidget* tile)
{
    QStringList names;
    if (!tile)
        return names;
    for (QPushButton* b : tile->findChild<QWidget*>(QStringLiteral("controlRow"))->findChildren<QPushButton*>())
        names << b->accessibleName();
    return names;
}

// Presses the button of a QMessageBox-based question.
void answer(QMessageBox* box, const QString& label)
{
    // The label must match the whole button text. With no match nothing is clicked and the
    // question stays open, so the wait that follows in the test is what fails.
    for (QAbstractButton* b : box->buttons())
        if (b->text() == label)
            b->click();
}

// Opens a guest's link as a browser does; the HTTP status (0 when nothing answered).
int openLink(const QString& link)
{
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(QUrl(link)));
    testsupport::waitUntil([&] { return reply->isFinished(); }, 10000);
    // Without an HTTP answer the attribute is an invalid QVariant, and toInt() turns that into the
    // 0 promised above. An error status such as 404 also finishes the reply and is read here as
    // usual.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// Adds the page to the call, server and backend of CallTest. The page is built by open() and not
// in SetUp(), so a test can first choose what the backend answers to the start.
class ScreenTest : public CallTest {
public:
    void SetUp() override
    {
        CallTest::SetUp();
        server->setWsUrl("");
    }
    void TearDown() override
    {
        // The page was built on a raw pointer to the call, so it has to go before the base fixture
        // is torn down.
        screen.reset();
        CallTest::TearDown();
    }
    // Returns without waiting for the start to finish; tests go on with settled() or wait for a
    // dialog. The 1000x700 size is the one that gives 4 columns, which the tile test expects.
    void open()
    {
        screen = std::make_unique<VideoCallScreen>(call.get());
        screen->resize(1000, 700);
        screen->show();
    }
    // Says only that the page is no longer busy. Whether the start worked has to be read from
    // error().
    bool settled() { return waitUntil([&] { return !screen->busy(); }, 15000); }
    QList<QWidget*> tiles() const
    {
        QList<QWidget*> out;
        for (QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("guestTile")))
            if (w->isVisibleTo(screen.get())) // a rebuilt grid's old tiles linger hidden until deleted
                out << w;
        return out;
    }
    // Finds a visible tile by its "slot" property, or returns null. The pointer is good only until
    // the grid is rebuilt, so look it up again after any wait.
    QWidget* tileOf(const QString& slot) const
    {
        for (QWidget* w : tiles())
            if (w->property("slot").toString() == slot)
                return w;
        return nullptr;
    }
    std::function<QWidget*()> page() const
    {
        return [this] { return static_cast<QWidget*>(screen.get()); };
    }
    // Keeps the bare char pointer, so the slot name must outlive the returned function; the string
    // literals used here do.
    std::function<QWidget*()> slotTile(const char* slot) const
    {
        return [this, slot] { return tileOf(QString::fromLatin1(slot)); };
    }
    std::unique_ptr<VideoCallScreen> screen;
};

TEST(VideoCallScreenGrid, ColumnsFollowTheWindow)
{
    // Width alone does not decide: 700x1000 gives 2 columns while the narrower 600x400 gives 3.
    // Both 1600x900 and 2400x1000 give 5.
    const struct {
        QSize window;
        int columns;
    } cases[] = {{{1000, 700}, 4}, {{1600, 900}, 5}, {{600, 400}, 3}, {{2400, 1000}, 5}, {{700, 1000}, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(VideoCallScreen::columnsFor(c.window), c.columns) << c.window.width() << "x" << c.window.height();
}

TEST_F(ScreenTest, TilesShowEachGuestsSituationAndTheLinkGoesToTheClipboard)
{
    open();
    EXPECT_EQ(buttonNamed(screen.get(), QStringLiteral("End call")), nullptr); // no room yet
    ASSERT_TRUE(settled());
    EXPECT_FALSE(screen->error().has_value());
    // Waited for separately, since the page can stop being busy before the new tiles are visible.
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == 3; }));
    EXPECT_EQ(screen->columns(), 4);
    for (const char* header : {"Guests hear your voice — tap to mute yourself", "Guests see your live preview — tap to hide",
                               "Call settings", "End call"})
        EXPECT_NE(shownButton(page(), QString::fromUtf8(header)), nullptr) << header;
    EXPECT_TRUE(waitUntil([&] { return controlsOf(tileOf(QStringLiteral("s1"))) == QStringList{QStringLiteral("Make link")}; }));

    ASSERT_TRUE(press(slotTile("s1"), QStringLiteral("Make link")));
    ASSERT_TRUE(waitUntil([&] { return !call->guests[0].link.isEmpty(); }));
    // The link reaching the guest and its copy reaching the clipboard are two steps, so each has
    // its own wait.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == call->guests[0].link; }));

    // A guest who opened the link waits to be admitted.
    joinGuest();
    ASSERT_TRUE(waitUntil([&] {
        QWidget* t = tileOf(QStringLiteral("s1"));
        return t && t->findChild<GuestConnectingBadge*>() != nullptr;
    }));
    // No wait runs between here and the last check on this tile, so the pointer cannot go stale
    // under the checks.
    QWidget* waiting = tileOf(QStringLiteral("s1"));
    auto* badge = waiting->findChild<GuestConnectingBadge*>();
    EXPECT_EQ(badge->stage(), QStringLiteral("Opened the link — admit them"));
    EXPECT_EQ(badge->progress(), 25);
    EXPECT_NE(waiting->findChild<GuestPulsingDot*>(), nullptr);
    EXPECT_EQ(controlsOf(waiting), (QStringList{QStringLiteral("Admit"), QStringLiteral("Reject")}));

    // A live guest with the mic locked: the mic button is dimmed, the lock red.
    call->guests[1].state = QStringLiteral("live");
    // The guest is made live by writing to the service's own state, with no server involved. The
    // page learns of it only through the changed() signal below.
    call->guests[1].iceState = QStringLiteral("connected");
    call->guests[1].micLocked = true;
    emit call->changed();
    ASSERT_NE(shownButton(slotTile("s2"), QStringLiteral("Mute")), nullptr);
    QWidget* live = tileOf(QStringLiteral("s2"));
    EXPECT_EQ(controlsOf(live), (QStringList{QStringLiteral("Mute"), QStringLiteral("Mic locked — tap to unlock"),
                                             QStringLiteral("Camera off"), QStringLiteral("Reconnect this guest"),
                                             QStringLiteral("Remove guest")}));
    EXPECT_FALSE(buttonNamed(live, QStringLiteral("Mute"))->isEnabled());
    EXPECT_TRUE(testsupport::saveShot(screen.get(), QStringLiteral("video_call_tiles")));

    // The fourth box is the last one.
    ASSERT_TRUE(press(page(), QStringLiteral("Add box")));
    // The questions in these tests all share the object name "confirmDialog", so the window title
    // is what tells which one was opened.
    auto* ask = openWindow<QMessageBox>(QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Add another guest box?"));
    answer(ask, QStringLiteral("Add box"));
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == 4; }));
    EXPECT_EQ(buttonNamed(screen.get(), QStringLiteral("Add box")), nullptr);
}

TEST_F(ScreenTest, AnOfflineStartOffersToStartAgain)
{
    // Set before open(), because opening the page begins the start. This exact sentence leads to
    // the no-internet dialog; another refusal, as in the next test, leads to the general problem
    // dialog.
    backend = OJson{{"status", false}, {"message", NetworkErrorHandler::offlineSentence().toStdString()}};
    open();
    auto* dialog = openWindow<NoInternetDialog>(QStringLiteral("noInternetDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->retryButton()->text(), QStringLiteral("Start again"));
    EXPECT_EQ(buttonNamed(screen.get(), QStringLiteral("End call")), nullptr);
    EXPECT_TRUE(screen->error().has_value());

    // The second start succeeds.
    backend = OJson{{"status", true}, {"base_url", server->base().toStdString() + "/"}, {"token", "APP-TOKEN-secret"},
                    {"room_id", "r-backend"}};
    dialog->retryButton()->click();
    // Seeing the page busy first matters: otherwise the !busy() below could be met by the idle
    // state left from the failed start.
    EXPECT_TRUE(waitUntil([&] { return screen->busy(); })); // the spinner while it starts again
    // A count of exactly 1 also shows that the offline attempt never got as far as creating a room
    // on the server.
    ASSERT_TRUE(waitUntil([&] { return server->count("host_create") == 1 && !screen->busy(); }, 15000));
    EXPECT_FALSE(screen->error().has_value()) << screen->error().value_or(QString()).toStdString();
    EXPECT_NE(shownButton(page(), QStringLiteral("End call")), nullptr);
}

TEST_F(ScreenTest, AStartFailureShowsItsDetailsOnlyWhenTheServiceKeptSome)
{
    // Refused by the backend: nothing from the server, so no details.
    backend = OJson{{"status", false}, {"message", "Video Call is not part of your plan."}};
    open();
    auto* plain = openWindow<VideoCallProblemDialog>(QStringLiteral("videoCallProblemDialog"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->windowTitle(), QStringLiteral("Video Call could not start"));
    EXPECT_EQ(plain->detailsButton(), nullptr);
    // Becomes null once the dialog is destroyed. The test waits for that because the next problem
    // dialog has the same object name, and openWindow could otherwise return the old one.
    const QPointer<VideoCallProblemDialog> closing(plain);
    plain->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !closing && screen->findChild<QLabel*>(QStringLiteral("errorText"))->isVisible(); }));

    // The video-call server refusing the room: the short failure note is there to read.
    backend = OJson{{"status", true}, {"base_url", server->base().toStdString() + "/"}, {"token", "APP-TOKEN-secret"},
                    {"room_id", "r-backend"}};
    // The backend now accepts the start, so the refusal comes from the video-call server, the case
    // in which the service keeps a failure note.
    server->fail("host_create", Fault(Fault::Kind::Refuse, "room_busy", "The room is in use."));
    ASSERT_TRUE(press(page(), QStringLiteral("Try again")));
    auto* detailed = openWindow<VideoCallProblemDialog>(QStringLiteral("videoCallProblemDialog"));
    ASSERT_NE(detailed, nullptr);
    ASSERT_NE(detailed->detailsButton(), nullptr);
    EXPECT_FALSE(detailed->detailsOpen());
    detailed->detailsButton()->click();
    EXPECT_EQ(detailed->detailsButton()->text(), QStringLiteral("▴ Hide details"));
    // The text shown, and the copy below, must equal the service's note word for word.
    EXPECT_EQ(detailed->findChild<QLabel*>(QStringLiteral("detailsText"))->text(), *call->lastFailure());
    EXPECT_TRUE(testsupport::saveShot(detailed, QStringLiteral("video_call_start_problem")));
    detailed->findChild<QPushButton*>(QStringLiteral("detailsCopy"))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *call->lastFailure());
    detailed->closeButton()->click();
}

TEST_F(ScreenTest, ALinkFailureIsShownAndTryAgainAsksNoSecondQuestion)
{
    open();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return tileOf(QStringLiteral("s1")) != nullptr; }));
    // Made through the service so that the slot already has a link; its button then offers a new
    // link, and replacing one asks for confirmation first.
    ASSERT_FALSE(run(call->createLink(QStringLiteral("s1"))).has_value());
    const QString oldLink = call->guests[0].link;
    server->fail("host_invite", Fault(Fault::Kind::Refuse, "limit", "Too many invites."));
    ASSERT_TRUE(press(slotTile("s1"), QStringLiteral("New link (old one stops working)")));
    auto* ask = openWindow<QMessageBox>(QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("Make a new link?"));
    answer(ask, QStringLiteral("New link"));

    auto* problem = openWindow<VideoCallProblemDialog>(QStringLiteral("videoCallProblemDialog"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->windowTitle(), QStringLiteral("Guest link not made"));
    EXPECT_TRUE(problem->findChild<QLabel*>(QStringLiteral("problemMessage"))->text().contains(QStringLiteral("Too many invites.")));
    EXPECT_TRUE(testsupport::saveShot(problem, QStringLiteral("video_call_link_problem")));

    server->clearFaults();
    // Counted after the refused attempt, so the check for one more holds whether or not the
    // refused request was counted.
    const int invites = server->count("host_invite");
    problem->retryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return server->count("host_invite") == invites + 1; }));
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == call->guests[0].link; }));
    EXPECT_NE(call->guests[0].link, oldLink);
    // Checked once the new link is on the clipboard: the question was answered before the failure,
    // so the retry must have gone through without a second one.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible() && w->objectName() == QStringLiteral("confirmDialog"));
}

TEST_F(ScreenTest, CallSettingsApplyAtOnceAndEndingTheCallClosesThePage)
{
    open();
    ASSERT_TRUE(settled());
    screen->resize(1000, 700);
    ASSERT_TRUE(press(page(), QStringLiteral("Call settings")));
    BottomSheet* sheet = nullptr;
    // The sheet is searched for as a child of the page's window, not among the top-level windows
    // as the dialogs are.
    ASSERT_TRUE(waitUntil([&] { return (sheet = screen->window()->findChild<BottomSheet*>()) != nullptr; }));
    auto* hint = sheet->findChild<QLabel*>(QStringLiteral("codecHint"));
    EXPECT_EQ(hint->text(), QStringLiteral("Best for this phone."));
    auto* codec = sheet->findChild<QButtonGroup*>(QStringLiteral("guestCodec"));
    for (QAbstractButton* b : codec->buttons())
        if (b->text() == QStringLiteral("Compatible"))
            b->click();
    ASSERT_TRUE(waitUntil([&] { return hint->text() == QStringLiteral("Use only if a guest has no picture on Fast."); }));
    // Checked while the sheet is still open, which shows that the choice takes effect without any
    // confirming step.
    EXPECT_EQ(call->guestCodec, QStringLiteral("vp8"));
    EXPECT_TRUE(testsupport::saveShot(screen->window(), QStringLiteral("video_call_settings_sheet")));
    sheet->finish(-1);

    ASSERT_TRUE(press(page(), QStringLiteral("End call")));
    auto* ask = openWindow<QMessageBox>(QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->windowTitle(), QStringLiteral("End the call?"));
    EXPECT_TRUE(testsupport::saveShot(ask, QStringLiteral("video_call_end_question")));
    answer(ask, QStringLiteral("End call"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isVisible(); }));
    EXPECT_FALSE(call->running());
    // Ending the call must also remove the saved session file, and the check below makes sure the
    // server was told to close.
    EXPECT_FALSE(QFile::exists(sessionPath()));
    EXPECT_EQ(server->last("host_control").body.value("cmd", ""), "close");
}

} // namespace

// "Remove guest" takes the guest's link with it: opened again, it lands in no slot, and
// the slot takes a guest again only by its new link.
TEST_F(ScreenTest, ARemovedGuestsLinkLandsNowhereAndANewLinkWorks)
{
    // As the connection's context object it ends the connection when the test returns, so the
    // lambda cannot run later with a dead fixture.
    QObject joining; // plays the guest behind each link the server lets through
    QObject::connect(server.get(), &testsupport::FakeVideoCallServer::linkOpened, &joining,
                     [this](const QString& invite) { server->guestJoin(invite.toStdString(), "Ann"); });
    open();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return controlsOf(tileOf(QStringLiteral("s1"))) == QStringList{QStringLiteral("Make link")}; }));
    QPushButton* make = shownButton(slotTile("s1"), QStringLiteral("Make link"));
    ASSERT_NE(make, nullptr);
    const QImage glyph = make->icon().pixmap(16, 16).toImage();
    // Counts the pixels that are more than half opaque. A missing icon yields an empty image, the
    // loops never run and the count stays 0, so the check for more than 8 fails.
    int inked = 0;
    for (int y = 0; y < glyph.height(); ++y)
        for (int x = 0; x < glyph.width(); ++x)
            inked += qAlpha(glyph.pixel(x, y)) > 128;
    EXPECT_GT(inked, 8) << "\"Make link\" carries its link-add icon";
    QTest::mouseClick(make, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !call->guests[0].link.isEmpty(); }));
    // Link and invite are copied now because removing the guest clears the slot, and both are
    // needed afterwards to try the old way in.
    const QString oldLink = call->guests[0].link;
    const std::string oldInvite = call->guests[0].inviteId.toStdString();

    ASSERT_EQ(openLink(oldLink), 200);
    // Lets a poll already under way finish before running one of its own, so the checks afterwards
    // see state fetched after the latest join.
    const auto pollNow = [&] {
        waitUntil([&] { return !VideoCallServiceProbe::polling(*call); });
        run(VideoCallServiceProbe::poll(*call));
    };
    ASSERT_TRUE(waitUntil([&] {
        pollNow();
        return call->guests[0].peerId.has_value();
    }));
    const QString peer = *call->guests[0].peerId;
    admit(peer);
    emit call->changed();
    QPushButton* remove = shownButton(slotTile("s1"), QStringLiteral("Remove guest"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    // Both must be cleared: the peer so that the slot is free, and the link so that the tile
    // offers "Make link" again.
    ASSERT_TRUE(waitUntil([&] { return call->guests[0].link.isEmpty() && !call->guests[0].peerId; }));
    EXPECT_EQ(server->last("host_control").body.value("cmd", ""), "kick");
    EXPECT_EQ(server->last("host_control").body.value("peer", ""), peer.toStdString());

    // The old link opens for nobody, and a join a server still let through by it lands
    // in no slot either.
    EXPECT_EQ(openLink(oldLink), 404);
    // Joins with the old invite directly, without opening the link, to show that the service
    // itself refuses to seat the guest even if the server lists the join.
    server->guestJoin(oldInvite, "Ann again");
    pollNow();
    for (const VcGuest& g : call->guests)
        EXPECT_FALSE(g.peerId) << g.slot.toStdString() << " took a guest by a removed link";

    // A new link lets the next guest into the slot.
    ASSERT_TRUE(waitUntil([&] { return controlsOf(tileOf(QStringLiteral("s1"))) == QStringList{QStringLiteral("Make link")}; }));
    QTest::mouseClick(shownButton(slotTile("s1"), QStringLiteral("Make link")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !call->guests[0].link.isEmpty(); }));
    EXPECT_NE(call->guests[0].link, oldLink);
    ASSERT_EQ(openLink(call->guests[0].link), 200);
    EXPECT_TRUE(waitUntil([&] {
        pollNow();
        return call->guests[0].peerId.has_value();
    })) << "the new link's guest waits in the slot";
    // A new link does not admit by itself: the guest still waits for the host.
    EXPECT_EQ(call->guests[0].state, QStringLiteral("waiting"));
}
