// The proxy index and the "Proxy Videos" screen over an isolated data folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include "app/screens/proxy_manager_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/proxy_service.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::run;
using Json = nlohmann::ordered_json;

namespace {

// Drives the proxy index and the screen that lists it against real files in a data folder of its
// own. The index tests write a JSON array by hand, load it through ProxyService, then compare the
// list, the file that is saved back and the proxies left on disk. The screen test works on
// ProxyManagerScreen with the confirm question replaced by a lambda. The service is one shared
// instance, so the fixture resets it around each test, and a test writes its index before the
// first service call.
class Proxies : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;

    void SetUp() override
    {
        ProxyService::instance().resetForTesting();
        QDir().mkpath(ProxyService::folder());
    }
    void TearDown() override
    {
        ProxyService::instance().resetForTesting();
        // The hook is static and the screen test's lambda captures a local vector by reference. A
        // failed ASSERT leaves that test early with the lambda still installed, so it is dropped
        // here.
        ProxyManagerScreen::setConfirmForTesting(nullptr);
    }
    // The size counts: totals are expected to come from these files, not from the fixed srcSize of
    // 1000 in each entry.
    QString proxyFile(const QString& name, int bytes = 10)
    {
        const QString path = ProxyService::folder() + QLatin1Char('/') + name;
        testsupport::writeFile(path, QByteArray(bytes, 'p'));
        return path;
    }
    static Json entry(const QString& src, const QString& proxy, qint64 at, int w = 640, int h = 360)
    {
        // ordered_json keeps the keys in the order given here, which is also the order the saved
        // file is compared with.
        return Json{{"src", src.toStdString()}, {"srcSize", 1000}, {"proxy", proxy.toStdString()},
                    {"w", w},                   {"h", h},          {"rot", 90},
                    {"at", at}};
    }
    static void writeIndex(const Json& doc)
    {
        testsupport::writeFile(ProxyService::indexFile(), QByteArray::fromStdString(doc.dump()));
    }
    static Json storedIndex()
    {
        return Json::parse(testsupport::readFile(ProxyService::indexFile()).toStdString());
    }
};

} // namespace

TEST_F(Proxies, VanishedProxiesAndRepeatedSourcesOnLoadAndSave)
{
    const QString a = proxyFile("a.mp4");
    const QString gone = ProxyService::folder() + "/gone.mp4";
    const QString b1 = proxyFile("b1.mp4");
    const QString b2 = proxyFile("b2.mp4", 30);
    // Six elements, of which two survive: gone.mp4 has no file, the bare string is no entry,
    // none.mp4 names no proxy, and the first /v/b.mp4 gives way to the second.
    writeIndex(Json::array({entry("/v/a.mp4", a, 5), entry("/v/gone.mp4", gone, 9), entry("/v/b.mp4", b1, 1),
                            Json("not an entry"), entry("/v/b.mp4", b2, 7), entry("/v/none.mp4", "", 3)}));

    const auto listed = run(ProxyService::instance().list());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].src, QStringLiteral("/v/b.mp4")); // newest first
    EXPECT_EQ(listed[0].proxy, b2);                       // the later entry won
    EXPECT_EQ(listed[0].rot, 90);
    EXPECT_EQ(listed[1].src, QStringLiteral("/v/a.mp4"));
    // a.mp4 has 10 bytes and b2.mp4 has 30; the 10 bytes of the replaced b1.mp4 do not count.
    EXPECT_EQ(run(ProxyService::instance().totalBytes()), 40);
    ASSERT_TRUE(ProxyService::instance().entryFor(QStringLiteral("/v/a.mp4")));
    EXPECT_FALSE(ProxyService::instance().entryFor(QString()));

    run(ProxyService::instance().deleteBySrc({QStringLiteral("/v/unknown.mp4")})); // deletes nothing, still saves
    const Json saved = storedIndex();
    ASSERT_EQ(saved.size(), 2u);
    // The file is not in the order of list(): a with time 5 stands before b with time 7.
    EXPECT_EQ(saved[0]["src"], "/v/a.mp4");
    EXPECT_EQ(saved[1]["proxy"], b2.toStdString());
    std::vector<std::string> keys;
    for (auto it = saved[0].begin(); it != saved[0].end(); ++it)
        keys.push_back(it.key());
    // This works only because the index is parsed as ordered_json; plain nlohmann::json would sort
    // the keys and hide a changed order.
    EXPECT_EQ(keys, std::vector<std::string>({"src", "srcSize", "proxy", "w", "h", "rot", "at"}));
    EXPECT_TRUE(QFileInfo::exists(a));
}

TEST_F(Proxies, OnlyFilesInsideTheProxyFolderAreDeleted)
{
    const QString outside = AppDirs::files() + "/victim.mp4";
    testsupport::writeFile(outside, "keep");
    // The text begins with the proxy folder but ".." leads out of it, so comparing prefixes alone
    // would let the file be deleted.
    const QString escaping = ProxyService::folder() + "/../victim.mp4";
    // Proves that the path really reaches the victim; otherwise its survival below would show
    // nothing.
    ASSERT_TRUE(QFileInfo(escaping).isFile());
    const QString inside = proxyFile("in.mp4");
    const QString backslashed = proxyFile("C:\\p\\x.mp4"); // a legal name here, used as stored
    writeIndex(Json::array({entry("/v/x.mp4", escaping, 1), entry("/v/in.mp4", inside, 2), entry("/v/bs.mp4", backslashed, 3)}));
    // Listing asks only whether the proxy exists, so the escaping entry is listed too; the folder
    // rule applies to deleting.
    ASSERT_EQ(run(ProxyService::instance().list()).size(), 3u);

    run(ProxyService::instance().deleteBySrc({QStringLiteral("/v/x.mp4"), QStringLiteral("/v/in.mp4")}));
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(inside));
    // Both named entries leave the index, even the one whose file was kept; only the backslashed
    // one remains.
    EXPECT_EQ(storedIndex().size(), 1u);

    run(ProxyService::instance().deleteAll());
    EXPECT_FALSE(QFileInfo::exists(backslashed));
    // Clearing leaves a file holding an empty array, not a missing file.
    EXPECT_EQ(storedIndex(), Json::array());
}

TEST(ProxyFormat, SizesAndDisplayNames)
{
    struct Size { qint64 bytes; const char* text; };
    // Units are powers of 1024: 1610612736 / 1073741824 = 1.5, shown with two decimals as GB,
    // while MB gets one. Zero is the exception and has no decimals.
    for (const Size c : {Size{0, "0 MB"}, Size{1048576, "1.0 MB"}, Size{1073741824, "1.00 GB"}, Size{1610612736, "1.50 GB"},
                         Size{524288, "0.5 MB"}})
        EXPECT_EQ(ProxyService::formatSize(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    struct Name { const char* src; const char* name; };
    // Only the last extension is cut, a backslash separates folders as a slash does, and a leading
    // dot does not start an extension.
    for (const Name c : {Name{"C:\\v\\clip.final.mp4", "clip.final"}, Name{"/v/.hidden", ".hidden"}, Name{"/v/plain", "plain"}}) {
        ProxyEntry e;
        e.src = QString::fromUtf8(c.src);
        EXPECT_EQ(e.displayName(), QString::fromUtf8(c.name)) << c.src;
    }
    // Text in a number field rejects the whole entry instead of falling back to a default.
    EXPECT_FALSE(ProxyEntry::fromJson(Json{{"src", "/a"}, {"w", "wide"}}));
    // A numeric source is turned into text, and a fractional width is cut, not rounded: 640.9
    // gives 640.
    const auto read = ProxyEntry::fromJson(Json{{"src", 12}, {"w", 640.9}});
    ASSERT_TRUE(read);
    EXPECT_EQ(read->src, QStringLiteral("12"));
    EXPECT_EQ(read->w, 640);
}

TEST_F(Proxies, ScreenSelectsDeletesAndReloads)
{
    // The proxies are written while the array is being built, so they exist before the index names
    // them. 3, 1 and 2 MB add up to the 6.0 MB in the header.
    writeIndex(Json::array({entry("/v/interview.mp4", proxyFile("i.mp4", 3 << 20), 3, 1280, 720),
                            entry("/v/street.final.mov", proxyFile("s.mp4", 1 << 20), 2),
                            entry("/v/drone.mp4", proxyFile("d.mp4", 2 << 20), 1, 1920, 1080)}));
    std::vector<QString> asked;
    ProxyManagerScreen::setConfirmForTesting([&](const QString& q) {
        asked.push_back(q);
        return true;
    });
    ProxyManagerScreen screen;
    screen.resize(760, 620);
    screen.show();
    // The list loads asynchronously, so the event loop has to run before the entries and the
    // header can be read.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !screen.loading(); }));
    ASSERT_EQ(screen.entries().size(), 3u);
    auto* header = screen.findChild<QLabel*>("proxyHeader");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->text(), QStringLiteral("3 proxies · 6.0 MB used"));
    auto* toggle = screen.findChild<QToolButton*>("proxyToggleAll");
    auto* bar = screen.findChild<QWidget*>("proxyBottomBar");
    auto* deleteSelected = screen.findChild<QPushButton*>("proxyDeleteSelected");
    EXPECT_FALSE(bar->isVisibleTo(&screen));

    screen.setSelected(QStringLiteral("/v/interview.mp4"), true);
    screen.setSelected(QStringLiteral("/v/drone.mp4"), true);
    EXPECT_EQ(toggle->text(), QStringLiteral("All"));
    EXPECT_TRUE(bar->isVisibleTo(&screen));
    EXPECT_EQ(deleteSelected->text(), QStringLiteral("Delete selected (2)"));
    testsupport::saveShot(&screen, QStringLiteral("proxy_videos_selection"));

    // With two of three selected the button still says "All", so the first press completes the
    // selection and only the second clears it.
    screen.toggleAll();
    EXPECT_EQ(screen.selection().size(), 3);
    EXPECT_EQ(toggle->text(), QStringLiteral("None"));
    screen.toggleAll();
    EXPECT_TRUE(screen.selection().isEmpty());
    EXPECT_FALSE(bar->isVisibleTo(&screen));

    // A selected entry whose proxy vanished drops out of the selection at the reload.
    screen.setSelected(QStringLiteral("/v/interview.mp4"), true);
    screen.setSelected(QStringLiteral("/v/street.final.mov"), true);
    // Two are selected and one of them is deleted by its own button, so the count must fall from 2
    // to 1 after the reload.
    run(screen.deleteOne(QStringLiteral("/v/street.final.mov")));
    EXPECT_EQ(asked.back(), QStringLiteral("Delete this proxy?"));
    EXPECT_EQ(screen.entries().size(), 2u);
    EXPECT_EQ(deleteSelected->text(), QStringLiteral("Delete selected (1)"));

    run(screen.deleteSelected());
    EXPECT_EQ(asked.back(), QStringLiteral("Delete 1 proxy file(s)?"));
    ASSERT_EQ(screen.entries().size(), 1u);
    EXPECT_EQ(screen.entries()[0].src, QStringLiteral("/v/drone.mp4"));

    ProxyManagerScreen::setConfirmForTesting([&](const QString& q) {
        asked.push_back(q);
        return false;
    });
    run(screen.deleteEverything());
    EXPECT_EQ(asked.back(), QStringLiteral("Delete ALL 1 proxy files?"));
    EXPECT_EQ(screen.entries().size(), 1u); // answered no
    ProxyManagerScreen::setConfirmForTesting([](const QString&) { return true; });
    run(screen.deleteEverything());
    EXPECT_TRUE(screen.entries().empty());
    EXPECT_FALSE(toggle->isVisibleTo(&screen));
    ASSERT_TRUE(screen.findChild<QLabel*>("proxyEmpty"));
}
