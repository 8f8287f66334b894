// Live template packages: a round trip of a real video through the cache, the
// cipher against the openssl tool, and crafted packages that must give nothing
// and leave nothing behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

#include "app/services/live/mbvt_store.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"
#include "support/demo_project.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace mbvttest {

using Json = nlohmann::ordered_json;
using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;

// Lowest byte first: 3000, which is 0x0BB8, becomes B8 0B 00 00.
QByteArray mbvtLe32(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

// A package built field by field, so each test breaks exactly one thing.
struct CraftedMbvt {
    QByteArray magic = "MBVT";
    quint16 version = 1;
    std::optional<quint32> headerLength;
    // Members given here replace or extend the correct header that bytes() builds.
    Json header = Json::object();
    QByteArray manifest = R"({"studio":{},"rects":[]})";
    QByteArray video = QByteArray(3000, 'v');
    // Bytes dropped from the end of the enciphered video while the header still states the full
    // length.
    qint64 cutVideo = 0;

    // Writes the magic (4 bytes), version (2), two zero bytes, header length (4), the header as
    // plain JSON, a 16-byte block and the enciphered manifest, then another 16-byte block and the
    // enciphered video. No thumbnail is written, in keeping with a thumbLen of 0. Lengths come
    // from the real sizes unless `header` overrides them.
    QByteArray bytes() const
    {
        const QByteArray iv(16, '\x01');
        Json h = {{"name", "T"},
                  {"createdMs", 5},
                  {"canvasW", 1920},
                  {"canvasH", 1080},
                  {"durationSec", 2.5},
                  {"videoExt", "mp4"},
                  {"thumbLen", 0},
                  {"manifestLen", manifest.size()},
                  {"videoLen", video.size()}};
        // Runs after the defaults, so a case's value wins, and before the dump, because the header
        // length is taken from the dumped text.
        for (auto it = header.begin(); it != header.end(); ++it)
            h[it.key()] = it.value();
        const QByteArray text = QByteArray::fromStdString(h.dump());
        QByteArray out = magic;
        out.append(char(version & 0xFF)).append(char(version >> 8)).append(2, '\0');
        out.append(mbvtLe32(headerLength.value_or(quint32(text.size()))));
        out.append(text).append(iv).append(MbvtStore::ctr(MbvtStore::key(), iv, manifest)).append(iv);
        const QByteArray sealed = MbvtStore::ctr(MbvtStore::key(), iv, video);
        out.append(sealed.left(sealed.size() - cutVideo));
        return out;
    }
};

// `home` must stay declared before `dir`, whose path is made from it. The work folder is created
// in SetUp, so a derived fixture that overrides SetUp has to call this one.
class MbvtStoreTest : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
    QString dir = home.path("work");
    void SetUp() override { QDir().mkpath(dir); }

    // Hidden files are listed too, so a dot-named leftover counts. A cache folder that does not
    // exist gives an empty list.
    QStringList cacheFiles() const { return QDir(MbvtStore::cacheFolder()).entryList(QDir::Files | QDir::Hidden); }
};

// Packs one second of test video and opens it three times: first to fill the cache, then to show
// that an unchanged package is served from it, and last after changing the package's time. Needs
// an ffmpeg with libx264.
TEST_F(MbvtStoreTest, RoundTripOfAVideoReusesTheCacheUntilThePackageChanges)
{
    const QString video = dir + "/clip.mp4";
    ASSERT_TRUE(testsupport::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25:duration=1", "-c:v",
                                        "libx264", "-pix_fmt", "yuv420p", video}));
    const QString package = dir + "/Lower third.mbvt";
    const Json header = {{"name", "Lower third"}, {"createdMs", 1700000000000}, {"canvasW", 1920},
                         {"canvasH", 1080},       {"durationSec", 1.0},         {"videoExt", "mp4"}};
    const QByteArray manifest = R"({"studio":{"fgPath":"","bgPath":"/nowhere/x.png"},"rects":[[1,2,3,4]]})";
    QString error;
    ASSERT_TRUE(MbvtStore::pack(package, header, "PNGBYTES", manifest, video, MbvtStore::key(), &error))
        << error.toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2) << "no temporary file stays";

    const auto item = MbvtStore::readHeaderSync(package, true);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "Lower third");
    EXPECT_EQ(item->createdMs, 1700000000000);
    EXPECT_EQ(item->thumb.value_or(""), "PNGBYTES");

    const auto opened = run(MbvtStore::open(package));
    ASSERT_TRUE(opened);
    EXPECT_EQ(readFile(opened->videoPath), readFile(video));
    EXPECT_EQ(opened->manifest["studio"]["bgPath"], "") << "a path to no file is emptied";
    // frameResult() sets `fgPath` to the cached video although the manifest held an empty one,
    // passes `rects` on, and adds no `texts` when the manifest has none.
    const Json frame = opened->frameResult();
    EXPECT_EQ(frame["studio"]["fgPath"], opened->videoPath.toStdString());
    EXPECT_EQ(frame["rects"], Json::parse("[[1,2,3,4]]"));
    EXPECT_FALSE(frame.contains("texts"));

    const QDateTime written = QFileInfo(opened->videoPath).lastModified();
    const auto again = run(MbvtStore::open(package));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->videoPath, opened->videoPath);
    EXPECT_EQ(QFileInfo(again->videoPath).lastModified(), written) << "a second open deciphers no video";

    QFile touched(package);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Just the time moves, by about a minute; the bytes stay. The new cache path below shows that
    // the cache depends on the package's time and not on its path alone. Qt sets file times on an
    // open file, hence the open before it.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    const auto fresh = run(MbvtStore::open(package));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->videoPath, opened->videoPath);
    EXPECT_EQ(readFile(fresh->videoPath), readFile(video));
}

TEST_F(MbvtStoreTest, PackRefusesAMissingVideoAndKeepsTheOldPackage)
{
    const QString package = dir + "/a.mbvt";
    ASSERT_TRUE(writeFile(package, "old"));
    // Starts non-empty so that the check sees pack() clear it: a missing video gives false without
    // an error text.
    QString error = "x";
    EXPECT_FALSE(MbvtStore::pack(package, Json::object(), {}, "{}", dir + "/gone.mp4", MbvtStore::key(), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(readFile(package), "old");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 1);
}

// Compares with openssl from a counter block of all ones, where the first increment carries
// through all 16 bytes and wraps to zero. 100 bytes are 6 whole blocks and 4 bytes more, so a
// partial block is covered too.
TEST_F(MbvtStoreTest, CipherMatchesOpensslAndCarriesAcrossAllCounterBits)
{
    const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const QByteArray iv(16, '\xff');
    QByteArray plain;
    for (int i = 0; i < 100; ++i)
        plain.append(char(i));
    QProcess openssl;
    openssl.start("openssl", {"enc", "-aes-256-ctr", "-K", QString::fromLatin1(key.toHex()), "-iv",
                              QString::fromLatin1(iv.toHex())});
    ASSERT_TRUE(openssl.waitForStarted());
    openssl.write(plain);
    // openssl reads until its input ends; without closing the channel it would keep waiting and
    // waitForFinished would time out.
    openssl.closeWriteChannel();
    ASSERT_TRUE(openssl.waitForFinished());
    EXPECT_EQ(MbvtStore::ctr(key, iv, plain), openssl.readAllStandardOutput());
    EXPECT_EQ(MbvtStore::ctr(key, iv, MbvtStore::ctr(key, iv, plain)), plain);
}

// `change` breaks a correct package in one place. `listed` tells whether the header alone can
// still be read, even though the package cannot be opened.
struct CraftedCase {
    const char* name;
    std::function<void(CraftedMbvt&)> change;
    bool listed;
};

TEST_F(MbvtStoreTest, CraftedPackagesGiveNothingAndLeaveNoCacheFile)
{
    // readHeaderSync turns away a wrong magic or header length, but the cases with other bad
    // lengths, a version of 2 or a bad manifest stay listed, and open() has to refuse them. The
    // large sizes go far past a file of a few kilobytes; 2^40 needs qint64, since shifting an int
    // by 40 is undefined.
    const std::vector<CraftedCase> cases = {
        {"wrong magic", [](CraftedMbvt& c) { c.magic = "MBVK"; }, false},
        {"header length 0", [](CraftedMbvt& c) { c.headerLength = 0; }, false},
        {"header length 0xFFFFFFFF", [](CraftedMbvt& c) { c.headerLength = 0xFFFFFFFFu; }, false},
        {"manifest of 2^40 bytes", [](CraftedMbvt& c) { c.header["manifestLen"] = qint64(1) << 40; }, true},
        {"video beyond the file", [](CraftedMbvt& c) { c.header["videoLen"] = 1 << 30; }, true},
        {"thumbnail beyond the file", [](CraftedMbvt& c) { c.header["thumbLen"] = 1 << 20; }, true},
        {"negative length", [](CraftedMbvt& c) { c.header["videoLen"] = -1; }, true},
        {"fractional length", [](CraftedMbvt& c) { c.header["manifestLen"] = 10.5; }, true},
        {"length as text", [](CraftedMbvt& c) { c.header["videoLen"] = "3000"; }, true},
        {"version 2", [](CraftedMbvt& c) { c.version = 2; }, true},
        {"cut video", [](CraftedMbvt& c) { c.cutVideo = 100; }, true},
        {"manifest not an object", [](CraftedMbvt& c) { c.manifest = "[1]"; }, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        CraftedMbvt crafted;
        entry.change(crafted);
        const QString path = dir + "/" + entry.name + ".mbvt";
        ASSERT_TRUE(writeFile(path, crafted.bytes()));
        EXPECT_EQ(MbvtStore::readHeaderSync(path).has_value(), entry.listed);
        EXPECT_FALSE(run(MbvtStore::open(path)));
        EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(",").toStdString();
    }
    const QString tiny = dir + "/tiny.mbvt";
    ASSERT_TRUE(writeFile(tiny, "MBVT\x01"));
    EXPECT_FALSE(MbvtStore::readHeaderSync(tiny));
    EXPECT_FALSE(run(MbvtStore::open(tiny)));
}

// Both picture files exist, since a path to no file would be emptied anyway. What differs is the
// place: the one in the application's own folder is cleared and the one outside is kept.
TEST_F(MbvtStoreTest, OddExtensionsAndOwnFolderPathsAreCleaned)
{
    const QString ownFile = AppDirs::files() + "/secret.png";
    ASSERT_TRUE(QDir().mkpath(AppDirs::files()));
    ASSERT_TRUE(writeFile(ownFile, "x"));
    const QString outside = dir + "/bg.png";
    ASSERT_TRUE(writeFile(outside, "x"));
    CraftedMbvt crafted;
    crafted.header["videoExt"] = "m p/4";
    crafted.manifest = QByteArray::fromStdString(
        Json{{"studio", {{"bgPath", ownFile.toStdString()}, {"overlayPath", outside.toStdString()}}}}.dump());
    const QString path = dir + "/odd.mbvt";
    ASSERT_TRUE(writeFile(path, crafted.bytes()));
    const auto opened = run(MbvtStore::open(path));
    ASSERT_TRUE(opened);
    // "m p/4" loses the space and the slash and becomes mp4. An extension with nothing left falls
    // back to mp4 as well, as the last check shows.
    EXPECT_TRUE(opened->videoPath.endsWith(".mp4"));
    EXPECT_EQ(readFile(opened->videoPath), crafted.video);
    EXPECT_EQ(opened->manifest["studio"]["bgPath"], "");
    EXPECT_EQ(opened->manifest["studio"]["overlayPath"], outside.toStdString());
    EXPECT_EQ(MbvtStore::cleanExt("MOV"), "mov");
    EXPECT_EQ(MbvtStore::cleanExt(" ./"), "mp4");
}

} // namespace mbvttest

namespace mbvttest {

// Forbidden and control characters act as white space, runs of it shrink to one space and the ends
// are trimmed: "News: 24/7" gives "News 24 7". A name with nothing left becomes Templates. For
// files, numbering starts at (2) and takes the first free one, here (3).
TEST_F(MbvtStoreTest, FolderNamesAndFreePaths)
{
    const std::vector<std::pair<QString, QString>> names = {
        {"News: 24/7", "News 24 7"}, {"a\tb", "a b"},    {"<>:\"/\\|?* ", "Templates"},
        {"", "Templates"},           {"  x  y ", "x y"}, {"é \x01", "é"}};
    for (const auto& [in, out] : names)
        EXPECT_EQ(MbvtStore::safeName(in), out) << in.toStdString();
    ASSERT_TRUE(writeFile(dir + "/name.mbvt", "x"));
    ASSERT_TRUE(writeFile(dir + "/name (2).mbvt", "x"));
    EXPECT_EQ(MbvtStore::newPath(dir, "name"), dir + "/name (3).mbvt");
    EXPECT_EQ(MbvtStore::newPath(dir, "other"), dir + "/other.mbvt");
}

// A service's name has to begin the folder name and may be followed by a separator and more text:
// Dropbox-Team counts, while Dropboxes and MyOneDrive do not.
TEST_F(MbvtStoreTest, CloudFoldersByNameAndBySyncVariable)
{
    const std::vector<std::pair<const char*, bool>> cases = {
        {"/home/u/Dropbox-Team/t", true}, {"/home/u/OneDrive - Company/t", true}, {"/home/u/Dropboxes/t", false},
        {"/home/u/google drive", true},   {"/home/u/iCloudDrive/x", true},        {"/home/u/MyOneDrive/x", false},
        {"/home/u/Templates", false}};
    for (const auto& [path, cloud] : cases)
        EXPECT_EQ(MbvtStore::isCloudSynced(path), cloud) << path;
    ::setenv("OneDriveCommercial", "/srv/Sync/Work", 1);
    // The folder named by the variable and what lies under it count, and letter case is ignored.
    EXPECT_TRUE(MbvtStore::isCloudSynced("/srv/sync/work/templates"));
    EXPECT_FALSE(MbvtStore::isCloudSynced("/srv/Sync/Workshop")) << "a prefix of a folder name is another folder";
    ::unsetenv("OneDriveCommercial");
}

TEST_F(MbvtStoreTest, DriveTypeFromSysfsThenFromItsCache)
{
    if (QFileInfo("/dev/shm").isDir()) {
        EXPECT_EQ(MbvtStore::driveType("/dev/shm"), "") << "tmpfs has no disk";
    }
    // The disk under the build folder differs from machine to machine, so three answers are
    // accepted here, and the firm check is on the repeated question.
    const QString build = QString::fromStdString(testsupport::buildDir().string());
    const QString first = MbvtStore::driveType(build);
    EXPECT_TRUE(first == "" || first == "SSD" || first == "HDD");
    // Read after the first question, which may itself need a lookup; CMakeCache.txt lies in the
    // same folder, so asking about it must not raise the count.
    const int lookups = MbvtStore::driveTypeLookups();
    EXPECT_EQ(MbvtStore::driveType(build + "/CMakeCache.txt"), first);
    EXPECT_EQ(MbvtStore::driveTypeLookups(), lookups) << "the same device is answered from the cache";
}

} // namespace mbvttest

namespace mbvttest {

// Runs the built tool, which gives 0 for success, 1 for input it cannot use and 2 for missing
// arguments. The .mov is 5000 bytes of filler, so packing and opening have to work without
// decoding the video. The name "Tall" comes from the package's file name, as the manifest gives
// none.
TEST_F(MbvtStoreTest, ToolPacksPeeksOpensAndRefusesBadInput)
{
    const QString tool = QString::fromStdString(testsupport::builtProgram(MBVT_TOOL));
    const auto runTool = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    ASSERT_TRUE(writeFile(dir + "/m.json", R"({"canvasW":1080,"canvasH":1920,"durationSec":2,"rects":[]})"));
    ASSERT_TRUE(writeFile(dir + "/v.mov", QByteArray(5000, 'q')));
    const QString package = dir + "/Tall.mbvt";
    QString out;
    EXPECT_EQ(runTool({"pack", dir + "/m.json", dir + "/v.mov", package}, &out), 0) << out.toStdString();
    EXPECT_EQ(runTool({"peek", package}, &out), 0);
    EXPECT_TRUE(out.contains(R"("name":"Tall")")) << out.toStdString();
    EXPECT_EQ(runTool({"open", package}, &out), 0);
    EXPECT_TRUE(out.contains(".mov")) << out.toStdString();
    EXPECT_EQ(runTool({"open", dir + "/m.json"}, &out), 1);
    EXPECT_TRUE(out.contains("not a readable template package"));
    EXPECT_EQ(runTool({"pack", dir + "/m.json", dir + "/gone.mp4", dir + "/x.mbvt"}, &out), 1);
    EXPECT_EQ(runTool({"peek"}, &out), 2);
}

} // namespace mbvttest

namespace mbvttest {

// Adds a chosen template folder and a source video without an extension, in a folder whose name
// has a dot. The members build on `dir` from the base, which is initialised first.
class MbvtIndexTest : public MbvtStoreTest {
protected:
    QString store = dir + "/store";
    QString video = dir + "/v.dir/video";
    // The base SetUp creates `dir`, so it has to run first. The folder is chosen before it exists
    // and made afterwards; a failed assertion here keeps the test body from running.
    void SetUp() override
    {
        MbvtStoreTest::SetUp();
        QDir().mkpath(dir + "/v.dir");
        ASSERT_TRUE(writeFile(video, QByteArray(2000, 'z')));
        ASSERT_TRUE(run(MbvtStore::setFolder(store)));
        QDir().mkpath(store);
    }
    std::optional<MbvtItem> saveAs(const QString& name, const QString& target)
    {
        return run(MbvtStore::save(name, target, Json{{"rects", Json::array()}}, 1920, 1080, 2.0, QString("sc1"),
                                   QString(), video));
    }
    static QStringList names(const QList<MbvtItem>& items)
    {
        QStringList out;
        for (const auto& item : items)
            out << item.name;
        return out;
    }
};

TEST_F(MbvtIndexTest, SaveRemembersAndTakesTheExtensionFromTheFileName)
{
    EXPECT_TRUE(MbvtStore::folderChosen());
    EXPECT_EQ(run(MbvtStore::folder()), store);
    const auto saved = saveAs("One", MbvtStore::newPath(store, "One"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(MbvtStore::forScene("sc1")->path, saved->path);
    const auto opened = run(MbvtStore::open(saved->path));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->videoPath.endsWith(".mp4")) << "the folder's dot is not an extension";
}

// list() gives the packages on disk, while the index also remembers an entry whose file is gone.
// The capital .MBVT is found, an unreadable file is left out and subfolders are not searched, so
// Upper is the single name listed.
TEST_F(MbvtIndexTest, ListFindsPackagesSkipsTheRestAndKeepsGoneEntries)
{
    const auto gone = saveAs("Gone", store + "/Gone.mbvt");
    ASSERT_TRUE(gone);
    ASSERT_TRUE(QFile::remove(gone->path));
    ASSERT_TRUE(MbvtStore::pack(store + "/X.MBVT", Json{{"name", "Upper"}, {"createdMs", 10}}, {}, "{}", video,
                                MbvtStore::key()));
    ASSERT_TRUE(writeFile(store + "/bad.mbvt", "not a package"));
    QDir().mkpath(store + "/sub");
    ASSERT_TRUE(MbvtStore::pack(store + "/sub/Deep.mbvt", Json{{"name", "Deep"}}, {}, "{}", video, MbvtStore::key()));
    EXPECT_EQ(names(run(MbvtStore::list())), QStringList{"Upper"});
    const auto index = MbvtStore::indexItems(AtomicJsonFile::readSync(MbvtStore::storeFile()));
    EXPECT_EQ(names(index), (QStringList{"Gone", "Upper"}));
}

// Both tasks are created before either is waited for, so their updates of the index can overlap.
// If one wrote back a copy read before the other's change, an entry would be lost and the size
// would be 1.
TEST_F(MbvtIndexTest, SaveAndListAtOnceKeepBoth)
{
    ASSERT_TRUE(MbvtStore::pack(store + "/Found.mbvt", Json{{"name", "Found"}, {"createdMs", 1}}, {}, "{}", video,
                                MbvtStore::key()));
    auto listing = MbvtStore::list();
    auto saving = MbvtStore::save("Saved", store + "/Saved.mbvt", Json::object(), 1, 1, 1.0, std::nullopt, QString(),
                                  video);
    EXPECT_TRUE(run(std::move(saving)));
    run(std::move(listing));
    const auto index = MbvtStore::indexItems(AtomicJsonFile::readSync(MbvtStore::storeFile()));
    EXPECT_EQ(index.size(), 2);
    EXPECT_EQ(run(MbvtStore::list()).size(), 2);
}

// Show.mbvt is taken, so the copy becomes Show (2).mbvt, with the ending in lower case although
// the source has .MBVT.
TEST_F(MbvtIndexTest, ImportCopiesIntoTheFolderUnderAFreeName)
{
    ASSERT_TRUE(saveAs("Mine", store + "/Show.mbvt"));
    const QString outside = dir + "/Show.MBVT";
    ASSERT_TRUE(MbvtStore::pack(outside, Json{{"name", "Theirs"}}, {}, "{}", video, MbvtStore::key()));
    const auto imported = run(MbvtStore::import(outside));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->path, store + "/Show (2).mbvt");
    EXPECT_EQ(readFile(imported->path), readFile(outside));
    EXPECT_EQ(run(MbvtStore::import(imported->path))->path, imported->path) << "an indexed package is given as is";
    EXPECT_FALSE(run(MbvtStore::import(dir + "/v.dir/video")));
    EXPECT_EQ(QDir(store).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary copy stays";
}

// One existing user file is named in three places, two in `studio` and one deep in `texts`, so
// clearing has to reach nested values as well.
TEST_F(MbvtIndexTest, AnImportedPackageKeepsOnlyPathsInsideItsUnpackFolder)
{
    const QString userFile = dir + "/private.png";
    ASSERT_TRUE(writeFile(userFile, "x"));
    const std::string named = userFile.toStdString();
    const Json manifest = {{"studio", {{"bgPath", named}, {"overlayPath", named}}},
                           {"rects", Json::array()},
                           {"texts", Json::array({Json{{"full", {{"fillImage", named}}}}})}};
    const auto saved = run(MbvtStore::save("Own", store + "/Own.mbvt", manifest, 1920, 1080, 2.0, QString("sc1"),
                                           QString(), video));
    ASSERT_TRUE(saved);
    const auto own = run(MbvtStore::open(saved->path));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->manifest["studio"]["bgPath"], named) << "a package saved here keeps its pictures";
    EXPECT_EQ(own->manifest["texts"][0]["full"]["fillImage"], named);

    // The same bytes brought in from elsewhere name the user's file: all of it is dropped.
    const QString crafted = dir + "/Crafted.mbvt";
    // A byte-for-byte copy, so the different result cannot come from the content: it follows from
    // the package having come in through import() instead of save().
    ASSERT_TRUE(QFile::copy(saved->path, crafted));
    const auto imported = run(MbvtStore::import(crafted));
    ASSERT_TRUE(imported);
    const auto theirs = run(MbvtStore::open(imported->path));
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->manifest["studio"]["bgPath"], "");
    EXPECT_EQ(theirs->manifest["studio"]["overlayPath"], "");
    EXPECT_EQ(theirs->manifest["texts"][0]["full"]["fillImage"], "");
    EXPECT_EQ(theirs->frameResult()["studio"]["fgPath"], theirs->videoPath.toStdString()) << "the video still plays";
}

} // namespace mbvttest
