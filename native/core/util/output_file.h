#pragma once

#include <string>

namespace tarnwick {

// A file written under a temporary name beside its final path and moved into place
// only once complete, so a crash, kill or failure never leaves a finished-looking file
// at the final path (and never spoils an older file there).
class OutputFile {
public:
    explicit OutputFile(std::string finalPath);
    // Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& finalPath() const { return finalName; }
    // Where the writer writes: a hidden name in the final path's folder that keeps the
    // final path's extension.
    const std::string& tempPath() const { return tempName; }

    // Flushes the temporary file to disk and renames it to the final path. On failure
    // the temporary file is removed and `error` says why.
    bool commit(std::string* error = nullptr);
    // Removes the unfinished temporary file.
    void discard();

private:
    std::string finalName;
    std::string tempName;
    bool committed = false;
};

// A fresh temporary name beside `path` (same folder and extension, process id and random
// bits in the name so that two writers never share one).
std::string temporaryNameBeside(const std::string& path);

// Whether a finished output may be moved to `path`: nothing is there yet, or a plain file
// (or a link) that the new one replaces. Never a device or a folder.
bool replaceableOutput(const std::string& path);

// Removes an unfinished output, only when it is a plain file (never a device, folder or
// the target of a link given as the path). `tag` starts the log line ("[RenderEngine]").
// True when something was removed.
bool removeUnfinishedOutput(const std::string& path, const char* tag = "[OutputFile]");

} // namespace tarnwick
