#pragma once

#include <QDateTime>
#include <QString>

#include <deque>
#include <functional>

enum class LogLevel { info, warn, error };

// "INFO", "WARN" or "ERROR".
QString logLevelName(LogLevel level);

// One entry of the in-memory diagnostic log.
struct LogEntry {
    LogLevel level;
    QString tag;
    QString message;
    QDateTime time; // local time

    // "[HH:MM:SS] LEVEL tag: message" (24-hour clock, no date, no fractions).
    QString toString() const;
};

// The process-wide in-memory log: the newest 200 entries, each also printed to the
// console as "[LEVEL] tag: message". Nothing is written to disk. UI thread only.
class AppLogger {
public:
    static constexpr int kMaxEntries = 200;
    using Listener = std::function<void()>;

    static AppLogger& instance();

    static void info(const QString& tag, const QString& message) { instance().add(LogLevel::info, tag, message); }
    static void warn(const QString& tag, const QString& message) { instance().add(LogLevel::warn, tag, message); }
    static void error(const QString& tag, const QString& message) { instance().add(LogLevel::error, tag, message); }

    const std::deque<LogEntry>& entries() const { return entries_; }

    // Listeners are called with no arguments after each added entry.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    AppLogger() = default;
    void add(LogLevel level, const QString& tag, const QString& message);

    std::deque<LogEntry> entries_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListenerId_ = 1;
};
