#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <optional>

// The session log that support asks users to switch on ("debug_mode"): while enabled,
// one JSON object per line into "<files>/smart_logs/session_<stamp>.json":
//   {"ts", "level", "tag", "msg", ["data"], ["stack"]}
// Lines are buffered and appended every 500 ms; a session file stops growing at 2 MiB;
// at most ten session files are kept at start (crash sessions, renamed
// "..._crash.json", are never pruned). Nothing is built, buffered or written while
// the log is off. Never throws, never shows anything. UI thread only.
class SmartLogger {
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kFlushIntervalMs = 500;
    static constexpr qint64 kMaxFileBytes = 2'097'152;
    static constexpr int kMaxSessions = 10;
    static constexpr int kStackLines = 10;

    static inline bool enabled = false;
    static inline QString appVersion;

    static QCoro::Task<void> init();
    static void info(const QString& tag, const QString& message, const Json* data = nullptr);
    static void warn(const QString& tag, const QString& message, const Json* data = nullptr);
    static void error(const QString& tag, const QString& message, const Json* data = nullptr,
                      const std::optional<QString>& stack = std::nullopt);
    static QCoro::Task<void> startNewSession();
    static void markCrash();
    static QStringList recentSessionPaths();
    static void markSent(const QStringList& paths);

    // The current session file, empty before init() or when the folder could not be made.
    static QString currentPath();
    // "session_<yyyy-MM-ddTHH-mm-ss>.json" for a local time.
    static QString sessionFileName(const class QDateTime& localTime);
    // The "ts" text of a local time given in microseconds since the epoch.
    static QString timestamp(qint64 epochMicros);

    // ---- test seams ----
    static void flushNow();
    static int bufferedLines();
    static void resetForTesting(); // not initialised, no path, timer stopped, buffer empty
    static void pruneOldSessionsForTesting(const QString& folder);

private:
    static void log(const char* level, const QString& tag, const QString& message, const Json* data,
                    const std::optional<QString>& stack);
    static void flush();
    static void pruneOldSessions(const QString& folder);
    static void pruneForNewProject(const QString& folder);
    static QString readLastSent(const QString& folder);
    static void logDeviceInfo();
};
