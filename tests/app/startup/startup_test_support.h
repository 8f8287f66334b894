#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <functional>
#include <string>

#include "support/event_wait.h"
#include "support/isolated_home.h"
#include "support/run_task.h"

namespace startuptest {

using testsupport::IsolatedHome;
using testsupport::run;

// Spins the event loop until `done` answers true; false on time-out.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    return testsupport::waitUntil(done, timeoutMs);
}

// Spins the event loop for a while.
inline void spin(int ms)
{
    testsupport::spin(ms);
}

} // namespace startuptest
