/*
 * Starts a program found through PATH without a shell, collects its standard output through a pipe
 * and returns it with the exit code. Standard error is discarded. makeLavfi() builds an ffmpeg
 * command on top of this and reduces the result to success or failure.
 */
#pragma once
// Runs ffmpeg / ffprobe for media tests: argument lists only, standard output captured.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace mediatest {

struct ProcessResult {
    // Stays -1 when the pipe or the spawn fails, and is also -1 when a signal ended the child.
    int exitCode = -1;
    std::string out;
};

inline ProcessResult runProcess(const std::vector<std::string>& args) {
    ProcessResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1 /*O_WRONLY*/, 0);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read loop would never see end of file.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return result;
    }
    char buf[4096];
    ssize_t n;
    // Reads to the end before waiting: a child with more output than the pipe holds would block,
    // and waitpid() with it.
    while ((n = read(pipeFds[0], buf, sizeof(buf))) > 0)
        result.out.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// ffmpeg -f lavfi source into path; true on success.
inline bool makeLavfi(const std::string& source, const std::string& path,
                      const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
                                     "-i", source};
    // Options placed between the input and the output path apply to the output file.
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(path);
    return runProcess(args).exitCode == 0;
}

} // namespace mediatest
