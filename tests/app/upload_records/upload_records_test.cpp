// The upload task records (defaults, lenient reads, the fixed key order), the upload
// registry (one object keyed by project id, a damaged registry never taken for the
// truth) and the per-project upload logs (exact bytes, safe names).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "app/models/json_read.h"
#include "app/models/upload_task.h"
#include "app/services/upload_log_service.h"
#include "app/services/upload_registry_service.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_paths.h"

using testsupport::run;
using Json = nlohmann::ordered_json;

namespace {

// Reads a whole fixture file. A failed open is a non-fatal failure carrying the name, and the
// empty bytes then returned make the caller's comparison fail as well.
QByteArray uploadFixture(const char* name)
{
    QFile file(QString::fromStdString((testsupport::sourceDir() / "tests/fixtures/uploads" / name).string()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Creates the parent folders first, since QFile::open does not. WriteOnly replaces what the file
// held, and a short write counts as failure.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(UploadTaskRecord, EmptyObjectReadsEveryDefault)
{
    // Json::object() matters here: a default Json would be null, and the case at hand is an object
    // with no keys.
    const UploadTask t = UploadTask::fromJson(Json::object());
    EXPECT_EQ(t.id, "");
    EXPECT_EQ(t.kind, "project");
    EXPECT_EQ(t.projectId, "");
    EXPECT_EQ(t.projectName, "Project");
    EXPECT_EQ(t.projectSnapshot(), Json::object());
    EXPECT_FALSE(t.isReporter);
    EXPECT_FALSE(t.convertPaths.has_value());
    EXPECT_EQ(t.convertMode, "saver");
    EXPECT_EQ(t.status, UploadTaskStatus::queued);
    EXPECT_FALSE(t.convertDone);
    EXPECT_EQ(t.reportId, 0);
    EXPECT_EQ(t.driveFolderId, "");
    EXPECT_TRUE(t.files.empty());
    EXPECT_FALSE(t.isUpdate);
    EXPECT_TRUE(t.priorFiles.empty());
    EXPECT_TRUE(t.deleteFileIds.empty());
    EXPECT_EQ(t.overall, 0);
    EXPECT_EQ(t.stageLabel, "");
    EXPECT_FALSE(t.errorMsg.has_value());
    EXPECT_EQ(t.issueCount, 0);
    EXPECT_EQ(t.createdAt, 0);

    const UploadFileRef f = UploadFileRef::fromJson(Json::object());
    EXPECT_EQ(f.driveName, "file");
    EXPECT_EQ(f.mime, "application/octet-stream");
    EXPECT_FALSE(f.isProjectFile);
    EXPECT_FALSE(f.uploadedFileId.has_value());
    EXPECT_EQ(f.size, 0);
}

TEST(UploadTaskRecord, StatusReadsOnlyExactMemberNames)
{
    // Matching is case-sensitive, and text that names no status reads as queued instead of
    // throwing, so "DONE" does not come back as done.
    const std::pair<const char*, UploadTaskStatus> cases[] = {
        {"converting", UploadTaskStatus::converting}, {"cancelled", UploadTaskStatus::cancelled},
        {"Uploading", UploadTaskStatus::queued},      {"DONE", UploadTaskStatus::queued},
        {"paused", UploadTaskStatus::queued},         {"", UploadTaskStatus::queued},
    };
    for (const auto& [text, status] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(UploadTask::fromJson(Json{{"status", text}}).status, status);
    }
    // Walks the enum by number, so it needs values without gaps from 0 and cancelled as the last
    // one. The i < 4 check also needs the active statuses to be 0 to 3: a status inserted among
    // them shifts that bound.
    for (int i = 0; i <= int(UploadTaskStatus::cancelled); ++i) {
        const auto s = static_cast<UploadTaskStatus>(i);
        EXPECT_EQ(uploadTaskStatusFrom(uploadTaskStatusName(s)), s);
        EXPECT_EQ(isActiveUploadStatus(s), i < 4);
    }
}

TEST(UploadTaskRecord, LenientFieldsAndWrongKinds)
{
    // Values of a near kind are converted: the number 5 becomes the text "5", and 12.7 is cut to
    // 12. A flag is stricter, so the string "true" reads as false without an error.
    const Json map{{"reportId", 12.7},
                   {"projectName", 5},
                   {"isReporter", "true"},
                   {"convertDone", true},
                   {"deleteFileIds", Json::array({7, "x"})},
                   {"files", Json::array({{{"uploadedFileId", ""}, {"size", 99.9}}, {{"uploadedFileId", 42}}})}};
    const UploadTask t = UploadTask::fromJson(map);
    EXPECT_EQ(t.reportId, 12);
    EXPECT_EQ(t.projectName, "5");
    EXPECT_FALSE(t.isReporter) << "only the JSON value true counts";
    EXPECT_TRUE(t.convertDone);
    EXPECT_EQ(t.deleteFileIds, (std::vector<QString>{"7", "x"}));
    ASSERT_EQ(t.files.size(), 2u);
    EXPECT_FALSE(t.files[0].uploadedFileId.has_value()) << "an empty id means not sent";
    // Cut, not rounded: 99.9 gives 99.
    EXPECT_EQ(t.files[0].size, 99);
    EXPECT_EQ(t.files[1].uploadedFileId, QString("42"));
    // Of the two files, the first has an empty id and the second the id 42, so one counts as
    // uploaded.
    EXPECT_EQ(t.uploadedCount(), 1);

    // Leniency ends here: text where an object belongs, a list item that is not an object, an
    // object where a list belongs, or an array as the root. Conversion also runs one way: a number
    // can be read as text, but the text "12" is not read as a number.
    const Json wrongKinds[] = {Json{{"projectSnapshot", "text"}}, Json{{"files", Json::array({"a"})}},
                               Json{{"reportId", "12"}}, Json{{"priorFiles", Json::object()}}, Json::array()};
    for (const Json& bad : wrongKinds) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW(UploadTask::fromJson(bad), JsonReadError);
    }
}

// The state file's exact form: 21 keys in their fixed order, nulls where nothing is
// set, `overall` as a real; reading it back gives the same task.
TEST(UploadTaskRecord, KeyOrderMatchesGoldenAndRoundTrips)
{
    // dump() ends without a newline, so the one closing the fixture is trimmed before the byte
    // comparison. That comparison also needs ordered_json, which keeps insertion order; plain
    // nlohmann::json would sort the keys.
    const QByteArray golden = uploadFixture("task_keys.json").trimmed();
    const Json stored = Json::parse(golden.toStdString());
    const UploadTask t = UploadTask::fromJson(stored);
    EXPECT_EQ(QByteArray::fromStdString(t.toJson().dump()), golden);
    EXPECT_EQ(t.toJson().size(), 21u);
    EXPECT_EQ(UploadTask::fromJson(t.toJson()).toJson(), t.toJson());

    // A const Json has no defined result for operator[] on an absent key, so the lookups below
    // rely on toJson() writing the unset fields as null instead of leaving them out.
    const Json defaults = UploadTask().toJson();
    EXPECT_TRUE(defaults["convertPaths"].is_null());
    EXPECT_TRUE(defaults["errorMsg"].is_null());
    // A real zero is dumped as 0.0 and an integer zero as 0, so changing the type would change the
    // stored bytes.
    EXPECT_TRUE(defaults["overall"].is_number_float());
}

class UploadStores : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so each has its own home. The checks that
    // nothing is stored yet depend on this.
    testsupport::IsolatedHome home;
};

TEST_F(UploadStores, RegistrySavesReplacesAndReadsBack)
{
    UploadRegistryEntry entry;
    entry.reportId = 77;
    entry.driveFolderId = "folder_9";
    entry.title = "Floods";
    UploadFileRef f;
    f.driveName = "a.mp4";
    f.uploadedFileId = "file_1";
    f.signature = "sig";
    entry.files = {f};

    // Nothing has been saved yet, so this also covers reading with no registry file present.
    EXPECT_FALSE(run(UploadRegistryService::has("p1")));
    run(UploadRegistryService::save("p1", entry));
    entry.reportId = 78;
    run(UploadRegistryService::save("p2", entry));
    // The third save reuses the id p1: 77 must give way to 79, while p2 in the same file keeps 78.
    entry.reportId = 79;
    run(UploadRegistryService::save("p1", entry));

    const auto p1 = run(UploadRegistryService::get("p1"));
    ASSERT_TRUE(p1.has_value());
    EXPECT_EQ(p1->reportId, 79);
    EXPECT_EQ(p1->driveFolderId, "folder_9");
    ASSERT_EQ(p1->files.size(), 1u);
    EXPECT_EQ(p1->files[0].uploadedFileId, QString("file_1"));
    EXPECT_EQ(run(UploadRegistryService::get("p2"))->reportId, 78);
    EXPECT_FALSE(run(UploadRegistryService::get("p3")).has_value());
}

TEST_F(UploadStores, RegistryOfWrongShapeReadsEmptyAndIsKeptAside)
{
    // This is valid JSON with an array at the root, so it parses and only its shape is wrong. The
    // p1 inside the array must not be found.
    ASSERT_TRUE(writeBytes(UploadRegistryService::path(), R"([{"p1":{"reportId":5}}])"));
    EXPECT_FALSE(run(UploadRegistryService::has("p1")));

    UploadRegistryEntry entry;
    entry.reportId = 9;
    run(UploadRegistryService::save("p2", entry));
    QFile file(UploadRegistryService::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json written = Json::parse(file.readAll().toStdString());
    // The new file holds p2 alone, with unset fields written out as empty values. Equality of
    // ordered_json objects takes key order into account, so this fixes the order too.
    EXPECT_EQ(written, Json::parse(R"({"p2":{"reportId":9,"driveFolderId":"","title":"","files":[]}})"));
    // By now both has() and save() have met the damaged registry, yet one copy is expected beside
    // it.
    const QStringList aside = QFileInfo(UploadRegistryService::path()).dir().entryList({"*unreadable*"});
    EXPECT_EQ(aside.size(), 1) << "the unreadable registry is kept, not silently overwritten";

    // One entry that does not read leaves the others readable.
    ASSERT_TRUE(writeBytes(UploadRegistryService::path(), R"({"bad":{"files":[1]},"good":{"reportId":3}})"));
    // The list item 1 is not an object, so this entry fails to read and counts as absent.
    EXPECT_FALSE(run(UploadRegistryService::get("bad")).has_value());
    EXPECT_EQ(run(UploadRegistryService::get("good"))->reportId, 3);
}

TEST_F(UploadStores, LogBytesMatchGolden)
{
    // The time is passed in as text, which keeps the bytes the same on each run. The slash in the
    // title stays, as the title is content and takes no part in the file name.
    UploadLogService::write("p/1 x", "Floods / day 2", {"clip.mov could not be found and was skipped.",
                                                        "photo.png is over 5 MB and was skipped."},
                            "Net Saver", "2026-03-05T10:20:30.123");
    UploadLogService::append("p/1 x", "Upload failed: Drive session expired. Please reconnect Google Drive.");
    // The slash and the space each become "_", so "p/1 x" gives p_1_x.log.
    EXPECT_EQ(QFileInfo(UploadLogService::path("p/1 x")).fileName(), "p_1_x.log");
    EXPECT_EQ(UploadLogService::read("p/1 x").toUtf8(), uploadFixture("upload_log.txt"));
    EXPECT_TRUE(UploadLogService::has("p/1 x"));
}

TEST_F(UploadStores, LogEdgeCases)
{
    // With no issues a closing sentence takes the place of the list, and the empty fourth argument
    // leaves no line behind: a blank line follows "When".
    UploadLogService::write("p2", "T", {}, "", "now");
    EXPECT_EQ(UploadLogService::read("p2"),
              "Upload log\nProject: T\nWhen: now\n\n" + QString(40, '-') + "\nCompleted with no issues.\n");

    EXPECT_FALSE(UploadLogService::has("p3"));
    // Reading a log that does not exist gives empty text, not a failure.
    EXPECT_EQ(UploadLogService::read("p3"), "");
    // Appending without an earlier write creates the file with just the bulleted line and no
    // header.
    UploadLogService::append("p3", "Upload failed: x");
    EXPECT_EQ(UploadLogService::read("p3"), "\u2022 Upload failed: x\n");

    // Characters outside the safe set, one "_" per UTF-16 unit: the name never leaves
    // the folder.
    EXPECT_EQ(UploadLogService::safeId("../a\\b"), "___a_b");
    // The four bytes are one character outside the basic plane, which QString holds as two UTF-16
    // units, hence two underscores between x and y.
    EXPECT_EQ(UploadLogService::safeId(QString::fromUtf8("x\xF0\x9F\x8E\xA5y")), "x__y");
}

} // namespace
