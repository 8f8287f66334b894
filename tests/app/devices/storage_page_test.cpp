// The storage page on a seeded data root: the converted-file rule, the rows, clearing
// a folder keeps it and never follows a link out of it.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "app/screens/storage_manage_page.h"
#include "app/utils/app_dirs.h"
#include "devices_test_support.h"
#include "support/real_input.h"

using namespace devicetest;

namespace {

// The name may hold subfolders, such as "smart_logs/s1.jsonl", because it is simply joined to the
// files folder.
QString root(const QString& name) { return AppDirs::files() + QLatin1Char('/') + name; }

// Tests write their files first and call open() after that, because the rows come from the scan
// the page runs when it opens.
class StoragePage : public startuptest::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Clearing a row asks for confirmation, and this hook answers yes in place of a dialog. It
        // is static and outlives the test, so TearDown has to reset it.
        StorageManagePage::confirmOverride = [](const QString&, const QString&) { return true; };
    }
    void TearDown() override
    {
        StorageManagePage::confirmOverride = nullptr;
        AppFixture::TearDown();
    }
    // Returns only when the scan has ended, so callers can read the rows at once. A scan that runs
    // too long fails the test but still returns the page.
    StorageManagePage* open()
    {
        auto* page = host.push(new StorageManagePage);
        EXPECT_TRUE(waitUntil([&] { return !page->scanning(); }));
        return page;
    }
    // The result points into the given vector, so look the row up again after a scan or a clear.
    // It is nullptr when no row has the label, which is how a hidden row shows.
    static const StorageManagePage::Row* row(const std::vector<StorageManagePage::Row>& rows, const QString& label)
    {
        for (const auto& r : rows)
            if (r.label == label)
                return &r;
        return nullptr;
    }
    Hosted host;
};

TEST_F(StoragePage, ConvertedFilesNamedInAProjectAreInUse)
{
    const QString folder = root(QStringLiteral("converted_videos"));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/clip.mp4"), QByteArray(100, 'a')));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/other.mp4"), QByteArray(40, 'b')));
    // A name counts as used when it appears anywhere in the project text: "clip.mp4" is found
    // inside "myclip.mp4.bak", so its 100 bytes stay. "other.mp4" is not in the text, so its 40
    // bytes may be freed.
    const auto used = StorageManagePage::measureConverted(folder, QStringLiteral("{\"path\":\"/x/myclip.mp4.bak\"}"));
    EXPECT_EQ(used.inUse, 100);
    EXPECT_EQ(used.notInUse, 40);
    EXPECT_EQ(used.toFree, QStringList{folder + QStringLiteral("/other.mp4")});
    // Without project text nothing can be proved unused, so all 100 + 40 = 140 bytes count as in
    // use and nothing is offered for deletion.
    const auto unknown = StorageManagePage::measureConverted(folder, std::nullopt);
    EXPECT_EQ(unknown.inUse, 140);
    EXPECT_TRUE(unknown.toFree.isEmpty());
}

TEST_F(StoragePage, ClearingReportsKeepsFoldersAndLinkTargets)
{
    const QString outside = QString::fromStdString((home.dir().path() / "outside.txt").string());
    ASSERT_TRUE(writeFile(outside, "keep me"));
    ASSERT_TRUE(writeFile(root(QStringLiteral("smart_logs/s1.jsonl")), QByteArray(2000, 'x')));
    ASSERT_TRUE(writeFile(root(QStringLiteral("crash_reports/sub/c.txt")), "crash"));
    ASSERT_TRUE(QFile::link(outside, root(QStringLiteral("smart_logs/link.txt"))));
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), root(QStringLiteral("crash_reports/dirlink"))));

    auto* page = open();
    const auto* reports = row(page->freeable(), QStringLiteral("Reports and logs"));
    ASSERT_TRUE(reports);
    // 2000 bytes of log plus the 5 of "crash". Following either link would add at least the 7
    // bytes of "keep me".
    EXPECT_EQ(reports->bytes, 2005); // links are not counted
    testsupport::run(page->clearRow(*reports));
    EXPECT_TRUE(QFileInfo(root(QStringLiteral("smart_logs"))).isDir());
    EXPECT_TRUE(QFileInfo(root(QStringLiteral("crash_reports"))).isDir());
    // QDir::System makes the check list dangling links too, so a link left behind would still
    // count as content.
    EXPECT_TRUE(QDir(root(QStringLiteral("smart_logs"))).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(row(page->freeable(), QStringLiteral("Reports and logs")), nullptr);
    auto* freeUp = page->findChild<QPushButton*>(QStringLiteral("freeUpButton"));
    ASSERT_TRUE(freeUp);
    EXPECT_FALSE(freeUp->isEnabled());
    EXPECT_EQ(Notice::current(page)->text(), QStringLiteral("Reports and logs cleared"));
}

TEST_F(StoragePage, RowsOfASeededRoot)
{
    ASSERT_TRUE(writeFile(root(QStringLiteral("export_tmp/part.mp4")), QByteArray(1024, 'u')));
    ASSERT_TRUE(writeFile(root(QStringLiteral("tarnwick_projects/p/project.json")), QByteArray(300, 'p')));
    ASSERT_TRUE(writeFile(root(QStringLiteral("image_reels/r.json")), QByteArray()));
    auto* page = open();
    const auto* unfinished = row(page->freeable(), QStringLiteral("Unfinished exports"));
    ASSERT_TRUE(unfinished);
    // 1024 bytes read as "1.0 KB", so the unit is 1024 and one decimal is shown.
    EXPECT_EQ(StorageManagePage::sizeText(unfinished->bytes), QStringLiteral("1.0 KB"));
    EXPECT_TRUE(row(page->appData(), QStringLiteral("Projects")));
    EXPECT_FALSE(row(page->yourContent(), QStringLiteral("Saved reels"))); // 0 bytes: hidden
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("freeUpButton"))->isEnabled());
    saveShot(host.nav.get(), QStringLiteral("storage_page"));
}

// Pulling the list down past its top scans again: a file written since the page opened
// is counted.
TEST_F(StoragePage, PullingDownScansAgain)
{
    ASSERT_TRUE(writeFile(root(QStringLiteral("export_tmp/part.mp4")), QByteArray(1024, 'u')));
    auto* page = open();
    ASSERT_EQ(row(page->freeable(), QStringLiteral("Unfinished exports"))->bytes, 1024);
    ASSERT_TRUE(writeFile(root(QStringLiteral("export_tmp/more.mp4")), QByteArray(1024, 'v')));
    QWidget* list = page->findChild<QScrollArea*>(QStringLiteral("pageScroll"))->viewport();
    // 120 is one wheel notch upwards. The list is already at its top, so the notches pull past it.
    for (int notch = 0; notch < 6; ++notch)
        testsupport::wheelAt(list, list->rect().center(), 120);
    // An idle page alone proves nothing, as it is also idle before the new scan starts. The total
    // of 1024 + 1024 = 2048 shows that the second file was seen.
    ASSERT_TRUE(waitUntil([&] {
        const auto* unfinished = row(page->freeable(), QStringLiteral("Unfinished exports"));
        return !page->scanning() && unfinished && unfinished->bytes == 2048;
    }));
}

} // namespace
