// The Drive clients against the fake Drive on 127.0.0.1: folder trees and search
// escaping, resumable uploads (streamed, cancelled, stalled, refused), the free space,
// exact-name listings, deletes, and downloads that never leave a partial file at
// their name.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

#include "app/services/drive_download_service.h"
#include "app/services/drive_upload_service.h"
#include "app/services/settings_service.h"
#include "support/fake_backend.h"
#include "support/fake_drive.h"
#include "support/isolated_home.h"
#include "support/event_wait.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::FakeDrive;
using testsupport::FakeResponse;
using testsupport::run;
using Json = nlohmann::ordered_json;

namespace {

// Exercises the upload and download services over HTTP against a fake Drive that the fixture
// starts for each test. SetUp writes the fake's base URL into the drive_api_base setting, so it
// has to run before a service call. A test runs a service task to its end with run(), then
// compares the result with what the fake recorded: requests, folders, stored uploads, deleted ids.
// Replies set with server().on() take the place of the fake's own answer on that route, so they
// are set after the steps that need the normal behaviour. Failures come back as exception texts
// through errorOf.
constexpr const char* kClientToken = "ya29.CLIENT-TOKEN";

// Turns a thrown std::exception into its text, so a test can pin the message. Where the text does
// not matter, comparing with "(no error)" checks merely that something was thrown.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Kilobytes from /proc/self/status ("VmHWM", "VmRSS").
long procStatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // A line reads like "VmRSS:   5120 kB". The key has 5 characters, so substr(6) also skips the
    // colon, and stol passes over the blanks and stops before "kB", giving 5120.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::string(key).size() + 1));
    // Reached when the file cannot be read or has no such key; the upload test asserts a positive
    // start value for this reason.
    return -1;
}

class DriveClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test goes on without its
        // fake. The server starts before its URL is asked for and stored.
        ASSERT_TRUE(drive.start());
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.baseUrl())));
    }
    QString file(const char* name, const QByteArray& bytes)
    {
        // Puts the file under media/ in the isolated home. The check is an EXPECT because ASSERT
        // macros return without a value and cannot be used in a function that returns one.
        const QString path = home.path(std::string("media/") + name);
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    // Filters by method because searches and creations can share a path. The recorded order is
    // kept, so back() on the result is the latest matching request.
    std::vector<testsupport::RecordedRequest> requests(const std::string& method, const std::string& path)
    {
        std::vector<testsupport::RecordedRequest> out;
        for (const auto& r : drive.server().requestsTo(path))
            if (r.method == method)
                out.push_back(r);
        return out;
    }

    // Declared before the fake Drive, so it is constructed first and destroyed last.
    testsupport::IsolatedHome home;
    FakeDrive drive{kClientToken};
};

TEST_F(DriveClient, FolderTreesCleanTitlesAndEscapeApostrophes)
{
    // Cut to 100 characters before the suffix is added: 100 letters plus "_12" makes a name of
    // 103.
    const QString title150(150, QLatin1Char('t'));
    // The title is trimmed, slash and backslash each become a hyphen, and the project id 12
    // follows an underscore. A title of blanks alone falls back to "project".
    struct Case {
        QString title;
        QString lastFolder;
    } cases[] = {
        {"  Rock 'n' Roll / Live\\2  ", "Rock 'n' Roll - Live-2_12"},
        {"   ", "project_12"},
        {title150, QString(100, QLatin1Char('t')) + "_12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QString id = run(DriveUploadService::ensureProjectUploadFolder(kClientToken, "2026-03-05", 12, c.title));
        // Without this flag an id that matches no folder would skip the name check and pass
        // unnoticed.
        bool found = false;
        for (const auto& f : drive.folders())
            if (f.id == id.toStdString()) {
                EXPECT_EQ(QString::fromStdString(f.name), c.lastFolder);
                found = true;
            }
        EXPECT_TRUE(found);
    }
    // The tree is made once: the second and third titles reuse "Project Uploads" and the date.
    int uploadsRoots = 0;
    for (const auto& f : drive.folders())
        uploadsRoots += f.name == "Project Uploads" ? 1 : 0;
    EXPECT_EQ(uploadsRoots, 1);
    const auto searches = requests("GET", "/drive/v3/files");
    // Names stand between single quotes in a Drive query, so a bare apostrophe would end the name
    // early. The doubled backslash in the C++ literal is a single one on the wire.
    bool escaped = false;
    for (const auto& r : searches)
        escaped = escaped || r.param("q").find("name='Rock \\'n\\' Roll - Live-2_12'") != std::string::npos;
    EXPECT_TRUE(escaped) << "an apostrophe is searched as \\'";

    const QString raw = run(DriveUploadService::ensureRawReportFolder(kClientToken, "2026-03-05", 5, ""));
    const auto folders = drive.folders();
    // Must be fatal: the checks below index the last two folders, and size() - 2 would wrap around
    // on a shorter list.
    ASSERT_GE(folders.size(), 2u);
    EXPECT_EQ(folders.back().id, raw.toStdString());
    EXPECT_EQ(folders.back().name, "raw_5");
    EXPECT_EQ(folders[folders.size() - 2].name, "raw_5") << "inside the folder of the same name";
}

TEST_F(DriveClient, SearchRefusedCreatesButExpiredSessionRaises)
{
    // With every request answered 401, folder search, upload and download must all raise the same
    // text, the one that asks the user to reconnect.
    drive.setAuthStatus(401);
    const std::string expired = "Drive session expired. Please reconnect Google Drive.";
    EXPECT_EQ(errorOf([&] { run(DriveUploadService::ensureFolder(kClientToken, "x", std::nullopt)); }), expired);
    const QString path = file("a.mp4", "abc");
    EXPECT_EQ(errorOf([&] { run(DriveUploadService::uploadFile(kClientToken, "a.mp4", path, {}, std::nullopt)); }), expired);
    EXPECT_EQ(errorOf([&] { run(DriveDownloadService::downloadToTemp(kClientToken, 0, "f1", "a.mp4", {}, home.path("dl"))); }),
              expired);

    drive.setAuthStatus(200);
    // Just the GET is replaced, so the creation that follows is still handled by the fake itself.
    // The count of one below also shows that the 401 attempt above created no folder.
    drive.server().on("GET", "/drive/v3/files", FakeResponse::json({{"error", "forbidden"}}, 403));
    EXPECT_FALSE(run(DriveUploadService::ensureFolder(kClientToken, "News Reports", std::nullopt)).isEmpty());
    EXPECT_EQ(drive.folders().size(), 1u) << "a refused search leads to a creation";
}

TEST_F(DriveClient, UploadParentsEmptyFileAndLinks)
{
    const QString empty = file("empty.bin", "");
    // Collects the progress calls; a file of 0 bytes has no fraction to report, so the list must
    // stay empty.
    std::vector<double> progress;
    const DriveUploadResult r = run(DriveUploadService::uploadFile(
        kClientToken, "empty.bin", empty, [&](double f) { progress.push_back(f); }, std::nullopt, {}, "application/octet-stream"));
    EXPECT_EQ(r.size, 0);
    EXPECT_TRUE(progress.empty());
    auto starts = requests("POST", "/upload/drive/v3/files");
    // A resumable upload opens with a POST that carries the metadata as JSON and the file size in
    // a header. An empty file still goes through this start and is stored, with the hash of no
    // bytes.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].header("X-Upload-Content-Length"), "0");
    EXPECT_FALSE(starts[0].json().contains("parents")) << "no parent: the Drive root";
    EXPECT_EQ(drive.uploads().at(0).sha256, FakeDrive::sha256Hex(""));

    const QString small = file("s.txt", "hello");
    run(DriveUploadService::uploadFile(kClientToken, "s.txt", small, {}, QString("root")));
    // Two uploads have started by now, so back() picks the second, whose given parent goes out as
    // an array with one entry.
    EXPECT_EQ(requests("POST", "/upload/drive/v3/files").back().json()["parents"], Json::array({"root"}));

    // Replies without webViewLink: the link is built from the id; without either, none.
    drive.server().on("PUT", "/upload/drive/v3/files", FakeResponse::json({{"id", "X9"}}));
    const DriveUploadResult built = run(DriveUploadService::uploadFile(kClientToken, "s.txt", small, {}, std::nullopt));
    EXPECT_EQ(built.webViewLink, QString("https://drive.google.com/file/d/X9/view"));
    drive.server().on("PUT", "/upload/drive/v3/files", FakeResponse::json(Json::object()));
    // An empty JSON object is still a successful upload: the call returns normally, and callers
    // must be ready for a missing id and link.
    const DriveUploadResult none = run(DriveUploadService::uploadFile(kClientToken, "s.txt", small, {}, std::nullopt));
    EXPECT_FALSE(none.id.has_value());
    EXPECT_FALSE(none.webViewLink.has_value());

    // A missing local file raises an error of its own, not one that carries an HTTP status.
    EXPECT_EQ(errorOf([&] { run(DriveUploadService::uploadFile(kClientToken, "gone", home.path("nope"), {}, std::nullopt)); }),
              "File not found");
    drive.server().on("POST", "/upload/drive/v3/files", FakeResponse::json({{"error", "boom"}}, 500));
    // rfind(text, 0) tries position 0 alone, so a result of 0 means "starts with". What follows
    // the status in the message is left open.
    EXPECT_EQ(errorOf([&] { run(DriveUploadService::uploadFile(kClientToken, "s.txt", small, {}, std::nullopt)); }).rfind(
                  "Upload could not start (500)", 0),
              0u);
}

TEST_F(DriveClient, FreeSpaceQuotaCases)
{
    // Free space is limit minus usage: 1000 - 400 = 600. With 1000 - 1500 the difference is -500
    // and the result is held at 0. If either number is missing the answer is unknown, which is
    // nullopt and not 0.
    struct Case {
        std::optional<long long> limit, usage;
        std::optional<qint64> expected;
    } cases[] = {{1000, 400, 600}, {1000, 1500, 0}, {std::nullopt, 10, std::nullopt}, {1000, std::nullopt, std::nullopt}};
    for (const Case& c : cases) {
        drive.setQuota(c.limit, c.usage);
        EXPECT_EQ(run(DriveUploadService::freeSpaceBytes(kClientToken)), c.expected);
    }
    // Unlike the folder, upload and download calls, the quota query does not raise on a 401; it
    // reports the space as unknown.
    drive.setAuthStatus(401);
    EXPECT_EQ(run(DriveUploadService::freeSpaceBytes(kClientToken)), std::nullopt);
}

// A large file goes out streamed from disk: the process's peak memory grows far less
// than the file, and Drive receives exactly its bytes.
TEST_F(DriveClient, FiftyMegabyteUploadStreamsFromDisk)
{
    // Written in blocks of 1 MiB here, since the fixture's file() would need the whole content in
    // one QByteArray.
    const QString path = home.path("media/big.bin");
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        for (int mb = 0; mb < 50; ++mb) {
            // Changes one byte in every 4096, 256 per block. The first byte is 0 in block 0, 7 in
            // block 1, 14 in block 2, and no two of the 50 blocks are alike, so a lost, repeated
            // or swapped block changes the hash.
            for (int i = 0; i < block.size(); i += 4096)
                block[i] = char(mb * 7 + i / 4096);
            ASSERT_EQ(out.write(block), block.size());
        }
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    ASSERT_TRUE(hash.addData(&in));
    in.close();

    {
        // The inner scope closes the stream, which flushes the write before the memory is
        // measured.
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5"; // the peak resident size starts again from the current one
    }
    // The current size is the base line. VmHWM, read after the upload, is the highest size since
    // the reset, so the difference is the growth while uploading.
    const long before = procStatusKb("VmRSS");
    double last = 0;
    const DriveUploadResult r = run(DriveUploadService::uploadFile(kClientToken, "big.bin", path, [&](double f) { last = f; }, std::nullopt));
    const long peak = procStatusKb("VmHWM");
    EXPECT_EQ(r.size, 50 << 20);
    EXPECT_DOUBLE_EQ(last, 1.0);
    ASSERT_EQ(drive.uploads().size(), 1u);
    EXPECT_EQ(drive.uploads()[0].sha256, hash.result().toHex().toStdString());
    // Rules out the -1 of a failed read, which would make the difference below meaningless.
    ASSERT_GT(before, 0);
    // The limit is 20480 kB against a file of 51200 kB, so holding the whole file in memory even
    // once would go over it.
    EXPECT_LT(peak - before, 20 * 1024) << "peak grew by " << (peak - before) << " kB for a 50 MB upload";
}

TEST_F(DriveClient, CancelAndStallAbortTheUpload)
{
    const QString path = file("c.bin", QByteArray(4 << 20, 'c'));
    drive.addFault({FakeDrive::Fault::Kind::PauseAt, "c.bin", 1 << 20});
    // The task captures this flag by reference, so it must outlive the upload.
    bool cancel = false;
    // The upload gets going before run() is called on it: waitUntil below sees it reach the pause
    // at 1 MiB of 4, and run() then just collects its outcome.
    auto waiting = DriveUploadService::uploadFile(kClientToken, "c.bin", path, {}, std::nullopt, [&] { return cancel; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return drive.waitPaused(0); }, 30000));
    cancel = true; // nothing moves now: the poll notices the cancel
    EXPECT_EQ(errorOf([&] { run(std::move(waiting)); }), "upload_cancelled");
    EXPECT_TRUE(drive.uploads().empty());
    drive.release();

    // Shortens the stall timeout to 1.5 seconds for the rest of this test, so the upload and the
    // download below both give up soon.
    run(SettingsService::write(QStringLiteral("drive_stall_timeout_ms"), QStringLiteral("1500")));
    drive.addFault({FakeDrive::Fault::Kind::Stall, "c.bin", 256 << 10, 500, 20000});
    EXPECT_NE(errorOf([&] { run(DriveUploadService::uploadFile(kClientToken, "c.bin", path, {}, std::nullopt)); }), "(no error)");
    EXPECT_TRUE(drive.uploads().empty()) << "a stalled upload stores nothing";

    // The reply sends 1000 of its 100000 bytes and then holds still for 20 seconds, far beyond the
    // 1.5 second timeout. The lambda is called on the spot; on() receives the finished response.
    drive.server().on("GET", "/drive/v3/files/slow", [] {
        FakeResponse r = FakeResponse::bytes(std::string(100000, 's'));
        r.stallAfterBytes = 1000;
        r.stallMs = 20000;
        return r;
    }());
    EXPECT_NE(errorOf([&] { run(DriveDownloadService::downloadToTemp(kClientToken, 0, "slow", "slow.bin", {}, home.path("dl"))); }),
              "(no error)");
    EXPECT_FALSE(QFileInfo::exists(home.path("dl/slow.bin")));
}

TEST_F(DriveClient, FaultsOfTheWire)
{
    const QString path = file("w.bin", QByteArray(2 << 20, 'w'));
    // Cut mid-body: nothing stored, a transport failure.
    drive.addFault({FakeDrive::Fault::Kind::DropAfterBytes, "w.bin", 300 << 10});
    EXPECT_NE(errorOf([&] { run(DriveUploadService::uploadFile(kClientToken, "w.bin", path, {}, std::nullopt)); }), "(no error)");
    EXPECT_TRUE(drive.uploads().empty());
    // Stored, then the reply is lost: the file exists although the client failed.
    drive.addFault({FakeDrive::Fault::Kind::StoreThenDrop, "w.bin"});
    EXPECT_NE(errorOf([&] { run(DriveUploadService::uploadFile(kClientToken, "w.bin", path, {}, std::nullopt)); }), "(no error)");
    // An error from uploadFile is therefore no proof that Drive lacks the file. The count also
    // shows that the failed call did not store a second copy by trying again.
    EXPECT_EQ(drive.uploads().size(), 1u);
    drive.addFault({FakeDrive::Fault::Kind::Status, "w.bin", 0, 503});
    EXPECT_EQ(errorOf([&] { run(DriveUploadService::uploadFile(kClientToken, "w.bin", path, {}, std::nullopt)); }).rfind(
                  "Upload failed (503)", 0),
              0u);
    EXPECT_EQ(drive.uploads().size(), 1u);
}

TEST_F(DriveClient, ExactNameListingInOneFolder)
{
    // One match among decoys: f2 merely begins with the wanted name, f3 has the right name in
    // another folder, and f4 has an apostrophe for the later search.
    drive.addFile("f1", "clip.mp4", "folder_A", "12345");
    drive.addFile("f2", "clip.mp4 (1)", "folder_A", "1");
    drive.addFile("f3", "clip.mp4", "folder_B", "1");
    drive.addFile("f4", "it's.mp4", "folder_A", "123");
    const auto found = run(DriveUploadService::findFilesInFolder(kClientToken, "clip.mp4", "folder_A"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "f1");
    // The size is that of the content "12345", 5 bytes.
    EXPECT_EQ(found[0].size, 5);
    const auto request = requests("GET", "/drive/v3/files").back();
    EXPECT_EQ(request.param("fields"), "files(id,name,size)");
    EXPECT_NE(request.param("q").find("'folder_A' in parents"), std::string::npos);
    EXPECT_EQ(run(DriveUploadService::findFilesInFolder(kClientToken, "it's.mp4", "folder_A")).size(), 1u);
    EXPECT_TRUE(run(DriveUploadService::findFilesInFolder(kClientToken, "none.mp4", "folder_A")).empty());
}

TEST_F(DriveClient, DeletesOfBothServices)
{
    drive.addFile("f1", "a", "", "x");
    drive.addFile("f2", "b", "", "x");
    EXPECT_TRUE(run(DriveUploadService::deleteFile(kClientToken, "f1")));
    EXPECT_TRUE(run(DriveUploadService::deleteFile(kClientToken, "f1"))) << "already gone (404) counts as deleted";
    const size_t before = drive.server().requestCount();
    // The services differ on an empty id: the upload service counts it as deleted, the download
    // service returns false. Neither sends a request, which the unchanged count confirms.
    EXPECT_TRUE(run(DriveUploadService::deleteFile(kClientToken, "")));
    EXPECT_FALSE(run(DriveDownloadService::deleteFile(kClientToken, ""))) << "an empty id is refused";
    EXPECT_EQ(drive.server().requestCount(), before) << "no request for an empty id";
    EXPECT_TRUE(run(DriveDownloadService::deleteFile(kClientToken, "f2")));
    drive.server().on("DELETE", "/drive/v3/files/f9", FakeResponse::json({{"error", "no"}}, 403));
    EXPECT_FALSE(run(DriveUploadService::deleteFile(kClientToken, "f9")));
    // f1 appears once although it was deleted twice, and f9 is absent because its delete was
    // refused with 403.
    EXPECT_EQ(drive.deletedIds(), (std::vector<std::string>{"f1", "f2"}));
}

TEST_F(DriveClient, DownloadsLandWholeOrNotAtAll)
{
    const std::string body(300000, 'd');
    drive.addFile("f1", "clip.mp4", "", body);
    const QString dir = home.path("dl");
    // A file already at the target name must be replaced by the complete download.
    ASSERT_TRUE(testsupport::writeFile(dir + "/clip.mp4", "old"));
    std::vector<double> progress;
    const QString path = run(DriveDownloadService::downloadToTemp(kClientToken, 0, "f1", "clip.mp4",
                                                                  [&](double f) { progress.push_back(f); }, dir));
    EXPECT_EQ(path, dir + "/clip.mp4");
    EXPECT_EQ(testsupport::readFile(path).toStdString(), body);
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"clip.mp4"}) << "no .part left";

    // Cut short: the old file stays untouched, nothing at the name is half written.
    ASSERT_TRUE(testsupport::writeFile(dir + "/clip.mp4", "old"));
    // Announces 90000 bytes but sends 5000, so the client can tell that the body is incomplete.
    drive.server().on("GET", "/drive/v3/files/cut", [] {
        FakeResponse r = FakeResponse::bytes(std::string(5000, 'c'));
        r.announcedLength = 90000;
        return r;
    }());
    EXPECT_NE(errorOf([&] { run(DriveDownloadService::downloadToTemp(kClientToken, 0, "cut", "clip.mp4", {}, dir)); }),
              "(no error)");
    EXPECT_EQ(testsupport::readFile(dir + "/clip.mp4"), "old");
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"clip.mp4"});

    EXPECT_EQ(errorOf([&] { run(DriveDownloadService::downloadToTemp(kClientToken, 0, "nofile", "n.mp4", {}, dir)); }).rfind(
                  "Download failed (404)", 0),
              0u);
    EXPECT_FALSE(QFileInfo::exists(dir + "/n.mp4"));

    // Names that are empty, are dots or contain a slash are refused before any request goes out,
    // so the count must not move.
    const size_t before = drive.server().requestCount();
    for (const char* bad : {"../x", "..", ".", "", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(errorOf([&] { run(DriveDownloadService::downloadToTemp(kClientToken, 0, "f1", bad, {}, dir)); }).rfind(
                      "Refused file name", 0),
                  0u);
    }
    EXPECT_EQ(drive.server().requestCount(), before);
    // This is where "../x" would have landed, one level above the download folder.
    EXPECT_FALSE(QFileInfo::exists(home.path("x")));

    // Without a length or an expected size no progress is told, and the file is written.
    drive.server().on("GET", "/drive/v3/files/chunked", [] {
        FakeResponse r = FakeResponse::bytes("chunked body");
        r.unannounced = true;
        return r;
    }());
    // Drops the values left by the first download, which would otherwise fail the emptiness check
    // below.
    progress.clear();
    const QString chunked = run(DriveDownloadService::downloadToTemp(kClientToken, 0, "chunked", "c.txt",
                                                                     [&](double f) { progress.push_back(f); }, dir));
    EXPECT_EQ(testsupport::readFile(chunked), "chunked body");
    EXPECT_TRUE(progress.empty());
}

TEST_F(DriveClient, TextsUpAndDown)
{
    // Runs against the fake's own reply first; the canned reply after it fixes the id, so the
    // returned value can be compared exactly.
    const QString id = run(DriveUploadService::uploadText(kClientToken, "Script: héllo", QString("folder_1")));
    EXPECT_FALSE(id.isEmpty());
    drive.server().on("POST", "/upload/drive/v3/files", FakeResponse::json({{"id", "s1"}}));
    EXPECT_EQ(run(DriveUploadService::uploadText(kClientToken, "Script: héllo", QString("folder_1"))), "s1");
    const auto sent = requests("POST", "/upload/drive/v3/files").back();
    EXPECT_EQ(sent.header("Content-Type"), "multipart/related; boundary=tarnwickRawScriptBoundary1723");
    // The body is pinned byte for byte: CRLF line ends, the JSON part before the text, and the
    // closing boundary with two extra hyphens. The é must travel as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ(sent.body,
              "--tarnwickRawScriptBoundary1723\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"
              "{\"name\":\"script.txt\",\"parents\":[\"folder_1\"]}\r\n--tarnwickRawScriptBoundary1723\r\n"
              "Content-Type: text/plain; charset=UTF-8\r\n\r\nScript: h\xC3\xA9llo\r\n--tarnwickRawScriptBoundary1723--");

    drive.addFile("t1", "script.txt", "", "the script");
    EXPECT_EQ(run(DriveDownloadService::fetchText(kClientToken, "t1")), "the script");
    // An unknown id raises an error with the status, so a missing script cannot be mistaken for an
    // empty one.
    EXPECT_EQ(errorOf([&] { run(DriveDownloadService::fetchText(kClientToken, "t2")); }), "Could not load script (404)");
}

} // namespace
