#pragma once

#include <string>

namespace runner {

// Crash folder, run stamp and output logs, then the process-wide crash handlers.
// With redirect, standard error and output go (unbuffered) to
// "stderr_<stamp>.log" and "stdout_<stamp>.log" in the crash folder.
// A crash writes "native_<stamp>.txt" (text report with the stack) and
// "native_<stamp>.dmp" (registers, the faulting thread's stack, memory map).
void installCrashHandlers(bool redirect);

// The folder and stamp chosen at installation (empty before, or without a home).
const std::string& crashFolder();
const std::string& runStamp();

// "YYYYMMDD_HHMMSS" of the local time.
std::string makeRunStamp();

// Test hook: crashes the process the named way ("segv", "abort", "purecall",
// "thread-segv"); unknown names do nothing.
void triggerTestCrash(const std::string& how);

// The installed alternate signal stack covers only threads that call this.
void installAltStackForThisThread();

} // namespace runner
