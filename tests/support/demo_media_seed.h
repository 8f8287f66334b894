#pragma once
// The demo backend makes its catalogue's pictures and graphics clips with ffmpeg in its
// data folder (3-4 s on two cores) and keeps them there while the catalogue's list of
// media stays the same (a stamp beside them says which list made them). Cases that each
// start it in a fresh folder share one making per test process: the first start's media
// are kept aside, and each later folder gets a copy before its start, which the stamp
// then accepts. A copy that does not match the list is made anew by the backend.
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "support/test_paths.h"

namespace testsupport {

class DemoMediaSeed {
public:
    // Copies the media kept by an earlier start into `dataFolder`, when there are some.
    static void into(const std::string& dataFolder)
    {
        const std::filesystem::path kept = keptMedia();
        std::error_code ec;
        if (!std::filesystem::exists(kept / "made.txt", ec))
            return;
        std::filesystem::create_directories(dataFolder, ec);
        std::filesystem::copy(kept, std::filesystem::path(dataFolder) / "media",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing, ec);
    }

    // Keeps the media a started backend made in `dataFolder`, unless some are kept already.
    static void keepFrom(const std::string& dataFolder)
    {
        const std::filesystem::path kept = keptMedia();
        const std::filesystem::path made = std::filesystem::path(dataFolder) / "media";
        std::error_code ec;
        if (std::filesystem::exists(kept / "made.txt", ec) || !std::filesystem::exists(made / "made.txt", ec))
            return;
        // Copied under another name first, so a half copy is never taken for the media.
        const std::filesystem::path partial = kept.parent_path() / "partial";
        std::filesystem::remove_all(partial, ec);
        std::filesystem::copy(made, partial, std::filesystem::copy_options::recursive, ec);
        if (!ec)
            std::filesystem::rename(partial, kept, ec);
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
        static const std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
        return folder->path() / "media";
    }
};

} // namespace testsupport
