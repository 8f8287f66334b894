// The server room: the received-files tree read from a folder made here (patterns, order,
// labels, totals, links and part files), deletes that stay inside the folder and report
// failures, the PIN prompt, the server started on open, the QR code read back, and both
// tabs drawn wide and narrow.

#include "app/screens/live_studio/phone/live_server_room_screen.h"
#include "app/screens/live_studio/phone/server_room_tree.h"
#include "app/services/lan_tunnel.h"
#include "app/services/settings_service.h"

#include "phone_screens_support.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

using namespace phonescreens;
using testsupport::run;
using testsupport::waitUntil;

namespace {

// Makes the parent folders and a file of the given size; the content does not matter. The file is
// closed on return, so its full size is there for the listing. A failed ASSERT leaves only this
// helper, not the SetUp() that called it.
void roomFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// Gives each test its own received folder and a server on loopback with a known PIN. SetUp() does
// not start the server: opening a screen does, and TearDown() stops it.
class ServerRoomTest : public testing::Test {
protected:
    void SetUp() override
    {
        root = home.path("received");
        outside = home.path("outside");
        roomFile(root + "/2025-03/2025-03-05/b.mp4", 2000);
        roomFile(root + "/2025-03/2025-03-05/A.jpg", 10);
        // Left out of the listing and the totals, like the day folder with a suffix below and the
        // loose file in the root.
        roomFile(root + "/2025-03/2025-03-05/.clip.mp4.part", 500);
        roomFile(root + "/2025-03/2025-03-05-old/x.png", 7);
        roomFile(root + "/2025-04/2025-04-01/c.wav", 1500000);
        // An empty day is still listed, and so is month 13, which fits the name pattern but has no
        // month name.
        QDir().mkpath(root + "/2025-04/2025-04-02");
        QDir().mkpath(root + "/2025-13");
        roomFile(root + "/notes.txt", 3);
        roomFile(outside + "/keep.txt", 4);
        // Both links have a name the listing accepts, one as a day and one as a month, so being a
        // link is what keeps them out. They lead to keep.txt, which must outlive the deletes.
        ASSERT_TRUE(QFile::link(outside, root + "/2025-03/2025-03-09"));
        ASSERT_TRUE(QFile::link(outside, root + "/2025-05"));
        run(SettingsService::setCharactersPath(root));
        onLoopback(server);
        run(server.setPin(QStringLiteral("123456")));
    }
    void TearDown() override { run(server.stop()); }

    // Returns once the first reading is done and the server runs, so tests can look at the rows at
    // once. A server left in the error state would run into the timeout, so the test for that
    // makes its screen by hand. EXPECT is used because ASSERT needs a function that returns void.
    std::unique_ptr<LiveServerRoomScreen> open(int width)
    {
        auto screen = std::make_unique<LiveServerRoomScreen>(&server);
        screen->openUrl = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
        screen->resize(width, 760);
        screen->show();
        EXPECT_TRUE(waitUntil([&] { return !screen->loading() && server.state() == ServerState::running; }));
        return screen;
    }

    // One line per shown row: a '>' for each level, the label and the trailing text, such as ">>5
    // March | 2 · 2 KB" for a day. Rows already replaced are not visible and drop out.
    QStringList rowLabels(LiveServerRoomScreen& screen)
    {
        QCoreApplication::processEvents();
        QStringList out;
        for (QWidget* row : screen.findChildren<QWidget*>(QStringLiteral("treeRow")))
            if (row->isVisibleTo(&screen))
                out << QString(row->property("level").toInt(), QLatin1Char('>')) + row->property("label").toString() + " | " +
                           row->property("trailing").toString();
        return out;
    }

    testsupport::IsolatedHome home;
    CharactersServer server;
    QString root;
    QString outside;
    QStringList opened;
};

} // namespace

TEST(ServerRoomTreeTest, SizesAndLabels)
{
    struct Case {
        qint64 bytes;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 bytes is just under 1 MB, so it stays in KB and
    // rounds up to 1024. KB and MB are whole numbers (1.5 KB gives 2), while GB has one decimal.
    for (const Case& c : {Case{0, "0 B"}, Case{1023, "1023 B"}, Case{1024, "1 KB"}, Case{1536, "2 KB"},
                          Case{1048575, "1024 KB"}, Case{1048576, "1 MB"}, Case{1073741824LL * 3 / 2, "1.5 GB"}})
        EXPECT_EQ(ServerRoomTree::sizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. A month number out of range gives the name back as it is.
    EXPECT_EQ((ServerRoomTree::MonthNode{"2025-03", {}, {}}.label()), "March 2025");
    EXPECT_EQ((ServerRoomTree::MonthNode{"2025-13", {}, {}}.label()), "2025-13");
    EXPECT_EQ((ServerRoomTree::DayNode{"2025-03-05", {}, {}}.label()), "5 March");
    EXPECT_EQ((ServerRoomTree::DayNode{"2025-00-05", {}, {}}.label()), "2025-00-05");
    // The ".." is resolved first, so this is /a/b/c/d, two levels below. /a/bc only shares the
    // beginning of the text, and /a/b/../x leaves the root; neither has a depth.
    EXPECT_EQ(ServerRoomTree::depthBelow("/a/b", "/a/b/c/../c/d"), 2);
    EXPECT_EQ(ServerRoomTree::depthBelow("/a/b", "/a/bc/d"), std::nullopt);
    EXPECT_EQ(ServerRoomTree::depthBelow("/a/b", "/a/b/../x"), std::nullopt);
}

TEST_F(ServerRoomTest, ListingOrderLabelsAndTotals)
{
    const auto months = ServerRoomTree::read(root);
    QStringList names;
    for (const auto& m : months) {
        names << m.name;
        for (const auto& d : m.days) {
            names << "  " + d.name;
            for (const auto& f : d.fileNodes)
                names << "    " + f.name;
        }
    }
    // No links (the 2025-05 month, the 2025-03-09 day), no day with a suffix, no dot file.
    EXPECT_EQ(names, QStringList({"2025-13", "2025-04", "  2025-04-02", "  2025-04-01", "    c.wav", "2025-03", "  2025-03-05",
                                  "    A.jpg", "    b.mp4"}));
    EXPECT_EQ(ServerRoomTree::totalFiles(months), 3);
    // 1500000 + 2000 + 10; the part file, x.png and notes.txt add nothing.
    EXPECT_EQ(ServerRoomTree::totalBytes(months), 1502010);

    auto screen = open(900);
    screen->setTab(1);
    // The newest month opens with its newest day; 2025-13 sorts first by name.
    EXPECT_EQ(rowLabels(*screen), QStringList({"received | 3 · 1 MB", ">2025-13 | 0 · 0 B", ">April 2025 | 1 · 1 MB",
                                               ">March 2025 | 2 · 2 KB"}));
    // Only the first month was opened, so March and then its day are opened by hand. Files stand
    // at level three.
    screen->toggleRow(root + "/2025-03");
    screen->toggleRow(root + "/2025-03/2025-03-05");
    EXPECT_TRUE(rowLabels(*screen).contains(">>>A.jpg | 10 B"));
    EXPECT_TRUE(rowLabels(*screen).contains(">>5 March | 2 · 2 KB"));
    testsupport::saveShot(screen.get(), "server_room_files_900");
}

TEST_F(ServerRoomTest, DeletesStayInsideAndReportFailures)
{
    auto screen = open(900);
    screen->setTab(1);
    // Deleting March takes its link to the outside folder, never what it points at.
    auto deleting = screen->_confirmDelete("everything from March 2025", root + "/2025-03", ServerRoomTree::Level::month);
    // The delete waits for the dialog's answer, so its task is finished after the press, not
    // before.
    LiveDialog* ask = waitDialog(screen.get());
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->titleText(), "Delete?");
    testsupport::saveShot(screen.get(), "server_room_delete_dialog");
    ASSERT_TRUE(pressAction(ask, "Delete"));
    run(std::move(deleting));
    // The whole folder goes, with the part file and the suffixed day that the listing leaves out.
    EXPECT_FALSE(QFileInfo::exists(root + "/2025-03"));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_FALSE(rowLabels(*screen).join(",").contains("March"));

    // A file gone meanwhile: the failure is shown and the tree read again.
    QFile::remove(root + "/2025-04/2025-04-01/c.wav");
    auto failing = screen->_confirmDelete("c.wav", root + "/2025-04/2025-04-01/c.wav", ServerRoomTree::Level::file);
    ASSERT_TRUE(pressAction(waitDialog(screen.get()), "Delete"));
    run(std::move(failing));
    EXPECT_EQ(noticeText(screen.get()), "It is no longer there. The list is read again.");
    EXPECT_TRUE(rowLabels(*screen).contains(">April 2025 | 0 · 0 B"));

    // Paths the listing never gives are refused: outside, through a link, at the wrong level.
    EXPECT_TRUE(ServerRoomTree::remove(root, outside, ServerRoomTree::Level::month));
    EXPECT_TRUE(ServerRoomTree::remove(root, root + "/2025-05", ServerRoomTree::Level::month));
    // A value from remove() means it refused or failed. 2025-04 is one level below the root and a
    // day is two, so here the level does not match the path.
    EXPECT_TRUE(ServerRoomTree::remove(root, root + "/2025-04", ServerRoomTree::Level::day));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(root + "/2025-04"));
}

TEST_F(ServerRoomTest, MissingFolderShowsNothingSentAndOpenMakesIt)
{
    const QString missing = home.path("not-yet/files");
    run(SettingsService::setCharactersPath(missing));
    auto screen = open(900);
    screen->setTab(1);
    // A missing folder has no totals, so the text after the bar is empty, unlike an empty month's
    // "0 · 0 B".
    EXPECT_EQ(rowLabels(*screen), QStringList({"files | "}));
    EXPECT_TRUE(labelWith(screen.get(), "Nothing has been sent yet."));
    // Makes the folder, its missing parent included, and hands it to openUrl.
    screen->_reveal(missing);
    EXPECT_TRUE(QFileInfo(missing).isDir());
    EXPECT_EQ(opened, QStringList({missing}));
}

TEST_F(ServerRoomTest, PinPromptRefusesFiveDigitsAndRandomGivesANewOne)
{
    auto screen = open(900);
    auto typing = screen->_changePin();
    LiveDialog* prompt = waitDialog(screen.get());
    ASSERT_TRUE(prompt);
    auto* field = prompt->findChild<QLineEdit*>();
    ASSERT_TRUE(field);
    // The PIN is read at a glance: large bold digits, centred and spaced apart.
    EXPECT_GE(field->font().pixelSize(), 20);
    EXPECT_GE(field->font().weight(), QFont::DemiBold);
    EXPECT_GE(field->font().letterSpacing(), 4.0);
    EXPECT_EQ(field->font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_TRUE(field->alignment() & Qt::AlignHCenter);
    field->setText("12345");
    ASSERT_TRUE(pressAction(prompt, "Save"));
    // A refused PIN ends the prompt and is told in a notice, so the task finishes here.
    run(std::move(typing));
    EXPECT_EQ(noticeText(screen.get()), "The PIN must be 6 digits. It was not changed.");
    EXPECT_EQ(server.pin(), "123456");

    auto random = screen->_changePin();
    ASSERT_TRUE(pressAction(waitDialog(screen.get()), "Random"));
    run(std::move(random));
    EXPECT_NE(server.pin(), "123456");
    EXPECT_EQ(server.pin().size(), 6);
    EXPECT_TRUE(waitUntil([&] { return labelWith(screen.get(), server.pin()) != nullptr; }));
}

TEST_F(ServerRoomTest, OpeningStartsTheServerButLeavesAnErroredOne)
{
    {
        // The test does not start the server itself. This screen is gone at the end of the block,
        // so it cannot react to the failing start below.
        auto screen = open(900);
        EXPECT_EQ(server.state(), ServerState::running);
        run(server.stop());
    }
    // Every port taken: the start fails and a second opening does not try again.
    QTcpServer blocker;
    // Port 0 lets the system pick a free port, which the blocker then holds; the server's range is
    // narrowed to it, so no other port is left to try.
    ASSERT_TRUE(blocker.listen(QHostAddress::LocalHost, 0));
    server.firstPort = server.lastPort = blocker.serverPort();
    run(server.start());
    ASSERT_EQ(server.state(), ServerState::error);
    // The state alone would not show a second failed try, as it would be error again; an unchanged
    // counter does.
    const int changes = server.changes();
    LiveServerRoomScreen screen(&server);
    screen.show();
    // The start is decided right after the first reading.
    ASSERT_TRUE(waitUntil([&] { return !screen.loading(); }));
    EXPECT_EQ(server.state(), ServerState::error);
    EXPECT_EQ(server.changes(), changes);
    QLabel* status = shown<QLabel>(&screen, "onlineStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), server.errorText().value_or("Could not start"));
}

TEST_F(ServerRoomTest, ReadyLinkIsDrawnAsACodeThatReadsBack)
{
    auto screen = open(900);
    // Sets the link as if the tunnel had connected; _notify() then makes the screen take it up.
    server.tunnel()->setReady(true, QStringLiteral("https://meet.example.net/t/room-7f3a9c?k=0d41e2"));
    server._notify();
    ASSERT_TRUE(waitUntil([&] { return shown<QWidget>(screen.get(), "qr") != nullptr; }));
    QWidget* qr = shown<QWidget>(screen.get(), "qr");
    // The parent is drawn rather than the code alone, so what surrounds the code is in the picture
    // too; a reader needs a light margin.
    QImage image(qr->parentWidget()->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    qr->parentWidget()->render(&image);
    testsupport::saveShot(screen.get(), "server_room_settings_ready_900");
    const QString zbar = QStandardPaths::findExecutable("zbarimg");
    if (zbar.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(image.save(dir.filePath("code.png")));
    QProcess reader;
    reader.start(zbar, {"--raw", "-q", dir.filePath("code.png")});
    ASSERT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(), server.url());
}

TEST_F(ServerRoomTest, WideAndNarrowLayouts)
{
    // The two sides of the limit: 700 is the narrowest wide layout.
    for (int width : {700, 699}) {
        auto screen = open(width);
        EXPECT_EQ(screen->wide(), width >= 700);
        auto* filesTab = qobject_cast<QAbstractButton*>(shown<QWidget>(screen.get(), "tab1"));
        ASSERT_TRUE(filesTab);
        // The narrow chip carries no count.
        EXPECT_EQ(filesTab->text().contains("3 · 1 MB"), width >= 700) << width;
        // Each item's lines fit inside the column, the selected one in bold too: a subtitle
        // too long for it ends in an ellipsis rather than being cut mid-letter.
        if (width >= 700)
            for (const char* name : {"tab0", "tab1"}) {
                auto* item = qobject_cast<QAbstractButton*>(shown<QWidget>(screen.get(), name));
                ASSERT_TRUE(item) << name;
                // Measured in bold, the wider case, whichever tab is selected now; the padding is
                // taken off on both sides.
                QFont bold = item->font();
                bold.setBold(true);
                for (const QString& line : item->text().split('\n'))
                    EXPECT_LE(QFontMetrics(bold).horizontalAdvance(line),
                              item->width() - 2 * LiveServerRoomScreen::kNavPadding) << name << ": " << line.toStdString();
            }
        testsupport::saveShot(screen.get(), QStringLiteral("server_room_settings_%1").arg(width));
        QTest::mouseClick(filesTab, Qt::LeftButton);
        EXPECT_EQ(screen->tab(), 1);
        testsupport::saveShot(screen.get(), QStringLiteral("server_room_files_%1").arg(width));
    }
}
