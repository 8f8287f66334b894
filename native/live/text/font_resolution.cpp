/*
 * Turns font specs into file paths, loads those files into one process-wide fontconfig
 * configuration, and gives each thread a Pango font map over it. fontInfoFor looks in the cache
 * and, for a new spec or a failed file that has changed, reads family and metrics before adding
 * the file under the exclusive layout lock. Each successful add raises a generation number, which
 * FontMapLease compares with the one its thread's map last saw. The cache lock is taken before the
 * layout lock, and adding a file waits for every lease, so a thread holding a lease must not call
 * fontInfoFor.
 */
#include "live/text/font_resolution.h"

#include "live/text/font_map_lease.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace tarnwicklive {

namespace {

// Size and time of change of a font file that failed to load: a retry waits until they
// differ. exists false stands for a missing file.
struct FontFileStamp {
    // A missing file leaves all three fields at these defaults, so two stamps of a missing file
    // compare equal and no load is tried until the file appears.
    bool exists = false;
    long long size = 0;
    long long mtimeNs = 0;
    bool operator==(const FontFileStamp&) const = default;
};

// failedStamp counts only while loaded is false. A loaded entry is returned without another look
// at the disk.
struct FontCacheEntry {
    bool loaded = false;
    LiveFontInfo info;
    FontFileStamp failedStamp;
};

// One private fontconfig configuration for the whole process: the system's fonts plus
// every file a spec loaded. Never installed as fontconfig's current configuration, so
// other programs and fc-list see nothing of it.
struct FontRegistry {
    // Null when fontconfig could not load its configuration, so each use checks it first.
    FcConfig* config = nullptr;
    // Also guards defaultReady and defaultInfo, since defaultFontInfo runs only inside
    // fontInfoFor.
    std::mutex cacheLock;                       // the font spec cache, loads included
    std::map<std::string, FontCacheEntry, std::less<>> cache;
    std::shared_mutex layoutLock;               // exclusive while a file is added
    // Number of files added so far, raised only while layoutLock is held exclusively.
    std::atomic<unsigned long long> generation{0};
    bool defaultReady = false;
    LiveFontInfo defaultInfo;
};

FontRegistry& fontRegistry()
{
    // Never destroyed: threads may still lay out text while the process exits.
    static FontRegistry* registry = [] {
        auto* r = new FontRegistry();
        r->config = FcInitLoadConfigAndFonts();
        return r;
    }();
    return *registry;
}

// The time is kept in nanoseconds so that two writes within one second can still differ: 12 s and
// 5 ns gives 12000000005.
FontFileStamp stampOfFontFile(const std::string& path)
{
    FontFileStamp s;
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        s.exists = true;
        s.size = static_cast<long long>(st.st_size);
        s.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return s;
}

// Reads the first face only. FreeType's descender is negative below the baseline, so it is
// negated: with 2048 units per em, 1901 and -483 become about 0.928 and 0.236. A face without
// units per em, such as a pure bitmap font, counts as a failure and leaves info untouched.
bool readFaceMetrics(const std::string& path, LiveFontInfo& info)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    bool ok = false;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        if (face->units_per_EM > 0) {
            info.ascentPerEm = static_cast<double>(face->ascender) / face->units_per_EM;
            info.descentPerEm = -static_cast<double>(face->descender) / face->units_per_EM;
            ok = true;
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return ok;
}

// Family (its English name when the file has one), weight and slant of the file's first face.
bool queryFontFile(const std::string& path, LiveFontInfo& info)
{
    int count = 0;
    FcPattern* pattern = FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), 0, nullptr, &count);
    if (!pattern)
        return false;
    std::string family;
    FcChar8* name = nullptr;
    // The first family name is kept until one tagged "en" replaces it; a file without an English
    // name therefore keeps its first. The text is copied because the strings belong to the pattern
    // destroyed below.
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        FcChar8* lang = nullptr;
        const bool english = FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) == FcResultMatch
                             && std::string_view(reinterpret_cast<const char*>(lang)) == "en";
        if (family.empty() || english)
            family = reinterpret_cast<const char*>(name);
        if (english)
            break;
    }
    // These values stand when the pattern has no weight or slant, because a failed get leaves its
    // output alone.
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(pattern, FC_WEIGHT, 0, &weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(pattern, FC_SLANT, 0, &slant);
    FcPatternDestroy(pattern);
    if (family.empty())
        return false;
    info.family = family;
    // Fontconfig has its own weight scale, on which regular is 80 and bold 200; Pango needs 400
    // and 700.
    info.weight = FcWeightToOpenType(weight);
    info.italic = slant != FC_SLANT_ROMAN;
    return true;
}

// Worked out once, under the cache lock held by fontInfoFor. Only the metrics come from the
// matched file; the family keeps its default name, and if nothing matches the metrics keep their
// defaults too.
LiveFontInfo defaultFontInfo(FontRegistry& r)
{
    if (r.defaultReady)
        return r.defaultInfo;
    LiveFontInfo info;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kLiveDefaultFontFamily));
    if (pattern && r.config) {
        // FcFontMatch expects both substitutions to have been applied to the pattern, in this
        // order.
        FcConfigSubstitute(r.config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(r.config, pattern, &result)) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                readFaceMetrics(reinterpret_cast<const char*>(file), info);
            FcPatternDestroy(match);
        }
    }
    if (pattern)
        FcPatternDestroy(pattern);
    r.defaultInfo = info;
    r.defaultReady = true;
    return info;
}

// The file is parsed before the lock is taken, so running layouts hold up only the add itself. On
// failure info may already carry the file's family, so the caller has to replace it.
bool loadFontFile(FontRegistry& r, const std::string& path, LiveFontInfo& info)
{
    if (!r.config || !queryFontFile(path, info) || !readFaceMetrics(path, info))
        return false;
    std::unique_lock exclusive(r.layoutLock);
    if (!FcConfigAppFontAddFile(r.config, reinterpret_cast<const FcChar8*>(path.c_str())))
        return false;
    // Raised before the lock is released, so the next lease is sure to see the new number.
    r.generation.fetch_add(1);
    info.file = path;
    info.fromSpec = true;
    return true;
}

// One map per thread, released when the thread ends; a map is never handed to another thread.
struct ThreadFontMap {
    PangoFontMap* map = nullptr;
    unsigned long long generation = 0;
    ~ThreadFontMap()
    {
        if (map)
            g_object_unref(map);
    }
};

thread_local ThreadFontMap tlsLiveFontMap;

// A program at /opt/app/bin/run gives /opt/app/bin/data. When the link cannot be read the result
// is empty and the caller skips this folder.
std::string programDataDir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path())
        return {};
    return (exe.parent_path() / "data").string();
}

} // namespace

std::string resolveFontPath(std::string_view spec)
{
    if (spec.size() >= 5 && spec.substr(0, 5) == "file:")
        return std::string(spec.substr(5));
    if (spec.size() >= 6 && spec.substr(0, 6) == "asset:")
        return assetFilePath(spec.substr(6));
    return {};
}

std::string assetFilePath(std::string_view relative)
{
    std::string rel(relative);
    for (char& c : rel)
        if (c == '\\')
            c = '/';
    // Normalising first moves any surviving ".." to the front, so checking the first part is
    // enough: "a/../b" becomes "b", while "a/../../b" becomes "../b" and is refused.
    const std::filesystem::path normal = std::filesystem::path(rel).lexically_normal();
    if (rel.empty() || normal.empty() || normal.is_absolute() || normal.has_root_name())
        return {};
    if (*normal.begin() == "..")
        return {};

    std::vector<std::string> candidates;
    if (const char* env = std::getenv("TARNWICK_ASSETS_DIR"); env && *env) {
        std::filesystem::path inside = normal;
        // "assets/fonts/a.ttf" is looked up as "fonts/a.ttf" under the variable's folder but keeps
        // "assets/" under data. A bare "assets" leaves nothing and adds no candidate.
        if (*normal.begin() == "assets") {
            inside.clear();
            for (auto it = std::next(normal.begin()); it != normal.end(); ++it)
                inside /= *it;
        }
        if (!inside.empty())
            candidates.push_back((std::filesystem::path(env) / inside).string());
    }
    if (const std::string data = programDataDir(); !data.empty())
        candidates.push_back((std::filesystem::path(data) / normal).string());
    if (candidates.empty())
        return {};
    for (const std::string& c : candidates)
        if (::access(c.c_str(), F_OK) == 0)
            return c;
    // When no candidate exists a path is still returned, so fontInfoFor can stamp the file as
    // missing and load it once it turns up.
    return candidates.back();
}

// The cache lock is held through the whole load, so two threads asking for the same spec never add
// its file twice.
LiveFontInfo fontInfoFor(const std::string& spec)
{
    FontRegistry& r = fontRegistry();
    std::lock_guard guard(r.cacheLock);
    const std::string path = resolveFontPath(spec);
    if (path.empty())
        return defaultFontInfo(r);

    auto it = r.cache.find(spec);
    if (it != r.cache.end()) {
        if (it->second.loaded)
            return it->second.info;
        if (stampOfFontFile(path) == it->second.failedStamp)
            return defaultFontInfo(r);
    }
    FontCacheEntry entry;
    // Stamped before the load: if the file is replaced while being read, the stored stamp no
    // longer matches and the next call tries again.
    const FontFileStamp before = stampOfFontFile(path);
    if (before.exists && loadFontFile(r, path, entry.info)) {
        entry.loaded = true;
    } else {
        entry.failedStamp = before;
        entry.info = defaultFontInfo(r);
    }
    r.cache[spec] = entry;
    return entry.info;
}

// The shared lock is taken before anything else and kept for the lease's life, so the generation
// cannot move meanwhile. A thread must not take a second lease while it holds one, as
// std::shared_mutex does not allow recursive locking.
FontMapLease::FontMapLease()
    : lock_(fontRegistry().layoutLock)
{
    FontRegistry& r = fontRegistry();
    ThreadFontMap& mine = tlsLiveFontMap;
    const unsigned long long now = r.generation.load();
    if (!mine.map) {
        mine.map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        if (mine.map && r.config)
            pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(mine.map), r.config);
        mine.generation = now;
    } else if (mine.generation != now) {
        // The map is kept and told that its configuration changed, so it drops what it cached
        // before the new file came in.
        pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(mine.map));
        mine.generation = now;
    }
    // Stays null when Pango could not create a map, so users of map() have to check.
    map_ = mine.map;
}

} // namespace tarnwicklive
