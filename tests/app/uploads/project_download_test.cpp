// Opening a reporter's project from a report against the fake Drive on 127.0.0.1:
// incremental downloads against the manifest,
// pruning, hostile Drive names and media paths, cancel, the scrambled document, force.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <map>
#include <tuple>

#include "app/models/project_model.h"
#include "app/services/auth_service.h"
#include "app/services/jq_cipher.h"
#include "app/services/project_download_service.h"
#include "app/services/project_service.h"
#include "app/services/reseller_config_service.h"
#include "app/services/settings_service.h"
#include "app/utils/atomic_json_file.h"
#include "support/demo_project.h"
#include "support/event_wait.h"
#include "support/fake_drive.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"

using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;
using Json = nlohmann::ordered_json;

namespace {

using ProgressCall = std::tuple<int, int, double, QString>;

// Given both to the fake Drive and to openReportProject(), so the two ends agree on the token
// during a test.
constexpr const char* kReportDriveToken = "ya29.report-download";

// The fake Drive on 127.0.0.1: files by id, and every download counted.
struct ReportDrive {
    testsupport::FakeDrive server{kReportDriveToken};
    void put(const QString& id, const QByteArray& bytes)
    {
        // The id is passed twice and the name in the report is not passed at all, so a download
        // has to take its local file name from the report record.
        server.addFile(id.toStdString(), id.toStdString(), "", bytes.toStdString());
    }
    // The ids fetched (GET /drive/v3/files/<id>?alt=media), in order.
    std::vector<QString> downloads()
    {
        // Keeps just the content downloads: the path must start with "/drive/v3/files/" and the
        // query must carry alt=media, so other Drive calls do not disturb the counts. The prefix
        // is 16 characters long, hence substr(16) turns "/drive/v3/files/c2" into "c2".
        std::vector<QString> ids;
        for (const testsupport::RecordedRequest& r : server.server().requests())
            if (r.method == "GET" && r.path.rfind("/drive/v3/files/", 0) == 0 && r.param("alt") == "media")
                ids.push_back(QString::fromStdString(r.path.substr(16)));
        return ids;
    }
    // Forgets the recorded requests but keeps the files, so the next opening can be counted alone
    // while the ids still resolve.
    void clear() { server.server().clearRequests(); }
};

// A reporter's project document that names its media by their Drive names, plus one
// absolute path from the reporter's own machine.
Json reporterDocument()
{
    const Json source = testsupport::demoTemplateSource(1, QStringLiteral("gfx.png"));
    // Media is put into inputs 0 and 2 and into the background music, so the rewriting of paths is
    // checked in three separate places of the document.
    StepData step(source, TemplateModel::fromJson(source), QStringLiteral("9001"));
    step.inputs()[0].videoFiles.push_back(testsupport::demoItem(QStringLiteral("clip.mp4"), 3000, false));
    step.inputs()[2].videoFiles.push_back(testsupport::demoItem(QStringLiteral("/home/reporter/private/badge.png"), 0, true));
    step.bgMusicPath = QStringLiteral("music.m4a");
    const QDateTime t = QDateTime::fromString(QStringLiteral("2026-01-05T09:30:00"), Qt::ISODate);
    std::vector<StepData> steps;
    steps.push_back(std::move(step));
    // Both the id and the name differ from what opening must give: the local project takes its id
    // from the report (57 becomes "agencydl_57") and its name from the report's title.
    ProjectModel project(QStringLiteral("1700000000000"), QStringLiteral("Reporter's name"), t, t, std::move(steps), 45, true);
    return project.toJson();
}

class ReportDownload : public ::testing::Test {
protected:
    // The server has to be running before its base URL goes into the drive_api_base setting, which
    // is what leads the download service to the fake Drive instead of the real one.
    void SetUp() override
    {
        ProjectService::resetForTesting();
        downloadRoot = home.path("downloads");
        ASSERT_TRUE(drive.server.start());
        run(SettingsService::write(QStringLiteral("drive_api_base"), QString::fromStdString(drive.server.baseUrl())));
    }
    // Project saves may still be queued when a test body ends. They are waited for here because
    // the isolated home is destroyed right after TearDown().
    void TearDown() override { testsupport::waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }); }
    // The report record; `documentName` is "project.json" or "project.jq".
    Json report(const std::vector<std::tuple<std::string, std::string, QByteArray>>& media, const std::string& documentName = "project.json")
    {
        QByteArray document = QByteArray::fromStdString(reporterDocument().dump());
        // The key and the secret are read from the services as they stand in this test, so
        // decryption works as long as the opening reads the same values.
        if (documentName == "project.jq")
            document = JqCipher::encryptJson(QString::fromUtf8(document), AuthService::instance().roles().uploadAgencyKey(),
                                             ResellerConfigService::instance().jqSecret());
        // The document always takes index 0 of "files" and the media follow in the order given.
        // Tests rely on this when they edit the record: with a clip and music, files[1] is the
        // clip and files[2] the music.
        drive.put(QStringLiteral("doc1"), document);
        Json files = Json::array({{{"name", documentName}, {"id", "doc1"}, {"size", document.size()}}});
        for (const auto& [name, id, bytes] : media) {
            drive.put(QString::fromStdString(id), bytes);
            files.push_back({{"name", name}, {"id", id}, {"size", bytes.size()}});
        }
        return Json{{"id", 57}, {"title", "Flood in town"}, {"files", files}};
    }
    // Runs one whole opening and returns the saved project. Failures of the service come out of
    // run() as exceptions, which the cancel and missing document tests catch. `progress` is
    // emptied first, so afterwards it holds the calls of this opening alone.
    ProjectModel open(const Json& record, bool force = false, std::function<bool()> cancel = {})
    {
        progress.clear();
        return run(ProjectDownloadService::openReportProject(
            QString::fromLatin1(kReportDriveToken), downloadRoot, force, std::move(cancel),
            [this](int done, int total, double f, const QString& label) { progress.emplace_back(done, total, f, label); }, record));
    }
    QString folder() const { return downloadRoot + QStringLiteral("/News Video Projects/Flood in town_57"); }
    // Hidden files are included because the manifest's name starts with a dot; without
    // QDir::Hidden the comparison would miss it and its backup.
    std::set<QString> filesInFolder() const
    {
        const QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
        return {names.begin(), names.end()};
    }

    // Declared first, so the home exists before the other members are built and is removed after
    // the server has gone.
    testsupport::IsolatedHome home;
    QString downloadRoot;
    ReportDrive drive;
    std::vector<ProgressCall> progress;
};

const QByteArray kClip("clip bytes");
const QByteArray kMusic("music bytes");

TEST_F(ReportDownload, SecondOpeningReusesEverythingAndOnlyChangesAreFetched)
{
    Json record = report({{"clip.mp4", "c1", kClip}, {"music.m4a", "m1", kMusic}});
    const ProjectModel first = open(record);
    EXPECT_EQ(first.id, QStringLiteral("agencydl_57"));
    EXPECT_EQ(first.name, QStringLiteral("Flood in town"));
    EXPECT_EQ(first.steps[0].inputs()[0].videoFiles[0].path, folder() + QStringLiteral("/clip.mp4"));
    EXPECT_EQ(first.steps[0].bgMusicPath, folder() + QStringLiteral("/music.m4a"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/clip.mp4")), kClip);
    // Three fetches: the project document, the clip and the music.
    EXPECT_EQ(drive.downloads().size(), 3u);
    EXPECT_EQ(progress.back(), ProgressCall(3, 3, 1.0, QString()));
    // The returned project must equal the stored one, with the rewritten local paths already in
    // it.
    EXPECT_EQ(run(ProjectService::loadProject(first.id))->toJson(), first.toJson());

    drive.clear();
    const ProjectModel again = open(record);
    EXPECT_TRUE(drive.downloads().empty());
    // When nothing has to be fetched the progress is a single finished call, 1 of 1, rather than
    // one call per file.
    EXPECT_EQ(progress, std::vector<ProgressCall>{ProgressCall(1, 1, 1.0, QString())});
    EXPECT_EQ(again.toJson(), first.toJson());

    // The clip was replaced on Drive under the same name: only it comes again.
    record["files"][1]["id"] = "c2";
    // The record still lists the old size of 10 bytes although 14 are served now, so it is the new
    // id alone that makes the manifest entry outdated.
    drive.put(QStringLiteral("c2"), "new clip bytes");
    open(record);
    EXPECT_EQ(drive.downloads(), std::vector<QString>{QStringLiteral("c2")});
    EXPECT_EQ(readFile(folder() + QStringLiteral("/clip.mp4")), QByteArray("new clip bytes"));

    // The music is no longer listed and a stray file lies in the folder: both go, the manifest stays.
    drive.clear();
    writeFile(folder() + QStringLiteral("/stray.mp4"), "left over");
    // Index 2 is the music. The project document still names it, yet the list of the report
    // decides what stays in the folder.
    record["files"].erase(2);
    open(record);
    EXPECT_TRUE(drive.downloads().empty());
    EXPECT_EQ(filesInFolder(), (std::set<QString>{QStringLiteral(".jq_download_manifest.json"),
                                                  QStringLiteral(".jq_download_manifest.json.bak"),
                                                  QStringLiteral("clip.mp4"), QStringLiteral("project.json")}));
}

TEST_F(ReportDownload, HostileNamesAndForeignPathsStayInsideTheReportFolder)
{
    // ".." has no usable name and becomes "file", while "../../outside.mp4" keeps its last part.
    // The document comes as project.jq, so this test also covers decryption.
    const ProjectModel project = open(report({{"..", "d1", "dots"}, {"../../outside.mp4", "d2", "climb"}, {"clip.mp4", "c1", kClip}}, "project.jq"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/file")), QByteArray("dots"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/outside.mp4")), QByteArray("climb"));
    // The report folder lies two levels below downloadRoot, so "../../outside.mp4" taken literally
    // would land here, and a climb of one level would land in "News Video Projects".
    EXPECT_FALSE(QFileInfo::exists(downloadRoot + QStringLiteral("/outside.mp4")));
    EXPECT_FALSE(QFileInfo::exists(downloadRoot + QStringLiteral("/News Video Projects/outside.mp4")));
    // The scrambled document was read; its path from the reporter's machine now names a
    // file of the report folder (shown as missing), never one of this machine.
    EXPECT_EQ(project.steps[0].inputs()[0].videoFiles[0].path, folder() + QStringLiteral("/clip.mp4"));
    EXPECT_EQ(project.steps[0].inputs()[2].videoFiles[0].path, folder() + QStringLiteral("/badge.png"));
    // A medium the report does not list is still mapped into the report folder, so the path is set
    // even though no such file was downloaded.
    EXPECT_EQ(project.steps[0].bgMusicPath, folder() + QStringLiteral("/music.m4a")); // not in the report
}

TEST_F(ReportDownload, ACancelledOpeningSavesNothingAndTheNextOneCompletes)
{
    const Json record = report({{"clip.mp4", "c1", kClip}, {"music.m4a", "m1", kMusic}});
    int asked = 0;
    try {
        // True is answered to the second question alone. A service that ignored it would be told
        // to go on at the third and reach FAIL().
        open(record, false, [&] { return ++asked == 2; });
        FAIL() << "not cancelled";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "project_download_cancelled");
    }
    // Neither a project nor a manifest may remain, since a manifest written early could make the
    // next opening take missing files as present.
    EXPECT_FALSE(run(ProjectService::loadProject(QStringLiteral("agencydl_57"))).has_value());
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/.jq_download_manifest.json")));
    const ProjectModel project = open(record);
    EXPECT_EQ(project.id, QStringLiteral("agencydl_57"));
    EXPECT_EQ(readFile(folder() + QStringLiteral("/music.m4a")), kMusic);
}

TEST_F(ReportDownload, WithoutAProjectDocumentNothingIsTouched)
{
    drive.put(QStringLiteral("c1"), kClip);
    const Json record = {{"id", 57}, {"title", "Flood in town"}, {"files", Json::array({{{"name", "clip.mp4"}, {"id", "c1"}}})}};
    try {
        open(record);
        FAIL() << "opened";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "This upload does not contain an editable project.");
    }
    // The missing document is noticed from the list of files, before a download starts or a folder
    // is made.
    EXPECT_TRUE(drive.downloads().empty());
    EXPECT_FALSE(QFileInfo::exists(downloadRoot + QStringLiteral("/News Video Projects")));
}

TEST_F(ReportDownload, ForceEmptiesOnlyTheReportFolderNeverThroughALink)
{
    const Json record = report({{"clip.mp4", "c1", kClip}});
    // The report folder is a link to a folder of someone else's files.
    const QString elsewhere = home.path("elsewhere");
    ASSERT_TRUE(writeFile(elsewhere + QStringLiteral("/keep.txt"), "keep"));
    ASSERT_TRUE(QDir().mkpath(downloadRoot + QStringLiteral("/News Video Projects")));
    // The second argument is the link's own path, so the report folder itself points at
    // `elsewhere`. Its parent had to be made first, as a link cannot be created in a missing
    // folder.
    ASSERT_TRUE(QFile::link(elsewhere, folder()));
    open(record, true);
    EXPECT_EQ(readFile(elsewhere + QStringLiteral("/keep.txt")), QByteArray("keep"));
    // A real folder has taken the link's place: the link was removed, not followed and emptied.
    EXPECT_FALSE(QFileInfo(folder()).isSymLink());
    EXPECT_EQ(drive.downloads().size(), 2u);

    drive.clear();
    open(record, true); // force downloads everything again, even with an equal manifest
    EXPECT_EQ(drive.downloads().size(), 2u);
}

TEST(ReportDownloadNames, SafeNamesAndFolders)
{
    // The last part after "/" or "\" is kept, ":" and "?" become "_", and outer spaces are
    // dropped. If that leaves nothing, "." or "..", the name is "file"; "x/.." ends there because
    // its last part is "..".
    const std::vector<std::pair<QString, QString>> names = {
        {QStringLiteral("Fire/Rescue"), QStringLiteral("Rescue")},
        {QStringLiteral("a\\b:c?.mp4"), QStringLiteral("b_c_.mp4")},
        {QStringLiteral("   "), QStringLiteral("file")},
        {QStringLiteral(".."), QStringLiteral("file")},
        {QStringLiteral("."), QStringLiteral("file")},
        {QStringLiteral("x/.."), QStringLiteral("file")},
        {QStringLiteral(" clip one.mp4 "), QStringLiteral("clip one.mp4")},
    };
    for (const auto& [name, safe] : names)
        EXPECT_EQ(ProjectDownloadService::safeName(name), safe) << name.toStdString();
    // The title passes through the same rule before the id is added, so a slash in it cannot
    // create another folder level.
    EXPECT_EQ(ProjectDownloadService::reportFolder(QStringLiteral("/d"), QStringLiteral("Fire/Rescue"), 57),
              QStringLiteral("/d/News Video Projects/Rescue_57"));
    EXPECT_EQ(ProjectDownloadService::localProjectId(57), QStringLiteral("agencydl_57"));
}

} // namespace
