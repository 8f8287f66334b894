// Live scene and project packages: a round trip with every kind of path the data can
// hold, an independent decipher of the body, hostile packages that must leave nothing
// behind, the unpack naming and path rules, and the command-line tool.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/services/live_package.h"
#include "app/services/live_package_cipher.h"
#include "app/utils/app_dirs.h"
#include "heap_peak.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace livepkgtest {

using Json = nlohmann::ordered_json;
using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;

// Lowest byte first, the order in which the package's lengths are stored: 0x01020304 gives the
// bytes 04 03 02 01.
QByteArray le32(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (8 * i)) & 0xFF);
    return out;
}

// The body as a package holds it: enciphered from `counter` with the build's key.
QByteArray enciphered(QByteArray plain, const QByteArray& counter)
{
    unsigned char key[32];
    unsigned char block[16];
    // Exactly 32 and 16 bytes are copied whatever the arrays hold, so the key must have at least
    // 32 bytes and `counter` at least 16.
    std::memcpy(key, LivePackage::key().constData(), 32);
    std::memcpy(block, counter.constData(), 16);
    LivePackageCipher cipher(key, block);
    cipher.apply(reinterpret_cast<unsigned char*>(plain.data()), std::size_t(plain.size()));
    return plain;
}

// Parts of a package, well formed by default apart from the empty manifest, which a case has to
// supply. A length left unset is computed from the real bytes; a set one is written instead, so a
// case can claim a size without changing the data behind it.
struct Crafted {
    QByteArray magic = "MBVK";
    quint16 version = 1;
    quint16 kind = 2;
    std::optional<quint32> headerLength{}; // else the header's own
    QByteArray header = R"({"name":"Show","kind":2,"createdMs":1,"files":1})";
    std::optional<quint32> manifestLength{};
    QByteArray manifest;
    QByteArray files{}; // the plain bytes after the manifest
};

// Lays the parts out in file order: magic (4 bytes), version (2), kind (2), header length (4), the
// header as plain JSON, the counter block (16), then the enciphered body. The body starts at byte
// 28 plus the header length, so at 28 + 48 = 76 with the default header.
QByteArray craft(const Crafted& c)
{
    // With a last byte of ff the second 16-byte cipher block already needs a carry into the byte
    // before it, so a longer body goes through that carry.
    const QByteArray counter = QByteArray::fromHex("000102030405060708090a0b0c0d0eff");
    QByteArray out = c.magic;
    out.append(char(c.version & 0xFF)).append(char(c.version >> 8));
    out.append(char(c.kind & 0xFF)).append(char(c.kind >> 8));
    out.append(le32(c.headerLength.value_or(quint32(c.header.size()))));
    out.append(c.header);
    out.append(counter);
    // The manifest length, the manifest and the files share one continuous key stream, so they are
    // joined before enciphering; separate calls would restart the counter for each part.
    out.append(enciphered(le32(c.manifestLength.value_or(quint32(c.manifest.size()))) + c.manifest + c.files, counter));
    return out;
}

// Gives each test a home of its own. `home` has to stay declared before `media`, because members
// are initialised in declaration order and `media` takes its path from it.
class LivePackageTest : public ::testing::Test {
protected:
    testsupport::IsolatedHome home;
    // Media of the user, outside the application's folders.
    QString media = home.path("media");

    void SetUp() override { QDir().mkpath(media); }

    QStringList importFolders() const
    {
        return QDir(LivePackage::importRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // Overwrites the same crafted.mbproj on each call, which lets a test peek at the very file it
    // has just read.
    std::optional<LivePackageData> readCrafted(const Crafted& c)
    {
        const QString path = home.path("crafted.mbproj");
        EXPECT_TRUE(writeFile(path, craft(c)));
        return run(LivePackage::read(path));
    }
};

// Writes a project whose values name files in different ways. Pictures have to come back as paths
// into the unpack folder and videos with their own path. One stored copy has to serve `logo`,
// `again`, `linked` and `still`, which are therefore compared with the same unpacked path.
TEST_F(LivePackageTest, ProjectRoundTripPacksEachFileOnceAndKeepsTheRightPaths)
{
    const QByteArray picture = QByteArray("\x89PNG picture bytes ") + QByteArray(3000, 'p');
    ASSERT_TRUE(writeFile(media + "/logo.png", picture));
    ASSERT_TRUE(writeFile(media + "/clip.mp4", QByteArray(500, 'v')));
    ASSERT_TRUE(QFile::link(media + "/logo.png", media + "/link.png"));
    const std::string logo = (media + "/logo.png").toStdString();
    const std::string clip = (media + "/clip.mp4").toStdString();
    const Json data = {
        {"book",
         {{"landscape",
           {{"scenes",
             Json::array({{{"logo", logo},
                           {"again", (media + "/./logo.png").toStdString()},
                           {"linked", (media + "/link.png").toStdString()},
                           {"window", {{"type", "video"}, {"audioOn", true}, {"path", clip}, {"clips", Json::array({clip})}}},
                           {"missing", (media + "/gone.png").toStdString()},
                           {"relative", "media/logo.png"},
                           {"url", "https://example.com/logo.png"},
                           {"count", 3}}})}}}}},
        {"globals", {{"presetVideo", {{"video", clip}, {"still", logo}}}}}};
    const QString target = home.path("show.mbproj");
    ASSERT_TRUE(run(LivePackage::write(data, LivePackage::kProjectKind, "Evening Show", target)));
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));

    const auto header = LivePackage::peek(target);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->kind, 2);
    EXPECT_EQ(header->name, "Evening Show");

    const auto read = run(LivePackage::read(target));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Evening Show");
    const Json& scene = read->data["book"]["landscape"]["scenes"][0];
    const QString unpacked = QString::fromStdString(scene["logo"].get<std::string>());
    EXPECT_TRUE(unpacked.startsWith(LivePackage::importRoot() + "/")) << unpacked.toStdString();
    EXPECT_TRUE(unpacked.endsWith("/f0.png"));
    EXPECT_FALSE(unpacked.contains('\\'));
    EXPECT_EQ(readFile(unpacked), picture);
    EXPECT_EQ(scene["again"], unpacked.toStdString());
    EXPECT_EQ(scene["linked"], unpacked.toStdString());
    EXPECT_EQ(read->data["globals"]["presetVideo"]["still"], unpacked.toStdString());
    EXPECT_EQ(QDir(read->folder).entryList(QDir::Files), QStringList{"f0.png"}); // one packed file
    // Videos of windows and preset videos stay paths (outside the app's folders).
    EXPECT_EQ(scene["window"]["path"], clip);
    EXPECT_EQ(scene["window"]["clips"][0], clip);
    EXPECT_EQ(read->data["globals"]["presetVideo"]["video"], clip);
    // A missing picture would name the importer's own file: cleared.
    EXPECT_EQ(scene["missing"], "");
    // A relative path is read against the package's own folder, never the working one.
    EXPECT_EQ(scene["relative"], (read->folder + "/media/logo.png").toStdString());
    EXPECT_EQ(scene["url"], "https://example.com/logo.png");
    EXPECT_EQ(scene["count"], 3);
}

// The two names differ only in case, so this relies on a case-sensitive file system; folding the
// names would make both values give the same bytes. The second half reuses the target for data
// that names no file.
TEST_F(LivePackageTest, DataWithoutFilesCreatesNoFolderAndTwoCasesAreTwoFiles)
{
    ASSERT_TRUE(writeFile(media + "/a.png", "lower"));
    ASSERT_TRUE(writeFile(media + "/A.png", "upper"));
    const Json data = {{"scene", {{"a", (media + "/a.png").toStdString()}, {"b", (media + "/A.png").toStdString()}}}};
    const QString target = home.path("two.mbscene");
    ASSERT_TRUE(run(LivePackage::write(data, LivePackage::kSceneKind, "Two", target)));
    const auto read = run(LivePackage::read(target));
    ASSERT_TRUE(read);
    EXPECT_EQ(readFile(QString::fromStdString(read->data["scene"]["a"].get<std::string>())), "lower");
    EXPECT_EQ(readFile(QString::fromStdString(read->data["scene"]["b"].get<std::string>())), "upper");

    const Json plain = {{"scene", {{"title", "no files"}}}, {"portrait", false}};
    ASSERT_TRUE(run(LivePackage::write(plain, LivePackage::kSceneKind, "Plain", target)));
    // The first import has already made a folder here, so the check compares the list before and
    // after instead of expecting it to be empty.
    const QStringList before = importFolders();
    const auto again = run(LivePackage::read(target));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data, plain);
    EXPECT_TRUE(again->folder.isEmpty());
    EXPECT_EQ(importFolders(), before);
}

// Packages the application writes put "files" after "data": the member after a large
// value must not build that value again, at any depth, and the import hands its result
// on without a copy. The heap at its peak stays near what the imported data holds.
TEST_F(LivePackageTest, AnImportBuildsTheDataOnceWhateverFollowsIt)
{
    // 60,000 strings of 62 characters are about 3.7 MB of text alone, and each is too long for a
    // string's inline buffer, so it takes a heap block that the counters see. A second copy of the
    // list then stands out in the peak.
    Json strings = Json::array();
    for (int i = 0; i < 60'000; ++i)
        strings.push_back(std::string(62, 'a'));
    struct Case {
        const char* what;
        Json data;
    };
    // nlohmann's ordered objects keep their members in a vector. In the last case the keys after
    // the list can make that vector grow, and a growth that copied its members would hold the
    // large list twice for a moment.
    const Case cases[] = {
        {"one key", Json{{"x", strings}}},
        {"one more level of keys", Json{{"x", {{"y", strings}}}}},
        {"more keys after the list than the object had room for",
         Json{{"x", {{"y", strings}, {"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}}}, {"v", 3}}},
    };
    strings = Json();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = home.path("strings.mbproj");
        ASSERT_TRUE(run(LivePackage::write(c.data, LivePackage::kProjectKind, "Strings", target)));
        // Holds the level before the copy first, then the difference while the copy is alive,
        // which is the heap cost of one copy of the data. The inner scope frees the copy before
        // the import is measured.
        std::size_t dataBytes = heappeak::inUse();
        {
            const Json copy = c.data;
            dataBytes = heappeak::inUse() - dataBytes;
        }
        const std::size_t before = heappeak::inUse();
        heappeak::resetPeak();
        std::optional<LivePackageData> read = run(LivePackage::read(target));
        // Taken before the checks, whose own allocations could raise the peak. With 8 MiB of data
        // the bound below is 8 + 2 + 3 = 13 MiB, less than the 16 MiB that two copies need.
        const std::size_t peak = heappeak::peak() - before;
        ASSERT_TRUE(read);
        EXPECT_EQ(read->data, c.data);
        // Beyond one copy of the data: the text's pieces (1 MiB), the parser's buffers and
        // the room its lists grew into.
        EXPECT_LE(peak, dataBytes + dataBytes / 4 + (std::size_t(3) << 20)) << "peak " << peak << ", data " << dataBytes;
        std::printf("%s: import peak %zu KiB for %zu KiB of data\n", c.what, peak >> 10, dataBytes >> 10);
    }
}

// An independent decipher of the body: the openssl program with the same key and the
// stored counter block gives the manifest length, the manifest and the file.
TEST_F(LivePackageTest, BodyDeciphersWithTheOpensslProgram)
{
    ASSERT_TRUE(writeFile(media + "/still.jpg", "JPEG-BYTES-0123456789"));
    const QString target = home.path("scene.mbscene");
    ASSERT_TRUE(run(LivePackage::write(Json{{"scene", {{"bg", (media + "/still.jpg").toStdString()}}}},
                                       LivePackage::kSceneKind, "S", target)));
    const QByteArray file = readFile(target);
    ASSERT_GE(file.size(), 28);
    // The casts to quint8 keep bytes of 0x80 and above from sign-extending, and the top byte is
    // widened to quint32 so that the shift by 24 stays out of an int's sign bit.
    const quint32 h = quint8(file[8]) | quint8(file[9]) << 8 | quint8(file[10]) << 16 | quint32(quint8(file[11])) << 24;
    const QByteArray counter = file.mid(12 + int(h), 16);
    ASSERT_TRUE(writeFile(home.path("body.bin"), file.mid(28 + int(h))));
    QProcess openssl;
    // openssl takes the key and the counter block as hex. With -K given it derives nothing from a
    // password, so the key stream starts at exactly the stored block.
    openssl.start("openssl", {"enc", "-d", "-aes-256-ctr", "-K", QString::fromLatin1(LivePackage::key().toHex()), "-iv",
                              QString::fromLatin1(counter.toHex()), "-in", home.path("body.bin"), "-out",
                              home.path("plain.bin")});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    const QByteArray plain = readFile(home.path("plain.bin"));
    const quint32 m =
        quint8(plain[0]) | quint8(plain[1]) << 8 | quint8(plain[2]) << 16 | quint32(quint8(plain[3])) << 24;
    const Json manifest = Json::parse(plain.mid(4, int(m)).toStdString());
    EXPECT_EQ(manifest["data"]["scene"]["bg"], "mbvk-file://0");
    // The placeholder's number is the entry's `n`, and 21 is the byte count of the text written to
    // still.jpg.
    EXPECT_EQ(manifest["files"], Json::parse(R"([{"n":0,"ext":"jpg","len":21}])"));
    EXPECT_EQ(plain.mid(4 + int(m)), "JPEG-BYTES-0123456789");
}

// One crafted package and what stderr must say about it. The name also steers the loop: one that
// starts with "header" must be refused by peek as well, so the wording of a new case matters.
struct HostileCase {
    const char* name;
    Crafted package;
    const char* reported; // "" for a file refused without a line
};

TEST_F(LivePackageTest, HostilePackagesAreRefusedAndLeaveNothing)
{
    const auto manifest = [](const char* files) {
        return QByteArray(R"({"data":{"logo":"mbvk-file://0"},"files":)") + files + "}";
    };
    const QByteArray oneFile = manifest(R"([{"n":0,"ext":"png","len":4}])");
    std::vector<HostileCase> cases;
    cases.push_back({"another magic", {.magic = "MBVX", .manifest = oneFile, .files = "abcd"}, ""});
    cases.push_back({"version 2", {.version = 2, .manifest = oneFile, .files = "abcd"}, ""});
    cases.push_back({"header length 0xFFFFFFFF", {.headerLength = 0xFFFFFFFFu, .manifest = oneFile}, "header too large"});
    cases.push_back({"header past the end", {.headerLength = 100000, .manifest = oneFile}, "short file"});
    cases.push_back({"manifest over 64 MiB", {.manifestLength = (64u << 20) + 1, .manifest = oneFile}, "manifest too large"});
    cases.push_back({"manifest past the end", {.manifestLength = 5000, .manifest = oneFile}, "short file"});
    cases.push_back({"manifest not JSON", {.manifest = "{\"data\":", .files = ""}, "manifest"});
    cases.push_back({"negative len", {.manifest = manifest(R"([{"n":0,"ext":"png","len":-1}])")}, "bad file length"});
    cases.push_back({"len not a number", {.manifest = manifest(R"([{"n":0,"len":"4"}])"), .files = "abcd"}, "bad file length"});
    // The first entry takes 3 of the 4 bytes and fits; the second needs 3 more where 1 is left.
    // Whatever was unpacked by then has to be gone too.
    cases.push_back({"lengths past the end",
                     {.manifest = manifest(R"([{"n":0,"len":3},{"n":1,"len":3}])"), .files = "abcd"},
                     "short file"});
    cases.push_back({"body cut inside a file", {.manifest = oneFile, .files = "ab"}, "short file"});
    cases.push_back({"n repeated",
                     {.manifest = manifest(R"([{"n":0,"len":2},{"n":0,"len":2}])"), .files = "abcd"},
                     "file number repeated"});
    cases.push_back({"n out of range", {.manifest = manifest(R"([{"n":1,"len":4}])"), .files = "abcd"}, "file number out of range"});
    cases.push_back({"n negative", {.manifest = manifest(R"([{"n":-1,"len":4}])"), .files = "abcd"}, "file number out of range"});
    cases.push_back({"data not an object", {.manifest = R"({"data":[],"files":[]})"}, ""});
    // One header rule for peek and read.
    cases.push_back({"header length 0", {.headerLength = 0, .header = "", .manifest = oneFile, .files = "abcd"},
                     "header missing"});
    // These 200,000 bytes stay under the 1 MiB header limit, so it is the depth that has to be
    // refused.
    cases.push_back({"header nested 100,000 deep",
                     {.header = QByteArray(100000, '[') + QByteArray(100000, ']'), .manifest = oneFile, .files = "abcd"},
                     "header: nested"});
    cases.push_back({"header not an object", {.header = "[1]", .manifest = oneFile, .files = "abcd"}, "header: not an object"});
    // Within the byte cap, far over what a manifest may build.
    QByteArray lists = R"({"data":{"x":[)";
    // 2 + 1,099,999 × 3 bytes make this list about 3.3 MB, far below 64 MiB, so the number of
    // values is what has to be refused.
    for (int i = 0; i < 1'100'000; ++i)
        lists += i ? ",[]" : "[]";
    lists += "]}}";
    cases.push_back({"1.1 million empty lists", {.manifest = lists}, "manifest: more than"});
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest allows one stderr capture at a time, so it is closed right after the read and
        // before the checks; a return in between would leave it open for the next case or test.
        testing::internal::CaptureStderr();
        const auto read = readCrafted(c.package);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(read);
        EXPECT_TRUE(importFolders().isEmpty()) << importFolders().join(",").toStdString();
        if (std::string(c.name).rfind("header", 0) == 0) {
            EXPECT_FALSE(LivePackage::peek(home.path("crafted.mbproj")));
        }
        // An empty `reported` means a quiet refusal: nothing with the [mbvk] tag may be printed,
        // as for a wrong magic or version.
        if (*c.reported) {
            EXPECT_NE(err.find("[mbvk] import failed: "), std::string::npos) << err;
            EXPECT_NE(err.find(c.reported), std::string::npos) << err;
        } else {
            EXPECT_EQ(err.find("[mbvk]"), std::string::npos) << err;
        }
    }
    // A file shorter than the fixed part.
    ASSERT_TRUE(writeFile(home.path("short.mbproj"), "MBVK\x01"));
    EXPECT_FALSE(run(LivePackage::read(home.path("short.mbproj"))));
    EXPECT_TRUE(importFolders().isEmpty());
}

// One package whose strings try the path rules one by one: a known file number becomes a path in
// the folder, an unknown or malformed one becomes empty, and text that merely holds a slash or
// looks like a web address stays as it is.
TEST_F(LivePackageTest, UnpackNamesFilesSafelyAndClearsForeignPaths)
{
    const QString ownVideo = AppDirs::files() + "/picked_videos/mine.mp4";
    const Json data = {{"a", "mbvk-file://3"},
                       {"b", "mbvk-file://1"},
                       {"notUnpacked", "mbvk-file://7"},
                       {"notNumber", "mbvk-file://x1"},
                       {"userPicture", (media + "/private.png").toStdString()},
                       {"userVideo", (media + "/holiday.mp4").toStdString()},
                       {"appVideo", ownVideo.toStdString()},
                       {"climbingVideo", (AppDirs::files() + "/../files/x.mp4").toStdString()},
                       {"driveVideo", "D:\\clips\\intro.mp4"},
                       {"climbingRelative", "../../../etc/passwd"},
                       {"climbingBackslashes", "..\\..\\secret.png"},
                       {"relativeInside", "logos/../f1"},
                       {"relativePicture", "pics/a.png"},
                       {"titleWithSlash", "AC/DC live"},
                       {"address", "example.com/page"},
                       {"pageAddress", "example.com/news.html"},
                       {"drivePicture", "C:\\Users\\me\\logo.png"}};
    Crafted c;
    // File bytes follow the order of this list, not the numbers: "33111" gives 33 to number 3, 111
    // to number 1 and nothing to number 0, which still becomes an empty file. The plain string
    // among the entries is skipped without using any bytes.
    c.manifest = QByteArray::fromStdString(
        Json{{"data", data},
             {"files", Json::parse(R"([{"n":3,"ext":"P/N.g","len":2},{"n":1,"ext":"../..","len":3},
                                       "skipped",{"n":0,"ext":"","len":0}])")}}
            .dump());
    c.files = "33111";
    const auto read = readCrafted(c);
    ASSERT_TRUE(read);
    const QString a = QString::fromStdString(read->data["a"].get<std::string>());
    const QString b = QString::fromStdString(read->data["b"].get<std::string>());
    // The names come from the number, and the extension adds just what survives filtering: "../.."
    // leaves nothing, so that file is plain f1 and stays in the folder.
    EXPECT_EQ(QFileInfo(a).fileName(), "f3.g");
    EXPECT_EQ(QFileInfo(b).fileName(), "f1");
    EXPECT_EQ(QFileInfo(a).absolutePath(), read->folder);
    EXPECT_EQ(readFile(a), "33");
    EXPECT_EQ(readFile(b), "111");
    EXPECT_EQ(QDir(read->folder).entryList(QDir::Files), (QStringList{"f0", "f1", "f3.g"}));
    EXPECT_EQ(read->data["notUnpacked"], "");
    EXPECT_EQ(read->data["notNumber"], "");
    EXPECT_EQ(read->data["userPicture"], "");
    EXPECT_EQ(read->data["userVideo"], (media + "/holiday.mp4").toStdString());
    // A video may keep a path outside the application's folders. This one lies inside, and the
    // next does as well once its /../files step is resolved, so both are cleared.
    EXPECT_EQ(read->data["appVideo"], "");
    EXPECT_EQ(read->data["climbingVideo"], "");
    EXPECT_EQ(read->data["driveVideo"], "D:\\clips\\intro.mp4");
    EXPECT_EQ(read->data["drivePicture"], "");
    // Relative paths are read against the package's own folder, never the working one.
    EXPECT_EQ(read->data["climbingRelative"], "");
    EXPECT_EQ(read->data["climbingBackslashes"], "");
    // logos/../f1 resolves to f1 in the package's folder, which is the file unpacked for number 1,
    // hence the same path as `b`.
    EXPECT_EQ(read->data["relativeInside"], b.toStdString());
    EXPECT_EQ(read->data["relativePicture"], (read->folder + "/pics/a.png").toStdString());
    EXPECT_EQ(read->data["titleWithSlash"], "AC/DC live");
    EXPECT_EQ(read->data["address"], "example.com/page");
    EXPECT_EQ(read->data["pageAddress"], "example.com/news.html");
}

// Two imports of one package must not share a folder, or the second would write over files that
// the first result still points to.
TEST_F(LivePackageTest, EveryImportGetsAFolderOfItsOwn)
{
    ASSERT_TRUE(writeFile(media + "/p.png", "png"));
    const QString target = home.path("p.mbscene");
    ASSERT_TRUE(run(LivePackage::write(Json{{"p", (media + "/p.png").toStdString()}}, 1, "P", target)));
    const auto first = run(LivePackage::read(target));
    const auto second = run(LivePackage::read(target));
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->folder, second->folder);
    EXPECT_EQ(readFile(QString::fromStdString(first->data["p"].get<std::string>())), "png");
}

TEST_F(LivePackageTest, AFailedWriteKeepsTheOldPackage)
{
    const QString target = home.path("keep.mbscene");
    ASSERT_TRUE(run(LivePackage::write(Json{{"t", "old"}}, 1, "Old", target)));
    const QByteArray old = readFile(target);
    // A folder where the part file would go makes the write fail.
    ASSERT_TRUE(writeFile(target + ".part/inside", "in the way"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(run(LivePackage::write(Json{{"t", "new"}}, 1, "New", target)));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[mbvk] export failed: "), std::string::npos);
    EXPECT_EQ(readFile(target), old);
}

// Forbidden characters are replaced one for one, so the five after z give five underscores, while
// runs of white space shrink to one space and the ends are trimmed. A blank name becomes Untitled,
// and 100 characters are cut to 80. The literal with \x01 is split because b is a hex digit and
// would be read as part of the escape.
TEST(LivePackageNames, SafeName)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"  a:b*c  ", "a_b_c"},
        {"   ", "Untitled"},
        {"Evening\t  News", "Evening News"},
        {"x<y>z\"|?/\\", "x_y_z_____"},
        {QString("line\x01" "break"), "line_break"},
        {QString(100, 'n'), QString(80, 'n')},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(LivePackage::safeName(in), out) << in.toStdString();
}

TEST(LivePackageNames, Peek)
{
    testsupport::TempDir dir;
    const QString path = QString::fromStdString((dir / "p.bin").string());
    // The 12 fixed bytes with version 1, kind 1 and a header length of the caller's choice. Sizes
    // are passed explicitly because the middle part contains zero bytes, where a plain C string
    // would end.
    const auto fixed = [](const char* magic, quint32 h) {
        return QByteArray(magic, 4) + QByteArray("\x01\x00\x01\x00", 4) + le32(h);
    };
    const QByteArray header = R"({"name":"Morning","kind":1})";
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> expected;
    };
    // The oversized case really has its 1,048,577 bytes, so it is refused for the limit and not as
    // a short file. A missing name is no error: QString() is a present, empty value, unlike
    // nullopt.
    const std::vector<Case> cases = {
        {"valid", fixed("MBVK", quint32(header.size())) + header, QString("Morning")},
        {"short", "MBVK\x01\x00", std::nullopt},
        {"other magic", fixed("ZZZZ", quint32(header.size())) + header, std::nullopt},
        {"H zero", fixed("MBVK", 0), std::nullopt},
        {"H over 1 MiB", fixed("MBVK", (1u << 20) + 1) + QByteArray((1 << 20) + 1, ' '), std::nullopt},
        {"H past the end", fixed("MBVK", 400) + header, std::nullopt},
        {"header not an object", fixed("MBVK", 2) + "[]", std::nullopt},
        {"no name", fixed("MBVK", 2) + "{}", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(path, c.bytes));
        const auto peeked = LivePackage::peek(path);
        ASSERT_EQ(bool(peeked), bool(c.expected));
        if (peeked) {
            EXPECT_EQ(peeked->kind, 1);
            EXPECT_EQ(peeked->name, *c.expected);
        }
    }
}

// Runs the built command-line program, which answers with exit code 0 for success, 1 for input it
// cannot use and 2 for an unknown command.
TEST_F(LivePackageTest, ToolWritesPeeksAndReadsAndRefusesBadInput)
{
    const QString tool = QString::fromStdString(testsupport::builtProgram(LIVE_PACKAGE_TOOL));
    ASSERT_TRUE(writeFile(media + "/t.png", "tool-png"));
    ASSERT_TRUE(writeFile(home.path("data.json"),
                          QByteArray::fromStdString(Json{{"logo", (media + "/t.png").toStdString()}}.dump())));
    ASSERT_TRUE(writeFile(home.path("bad.json"), "{\"logo\":"));
    const auto runTool = [&](const QStringList& args, QString* out, QString* err) {
        QProcess p;
        p.start(tool, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };
    QString out, err;
    const QString pkg = home.path("t.mbproj");
    EXPECT_EQ(runTool({"write", home.path("data.json"), "2", "Tool Show", pkg}, &out, &err), 0) << err.toStdString();
    EXPECT_EQ(runTool({"peek", pkg}, &out, &err), 0);
    EXPECT_EQ(out, "kind=2\nname=Tool Show\n");
    EXPECT_EQ(runTool({"read", pkg}, &out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith("name=Tool Show\ndata={\"logo\":\"")) << out.toStdString();
    EXPECT_TRUE(out.contains("\nfolder=")) << out.toStdString();

    EXPECT_EQ(runTool({"write", home.path("bad.json"), "2", "X", pkg}, &out, &err), 1);
    EXPECT_TRUE(err.contains("not valid JSON")) << err.toStdString();
    EXPECT_EQ(runTool({"peek", home.path("data.json")}, &out, &err), 1);
    EXPECT_TRUE(err.contains("not a live package")) << err.toStdString();
    EXPECT_EQ(runTool({"read", home.path("missing.mbproj")}, &out, &err), 1);
    EXPECT_EQ(runTool({"frobnicate"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("usage:"));
}

} // namespace livepkgtest
