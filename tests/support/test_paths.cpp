/*
 * Finds the source and build trees through the environment, falling back to the current folder,
 * and makes temporary folders for tests.
 */
#include "support/test_paths.h"

#include <cstdlib>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

fs::path sourceDir()
{
    const char* v = std::getenv("TARNWICK_SOURCE_DIR");
    return v ? fs::path(v) : fs::current_path();
}

fs::path buildDir()
{
    const char* v = std::getenv("TARNWICK_BUILD_DIR");
    return v ? fs::path(v) : fs::current_path();
}

std::string builtProgram(const char* relativePath)
{
    return (buildDir() / relativePath).string();
}

TempDir::TempDir()
{
    std::string tmpl = (fs::temp_directory_path() / "tarnwick-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable string.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

} // namespace testsupport
