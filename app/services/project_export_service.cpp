/*
 * Packs projects with their logo and L-band files into one scrambled, compressed package, and
 * imports such packages as new projects. Export builds the whole JSON first, then compresses,
 * scrambles and writes it on a worker thread. Import reads and checks the package on a worker,
 * parses every project, and only then writes them one by one: carried files first, then the
 * removal of foreign paths, then the save. A failure keeps the projects already imported, while a
 * cancel noticed between projects removes them. The station logo is shared state in
 * GlobalLogoState: export reads it, import fills it only when none is set.
 */
#include "app/services/project_export_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "app/config/reseller_registry.h"
#include "app/models/project_model.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/models/global_logo_state.h"
#include "app/services/imported_path_filter.h"
#include "app/services/project_package_reader.h"
#include "app/services/project_service.h"
#include "app/services/settings_service.h"
#include "app/utils/gzip_stream.h"

namespace {
using Json = ProjectExportService::Json;
const QString kPackageLogTag = QStringLiteral("ProjectExport");
// Used by both encoders, the one in memory and the one that streams to disk.
constexpr int kPackageDeflateLevel = 6;

// {"name", "data"} of a carried file, or null when no file is there.
Json bundlePackageFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    // Splits at both kinds of separator, so a path in Windows form also gives its last component
    // on other systems. The content is held in memory whole, and base64 makes it about a third
    // larger.
    const QString name = path.split(QRegularExpression(QStringLiteral("[/\\\\]"))).last();
    return Json{{"name", name.toStdString()}, {"data", file.readAll().toBase64().toStdString()}};
}

// Keys are the roles that writeCarriedFiles reads back. An L-band role holds the item's index in
// the project, so a missing file leaves a gap instead of shifting the rest: with item 1 missing,
// items 0 and 2 travel as "lband_0" and "lband_2". The station logo goes into the entry of each
// project.
Json carriedPackageFiles(const ProjectModel& project)
{
    Json files = Json::object();
    const GlobalLogoState& logo = GlobalLogoState::instance();
    if (logo.logoPath)
        if (Json f = bundlePackageFile(*logo.logoPath); !f.is_null())
            files["logo"] = std::move(f);
    if (logo.logoThumbnailPath)
        if (Json f = bundlePackageFile(*logo.logoThumbnailPath); !f.is_null())
            files["logo_thumb"] = std::move(f);
    for (size_t i = 0; i < project.lbandItems.size(); ++i)
        if (Json f = bundlePackageFile(project.lbandItems[i].filePath); !f.is_null())
            files["lband_" + std::to_string(i)] = std::move(f);
    return files;
}

// "<exports>/<prefix><ms>.ntd", one millisecond later while that name is taken.
QString freePackagePath(const QString& dir, const QString& prefix)
{
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    QString path;
    do
        path = dir + QLatin1Char('/') + prefix + QString::number(ms++) + QStringLiteral(".ntd");
    while (QFileInfo::exists(path));
    return path;
}

// Writes magic + scrambled gzip of `text` through a temporary file renamed at the end
// (QSaveFile syncs it first); the error text, empty on success. Runs on a worker thread.
QString writePackageFile(const QString& path, const std::string& text, const QByteArray& key)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Could not write the package: %1").arg(file.errorString());
    // The magic stays unscrambled and is not counted in `offset`, so the first body byte meets the
    // key at position 0, just as in encodePackage.
    bool written = file.write(ProjectExportService::kMagic, 8) == 8;
    qint64 offset = 0;
    try {
        GzipStream::compress(QByteArrayView(text.data(), qsizetype(text.size())), kPackageDeflateLevel,
                             [&](QByteArrayView chunk) {
                                 QByteArray scrambled = chunk.toByteArray();
                                 // The compressed stream arrives in pieces, and the key must run
                                 // on across them. After a first chunk of 1000 bytes the next one
                                 // starts at offset 1000; starting again at 0 would not match a
                                 // body scrambled in one go.
                                 ProjectExportService::xorInPlace(scrambled, key, offset);
                                 offset += scrambled.size();
                                 // After one short write `written` stays false and later chunks
                                 // are no longer written. The commit below is then skipped, and
                                 // QSaveFile drops its temporary file.
                                 written = written && file.write(scrambled) == scrambled.size();
                             });
    } catch (const std::exception& e) {
        file.cancelWriting();
        return QString::fromUtf8(e.what());
    }
    if (!written || !file.commit())
        return QStringLiteral("Could not write the package: %1").arg(file.errorString());
    return {};
}

// The package is turned into text before the first wait, and the worker gets its own copies of
// path, text and key, so nothing on that thread refers to the caller's data. The worker answers
// its error as text, which is raised here.
QCoro::Task<QString> writeProjectsFile(const Json& package, QString prefix)
{
    std::string text = package.dump();
    const QByteArray key = co_await ProjectExportService::packageKey();
    const QString dir = co_await AppDirs::filesSubDir(QStringLiteral("exports"));
    const QString path = freePackagePath(dir, prefix);
    QFuture<QString> writing = QtConcurrent::run([path, text = std::move(text), key] { return writePackageFile(path, text, key); });
    const QString error = co_await writing;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    co_return path;
}

// Unset, unreadable, zero and negative values all give the fallback: " 500 " counts as 500, while
// "0" and "5 MB" do not count. A bad setting therefore cannot turn a size limit into zero.
qint64 positiveNumberSetting(const std::optional<QString>& stored, qint64 fallback)
{
    bool ok = false;
    const qint64 value = stored ? stored->trimmed().toLongLong(&ok) : 0;
    return ok && value > 0 ? value : fallback;
}

// The project documents of the checked entries: all of them are read before the first
// project is created, so a malformed one refuses the package as a whole.
std::vector<ProjectModel> projectsOfEntries(const std::vector<PackageEntry>& entries)
{
    std::vector<ProjectModel> projects;
    projects.reserve(entries.size());
    for (const PackageEntry& entry : entries) {
        try {
            projects.push_back(ProjectModel::fromJson(entry.project));
        } catch (const std::exception& e) {
            // The parser's own message goes to the log only; the user sees the general text about
            // a corrupted package.
            AppLogger::warn(kPackageLogTag, QStringLiteral("package entry refused: %1").arg(QString::fromUtf8(e.what())));
            throw ProjectPackageError(ProjectPackageReader::corruptedMessage());
        }
    }
    return projects;
}

// "lband_2" -> 2; none for any other role.
std::optional<size_t> lbandIndexOfRole(const std::string& role)
{
    // At most nine digits are accepted, so the number cannot overflow. Whether the project has an
    // item at that index is for the caller to check.
    static const QRegularExpression pattern(QStringLiteral("^lband_(\\d{1,9})$"));
    const QRegularExpressionMatch m = pattern.match(QString::fromStdString(role));
    if (!m.hasMatch())
        return std::nullopt;
    return size_t(m.captured(1).toULongLong());
}

// "<role with [A-Za-z0-9_] kept, others as _>_<name>", or "<role>~<n>_<name>" for the
// n-th role that cleans to a name already taken.
QString carriedTargetName(const std::string& role, const QString& name, int n = 1)
{
    // Only the role is cleaned here; the name is appended as it is, which is why childPathInside
    // checks the result. Role "lband-0" with "a.png" gives "lband_0_a.png", and as a second taker
    // "lband_0~2_a.png".
    QString safe = QString::fromStdString(role);
    for (QChar& c : safe) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!kept)
            c = QLatin1Char('_');
    }
    if (n > 1)
        safe += QLatin1Char('~') + QString::number(n);
    return safe + QLatin1Char('_') + name;
}

// The path of `name` in `folder`, refused unless it resolves to a direct child of the
// folder that is not a symbolic link.
QString childPathInside(const QString& folder, const QString& name)
{
    const QString path = folder + QLatin1Char('/') + name;
    const QFileInfo target(path);
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    // An unresolvable path gives an empty string, so without the first test a missing folder and a
    // missing parent would compare as equal. A name such as "x/y.png" is refused here, because the
    // parent of the target is then no longer the folder itself.
    if (resolvedFolder.isEmpty() || QFileInfo(target.absolutePath()).canonicalFilePath() != resolvedFolder
        || target.isSymLink())
        throw std::runtime_error("a carried file would land outside its project's folder");
    return path;
}

void writeCarriedBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(file.errorString().toStdString());
}

// Paths of the logo files inside one imported project's folder. adoptCarriedLogo copies them from
// there, so they must still exist when it runs.
struct CarriedLogo {
    QString logo;
    std::optional<QString> thumb;
};

// Writes the entry's files into the new project's folder and points the project's
// L-band items at them; the logo files written, when the entry carried one.
std::optional<CarriedLogo> writeCarriedFiles(const QString& folder, const PackageEntry& entry, ProjectModel& project)
{
    if (entry.files.empty())
        return std::nullopt;
    if (!QDir().mkpath(folder))
        throw std::runtime_error("the project folder could not be created");
    std::optional<CarriedLogo> logo;
    // Kept apart until the loop ends, because the thumbnail may come before the logo. A thumbnail
    // without a logo is written to the folder but not reported.
    std::optional<QString> thumb;
    std::set<QString> taken;
    for (const PackageCarriedFile& file : entry.files) {
        // Two roles can clean to one name ("lband_0", "lband-0"): the later one gets a
        // "~<n>" after its role ("~" never survives the cleaning), never the same file.
        QString target = carriedTargetName(file.role, file.name);
        for (int n = 2; taken.count(target); ++n)
            target = carriedTargetName(file.role, file.name, n);
        taken.insert(target);
        const QString path = childPathInside(folder, target);
        writeCarriedBytes(path, file.bytes);
        if (file.role == "logo")
            logo = CarriedLogo{path, std::nullopt};
        else if (file.role == "logo_thumb")
            thumb = path;
        else if (const auto index = lbandIndexOfRole(file.role); index && *index < project.lbandItems.size())
            project.lbandItems[*index].filePath = path;
    }
    if (logo)
        logo->thumb = thumb;
    return logo;
}

// An imported project names only the files it carried, which now lie in its own folder
// (see ImportedPathFilter). An L-band item at any other path goes whole; every other such
// path is taken out of the document. Answers what went.
QStringList dropForeignPaths(ProjectModel& project, const QString& folder)
{
    QStringList dropped;
    // Has to run after writeCarriedFiles. Before that, carried items still hold paths from the
    // exporting machine and would be dropped, and removing items would shift the indexes that the
    // roles refer to.
    std::vector<LBandItem> kept;
    for (const LBandItem& item : project.lbandItems) {
        if (item.filePath.isEmpty() || ImportedPathFilter::leadsInto(item.filePath, folder))
            kept.push_back(item);
        else
            dropped << item.filePath;
    }
    project.lbandItems = std::move(kept);
    // The remaining paths are filtered in the JSON form and the model is rebuilt from it, so this
    // function need not know each field that can hold a path.
    Json doc = project.toJson();
    dropped << ImportedPathFilter::dropForeign(doc, folder);
    project = ProjectModel::fromJson(doc);
    return dropped;
}

// Removes the folder of a project whose import failed part-way.
void removeHalfImported(const QString& store, const QString& id)
{
    // What follows deletes recursively, so the id must be valid and the folder a real direct child
    // of the store, not a link.
    if (!ProjectService::isValidId(id))
        return;
    const QString folder = store + QLatin1Char('/') + id;
    const QFileInfo info(folder);
    if (info.exists() && !info.isSymLink() && QFileInfo(info.absolutePath()).canonicalFilePath() == QFileInfo(store).canonicalFilePath())
        QDir(folder).removeRecursively();
}

// With two of five projects saved, the text says that 2 of 5 were imported, since those two stay.
// With none saved it gives only the reason.
QString partialImportMessage(size_t imported, size_t total, const std::exception& failure)
{
    const QString reason = QString::fromUtf8(failure.what());
    if (imported == 0)
        return QStringLiteral("No project was imported: %1").arg(reason);
    return QStringLiteral("%1 of %2 projects were imported; the next one failed: %3").arg(imported).arg(total).arg(reason);
}

// A machine without a station logo takes the first carried picture logo: copied beside
// the other logo files, saved and announced. A logo already set is never replaced.
QCoro::Task<void> adoptCarriedLogo(std::optional<CarriedLogo> carried)
{
    GlobalLogoState& state = GlobalLogoState::instance();
    if (!carried || (state.logoPath && !state.logoPath->isEmpty()))
        co_return;
    QImageReader reader(carried->logo);
    const QSize size = reader.size();
    if (!reader.canRead() || size.width() <= 0 || size.height() <= 0)
        co_return; // not a picture: its kind and timing are not in the package
    // The copies go to the general files folder, so the station logo does not depend on the
    // imported project's folder, which may later be deleted.
    const QString files = AppDirs::files();
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString logoCopy = files + QStringLiteral("/station_logo_%1_%2").arg(stamp, QFileInfo(carried->logo).fileName());
    if (!QFile::copy(carried->logo, logoCopy)) {
        AppLogger::warn(kPackageLogTag, QStringLiteral("the carried station logo could not be copied"));
        co_return;
    }
    std::optional<QString> thumbCopy;
    if (carried->thumb) {
        const QString copy = files + QStringLiteral("/station_logo_thumb_%1_%2").arg(stamp, QFileInfo(*carried->thumb).fileName());
        // A thumbnail that cannot be copied is simply left out; the logo is taken without it.
        if (QFile::copy(*carried->thumb, copy))
            thumbCopy = copy;
    }
    // The cast keeps the division from being done in integers: 300 by 200 gives 1.5, not 1.
    auto set = state.setMeta(logoCopy, true, 0, thumbCopy, double(size.width()) / size.height(), std::nullopt);
    if (!co_await set)
        AppLogger::warn(kPackageLogTag, QStringLiteral("the imported station logo could not be stored"));
}
} // namespace

// Characters are dropped first and blanks joined afterwards, so "A & B" becomes "A  B" and then
// "A_B". A name written entirely in other letters can come out empty, for which
// exportSingleProject puts "project".
QString ProjectExportService::cleanName(const QString& name)
{
    QString kept;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool asciiWord = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        if (asciiWord || c.isSpace())
            kept += c;
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return kept.replace(spaces, QStringLiteral("_"));
}

QString ProjectExportService::displayName()
{
    // The view need not end in a zero byte, so its length is passed along.
    const std::string_view name = ResellerRegistry::current().displayName;
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

QByteArray ProjectExportService::defaultKey() { return QByteArrayLiteral("TarnwickPkg2024"); }

QCoro::Task<QByteArray> ProjectExportService::packageKey()
{
    std::optional<QString> stored = co_await SettingsService::readRaw(QString::fromLatin1(kKeySetting));
    // The length is measured in UTF-8 bytes, not characters. A stored key of another length is
    // passed over for the default instead of being cut or padded.
    if (stored && stored->toUtf8().size() == kKeyLength)
        co_return stored->toUtf8();
    co_return defaultKey();
}

// Looked up on each import, so a changed setting applies to the next one. Each limit falls back to
// its default independently.
QCoro::Task<PackageLimits> ProjectExportService::packageLimits()
{
    const std::optional<QString> file = co_await SettingsService::readRaw(QString::fromLatin1(kMaxFileSetting));
    const std::optional<QString> body = co_await SettingsService::readRaw(QString::fromLatin1(kMaxBodySetting));
    co_return PackageLimits{positiveNumberSetting(file, kDefaultMaxFileBytes), positiveNumberSetting(body, kDefaultMaxBodyBytes)};
}

// Passes on to the reader's routine, so that writing and reading scramble with the same code.
void ProjectExportService::xorInPlace(QByteArray& bytes, const QByteArray& key, qint64 offset)
{
    ProjectPackageReader::xorInPlace(bytes, key, offset);
}

QByteArray ProjectExportService::xorTransform(const QByteArray& bytes, const QByteArray& key)
{
    QByteArray out(bytes);
    xorInPlace(out, key, 0);
    return out;
}

// Builds in memory the same layout that writePackageFile streams to disk: eight bytes of magic,
// then the scrambled gzip body. The body is cut off first so that the key starts at its first byte
// and the magic stays readable.
QByteArray ProjectExportService::encodePackage(const Json& package, const QByteArray& key)
{
    const std::string text = package.dump();
    QByteArray out(kMagic);
    GzipStream::compress(QByteArrayView(text.data(), qsizetype(text.size())), kPackageDeflateLevel,
                         [&out](QByteArrayView chunk) { out.append(chunk); });
    QByteArray body = out.mid(8);
    xorInPlace(body, key, 0);
    return out.left(8) + body;
}

// Works with the default limits, not the stored settings that importProjects looks up.
ProjectExportService::Json ProjectExportService::decodePackage(const QByteArray& fileBytes, const QByteArray& key)
{
    return ProjectPackageReader::decodeBytes(fileBytes, key, PackageLimits{kDefaultMaxFileBytes, kDefaultMaxBodyBytes},
                                             displayName());
}

// Each entry pairs a project with its files, and "lband_<i>" refers to the item order in that same
// project's JSON, so both must come from the same state of the project.
ProjectExportService::Json ProjectExportService::packageJson(const std::vector<ProjectModel>& projects)
{
    Json entries = Json::array();
    for (const ProjectModel& project : projects)
        entries.push_back(Json{{"project", project.toJson()}, {"files", carriedPackageFiles(project)}});
    return Json{{"version", 1},
                {"exported_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
                {"projects", std::move(entries)}};
}

QCoro::Task<QString> ProjectExportService::exportAllProjects()
{
    const std::vector<ProjectModel> projects = co_await ProjectService::loadAllProjects();
    if (projects.empty())
        throw ProjectPackageError("No projects to export");
    const Json package = packageJson(projects);
    auto write = writeProjectsFile(package, QStringLiteral("tke_backup__"));
    co_return co_await write;
}

// A project named "Evening News" is written as "Evening_News__<ms>.ntd".
QCoro::Task<QString> ProjectExportService::exportSingleProject(const ProjectModel& project)
{
    // Everything the package holds is taken before the first wait: the caller's project
    // may change while the key and the folder are looked up.
    const Json package = packageJson({project});
    QString prefix = cleanName(project.name);
    prefix = (prefix.isEmpty() ? QStringLiteral("project") : prefix) + QStringLiteral("__");
    auto write = writeProjectsFile(package, prefix);
    co_return co_await write;
}

QCoro::Task<ProjectImport> ProjectExportService::importProjects(QString path, std::shared_ptr<std::atomic<bool>> cancelled)
{
    // With no flag given, one that stays false spares the later checks a null test. The worker's
    // lambda holds the shared pointer too, so the flag lives as long as the reading does.
    if (!cancelled)
        cancelled = std::make_shared<std::atomic<bool>>(false);
    const QByteArray key = co_await packageKey();
    const PackageLimits limits = co_await packageLimits();
    QFuture<PackageContents> reading = QtConcurrent::run([path, key, limits, name = displayName(), cancelled] {
        return ProjectPackageReader::read(path, key, limits, name, cancelled.get());
    });
    const PackageContents contents = co_await reading;
    // The reader hands its failures back as text across the thread; they become an exception only
    // here.
    if (!contents.error.isEmpty())
        throw ProjectPackageError(contents.error.toStdString());
    std::vector<ProjectModel> projects = projectsOfEntries(contents.entries);
    // One turn of the event loop before anything is written: the caller's busy dialog and
    // its Cancel are up by then, also when the package was read at once.
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;

    // Awaited before any project is written, so the logo state is initialised when
    // adoptCarriedLogo asks whether a logo is already set.
    co_await GlobalLogoState::init();
    const QString store = co_await ProjectService::projectsDir();
    std::vector<ProjectModel> imported;
    QStringList dropped;
    std::optional<CarriedLogo> firstLogo;
    for (size_t i = 0; i < projects.size(); ++i) {
        // Checked before each project only; one that is being written is finished first. A cancel
        // that arrives during the last project no longer undoes the import.
        if (cancelled->load()) {
            // Nothing of a cancelled import stays.
            for (const ProjectModel& done : imported) {
                try {
                    auto removal = ProjectService::deleteProject(done.id);
                    co_await removal;
                } catch (const std::exception& e) {
                    // A failed deletion does not stop the clean-up: the folder is removed directly
                    // and the loop goes on with the next project.
                    AppLogger::warn(kPackageLogTag, QStringLiteral("cancelled import: %1").arg(QString::fromUtf8(e.what())));
                    removeHalfImported(store, done.id);
                }
            }
            throw ProjectPackageError(ProjectPackageReader::cancelledMessage());
        }
        ProjectModel& project = projects[i];
        // A fresh id keeps the import apart from the project it was exported from, which may still
        // be on this machine. It also names the folder for the carried files, so it must be set
        // before they are written.
        project.id = ProjectService::nextId();
        project.name += QStringLiteral(" (Imported)");
        project.modifiedAt = QDateTime::currentDateTime();
        std::optional<QString> failure;
        try {
            const QString folder = store + QLatin1Char('/') + project.id;
            // `projects` holds one element per entry in the same order, so the index i pairs a
            // project with its own files.
            const std::optional<CarriedLogo> logo = writeCarriedFiles(folder, contents.entries[i], project);
            const QStringList left = dropForeignPaths(project, folder);
            if (!left.isEmpty())
                AppLogger::warn(kPackageLogTag, QStringLiteral("imported project %1: dropped paths outside the package: %2")
                                                    .arg(project.id, left.join(QStringLiteral(", "))));
            co_await ProjectService::saveProject(project);
            // Added only after the save, so the list for the caller names no paths of a project
            // that failed.
            dropped << left;
            // Only the first logo found is offered, as there is just one station logo.
            if (!firstLogo && logo)
                firstLogo = logo;
        } catch (const std::exception& e) {
            failure = partialImportMessage(imported.size(), projects.size(), e);
        }
        if (failure) {
            // Clears only the project that failed; those already in `imported` were saved and
            // stay, as the message says.
            removeHalfImported(store, project.id);
            throw std::runtime_error(failure->toStdString());
        }
        imported.push_back(project);
    }
    // By now the projects are saved, so trouble with the logo is logged and does not make the
    // import fail.
    try {
        auto adopt = adoptCarriedLogo(firstLogo);
        co_await adopt;
    } catch (const std::exception& e) {
        AppLogger::warn(kPackageLogTag, QStringLiteral("station logo not taken: %1").arg(QString::fromUtf8(e.what())));
    }
    co_return ProjectImport{std::move(imported), std::move(dropped)};
}
