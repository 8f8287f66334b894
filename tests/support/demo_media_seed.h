#pragma once
// The demo backend makes its catalogue's pictures and graphics clips with ffmpeg in its
// data folder (about 4 s of CPU) and keeps them there while the catalogue's list of media
// stays the same (a stamp beside them says which list made them). Tests start it in fresh
// folders, in many processes, so the media one start made are kept in the build tree and
// each later folder gets a copy before its start, which the stamp then accepts. A copy
// that does not match the list (the catalogue changed) is made anew by the backend, and
// what it made replaces the kept media.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "support/test_paths.h"

namespace testsupport {

class DemoMediaSeed {
public:
    // Copies the kept media into `dataFolder`, when there are some.
    static void into(const std::string& dataFolder)
    {
        const std::filesystem::path kept = keptMedia();
        if (stampOf(kept).empty())
            return;
        std::error_code ec;
        std::filesystem::create_directories(dataFolder, ec);
        std::filesystem::copy(kept, std::filesystem::path(dataFolder) / "media",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
    }

    // Keeps the media a started backend made in `dataFolder`, unless the same are kept.
    static void keepFrom(const std::string& dataFolder)
    {
        const std::filesystem::path kept = keptMedia();
        const std::filesystem::path made = std::filesystem::path(dataFolder) / "media";
        const std::string stamp = stampOf(made);
        if (stamp.empty() || stamp == stampOf(kept))
            return;
        // Copied under a name of this process first and then renamed, so another process
        // never takes a half copy for the media; stale media are moved aside the same way.
        const std::string self = std::to_string(::getpid());
        const std::filesystem::path partial = kept.parent_path() / ("partial." + self);
        const std::filesystem::path stale = kept.parent_path() / ("stale." + self);
        std::error_code ec;
        std::filesystem::remove_all(partial, ec);
        std::filesystem::copy(made, partial, std::filesystem::copy_options::recursive, ec);
        if (ec)
            return;
        std::filesystem::rename(kept, stale, ec);
        std::filesystem::rename(partial, kept, ec);
        std::filesystem::remove_all(partial, ec);
        std::filesystem::remove_all(stale, ec);
    }

    // Starts `server` (a demobackend::DemoServer) in `dataFolder` with the kept media;
    // its port, or what its start gave.
    template <typename Server>
    static int start(Server& server, const std::string& dataFolder)
    {
        into(dataFolder);
        const int port = server.start(dataFolder);
        if (port > 0)
            keepFrom(dataFolder);
        return port;
    }

private:
    static std::filesystem::path keptMedia()
    {
        const std::filesystem::path folder = buildDir() / "test-cache";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        return folder / "demo-media";
    }
    static std::string stampOf(const std::filesystem::path& media)
    {
        std::ifstream in(media / "made.txt", std::ios::binary);
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
    }
};

} // namespace testsupport
