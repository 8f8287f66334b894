#include "live_test_locale.h"

#include "support/test_paths.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Generates the locale into a fresh folder and renames it into place, so test processes
// running side by side never see a half-written one.
std::string ensureGermanLocaleDir(std::string& error)
{
    // Kept in the build folder: one localedef run (about 2 s) serves every later test process.
    const fs::path root = testsupport::buildDir() / "tests-tmp" / "live-locales";
    const fs::path done = root / "de_DE.UTF-8" / "LC_NUMERIC";
    std::error_code ec;
    if (fs::exists(done, ec))
        return root.string();
    fs::create_directories(root, ec);
    std::string tmpl = (root / "gen-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        error = std::string("mkdtemp: ") + std::strerror(errno);
        return {};
    }
    const std::string target = tmpl + "/de_DE.UTF-8";
    // The tests switch only the numbers: a definition of LC_NUMERIC alone compiles in a
    // quarter of the time of the whole German locale (its character classes and collation
    // are most of that). localedef warns about the other categories and, with -c, still
    // writes this one.
    const std::string definition = tmpl + "/numeric.def";
    const std::string log = tmpl + "/localedef.log";
    std::ofstream(definition) << "LC_NUMERIC\ncopy \"de_DE\"\nEND LC_NUMERIC\n";
    const char* argv[] = {"localedef", "-c", "-i", definition.c_str(), "-f", "UTF-8", target.c_str(), nullptr};
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    posix_spawn_file_actions_addopen(&output, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&output, 1, 2);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, "localedef", &output, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&output);
    if (started != 0) {
        error = "localedef could not be started (package locales)";
        fs::remove_all(tmpl, ec);
        return {};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!fs::exists(fs::path(target) / "LC_NUMERIC", ec)) {
        std::ifstream said(log);
        error = "localedef did not write de_DE.UTF-8 (status " + std::to_string(status) + "): "
                + std::string(std::istreambuf_iterator<char>(said), {});
        fs::remove_all(tmpl, ec);
        return {};
    }
    fs::rename(target, root / "de_DE.UTF-8", ec); // another process may have won the race
    fs::remove_all(tmpl, ec);
    if (!fs::exists(done, ec)) {
        error = "generated locale could not be moved into place";
        return {};
    }
    return root.string();
}

} // namespace

ScopedGermanNumbers::ScopedGermanNumbers()
{
    if (const char* current = std::setlocale(LC_NUMERIC, nullptr))
        previous_ = current;
    const std::string dir = ensureGermanLocaleDir(error_);
    if (dir.empty())
        return;
    setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        error_ = "setlocale(LC_NUMERIC, de_DE.UTF-8) refused";
        return;
    }
    if (std::strcmp(std::localeconv()->decimal_point, ",") != 0)
        error_ = "de_DE.UTF-8 has no decimal comma";
}

ScopedGermanNumbers::~ScopedGermanNumbers()
{
    std::setlocale(LC_NUMERIC, previous_.c_str());
}
