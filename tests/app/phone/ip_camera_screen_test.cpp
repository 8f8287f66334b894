// The phone-camera page against the fake video-call server's mailbox on 127.0.0.1 and a recording video call:
// layouts at 899 and 900 px, the stopped page, the code read back to the camera link,
// the lockout line and Unblock, the PIN prompt, the camera limit, the name field's
// focus-out rule, and what closing the page tells the phones and the call.

#include "app/screens/live_studio/phone/live_ip_camera_screen.h"
#include "app/services/ip_camera_server.h"
#include "app/services/online_meet.h"
#include "app/services/video_call_service.h"
#include "app/widgets/spinner.h"

#include "phone_screens_support.h"
#include "recording_lan.h"
#include "support/dark_look.h"
#include "support/fake_video_call_server.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/virtual_poll_clock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace phonescreens;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// Shows LiveIpCameraScreen on a real IpCameraServer whose mailboxes are on the fake video-call
// server and whose engine is a RecordingLan. The usual order is startAndWaitOpen(), open(), then
// phoneOn() to sign a phone in, while call.reportLanSlot() plays the picture and sound reports of
// the call. The page holds pointers to `server` and `call`, so `screen` is declared last and goes
// first. The page follows changes with a delay, which is why many checks wait for a condition.
class IpCameraScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The address is shared by the whole process, so it is set before a camera makes its
        // mailbox, and TearDown() clears it for the next test.
        OnlineMeet::setServerAddress(callServer.base());
        server.lan = &lan;
        server.meetMade = [](OnlineMeet& meet) { phonetest::quickenMailbox(meet); };
    }
    void TearDown() override
    {
        // The page goes before the server it points to, and the server stops while the fake
        // video-call server can still answer it.
        screen.reset();
        run(server.stop());
        OnlineMeet::setServerAddress(QString());
    }

    // start() can succeed while the mailboxes are still opening, so the cameras are polled until
    // their mailboxes are ready. A failed ASSERT leaves just this helper, not the test that called
    // it.
    void startAndWaitOpen()
    {
        ASSERT_TRUE(run(server.start()));
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& c : server.cameras())
                if (!c->meet->ready())
                    return false;
            return true;
        }));
    }
    // Builds the new page before the assignment destroys the old one, so two pages exist for a
    // moment when a test calls this twice. The wait ends when the page has told the call that it
    // is listening.
    LiveIpCameraScreen& open(int width = 1000)
    {
        screen = std::make_unique<LiveIpCameraScreen>(&server, &call);
        screen->resize(width, 800);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return call.lanListenPage(); }));
        return *screen;
    }
    // Reads the state from a property of the tiles that are not hidden within the page. Callers
    // use value(0), which gives an empty string instead of failing when there is no tile.
    QStringList tileStates()
    {
        QCoreApplication::processEvents();
        QStringList out;
        for (QWidget* t : screen->findChildren<QWidget*>("cameraTile"))
            if (t->isVisibleTo(screen.get()))
                out << t->property("state").toString();
        return out;
    }
    std::string code(const char* slot) { return server.cameraFor(slot)->meet->code().toStdString(); }
    // Sends an offer with the camera's present PIN, so it has to follow startAndWaitOpen(). The
    // device name is made from the peer: "ph1" becomes "ph1device".
    void phoneOn(const char* slot, const std::string& peer)
    {
        mailbox.phoneSays(code(slot), peer, "offer",
                          {{"sdp", "v=0"}, {"pin", server.cameraFor(slot)->pin.toStdString()}, {"dev", peer + "device"}});
        ASSERT_TRUE(waitUntil([&] { return server.phoneIn(slot) != nullptr; }, 10000));
    }

    testsupport::IsolatedHome home;
    testsupport::FakeVideoCallServer callServer{testsupport::TestPki::trusted(),
                                            testsupport::FakeVideoCallServer::Connections::keptOpen};
    // A reference into `callServer`, so it has to be declared after it.
    testsupport::MailboxBook& mailbox = callServer.mailbox();
    phonetest::RecordingLan lan;
    testsupport::VirtualPollClock clock;
    IpCameraServer server;
    VideoCallService call;
    std::unique_ptr<LiveIpCameraScreen> screen;
};

} // namespace

TEST_F(IpCameraScreenTest, StoppedPageAndLayoutsByWidth)
{
    startAndWaitOpen();
    run(server.stop());
    // The two widths are the last pixel of the narrow layout and the first of the wide one; the
    // stopped page has to say the same in both.
    for (int width : {899, 900}) {
        LiveIpCameraScreen& page = open(width);
        EXPECT_EQ(page.wide(), width >= 900);
        EXPECT_EQ(tileStates(), QStringList({"Off", "Off", "Off", "Off"}));
        QStringList lines;
        for (QLabel* l : page.findChildren<QLabel*>("tileState"))
            lines << l->text();
        EXPECT_EQ(lines, QStringList({"IP camera 1 · Off", "IP camera 2 · Off", "IP camera 3 · Off", "IP camera 4 · Off"}));
        EXPECT_EQ(page.statusChip().text, "Off");
        EXPECT_TRUE(shown<QWidget>(&page, "codeOff"));
        EXPECT_FALSE(buttonWith(&page, "Copy link")->isEnabled());
        EXPECT_FALSE(buttonWith(&page, "New link")->isEnabled());
        EXPECT_TRUE(labelWith(&page, "Press Start, then scan the code with the phone"));
        testsupport::saveShot(&page, QStringLiteral("ip_camera_stopped_%1").arg(width));
    }
    // Change PIN works while stopped.
    auto changing = screen->_changeCamPin();
    // The PIN change is a task that waits for its prompt. It is held while the prompt is filled in
    // and saved, and finished by run() afterwards.
    LiveDialog* prompt = waitDialog(screen.get());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->titleText(), "PIN for Camera 1");
    testsupport::saveShot(screen.get(), "ip_camera_pin_prompt");
    prompt->findChild<QLineEdit*>()->setText("246810");
    ASSERT_TRUE(pressAction(prompt, "Save"));
    run(std::move(changing));
    EXPECT_EQ(server.cameraFor("ip1")->pin, "246810");
}

TEST_F(IpCameraScreenTest, RunningCodeReadsBackAndLockoutShowsUntilUnblocked)
{
    startAndWaitOpen();
    LiveIpCameraScreen& page = open();
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(&page, "qr") != nullptr; }));
    EXPECT_EQ(tileStates(), QStringList({"Waiting for phone", "Waiting for phone", "Waiting for phone", "Waiting for phone"}));
    EXPECT_EQ(page.statusChip().text, "Ready to scan");
    EXPECT_TRUE(buttonWith(&page, "Copy link")->isEnabled());
    // The box around the code is drawn, on white, and not the code alone: a QR reader needs a
    // light margin around the symbol.
    QWidget* box = shown<QWidget>(&page, "qr")->parentWidget();
    QImage image(box->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    box->render(&image);
    testsupport::saveShot(&page, "ip_camera_running_1000");
    // The reader is an optional tool. Where it is not installed, the read-back is skipped and the
    // rest of the test still runs.
    if (const QString zbar = QStandardPaths::findExecutable("zbarimg"); !zbar.isEmpty()) {
        QTemporaryDir dir;
        ASSERT_TRUE(image.save(dir.filePath("code.png")));
        QProcess reader;
        // With --raw the tool prints the content without the name of the code type, so after
        // trimming the line end it can be compared with the camera link as it is.
        reader.start(zbar, {"--raw", "-q", dir.filePath("code.png")});
        ASSERT_TRUE(reader.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), server.cameraLink(*server.cameraFor("ip1")));
    }

    // Three different wrong PINs from one device reach the limit, and the third one blocks it.
    for (const char* wrong : {"000001", "000002", "000003"})
        mailbox.phoneSays(code("ip1"), "ph9", "auth", {{"pin", wrong}, {"dev", "phonenine9"}});
    ASSERT_TRUE(waitUntil([&] { return tileStates().value(0) == "Blocked device"; }, 10000));
    EXPECT_TRUE(shown<QLabel>(&page, "blockedLine"));
    testsupport::saveShot(&page, "ip_camera_blocked_1000");
    QTest::mouseClick(buttonWith(&page, "Unblock"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return tileStates().value(0) == "Waiting for phone"; }));
    EXPECT_FALSE(shown<QLabel>(&page, "blockedLine"));
}

TEST_F(IpCameraScreenTest, TheGettingReadyPageReadsInTheStudiosDarkLook)
{
    // The app light, the studio dark, and a mailbox that never opens: the code box turns its
    // mark and the name field shows its words in the studio's ink.
    testsupport::AppearanceScope look(AppTheme::buildLight(), ThemeMode::dark);
    OnlineMeet::setServerAddress(QStringLiteral("http://127.0.0.1:9"));
    // startAndWaitOpen() would fail here, since it waits for mailboxes that cannot open at this
    // address. start() itself still succeeds, which leaves the page in the state under test.
    ASSERT_TRUE(run(server.start()));
    LiveIpCameraScreen& page = open();
    EXPECT_EQ(tileStates().value(0), "Getting ready");
    EXPECT_EQ(page.nameField()->text(), "Camera 1");
    testsupport::expectReadable(&page, QStringLiteral("ip_camera_getting_ready_dark"));
    Spinner* waiting = shown<Spinner>(&page, "codeWaiting");
    ASSERT_TRUE(waiting);
    EXPECT_GE(waiting->width(), 40);

    // With the speaker beside it the state line wraps, and the tile grows to show it whole.
    call.reportLanSlot({"ip1", 0, 0, 0, false});
    // The report has no picture size, yet it is enough to bring up the speaker mark, which takes
    // width from the state line.
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(&page, "speaker") != nullptr; }));
    QLabel* line = shown<QLabel>(&page, "tileState");
    ASSERT_TRUE(line);
    // heightForWidth() is the height the wrapped text needs at the label's present width; a
    // smaller label would hide its last line.
    EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "the state line is cut";
    testsupport::saveShot(&page, QStringLiteral("ip_camera_tile_with_speaker_dark"));
}

TEST_F(IpCameraScreenTest, PinRulesAndRandomSignsThePhoneOut)
{
    startAndWaitOpen();
    LiveIpCameraScreen& page = open();
    phoneOn("ip1", "ph1");
    const QString before = server.cameraFor("ip1")->pin;
    auto five = page._changeCamPin();
    LiveDialog* prompt = waitDialog(&page);
    ASSERT_TRUE(prompt);
    prompt->findChild<QLineEdit*>()->setText("12345");
    ASSERT_TRUE(pressAction(prompt, "Save"));
    run(std::move(five));
    EXPECT_EQ(noticeText(&page), "The PIN must be 6 digits. It was not changed.");
    // A refused PIN leaves the old one in force and the phone signed in, so the same phone can go
    // live in the next step.
    EXPECT_EQ(server.cameraFor("ip1")->pin, before);

    // A phone with a picture: live, with its size on the badge.
    call.reportLanSlot({"ip1", 0, 1280, 720, true});
    // The third and fourth values of the report are the picture's width and height, shown on the
    // badge, and the last one is the speaker.
    ASSERT_TRUE(waitUntil([&] { return tileStates().value(0) == "Live"; }));
    EXPECT_EQ(shown<QLabel>(&page, "phoneBadge")->text(), "Camera 1 · Live · 1280×720");
    EXPECT_EQ(page.statusChip().text, "Camera live");
    EXPECT_EQ(shown<QWidget>(&page, "speaker")->toolTip(), "Speaker on");

    auto random = page._changeCamPin();
    ASSERT_TRUE(pressAction(waitDialog(&page), "Random"));
    run(std::move(random));
    EXPECT_NE(server.cameraFor("ip1")->pin, before);
    // In contrast to the refused entry above, a PIN that was really changed ends the session of
    // the phone using the old one.
    EXPECT_EQ(server.phoneIn("ip1"), nullptr) << "the phone was signed out";
}

TEST_F(IpCameraScreenTest, CameraLimitAndTheNameFieldsFocusOut)
{
    startAndWaitOpen();
    LiveIpCameraScreen& page = open();
    // The server starts with four cameras, so this adds four. Eight is the limit at which the add
    // button goes grey, and removing one turns it on again.
    while (server.cameras().size() < 8)
        run(page._addCamera());
    EXPECT_EQ(page.selected()->slot, server.cameras().back()->slot) << "a new camera is selected";
    EXPECT_FALSE(shown<QPushButton>(&page, "addCamera")->isEnabled());
    auto removing = page._removeCam();
    ASSERT_TRUE(pressAction(waitDialog(&page), "Remove"));
    run(std::move(removing));
    EXPECT_TRUE(shown<QPushButton>(&page, "addCamera")->isEnabled());

    page.select("ip2");
    QLineEdit* name = page.nameField();
    EXPECT_EQ(name->text(), "Camera 2");
    // The revision counter rises when the server's data changes, so an equal value after the
    // focus-out shows that no update was made.
    const int rev = server.rev();
    name->setFocus();
    name->clearFocus();   // unchanged: nothing sent
    EXPECT_EQ(server.rev(), rev);
    name->setFocus();
    name->setText("Studio door");
    name->clearFocus();
    ASSERT_TRUE(waitUntil([&] { return server.cameraFor("ip2")->name == "Studio door"; }));
}

TEST_F(IpCameraScreenTest, ClosingStopsPreviewsAndPcSound)
{
    startAndWaitOpen();
    open();
    phoneOn("ip1", "ph1");
    run(server.wantThumbs(true));
    ASSERT_TRUE(waitUntil([&] { return lan.ctrl.contains(R"(ph1 {"t":"thumbs","ms":200})"); }));
    // Destroying the page is how it is closed. The phone is then told an interval of 0, which ends
    // the previews that were asked for at 200 ms.
    screen.reset();
    ASSERT_TRUE(waitUntil([&] { return lan.ctrl.contains(R"(ph1 {"t":"thumbs","ms":0})"); }));
    EXPECT_TRUE(waitUntil([&] { return !call.lanListenPage(); }));
    EXPECT_NE(server.phoneIn("ip1"), nullptr) << "the camera stays live in the studio";
}

TEST_F(IpCameraScreenTest, AFailedListWriteIsShownAndPreviewsStandInUntilThePicture)
{
    // A file where the camera folder belongs: the list cannot be written.
    const QString folder = QFileInfo(server.cameraFile()).absolutePath();
    // The parent folder is made, then a plain file takes the camera folder's own name. A folder
    // cannot be made over it, so the write fails while start() still succeeds.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    startAndWaitOpen();
    LiveIpCameraScreen& page = open();
    ASSERT_TRUE(server.writeError());
    EXPECT_TRUE(shown<QLabel>(&page, "writeError"));

    phoneOn("ip1", "ph1");
    // 48 by 48 pixels of noise are about 6,900 bytes that hardly compress, well above 1024. A
    // plain colour would pack to far less. The fixed seed gives the same picture on each run.
    QImage noise(48, 48, QImage::Format_RGB32);
    QRandomGenerator seeded(7);   // noise, so that the picture is above the smallest preview
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, seeded.generate() | 0xFF000000u);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "PNG");
    ASSERT_GT(png.size(), 1024);
    // The preview is handed to the server directly, as base64 text in a JSON message.
    run(server.onPhoneMessage("ph1", QString::fromStdString(nlohmann::json{{"t", "thumb"}, {"d", png.toBase64().toStdString()}}.dump())));
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>(&page, "previewOnly") != nullptr; }));
    // A preview is not the live picture, so the badge still says Connecting until the call reports
    // a size.
    EXPECT_EQ(shown<QLabel>(&page, "phoneBadge")->text(), "Camera 1 · Connecting");
    testsupport::saveShot(&page, "ip_camera_preview_only");
    call.reportLanSlot({"ip1", 0, 640, 360, false});
    ASSERT_TRUE(waitUntil([&] { return shown<QLabel>(&page, "previewOnly") == nullptr; }));
    EXPECT_EQ(shown<QLabel>(&page, "phoneBadge")->text(), "Camera 1 · Live · 640×360");
    EXPECT_TRUE(shown(&page, "phonePicture"));
    EXPECT_EQ(shown(&page, "speaker")->toolTip(), "Speaker off");
}
