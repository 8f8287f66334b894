// Live output benchmark (run by hand): a 1080p30 program paced in real time for 20 s plus
// AAC blocks every 20 ms, encoded once and written both to a fragmented MP4 recording and
// through the multistream set to a loopback RTMP server (an `ffmpeg -listen` process).
// The work runs in live_record; this driver starts the server and the recorder by
// argument list and reads the recorder's CPU time from the kernel when it ends.
//
//   build/bin/live_output_bench [--size WxH] [--fps N] [--seconds S] [--kbps K]
//
// Prints the recorder's CPU seconds, wall seconds, CPU share (CPU s / wall s) and per
// core, late frames (pictures encoded after their own slot had passed) and dropped
// packets of the recording and the stream.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the children
// inherit this process's environment, PATH included.
extern char** environ;

namespace {

// Binds to port 0, which makes the kernel choose an unused port, and reads the choice back with
// getsockname. The socket is closed again because ffmpeg has to bind the port itself.
int benchFreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Looks for the listener in the kernel's socket table instead of connecting, since a trial
// connection would take the single one that ffmpeg accepts with -listen 1.
bool benchListening(int port)
{
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is a listening TCP socket. The heading line of the table never matches the
        // wanted address.
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

// Starts a program without a shell, so arguments need no quoting. Returns its pid, or -1 when it
// could not be started. args needs at least the program name, and the caller has to reap the
// child.
pid_t benchSpawn(const std::vector<std::string>& args, const std::string& outFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The actions run in order: stdout is opened on the file first, then stderr is made a copy
        // of it, so both share one file offset and do not overwrite each other.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which outlive the spawn call.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // A name without a slash, such as ffmpeg, is searched for in PATH, while the recorder's full
    // path is used as it is.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Keeps overwriting the result, so the latest line that begins with the prefix wins. A file that
// cannot be read, or has no such line, gives an empty string.
std::string benchLastLine(const std::string& file, const std::string& prefix)
{
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            last = line;
    return last;
}

// Reads the integer right after the first occurrence of the key: "late=" in "frames=600 late=2"
// gives 2. A missing key gives -1, which tells it apart from a true count of 0.
long long benchField(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? -1 : std::atoll(line.c_str() + at + key.size());
}

} // namespace

int main(int argc, char** argv)
{
    std::string size = "1920x1080";
    std::string fps = "30";
    std::string seconds = "20";
    std::string kbps = "6000";
    // Options are read in pairs. A last option without a value is ignored, and an unknown one is
    // skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--size")
            size = argv[i + 1];
        else if (arg == "--fps")
            fps = argv[i + 1];
        else if (arg == "--seconds")
            seconds = argv[i + 1];
        else if (arg == "--kbps")
            kbps = argv[i + 1];
    }
    // The recorder is looked for beside this executable, so the benchmark can be started from any
    // working directory.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string recorder = (self.parent_path() / "live_record").string();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("live_output_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    const int port = benchFreePort();
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/app/bench";
    const pid_t server = benchSpawn({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-listen", "1", "-f", "flv",
                                     "-i", url, "-c", "copy", "-f", "flv", (dir / "received.flv").string()},
                                    (dir / "server.log").string());
    // Polls for up to 5 s (200 × 25 ms). The recorder must not start before the server listens, or
    // its connection would be refused.
    for (int i = 0; i < 200 && !benchListening(port); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (server < 0 || !benchListening(port)) {
        std::fprintf(stderr, "live_output_bench: the loopback server did not start\n");
        return 1;
    }

    const std::string log = (dir / "record.log").string();
    // The clock starts before the spawn, so wall time includes the recorder's start-up and
    // shutdown as well as the paced program.
    const auto begun = std::chrono::steady_clock::now();
    const pid_t pid = benchSpawn({recorder, "--size", size, "--fps", fps, "--kbps", kbps, "--seconds", seconds,
                                  "--record", (dir / "rec.part.mp4").string(), "--rtmp", url, "--multi"},
                                 log);
    if (pid < 0) {
        std::fprintf(stderr, "live_output_bench: %s did not start\n", recorder.c_str());
        return 1;
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child, so the CPU time of the ffmpeg server is kept out
    // of the result.
    wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    int serverStatus = 0;
    // Gives the server up to 5 s (100 × 50 ms) to finish by itself. waitpid returns 0 only while
    // it is still running, so the loop ends as soon as it exits.
    for (int i = 0; i < 100 && waitpid(server, &serverStatus, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(server, SIGKILL);
    waitpid(server, &serverStatus, 0);

    // Adds user and system time: 3.25 s and 1.5 s give 4.75 s. Over 20 s of wall time on 8 cores
    // that prints a share of 0.24 and 3.0 %.
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // hardware_concurrency may return 0 when the count is unknown, and the value is a divisor
    // below.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::string done = benchLastLine(log, "done ");
    const std::string encoder = benchLastLine(log, "encoder ");
    std::printf("%s\n", encoder.c_str());
    std::printf("recorder exit %d, %s\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, done.c_str());
    std::printf("cpu %.2f s, wall %.2f s, cpu share %.2f (%.1f %% of %u cores)\n", cpu, wall, cpu / wall,
                100.0 * cpu / wall / cores, cores);
    // The two dropped counts differ only in spelling: the recording's is written as dropped= and
    // the stream's as a quoted JSON key.
    std::printf("frames %lld, late frames %lld, dropped packets: recording %lld, stream %lld\n",
                benchField(done, "frames="), benchField(done, "late="), benchField(done, "dropped="),
                benchField(done, "\"dropped\":"));
    // The log lines were copied into strings above, so the directory can go, along with the
    // recording and the received stream.
    std::filesystem::remove_all(dir);
    // Success depends on the recorder alone; the server's exit status is not considered.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
