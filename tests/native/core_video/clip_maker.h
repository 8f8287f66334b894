#pragma once

// Tiny test clips made with the ffmpeg command (argument lists, no shell).

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

extern char** environ;

namespace cliptest {

// Runs ffmpeg with the arguments; true when it exited with 0.
inline bool ffmpeg(std::vector<std::string> args)
{
    std::vector<std::string> all = {"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 64 x 48 test pattern of `seconds` at `rate` (an ffmpeg rate text), H.264 into `path`,
// with extra output options before the path.
inline bool testPattern(const std::filesystem::path& path, const std::string& rate, double seconds,
                        std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"-f", "lavfi", "-i",
                                     "testsrc2=s=64x48:r=" + rate + ":d=" + std::to_string(seconds),
                                     "-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-g", "10",
                                     "-pix_fmt", "yuv420p"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path.string());
    return ffmpeg(args);
}

} // namespace cliptest
