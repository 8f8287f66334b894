#pragma once
// Helpers of the benches that measure this process: memory figures from
// /proc/self/status and a coroutine run to its end on the event loop.
#include <QCoreApplication>
#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <fstream>
#include <optional>
#include <string>

namespace benchprocess {

// A "/proc/self/status" figure in KiB ("VmHWM:", "VmRSS:"), or -1.
inline long statusKib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Resets the peak resident size, so the peak of what follows can be read.
inline void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

template <typename T>
T runToEnd(QCoro::Task<T> task)
{
    std::optional<T> out;
    auto wrapper = [&]() -> QCoro::Task<void> { out = co_await task; };
    auto running = wrapper();
    while (!out)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return *out;
}

} // namespace benchprocess
