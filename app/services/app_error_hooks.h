#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <exception>
#include <functional>

// Where uncaught errors of the application logic go. Three hooks feed one crash
// recorder:
//   the guarded zone  - every background task started through runGuarded() (and the
//                       start-up body itself): context "ZoneGuard";
//   the framework hook - errors raised while a screen is built (guardBuild()): printed
//                       first, context = the build's description ("null" when none);
//   the platform hook  - errors that escape everything (std::terminate): context
//                       "PlatformDispatcher", then the previous terminate handler runs.
// The recorder is the crash-report service once it is installed; until then the
// error is printed, written to the in-memory log and the session is marked as crashed.
class AppErrorHooks {
public:
    using Recorder = std::function<void(const QString& error, const QString& stack, const QString& context)>;

    static inline const QString kZoneContext = QStringLiteral("ZoneGuard");
    static inline const QString kPlatformContext = QStringLiteral("PlatformDispatcher");

    static void setRecorder(Recorder recorder); // null restores the default
    static void recordCrash(const QString& error, const QString& stack, const QString& context);
    // The record used before a recorder is installed and when the recorder itself fails:
    // console, in-memory log, session log and its crash mark.
    static void recordDefault(const QString& error, const QString& stack, const QString& context);

    // The guarded zone's handler.
    static void zoneError(std::exception_ptr error);
    // Starts `task` without awaiting it; an error it lets out reaches zoneError().
    static void runGuarded(QCoro::Task<void>&& task);

    // The framework hook: prints the error in the toolkit's form, then records it with
    // the description as context.
    static void frameworkError(std::exception_ptr error, const QString& description);
    // Runs a build step; an exception it throws goes to frameworkError() and the step
    // answers false.
    static bool guardBuild(const QString& description, const std::function<void()>& build);

    // Installs the platform hook (once; later calls do nothing).
    static void installPlatformHook();

    static QString describe(std::exception_ptr error);
};
