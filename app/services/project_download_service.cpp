/*
 * Opens the project behind a report as an editable local one. openReportProject turns the report's
 * JSON file list into a map of safe names to Drive ids and compares it with the manifest of the
 * last complete visit. On a match it answers the stored project; otherwise it fetches the project
 * document, then the media, reusing copies whose id is unchanged. The downloads fill a second map,
 * from Drive names to local paths, which steers how media paths in the parsed model are rewritten.
 * The manifest is written after the project is saved, because a matching manifest lets the next
 * visit skip all of this.
 */
#include "app/services/project_download_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/models/json_read.h"
#include "app/models/project_model.h"
#include "app/services/auth_service.h"
#include "app/services/drive_download_service.h"
#include "app/services/jq_cipher.h"
#include "app/services/project_service.h"
#include "app/services/reseller_config_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"

namespace {
using Json = nlohmann::ordered_json;
using WantedMap = std::map<QString, QString>; // safe name -> Drive id

// One entry of the report's file list. wantedMapOf leaves out entries without a name or an id, and
// the download loop passes over those without an id.
struct ReportFileEntry {
    QString name;
    QString id;
    qint64 size = 0;
};

QString reportText(const Json& map, const char* key) { return jsonread::textForm(jsonread::find(map, key)); }

// Takes a number or its text form, so 42 and "42" both give 42. A missing key, text that does not
// parse and any other JSON type give 0, which callers cannot tell from a real 0.
qint64 reportNumber(const Json& map, const char* key)
{
    const auto it = map.find(key);
    if (it == map.end())
        return 0;
    if (it->is_number())
        return it->get<qint64>();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>()).toLongLong();
    return 0;
}

// A missing or malformed list gives no files, which openReportProject later refuses because no
// project document is found. List elements that are not objects are skipped.
std::vector<ReportFileEntry> reportFilesOf(const Json& report)
{
    std::vector<ReportFileEntry> files;
    const auto list = report.find("files");
    if (list == report.end() || !list->is_array())
        return files;
    for (const Json& entry : *list)
        if (entry.is_object())
            files.push_back({reportText(entry, "name"), reportText(entry, "id"), reportNumber(entry, "size")});
    return files;
}

// Keys are cleaned exactly like the names on disk. That lets the result be compared with the
// manifest as a whole, and lets pruneStaleReportFiles look up directory entries in it directly.
WantedMap wantedMapOf(const std::vector<ReportFileEntry>& files)
{
    WantedMap wanted;
    for (const ReportFileEntry& f : files)
        if (!f.name.isEmpty() && !f.id.isEmpty())
            wanted[ProjectDownloadService::safeName(f.name)] = f.id; // a later entry wins
    return wanted;
}

// The whole name must match, ignoring case: "Project.JQ" counts, "my project.jq" does not and is
// fetched as media.
bool isProjectDocumentName(const QString& name)
{
    const QString lower = name.toLower();
    return lower == QLatin1String("project.jq") || lower == QLatin1String("project.json");
}

// An empty answer means that nothing may be reused. A missing manifest, a link in its place and a
// document that is not an object all lead there. Values that are not strings are kept as their
// JSON text, so an id stored as 12 compares as "12".
QCoro::Task<WantedMap> readReportManifest(QString folder)
{
    WantedMap manifest;
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(ProjectDownloadService::kManifestName);
    if (!QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        co_return manifest;
    const Json doc = co_await AtomicJsonFile::read(path, AtomicJsonFile::Shape::Object);
    if (doc.is_object())
        for (const auto& [key, value] : doc.items())
            manifest[QString::fromStdString(key)] = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                                                      : QString::fromStdString(value.dump());
    co_return manifest;
}

// Removes the report folder; a symbolic link in its place loses only the link.
void emptyReportFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink())
        QFile::remove(folder);
    else if (info.exists())
        QDir(folder).removeRecursively(); // does not follow links inside the folder
}

// A path is inside the folder when its cleaned absolute form starts with the folder's.
bool liesInsideReportFolder(const QString& path, const QString& folder)
{
    // Cleaning folds ".." away first, so "<folder>/../x.mp4" counts as outside. The slash added to
    // the folder keeps a sibling out: "/d/News_42" must not match "/d/News_421/x.mp4".
    const QString clean = QDir::cleanPath(path);
    return QDir::isAbsolutePath(clean) && clean.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'));
}

// The local path of a Drive file: a direct child of the report folder, never a link.
QString localReportPath(const QString& folder, const QString& safe)
{
    const QString path = folder + QLatin1Char('/') + safe;
    const QFileInfo target(path);
    // Both sides are resolved through links, which needs a folder that exists; openReportProject
    // creates it before the first fetch.
    if (QFileInfo(target.absolutePath()).canonicalFilePath() != QFileInfo(folder).canonicalFilePath())
        throw std::runtime_error("A file of the report would land outside its folder.");
    if (target.isSymLink())
        QFile::remove(path); // planted links are replaced by the real download
    return path;
}

void reportProgress(const ProjectDownloadService::Progress& progress, int done, int total, double fraction, const QString& label)
{
    if (progress)
        progress(done, total, fraction, label);
}

// What every fetch of one opening shares. fetchReportFile keeps a reference to it across its
// waits, so it has to outlive those tasks; openReportProject holds it in its own frame until the
// last one is done.
struct ReportRun {
    QString token;
    QString folder;
    bool force = false;
    WantedMap manifest;
    int total = 0;
    ProjectDownloadService::Progress progress;
};

// One file: reused when the manifest holds its current id and a non-empty copy is on
// disk, downloaded otherwise.
QCoro::Task<QString> fetchReportFile(const ReportRun& run, ReportFileEntry file, int done, QString label)
{
    const QString safe = ProjectDownloadService::safeName(file.name);
    const QString local = localReportPath(run.folder, safe);
    const auto known = run.manifest.find(safe);
    // Examined only after localReportPath has removed a link at this path, so a former link fails
    // the isFile test below and is downloaded.
    const QFileInfo copy(local);
    if (!run.force && known != run.manifest.end() && known->second == file.id && copy.isFile() && copy.size() > 0) {
        reportProgress(run.progress, done, run.total, 1.0, label);
        co_return local;
    }
    DriveDownloadService::Progress onFraction = [progress = run.progress, done, total = run.total, label](double f) {
        reportProgress(progress, done, total, f, label);
    };
    auto download = DriveDownloadService::downloadToTemp(run.token, file.size, file.id, safe, onFraction, run.folder);
    const QString written = co_await download;
    // Relinking and the later reuse check both count on the file being at `local`, so a download
    // that ended anywhere else must not pass as a success.
    if (QFileInfo(written).canonicalFilePath() != QFileInfo(local).canonicalFilePath())
        throw std::runtime_error("A file of the report was written outside its folder.");
    co_return local;
}

// The extension of the Drive name, not the content, decides whether the bytes are unscrambled
// first. A file that cannot be opened, JSON that readJson refuses and a document that is not an
// object all throw, so the caller always gets an object.
Json readProjectDocument(const QString& path, const QString& driveName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("The project document could not be read: " + file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    QString text;
    if (driveName.endsWith(QLatin1String(".jq"), Qt::CaseInsensitive))
        text = JqCipher::decryptJson(bytes, AuthService::instance().roles().uploadAgencyKey(),
                                     ResellerConfigService::instance().jqSecret());
    else
        text = QString::fromUtf8(bytes);
    JsonReadFailure failure;
    std::optional<Json> read = readJson(text.toUtf8(), kJsonFileCap, &failure);
    if (!read) {
        qWarning().noquote() << "[ProjectDownload] project document unreadable:" << failure.reason << failure.detail;
        throw std::runtime_error(jsonFailureSentence(QStringLiteral("The project document"), failure).toStdString());
    }
    Json doc = std::move(*read);
    if (!doc.is_object())
        throw std::runtime_error("The project document is not a project.");
    return doc;
}

// Deletes files the report no longer lists; subfolders are not touched. The project document
// survives because it is in `wanted` too, and the prefix test spares the manifest and any file
// whose name starts like it.
void pruneStaleReportFiles(const QString& folder, const WantedMap& wanted)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name.startsWith(QLatin1String(".jq_download_manifest")) || wanted.count(name))
            continue;
        QFile::remove(entry.filePath()); // a failure is ignored
    }
}

// Every media path: a Drive name of the report becomes its local copy; any other path
// outside the report folder becomes that folder plus its safe last name.
void relinkReportMedia(ProjectModel& project, const std::map<QString, QString>& relink, const QString& folder)
{
    // The lookup comes first because its keys are the report's names as they stand, not cleaned
    // ones. With "clip 1.mp4" in the map, that path becomes its local copy. "/home/me/old.mp4",
    // not in the map, becomes "<folder>/old.mp4", and a path already inside the folder stays.
    auto fix = [&](QString& path) {
        if (path.isEmpty())
            return;
        if (const auto it = relink.find(path); it != relink.end())
            path = it->second;
        else if (!liesInsideReportFolder(path, folder))
            path = folder + QLatin1Char('/') + ProjectDownloadService::safeName(path);
    };
    auto fixOptional = [&](std::optional<QString>& path) {
        if (path)
            fix(*path);
    };
    for (StepData& step : project.steps) {
        for (TemplateInput& box : step.inputs())
            for (VideoFileItem& item : box.videoFiles)
                fix(item.path);
        for (StickerItem& sticker : step.stickers)
            if (sticker.type == QLatin1String("image"))
                fixOptional(sticker.imagePath);
        fixOptional(step.bgMusicPath);
        fixOptional(step.voiceOverPath);
    }
    for (LBandItem& item : project.lbandItems)
        fix(item.filePath);
    fixOptional(project.scrollImagePath);
}
} // namespace

// Report 42 gives "agencydl_42" each time, so opening it again finds and saves the same local
// project instead of adding another one.
QString ProjectDownloadService::localProjectId(qint64 reportId)
{
    return QStringLiteral("agencydl_") + QString::number(reportId);
}

// Cutting comes before replacing, since the separators themselves would turn into "_". For
// example, "media\été 1.mp4" is cut to "été 1.mp4" and becomes "_t_ 1.mp4". Without a separator,
// cut is -1 and the whole name is kept. The result can be the same for different names.
QString ProjectDownloadService::safeName(const QString& name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString safe = name.mid(cut + 1);
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '.'
                          || u == '_' || u == '-';
        if (!kept)
            c = QLatin1Char('_');
    }
    while (safe.startsWith(QLatin1Char(' ')))
        safe.remove(0, 1);
    while (safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("file");
    return safe;
}

// Title "Desk: Evening" and id 42 give "<download folder>/News Video Projects/Desk_ Evening_42".
// The id keeps reports with equal titles apart. Backslashes are turned into slashes in the whole
// path, the download folder included, as the prefix test in liesInsideReportFolder works with "/".
QString ProjectDownloadService::reportFolder(const QString& downloadFolder, const QString& title, qint64 reportId)
{
    QString folder = downloadFolder + QStringLiteral("/News Video Projects/") + safeName(title) + QLatin1Char('_')
                     + QString::number(reportId);
    return folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QCoro::Task<ProjectModel> ProjectDownloadService::openReportProject(QString accessToken, QString downloadFolder, bool force,
                                                                     CancelTest cancel, Progress progress, nlohmann::ordered_json report)
{
    const qint64 reportId = reportNumber(report, "id");
    const QString localId = localProjectId(reportId);
    const std::vector<ReportFileEntry> files = reportFilesOf(report);
    const WantedMap wanted = wantedMapOf(files);
    const QString title = report.contains("title") && !report["title"].is_null() ? reportText(report, "title") : QStringLiteral("project");
    ReportRun run{accessToken, reportFolder(downloadFolder, title, reportId), force, {}, int(files.size()), progress};
    run.manifest = co_await readReportManifest(run.folder);

    // Two empty maps are equal as well, so a missing manifest must not count as a match. When the
    // stored project is gone, the visit goes on as usual, and unchanged files on disk are still
    // reused.
    if (!force && !run.manifest.empty() && run.manifest == wanted) {
        std::optional<ProjectModel> stored = co_await ProjectService::loadProject(localId);
        if (stored) {
            reportProgress(progress, 1, 1, 1.0, QString());
            co_return *stored;
        }
    }

    // Looked for before the folder is emptied: a report without a usable document fails here and
    // leaves the earlier download in place.
    const auto document = std::find_if(files.begin(), files.end(), [](const ReportFileEntry& f) { return isProjectDocumentName(f.name); });
    if (document == files.end() || document->id.isEmpty())
        throw std::runtime_error("This upload does not contain an editable project.");
    if (force)
        emptyReportFolder(run.folder);
    // Tested after a forced run has removed a link, and before mkpath, which would accept a link
    // to an existing folder and let the downloads land there.
    if (QFileInfo(run.folder).isSymLink())
        throw std::runtime_error("The report folder is a link to another place; choose another download folder.");
    if (!QDir().mkpath(run.folder))
        throw std::runtime_error("The report folder could not be created.");

    reportProgress(progress, 0, run.total, 0.0, QStringLiteral("Project"));
    auto fetchDocument = fetchReportFile(run, *document, 0, QStringLiteral("Project"));
    const QString documentPath = co_await fetchDocument;
    const Json doc = readProjectDocument(documentPath, document->name);

    std::map<QString, QString> relink; // Drive name as in the report -> local path
    int n = 0;
    for (const ReportFileEntry& file : files) {
        // Counts positions in the list, the document and skipped entries included, so that
        // progress stays in step with run.total.
        ++n;
        // Asked between files only. Stopping here comes before pruning, saving and the manifest,
        // so the old manifest still describes the last complete visit, and new files fetched by
        // this run are downloaded again next time.
        if (cancel && cancel())
            throw std::runtime_error("project_download_cancelled");
        if (file.id.isEmpty() || isProjectDocumentName(file.name))
            continue;
        reportProgress(progress, n, run.total, 0.0, file.name);
        auto fetch = fetchReportFile(run, file, n, file.name);
        relink[file.name] = co_await fetch;
    }
    // Runs only once every download has succeeded, so a failed or cancelled visit removes no older
    // file.
    pruneStaleReportFiles(run.folder, wanted);

    ProjectModel project = ProjectModel::fromJson(doc);
    relinkReportMedia(project, relink, run.folder);
    // Replaces whatever id the document brought along; the shortcut above loads the project by
    // this one.
    project.id = localId;
    // A blank title leaves the name that the document itself carries.
    if (const QString trimmed = reportText(report, "title").trimmed(); !trimmed.isEmpty())
        project.name = trimmed;
    co_await ProjectService::saveProject(project);

    // Built from `wanted`, the same map the next visit compares against. Writing it before the
    // save could let that visit take the shortcut to an outdated stored project.
    Json manifest = Json::object();
    for (const auto& [name, id] : wanted)
        manifest[name.toStdString()] = id.toStdString();
    auto writeManifest = AtomicJsonFile::write(run.folder + QLatin1Char('/') + QString::fromLatin1(kManifestName), manifest);
    co_await writeManifest; // a failure to write it only costs a full visit next time
    reportProgress(progress, run.total, run.total, 1.0, QString());
    co_return project;
}
