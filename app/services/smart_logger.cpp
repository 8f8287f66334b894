/*
 * Turns log calls into JSON lines held in memory, which a repeating timer appends to the current
 * session file. All methods share one LoggerState; log() accepts a line only when the log is
 * enabled and init() has set the path. Starting a session or marking a crash flushes first, so
 * buffered lines reach the file they belong to, and then changes the path. File names carry a
 * fixed-width time stamp, so name order serves as time order for pruning, recent files and the
 * sent marker.
 */
#include "app/services/smart_logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <QTimer>
#include <QtGlobal>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "app/utils/app_dirs.h"

namespace {

// initialised can be true while path is empty, when the folder could not be had; log() and flush()
// then do nothing.
struct LoggerState {
    bool initialised = false;
    QString path;           // current session file; empty = none
    bool crashMarked = false;
    std::vector<std::string> buffer;
    QTimer* timer = nullptr;
};

LoggerState& state()
{
    static LoggerState s;
    return s;
}

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Full paths in name order. Names without the exact ".json" ending, such as ".last_sent", are left
// out, and a folder that does not exist gives an empty list.
QStringList jsonFilesOf(const QString& folder)
{
    QDir dir(folder);
    QStringList out;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        if (name.endsWith(QLatin1String(".json")))
            out << dir.filePath(name);
    return out;
}

QString fileNameOf(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? path : path.mid(cut + 1);
}

} // namespace

QString SmartLogger::sessionFileName(const QDateTime& localTime)
{
    return QStringLiteral("session_") + localTime.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss")) + QStringLiteral(".json");
}

// QDateTime holds milliseconds, so the last three digits are added by hand: 1000007 gives ms 1000
// and micros 7, and the text ends in ".000007". A whole millisecond, such as 1000000, ends in
// ".000".
QString SmartLogger::timestamp(qint64 epochMicros)
{
    const qint64 ms = epochMicros / 1000;
    const int micros = int(epochMicros % 1000);
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    QString s = t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        s += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return s;
}

QString SmartLogger::currentPath()
{
    return state().path;
}

QCoro::Task<void> SmartLogger::init()
{
    LoggerState& s = state();
    if (s.initialised)
        co_return;
    // Set before the await so that a second call made while this one is suspended returns at once.
    // Lines logged meanwhile are dropped, as path is still empty.
    s.initialised = true;
    QString folder;
    try {
        const QString name = QStringLiteral("smart_logs");
        folder = co_await AppDirs::filesSubDir(name);
    } catch (...) {
        folder.clear();
    }
    if (folder.isEmpty())
        co_return; // silent for this run
    s.path = folder + QStringLiteral("/") + sessionFileName(QDateTime::currentDateTime());
    // A timer left by resetForTesting() is reused; connecting it again would flush twice per tick.
    if (!s.timer) {
        s.timer = new QTimer();
        s.timer->setInterval(kFlushIntervalMs);
        QObject::connect(s.timer, &QTimer::timeout, [] { flush(); });
    }
    s.timer->start();
    pruneOldSessions(folder);
    logDeviceInfo();
}

void SmartLogger::logDeviceInfo()
{
    Json data = Json::object();
    data["platform"] = "linux";
    data["osVersion"] = QSysInfo::prettyProductName().toStdString();
    // The first word of the runtime's version text: the Qt version here.
    data["qtVersion"] = QString::fromLatin1(qVersion()).section(QLatin1Char(' '), 0, 0).toStdString();
    data["appVersion"] = appVersion.toStdString();
    data["locale"] = QLocale::system().name().toStdString();
    info(QStringLiteral("System"), QStringLiteral("Session started"), &data);
}

void SmartLogger::info(const QString& tag, const QString& message, const Json* data)
{
    log("INFO", tag, message, data, std::nullopt);
}

void SmartLogger::warn(const QString& tag, const QString& message, const Json* data)
{
    log("WARN", tag, message, data, std::nullopt);
}

void SmartLogger::error(const QString& tag, const QString& message, const Json* data,
                        const std::optional<QString>& stack)
{
    log("ERROR", tag, message, data, stack);
}

// The guard comes first, so no JSON is built while the log is off. data is copied into the line,
// so it need only live for the call.
void SmartLogger::log(const char* level, const QString& tag, const QString& message, const Json* data,
                      const std::optional<QString>& stack)
{
    LoggerState& s = state();
    if (!enabled || !s.initialised || s.path.isEmpty())
        return;
    try {
        Json line = Json::object();
        line["ts"] = timestamp(nowMicros()).toStdString();
        line["level"] = level;
        line["tag"] = tag.toStdString();
        line["msg"] = message.toStdString();
        if (data && data->is_object() && !data->empty())
            line["data"] = *data;
        if (stack) {
            Json lines = Json::array();
            const QStringList parts = stack->split(QLatin1Char('\n'));
            for (int i = 0; i < parts.size() && i < kStackLines; ++i)
                lines.push_back(parts[i].toStdString());
            line["stack"] = std::move(lines);
        }
        // dump() without an indent escapes line breaks inside strings, so each entry stays on one
        // physical line.
        s.buffer.push_back(line.dump());
    } catch (...) {
        // A value without a JSON form (e.g. invalid UTF-8) drops this one line.
    }
}

void SmartLogger::flush()
{
    LoggerState& s = state();
    if (s.buffer.empty() || s.path.isEmpty())
        return;
    std::vector<std::string> batch;
    // Emptying the buffer before the checks means a full or unopenable file drops this batch
    // rather than letting memory grow.
    batch.swap(s.buffer);
    try {
        QFileInfo info(s.path);
        // Measured before the write, so the last accepted batch can carry the file past the limit.
        if (info.exists() && info.size() >= kMaxFileBytes)
            return; // the session file stops growing at 2 MiB
        QFile file(s.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        std::string text;
        for (const std::string& l : batch) {
            text += l;
            text += '\n';
        }
        file.write(text.data(), qint64(text.size()));
        file.flush();
        file.close();
    } catch (...) {
    }
}

void SmartLogger::flushNow()
{
    flush();
}

int SmartLogger::bufferedLines()
{
    return int(state().buffer.size());
}

void SmartLogger::pruneOldSessions(const QString& folder)
{
    try {
        QStringList files = jsonFilesOf(folder);
        if (files.size() <= kMaxSessions)
            return;
        std::sort(files.begin(), files.end());
        // Crash files count towards the total but are passed over: with 12 files toDelete is 2,
        // and if only the oldest is a crash file, the second and third oldest go.
        qsizetype toDelete = files.size() - kMaxSessions;
        for (const QString& f : files) {
            if (toDelete <= 0)
                break;
            if (f.contains(QLatin1String("_crash")))
                continue;
            if (!QFile::remove(f))
                return; // any error ends the pruning
            --toDelete;
        }
    } catch (...) {
    }
}

void SmartLogger::pruneOldSessionsForTesting(const QString& folder)
{
    pruneOldSessions(folder);
}

QString SmartLogger::readLastSent(const QString& folder)
{
    QFile f(folder + QStringLiteral("/.last_sent"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

// Runs while path still names the session being left, which is kept. Going from newest to oldest,
// it keeps two more unsent sessions and deletes the other non-crash files. With sessions 1 to 6, 6
// current and 3 last sent, 5 and 4 stay while 3, 2 and 1 go.
void SmartLogger::pruneForNewProject(const QString& folder)
{
    try {
        const QString lastSent = readLastSent(folder);
        const QString current = fileNameOf(state().path);
        QStringList files = jsonFilesOf(folder);
        std::sort(files.begin(), files.end(), std::greater<QString>());
        int kept = 0;
        for (const QString& f : files) {
            const QString name = fileNameOf(f);
            if (name == current || name.contains(QLatin1String("_crash")))
                continue;
            if ((!lastSent.isEmpty() && name <= lastSent) || kept >= 2) {
                QFile::remove(f);
                continue;
            }
            ++kept;
        }
    } catch (...) {
    }
}

QCoro::Task<void> SmartLogger::startNewSession()
{
    if (!enabled)
        co_return;
    try {
        // Must precede the path change below, or the old session's lines would be written to the
        // new file.
        flush();
        QString folder;
        try {
            const QString name = QStringLiteral("smart_logs");
        folder = co_await AppDirs::filesSubDir(name);
        } catch (...) {
            co_return;
        }
        LoggerState& s = state();
        pruneForNewProject(folder);
        s.path = folder + QStringLiteral("/") + sessionFileName(QDateTime::currentDateTime());
        s.crashMarked = false;
        logDeviceInfo();
    } catch (...) {
    }
}

void SmartLogger::markCrash()
{
    LoggerState& s = state();
    if (s.crashMarked || s.path.isEmpty())
        return;
    // Set before the work, so a session gets one attempt until startNewSession() clears the flag.
    s.crashMarked = true;
    try {
        flush();
        if (!QFile::exists(s.path))
            return;
        QString crashPath = s.path;
        // Swaps the five characters of ".json" for "_crash.json", the mark both prunings look for.
        crashPath.replace(crashPath.size() - 5, 5, QStringLiteral("_crash.json"));
        // path follows the renamed file, so later lines are appended to it; if the rename fails,
        // logging goes on under the old name.
        if (QFile::rename(s.path, crashPath))
            s.path = crashPath;
    } catch (...) {
    }
}

QStringList SmartLogger::recentSessionPaths()
{
    QStringList files = jsonFilesOf(AppDirs::files() + QStringLiteral("/smart_logs"));
    std::sort(files.begin(), files.end(), std::greater<QString>());
    return files.mid(0, 3);
}

void SmartLogger::markSent(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    // Starts empty, which sorts below any name. Only the newest name is stored, since
    // pruneForNewProject() treats that name and earlier ones as sent.
    QString newest;
    for (const QString& p : paths)
        newest = std::max(newest, fileNameOf(p));
    QFile f(AppDirs::files() + QStringLiteral("/smart_logs/.last_sent"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(newest.toUtf8());
}

void SmartLogger::resetForTesting()
{
    LoggerState& s = state();
    if (s.timer)
        s.timer->stop();
    s.initialised = false;
    s.path.clear();
    s.crashMarked = false;
    s.buffer.clear();
    enabled = false;
}
