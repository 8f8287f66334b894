// The recording repack of the program plug-in: a stream copy into a regular MP4 on a
// thread of its own, at most one at a time; the application polls its state.
#include "live/plugin/live_stream_plugin.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/method_result.h"
#include "live/output/live_muxer.h"
#include "plugins/common/channel_args.h"

namespace tarnwicklive {

namespace {

// Both paths name one file: writing the target would truncate the recording being read.
bool repackSameFile(const std::string& src, const std::string& dst)
{
    namespace fs = std::filesystem;
    // The error_code overloads keep filesystem failures from throwing; a path that cannot be
    // checked falls through to the textual comparison below.
    std::error_code ec;
    // Two existing files are compared by identity, so a link to the recording counts as the
    // recording itself.
    if (fs::exists(src, ec) && fs::exists(dst, ec)) {
        const bool same = fs::equivalent(src, dst, ec);
        if (!ec && same)
            return true;
    }
    // The usual target does not exist yet. This resolves the part of the path that exists and
    // normalises the rest, so rec/./a.mp4 equals rec/a.mp4.
    const fs::path a = fs::weakly_canonical(src, ec);
    if (ec)
        return false;
    const fs::path b = fs::weakly_canonical(dst, ec);
    return !ec && a == b;
}

} // namespace

void LiveStreamPlugin::remuxRecording(const engine::EncodableMap* args, engine::MethodResult& result)
{
    const std::string src = args ? tarnwick::mapGetString(*args, "src") : std::string();
    const std::string dst = args ? tarnwick::mapGetString(*args, "dst") : std::string();
    if (src.empty() || dst.empty()) {
        result.error("INVALID", "src/dst missing");
        return;
    }
    if (repackSameFile(src, dst)) {
        result.error("INVALID", "src and dst are the same file");
        return;
    }
    // Test and claim are one atomic step, so two calls cannot both start. From here on each
    // outcome has to clear the flag, or later requests stay BUSY.
    if (repackRunning.exchange(true)) {
        result.error("BUSY", "a repack is already running");
        return;
    }
    // A finished worker stays joinable, and assigning over a joinable std::thread terminates the
    // process. The flag was free, so the old body is past its last store and the wait is short.
    joinRepack();
    repackProgress.store(0.0);
    {
        std::lock_guard lock(repackLock);
        repackError.clear();
    }
    // The paths are captured by value because the worker outlives this call; the plug-in itself
    // must outlive the worker.
    auto body = [this, src, dst] {
        const std::string error = LiveMuxer::repackFile(src, dst, &repackProgress);
        if (!error.empty())
            std::fprintf(stderr, "[LiveMux] repack %s -> %s failed: %s\n", src.c_str(), dst.c_str(), error.c_str());
        {
            std::lock_guard lock(repackLock);
            repackError = error;
        }
        // Cleared after the error is stored, so a poller that sees the repack finished reads this
        // run's result.
        repackRunning.store(false);
    };
    try {
        repackWorker = repackThreadStarter ? repackThreadStarter(body) : std::thread(body);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "[LiveMux] repack thread could not start: %s\n", e.what());
        {
            std::lock_guard lock(repackLock);
            repackError = std::string("start thread: ") + e.what();
        }
        // A failed start ends like a failed repack: the call still answers true, and the reason is
        // found by polling.
        repackRunning.store(false);
    }
    result.success(engine::EncodableValue(true));
}

std::string LiveStreamPlugin::repackErrorNow() const
{
    std::lock_guard lock(repackLock);
    return repackError;
}

void LiveStreamPlugin::joinRepack()
{
    if (repackWorker.joinable())
        repackWorker.join();
}

} // namespace tarnwicklive
