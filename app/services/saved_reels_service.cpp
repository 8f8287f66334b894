#include "app/services/saved_reels_service.h"

#include "app/models/image_reel_data.h"
#include "app/models/json_read.h"
#include "app/models/project_model.h"
#include "app/models/saved_reel_entry.h"
#include "app/utils/app_dirs.h"
#include "app/services/project_service.h"
#include "app/utils/atomic_json_file.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kLibrary = "image_reels";
constexpr int kThumbnailMaxSide = 640;

std::function<std::int64_t()>& clockOverride()
{
    static std::function<std::int64_t()> fn;
    return fn;
}

std::int64_t nowSeconds()
{
    if (clockOverride())
        return clockOverride()();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return (micros / 1000) / 1000;
}

fs::path toPath(const QString& s) { return fs::path(s.toStdString()); }
QString fromPath(const fs::path& p) { return QString::fromStdString(p.string()); }

QString libraryPath() { return AppDirs::files() + "/" + kLibrary; }

bool entryExists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool isLink(const fs::path& p)
{
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}

// The reel's folder when it is a real folder directly inside the library (after
// resolving the library itself); nothing otherwise.
std::optional<fs::path> ownFolder(const QString& id)
{
    const QString folder = SavedReelsService::folderPath(id);
    if (folder.isEmpty())
        return std::nullopt;
    const fs::path p = toPath(folder);
    if (isLink(p))
        return std::nullopt;
    std::error_code ec;
    const fs::path root = fs::weakly_canonical(toPath(libraryPath()), ec);
    if (ec)
        return std::nullopt;
    const fs::path resolved = fs::weakly_canonical(p, ec);
    if (ec || resolved.parent_path() != root)
        return std::nullopt;
    return p;
}

// Removes a reel folder; a link in its place goes as a link, never followed.
void removeFolder(const QString& id)
{
    const QString folder = SavedReelsService::folderPath(id);
    if (folder.isEmpty())
        throw std::invalid_argument("Refused reel id: " + id.toStdString());
    const fs::path p = toPath(folder);
    if (!entryExists(p))
        return;
    if (isLink(p)) {
        fs::remove(p);
        return;
    }
    const auto own = ownFolder(id);
    if (!own)
        throw std::runtime_error("Reel folder lies outside the library: " + folder.toStdString());
    fs::remove_all(*own);
}

QString thumbnailIn(const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("thumbnail.", 0) == 0 && it->is_regular_file(ec))
            return fromPath(it->path());
    }
    return QString();
}

void removeThumbnails(const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("thumbnail.", 0) == 0)
            doomed.push_back(it->path());
    for (const fs::path& p : doomed)
        fs::remove(p, ec);
}

// ".png" for "Photo.PNG"; ".jpg" when the name has no usable extension.
QString thumbnailExtension(const QString& source)
{
    const QString name = source.section(QRegularExpression("[/\\\\]"), -1).toLower();
    const int dot = name.lastIndexOf('.');
    if (dot <= 0 || dot == name.size() - 1)
        return ".jpg";
    return name.mid(dot);
}

bool isCopiedAsIs(const QString& ext)
{
    static const QStringList kinds{".jpg", ".jpeg", ".png", ".webp", ".gif", ".bmp"};
    return kinds.contains(ext);
}

// A picture of another kind becomes a real, scaled JPEG, so the thumbnail's name never
// lies about its bytes.
bool writeScaledJpeg(const QString& source, const QString& target, QString* error)
{
    QImageReader reader(source);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > kThumbnailMaxSide)
        reader.setScaledSize(size.scaled(kThumbnailMaxSide, kThumbnailMaxSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        *error = reader.errorString();
        return false;
    }
    QImageWriter writer(target, "jpeg");
    writer.setQuality(85);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888))) {
        *error = writer.errorString();
        return false;
    }
    return true;
}

QString storeThumbnail(const fs::path& folder, const QString& source)
{
    if (source.isEmpty())
        return QString();
    if (!QFileInfo::exists(source)) {
        qWarning().noquote() << "[SavedReels] thumbnail source missing:" << source;
        return QString();
    }
    const QString ext = thumbnailExtension(source);
    const bool asIs = isCopiedAsIs(ext);
    const QString target = fromPath(folder) + "/thumbnail" + (asIs ? ext : QString(".jpg"));
    QString error;
    bool ok;
    if (asIs) {
        QFile in(source);
        ok = in.copy(target);
        error = in.errorString();
    } else {
        ok = writeScaledJpeg(source, target, &error);
    }
    if (!ok) {
        qWarning().noquote() << QString("[SavedReels] thumbnail copy failed: %1 (src=%2 dst=%3)")
                                    .arg(error, source, target);
        return QString();
    }
    return target;
}

QCoro::Task<std::optional<SavedReelEntry>> tryLoad(QString id, QString folder)
{
    const QString video = folder + "/video.mp4";
    const QString project = folder + "/project.json";
    if (!QFileInfo::exists(video) || !QFileInfo::exists(project))
        co_return std::nullopt;
    auto read = AtomicJsonFile::read(folder + "/meta.json", AtomicJsonFile::Shape::Object);
    Json meta = co_await read;
    if (!meta.is_object())
        meta = Json{{"id", id.toStdString()}, {"name", "Reel"}};
    if (!meta.contains("id") || meta["id"].is_null())
        meta["id"] = id.toStdString();
    co_return SavedReelEntry::fromMeta(meta, project, thumbnailIn(toPath(folder)), video);
}

QCoro::Task<void> writeOrThrow(const QString& path, const Json& value)
{
    auto write = AtomicJsonFile::write(path, value);
    const bool ok = co_await write;
    if (!ok)
        throw std::runtime_error(AtomicJsonFile::lastError(path).toStdString());
}

} // namespace

void SavedReelsService::setClockForTesting(std::function<std::int64_t()> fn) { clockOverride() = std::move(fn); }

bool SavedReelsService::isValidId(const QString& id)
{
    return !id.isEmpty() && !id.contains('/') && !id.contains('\\') && !id.contains("..") && id != ".";
}

QString SavedReelsService::folderPath(const QString& id)
{
    return isValidId(id) ? libraryPath() + "/" + id : QString();
}

QCoro::Task<QString> SavedReelsService::rootDir() { co_return co_await AppDirs::filesSubDir(kLibrary); }

QString SavedReelsService::newId()
{
    if (AppDirs::filesSubDirSync(kLibrary).isEmpty())
        throw std::system_error(std::make_error_code(std::errc::io_error), "Cannot create the reel library");
    const QString base = QString::number(nowSeconds());
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? base : base + "_" + QString::number(n);
        std::error_code ec;
        const fs::path p = toPath(folderPath(candidate));
        if (entryExists(p))
            continue;
        if (fs::create_directory(p, ec))
            return candidate;
        if (ec)
            throw std::system_error(ec, "Cannot create the reel folder " + p.string());
    }
}

QCoro::Task<QString> SavedReelsService::defaultName()
{
    auto listing = list();
    const auto entries = co_await listing;
    co_return QStringLiteral("Reel %1").arg(entries.size() + 1);
}

QCoro::Task<std::vector<SavedReelEntry>> SavedReelsService::list()
{
    std::vector<SavedReelEntry> entries;
    const fs::path root = toPath(co_await rootDir());
    std::vector<fs::path> folders;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_symlink(ec) && it->is_directory(ec))
            folders.push_back(it->path());
    for (const fs::path& folder : folders) {
        auto load = tryLoad(fromPath(folder.filename()), fromPath(folder));
        if (auto entry = co_await load)
            entries.push_back(std::move(*entry));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SavedReelEntry& a, const SavedReelEntry& b) { return a.updatedAt > b.updatedAt; });
    co_return entries;
}

QCoro::Task<std::optional<SavedReelEntry>> SavedReelsService::load(const QString& id)
{
    const auto folder = ownFolder(id);
    if (!folder || !entryExists(*folder))
        co_return std::nullopt;
    co_return co_await tryLoad(id, fromPath(*folder));
}

QCoro::Task<SavedReelEntry> SavedReelsService::save(const QString& id, const QString& name,
                                                    const ImageReelData& reel, const QString& thumbnailSource)
{
    const QString folderText = folderPath(id);
    if (folderText.isEmpty())
        throw std::runtime_error("Refused reel id: " + id.toStdString());
    std::error_code ec;
    fs::create_directories(toPath(folderText), ec);
    const auto folder = ownFolder(id);
    if (ec || !folder)
        throw std::runtime_error("Cannot write the reel folder " + folderText.toStdString());

    co_await writeOrThrow(folderText + "/project.json", reel.toJson());
    removeThumbnails(*folder);
    const QString thumbnail = storeThumbnail(*folder, thumbnailSource);

    const std::int64_t now = nowSeconds();
    auto readMeta = AtomicJsonFile::read(folderText + "/meta.json", AtomicJsonFile::Shape::Object);
    const Json previous = co_await readMeta;
    std::int64_t createdAt = now;
    if (const Json* c = previous.is_object() ? jsonread::find(previous, "createdAt") : nullptr; c && c->is_number())
        createdAt = jsonread::toIntLenient(c).value_or(now);

    SavedReelEntry entry;
    entry.id = id;
    entry.name = name;
    entry.videoPath = folderText + "/video.mp4";
    entry.projectPath = folderText + "/project.json";
    entry.thumbnailPath = thumbnail;
    // The length of the rendered video: the engine shows the pictures one after another
    // and a transition runs inside the end of the picture before it, so nothing of the
    // durations overlaps (a crossfade taken off each join listed a 4 s video as 3.5 s).
    entry.durationSec = reel.playbackSumSec();
    entry.imageCount = std::int64_t(reel.images.size());
    entry.createdAt = createdAt;
    entry.updatedAt = now;
    co_await writeOrThrow(folderText + "/meta.json", entry.toJson());
    co_return entry;
}

QCoro::Task<void> SavedReelsService::deleteIfPartial(const QString& id)
{
    try {
        const QString folder = folderPath(id);
        if (folder.isEmpty() || !entryExists(toPath(folder)) || entryExists(toPath(folder + "/meta.json")))
            co_return;
        removeFolder(id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SavedReels] partial folder not removed:" << e.what();
    }
}

QCoro::Task<void> SavedReelsService::remove(const QString& id)
{
    removeFolder(id);
    co_return;
}

QCoro::Task<void> SavedReelsService::rename(const QString& id, const QString& newName)
{
    auto loading = load(id);
    auto entry = co_await loading;
    if (!entry)
        co_return;
    entry->name = newName;
    entry->updatedAt = nowSeconds();
    co_await writeOrThrow(folderPath(id) + "/meta.json", entry->toJson());
}

QCoro::Task<int> SavedReelsService::deleteAll()
{
    auto listing = list();
    const auto entries = co_await listing;
    for (const SavedReelEntry& e : entries) {
        try {
            removeFolder(e.id);
        } catch (const std::exception& err) {
            qWarning().noquote() << "[SavedReels] delete failed:" << e.id << err.what();
        }
    }
    co_return int(entries.size());
}

QCoro::Task<int> SavedReelsService::deleteUnused(const std::set<QString>& usedIds,
                                                 const std::optional<std::set<QString>>& onlyIds)
{
    const std::set<QString> used = usedIds;
    const std::optional<std::set<QString>> only = onlyIds;
    auto listing = list();
    const auto entries = co_await listing;
    int deleted = 0;
    for (const SavedReelEntry& e : entries) {
        if (used.count(e.id) || (only && !only->count(e.id)))
            continue;
        try {
            removeFolder(e.id);
            ++deleted;
        } catch (const std::exception& err) {
            qWarning().noquote() << "[SavedReels] delete failed:" << e.id << err.what();
        }
    }
    co_return deleted;
}

QString SavedReelsService::reelIdOfMediaPath(const QString& path)
{
    static const QRegularExpression pattern(R"(image_reels[/\\]([^/\\]+)[/\\]video\.mp4)",
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(path);
    return match.hasMatch() ? match.captured(1) : QString();
}

QCoro::Task<std::set<QString>> SavedReelsService::findUsedReelIds()
{
    std::set<QString> used;
    try {
        auto idsTask = ProjectService::listProjectIds();
        const std::set<QString> stored = co_await idsTask;
        auto loadTask = ProjectService::loadAllProjects();
        const std::vector<ProjectModel> projects = co_await loadTask;
        if (projects.size() < stored.size())
            throw std::runtime_error(std::to_string(stored.size() - projects.size())
                                     + " project(s) could not be read");
        for (const ProjectModel& project : projects)
            for (const StepData& step : project.steps)
                for (const TemplateInput& input : step.inputs())
                    for (const VideoFileItem& item : input.videoFiles)
                        if (const QString id = reelIdOfMediaPath(item.path); !id.isEmpty())
                            used.insert(id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[SavedReels] findUsedReelIds scan failed:" << e.what();
        throw;
    }
    co_return used;
}

QCoro::Task<std::optional<ImageReelData>> SavedReelsService::loadProject(const SavedReelEntry& entry)
{
    try {
        QFile file(entry.projectPath);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            co_return std::nullopt;
        co_return ImageReelData::fromJsonString(QString::fromUtf8(file.readAll()));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}
