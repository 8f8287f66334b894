// Backup packages: export and import round trips, the older single-project form, a
// package written by an independent program, and hostile packages that must create
// nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <zlib.h>

#include <atomic>
#include <memory>
#include <set>
#include <stdexcept>

#include "app/models/project_model.h"
#include "app/utils/app_dirs.h"
#include "app/models/global_logo_state.h"
#include "app/screens/user_panel/user_panel_actions.h"
#include "app/services/project_export_service.h"
#include "app/services/project_service.h"
#include "app/services/settings_service.h"
#include "app/utils/atomic_json_file.h"
#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"
#include "support/test_files.h"
#include "support/test_paths.h"

namespace {

using Json = nlohmann::ordered_json;
using testsupport::readFile;
using testsupport::run;
using testsupport::writeFile;

// A stored-project document with one step and the given L-band files.
Json projectDocument(const std::string& id, const std::string& name, const std::vector<QString>& lbandFiles)
{
    // Starting from an explicit array keeps "lbandItems" a JSON list when no files are given; a
    // default Json would stay null and be written as null instead of [].
    Json lband = Json::array();
    for (size_t i = 0; i < lbandFiles.size(); ++i)
        lband.push_back({{"id", "l" + std::to_string(i)}, {"filePath", lbandFiles[i].toStdString()},
                         {"name", "Band " + std::to_string(i)}, {"type", "lband"}});
    // The second step input of the foreign-path test is appended to this "input" list, so Headline
    // is always input 0. Json::array is spelled out so that the nested braces make a list holding
    // one object.
    Json source = {{"id", "t1"}, {"name", "Template t1"}, {"base_url", "http://127.0.0.1:1"},
                   {"json", {{"width", 1280}, {"height", 720}, {"input", Json::array({{{"type", "textinput"}, {"name", "Headline"}}})}}}};
    // An L-band item's place in the list is what ties it to a carried file: item 0 belongs to the
    // role "lband_0", item 1 to "lband_1". The ticker path is set in each document built here and
    // no test carries a file for it, so an import has at least this path to drop.
    return Json{{"id", id}, {"name", name}, {"createdAt", "2024-03-05T10:00:00.000"},
                {"modifiedAt", "2024-03-05T11:00:00.000"}, {"steps", Json::array({{{"templateSource", source}}})},
                {"scrollImagePath", "/elsewhere/ticker.png"}, {"lbandItems", lband}};
}

// PNG is lossless, so a different size or colour gives different bytes. The tests rely on that to
// tell files apart by comparing content.
QByteArray pngBytes(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device that is open for writing; the buffer then fills bytes directly.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The test's own package writer, apart from the service: gzip through zlib, the XOR
// with the default key, the magic in front.
QByteArray writeTestPackage(const QByteArray& text, const QByteArray& magic = "TWKKPRO1")
{
    // Zeroing the struct leaves the allocator fields null, which tells zlib to use its own
    // allocation functions.
    z_stream stream{};
    // Window bits of 15 give the largest window, and the added 16 asks zlib for a gzip header and
    // trailer instead of its own wrapper.
    deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound must come after deflateInit2, because the limit depends on the chosen settings.
    // A buffer of that size lets the single Z_FINISH call below complete without a loop.
    QByteArray gz(int(deflateBound(&stream, uLong(text.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(gz.data());
    stream.avail_out = uInt(gz.size());
    deflate(&stream, Z_FINISH);
    // The bound is usually larger than the result, so the uninitialised tail has to be cut off
    // before the XOR and the append.
    gz.truncate(int(stream.total_out));
    deflateEnd(&stream);
    // The key repeats over the compressed bytes, byte i taking key byte i modulo the key length.
    // XOR undoes itself, so a reader applies the same step before inflating. The magic is put in
    // front afterwards and stays readable.
    const QByteArray key = ProjectExportService::defaultKey();
    for (qsizetype i = 0; i < gz.size(); ++i)
        gz[i] = char(gz[i] ^ key[i % key.size()]);
    return magic + gz;
}

// Well-formed packages go through this overload. Tests that need broken or extremely nested text
// call the byte overload directly, since such text can't or shouldn't be built as a Json value.
QByteArray writeTestPackage(const Json& package) { return writeTestPackage(QByteArray::fromStdString(package.dump())); }

Json carried(const std::string& name, const QByteArray& bytes)
{
    // This is the shape of one entry under "files": the map key is the role, "name" is the file
    // name from the writing machine, and the content travels as Base64 text.
    return Json{{"name", name}, {"data", bytes.toBase64().toStdString()}};
}

// Every file and folder under the data root.
std::set<QString> everythingUnder(const QString& root)
{
    std::set<QString> paths;
    // Hidden and system entries are listed too, so a leftover temporary file whose name begins
    // with a dot would also show up as a difference.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.insert(it.next());
    return paths;
}

// Turns an exception into its message so that a test can compare the exact text the user would
// read. An action that succeeds gives a marker text, which makes the comparison fail with a clear
// reason.
QString failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

// Gives each test its own home folder and an empty logo state, with shortcuts for writing media,
// writing a package and importing it. The home is a member, so it exists before SetUp runs and is
// removed only after TearDown has finished.
class ProjectPackages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service is static and outlives a single test, so its state is reset before
        // projectsDir() is asked for this test's store.
        ProjectService::resetForTesting();
        // The logo's one load per process runs now, not inside the first import.
        run(GlobalLogoState::init());
        // The logo state is one object for the whole process. Clearing it after init() means a
        // test starts without a logo, whatever was loaded or left by the test before.
        GlobalLogoState::instance().resetInMemory();
        store = run(ProjectService::projectsDir());
        media = home.path("media");
    }
    void TearDown() override
    {
        GlobalLogoState::instance().resetInMemory();
        // Queued JSON writes may still be running when a test body ends. Waiting for them here,
        // for at most 30 seconds, keeps them from writing into a home folder that is about to be
        // deleted.
        testsupport::waitUntil([] { return AtomicJsonFile::pendingChains() == 0; }, 30000);
    }

    QString mediaFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = media + QLatin1Char('/') + name;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // can't be used in a function that returns a path.
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    QString packageFile(const QByteArray& bytes) const
    {
        // The path is the same on each call, so a new package replaces the one before it within a
        // test.
        const QString path = home.path("incoming/package.ntd");
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // Keeps only the projects. A test that also checks the dropped paths calls importProjects
    // itself.
    std::vector<ProjectModel> importPackage(const QString& path) { return run(ProjectExportService::importProjects(path)).projects; }
    QString folderOf(const ProjectModel& p) const { return store + QLatin1Char('/') + p.id; }

    testsupport::IsolatedHome home;
    QString store;
    QString media;
};

// Equal documents once the fields an import changes are set aside.
Json withoutImportedFields(Json doc)
{
    // The ticker picture was not carried: an import drops what the package does not hold.
    for (const char* key : {"id", "name", "modifiedAt", "scrollImagePath", "scrollImagePosition"})
        doc.erase(key);
    // An import points each carried L-band item at its copy in the new project's folder, so these
    // paths differ by design; the tests check them separately. The document is passed by value, so
    // the caller's copy keeps its fields.
    for (Json& item : doc["lbandItems"])
        item.erase("filePath");
    return doc;
}

TEST_F(ProjectPackages, ThreeProjectsRoundTripIntoNewProjectsWithTheirFiles)
{
    const QByteArray logoBytes = pngBytes(40, 20, qRgb(200, 0, 0));
    const QByteArray thumbBytes = pngBytes(8, 4, qRgb(200, 0, 0));
    GlobalLogoState::instance().logoPath = mediaFile(QStringLiteral("station.png"), logoBytes);
    GlobalLogoState::instance().logoThumbnailPath = mediaFile(QStringLiteral("station_thumb.png"), thumbBytes);
    // The name is the only link from a copy back to its original, because an import gives each
    // project a new id.
    std::map<QString, ProjectModel> originals; // by name
    std::map<QString, QByteArray> lbandBytes;  // by file name
    for (int p = 0; p < 3; ++p) {
        std::vector<QString> files;
        for (int i = 0; i < 2; ++i) {
            const QString name = QStringLiteral("band_%1_%2.png").arg(p).arg(i);
            // Width follows the project and height the item, so project 2, item 1 is 32 by 6. A
            // file that ended up in the wrong project or under the wrong item would fail the byte
            // comparison.
            lbandBytes[name] = pngBytes(30 + p, 5 + i, qRgb(0, 50 * p, 100));
            files.push_back(mediaFile(name, lbandBytes[name]));
        }
        const std::string id = std::to_string(1700000000000LL + p);
        const ProjectModel project = ProjectModel::fromJson(projectDocument(id, "Story " + std::to_string(p), files));
        run(ProjectService::saveProject(project));
        originals.emplace(project.name, project);
    }

    const QString package = run(ProjectExportService::exportAllProjects());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("/exports/tke_backup__\\d{13}\\.ntd$")).match(package).hasMatch()) << package.toStdString();
    const QString stationLogoBefore = *GlobalLogoState::instance().logoPath;
    // The spy is attached after the logo has been set up and the export has run, so it counts only
    // what the import announces.
    QSignalSpy logoChanges(&GlobalLogoState::instance(), &GlobalLogoState::changed);

    const std::vector<ProjectModel> imported = importPackage(package);
    ASSERT_EQ(imported.size(), 3u);
    std::set<QString> ids;
    for (const ProjectModel& copy : imported) {
        SCOPED_TRACE(copy.name.toStdString());
        ids.insert(copy.id);
        // This has to be fatal: the next line cuts 11 characters, the length of " (Imported)", and
        // at() throws if what remains is not an original's name.
        ASSERT_TRUE(copy.name.endsWith(QStringLiteral(" (Imported)")));
        const ProjectModel& original = originals.at(copy.name.chopped(11));
        EXPECT_NE(copy.id, original.id);
        EXPECT_EQ(withoutImportedFields(copy.toJson()), withoutImportedFields(original.toJson()));
        ASSERT_EQ(copy.lbandItems.size(), 2u);
        for (const LBandItem& item : copy.lbandItems) {
            EXPECT_EQ(QFileInfo(item.filePath).absolutePath(), folderOf(copy));
            // Stored names are the role, an underscore and the carried name. For
            // "lband_0_band_1_0.png" the last three parts between underscores are "band_1_0.png",
            // which is the key in lbandBytes.
            EXPECT_EQ(readFile(item.filePath), lbandBytes.at(item.filePath.section(QLatin1Char('_'), -3)));
        }
        // The logo and its thumbnail are carried with each project under the roles "logo" and
        // "logo_thumb", so each copy has both files in its own folder even though the station logo
        // is left alone.
        EXPECT_EQ(readFile(folderOf(copy) + QStringLiteral("/logo_station.png")), logoBytes);
        EXPECT_EQ(readFile(folderOf(copy) + QStringLiteral("/logo_thumb_station_thumb.png")), thumbBytes);
        // The returned model has to match what was stored, so the path changes must be made before
        // the project is saved.
        EXPECT_EQ(run(ProjectService::loadProject(copy.id))->toJson(), copy.toJson());
    }
    EXPECT_EQ(ids.size(), 3u);
    // A machine with a station logo keeps it.
    EXPECT_EQ(GlobalLogoState::instance().logoPath, stationLogoBefore);
    EXPECT_EQ(logoChanges.count(), 0);
    // The exported projects are untouched, and a second import is a second set of copies.
    for (const auto& [name, original] : originals)
        EXPECT_EQ(run(ProjectService::loadProject(original.id))->toJson(), original.toJson());
    EXPECT_EQ(importPackage(package).size(), 3u);
    // Three originals plus two imports of three copies each make nine.
    EXPECT_EQ(run(ProjectService::listProjectIds()).size(), 9u);
}

TEST_F(ProjectPackages, OlderSingleProjectFormImports)
{
    const QByteArray band = pngBytes(12, 3, qRgb(9, 9, 9));
    // Here "project" and "files" sit at the top level, where the newer form has a "projects" list
    // whose entries each hold that pair.
    const Json package = {{"version", 1},
                          {"project", projectDocument("1600000000000", "Old Form", {QStringLiteral("/gone/band.png")})},
                          {"files", {{"lband_0", carried("band.png", band)}}}};
    const std::vector<ProjectModel> imported = importPackage(packageFile(writeTestPackage(package)));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0].name, QStringLiteral("Old Form (Imported)"));
    // The path in the document, "/gone/band.png", is replaced because the package carries the role
    // "lband_0" for item 0. The new file name comes from the role and the carried name.
    EXPECT_EQ(imported[0].lbandItems[0].filePath, folderOf(imported[0]) + QStringLiteral("/lband_0_band.png"));
    EXPECT_EQ(readFile(imported[0].lbandItems[0].filePath), band);
}

// golden_package.ntd was written once by make_golden_package.py (its command is in the
// script): a picture logo, L-band 0 carried, L-band 1 not, and "lband_5" that no item has.
TEST_F(ProjectPackages, PackageOfAnIndependentWriterImports)
{
    const QString golden = QString::fromStdString((testsupport::sourceDir() / "tests/app/packages/golden_package.ntd").string());
    QSignalSpy logoChanges(&GlobalLogoState::instance(), &GlobalLogoState::changed);
    const std::vector<ProjectModel> imported = importPackage(golden);
    ASSERT_EQ(imported.size(), 1u);
    const ProjectModel& p = imported[0];
    EXPECT_EQ(p.name, QStringLiteral("Golden Night (Imported)"));
    // L-band 1 and the ticker picture name the old machine's files, which the package
    // does not carry: dropped.
    ASSERT_EQ(p.lbandItems.size(), 1u);
    EXPECT_EQ(p.lbandItems[0].filePath, folderOf(p) + QStringLiteral("/lband_0_banner.png"));
    EXPECT_EQ(QImage(p.lbandItems[0].filePath).size(), QSize(8, 1));
    EXPECT_FALSE(p.scrollImagePath.has_value());
    // A carried file is written to the project folder even when no item refers to it.
    EXPECT_EQ(readFile(folderOf(p) + QStringLiteral("/lband_5_extra.bin")), QByteArray("not referenced by any item"));

    // This machine had no station logo: it takes the carried picture, stored and announced.
    GlobalLogoState& logo = GlobalLogoState::instance();
    ASSERT_TRUE(logo.logoPath.has_value());
    EXPECT_TRUE(logo.logoPath->startsWith(AppDirs::files() + QLatin1Char('/')));
    EXPECT_EQ(QImage(*logo.logoPath).size(), QSize(4, 2));
    // The carried picture is 4 by 2, so the ratio is 4 / 2 = 2.0.
    EXPECT_DOUBLE_EQ(logo.logoAspectRatio, 2.0);
    EXPECT_EQ(logoChanges.count(), 1);
    const QString adopted = *logo.logoPath;
    // Clearing the memory and loading again proves that the adopted path was stored, not just held
    // in the singleton.
    logo.resetInMemory();
    run(logo.load());
    EXPECT_EQ(logo.logoPath, adopted);
}

// A crafted backup names files of this machine outside the package in every place a
// project keeps a path (another user's files, a system file, the writing machine's
// drive, a "file:" address): the import keeps none of that path text, says what it left
// out, and neither a backup of everything nor an export of the project writes it again.
TEST_F(ProjectPackages, ForeignPathsOfABackupAreDroppedReportedAndNeverWrittenAgain)
{
    // The file really exists, so an import or export that followed the path could read it. Its
    // Base64 text is searched for later to show that its content was not picked up either.
    const QByteArray secret = pngBytes(21, 7, qRgb(1, 2, 3));
    const QString foreign = mediaFile(QStringLiteral("other_user/secret.png"), secret);
    const QString music = mediaFile(QStringLiteral("other_user/music.mp3"), "ID3 music");
    const QString frame = mediaFile(QStringLiteral("other_user/frame.mp4"), "frame video");
    const QByteArray band = pngBytes(12, 3, qRgb(9, 9, 9));
    // Only item 0 has a carried file. Items 1 and 2 name the same outside file twice, and both
    // should be removed and counted.
    Json doc = projectDocument("1600000000001", "Crafted", {QStringLiteral("/gone/band.png"), foreign, foreign});
    doc["exclusiveImagePath"] = foreign.toStdString();
    doc["scrollImagePath"] = "/etc/hostname";
    doc["liveFrame"] = true;
    doc["frameExportPath"] = frame.toStdString();
    doc["frameStudioJson"] = {{"boxes", Json::array({{{"type", "video"}, {"path", frame.toStdString()},
                                                      {"clips", Json::array({foreign.toStdString(), "~/clip.mp4"})}}})},
                              {"browserUrl", "file://" + foreign.toStdString()}};
    // A picture's Base64 may begin with "/" (a JPEG's with "/9j/"): it is no path.
    const QByteArray jpegStart("\xff\xd8\xff\xe0", 4);
    Json& step = doc["steps"][0];
    step["bgMusicPath"] = music.toStdString();
    step["voiceOverPath"] = "C:\\Users\\ana\\voice.m4a";
    step["templateSource"]["json"]["path"] = "/uploads/gfx/frame.png"; // the server's, joined to its address
    // This becomes input 1, which the key "1" in inputStates below refers to.
    step["templateSource"]["json"]["input"].push_back({{"type", "video"}, {"name", "Clip"}});
    step["inputStates"] = {{"1", {{"videoFiles", Json::array({{{"id", "v1"}, {"filePath", foreign.toStdString()}, {"name", "secret.png"},
                                                               {"isImage", true}, {"thumbnail", jpegStart.toBase64().toStdString()}}})}}}};
    step["stickers"] = Json::array({{{"id", "s1"}, {"type", "image"}, {"imagePath", "\\\\server\\share\\sticker.png"}}});
    const Json package = {{"version", 1}, {"projects", {{{"project", doc}, {"files", {{"lband_0", carried("band.png", band)}}}}}}};

    const ProjectImport result = run(ProjectExportService::importProjects(packageFile(writeTestPackage(package))));
    ASSERT_EQ(result.projects.size(), 1u);
    const ProjectModel& p = result.projects[0];
    ASSERT_EQ(p.lbandItems.size(), 1u);
    EXPECT_EQ(p.lbandItems[0].filePath, folderOf(p) + QStringLiteral("/lband_0_band.png"));
    EXPECT_FALSE(p.scrollImagePath || p.exclusiveImagePath || p.frameExportPath);
    EXPECT_FALSE(p.steps[0].bgMusicPath || p.steps[0].voiceOverPath);
    ASSERT_EQ(p.steps[0].inputs().size(), 2u);
    ASSERT_EQ(p.steps[0].inputs()[1].videoFiles.size(), 1u);
    // The video entry itself stays with an empty path, unlike an L-band item, which is removed as
    // a whole when its file is missing.
    EXPECT_TRUE(p.steps[0].inputs()[1].videoFiles[0].path.isEmpty());
    EXPECT_EQ(p.steps[0].inputs()[1].videoFiles[0].thumbnail, jpegStart);
    EXPECT_EQ(run(ProjectService::loadProject(p.id))->toJson(), p.toJson());
    // Each occurrence counts, even of the same file: two L-band items, the exclusive, ticker and
    // frame export paths, the box path, its two clips, the browser address, the music, the
    // voice-over, the video file and the sticker make 13. "/gone/band.png" is not among them
    // because a carried file replaced it.
    EXPECT_EQ(result.droppedPaths.size(), 13) << result.droppedPaths.join(QLatin1Char('\n')).toStdString();

    // No trace of a foreign path in what is stored, in a backup of everything, nor in an
    // export of the project; what the package carried, and the server's paths, stay.
    const QByteArray foreignDir = (media + QStringLiteral("/other_user")).toUtf8();
    const auto noForeignText = [&](const QByteArray& text) {
        // The Windows and network paths are searched by one plain word, since JSON text doubles
        // each backslash and the full path would not match as written.
        for (const QByteArray& trace : {foreignDir, QByteArray("/etc/hostname"), QByteArray("/gone/"), QByteArray("Users"),
                                        QByteArray("share"), QByteArray("~/clip"), secret.toBase64()})
            EXPECT_FALSE(text.contains(trace)) << trace.toStdString();
        EXPECT_TRUE(text.contains("/uploads/gfx/frame.png"));
    };
    noForeignText(readFile(folderOf(p) + QStringLiteral("/project.json")));
    // Both ways of exporting are decoded back to plain text first; a search in the compressed and
    // XORed file would find nothing and prove nothing.
    for (const QString& output : {run(ProjectExportService::exportAllProjects()), run(ProjectExportService::exportSingleProject(p))}) {
        SCOPED_TRACE(output.toStdString());
        const QByteArray text =
            QByteArray::fromStdString(ProjectExportService::decodePackage(readFile(output), ProjectExportService::defaultKey()).dump());
        noForeignText(text);
        // The carried picture must still be there, which also shows that the decoded text holds
        // real content and the searches above were not run on an empty document.
        EXPECT_TRUE(text.contains(band.toBase64()));
    }

    // The user reads what was left out under the import's own sentence.
    EXPECT_EQ(UserPanelActions::importedMessage(1, result.droppedPaths),
              "Imported 1 project successfully\nLeft out 13 file paths that led outside the backup: secret.png, frame.mp4, "
              "clip.mp4 and 10 more");
}

// Each case changes one thing about a package and expects one exact message, with the list of
// paths under the data root the same before and after.
TEST_F(ProjectPackages, HostilePackagesAreRefusedWholeAndCreateNothing)
{
    const QString name = ProjectExportService::displayName();
    const QString notValid = QStringLiteral("Not a valid %1 project file").arg(name);
    const QString unsafe = QStringLiteral("This package contains an unsafe file name; nothing was imported.");
    const QString tooLarge = QStringLiteral("This package is too large to import.");
    const QString corrupted = QStringLiteral("Corrupted project file");
    const QByteArray picture = pngBytes(4, 4, qRgb(1, 2, 3));
    // A valid first entry, so a refusal shows that nothing is created before the check ends.
    auto twoEntries = [&](const Json& secondFiles, int version = 1) {
        const Json good = {{"project", projectDocument("1", "Good", {})}, {"files", {{"lband_0", carried("a.png", picture)}}}};
        const Json second = {{"project", projectDocument("2", "Second", {QStringLiteral("/x.png")})}, {"files", secondFiles}};
        return writeTestPackage(Json{{"version", version}, {"projects", Json::array({good, second})}});
    };
    // The second entry needs no files. This package serves as the sound base for the magic,
    // truncation and file cap cases, and is imported successfully at the end.
    const QByteArray valid = twoEntries(Json::object());
    // 20 MiB of one letter: about 20 KiB once compressed.
    const QByteArray bomb = writeTestPackage(
        QByteArray(R"({"version":1,"projects":[{"project":{},"files":{"x":{"name":"a","data":")") + QByteArray(20 << 20, 'A')
        + QByteArray(R"("}}}]})"));
    // Nested 100,000 deep: a package of a few hundred bytes whose parsed document, once
    // copied, ran the pool thread out of stack.
    const QByteArray deep = writeTestPackage(QByteArray(R"({"x":)") + QByteArray(100000, '[') + QByteArray(100000, ']')
                                             + QByteArray(R"(,"projects":[]})"));
    // More than 200,000 bytes of brackets shrink to under 400, so neither the package size nor the
    // inflated size gives the nesting away; the depth itself has to be limited.
    EXPECT_LT(deep.size(), 400);
    // The same nesting in a place the project model reads, rather than under a key that a package
    // does not use.
    const QByteArray deepSteps = writeTestPackage(QByteArray(R"({"version":1,"projects":[{"project":{"steps":)")
                                                  + QByteArray(100000, '[') + QByteArray(100000, ']') + QByteArray("}}]}"));

    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
        const char* bodyCap = nullptr; // package_max_inflated_bytes for this case
        const char* fileCap = nullptr; // package_max_file_bytes for this case
    };
    // The magic is eight bytes, so seven are one too few, and mid(8) puts a wrong magic before an
    // intact body. The NUL name passes its length of 7 because a plain literal would end at the
    // NUL. The 8388608 cap is 8 MiB, well below the 20 MiB the bomb inflates to.
    const std::vector<Case> cases = {
        {"seven bytes", QByteArray("TWKKPRO"), notValid},
        {"wrong magic", QByteArray("TWKKPRO2") + valid.mid(8), notValid},
        {"truncated body", valid.left(valid.size() / 2), corrupted},
        {"newer version", twoEntries(Json::object(), 2), QStringLiteral("This project was created with a newer version of %1. Please update the app.").arg(name)},
        {"climbing name", twoEntries({{"lband_0", carried("../../evil", picture)}}), unsafe},
        {"name with a folder", twoEntries({{"lband_0", carried("a/b", picture)}}), unsafe},
        {"name with a backslash", twoEntries({{"lband_0", carried("a\\b", picture)}}), unsafe},
        {"parent name", twoEntries({{"logo", carried("..", picture)}}), unsafe},
        {"name with NUL", twoEntries({{"lband_0", carried(std::string("a\0b.png", 7), picture)}}), unsafe},
        {"bad Base64", twoEntries({{"lband_0", {{"name", "a.png"}, {"data", "@@not base64@@"}}}}), corrupted},
        {"not JSON", writeTestPackage(QByteArray("{\"version\": 1, \"projects\": [")), corrupted},
        {"project of the wrong shape", writeTestPackage(Json{{"projects", Json::array({{{"project", {{"steps", "none"}}}}})}}), corrupted},
        {"gzip bomb", bomb, tooLarge, "8388608"},
        {"nested 100,000 deep", deep, corrupted},
        {"steps nested 100,000 deep", deepSteps, corrupted},
        {"file over the cap", valid, tooLarge, nullptr, "100"},
    };
    const QString root = AppDirs::files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both caps are written in each round, and a null one clears the setting, so a cap from
        // one case can't decide the result of the next.
        run(SettingsService::write(QString::fromLatin1(ProjectExportService::kMaxBodySetting),
                                   c.bodyCap ? std::optional<QString>(QString::fromLatin1(c.bodyCap)) : std::nullopt));
        run(SettingsService::write(QString::fromLatin1(ProjectExportService::kMaxFileSetting),
                                   c.fileCap ? std::optional<QString>(QString::fromLatin1(c.fileCap)) : std::nullopt));
        // The package and the settings are written before the first listing is taken, so the only
        // changes that listing can reveal are those made by the import.
        const QString path = packageFile(c.bytes);
        const std::set<QString> before = everythingUnder(root);
        EXPECT_EQ(failureOf([&] { importPackage(path); }), c.message);
        EXPECT_EQ(everythingUnder(root), before);
    }
    // The "parent name" case carries a logo and this home has none, so this shows that a refused
    // package doesn't set the station logo either.
    EXPECT_FALSE(GlobalLogoState::instance().logoPath.has_value());
    // The same valid package passes once the caps are back to their defaults.
    run(SettingsService::write(QString::fromLatin1(ProjectExportService::kMaxFileSetting), std::nullopt));
    // Only the file cap had to be cleared just above, because the last case's round already
    // cleared the body cap.
    EXPECT_EQ(importPackage(packageFile(valid)).size(), 2u);
}

// The hyphen in "lband-0" is turned into an underscore in the file name, so both roles would be
// stored as "lband_0_a.png". The later one gets "~2" after its role, and the L-band item still
// points to the file of the exact role "lband_0".
TEST_F(ProjectPackages, RolesThatCleanToOneNameKeepTheirOwnFiles)
{
    const QByteArray first = pngBytes(4, 4, qRgb(1, 1, 1));
    const QByteArray second = pngBytes(5, 5, qRgb(2, 2, 2));
    const Json package = {{"version", 1},
                          {"project", projectDocument("1", "Twins", {QStringLiteral("/gone/a.png")})},
                          {"files", {{"lband_0", carried("a.png", first)}, {"lband-0", carried("a.png", second)}}}};
    const std::vector<ProjectModel> imported = importPackage(packageFile(writeTestPackage(package)));
    ASSERT_EQ(imported.size(), 1u);
    const QString folder = folderOf(imported[0]);
    EXPECT_EQ(imported[0].lbandItems[0].filePath, folder + QStringLiteral("/lband_0_a.png"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/lband_0_a.png")), first);
    EXPECT_EQ(readFile(folder + QStringLiteral("/lband_0~2_a.png")), second);
}

TEST_F(ProjectPackages, CancelledImportLeavesNothing)
{
    // 8 projects, each carrying 256 KiB that does not compress: a package that takes a
    // moment to read on the pool thread.
    QByteArray noise(256 << 10, Qt::Uninitialized);
    // A fixed seed makes the same noise on each run. The unsigned arithmetic wraps around, and the
    // top eight bits of each value become one byte.
    quint32 seed = 7;
    for (char& c : noise)
        c = char((seed = seed * 1664525u + 1013904223u) >> 24);
    Json entries = Json::array();
    for (int i = 0; i < 8; ++i)
        entries.push_back({{"project", projectDocument(std::to_string(i), "P" + std::to_string(i), {QStringLiteral("/x.png")})},
                           {"files", {{"lband_0", carried("band.bin", noise)}}}});
    const QString path = packageFile(writeTestPackage(Json{{"version", 1}, {"projects", entries}}));
    const QString cancelled = QStringLiteral("The import was cancelled; nothing was imported.");

    // Cancelled before it started, and cancelled at the first turn of the event loop
    // once it runs (the dialog's Cancel button sets the same flag).
    for (bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "cancelled before" : "cancelled while running");
        // Each round gets a fresh flag. It is shared because the timer's callback and the import
        // both hold it, so it stays valid whichever of them finishes last.
        auto flag = std::make_shared<std::atomic<bool>>(atStart);
        // A zero timer fires only when the event loop turns, which is while run() waits for the
        // import. In the second round this sets the flag after the import has begun.
        QTimer::singleShot(0, [flag] { flag->store(true); });
        EXPECT_EQ(failureOf([&] { run(ProjectExportService::importProjects(path, flag)); }), cancelled);
        // The ids and the folders are checked separately, since a folder left without a readable
        // project might not be listed as an id.
        EXPECT_TRUE(run(ProjectService::listProjectIds()).empty());
        EXPECT_TRUE(QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
    // Not cancelled, the same package imports whole.
    EXPECT_EQ(importPackage(path).size(), 8u);
}

TEST_F(ProjectPackages, WriteFailurePartWayRemovesThatProjectAndSaysHowManyCameIn)
{
    const QByteArray picture = pngBytes(4, 4, qRgb(1, 2, 3));
    // A name longer than a file name may be: it passes the checks and fails when written.
    const std::string overlong(300, 'n');
    // Only the middle project has the overlong name: P0 is complete before the failure, P1 fails
    // while its file is written, and P2 is not imported. That gives "1 of 3".
    Json entries = Json::array();
    for (int i = 0; i < 3; ++i)
        entries.push_back({{"project", projectDocument(std::to_string(i), "P" + std::to_string(i), {QStringLiteral("/x.png")})},
                           {"files", {{"lband_0", carried(i == 1 ? overlong : "ok.png", picture)}}}});
    const QString path = packageFile(writeTestPackage(Json{{"version", 1}, {"projects", entries}}));

    const QString message = failureOf([&] { importPackage(path); });
    // Only the start is compared, because the reason after the colon comes from the failed write.
    EXPECT_TRUE(message.startsWith(QStringLiteral("1 of 3 projects were imported; the next one failed: "))) << message.toStdString();
    const std::set<QString> ids = run(ProjectService::listProjectIds());
    // Fatal, because the next line dereferences the first id.
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(run(ProjectService::loadProject(*ids.begin()))->name, QStringLiteral("P0 (Imported)"));
    // No half-written folder is left beside it.
    EXPECT_EQ(QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(ProjectPackages, ExportNamesFollowTheProjectNameAndAnEmptyStoreRefuses)
{
    // The fresh home has no projects, and the cases below don't save any: exportSingleProject
    // works from the model it is given.
    EXPECT_EQ(failureOf([] { run(ProjectExportService::exportAllProjects()); }), QStringLiteral("No projects to export"));
    // Spaces become underscores and other punctuation is dropped, so "Mayor's Visit: Day 2" gives
    // "Mayors_Visit_Day_2". When nothing usable is left, as with only punctuation or only
    // Devanagari letters, the name falls back to "project".
    const std::vector<std::pair<std::string, QString>> cases = {
        {"Mayor's Visit: Day 2", QStringLiteral("Mayors_Visit_Day_2__")},
        {"?!..", QStringLiteral("project__")},
        {"\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87", QStringLiteral("project__")},
    };
    for (const auto& [projectName, prefix] : cases) {
        SCOPED_TRACE(projectName);
        const ProjectModel project = ProjectModel::fromJson(projectDocument("42", projectName, {}));
        const QString path = run(ProjectExportService::exportSingleProject(project));
        // The prefixes hold only letters, digits and underscores, so they can go into the pattern
        // without escaping.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("/exports/%1\\d{13}\\.ntd$").arg(prefix)).match(path).hasMatch()) << path.toStdString();
        const Json package = ProjectExportService::decodePackage(readFile(path), ProjectExportService::defaultKey());
        // A single export also uses the "projects" list, here with one entry, and the real name
        // stays in the document even when the file name had to fall back.
        EXPECT_EQ(package["projects"][0]["project"], project.toJson());
    }
}

} // namespace
