// The data desk: the leave question with unsaved election changes, Back without them,
// the header at 559 and 560 px, the remote line by server state, the election chip's dot
// and count, and the characters server started on open (an errored one left alone).

#include "app/screens/live_studio/phone/characters_panel.h"
#include "app/screens/live_studio/phone/live_data_desk_screen.h"
#include "app/services/lan_tunnel.h"
#include "app/widgets/navigator.h"

#include "phone_screens_support.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QTcpServer>

using namespace phonescreens;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// Fixture with a server that is set up but not started, and a navigator holding one plain root
// page. Depth 1 therefore means the desk is closed and depth 2 that it is open.
class DataDeskTest : public testing::Test {
protected:
    void SetUp() override
    {
        vars.items = {LiveVariable("headline", LiveVarType::singleLine, false, {"Hello"})};
        board = ElectionBoard::decode(nullptr);
        // Address and PIN are set before a desk exists, because opening the desk starts the server
        // and the remote line shows this PIN.
        onLoopback(server);
        run(server.setPin(QStringLiteral("654321")));
        nav.resize(900, 600);
        nav.push(new QWidget);
        nav.show();
    }
    void TearDown() override { run(server.stop()); }

    // Sizes the navigator first, then pushes a desk and waits until the layout has given it the
    // full width, because the header depends on that width. The check is an EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    LiveDataDeskScreen* open(int width = 900)
    {
        nav.resize(width, 600);
        auto* desk = new LiveDataDeskScreen(vars, board, {}, LiveDataDeskScreen::kCharactersTab, &server);
        nav.push(desk);
        EXPECT_TRUE(waitUntil([&] { return desk->width() == width; }));
        return desk;
    }

    // Joins the visible labels of the remote line with no separator, so a link text and a PIN
    // label read as one string. Pending events run first so that a queued update is already
    // applied.
    QString remoteText(LiveDataDeskScreen* desk)
    {
        QCoreApplication::processEvents();
        QStringList parts;
        for (QLabel* l : shown<QWidget>(desk, "remoteLine")->findChildren<QLabel*>())
            if (l->isVisibleTo(desk))
                parts << l->text();
        return parts.join("");
    }

    // Declared first, so it is in place before the server and the navigator are built and goes
    // away after them.
    testsupport::IsolatedHome home;
    CharactersServer server;
    LiveVariables vars;
    ElectionBoard board;
    Navigator nav;
};

} // namespace

TEST_F(DataDeskTest, LeavingAsksOnlyWithUnsavedElectionChanges)
{
    LiveDataDeskScreen* desk = open();
    EXPECT_EQ(desk->tab(), LiveDataDeskScreen::kCharactersTab);
    desk->setElectionUnsaved(true);
    EXPECT_TRUE(shown<QWidget>(desk, "unsavedDot"));
    struct Step {
        const char* press;
        bool closed;
    };
    // Stay has to come first because Leave closes the desk. The second round also shows that the
    // question is asked again after it was declined.
    for (const Step& s : {Step{"Stay", false}, Step{"Leave", true}}) {
        QTest::keyClick(desk, Qt::Key_Escape);   // the system back
        LiveDialog* ask = waitDialog(desk);
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->titleText(), "Leave without saving?");
        testsupport::saveShot(&nav, "data_desk_leave_dialog");
        ASSERT_TRUE(pressAction(ask, QString::fromLatin1(s.press)));
        // The dialog must be gone before the next Escape, so that the key reaches the desk and not
        // a closing dialog.
        ASSERT_TRUE(waitUntil([&] { return shownDialog(&nav) == nullptr; }, 5000));
        if (s.closed) {
            EXPECT_TRUE(waitUntil([&] { return nav.depth() == 1; }, 5000));
        } else {
            // Staying keeps both the page and its unsaved mark, so nothing is lost by answering
            // Stay.
            EXPECT_EQ(nav.depth(), 2);
            EXPECT_TRUE(desk->electionUnsaved());
        }
    }
    // Nothing unsaved: Back closes at once.
    LiveDataDeskScreen* again = open();
    // This is a new desk whose unsaved mark was never set, so the earlier desk's state plays no
    // part.
    QTest::mouseClick(shown<QPushButton>(again, "back"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return nav.depth() == 1; }, 5000));
    EXPECT_FALSE(shownDialog(&nav));
}

TEST_F(DataDeskTest, HeaderByWidthAndRemoteLineByServerState)
{
    // 560 is the smallest width with the wide header; one pixel less, further down, switches to
    // the narrow one.
    LiveDataDeskScreen* desk = open(560);
    ASSERT_TRUE(waitUntil([&] { return server.state() == ServerState::running; })) << "opening the desk starts the server";
    ASSERT_TRUE(waitUntil([&] { return remoteText(desk) == "Getting the link ready…PIN 654321"; })) << remoteText(desk).toStdString();
    // The tunnel is marked ready by hand, so no real link is needed, and _notify tells the
    // listeners to read the state again.
    server.tunnel()->setReady(true, "https://meet.example.net/t/r1");
    server._notify();
    // The two literals join into one string, matching how remoteText puts the labels together. The
    // address itself is not part of the line.
    EXPECT_EQ(remoteText(desk), "Online link ready" "PIN 654321");
    EXPECT_EQ(shown<QPushButton>(desk, "serverRoomButton")->text(), "🖧  Server Room");
    testsupport::saveShot(desk, "data_desk_560");
    nav.resize(559, 600);
    ASSERT_TRUE(waitUntil([&] { return !desk->wideHeader(); }));
    // The narrow header drops the link text but keeps the PIN, and the button keeps only its icon,
    // with its name moved to the tooltip.
    EXPECT_EQ(remoteText(desk), "PIN 654321");
    EXPECT_EQ(shown<QPushButton>(desk, "serverRoomButton")->text(), "🖧");
    EXPECT_EQ(shown<QPushButton>(desk, "serverRoomButton")->toolTip(), "Server Room");
    testsupport::saveShot(desk, "data_desk_559");
    run(server.stop());
    EXPECT_EQ(remoteText(desk), "Remote off");

    // The election chip counts the open state's parties; no open state, no badge.
    board.openId.reset();
    desk->boardChanged();
    EXPECT_FALSE(shown<QLabel>(desk, "partyCount"));
    ElectionState state(QStringLiteral("S1"), QStringLiteral("s1"));
    state.parties.assign(3, ElectionParty(QStringLiteral("#9E9E9E")));
    board.states.push_back(state);
    // openId must equal the id of a state on the board; s1 is the one just added, and its three
    // parties give the badge its 3.
    board.openId = "s1";
    desk->boardChanged();
    ASSERT_TRUE(shown<QLabel>(desk, "partyCount"));
    EXPECT_EQ(shown<QLabel>(desk, "partyCount")->text(), "3");
}

TEST_F(DataDeskTest, AnErroredServerStaysInErrorAndShowsRemoteOff)
{
    // Holds a port picked by the system. With firstPort and lastPort both set to it, the server
    // has no other port to try and start() ends in error. The blocker has to stay open during that
    // attempt.
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    server.firstPort = server.lastPort = blocker.serverPort();
    run(server.start());
    ASSERT_EQ(server.state(), ServerState::error);
    LiveDataDeskScreen* desk = open();
    // The panel decides on the start right after it read the folder.
    ASSERT_TRUE(waitUntil([&] { return !desk->charactersPanel()->uploadPath().isEmpty(); }));
    EXPECT_EQ(server.state(), ServerState::error);
    // An errored server reads the same as a stopped one, with no PIN shown.
    EXPECT_EQ(remoteText(desk), "Remote off");
}
