/*
 * Works out the per-user folders of an edition and creates them on request. Each lookup starts
 * from a base folder given by an XDG variable or by home(), then appends the edition and a fixed
 * tail. When no home folder is found, an empty path passes up through the whole chain, so callers
 * test for empty instead of getting a path relative to the working directory. The lookups create
 * nothing on disk; ensureDir and privateTempDir do.
 */
#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>


namespace fs = std::filesystem;

namespace platform {

namespace {

fs::path home()
{
    if (const char* h = std::getenv("HOME"); h && *h == '/')
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return {};
}

// XDG base directories: an absolute value of the variable wins; a relative one is
// ignored, as the base directory rules require.
fs::path xdg(const char* var, const char* fallbackBelowHome)
{
    if (const char* v = std::getenv(var); v && *v == '/')
        return v;
    fs::path h = home();
    // With HOME=/home/u and XDG_CACHE_HOME unset, cacheHome() gives /home/u/.cache.
    return h.empty() ? fs::path() : h / fallbackBelowHome;
}

} // namespace

fs::path dataHome() { return xdg("XDG_DATA_HOME", ".local/share"); }
fs::path cacheHome() { return xdg("XDG_CACHE_HOME", ".cache"); }
fs::path configHome() { return xdg("XDG_CONFIG_HOME", ".config"); }

fs::path dataRoot(const std::string& edition)
{
    fs::path base = dataHome();
    return base.empty() ? base : base / edition;
}

fs::path filesDir(const std::string& edition)
{
    fs::path root = dataRoot(edition);
    return root.empty() ? root : root / "files";
}

fs::path cacheRoot(const std::string& edition)
{
    fs::path base = cacheHome();
    return base.empty() ? base : base / edition;
}

fs::path crashReportsDir(const std::string& edition)
{
    fs::path files = filesDir(edition);
    return files.empty() ? files : files / "crash_reports";
}

fs::path gpuPreferencePath(const std::string& edition)
{
    fs::path files = filesDir(edition);
    return files.empty() ? files : files / "gpu_pref.txt";
}

bool ensureDir(const fs::path& dir)
{
    if (dir.empty())
        return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories also returns false when the folder already exists, so success is judged
    // by what is there now.
    return fs::is_directory(dir, ec);
}

fs::path privateTempDir(const std::string& edition, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return fs::path();
    };
    fs::path root = cacheRoot(edition);
    if (root.empty())
        return fail("no home folder");
    if (!ensureDir(root))
        return fail("cannot create " + root.string());
    fs::path tmp = root / "tmp";
    // A folder left by an earlier call is accepted here; the checks below decide whether it can be
    // used.
    if (::mkdir(tmp.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + tmp.string() + ": " + std::strerror(errno));
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link fails the folder test below even when it
    // points to a folder.
    if (::lstat(tmp.c_str(), &st) != 0)
        return fail("cannot inspect " + tmp.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return fail(tmp.string() + " is not a folder");
    if (st.st_uid != ::getuid())
        return fail(tmp.string() + " belongs to another user");
    // Mode 0755 & 0077 leaves 0055, so a folder open to group or others is narrowed to 0700.
    if ((st.st_mode & 0077) != 0 && ::chmod(tmp.c_str(), 0700) != 0)
        return fail("cannot make " + tmp.string() + " private");
    return tmp;
}

} // namespace platform
