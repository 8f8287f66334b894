/*
 * Each message goes through add, which stores it, prints it to stderr and then calls the
 * listeners, so a listener reading entries() already finds the new entry.
 */
#include "app/utils/app_logger.h"

#include <cstdio>

QString logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::info:
        return QStringLiteral("INFO");
    case LogLevel::warn:
        return QStringLiteral("WARN");
    case LogLevel::error:
        return QStringLiteral("ERROR");
    }
    return QStringLiteral("INFO");
}

QString LogEntry::toString() const
{
    // One arg call fills all four places in a single pass, so a "%1" inside the message stays as
    // it is.
    return QStringLiteral("[%1] %2 %3: %4")
        .arg(time.time().toString(QStringLiteral("HH:mm:ss")), logLevelName(level), tag, message);
}

AppLogger& AppLogger::instance()
{
    static AppLogger* logger = new AppLogger(); // lives until the process ends
    return *logger;
}

int AppLogger::addListener(Listener listener)
{
    int id = nextListenerId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void AppLogger::removeListener(int id)
{
    // A listener removed during a notification round can still be called in that round, because
    // add walks a copy.
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void AppLogger::add(LogLevel level, const QString& tag, const QString& message)
{
    entries_.push_back(LogEntry{level, tag, message, QDateTime::currentDateTime()});
    while (entries_.size() > static_cast<size_t>(kMaxEntries))
        entries_.pop_front();
    const QByteArray line = QStringLiteral("[%1] %2: %3").arg(logLevelName(level), tag, message).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    auto copy = listeners_; // a listener may add or remove listeners
    for (auto& [id, fn] : copy) {
        // A throwing listener neither stops the later ones nor reaches the code that logged.
        try {
            if (fn)
                fn();
        } catch (...) {
        }
    }
}
