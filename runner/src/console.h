#pragma once

#include <string>
#include <vector>

namespace runner {

// Whether a debugger traces this process (TracerPid in /proc/self/status).
bool debuggerAttached();

// Whether standard output and error should go to log files: when the process was
// started without a terminal (from the desktop: /dev/null, a socket or nothing),
// not under a debugger, and not when the caller redirected them to a file or pipe.
// TARNWICK_LOG_TO_FILES=1 or =0 overrides the decision.
bool shouldRedirectOutput();

// The command line without the program name, as UTF-8 text. Arguments are passed on
// byte for byte (Linux arguments are already bytes); the runner interprets none.
std::vector<std::string> engineArguments(int argc, char** argv);

} // namespace runner
