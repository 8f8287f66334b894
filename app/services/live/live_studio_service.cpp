/*
 * Keeps 3D studio folders on disk and turns a studio's JSON document into the text an engine
 * renders. For loading and saving, a folder name is first resolved to a canonical direct child of
 * the library folder. A loaded document is upgraded to schema 2 and kept in a process-wide cache,
 * from which saving drops that folder's entry. Engine text starts from the loaded document or an
 * override, loses some keys, gets an absolute model path and then takes the window's own settings
 * on top. Failed lookups come back as empty values, while a failed document save throws.
 */
#include "app/services/live/live_studio_service.h"

#include "app/config/reseller_registry.h"
#include "app/utils/json_reader.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Size limit handed to readJson for a studio document: 32 * 1024 * 1024 = 33,554,432 bytes.
constexpr std::size_t kStudioDocumentMaxBytes = 32 * 1024 * 1024;

// A document after migration, with the write time its file had when it was loaded. A different
// time on a later load makes the entry stale.
struct LiveStudioCacheEntry {
    fs::file_time_type modified;
    Json doc;
};

// The map is built on first use, so it does not depend on the start-up order of other globals.
// Keys are canonical folder paths, so two spellings of one folder share an entry.
std::map<std::string, LiveStudioCacheEntry>& liveStudioCache()
{
    static std::map<std::string, LiveStudioCacheEntry> cache;
    return cache;
}

// Not owned: a counter set here must outlive its use. Null switches counting off.
int* gLiveStudioReadCounter = nullptr;
// While this is empty, the atomic write uses the system rename.
LiveStudioService::RenameFunction gLiveStudioRename;

// The canonical form of `path` when it exists, else empty.
fs::path liveStudioCanonical(const fs::path& path)
{
    // With an error code, fs::canonical reports a missing path through `ec` instead of throwing.
    std::error_code ec;
    fs::path out = fs::canonical(path, ec);
    return ec ? fs::path() : out;
}

// `inner` lies inside `outer` (both canonical), compared by path components.
bool liveStudioInside(const fs::path& outer, const fs::path& inner)
{
    // Whole components are compared because a text prefix would mislead: "/a/lib" is a prefix of
    // "/a/library/x", yet the second components "lib" and "library" differ.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *o != *i)
            return false;
    }
    // Something must be left over in `inner`, so a folder does not count as lying inside itself.
    return i != inner.end();
}

fs::path liveStudioPath(const QString& path)
{
    return fs::path(path.toStdString());
}

// The studio folder `dir` (relative to the library or absolute) when it is an existing
// direct child of the library folder, canonical; else empty. With `create`, a missing
// child folder (and the library) is created first.
fs::path liveStudioChild(const QString& library, const fs::path& dir, bool create = false)
{
    if (dir.empty() || library.isEmpty())
        return {};
    std::error_code ec;
    // The error is not checked here, because a library that could not be created fails the
    // canonical lookup that follows.
    if (create)
        fs::create_directories(liveStudioPath(library), ec);
    const fs::path root = liveStudioCanonical(liveStudioPath(library));
    if (root.empty())
        return {};
    const fs::path joined = dir.is_absolute() ? dir : root / dir;
    // symlink_status does not follow links, so a dangling link counts as present and no folder is
    // made through it. The canonical lookup below then rejects it.
    if (create && fs::symlink_status(joined, ec).type() == fs::file_type::not_found) {
        // The parent is checked before anything is created. For "../x" it resolves to the folder
        // above the library, which differs from `root`, so nothing is made there.
        const fs::path parent = liveStudioCanonical(joined.parent_path());
        const fs::path name = joined.filename();
        if (parent != root || name.empty() || name == "." || name == "..")
            return {};
        fs::create_directory(joined, ec);
    }
    // Links are resolved before the parent test, so a link in the library that points elsewhere
    // ends up with another parent and is refused. A nested path such as "a/b" fails the same test.
    const fs::path folder = liveStudioCanonical(joined);
    if (folder.empty() || folder.parent_path() != root || !fs::is_directory(folder, ec))
        return {};
    return folder;
}

// Takes the folder from the "dir" text of a window's settings. Settings that are no object, or a
// "dir" that is no string, give an empty path, as does a folder refused by liveStudioChild.
fs::path liveStudioFolderOf(const QString& library, const Json& vstudio)
{
    if (!vstudio.is_object())
        return {};
    const auto dirValue = vstudio.find("dir");
    if (dirValue == vstudio.end() || !dirValue->is_string())
        return {};
    return liveStudioChild(library, fs::path(dirValue->get<std::string>()));
}

std::optional<Json> liveStudioReadDocument(const fs::path& folder)
{
    // Counted before the file is opened, so a failed attempt counts too, while a cache hit does
    // not.
    if (gLiveStudioReadCounter)
        ++*gLiveStudioReadCounter;
    std::ifstream in(folder / "studio.json", std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<Json> doc = readJson(text.str(), kStudioDocumentMaxBytes);
    // Only an object passes, so callers can look up and assign keys without testing the top-level
    // type again.
    if (doc && doc->is_object())
        return doc;
    return std::nullopt;
}

std::optional<Json> liveStudioLoadChild(const fs::path& folder)
{
    std::error_code ec;
    const fs::path file = folder / "studio.json";
    if (!fs::is_regular_file(file, ec))
        return std::nullopt;
    // The time is taken before the content is read. If the file changes in between, the entry
    // carries the older time and the next load reads the file again.
    const fs::file_time_type modified = fs::last_write_time(file, ec);
    if (ec)
        return std::nullopt;
    auto& cache = liveStudioCache();
    const auto hit = cache.find(folder.string());
    // Tested for equality, not for being newer, so putting back an older copy of the file also
    // causes a fresh read. The caller gets its own copy and cannot alter the cached one.
    if (hit != cache.end() && hit->second.modified == modified)
        return hit->second.doc;
    std::optional<Json> doc = liveStudioReadDocument(folder);
    if (!doc)
        return std::nullopt;
    // The upgrade happens in memory only; the file keeps its old schema until save() writes it.
    LiveStudioService::migrate(*doc);
    cache[folder.string()] = {modified, *doc};
    return doc;
}

// Writes `bytes` to `path` through "<path>.tmp" and a rename; false on any failure.
bool liveStudioWriteAtomic(const fs::path& path, const std::string& bytes, const fs::path& temp)
{
    // O_TRUNC discards what an interrupted write may have left in the temporary file. Callers
    // place `temp` beside `path`, because a rename does not work across file systems.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write() may take fewer bytes than asked, so the loop goes on from `done` until the whole
        // text is out.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += std::size_t(n);
    }
    // The data is flushed before the rename, so that after a crash the final name does not point
    // to content that never reached the disk.
    const bool synced = ::fsync(fd) == 0;
    // close() stands first in the condition so that the descriptor is released even when the flush
    // failed.
    if (::close(fd) != 0 || !synced) {
        ::unlink(temp.c_str());
        return false;
    }
    const bool renamed = gLiveStudioRename
        ? gLiveStudioRename(QString::fromStdString(temp.string()), QString::fromStdString(path.string()))
        : ::rename(temp.c_str(), path.c_str()) == 0;
    // A failed rename leaves the target as it was, so only the temporary file has to go.
    if (!renamed)
        ::unlink(temp.c_str());
    return renamed;
}

// The id becomes part of a file name. Without slashes and dots it cannot lead out of the "views"
// folder, and an empty id does not match.
bool liveStudioViewIdOk(const QString& id)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return allowed.match(id).hasMatch();
}

// Gives ids one comparable form: the number 3 and the string "3" both become "3", so a step finds
// its shot whichever way either was stored.
std::string liveStudioTextForm(const Json& v)
{
    return v.is_string() ? v.get<std::string>() : v.dump();
}

// A value that is missing, null or not a number gives the fallback.
double liveStudioNumberOr(const Json& map, const char* key, double fallback)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_number() ? it->get<double>() : fallback;
}

} // namespace

QString LiveStudioService::libraryFolder()
{
    const std::string_view display = ResellerRegistry::current().displayName;
    // The view's length is passed along because a string_view need not end in a zero. _safeName
    // turns slashes into blanks, so the edition name stays a single folder level.
    const QString edition = _safeName(QString::fromUtf8(display.data(), static_cast<qsizetype>(display.size())));
    const QString home = QDir::homePath();
    // An empty result means there is no library; the methods here test for it before they touch
    // the disk. Nothing is created by this call.
    if (home.isEmpty() || !QDir(home).exists())
        return {};
    return QDir(home).filePath(edition + QStringLiteral("/My Studios"));
}

QString LiveStudioService::_safeName(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        // Example: "My/Studio: A" becomes "My Studio  A" here, and the later white space step
        // shortens it to "My Studio A".
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char(' ');
    }
    out = out.trimmed();
    if (out.isEmpty())
        return QStringLiteral("Studio");
    out.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    // These two names would mean the library itself or its parent instead of a new folder.
    if (out == QLatin1String(".") || out == QLatin1String(".."))
        return QStringLiteral("Studio");
    return out;
}

std::vector<LiveStudioService::StudioEntry> LiveStudioService::list()
{
    std::vector<StudioEntry> out;
    const QString library = libraryFolder();
    std::error_code ec;
    if (library.isEmpty() || !fs::is_directory(liveStudioPath(library), ec))
        return out;
    std::vector<std::pair<fs::file_time_type, StudioEntry>> found;
    // An iteration error ends the loop without throwing, and the studios found so far are still
    // returned.
    for (fs::directory_iterator it(liveStudioPath(library), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path folder = liveStudioChild(library, it->path());
        if (folder.empty())
            continue;
        // This also fills the cache, so listing an unchanged library again does not parse its
        // documents again.
        std::optional<Json> doc = liveStudioLoadChild(folder);
        if (!doc)
            continue;
        StudioEntry entry;
        entry.folder = QString::fromStdString(folder.string());
        const auto name = doc->find("name");
        // A missing, non-text or blank "name" falls back to the folder's own name.
        const bool named = name != doc->end() && name->is_string()
            && !QString::fromStdString(name->get<std::string>()).trimmed().isEmpty();
        entry.name = named ? QString::fromStdString(name->get<std::string>())
                           : QString::fromStdString(folder.filename().string());
        std::error_code timeError;
        const fs::file_time_type modified = fs::last_write_time(folder / "studio.json", timeError);
        // The file clock may count from another epoch than Unix time, so the value goes through
        // the system clock first. Fractions of a second are lost here.
        entry.modified = QDateTime::fromSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::seconds>(
                std::chrono::file_clock::to_sys(modified).time_since_epoch())
                .count());
        if (fs::is_regular_file(folder / "thumb.jpg", timeError))
            entry.thumb = QString::fromStdString((folder / "thumb.jpg").string());
        // The full-precision time is kept beside the entry, so studios written within the same
        // second still sort correctly.
        found.emplace_back(modified, std::move(entry));
    }
    // The folder path settles equal times, because directory iteration promises no order.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second.folder < b.second.folder;
    });
    for (auto& f : found)
        out.push_back(std::move(f.second));
    return out;
}

std::optional<Json> LiveStudioService::load(const QString& folder)
{
    // Accepts an absolute path, as list() returns it, or a bare folder name. A missing folder is
    // not created.
    const fs::path child = liveStudioChild(libraryFolder(), liveStudioPath(folder));
    if (child.empty())
        return std::nullopt;
    return liveStudioLoadChild(child);
}

Json& LiveStudioService::migrate(Json& doc)
{
    if (!doc.is_object())
        return doc;
    const auto schemaValue = doc.find("schema");
    // A document without a numeric "schema" counts as version 1.
    const int schema = schemaValue != doc.end() && schemaValue->is_number() ? schemaValue->get<int>() : 1;
    // Newer documents come back untouched, so migrating twice does no harm and does not reset
    // "drift" or "startMotion".
    if (schema >= 2)
        return doc;
    doc["drift"] = Json{{"amount", 0.0}, {"speed", 0.25}};
    doc["startMotion"] = "";
    doc.erase("startSeq");
    if (!doc.contains("labels") || doc["labels"].is_null())
        doc["labels"] = Json::object();
    if (!doc.contains("lights") || doc["lights"].is_null())
        doc["lights"] = Json::array();
    if (doc.contains("groups") && doc["groups"].is_array()) {
        Json kept = Json::array();
        for (const Json& group : doc["groups"]) {
            bool screen = false;
            if (group.is_object() && group.contains("match") && group["match"].is_array()) {
                for (const Json& m : group["match"]) {
                    // One entry with "screen" in any letter case, such as "Main_Screen_01", is
                    // enough to drop the whole group.
                    if (QString::fromStdString(liveStudioTextForm(m)).toLower().contains(QLatin1String("screen")))
                        screen = true;
                }
            }
            if (!screen)
                kept.push_back(group);
        }
        // The counter advances only for groups that are renamed: "Desk" and "Wall" become "Glow 1"
        // and "Glow 2". Names that already start with "Glow " are kept.
        int counter = 0;
        for (Json& group : kept) {
            if (!group.is_object() || !group.contains("name") || !group["name"].is_string())
                continue;
            if (group["name"].get<std::string>().rfind("Glow ", 0) == 0)
                continue;
            group["name"] = "Glow " + std::to_string(++counter);
        }
        doc["groups"] = std::move(kept);
    }
    std::map<std::string, Json> views;
    if (doc.contains("shots") && doc["shots"].is_array()) {
        for (const Json& view : doc["shots"]) {
            // emplace keeps the first shot when several share an id.
            if (view.is_object() && view.contains("id"))
                views.emplace(liveStudioTextForm(view["id"]), view);
        }
    }
    Json motions = Json::array();
    if (doc.contains("sequences") && doc["sequences"].is_array()) {
        for (const Json& sequence : doc["sequences"]) {
            if (!sequence.is_object())
                continue;
            Json keys = Json::array();
            // Running time in seconds. Steps with moveMs 2000 and holdMs 1000, then moveMs 500 and
            // no hold, give keys at 2, 3 and 3.5, and a motion length of 3.5.
            double sum = 0;
            if (sequence.contains("steps") && sequence["steps"].is_array()) {
                for (const Json& step : sequence["steps"]) {
                    if (!step.is_object() || !step.contains("shot"))
                        continue;
                    const auto view = views.find(liveStudioTextForm(step["shot"]));
                    // A step whose shot is unknown adds neither a key nor any time.
                    if (view == views.end())
                        continue;
                    const Json& v = view->second;
                    auto poseKey = [&](double t) {
                        return Json{{"t", t},
                                    {"pos", v.contains("pos") ? v["pos"] : Json()},
                                    {"target", v.contains("target") ? v["target"] : Json()},
                                    {"fov", v.contains("fov") && !v["fov"].is_null() ? v["fov"] : Json(40)},
                                    {"ease", 0}};
                    };
                    sum += liveStudioNumberOr(step, "moveMs", 0) / 1000.0;
                    keys.push_back(poseKey(sum));
                    const double hold = liveStudioNumberOr(step, "holdMs", 0) / 1000.0;
                    if (hold > 0) {
                        sum += hold;
                        // A second key with the same pose keeps the camera still for the length of
                        // the hold.
                        keys.push_back(poseKey(sum));
                    }
                }
            }
            // A sequence without one usable step yields no motion. Since the number below comes
            // from the motions kept so far, default ids and names have no gaps.
            if (keys.empty())
                continue;
            const std::string k = std::to_string(motions.size() + 1);
            const bool hasId = sequence.contains("id") && !sequence["id"].is_null();
            const bool hasName = sequence.contains("name") && !sequence["name"].is_null();
            const auto play = sequence.find("play");
            // A stored id or name that is not text is written in its text form. "end" takes over
            // the sequence's numeric "play", or 0.
            motions.push_back(Json{{"id", hasId ? liveStudioTextForm(sequence["id"]) : "motion_" + k},
                                   {"name", hasName ? liveStudioTextForm(sequence["name"]) : "Motion " + k},
                                   {"length", sum},
                                   {"end", play != sequence.end() && play->is_number() ? play->get<int>() : 0},
                                   {"cam", std::move(keys)},
                                   {"lights", Json::object()},
                                   {"glow", Json::array()}});
        }
    }
    // Replaces any "motions" already present. "shots" stays in the document; only the sequences,
    // now converted, are removed.
    doc["motions"] = std::move(motions);
    doc.erase("sequences");
    doc["schema"] = 2;
    return doc;
}

void LiveStudioService::save(const QString& folder, Json& doc)
{
    // This only sets the number and converts nothing. A schema-1 document has to pass migrate()
    // first, since migrate() skips anything marked 2.
    doc["schema"] = 2;
    const fs::path child = liveStudioChild(libraryFolder(), liveStudioPath(folder), true);
    if (child.empty())
        throw std::runtime_error("The studio folder is not a folder of My Studios.");
    // The replace handler swaps invalid UTF-8 for a replacement character; the default handler
    // would throw.
    const std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace);
    const bool written = liveStudioWriteAtomic(child / "studio.json", text, child / "studio.json.tmp");
    // Dropped whether or not the write worked. Comparing times alone could miss a second save that
    // falls within one tick of the file system's clock.
    liveStudioCache().erase(child.string());
    if (!written)
        throw std::runtime_error("The studio could not be written.");
}

QString LiveStudioService::modelPath(const QString& folder, const Json& doc)
{
    std::string model = "model.glb";
    if (doc.is_object() && doc.contains("model") && doc["model"].is_string())
        model = doc["model"].get<std::string>();
    const fs::path root = liveStudioCanonical(liveStudioPath(folder));
    // Links and ".." are resolved before the containment test, so "../other/model.glb" is judged
    // by where it really leads and gives an empty result.
    const fs::path file = liveStudioCanonical(root / fs::path(model));
    std::error_code ec;
    // An absolute "model" is refused even when it points into the folder.
    if (root.empty() || file.empty() || fs::path(model).is_absolute() || !liveStudioInside(root, file)
        || !fs::is_regular_file(file, ec))
        return {};
    return QString::fromStdString(file.string());
}

QString LiveStudioService::viewThumbPath(const QString& folder, const QString& viewId)
{
    if (!liveStudioViewIdOk(viewId))
        return {};
    // Only builds the path; neither the folder nor the picture has to exist.
    return QDir(folder).filePath(QStringLiteral("views/") + viewId + QStringLiteral(".jpg"));
}

void LiveStudioService::saveViewThumb(const QString& folder, const QString& viewId, const QByteArray& jpeg)
{
    const fs::path child = liveStudioChild(libraryFolder(), liveStudioPath(folder));
    if (child.empty() || !liveStudioViewIdOk(viewId))
        return;
    std::error_code ec;
    // An existing "views" folder is no error, and if it could not be made, the write below fails
    // by itself.
    fs::create_directory(child / "views", ec);
    const fs::path file = child / "views" / (viewId.toStdString() + ".jpg");
    liveStudioWriteAtomic(file, jpeg.toStdString(), fs::path(file.string() + ".tmp"));
}

void LiveStudioService::saveThumb(const QString& folder, const QByteArray& jpeg)
{
    // Unlike save(), this does not create a missing studio folder; the picture is then dropped.
    const fs::path child = liveStudioChild(libraryFolder(), liveStudioPath(folder));
    if (child.empty())
        return;
    liveStudioWriteAtomic(child / "thumb.jpg", jpeg.toStdString(), child / "thumb.jpg.tmp");
}

Json LiveStudioService::prefs()
{
    const QString library = libraryFolder();
    if (library.isEmpty())
        return Json::object();
    std::ifstream in(liveStudioPath(library) / ".workspace.json", std::ios::binary);
    if (!in)
        return Json::object();
    std::ostringstream text;
    text << in.rdbuf();
    std::optional<Json> doc = readJson(text.str(), 1024 * 1024);
    // Missing, unreadable or non-object content gives an empty object, so setPref can assign its
    // key directly.
    return doc && doc->is_object() ? *doc : Json::object();
}

void LiveStudioService::setPref(bool advanced)
{
    const QString library = libraryFolder();
    if (library.isEmpty())
        return;
    // The stored map is read first so that its other keys survive the rewrite.
    Json map = prefs();
    map["advanced"] = advanced;
    std::error_code ec;
    fs::create_directories(liveStudioPath(library), ec);
    const fs::path file = liveStudioPath(library) / ".workspace.json";
    liveStudioWriteAtomic(file, map.dump(), fs::path(file.string() + ".tmp"));
}

std::vector<int> LiveStudioService::slotWins(const Json& vstudio)
{
    std::vector<int> out;
    if (!vstudio.is_object() || !vstudio.contains("slots") || !vstudio["slots"].is_object())
        return out;
    for (const auto& [key, value] : vstudio["slots"].items()) {
        if (!value.is_number())
            continue;
        const double n = value.get<double>();
        // The range is tested before the cast, because converting a double that does not fit into
        // int is undefined. 3.7 gives 3, while -1 is left out.
        if (std::isfinite(n) && n >= 0 && n <= std::numeric_limits<int>::max())
            out.push_back(static_cast<int>(n));
    }
    return out;
}

QString LiveStudioService::engineJsonIn(const QString& library, const Json& vstudio,
                                        const std::optional<Json>& assetOverride, bool edit,
                                        const std::optional<Json>& view)
{
    // Resolved even when an override is given, because the model path still depends on the folder.
    const fs::path folder = liveStudioFolderOf(library, vstudio);
    std::optional<Json> doc = assetOverride;
    if (!doc && !folder.empty())
        doc = liveStudioLoadChild(folder);
    if (!doc || !doc->is_object())
        return QStringLiteral("{}");
    Json out = *doc;
    // These keys are left out of the engine's text; the cached document keeps them, as `out` is a
    // copy.
    for (const char* key : {"objectNames", "labels", "bounds", "triangles", "name"})
        out.erase(key);
    // The relative name is replaced by the absolute path, or by an empty string when there is no
    // folder or no valid model file.
    out["model"] = folder.empty() ? std::string() : modelPath(QString::fromStdString(folder.string()), *doc).toStdString();
    const Json bind = vstudio.contains("slots") && vstudio["slots"].is_object() ? vstudio["slots"] : Json::object();
    if (doc->contains("slots") && (*doc)["slots"].is_array()) {
        Json slotList = Json::array();
        for (const Json& slot : (*doc)["slots"]) {
            if (!slot.is_object())
                continue;
            Json s = slot;
            // -1 marks a slot without a usable binding. With {"left": 12} in the settings, the
            // slot "left" gets 12 and a slot "right" gets -1. Unlike slotWins, negative numbers
            // pass through here.
            int win = -1;
            if (slot.contains("id") && slot["id"].is_string() && bind.contains(slot["id"].get<std::string>())) {
                const Json& v = bind[slot["id"].get<std::string>()];
                if (v.is_number()) {
                    const double n = v.get<double>();
                    if (std::isfinite(n) && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                        win = static_cast<int>(n);
                }
            }
            s["win"] = win;
            slotList.push_back(std::move(s));
        }
        out["slots"] = std::move(slotList);
    }
    if (vstudio.is_object()) {
        if (vstudio.contains("quality") && vstudio["quality"].is_number())
            out["quality"] = vstudio["quality"];
        // An empty "startShot" leaves the document's value in force, whereas an empty
        // "startMotion" below does replace it.
        if (vstudio.contains("startShot") && vstudio["startShot"].is_string()
            && !vstudio["startShot"].get<std::string>().empty())
            out["startShot"] = vstudio["startShot"];
        if (vstudio.contains("startMotion") && vstudio["startMotion"].is_string())
            out["startMotion"] = vstudio["startMotion"];
        if (vstudio.contains("restart") && vstudio["restart"].is_number())
            out["restart"] = vstudio["restart"];
    }
    // "edit" is written only when true; the key is otherwise not set here.
    if (edit)
        out["edit"] = true;
    if (view)
        out["view"] = *view;
    return QString::fromStdString(out.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString LiveStudioService::engineJson(const Json& vstudio, const std::optional<Json>& assetOverride, bool edit,
                                      const std::optional<Json>& view)
{
    return engineJsonIn(libraryFolder(), vstudio, assetOverride, edit, view);
}

const LiveStudioLink& LiveStudioService::link()
{
    // The lambda is needed because default arguments are not part of a function's type, so
    // engineJson itself cannot be called through a one-argument signature.
    static const LiveStudioLink studio{&LiveStudioService::slotWins,
                                       [](const Json& vstudio) { return LiveStudioService::engineJson(vstudio); }};
    return studio;
}

void LiveStudioService::setReadCounterForTesting(int* counter)
{
    gLiveStudioReadCounter = counter;
}

void LiveStudioService::setRenameForTesting(RenameFunction fn)
{
    // Passing an empty function brings the system rename back.
    gLiveStudioRename = std::move(fn);
}

void LiveStudioService::clearCacheForTesting()
{
    // The next load then reads from disk even when the file's time has not changed.
    liveStudioCache().clear();
}
