// The IP-camera server against the fake video-call server's mailbox on 127.0.0.1, with a recording video
// call: the camera file and its sealed PINs, sign-in and offers with lockouts, phones
// replaced and refused, candidate batches, previews, the sweep on an injected clock,
// PIN changes, teleprompter requests, foreign mailboxes, and stop then start.

#include "app/services/ip_camera_lan.h"
#include "app/services/ip_camera_server.h"
#include "app/services/online_meet.h"
#include "app/services/secret_store.h"
#include "app/services/settings_service.h"
#include "app/services/teleprompter_pc_service.h"
#include "app/utils/atomic_json_file.h"

#include "recording_lan.h"
#include "support/event_wait.h"
#include "support/fake_video_call_server.h"
#include "support/fake_teleprompter.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

using Json = nlohmann::ordered_json;
using testsupport::run;
using testsupport::waitUntil;

using phonetest::RecordingLan;

namespace {

// A real picture in `format`, `side` pixels square. Quality 80 is zlib's fastest level for
// a PNG: the default level spent most of a second on the large one, whose pixels and size
// are what the case is about.
QByteArray ipcPicture(const char* format, int side)
{
    // This format takes four bytes a pixel. At 4000 pixels square that is 64,000,000 bytes once
    // decoded, while one flat colour still makes a short PNG file.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 80);
    return bytes;
}

// Makes a small real PNG and fills it up with zero bytes to `size`, so that a length limit can be
// tested to the byte with data that still decodes. A PNG reader stops at the end chunk and does
// not mind what follows. A `size` below the PNG's own length adds nothing and cuts nothing.
QByteArray ipcPng(int size)
{
    QImage image(4, 4, QImage::Format_RGBA8888);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    png.append(QByteArray(size - png.size(), '\0'));
    return png;
}

// Drives an IpCameraServer from both ends. The fake server's mailbox plays the phones and keeps
// what is sent to them, while RecordingLan plays the engine and logs offers, answers and
// candidates in `log` and control messages in `ctrl`. A test calls make(), startAndWaitOpen() and,
// for a phone that is signed in, offer(). Time-based rules are reached by moving `clock`. The
// server is held by pointer because the file test builds several in turn.
class IpCameraServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        OnlineMeet::setServerAddress(callServer.base());
        // The live teleprompter state is shared by the process. It is reset before and after a
        // test so that a title or an open flag does not carry over.
        TeleprompterPcService::live() = TpLive();
    }
    void TearDown() override
    {
        // The file test has already stopped and dropped its server by now, so the pointer can be
        // null. Otherwise the stop has to come before the address is cleared and before the fake
        // server goes.
        if (server) {
            run(server->stop());
            server.reset();
        }
        OnlineMeet::setServerAddress(QString());
        TeleprompterPcService::live() = TpLive();
    }

    // Builds a server but does not start it, which leaves time to put a camera file in place. The
    // engine and the mailbox hook are set here because start() already uses them. A server from an
    // earlier call has to be stopped first, since the assignment destroys it.
    IpCameraServer& make()
    {
        server = std::make_unique<IpCameraServer>();
        server->lan = &lan;
        server->meetMade = [](OnlineMeet& meet) { phonetest::quickenMailbox(meet); };
        return *server;
    }
    // Also serves as a restart after stop(): the ready checks then apply to the reopened mailboxes
    // of the same server.
    void startAndWaitOpen()
    {
        ASSERT_TRUE(run(server->start()));
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& c : server->cameras())
                if (!c->meet->ready())
                    return false;
            return true;
        }));
    }
    std::string code(const char* slot) { return server->cameraFor(slot)->meet->code().toStdString(); }
    // PINs are random unless a file or a test sets them, so the present one is read from the
    // server at each use.
    std::string pin(const char* slot) { return server->cameraFor(slot)->pin.toStdString(); }
    // Waits for the `n`th message of `type` to `peer` through the mailbox of `slot`.
    Json waitSent(const char* slot, const std::string& peer, const std::string& type, size_t n = 1)
    {
        // `n` counts from 1 over all that the mailbox has sent this peer under this type, so a
        // second refusal is asked for as 2. After 10 s without it the result is a null Json
        // instead of a read past the end of the list.
        const std::string s = code(slot);
        waitUntil([&] { return mailbox.sentTo(s, peer, type).size() >= n; }, 10000);
        const auto list = mailbox.sentTo(s, peer, type);
        return list.size() >= n ? list[n - 1] : Json();
    }
    void offer(const char* slot, const std::string& peer, const std::string& pinText)
    {
        // Offers already logged for this peer are counted first, so the wait ends on the new one
        // and not on an older line.
        const int before = int(lan.matching("offer " + QString::fromStdString(peer)).size());
        mailbox.phoneSays(code(slot), peer, "offer", {{"sdp", "v=0 " + peer}, {"pin", pinText}, {"dev", peer + "device"}});
        ASSERT_TRUE(waitUntil([&] { return lan.matching("offer " + QString::fromStdString(peer)).size() > before; }, 10000));
        // The engine sees the offer before the server lists the phone, so this gives the server up
        // to 2 s more. The result is not asserted here; the callers check phoneIn() themselves.
        waitUntil([&] { return server->phones().size() > 0 || !lan.acceptOffers; }, 2000);
    }
    void writeFile(const QByteArray& text)
    {
        // The test removes the camera folder before each case, so it has to be made again. The
        // file is closed when `f` goes out of scope, before the server reads it.
        QDir().mkpath(QFileInfo(server->cameraFile()).absolutePath());
        QFile f(server->cameraFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    testsupport::IsolatedHome home;
    engine_qt::Embedding embedding;
    // Built on `embedding`, which therefore has to be declared first.
    testsupport::FakeTeleprompter prompter{embedding};
    testsupport::FakeVideoCallServer callServer{testsupport::TestPki::trusted(),
                                            testsupport::FakeVideoCallServer::Connections::keptOpen};
    testsupport::MailboxBook& mailbox = callServer.mailbox();
    RecordingLan lan;
    testsupport::VirtualPollClock clock;
    std::unique_ptr<IpCameraServer> server;
};

} // namespace

TEST_F(IpCameraServerTest, CameraFileReadingRulesAndSealedPins)
{
    // One state of the camera file and what the server makes of it. No value in `file` means that
    // no file is written, and `keptAside` tells whether a copy of a damaged file is expected.
    struct Case {
        const char* what;
        std::optional<QByteArray> file;
        QStringList cameras;   // "slot name res"
        QStringList pins;      // a PIN expected as read, or "*" for a new random one
        bool keptAside;
    };
    // In the second case ip1 has a blank name, a res of 1000 and a five-digit PIN, which become
    // "Camera 1", 720 and a new PIN. The repeated ip2, the slots ip10 and x and the bare 5 are
    // dropped, and the rest stay in file order. None of that counts as damage. In the third case
    // the text "big" as a res ends the reading: ip1 before it is kept, ip3 after it is lost, and
    // the file is set aside.
    const std::vector<Case> cases = {
        {"no file", std::nullopt,
         {"ip1 Camera 1 720", "ip2 Camera 2 720", "ip3 Camera 3 720", "ip4 Camera 4 720"}, {"*", "*", "*", "*"}, false},
        {"entries by the rules",
         QByteArray(R"([{"slot":"ip1","name":"  ","res":1000,"pin":"12345"},{"slot":"ip2","name":"A","res":480,"pin":"654321"},)"
                    R"({"slot":"ip2","name":"B","pin":"999999"},{"slot":"ip9","name":"Nine","res":1080,"pin":"111111"},)"
                    R"({"slot":"ip10"},{"slot":"x"},5,{"slot":"ip3"}])"),
         {"ip1 Camera 1 720", "ip2 A 480", "ip9 Nine 1080", "ip3 Camera 3 720"}, {"*", "654321", "111111", "*"}, false},
        {"res not a number", QByteArray(R"([{"slot":"ip1","name":"Desk","pin":"222222"},{"slot":"ip2","res":"big"},{"slot":"ip3"}])"),
         {"ip1 Desk 720"}, {"222222"}, true},
        {"not JSON", QByteArray(R"([{"slot":)"),
         {"ip1 Camera 1 720", "ip2 Camera 2 720", "ip3 Camera 3 720", "ip4 Camera 4 720"}, {"*", "*", "*", "*"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        // The cases share one home folder. Without this, a camera file or a set-aside copy from
        // the case before would change the result and the count of copies.
        QDir(QFileInfo(server->cameraFile()).absolutePath()).removeRecursively();
        if (c.file)
            writeFile(*c.file);
        startAndWaitOpen();
        QStringList cameras;
        for (const auto& cam : server->cameras())
            cameras << QStringLiteral("%1 %2 %3").arg(cam->slot, cam->name).arg(cam->res);
        EXPECT_EQ(cameras, c.cameras);
        // The index is held inside both lists, so a wrong number of cameras is reported by the
        // check above and does not lead to a read out of range.
        for (int i = 0; i < c.pins.size() && i < int(server->cameras().size()); ++i) {
            const QString p = server->cameras()[i]->pin;
            EXPECT_TRUE(QRegularExpression("^\\d{6}$").match(p).hasMatch()) << p.toStdString();
            if (c.pins[i] != "*")
                EXPECT_EQ(p, c.pins[i]);
            else
                EXPECT_NE(p, "12345");
        }
        const QStringList aside = QDir(QFileInfo(server->cameraFile()).absolutePath())
                                      .entryList({"cameras.json.damaged-*"}, QDir::Files);
        EXPECT_EQ(aside.size(), c.keptAside ? 1 : 0);
        if (c.keptAside && !aside.isEmpty()) {
            QFile kept(QFileInfo(server->cameraFile()).absolutePath() + "/" + aside[0]);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            // The set-aside copy has to hold the very bytes that were read, since the camera file
            // itself is written anew.
            EXPECT_EQ(kept.readAll(), *c.file);
        }
        // The normalised list is on disk with every PIN sealed.
        QFile written(server->cameraFile());
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // Exceptions are off for the parse, so a broken file gives a discarded value and fails the
        // array check below.
        const Json doc = Json::parse(written.readAll().toStdString(), nullptr, false);
        ASSERT_TRUE(doc.is_array());
        ASSERT_EQ(doc.size(), server->cameras().size());
        for (size_t i = 0; i < doc.size(); ++i) {
            const QString stored = QString::fromStdString(doc[i]["pin"].get<std::string>());
            EXPECT_TRUE(SecretStore::looksSealed(stored));
            // Unsealing the stored text has to give back the PIN in memory; looking sealed alone
            // would not show that it can be read again.
            EXPECT_EQ(SecretStore::unseal(stored), server->cameras()[i]->pin);
            EXPECT_EQ(doc[i]["res"], server->cameras()[i]->res);
        }
        EXPECT_EQ(mailbox.count("pc_open") > 0, true);
        // The next case builds its own server, so this one is stopped while its mailboxes can
        // still be closed.
        run(server->stop());
        server.reset();
    }
}

TEST_F(IpCameraServerTest, SignInOffersReplacedAndRefused)
{
    make();
    startAndWaitOpen();
    EXPECT_EQ(lan.matching("slot ").size(), 4);
    const std::string s1 = code("ip1");

    mailbox.phoneSays(s1, "ph1", "auth", {{"pin", pin("ip1")}, {"dev", "phoneone1"}});
    EXPECT_EQ(waitSent("ip1", "ph1", "auth_ok")["data"], Json({{"name", "Camera 1"}, {"res", 720}}));

    // Three different wrong PINs from one device lock it; each answer says how many are left.
    struct Wrong {
        const char* pin;
        Json refusal;
    };
    const std::vector<Wrong> wrong = {{"000001", {{"why", "pin"}, {"left", 2}}},
                                      {"000002", {{"why", "pin"}, {"left", 1}}},
                                      {"000003", {{"why", "blocked"}, {"wait", 300}}}};
    for (size_t i = 0; i < wrong.size(); ++i) {
        const int rev = server->rev();
        mailbox.phoneSays(s1, "ph2", "auth", {{"pin", wrong[i].pin}, {"dev", "phonetwo2"}});
        // The answers pile up in the mailbox, so attempt i is matched with refusal i + 1. The
        // first wrong PIN leaves 2 tries, the second 1, and the third blocks with a wait of 300.
        EXPECT_EQ(waitSent("ip1", "ph2", "refused", i + 1)["data"], wrong[i].refusal) << wrong[i].pin;
        // The lockout is shown on the camera page, so a failed sign-in has to count as a change
        // too.
        EXPECT_GT(server->rev(), rev);
    }
    EXPECT_EQ(server->cameraFor("ip1")->guard.blockedCount(), 1);

    // Every offer carries the PIN, also after a good "auth".
    mailbox.phoneSays(s1, "ph1", "offer", {{"sdp", "v=0"}, {"dev", "phoneone1"}});
    // A missing PIN is refused but not counted as a try: it leaves 3, where the first wrong PIN
    // above left 2. It also shows that the other device's lock does not touch this one.
    EXPECT_EQ(waitSent("ip1", "ph1", "refused")["data"], Json({{"why", "pin"}, {"left", 3}}));
    EXPECT_TRUE(lan.matching("offer").isEmpty());

    offer("ip1", "ph1", pin("ip1"));
    ASSERT_EQ(server->phones().size(), 1u);
    EXPECT_EQ(server->phoneIn("ip1")->peer, "ph1");
    EXPECT_EQ(server->phoneIn("ip1")->state, "new");
    // The log line gives the peer, the slot, the camera's name, the ICE servers and the SDP. The
    // brackets are empty because no ICE list is set in this test.
    EXPECT_EQ(lan.matching("offer ph1"), QStringList({"offer ph1 ip1 Camera 1 [] v=0 ph1"}));

    // A second phone takes the camera: the first is told and leaves the engine first.
    offer("ip1", "ph3", pin("ip1"));
    // This is the second refusal for ph1; the first was for the offer without a PIN.
    EXPECT_EQ(waitSent("ip1", "ph1", "refused", 2)["data"], Json({{"why", "replaced"}}));
    const int gone = int(lan.log.indexOf("gone ph1"));
    const int next = int(lan.log.indexOf(QRegularExpression("offer ph3.*")));
    // Both phones use the slot ip1, so the old one has to leave the engine before the new offer
    // gets there. indexOf() gives -1 for a missing line, hence the test for 0 or more.
    EXPECT_TRUE(gone >= 0 && gone < next) << lan.log.join("\n").toStdString();
    EXPECT_EQ(server->phoneIn("ip1")->peer, "ph3");

    // The engine refuses: no phone is kept.
    lan.acceptOffers = false;
    mailbox.phoneSays(code("ip2"), "ph4", "offer", {{"sdp", "v=0"}, {"pin", pin("ip2")}});
    // The PIN was right here, so the reason names the engine and uses up none of the tries.
    EXPECT_EQ(waitSent("ip2", "ph4", "refused")["data"], Json({{"why", "engine"}}));
    EXPECT_EQ(server->phoneIn("ip2"), nullptr);
    mailbox.phoneSays(code("ip2"), "ph5", "offer", {{"pin", pin("ip2")}});
    EXPECT_EQ(waitSent("ip2", "ph5", "refused")["data"], Json({{"why", "engine"}})) << "an empty SDP";
}

TEST_F(IpCameraServerTest, EngineSignallingCandidatesAndForeignMailboxes)
{
    make();
    startAndWaitOpen();
    offer("ip1", "ph1", pin("ip1"));
    ASSERT_NE(server->phoneIn("ip1"), nullptr);

    server->push("ph1", "answer", {{"type", "answer"}, {"sdp", "v=0 answer"}});
    EXPECT_EQ(waitSent("ip1", "ph1", "answer")["data"]["sdp"], "v=0 answer");
    // No phone has this name, so there is no mailbox to send through. The call has to return
    // quietly for the test to go on.
    server->push("nobody", "answer", {{"type", "answer"}, {"sdp", "x"}});

    // How many candidates are queued and the sizes of the messages they leave in. One message
    // holds at most 64, so 70 go out as 64 and 6.
    struct Batch {
        int candidates;
        std::vector<size_t> sends;
    };
    // The mailbox keeps earlier messages, so a row has to skip those of the row before. The first
    // row sends 1, so the second expects 1 + 2 = 3 in total and reads from index 1.
    size_t seen = 0;
    for (const Batch& b : {Batch{20, {20}}, Batch{70, {64, 6}}}) {
        for (int i = 0; i < b.candidates; ++i)
            server->push("ph1", "candidate", {{"candidate", "c" + std::to_string(i)}, {"sdpMid", "0"}, {"sdpMLineIndex", 0}});
        // Gathered for 150 ms, then sent.
        clock.advance(149);
        // The clock stands still while the candidates are pushed, so after 149 ms the whole batch
        // is still waiting, and one more millisecond sends it.
        EXPECT_EQ(server->candidatesWaiting("ph1"), b.candidates);
        clock.advance(1);
        EXPECT_EQ(server->candidatesWaiting("ph1"), 0);
        const Json last = waitSent("ip1", "ph1", "candidate", seen + b.sends.size());
        ASSERT_FALSE(last.is_null()) << b.candidates;
        const auto sent = mailbox.sentTo(code("ip1"), "ph1", "candidate");
        ASSERT_EQ(sent.size(), seen + b.sends.size());
        for (size_t i = 0; i < b.sends.size(); ++i) {
            // Candidates travel as an array under "batch", not under the "data" that the other
            // messages use.
            EXPECT_EQ(sent[seen + i]["batch"].size(), b.sends[i]);
            EXPECT_FALSE(sent[seen + i].contains("data"));
        }
        seen = sent.size();
    }

    // The phone's own signalling counts only through the mailbox it came in by.
    mailbox.phoneSays(code("ip2"), "ph1", "candidate", {{"candidate", "foreign"}});
    mailbox.phoneSays(code("ip2"), "ph1", "answer", {{"sdp", "v=0 foreign"}});
    mailbox.phoneSays(code("ip2"), "ph1", "bye");
    // A marker after them: once it is answered, the mailbox of ip2 has handled both.
    mailbox.phoneSays(code("ip2"), "marker", "auth", {{"pin", "x"}});
    // The messages before the marker leave no trace when they are ignored. A wrong PIN is sure to
    // be answered, so its refusal shows how far the mailbox has got.
    ASSERT_FALSE(waitSent("ip2", "marker", "refused").is_null());
    mailbox.phoneSays(code("ip1"), "ph1", "candidate", {{"candidate", "mine"}, {"sdpMid", "0"}, {"sdpMLineIndex", 1}});
    ASSERT_TRUE(waitUntil([&] { return !lan.matching("candidate ph1 mine").isEmpty(); }, 10000));
    // The last two values are the sdpMid "0" and the line index 1, passed on to the engine as they
    // came.
    EXPECT_EQ(lan.matching("candidate ph1 mine"), QStringList({"candidate ph1 mine 0 1"}));
    EXPECT_TRUE(lan.matching("candidate ph1 foreign").isEmpty());
    mailbox.phoneSays(code("ip1"), "ph1", "answer", {{"sdp", "v=0 mine"}});
    ASSERT_TRUE(waitUntil([&] { return !lan.matching("answer ph1").isEmpty(); }, 10000));
    // Exactly one answer in the log: the one sent through ip2 did not reach the engine either.
    EXPECT_EQ(lan.matching("answer ph1"), QStringList({"answer ph1 v=0 mine"}));
    EXPECT_NE(server->phoneIn("ip1"), nullptr) << "a bye through another camera's mailbox is ignored";
    mailbox.phoneSays(code("ip1"), "ph1", "bye");
    EXPECT_TRUE(waitUntil([&] { return server->phoneIn("ip1") == nullptr; }, 10000));
    // The engine is told once that the phone has gone, by the bye from its own mailbox.
    EXPECT_EQ(lan.matching("gone ph1").size(), 1);
}

TEST_F(IpCameraServerTest, PreviewsSweepAndPinChange)
{
    make();
    startAndWaitOpen();
    offer("ip1", "ph1", pin("ip1"));
    ASSERT_NE(server->phoneIn("ip1"), nullptr);

    // Previews: over 1024 bytes of a real picture, at most 1 MiB of text.
    struct Thumb {
        const char* what;
        QByteArray bytes;
        bool kept;
    };
    // The accepted picture comes last because a stored preview stays, and the rows before it
    // expect none. 1024 bytes is just too short and 1025 just long enough. 2 << 20 is 2,097,152
    // bytes, which base64 makes a third longer, far over the 1 MiB of text.
    const std::vector<Thumb> thumbs = {{"1024 bytes", ipcPng(1024), false},
                                       {"not a picture", QByteArray(3000, 'x'), false},
                                       {"2 MiB", ipcPng(2 << 20), false},
                                       {"a BMP", ipcPicture("BMP", 20), false},
                                       {"a PNG of 64 MB decoded", ipcPicture("PNG", 4000), false},
                                       {"1025 bytes", ipcPng(1025), true}};
    // The two real pictures are refused for their kind and decoded size, not their length.
    for (size_t i = 3; i < 5; ++i)
        ASSERT_TRUE(thumbs[i].bytes.size() > 1024 && thumbs[i].bytes.toBase64().size() < (1 << 20)) << thumbs[i].what;
    for (const Thumb& t : thumbs) {
        const int rev = server->rev();
        const Json message{{"t", "thumb"}, {"d", t.bytes.toBase64().toStdString()}};
        run(server->onPhoneMessage("ph1", QString::fromStdString(message.dump())));
        EXPECT_EQ(server->thumbForSlot("ip1").has_value(), t.kept) << t.what;
        // A refused preview must not raise the revision, or the page would refresh for nothing.
        EXPECT_EQ(server->rev() > rev, t.kept) << t.what;
    }
    EXPECT_EQ(server->thumbForSlot("ip1")->size(), 1025);

    // Previews asked of every phone while the camera page is open.
    run(server->wantThumbs(true));
    EXPECT_EQ(lan.ctrl.last(), R"(ph1 {"t":"thumbs","ms":200})");

    // Silent phones that never connected go after 60 s; connected ones stay.
    offer("ip2", "ph2", pin("ip2"));
    ASSERT_NE(server->phoneIn("ip2"), nullptr);
    // Both phones are silent from here on. Just ph2 is marked connected, so the sweep has one to
    // remove and one to leave.
    server->setPhoneState("ph2", "connected");
    // The 10 s sweep finds the silent phone gone between 60 and 70 s.
    clock.advance(60'000);
    EXPECT_NE(server->phoneIn("ip1"), nullptr);
    clock.advance(10'000);
    EXPECT_TRUE(waitUntil([&] { return server->phoneIn("ip1") == nullptr; }, 5000));
    // The phone is told why it was dropped, not just cut off.
    EXPECT_EQ(waitSent("ip1", "ph1", "refused")["data"], Json({{"why", "timeout"}}));
    EXPECT_NE(server->phoneIn("ip2"), nullptr);

    // A new PIN signs the phone out and clears the camera's lockouts.
    for (const char* p : {"000001", "000002", "000003"})
        mailbox.phoneSays(code("ip2"), "ph9", "auth", {{"pin", p}, {"dev", "phonenine9"}});
    // Waiting for the third refusal makes sure that the lock is in place before it is counted.
    waitSent("ip2", "ph9", "refused", 3);
    EXPECT_EQ(server->cameraFor("ip2")->guard.blockedCount(), 1);
    // The spaces around the PIN are trimmed before it is judged, so this is a good six-digit one.
    run(server->setCameraPin("ip2", " 424242 "));
    EXPECT_EQ(server->cameraFor("ip2")->pin, "424242");
    EXPECT_EQ(server->cameraFor("ip2")->guard.blockedCount(), 0);
    EXPECT_EQ(server->phoneIn("ip2"), nullptr);
    EXPECT_EQ(waitSent("ip2", "ph2", "refused")["data"], Json({{"why", "pin_changed"}}));
    // The device that was locked a moment ago gets in with the new PIN, so its lock has really
    // gone and not just the count.
    mailbox.phoneSays(code("ip2"), "ph9", "auth", {{"pin", "424242"}, {"dev", "phonenine9"}});
    EXPECT_FALSE(waitSent("ip2", "ph9", "auth_ok").is_null());
    run(server->setCameraPin("ip2", "12345"));
    EXPECT_NE(server->cameraFor("ip2")->pin, "12345");
}

TEST_F(IpCameraServerTest, TeleprompterRequestsFromPhones)
{
    make();
    startAndWaitOpen();
    offer("ip1", "ph1", pin("ip1"));
    ASSERT_NE(server->phoneIn("ip1"), nullptr);
    // A reference to the shared state, so the changes below are what the server reads when it
    // answers; TearDown() resets it.
    TpLive& live = TeleprompterPcService::live();
    live.scriptTitle = "Live title";
    prompter.status(true, true, 120);

    // Sends one message as ph1 and returns the reply. The log is cleared first so that exactly one
    // line is expected, and mid(4) takes off the "ph1 " before the JSON.
    auto ask = [&](const Json& message) {
        lan.ctrl.clear();
        run(server->onPhoneMessage("ph1", QString::fromStdString(message.dump())));
        EXPECT_EQ(lan.ctrl.size(), 1);
        return lan.ctrl.isEmpty() ? Json() : Json::parse(lan.ctrl.last().mid(4).toStdString());
    };
    Json state = ask({{"t", "tp"}, {"rid", "r1"}});
    // With no scripts in the rundown the count is 0 and the title comes from the live state. The
    // request's rid comes back unchanged, as text here and as a number below.
    EXPECT_EQ(state["count"], 0);
    EXPECT_EQ(state["title"], "Live title");
    EXPECT_EQ(state["text"], "");
    EXPECT_EQ(state["scripts"], Json::array());
    EXPECT_EQ(state["rid"], "r1");
    EXPECT_EQ(state["open"], true);
    EXPECT_EQ(state["scrollY"], 120.0);

    run(TeleprompterPcService::addToRundown({{"One", "first text"}, {"", "second text"}}));
    run(TeleprompterPcService::setRundownIndex(1));
    state = ask({{"t", "tp"}, {"i", 7}, {"rid", 2}});
    // The rundown has the indexes 0 and 1, so 7 falls back to index 1, where the PC stands.
    EXPECT_EQ(state["at"], 1) << "out of range: the PC's script";
    EXPECT_EQ(state["pcAt"], 1);
    EXPECT_EQ(state["text"], "second text");
    // A script without a title is named by its place: index 1 becomes "Script 2".
    EXPECT_EQ(state["scripts"], Json::parse(R"([{"i":0,"title":"One"},{"i":1,"title":"Script 2"}])"));
    EXPECT_EQ(ask({{"t", "tp"}, {"i", 0}, {"rid", 3}})["title"], "One");

    QStringList handled;
    // The handler refers to the local `handled` and is kept outside this test, so it has to be
    // removed before the test ends.
    TeleprompterPcService::onHotkey([&](const QString& a) { handled << a; });
    live.open = false;
    // With the teleprompter closed the action is refused and does not reach the handler. The list
    // checked below therefore holds start_stop once, from the request after it.
    EXPECT_EQ(ask({{"t", "tpdo"}, {"action", "start_stop"}, {"rid", 4}}), Json({{"rid", 4}, {"ok", false}}));
    live.open = true;
    EXPECT_EQ(ask({{"t", "tpdo"}, {"action", "start_stop"}, {"rid", 5}}), Json({{"rid", 5}, {"ok", true}}));
    EXPECT_EQ(ask({{"t", "tpdo"}, {"action", ""}, {"rid", 6}}), Json({{"rid", 6}, {"ok", false}}));
    ask({{"t", "tpdo"}, {"action", "seek_to"}, {"y", "40"}, {"rid", 7}});
    EXPECT_EQ(handled, QStringList({"start_stop"}));
    EXPECT_EQ(prompter.count("seekTo"), 0) << "a y that is not a number counts as absent";
    TeleprompterPcService::onHotkey(nullptr);

    // Unknown phones and texts that are not objects are ignored.
    lan.ctrl.clear();
    // The three messages have an unknown sender, JSON that is an array, and text that is not JSON.
    // None may get a reply or stop the server.
    run(server->onPhoneMessage("stranger", R"({"t":"tp"})"));
    run(server->onPhoneMessage("ph1", "[1,2]"));
    run(server->onPhoneMessage("ph1", "not json"));
    EXPECT_TRUE(lan.ctrl.isEmpty());
}

TEST_F(IpCameraServerTest, StopThenStartReusesTheMailboxes)
{
    make();
    startAndWaitOpen();
    offer("ip1", "ph1", pin("ip1"));
    const std::string s1 = code("ip1");
    const QString link = server->cameraLink(*server->cameraFor("ip1"));
    // The link carries the mailbox code as s and a key as k. The rest of the test tells the two
    // apart: the code survives a new link, the key does not.
    EXPECT_TRUE(link.startsWith(callServer.base() + "/cam.php?s=" + QString::fromStdString(s1) + "&k="));

    run(server->stop());
    EXPECT_FALSE(server->running());
    EXPECT_TRUE(server->phones().empty());
    EXPECT_TRUE(mailbox.sentTo(s1, "ph1", "gone").empty()) << "stop sends no gone";
    EXPECT_FALSE(mailbox.open(s1));
    EXPECT_TRUE(lan.log.contains("remove all"));
    // One close for each of the four cameras.
    EXPECT_EQ(mailbox.count("pc_close"), 4);

    // Public mode's ICE servers reach the mailboxes and the engine.
    lan.ice = Json::parse(R"([{"urls":"stun:stun.example.net:3478"}])");
    startAndWaitOpen();
    // The same code and the same link after a restart, so a phone that was given the link before
    // can still use it.
    EXPECT_EQ(code("ip1"), s1);
    EXPECT_TRUE(mailbox.open(s1));
    EXPECT_EQ(server->cameraLink(*server->cameraFor("ip1")), link);
    bool iceOpened = false;
    // The log still has the opening from the first start, without these servers, so the calls are
    // searched for one that carries the list. The lists are compared as text.
    for (const Json& c : mailbox.calls())
        if (c.value("a", std::string()) == "pc_open" && c.value("s", std::string()) == s1 && c.contains("ice"))
            iceOpened = iceOpened || c.at("ice").dump() == lan.ice.dump();
    EXPECT_TRUE(iceOpened) << s1 << " " << lan.ice.dump();

    // Every 4 hours the ICE list is fetched again and the mailboxes reopen with it.
    const int asked = lan.iceAsked;
    lan.ice = Json::parse(R"([{"urls":"stun:stun2.example.net:3478"}])");
    // One millisecond short of the interval nothing is asked; the next one brings exactly one
    // request.
    clock.advance(IpCameraServer::kIceMs - 1);
    EXPECT_EQ(lan.iceAsked, asked);
    clock.advance(1);
    EXPECT_EQ(lan.iceAsked, asked + 1);
    // Fetching the list and opening the mailbox again take real requests, so the result is waited
    // for and not checked at once.
    EXPECT_TRUE(waitUntil([&] {
        for (const Json& c : mailbox.calls())
            if (c.value("a", std::string()) == "pc_open" && c.value("s", std::string()) == s1 && c.contains("ice")
                && c.at("ice").dump() == lan.ice.dump())
                return true;
        return false;
    }, 10000)) << "the mailbox reopened with the new list";

    // A new link drops the phone and kills the old link; the mailbox code stays.
    offer("ip1", "ph2", pin("ip1"));
    // The engine gets the new list as well: the brackets that were empty in the sign-in test now
    // hold it.
    EXPECT_EQ(lan.matching("offer ph2"),
              QStringList({R"(offer ph2 ip1 Camera 1 [[{"urls":"stun:stun2.example.net:3478"}]] v=0 ph2)"}));
    run(server->newCameraCode("ip1"));
    EXPECT_EQ(waitSent("ip1", "ph2", "gone")["data"], Json()) << "gone carries no data";
    EXPECT_NE(server->cameraLink(*server->cameraFor("ip1")), link);

    // Cameras up to eight, the lowest free slot first.
    run(server->removeCamera("ip2"));
    // Removing ip2 leaves a gap, and the next camera fills it instead of taking ip5. That makes
    // four again, so the loop gets ip5 to ip8.
    EXPECT_EQ(run(server->addCamera())->slot, "ip2");
    for (int n = 5; n <= 8; ++n)
        EXPECT_EQ(run(server->addCamera())->slot, QStringLiteral("ip%1").arg(n));
    // All eight slots are taken, so a further camera is refused with null.
    EXPECT_EQ(run(server->addCamera()), nullptr);
}

// Every line this process logs while a test runs.
QStringList& ipcLogged()
{
    // Qt's message handler is a plain function that can hold no state of its own, so the lines are
    // kept here.
    static QStringList lines;
    return lines;
}

// Stands in for Qt's own handler and does not pass the text on, so nothing is printed while it is
// installed.
void ipcCollectLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    ipcLogged() << text;
}

TEST_F(IpCameraServerTest, AFailedWriteIsKeptForTheScreen)
{
    ipcLogged().clear();
    const QtMessageHandler before = qInstallMessageHandler(ipcCollectLog);
    // A server with a credential, so that there is a secret which could turn up in the log. It is
    // set before the start because that is when the list is fetched.
    lan.ice = Json::parse(R"([{"urls":"turn:turn.example.net:3478","username":"cam-user","credential":"turnsecret42"}])");
    make();
    startAndWaitOpen();
    offer("ip1", "ph1", pin("ip1"));
    EXPECT_FALSE(server->writeError().has_value());
    // The retries after a failed write then follow each other without a pause.
    AtomicJsonFile::setRetryDelayScaleForTesting(0);
    // The last step of writing the file fails as if the disk were full. Both hooks hold for the
    // whole process, so they are put back right after the update, before a failing ASSERT could
    // leave the test.
    AtomicJsonFile::setRenameFunctionForTesting([](const char*, const char*) { return ENOSPC; });
    const int rev = server->rev();
    run(server->updateCamera("ip1", QStringLiteral("Studio door")));
    AtomicJsonFile::setRenameFunctionForTesting(nullptr);
    AtomicJsonFile::setRetryDelayScaleForTesting(1);
    ASSERT_TRUE(server->writeError().has_value());
    // The revision rises although nothing was saved, so that the page learns of the error.
    EXPECT_GT(server->rev(), rev);
    // The error text is meant for the screen, so it must not show the PIN from the list that could
    // not be written.
    EXPECT_FALSE(server->writeError()->contains(server->cameraFor("ip1")->pin));
    EXPECT_EQ(server->cameraFor("ip1")->name, "Studio door") << "kept in memory";
    run(server->updateCamera("ip1", std::nullopt, 1080));
    // The next write that succeeds clears the error. The empty name in this call leaves "Studio
    // door" as it is and changes just the res.
    EXPECT_FALSE(server->writeError().has_value());
    // Stopped while the collector is still installed, so the lines logged during the stop are
    // checked too.
    run(server->stop());
    qInstallMessageHandler(before);

    // Nothing logged carries a PIN, a link key or an ICE credential.
    ASSERT_FALSE(ipcLogged().isEmpty()) << "the failed write is logged";
    const QString all = ipcLogged().join(QLatin1Char('\n'));
    EXPECT_FALSE(all.contains(QStringLiteral("turnsecret42")));
    for (const auto& cam : server->cameras()) {
        EXPECT_FALSE(all.contains(cam->pin)) << cam->slot.toStdString();
        const QString key = QUrlQuery(QUrl(server->cameraLink(*cam)).query()).queryItemValue(QStringLiteral("k"));
        // A text contains the empty string wherever one looks, so without a real key the next
        // check would fail for the wrong reason.
        ASSERT_FALSE(key.isEmpty());
        EXPECT_FALSE(all.contains(key)) << cam->slot.toStdString();
    }
}
