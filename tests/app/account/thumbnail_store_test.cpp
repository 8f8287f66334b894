// The thumbnail store: serialised writes of one picture, the start and orphan sweeps,
// and ids or stored paths that would lead out of the store.
#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <vector>

#include "account_test_support.h"
#include "app/utils/app_dirs.h"
#include "app/services/thumbnail_file_store.h"

using namespace accounttest;

namespace {

// Calls the thumbnail store directly and compares the files on disk with the answers it gives. Its
// operations are coroutines, which run() drives to their end. Writes give back an empty optional
// when refused or failed, while deletes and sweeps are judged by what is left on disk. The home is
// isolated, so tests can place files inside the store and beside it.
class ThumbStore : public ::testing::Test {
protected:
    QString root() const { return ThumbnailFileStore::rootDir(); }
    QString files() const { return AppDirs::files(); }
    IsolatedHome home;
};

// All three writes are started before one is awaited, and all aim at slot 2 of step 0 in project
// p1. The last call has to win, whatever the timing of the writes.
TEST_F(ThumbStore, UnawaitedWritesOfOneSlotLandInCallOrder)
{
    std::vector<QCoro::Task<std::optional<QString>>> writes;
    for (const char* bytes : {"first", "second", "third"})
        writes.push_back(ThumbnailFileStore::write(QByteArray(bytes), 2, QStringLiteral("p1"), 0));
    // Keeps the answer of the third write; all three answer for the same path.
    std::optional<QString> last;
    for (auto& w : writes)
        last = run(std::move(w));
    ASSERT_TRUE(last);
    EXPECT_EQ(*last, root() + QStringLiteral("/p1/step0/preview_2.jpg"));
    EXPECT_EQ(readFile(*last), QByteArray("third"));
    // The picture is written beside its final name and then renamed, so a finished write leaves no
    // temporary file.
    EXPECT_FALSE(exists(*last + QStringLiteral(".tmp")));
    // The bookkeeping for waiting writes must empty itself, or it would grow with each picture.
    EXPECT_EQ(ThumbnailFileStore::pendingWrites(), 0);
}

TEST_F(ThumbStore, AWriteAfterAFailedOneStillRuns)
{
    // A folder where the picture belongs makes the rename fail.
    const QString picture = *ThumbnailFileStore::fileThumbAbsolutePath(QStringLiteral("item"), QStringLiteral("p1"));
    // The inner folder makes the blocking folder non-empty, so a rename cannot replace it.
    ASSERT_TRUE(QDir().mkpath(picture + QStringLiteral("/blocker")));
    auto failing = ThumbnailFileStore::writeFileThumb(QByteArray("a"), QStringLiteral("item"), QStringLiteral("p1"));
    QDir(picture).removeRecursively();
    // Called before the first write is awaited, so it has to get through although the one ahead of
    // it fails.
    auto next = ThumbnailFileStore::writeFileThumb(QByteArray("b"), QStringLiteral("item"), QStringLiteral("p1"));
    EXPECT_FALSE(run(std::move(failing)));
    // File thumbnails answer with a path relative to the project folder, whereas step previews
    // answer with an absolute one.
    EXPECT_EQ(run(std::move(next)), std::optional<QString>(QStringLiteral("files/item.jpg")));
    EXPECT_EQ(readFile(picture), QByteArray("b"));
    EXPECT_EQ(ThumbnailFileStore::pendingWrites(), 0);
}

// Two rules in one sweep: a project outside the given set loses its whole folder, and a listed
// project loses only pictures past seven days.
TEST_F(ThumbStore, StartSweepDropsGoneProjectsAndPicturesOlderThanAWeek)
{
    const QString kept = root() + QStringLiteral("/p1");
    ASSERT_TRUE(writeFile(kept + QStringLiteral("/files/old.jpg"), "o"));
    ASSERT_TRUE(writeFile(kept + QStringLiteral("/files/recent.jpg"), "r"));
    ASSERT_TRUE(writeFile(kept + QStringLiteral("/step1/preview_0.jpg"), "s"));
    // Eight and six days lie on either side of the limit.
    ASSERT_TRUE(ageDays(kept + QStringLiteral("/files/old.jpg"), 8));
    ASSERT_TRUE(ageDays(kept + QStringLiteral("/files/recent.jpg"), 6));
    // Step previews age by the same rule as the pictures under files.
    ASSERT_TRUE(ageDays(kept + QStringLiteral("/step1/preview_0.jpg"), 8));
    // Brand new, so only the missing project can be the reason for its removal.
    ASSERT_TRUE(writeFile(root() + QStringLiteral("/gone/files/fresh.jpg"), "f"));
    ASSERT_TRUE(writeFile(root() + QStringLiteral("/loose.txt"), "x"));

    // The argument names the projects that still exist, not the ones to clear.
    run(ThumbnailFileStore::sweepStale({QStringLiteral("p1")}));

    EXPECT_FALSE(exists(kept + QStringLiteral("/files/old.jpg")));
    EXPECT_TRUE(exists(kept + QStringLiteral("/files/recent.jpg")));
    EXPECT_FALSE(exists(kept + QStringLiteral("/step1/preview_0.jpg")));
    EXPECT_TRUE(QFileInfo(kept + QStringLiteral("/step1")).isDir()) << "folders stay";
    EXPECT_FALSE(exists(root() + QStringLiteral("/gone"))) << "a missing project's folder goes, recent pictures too";
    EXPECT_TRUE(exists(root() + QStringLiteral("/loose.txt"))) << "files beside the project folders are left alone";
}

// The ids passed in are those still in use. An empty set is taken at its word and clears all the
// project's jpg files, which is why a caller must not pass one after a failed listing.
TEST_F(ThumbStore, OrphanSweepWithNothingInUseKeepsOnlyOtherFiles)
{
    const QString dir = root() + QStringLiteral("/p1/files");
    // A picture, an unfinished write and a foreign type: the first two belong to the store, the
    // png does not.
    for (const char* name : {"a.jpg", "b.jpg.tmp", "c.png"})
        ASSERT_TRUE(writeFile(dir + QLatin1Char('/') + QLatin1String(name), "x"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/keep.jpg"), "k"));

    // "keep" is in use here and survives; the next call drops it from the set and the same file
    // goes.
    run(ThumbnailFileStore::sweepProjectFileOrphans({QStringLiteral("keep")}, QStringLiteral("p1")));
    EXPECT_TRUE(exists(dir + QStringLiteral("/keep.jpg")));
    run(ThumbnailFileStore::sweepProjectFileOrphans({}, QStringLiteral("p1")));
    EXPECT_FALSE(exists(dir + QStringLiteral("/a.jpg")));
    EXPECT_FALSE(exists(dir + QStringLiteral("/b.jpg.tmp")));
    EXPECT_FALSE(exists(dir + QStringLiteral("/keep.jpg")));
    EXPECT_TRUE(exists(dir + QStringLiteral("/c.png")));
}

// The arguments of a copy are the new id, the project and then the source id. A missing source
// ends the copy before a folder is made.
TEST_F(ThumbStore, CopyAndReadOfAMissingThumbnailAnswerNothing)
{
    EXPECT_FALSE(run(ThumbnailFileStore::copyFileThumb(QStringLiteral("new"), QStringLiteral("p1"), QStringLiteral("old"))));
    EXPECT_FALSE(exists(root() + QStringLiteral("/p1"))) << "nothing created";
    EXPECT_FALSE(run(ThumbnailFileStore::readFileThumbBytes(QStringLiteral("p1"), QStringLiteral("files/none.jpg"))));

    ASSERT_TRUE(run(ThumbnailFileStore::writeFileThumb(QByteArray("jpeg"), QStringLiteral("old"), QStringLiteral("p1"))));
    EXPECT_EQ(run(ThumbnailFileStore::copyFileThumb(QStringLiteral("new"), QStringLiteral("p1"), QStringLiteral("old"))),
              std::optional<QString>(QStringLiteral("files/new.jpg")));
    // Reading takes the relative path that the write or copy answered with.
    EXPECT_EQ(run(ThumbnailFileStore::readFileThumbBytes(QStringLiteral("p1"), QStringLiteral("files/new.jpg"))),
              std::optional<QByteArray>("jpeg"));
}

// Ids from a project file that would lead out of the store: every operation refuses
// and nothing outside the store is read, written or deleted.
TEST_F(ThumbStore, IdsAndPathsLeadingOutOfTheStoreAreRefused)
{
    // Bait beside the store and one level up, where "../x" and ".." would land.
    const QString besideStore = files() + QStringLiteral("/x");
    ASSERT_TRUE(writeFile(besideStore + QStringLiteral("/files/item.jpg"), "outside"));
    ASSERT_TRUE(writeFile(files() + QStringLiteral("/secret.txt"), "secret"));
    // A real picture inside the store, so the copy below has a valid source and can fail only
    // because of the id.
    ASSERT_TRUE(writeFile(root() + QStringLiteral("/p1/files/ok.jpg"), "ok"));

    // Covers parent steps and both kinds of slash, each used as a project id and as a file id.
    for (const char* bad : {"../x", "a/b", "..", "a\\b", ""}) {
        SCOPED_TRACE(bad);
        const QString id = QString::fromUtf8(bad);
        EXPECT_FALSE(run(ThumbnailFileStore::write(QByteArray("w"), 0, id, 0)));
        EXPECT_FALSE(run(ThumbnailFileStore::writeFileThumb(QByteArray("w"), QStringLiteral("item"), id)));
        EXPECT_FALSE(run(ThumbnailFileStore::writeFileThumb(QByteArray("w"), id, QStringLiteral("p1"))));
        EXPECT_FALSE(run(ThumbnailFileStore::copyFileThumb(id, QStringLiteral("p1"), QStringLiteral("ok"))));
        EXPECT_FALSE(run(ThumbnailFileStore::readFileThumbBytes(id, QStringLiteral("files/item.jpg"))));
        EXPECT_FALSE(run(ThumbnailFileStore::fileThumbExists(QStringLiteral("item"), id)));
        // The answers of deletes and sweeps are not checked here; the bait files compared at the
        // end show whether they reached too far.
        run(ThumbnailFileStore::deleteFileThumb(QStringLiteral("item"), id));
        run(ThumbnailFileStore::deleteFileThumb(id, QStringLiteral("p1")));
        run(ThumbnailFileStore::deleteStep(id, 0));
        run(ThumbnailFileStore::deleteProject(id));
        run(ThumbnailFileStore::sweepProjectFileOrphans({}, id));
    }
    // Stored paths are resolved from the project folder: "../../secret.txt" would climb from p1
    // past the store to the bait file. Absolute paths are refused too.
    for (const char* rel : {"../../secret.txt", "files/../../x/files/item.jpg", "/etc/hostname", "..", "files/.."}) {
        SCOPED_TRACE(rel);
        EXPECT_FALSE(run(ThumbnailFileStore::readFileThumbBytes(QStringLiteral("p1"), QString::fromUtf8(rel))));
    }
    // A link inside the project that points out of it is not followed.
    ASSERT_TRUE(QFile::link(files() + QStringLiteral("/secret.txt"), root() + QStringLiteral("/p1/files/link.jpg")));
    // The path itself looks harmless, so the check has to look at where the link really leads.
    EXPECT_FALSE(run(ThumbnailFileStore::readFileThumbBytes(QStringLiteral("p1"), QStringLiteral("files/link.jpg"))));

    // Contents are compared, not just existence, so an overwritten bait file would show as well.
    EXPECT_EQ(readFile(besideStore + QStringLiteral("/files/item.jpg")), QByteArray("outside"));
    EXPECT_EQ(readFile(files() + QStringLiteral("/secret.txt")), QByteArray("secret"));
    EXPECT_EQ(readFile(root() + QStringLiteral("/p1/files/ok.jpg")), QByteArray("ok"));
    // A write for project ".." would have made this folder, and a file thumbnail for it the next
    // one.
    EXPECT_FALSE(exists(files() + QStringLiteral("/step0")));
    EXPECT_FALSE(exists(files() + QStringLiteral("/files")));
    // The id "a/b" would have created this folder inside the store.
    EXPECT_FALSE(exists(root() + QStringLiteral("/a")));
}

} // namespace
