/*
 * Turns uncaught exceptions and std::terminate into crash records. The entry points convert an
 * exception_ptr to text with describe() and pass it, with an empty stack, to recordCrash(). That
 * tries the installed recorder and falls back to recordDefault(). The recorder, the previous
 * terminate handler and the installed flag are shared by the whole process.
 */
#include "app/services/app_error_hooks.h"

#include <QDebug>

#include <qcoro/qcorotask.h>

#include <cstdio>

#include "app/utils/app_logger.h"
#include "app/services/smart_logger.h"

namespace {

AppErrorHooks::Recorder& recorder()
{
    // Built on first use, so a crash recorded during another file's static initialisation still
    // finds a valid, empty recorder.
    static AppErrorHooks::Recorder r;
    return r;
}

std::terminate_handler g_previousTerminate = nullptr;
bool g_platformHookInstalled = false;

} // namespace

void AppErrorHooks::recordDefault(const QString& error, const QString& stack, const QString& context)
{
    std::fprintf(stderr, "[Crash] %s: %s\n", context.toUtf8().constData(), error.toUtf8().constData());
    std::fflush(stderr);
    AppLogger::error(QStringLiteral("Crash"), context + QStringLiteral(": ") + error);
    SmartLogger::error(QStringLiteral("Crash"), error, nullptr, stack.isEmpty() ? std::nullopt : std::optional<QString>(stack));
    SmartLogger::markCrash();
}

namespace {

void onTerminate()
{
    // Only what is safe while the process ends: record synchronously, then hand over.
    static bool inside = false;
    // Set before recording starts: if recording itself ends in std::terminate, the second entry
    // skips to the previous handler instead of recursing.
    if (!inside) {
        inside = true;
        try {
            // current_exception() is null when terminate was called with no exception in flight;
            // describe() then answers "unknown error".
            AppErrorHooks::recordCrash(AppErrorHooks::describe(std::current_exception()), QString(),
                                       AppErrorHooks::kPlatformContext);
            SmartLogger::flushNow();
        } catch (...) {
        }
    }
    if (g_previousTerminate)
        g_previousTerminate();
    // A terminate handler must not return, so this ends the process when there is no previous
    // handler or it comes back.
    std::abort();
}

// Takes the task by value so that the coroutine frame owns it after runGuarded() has returned.
QCoro::Task<void> guarded(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        AppErrorHooks::zoneError(std::current_exception());
    }
}

} // namespace

QString AppErrorHooks::describe(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown error");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("an exception of an unknown type");
    }
}

void AppErrorHooks::setRecorder(Recorder r)
{
    recorder() = std::move(r);
}

void AppErrorHooks::recordCrash(const QString& error, const QString& stack, const QString& context)
{
    if (recorder()) {
        try {
            recorder()(error, stack, context);
            // Reached only if the recorder did not throw. One that fails halfway may have stored
            // the crash already, and the default then records it again.
            return;
        } catch (...) {
            // fall back to the default below
        }
    }
    recordDefault(error, stack, context);
}

void AppErrorHooks::zoneError(std::exception_ptr error)
{
    recordCrash(describe(error), QString(), kZoneContext);
}

void AppErrorHooks::runGuarded(QCoro::Task<void>&& task)
{
    // The wrapper holds the task; QCoro keeps a started, unawaited task running.
    guarded(std::move(task));
}

void AppErrorHooks::frameworkError(std::exception_ptr error, const QString& description)
{
    const QString text = describe(error);
    std::fprintf(stderr, "══╡ EXCEPTION CAUGHT BY WIDGETS LIBRARY ╞══\nThe following exception was thrown %s:\n%s\n",
                 description.isEmpty() ? "building a widget" : description.toUtf8().constData(),
                 text.toUtf8().constData());
    std::fflush(stderr);
    recordCrash(text, QString(), description.isEmpty() ? QStringLiteral("null") : description);
}

bool AppErrorHooks::guardBuild(const QString& description, const std::function<void()>& build)
{
    try {
        build();
        return true;
    } catch (...) {
        frameworkError(std::current_exception(), description);
        return false;
    }
}

void AppErrorHooks::installPlatformHook()
{
    // A second set_terminate() would return onTerminate itself as the previous handler, which
    // would then call itself without end.
    if (g_platformHookInstalled)
        return;
    g_platformHookInstalled = true;
    g_previousTerminate = std::set_terminate(onTerminate);
}
