#pragma once
// A child process started by argument list (never a shell string), its output sent to a
// file, stopped by its pid. For test servers that a case starts, kills and starts again.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

class SpawnedProcess {
public:
    SpawnedProcess() = default;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    ~SpawnedProcess() { stop(); }

    // `extraEnvironment` ("NAME=value" entries) goes to the child only: setting the
    // parent's environment while its threads read it is a race.
    bool start(std::vector<std::string> args, const std::string& logFile = "/dev/null",
               std::vector<std::string> extraEnvironment = {})
    {
        stop();
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : extraEnvironment)
            envp.push_back(e.data());
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid_ > 0;
    }

    // SIGKILL: the server dies as a crashed one would, without saying goodbye.
    void kill() { signalAndWait(SIGKILL, 5000); }
    // SIGTERM, then SIGKILL after a grace time.
    void stop()
    {
        if (pid_ > 0 && !signalAndWait(SIGTERM, 5000))
            signalAndWait(SIGKILL, 5000);
    }
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Runs a program to its end; true when it exits with 0.
    static bool run(std::vector<std::string> args, int timeoutMs = 5000)
    {
        SpawnedProcess p;
        if (!p.start(std::move(args)))
            return false;
        int status = 0;
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (waitpid(p.pid_, &status, WNOHANG) == p.pid_) {
                p.pid_ = -1;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    bool signalAndWait(int sig, int timeoutMs)
    {
        if (pid_ <= 0)
            return true;
        ::kill(pid_, sig);
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    pid_t pid_ = -1;
};

} // namespace testsupport
