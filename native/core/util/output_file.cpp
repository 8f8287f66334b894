#include "core/util/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

namespace tarnwick {

namespace fs = std::filesystem;

std::string temporaryNameBeside(const std::string& path)
{
    static thread_local std::mt19937_64 bits{std::random_device{}()};
    const fs::path p(path);
    char tag[48];
    std::snprintf(tag, sizeof tag, ".%ld-%08llx.part", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(bits() & 0xFFFFFFFFull));
    const std::string name = "." + p.filename().string() + tag + p.extension().string();
    return (p.parent_path() / name).string();
}

bool replaceableOutput(const std::string& path)
{
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    return !path.empty() && (st.type() == fs::file_type::not_found || fs::is_regular_file(st)
                             || fs::is_symlink(st));
}

bool removeUnfinishedOutput(const std::string& path, const char* tag)
{
    if (path.empty())
        return false;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec)))
        return false;
    if (!fs::remove(path, ec))
        return false;
    std::fprintf(stderr, "%s Removed unfinished output %s\n", tag, path.c_str());
    return true;
}

OutputFile::OutputFile(std::string finalPath)
    : finalName(std::move(finalPath)), tempName(temporaryNameBeside(finalName))
{
}

OutputFile::~OutputFile()
{
    if (!committed)
        discard();
}

void OutputFile::discard()
{
    removeUnfinishedOutput(tempName);
}

bool OutputFile::commit(std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        discard();
        return false;
    };
    // Data first, then the name: after a crash the final path holds either the old
    // file or the whole new one.
    const int fd = ::open(tempName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail("Finished output is missing: " + tempName);
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced)
        return fail("Could not flush the output to disk: " + tempName);
    std::error_code ec;
    if (!replaceableOutput(finalName))
        return fail("The output path is not a plain file: " + finalName);
    fs::rename(tempName, finalName, ec);
    if (ec)
        return fail("Could not move the output into place: " + finalName + " (" + ec.message() + ")");
    committed = true;
    return true;
}

} // namespace tarnwick
