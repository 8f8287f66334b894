#pragma once

namespace platform {

// Puts the calling thread behind the process's other threads when the CPUs are short:
// for work only shown on this machine (a monitor's picture), never for work that feeds
// an output. Raises the thread's nice value by `steps` (at most to the lowest priority),
// which needs no privilege; the thread keeps it until it ends. False where it could not.
bool runThisThreadBehindOthers(int steps = 10);

} // namespace platform
