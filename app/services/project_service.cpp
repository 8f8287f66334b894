/*
 * Stores projects as JSON documents in folders named by id, and covers their creation, loading,
 * listing, copying, restoring and deletion. Store paths start from projectsDir() or its
 * synchronous twin storePath(), and operations that take an id pass it through projectFolder()
 * before touching the disk. Creation takes an id and a number, builds the model, applies stored
 * defaults and hands a copy to a detached save; saveProject() encodes the model before its first
 * wait, then writes the document and sweeps thumbnails. Reads go through readProjectFile(), whose
 * exception carries one text for the log and another for the user. The kept store path and the
 * last id are the state shared between calls, and both live for the whole process.
 */
#include "app/services/project_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "app/models/project_defaults_service.h"
#include "app/models/project_model.h"
#include "app/models/project_type_config.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/asset_lookup.h"
#include "app/models/global_logo_state.h"
#include "app/utils/save_failure_notice.h"
#include "app/services/thumbnail_file_store.h"
#include "app/services/video_preprocess_service.h"
#include "app/utils/atomic_json_file.h"
#include "app/utils/json_reader.h"

namespace {
// Set by projectsDir() after its first successful run; storePath() reads it without waiting, and
// resetForTesting() clears it.
std::optional<QString> g_projectsDir;
// The highest id nextId() has handed out in this process. It separates two new projects whose
// folders do not exist on disk yet.
qint64 g_lastId = 0;

const QString kTag = QStringLiteral("ProjectService");
const QString kProjectFile = QStringLiteral("project.json");
const QString kCounterFile = QStringLiteral("next_project_number.txt");

// The store path for callers that must not wait or create the folder. Until projectsDir() has run
// it is built from AppDirs::files(), so the folder name here has to stay the same as the one in
// projectsDir().
QString storePath()
{
    return g_projectsDir.value_or(AppDirs::files() + QStringLiteral("/tarnwick_projects"));
}

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// The project folder of an accepted id, resolved inside the store (a folder that is a
// link pointing elsewhere is refused); none otherwise.
std::optional<QString> projectFolder(const QString& store, const QString& id)
{
    // Must come before the id is joined to the path: an id with a dot or a slash, such as "../x",
    // is turned away here and never becomes part of a path.
    if (!ProjectService::isValidId(id))
        return std::nullopt;
    const QString folder = store + QLatin1Char('/') + id;
    const QFileInfo info(folder);
    // exists() follows links and is false for a link whose target is gone, so isSymLink() is asked
    // as well. A folder that does not exist yet skips the check and is accepted, which the first
    // save of a project depends on.
    if (info.exists() || info.isSymLink()) {
        const QString real = info.canonicalFilePath();
        const QString root = QFileInfo(store).canonicalFilePath();
        // The store's own path is made canonical too, so a store that is itself reached through a
        // link still compares equal to the parent of its project folders.
        if (info.isSymLink() || real.isEmpty() || QFileInfo(real).path() != root)
            return std::nullopt;
    }
    return folder;
}

QString refusedId(const QString& id)
{
    // Cut to 80 characters, so an overlong id cannot flood the log or the exception text.
    return QStringLiteral("refused project id \"%1\"").arg(id.left(80));
}

// A stored project that cannot be read: what() is the full reason for the log,
// sentence() the plain one for the user.
class ProjectFileUnreadable : public std::runtime_error {
public:
    ProjectFileUnreadable(QString sentence, const std::string& reason)
        : std::runtime_error(reason), sentence_(std::move(sentence)) {}
    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

const QString kProjectFileSubject = QStringLiteral("This project's file");

// Reads and builds one stored project; raises ProjectFileUnreadable when it cannot.
ProjectModel readProjectFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ProjectFileUnreadable(kProjectFileSubject + QStringLiteral(" cannot be opened."),
                                    "cannot open the file: " + f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    if (bytes.isEmpty())
        throw ProjectFileUnreadable(kProjectFileSubject + QStringLiteral(" is empty."), "the file is empty");
    if (std::size_t(bytes.size()) > kJsonFileCap)
        throw ProjectFileUnreadable(kProjectFileSubject + QStringLiteral(" is too large."), "the file is too large");
    Json doc;
    try {
        doc = jsonread::parseDocument(bytes.toStdString());
    } catch (const JsonReadError& e) {
        // Only a damaged file comes here: the shared reader names its line.
        JsonReadFailure failure;
        // The document is parsed a second time just to fill `failure`, from which the user's
        // sentence is made; the returned value is not needed. The log gets the first parser's text
        // through e.what().
        readJson(bytes, kJsonFileCap, &failure);
        throw ProjectFileUnreadable(jsonFailureSentence(kProjectFileSubject, failure), e.what());
    }
    // Text such as [] or 5 is valid JSON and gets past the parser, but a project has to be a map.
    if (!doc.is_object())
        throw ProjectFileUnreadable(kProjectFileSubject + QStringLiteral(" is damaged."),
                                    std::string("the document is a ") + jsonread::kindName(doc) + ", not a map");
    // A wrongly typed field inside the map surfaces here and is reported as damage. Exceptions of
    // other types pass through unchanged; unreadableSentence() has a general sentence for them.
    try {
        return ProjectModel::fromJson(doc);
    } catch (const JsonReadError& e) {
        throw ProjectFileUnreadable(kProjectFileSubject + QStringLiteral(" is damaged."), e.what());
    }
}

// The sentence a damaged-project card shows.
QString unreadableSentence(const std::exception& e)
{
    // Other exceptions get the general sentence below, so their raw what() text goes to the log
    // and not to the user.
    if (const auto* unreadable = dynamic_cast<const ProjectFileUnreadable*>(&e))
        return unreadable->sentence();
    return kProjectFileSubject + QStringLiteral(" could not be read.");
}

// The cached copy of an asset, or none; a missing one is pre-cached in the background
// (the result is picked up at the next load).
std::optional<QString> lookupAsset(const QString& url, bool gfx)
{
    if (url.isEmpty())
        return std::nullopt;
    const AssetLookup& assets = AssetLookup::current();
    const auto kind = gfx ? AssetLookup::Kind::gfx : AssetLookup::Kind::thumbnail;
    // Both hooks may be unset and are tested before the call; with neither set the lookup gives
    // none and starts nothing.
    std::optional<QString> path = assets.cachedPath ? assets.cachedPath(url, kind) : std::nullopt;
    if (!path && assets.preCache)
        assets.preCache(url, kind);
    return path;
}

// Both paths are overwritten in every step, with none when the cache has no copy, so a path left
// from an earlier run does not linger. Exceptions go on to the caller's try block.
void resolveAssetPaths(ProjectModel& project)
{
    for (StepData& step : project.steps) {
        step.template_.cachedGfxPath = lookupAsset(step.template_.gfxFrameUrl(), true);
        step.template_.cachedThumbPath = lookupAsset(step.template_.thumbnailUrl(), false);
    }
}

// ---- stored defaults ----------------------------------------------------------------

template<class T>
T valueOf(const DefaultsReply<T>& reply, const char* what)
{
    // A failed reply throws, with `what` as prefix, for example "font: <error>". A good reply
    // without a value gives T{}; for Json that is null, which the caller's is_object() test turns
    // into empty font defaults.
    if (!reply.ok())
        throw std::runtime_error(std::string(what) + ": " + reply.error.toStdString());
    return reply.value.value_or(T{});
}

// Each field is none when nothing is stored for it, and applyFont() then leaves the target's own
// value alone.
struct FontDefaults {
    std::optional<QString> family;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<int> weight;
};

FontDefaults readFont(const Json& font)
{
    FontDefaults f;
    f.family = jsonread::optString(font, "fontFamily");
    // The key is looked up first because flag() alone returns a plain bool, which could not tell a
    // missing key from a stored value.
    if (jsonread::find(font, "isBold"))
        f.bold = jsonread::flag(font, "isBold", true);
    if (jsonread::find(font, "isItalic"))
        f.italic = jsonread::flag(font, "isItalic", false);
    f.weight = jsonread::optInt32(font, "fontWeight");
    return f;
}

// Used for both TemplateInput and TextDataItem, so the two types must keep the same four font
// member names.
template<class Target>
void applyFont(Target& t, const FontDefaults& f)
{
    if (f.family)
        t.fontFamily = *f.family;
    if (f.bold)
        t.isBold = *f.bold;
    if (f.italic)
        t.isItalic = *f.italic;
    if (f.weight)
        t.fontWeight = *f.weight;
}

void applyFontToTextInputs(ProjectModel& project, const FontDefaults& font)
{
    for (StepData& step : project.steps)
        for (TemplateInput& input : step.inputs()) {
            // An input whose font the user has set is skipped together with its text items, so a
            // stored default never overwrites part of that choice.
            if (input.type != InputType::textInput || input.fontUserSet)
                continue;
            applyFont(input, font);
            for (TextDataItem& item : input.textItems)
                applyFont(item, font);
        }
}

// Text size, text colour and speed fall back to fixed values, whereas height falls back to what
// the project already has from its size. Calling this with an almost empty map therefore still
// changes the project.
void applyScroll(ProjectModel& p, const Json& s)
{
    p.scrollText = jsonread::optString(s, "scrollText");
    p.scrollFontSize = jsonread::real(s, "scrollFontSize", 20);
    p.scrollTextColor = jsonread::colour(s, "scrollTextColor", 0xFFFFFFFFu);
    const std::uint32_t bg = jsonread::colour(s, "scrollBgColor", 0);
    // A colour whose top byte is zero is replaced by the default. 0x00112233 >> 24 is 0 and gives
    // 0xFFF50000, while 0x80112233 >> 24 is 0x80 and is kept. A missing key reads as 0 and so gets
    // the default too.
    p.scrollBgColor = (bg >> 24) != 0 ? bg : 0xFFF50000u;
    p.scrollHeight = jsonread::real(s, "scrollHeight", p.scrollHeight);
    p.scrollSpeed = jsonread::real(s, "scrollSpeed", 100);
    // With no stored family the project keeps its own, which the "Poppins" test in
    // applyStoredDefaultsUnguarded() looks at afterwards.
    const QString family = jsonread::string(s, "scrollFontFamily");
    if (!family.isEmpty())
        p.scrollFontFamily = family;
    const QString image = jsonread::string(s, "scrollImagePath");
    // The image may have been deleted since it was stored. It is taken only while the file exists,
    // and its position is read only together with it.
    if (!image.isEmpty() && QFileInfo(image).isFile()) {
        p.scrollImagePath = image;
        p.scrollImagePosition = jsonread::string(s, "scrollImagePosition", QStringLiteral("start"));
    }
}

void applyLband(ProjectModel& p, const Json& l)
{
    const QString type = jsonread::string(l, "lbandType");
    if (!type.isEmpty())
        p.lbandType = type;
    // The project's current value is passed as the fallback for each flag, so keys that are not
    // stored change nothing.
    p.lbandAdvanced = jsonread::flag(l, "lbandAdvanced", p.lbandAdvanced);
    p.lbandAnimate = jsonread::flag(l, "lbandAnimate", p.lbandAnimate);
    p.lbandShrinkLogo = jsonread::flag(l, "lbandShrinkLogo", p.lbandShrinkLogo);
    const Json* items = jsonread::optList(l, "items");
    if (!items)
        return;
    std::vector<LBandItem> kept;
    // Items are gathered in a local list first. If one cannot be read the exception leaves before
    // the project's items are touched, though the type and flags set above stay.
    for (const Json& item : *items) {
        LBandItem read = LBandItem::fromJson(item);
        if (mediaSourcePresent(read.filePath))
            kept.push_back(std::move(read));
    }
    // When no stored item still has its media, the project keeps the items it already had instead
    // of ending up with an empty list.
    if (!kept.empty())
        p.lbandItems = std::move(kept);
}

// Works on the caller's project by reference across several waits, so the caller must keep it
// alive and await the task. The sections are applied in order (output size, text font, ticker,
// L-band), and an exception skips those that follow.
QCoro::Task<void> applyStoredDefaultsUnguarded(ProjectModel& project, int width, int height)
{
    const QString key = ProjectDefaultsService::typeKey(width, height);
    auto outputTask = ProjectDefaultsService::getLastOutputResolution(key);
    const DefaultsReply<QSize> output = co_await std::move(outputTask);
    if (!output.ok())
        throw std::runtime_error(output.error.toStdString());
    // A good reply without a value means nothing is stored for this size, and the override size
    // stays as it was.
    if (output.value) {
        project.overrideWidth = output.value->width();
        project.overrideHeight = output.value->height();
    }
    auto fontTask = ProjectDefaultsService::getFont();
    const Json fontMap = valueOf(co_await std::move(fontTask), "font");
    const FontDefaults font = fontMap.is_object() ? readFont(fontMap) : FontDefaults{};
    applyFontToTextInputs(project, font);

    co_await GlobalLogoState::init();

    auto defaultsTask = ProjectDefaultsService::getDefaults(key);
    const DefaultsReply<Json> stored = co_await std::move(defaultsTask);
    if (!stored.ok())
        throw std::runtime_error(stored.error.toStdString());
    // `scroll` and `lband` point into `stored`, which therefore has to live until both have been
    // applied.
    const Json* scroll = stored.value ? jsonread::optMap(*stored.value, "scroll") : nullptr;
    if (scroll)
        applyScroll(project, *scroll);
    // Has to follow applyScroll(), so that a stored ticker font wins over the text font. With the
    // text font "Lato", a ticker on "Roboto" stays as it is, while one still on "Poppins" becomes
    // "Lato".
    if (project.scrollFontFamily == QLatin1String("Poppins") && font.family && !font.family->isEmpty())
        project.scrollFontFamily = *font.family;
    if (const Json* lband = stored.value ? jsonread::optMap(*stored.value, "lband") : nullptr)
        applyLband(project, *lband);
}

// Fills the new step's asset paths from the cache and pre-caches what is missing. The
// project is handed out by value, so late downloads are picked up at the next load.
void cacheStepAssets(StepData& step)
{
    TemplateModel& t = step.template_;
    // The two lookups are guarded separately: a failure with the frame does not stop the
    // thumbnail, and neither can make createProject() fail.
    try {
        t.cachedGfxPath = lookupAsset(t.gfxFrameUrl(), true);
    } catch (const std::exception& e) {
        AppLogger::warn(kTag, QStringLiteral("GFX cache failed: ") + errorText(e));
    }
    try {
        t.cachedThumbPath = lookupAsset(t.thumbnailUrl(), false);
    } catch (const std::exception& e) {
        AppLogger::warn(kTag, QStringLiteral("Thumbnail cache failed: ") + errorText(e));
    }
}

// The first save of a new project runs detached and catches its own failure.
QCoro::Task<void> backgroundFirstSave(ProjectModel project)
{
    try {
        // saveProject() takes a reference. It refers to this coroutine's own copy, which lives as
        // long as the save, even after createProject() has returned.
        auto task = ProjectService::saveProject(project);
        co_await std::move(task);
    } catch (const std::exception& e) {
        AppLogger::warn(kTag, QStringLiteral("Background save failed for new project: ") + errorText(e));
        SaveFailureNotice::report(QObject::tr("Project"), errorText(e));
    }
}

// Counts folders that hold a project document without opening it, so damaged projects are
// included. It supplies a starting number when the counter file is of no use.
int countStoredProjects(const QString& store)
{
    const QDir dir(store);
    int count = 0;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(dir.filePath(name + QLatin1Char('/') + kProjectFile)))
            ++count;
    return count;
}

// Gives none for a missing file, for text that is not a number, for a value too large for int and
// for zero or less; nextProjectNumber() then counts the folders. "12\n" reads as 12 because the
// text is trimmed.
std::optional<int> readCounter(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int n = QString::fromUtf8(f.read(64)).trimmed().toInt(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

// QSaveFile replaces the old file at commit(), so a failed open or write leaves the old number in
// place. The failure is logged and not thrown, because a project can be created without the
// counter.
void writeCounter(const QString& path, int next)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray::number(next)) < 0 || !f.commit())
        AppLogger::warn(kTag, QStringLiteral("Cannot write the project counter: ") + f.errorString());
}

// All arguments are taken by value, since the coroutine keeps using them across its waits.
QCoro::Task<void> saveDocument(QString folder, QString id, Json document, std::set<QString> fileIds)
{
    if (!QDir().mkpath(folder))
        throw std::system_error(std::make_error_code(std::errc::io_error), "cannot create " + folder.toStdString());
    const QString file = folder + QLatin1Char('/') + kProjectFile;
    auto write = AtomicJsonFile::write(file, document);
    if (!co_await std::move(write))
        throw std::runtime_error("cannot write " + file.toStdString() + ": "
                                 + AtomicJsonFile::lastError(file).toStdString());
    // Runs after the write has succeeded. Sweeping earlier could remove thumbnails that the
    // document still on disk refers to if the write then failed.
    auto sweep = ThumbnailFileStore::sweepProjectFileOrphans(std::move(fileIds), id);
    co_await std::move(sweep);
}
} // namespace

// What is applied before a failure stays; the failure is only logged.
QCoro::Task<void> ProjectService::applyStoredDefaults(ProjectModel& project, int width, int height)
{
    try {
        auto task = applyStoredDefaultsUnguarded(project, width, height);
        co_await std::move(task);
    } catch (const std::exception& e) {
        AppLogger::warn(kTag, QStringLiteral("Failed to apply stored defaults: ") + errorText(e));
    }
}

QCoro::Task<QString> ProjectService::projectsDir()
{
    // A copy: QCoro moves a co_returned lvalue, which would empty the kept path.
    if (g_projectsDir)
        co_return QString(*g_projectsDir);
    const QString name = QStringLiteral("tarnwick_projects");
    const QString dir = co_await AppDirs::filesSubDir(name);
    // Kept only once the wait has succeeded; if it throws, the value stays unset and the next call
    // tries again.
    g_projectsDir = dir;
    AppLogger::info(kTag, QStringLiteral("Projects dir: ") + dir);
    co_return dir;
}

bool ProjectService::isValidId(const QString& id)
{
    // The pattern is compiled once, at the first call. An empty id fails, as does one with a dot,
    // so names like ".<id>.deleting" used by deleteProject() cannot be project ids.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]{1,128}$"));
    return re.match(id).hasMatch();
}

QString ProjectService::nextId()
{
    // Two projects made within one millisecond (or after the clock stepped back) must
    // still get folders of their own.
    qint64 id = std::max(QDateTime::currentMSecsSinceEpoch(), g_lastId + 1);
    // With the clock at 1000 and the last id 1000, the search starts at 1001; if a folder 1001
    // exists the result is 1002.
    while (QFileInfo::exists(storePath() + QLatin1Char('/') + QString::number(id)))
        ++id;
    // Stores the id after the skipping, so the next call starts above it even though no folder has
    // been created for it yet.
    g_lastId = id;
    return QString::number(id);
}

// The counter is read and advanced in one synchronous step on the UI thread, so two
// creations can never take the same number; the file is replaced by rename, so a crash
// leaves the old or the new number.
QCoro::Task<int> ProjectService::nextProjectNumber()
{
    // The wait has to stay ahead of readCounter(): a co_await between reading and writing would
    // let another creation read the same number.
    const QString store = co_await projectsDir();
    const QString path = store + QLatin1Char('/') + kCounterFile;
    int n = 0;
    if (const std::optional<int> stored = readCounter(path))
        n = *stored;
    else
        n = countStoredProjects(store) + 1;
    writeCounter(path, n + 1);
    co_return n;
}

QCoro::Task<ProjectModel> ProjectService::createProject(nlohmann::ordered_json templateSource)
{
    // A store that cannot take the project fails here, where the caller can still tell
    // the user, rather than in the detached first save.
    const QString store = co_await projectsDir();
    // This test runs before an id or a number is taken, so a store that cannot be written uses up
    // neither.
    if (!QFileInfo(store).isWritable())
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                "the projects folder cannot be written: " + store.toStdString());
    const QString id = nextId();
    const int number = co_await nextProjectNumber();
    const QDateTime now = QDateTime::currentDateTime();
    // A source that cannot be read as a template throws here. Its number has been used up by then,
    // which leaves a gap in the numbering, but no folder has been made.
    TemplateModel templ = TemplateModel::fromJson(templateSource);
    // The size and the id are copied out before `templ` is moved into the step below; afterwards
    // it must not be read.
    const int width = templ.json.width;
    const int height = templ.json.height;
    const QString templateId = templ.id;
    std::vector<StepData> steps;
    steps.emplace_back(templateSource, std::move(templ), templateId);
    // lookup() gives null for a size without a row, and the ticker height is then 45.
    const ProjectTypeConfig* row = ProjectTypeConfig::lookup(width, height);
    ProjectModel project(id, QStringLiteral("Project %1").arg(number), now, now, std::move(steps),
                         row ? row->defaultScrollHeight : 45.0, false);
    // Awaited before the save starts, so the first document on disk already holds the defaults.
    auto defaults = applyStoredDefaults(project, width, height);
    co_await std::move(defaults);
    cacheStepAssets(project.steps.front());
    // A QCoro task starts running at the call, and dropping the returned object does not cancel
    // it. The coroutine gets its own copy of the project, so returning `project` below does not
    // disturb the save.
    backgroundFirstSave(project);
    AppLogger::info(kTag, QStringLiteral("Created project: %1 (%2)").arg(project.name, project.id));
    co_return project;
}

QCoro::Task<void> ProjectService::saveProject(const ProjectModel& project)
{
    // Everything is taken from the project before the first wait: the caller's object
    // may change or go away while the save runs.
    const QString id = project.id;
    Json document = project.toJson();
    const QSet<QString> used = project.allVideoFileIds();
    std::set<QString> fileIds(used.begin(), used.end());
    // Checked before projectsDir(), which may create the store, so a badly formed id leaves the
    // disk untouched. projectFolder() checks again and also refuses links.
    if (!isValidId(id))
        throw std::invalid_argument(refusedId(id).toStdString());
    const QString store = co_await projectsDir();
    const std::optional<QString> folder = projectFolder(store, id);
    if (!folder)
        throw std::invalid_argument(refusedId(id).toStdString());
    auto task = saveDocument(*folder, id, std::move(document), std::move(fileIds));
    co_await std::move(task);
}

QCoro::Task<std::optional<ProjectModel>> ProjectService::loadProject(QString id)
{
    const QString store = co_await projectsDir();
    const std::optional<QString> folder = projectFolder(store, id);
    if (!folder)
        co_return std::nullopt;
    const QString file = *folder + QLatin1Char('/') + kProjectFile;
    // A missing document gives none without a log entry; one that exists but cannot be read gives
    // none and is logged as an error.
    if (!QFileInfo::exists(file))
        co_return std::nullopt;
    std::optional<ProjectModel> project;
    try {
        project = readProjectFile(file);
        resolveAssetPaths(*project);
    } catch (const std::exception& e) {
        AppLogger::error(kTag, QStringLiteral("Load project %1 failed: %2").arg(id, errorText(e)));
        co_return std::nullopt;
    }
    // Reached only when the project has loaded. It stands outside the try block, so a failure here
    // goes to the caller and is not logged as a failed load.
    co_await GlobalLogoState::init();
    co_return project;
}

QCoro::Task<ProjectListing> ProjectService::loadProjectListing()
{
    const QString path = co_await projectsDir();
    const QDir dir(path);
    const QFileInfo info(path);
    if (!info.exists())
        co_return ProjectListing{};
    // entryList() gives an empty list for a folder it may not read, which would look like a store
    // without projects, so the rights are tested first.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        throw std::system_error(std::make_error_code(std::errc::permission_denied), "cannot list " + path.toStdString());
    ProjectListing listing;
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString file = dir.filePath(name + QLatin1Char('/') + kProjectFile);
        if (!QFileInfo::exists(file))
            continue;
        try {
            ProjectModel project = readProjectFile(file);
            resolveAssetPaths(project);
            listing.projects.push_back(std::move(project));
        } catch (const std::exception& e) {
            AppLogger::warn(kTag, QStringLiteral("Skipping corrupted project: %1: %2").arg(dir.filePath(name), errorText(e)));
            // The id is the folder's name, because the document that would hold it cannot be read.
            DamagedProject damaged{name, unreadableSentence(e), false};
            try {
                // The model is thrown away; what counts is whether reading succeeds. This is the
                // same read restoreDamagedProject() makes of the backup. A missing backup throws
                // as well and leaves the flag false.
                readProjectFile(file + QStringLiteral(".bak"));
                damaged.backupReadable = true;
            } catch (const std::exception&) {
            }
            listing.damaged.push_back(std::move(damaged));
        }
    }
    // Newest first; the stable sort keeps projects with equal times in folder order.
    std::stable_sort(listing.projects.begin(), listing.projects.end(),
                     [](const ProjectModel& a, const ProjectModel& b) { return a.modifiedAt > b.modifiedAt; });
    co_return listing;
}

QCoro::Task<std::vector<ProjectModel>> ProjectService::loadAllProjects()
{
    auto task = loadProjectListing();
    ProjectListing listing = co_await std::move(task);
    std::vector<ProjectModel> projects = std::move(listing.projects);
    co_return projects;
}

QCoro::Task<bool> ProjectService::restoreDamagedProject(QString id)
{
    const QString store = co_await projectsDir();
    const std::optional<QString> folder = projectFolder(store, id);
    if (!folder)
        co_return false;
    const QString file = *folder + QLatin1Char('/') + kProjectFile;
    // The lambda writes to this by reference. That holds because this coroutine stays suspended on
    // `step` until the lambda has finished.
    bool restored = false;
    // On the document's chain, so no save of the project runs in between.
    auto step = AtomicJsonFile::runExclusive(file, [file, &restored, id]() -> QCoro::Task<void> {
        const QString backup = file + QStringLiteral(".bak");
        Json document;
        try {
            // Read again inside the exclusive step, because a save may have replaced the damaged
            // document since the user saw it listed.
            readProjectFile(file);
            co_return; // readable after all: nothing to restore
        } catch (const std::exception&) {
        }
        try {
            // The backup is read in full before the damaged file is moved, so an unreadable backup
            // leaves everything where it was. What gets written is the model encoded anew, not a
            // byte copy of the backup.
            document = ProjectModel(readProjectFile(backup)).toJson();
        } catch (const std::exception& e) {
            AppLogger::warn(kTag, QStringLiteral("Cannot restore %1: the backup is unreadable: %2").arg(id, errorText(e)));
            co_return;
        }
        const QString kept = file + QStringLiteral(".damaged-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        // QFile::rename() does not overwrite an existing file, so a document kept earlier is not
        // lost. When the document itself is missing there is nothing to set aside and the restore
        // goes on.
        if (QFileInfo::exists(file) && !QFile::rename(file, kept)) {
            AppLogger::warn(kTag, QStringLiteral("Cannot restore %1: the damaged file cannot be kept aside").arg(id));
            co_return;
        }
        const QString text = QString::fromStdString(document.dump());
        // This step already runs on the file's chain, hence the unlocked form of the write.
        auto write = AtomicJsonFile::writeRawUnlocked(file, text);
        restored = co_await std::move(write);
        if (restored)
            AppLogger::info(kTag, QStringLiteral("Restored project %1 from its backup; the damaged file is %2").arg(id, kept));
    });
    co_await std::move(step);
    co_return restored;
}

QCoro::Task<ProjectModel> ProjectService::duplicateProject(ProjectModel project)
{
    auto load = loadProject(project.id);
    std::optional<ProjectModel> stored = co_await std::move(load);
    // The stored project is preferred to the caller's, which serves when none can be loaded. No
    // copy is made here: the reference is bound to one of two objects that live until the
    // coroutine ends.
    const ProjectModel& source = stored ? *stored : project;
    ProjectModel copy = source.copy();
    // Must be set before the save, because the id picks the folder; with the old id the copy would
    // be written over the original.
    copy.id = nextId();
    copy.name = source.name + QStringLiteral(" (Copy)");
    copy.createdAt = QDateTime::currentDateTime();
    copy.modifiedAt = QDateTime::currentDateTime();
    // Awaited, unlike the first save in createProject(), so the caller learns of a failure and
    // gets no copy that is not on disk.
    auto save = saveProject(copy);
    co_await std::move(save);
    co_return copy;
}

QCoro::Task<void> ProjectService::deleteProject(QString id)
{
    const QString store = co_await projectsDir();
    const std::optional<QString> folder = projectFolder(store, id);
    if (!folder)
        throw std::invalid_argument(refusedId(id).toStdString());
    // The folder is first moved aside in one step: when the store refuses changes
    // (a read-only folder) the project stays whole instead of losing its document
    // while its folder stays behind. The hidden name is never listed.
    const std::filesystem::path live(folder->toStdString());
    // A sibling of the live folder, so the rename stays within the store. Id 1700000000000 becomes
    // ".1700000000000.deleting".
    const std::filesystem::path doomed = live.parent_path() / ("." + id.toStdString() + ".deleting");
    std::error_code ec;
    std::filesystem::remove_all(doomed, ec); // left by an earlier interrupted delete
    // An error from clearing the leftover is dropped; if the leftover still blocks the name, the
    // rename below reports it.
    ec.clear();
    std::filesystem::rename(live, doomed, ec);
    // A folder that is already gone is no failure, so the cache and thumbnails are still cleared
    // for it.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw std::system_error(ec, "cannot delete " + folder->toStdString());
    if (!ec) {
        std::filesystem::remove_all(doomed, ec);
        // The project has already left the listing at this point. After a throw the cache and
        // thumbnails remain, and a repeated call starts by removing the leftover folder and then
        // reaches them.
        if (ec)
            throw std::system_error(ec, "cannot delete " + folder->toStdString());
    }
    auto cache = VideoPreprocessService::deleteProjectCache(id);
    co_await std::move(cache);
    auto thumbs = ThumbnailFileStore::deleteProject(id);
    co_await std::move(thumbs);
    AppLogger::info(kTag, QStringLiteral("Deleted project: ") + id);
}

QCoro::Task<std::set<QString>> ProjectService::listProjectIds()
{
    std::set<QString> ids;
    // Listing must not create the store: an absent store simply has no projects.
    const QDir dir(storePath());
    const QFileInfo store(dir.path());
    if (!store.exists())
        co_return ids;
    // A store that is there but cannot be listed fails: an empty answer would make the
    // thumbnail sweep delete the pictures of every project.
    if (!store.isDir() || !store.isReadable() || !store.isExecutable())
        throw std::system_error(std::make_error_code(std::errc::permission_denied),
                                "cannot list " + dir.path().toStdString());
    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The document is not opened, so a damaged project is listed too and the sweep leaves its
    // thumbnails alone.
    for (const QString& name : folders)
        if (QFileInfo::exists(dir.filePath(name + QLatin1Char('/') + kProjectFile)))
            ids.insert(name);
    co_return ids;
}

// Both values outlive a single test, so without this a test with another files folder would still
// get the path kept by the one before.
void ProjectService::resetForTesting()
{
    g_projectsDir.reset();
    g_lastId = 0;
}
