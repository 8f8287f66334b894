// Starting, resuming and ending the call's room, the request primitive's failures and
// the session file, against the fake video-call server.
#include <QDir>
#include <QFile>

#include "app/services/secret_store.h"
#include "tests/app/video_call/video_call_support.h"

using namespace vctest;
using P = VideoCallServiceProbe;

namespace {

using SessionTest = CallTest;

// Checks that a start made while another is still in flight joins it, so one room is created for
// both. An empty result from start() means success; a value is the sentence shown to the user.
TEST_F(SessionTest, TwoStartsShareOneRoomAndAFreshCallHasThreeSlots)
{
    // Both starts are made before either is waited for. Waiting for the first in between would
    // test the already running call instead, which the end of this test covers.
    auto first = call->start();
    auto second = call->start();
    EXPECT_FALSE(run(std::move(first)).has_value());
    EXPECT_FALSE(run(std::move(second)).has_value());
    EXPECT_EQ(server->count("host_create"), 1);
    EXPECT_EQ(server->last("host_create").body.value("rid", ""), "r-backend");
    EXPECT_EQ(server->last("host_create").body.value("t", ""), "APP-TOKEN-secret");
    ASSERT_EQ(call->guests.size(), 3u);
    // Slots count from one while the vector counts from zero, so guests[0] is "s1" with the label
    // "Guest 1".
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(call->guests[i].slot, QStringLiteral("s%1").arg(i + 1));
        EXPECT_EQ(call->guests[i].label, QStringLiteral("Guest %1").arg(i + 1));
    }
    EXPECT_EQ(engine.count("vcInit"), 1);
    // A start while the room runs changes nothing.
    EXPECT_FALSE(run(call->start()).has_value());
    EXPECT_EQ(server->count("host_create"), 1);
}

// Backend answers and server replies that end a start, with the sentence the user sees
// and the short note behind "Show details".
TEST_F(SessionTest, StartFailuresTellTheUserWhatWentWrong)
{
    struct Case {
        const char* label;
        // Runs after the loop has restored a working fixture and built a new call, so it need only
        // break the one thing its case is about.
        std::function<void(SessionTest&)> arrange;
        QString sentence;
        std::optional<QString> note; // nullopt: no note kept
    };
    // The first four cases end before host_create is sent and the last three are answered by the
    // server, which gives the count of 3 checked after the loop.
    const std::vector<Case> cases{
        {"backend refuses", [](SessionTest& t) { t.backend = {{"status", false}, {"message", "Your plan has no calls."}}; },
         QStringLiteral("Your plan has no calls."), std::nullopt},
        {"backend refuses silently", [](SessionTest& t) { t.backend = {{"status", false}}; },
         QStringLiteral("Video Call is not available right now."), std::nullopt},
        {"no base", [](SessionTest& t) { t.setBackendBase({}); }, QStringLiteral("Video Call is not set up yet."), std::nullopt},
        {"clear-text base", [](SessionTest& t) { t.setBackendBase(t.server->base().replace("https://", "http://")); },
         QStringLiteral("Video Call is not set up yet."), std::nullopt},
        {"not JSON",
         [](SessionTest& t) { t.server->fail("host_create", {Fault::Kind::NotJson, {}, "<html>proxy</html>", 502}); },
         QStringLiteral("The Video Call service is not set up correctly. Please contact support. (VC-3)"),
         QStringLiteral("VC-3 - service replied 502, not ours")},
        {"refusal with only a code", [](SessionTest& t) { t.server->fail("host_create", {Fault::Kind::Refuse, "no_room", {}}); },
         QStringLiteral("Request failed. (VC-4)"), QStringLiteral("VC-4 - service refused: no_room")},
        {"JSON that is not ours", [](SessionTest& t) { t.server->fail("host_create", {Fault::Kind::OddJson}); },
         QStringLiteral("The Video Call service is not set up correctly. Please contact support. (VC-3)"), std::nullopt},
    };
    // The backend answer, the base and the server's faults belong to the fixture and outlive a
    // case, so they are put back before arrange runs. Without that, a refusal from one case would
    // decide the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        backend = {{"status", true}, {"token", "APP-TOKEN-secret"}, {"room_id", "r-backend"}};
        setBackendBase(server->base());
        server->clearFaults();
        call = makeCall();
        c.arrange(*this);
        EXPECT_EQ(startNow(), c.sentence);
        EXPECT_EQ(call->lastFailure(), c.note);
        EXPECT_FALSE(call->running());
        // The engine is not reset between cases, so zero here also covers the cases before: a
        // start that fails this early must not have initialised it.
        EXPECT_EQ(engine.count("vcInit"), 0);
    }
    // Nothing with a clear-text base ever reached the network.
    EXPECT_EQ(server->count("host_create"), 3);
}

TEST_F(SessionTest, TransportFailuresCarryTheirCodes)
{
    // A server whose certificate comes from an authority this device does not know.
    testsupport::FakeVideoCallServer stranger(testsupport::TestPki::make("Unknown CA"));
    setBackendBase(stranger.base());
    EXPECT_EQ(startNow(), QStringLiteral("This device could not confirm the Video Call service is genuine. Its security "
                                         "updates may be out of date. (VC-5)"));
    // ASSERT stops the test here, because the next line dereferences the optional. Just the code
    // prefix is compared, which leaves the rest of the note free to vary.
    ASSERT_TRUE(call->lastFailure());
    EXPECT_TRUE(call->lastFailure()->startsWith(QLatin1String("VC-5 - ")));

    // Nobody listening.
    setBackendBase(QStringLiteral("https://127.0.0.1:1"));
    EXPECT_EQ(startNow(), QStringLiteral("Could not reach the Video Call service. Check the internet and try again. (VC-1)"));
    EXPECT_TRUE(call->lastFailure()->startsWith(QLatin1String("VC-1 - ")));

    // A reply held back past the limit.
    setBackendBase(server->base());
    server->fail("host_create", {Fault::Kind::Hold});
    auto starting = call->start();
    // The request has to reach the server before the clock moves, so that the wait being timed out
    // has really begun.
    ASSERT_TRUE(waitUntil([&] { return server->heldCount() == 1; }));
    // The clock is virtual, so twelve seconds pass at once. This shows that the limit is at most
    // 12 s, not its exact length.
    clock.advance(12'000);
    EXPECT_EQ(run(std::move(starting)).value_or(QString()),
              QStringLiteral("The Video Call service is not responding. Please try again. (VC-2)"));
    EXPECT_TRUE(call->lastFailure()->startsWith(QLatin1String("VC-2 - ")));
    // Let go only after the timeout has been checked; released earlier, the reply could have
    // completed the start.
    server->releaseHeld();
}

TEST_F(SessionTest, BadRepliesArePrintedShortAndReasonsAreOneLine)
{
    // No start has run in this test, so the request primitive is given its address directly.
    P::setBase(*call, server->base());
    // The status is 200 on purpose: a body that is not JSON makes the reply bad even when HTTP
    // reports success.
    server->fail("ice", {Fault::Kind::NotJson, {}, std::string(500, 'x'), 200});
    testing::internal::CaptureStderr();
    EXPECT_THROW(run(P::call(*call, QStringLiteral("ice"), OJson::object())), VcError);
    const std::string printed = testing::internal::GetCapturedStderr();
    // The newline straight after 200 characters proves the cut: of the 500 sent, the last 300 are
    // dropped and no dots are added.
    EXPECT_NE(printed.find("[VideoCall] ice bad reply (200): " + std::string(200, 'x') + "\n"), std::string::npos) << printed;

    // The address and the quoted part are removed, then the gaps and line breaks they leave shrink
    // to single spaces.
    const QString reason = P::shortReason(QStringLiteral("failed at https://h.example/api.php?x=1 for 'secret'\n\n  again"));
    EXPECT_EQ(reason, QStringLiteral("failed at for again"));
    // Of 300 characters 180 are kept and three dots follow, so the result is 183 long.
    const QString longReason = P::shortReason(QString(300, QLatin1Char('y')));
    EXPECT_EQ(longReason, QString(180, QLatin1Char('y')) + QStringLiteral("..."));
}

TEST_F(SessionTest, ASavedRoomIsAdoptedAndItsLinksRenewed)
{
    startOk();
    // A real invite is requested so that the server knows its id and can renew the link after the
    // restart. Both values must be on the guest before addSlot() saves them.
    auto made = run(P::call(*call, QStringLiteral("host_invite"),
                            OJson{{"r", server->roomId()}, {"ht", server->hostToken()}, {"label", "Guest 1"}}));
    call->guests[0].inviteId = QString::fromStdString(made["invite"]["id"].get<std::string>());
    call->guests[0].link = QString::fromStdString(made["invite"]["link"].get<std::string>());
    call->addSlot(); // writes the session file
    // Waits until the write has finished, since the file is read directly below.
    run(AtomicJsonFile::flush(sessionPath()));

    // The file keeps the host token sealed only.
    const OJson disk = sessionOnDisk();
    const std::string token = server->hostToken();
    EXPECT_EQ(disk.dump().find(token), std::string::npos);
    ASSERT_TRUE(disk["hostToken"].is_string());
    EXPECT_EQ(SecretStore::unseal(QString::fromStdString(disk["hostToken"].get<std::string>())), QString::fromStdString(token));

    // The application went away without ending the call; the next one comes back to it.
    const std::string room = server->roomId();
    // Copied now because the guest list goes away with the call in the next line.
    const QString inviteId = call->guests[0].inviteId;
    call.reset();
    // Counts below then belong to the resumed call alone; otherwise the host_invite made above
    // would be counted too.
    server->clearRequests();
    call = makeCall();
    run(call->resumeIfSaved());
    ASSERT_TRUE(call->running());
    EXPECT_EQ(call->room(), QString::fromStdString(room));
    EXPECT_EQ(server->count("host_create"), 0);
    // The fallback is -1, so a 0 proves that the field was sent and that the resumed call polls
    // from the beginning.
    EXPECT_EQ(server->last("host_poll").body.value("since", -1), 0);
    ASSERT_EQ(call->guests.size(), 4u);
    // Of the four restored guests one had an invite, so one link is renewed, under its old id.
    EXPECT_EQ(server->count("host_invite"), 1);
    EXPECT_EQ(server->last("host_invite").body.value("id", ""), inviteId.toStdString());
    EXPECT_EQ(call->guests[0].link.toStdString(), server->invites().at(inviteId.toStdString()));
}

// What a restart finds of a room the server no longer answers for.
TEST_F(SessionTest, AForgottenRoomIsRebuiltUnderItsIdOrReplaced)
{
    struct Case {
        const char* label;
        bool otherId;       // the server answers the rebuild with another room id
        bool foreignSeal;   // the saved token was sealed under another user's key
    };
    for (const Case& c : {Case{"rebuilt", false, false}, Case{"replaced", true, false}, Case{"token of another user", false, true}}) {
        SCOPED_TRACE(c.label);
        // A new server per case starts without rooms or recorded requests from the case before.
        // The base must follow, as it still names the previous server.
        server = std::make_unique<testsupport::FakeVideoCallServer>(trustedPki());
        setBackendBase(server->base());
        call = makeCall();
        startOk();
        // A made-up invite marks this guest, so that the end of the case can tell whether the old
        // invites were kept or dropped.
        call->guests[1].inviteId = QStringLiteral("inv-old");
        call->guests[1].link = QStringLiteral("https://old/link");
        call->addSlot();
        run(AtomicJsonFile::flush(sessionPath()));
        const std::string room = server->roomId();
        call.reset();
        if (c.foreignSeal) {
            // A token sealed under another user's key looks sealed but does not open here.
            OJson doc = sessionOnDisk();
            QByteArray sealed = QByteArray::fromBase64(QByteArray::fromStdString(doc["hostToken"].get<std::string>()));
            // Changing the last byte stands in for the foreign key: the length and the leading
            // bytes stay as they were, so the value still passes looksSealed().
            sealed[sealed.size() - 1] = char(sealed[sealed.size() - 1] ^ 0x5a);
            doc["hostToken"] = sealed.toBase64().toStdString();
            ASSERT_TRUE(SecretStore::looksSealed(QString::fromStdString(doc["hostToken"].get<std::string>())));
            // The file object closes at the end of this block, which puts the text on disk before
            // the new call reads it.
            QFile f(sessionPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray::fromStdString(doc.dump()));
        } else {
            server->forgetRoom(room);
        }
        if (c.otherId)
            server->answerOtherRoomId("room-elsewhere");
        server->clearRequests();
        call = makeCall();
        run(call->resumeIfSaved());
        ASSERT_TRUE(call->running());
        EXPECT_EQ(server->count("host_poll") >= 1, true);
        // Must hold before the search below, whose result is dereferenced without a check against
        // end().
        ASSERT_GE(server->count("host_create"), 1);
        const auto creates = server->requests();
        auto rebuild = std::find_if(creates.begin(), creates.end(), [](const auto& r) { return r.action == "host_create"; });
        // The first create asks for the saved room id, also when the saved token could not be
        // opened.
        EXPECT_EQ(rebuild->body.value("rid", ""), room);
        if (c.otherId) {
            // The first create asks for the old id and is answered with "room-elsewhere"; the
            // second then asks for the backend's "r-backend". Invites of the old room are of no
            // use there, so they are cleared.
            EXPECT_EQ(server->count("host_create"), 2);
            EXPECT_EQ(server->last("host_create").body.value("rid", ""), "r-backend");
            EXPECT_TRUE(call->guests[1].link.isEmpty());
            EXPECT_TRUE(call->guests[1].inviteId.isEmpty());
        } else {
            EXPECT_EQ(call->room(), QString::fromStdString(room));
            EXPECT_EQ(call->guests[1].inviteId, QStringLiteral("inv-old"));
        }
        // Ending the call deletes the session file, so the next case does not find this room
        // saved.
        run(call->endCall());
        server->answerOtherRoomId({});
    }
}

TEST_F(SessionTest, EndCallWipesTheFileAndDetachKeepsIt)
{
    startOk();
    run(AtomicJsonFile::flush(sessionPath()));
    ASSERT_TRUE(QFile::exists(sessionPath()));
    // Stops the call and releases the engine but leaves the saved room behind, which is what lets
    // the resume below succeed.
    run(P::detachDead(*call));
    EXPECT_FALSE(call->running());
    EXPECT_TRUE(QFile::exists(sessionPath()));
    EXPECT_EQ(engine.count("vcRelease"), 1);

    run(call->resumeIfSaved());
    ASSERT_TRUE(call->running());
    run(call->endCall());
    EXPECT_EQ(server->last("host_control").body.value("cmd", ""), "close");
    EXPECT_FALSE(QFile::exists(sessionPath()));
    EXPECT_FALSE(QFile::exists(sessionPath() + ".bak"));
    EXPECT_TRUE(call->guests.empty());
    // With the log emptied, the last check shows that a resume without a session file sends no
    // request at all.
    server->clearRequests();
    run(call->resumeIfSaved());
    EXPECT_FALSE(call->running());
    EXPECT_TRUE(server->requests().empty());
}

} // namespace
