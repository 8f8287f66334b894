#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/test_paths.h"

namespace startuptest {

// Points the data, cache and config roots at a fresh folder for one test.
class IsolatedHome {
public:
    IsolatedHome()
    {
        const std::string root = dir_.path().string();
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
};

template <typename T>
auto run(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

// Spins the event loop until `done` answers true; false on time-out.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Spins the event loop for a while.
inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

} // namespace startuptest
