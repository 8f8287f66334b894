#pragma once

#include <filesystem>
#include <string>

#include "platform/edition_table.h"

// Where this user's files live, shared by the runner and the application.
//   data root:  $XDG_DATA_HOME/<EDITION>   (default ~/.local/share/<EDITION>)
//   files:      <data root>/files          (settings, projects, crash_reports, gpu_pref.txt)
//   cache root: $XDG_CACHE_HOME/<EDITION>  (default ~/.cache/<EDITION>)
//   temp:       <cache root>/tmp, private to the user (0700), never the shared /tmp
// Every function returns an empty path when the user's home cannot be determined.
namespace platform {

std::filesystem::path dataHome();   // $XDG_DATA_HOME or ~/.local/share
std::filesystem::path cacheHome();  // $XDG_CACHE_HOME or ~/.cache
std::filesystem::path configHome(); // $XDG_CONFIG_HOME or ~/.config

std::filesystem::path dataRoot(const std::string& edition = editionKey());
std::filesystem::path filesDir(const std::string& edition = editionKey());
std::filesystem::path cacheRoot(const std::string& edition = editionKey());
std::filesystem::path crashReportsDir(const std::string& edition = editionKey());
std::filesystem::path gpuPreferencePath(const std::string& edition = editionKey());

// The private temporary folder, created on demand with mode 0700. A folder that is
// not a real directory owned by this user (a link, someone else's) is refused:
// the result is then empty and error (if given) says why.
std::filesystem::path privateTempDir(const std::string& edition = editionKey(),
                                     std::string* error = nullptr);

// Creates a folder and its parents; true when it exists afterwards.
bool ensureDir(const std::filesystem::path& dir);

} // namespace platform
