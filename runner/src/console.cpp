/*
 * Decides whether the process's output should go to log files, and collects its arguments. The
 * environment override is read first; after it, a terminal, a file, a pipe or an attached debugger
 * is each enough to leave the output where it is.
 */
#include "console.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace runner {

bool debuggerAttached()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // "TracerPid:" is 10 characters long; atoi skips the tab after it, and 0 means no tracer.
    while (std::getline(in, line))
        if (line.rfind("TracerPid:", 0) == 0)
            return std::atoi(line.c_str() + 10) != 0;
    return false;
}

namespace {

bool isFileOrPipe(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return false;
    return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode);
}

} // namespace

bool shouldRedirectOutput()
{
    if (const char* force = std::getenv("TARNWICK_LOG_TO_FILES"); force && *force)
        return std::strcmp(force, "0") != 0;
    if (isatty(STDOUT_FILENO) || isatty(STDERR_FILENO))
        return false;
    if (isFileOrPipe(STDERR_FILENO) || isFileOrPipe(STDOUT_FILENO))
        return false;
    return !debuggerAttached();
}

std::vector<std::string> engineArguments(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return args;
}

} // namespace runner
