#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The source tree and build tree (from the environment CTest sets).
std::filesystem::path sourceDir();
std::filesystem::path buildDir();
// A program of the build tree, given by its path relative to the build folder: test
// sources name helpers that way, so their text is the same in every checkout (an
// absolute path in a compile definition makes every batch of the target miss ccache).
std::string builtProgram(const char* relativePath);

// A fresh, empty folder for one test, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace testsupport
