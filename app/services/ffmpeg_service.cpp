/*
 * Runs ffmpeg and ffprobe as child processes and turns their output into results. run is the
 * tracked way: it enters the process under a group, where cancelAll can find it, reads progress
 * from stderr and keeps the last error; execute and executeWithProgress split a command string and
 * pass it on to run. Probing and the encoder list use runToEnd instead, which cancelAll does not
 * reach. The group table, the group counter and the last error sit in one static object without a
 * lock, so these calls belong on one thread.
 */
#include "app/services/ffmpeg_service.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "app/utils/json_reader.h"

using Json = nlohmann::ordered_json;

namespace {

struct Runs {
    // The processes are owned by the run calls that started them. A QPointer turns null when its
    // process is destroyed, so the table never keeps one alive or points to a dead one.
    std::map<FFmpegService::Group, std::vector<QPointer<QProcess>>> byGroup;
    FFmpegService::Group nextGroup = 1;
    // Stays until the next failure; a successful run does not clear it.
    QString lastError;
};

Runs& runs()
{
    static Runs r;
    return r;
}

// A copy beside the application wins over one on the search path. If neither exists the bare name
// is returned, so that starting it fails with QProcess's own error text.
QString program(const QString& name)
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? name : onPath;
}

const QRegularExpression& timePattern()
{
    // Needs digits in each part, so "time=N/A", which ffmpeg prints while no time is known, does
    // not match.
    static const QRegularExpression re(QStringLiteral("time=(\\d+):(\\d+):(\\d+)\\.(\\d+)"));
    return re;
}

// Cuts from the front, since ffmpeg tends to name the cause of a failure near the end. With a
// limit of 6, "abcdef" plus "gh" leaves "cdefgh".
void appendTail(QString& buffer, const QString& chunk)
{
    buffer += chunk;
    if (buffer.size() > FFmpegService::kStderrTail)
        buffer.remove(0, buffer.size() - FFmpegService::kStderrTail);
}

struct Output {
    bool started = false;
    // -1 stands for a program that did not start, crashed or was killed.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QString failure;
};

// A query run: the whole output, untracked.
QCoro::Task<Output> runToEnd(QString prog, QStringList args)
{
    Output o;
    auto proc = std::make_unique<QProcess>();
    proc->start(prog, args);
    // This wait blocks the thread for up to ten seconds; only the wait for the end below gives
    // control back to the event loop.
    if (!proc->waitForStarted(10000)) {
        o.failure = proc->errorString();
        co_return o;
    }
    o.started = true;
    // A short program may already have ended during waitForStarted. Its finished signal would then
    // not come again and the await would never return.
    if (proc->state() != QProcess::NotRunning)
        co_await qCoro(proc.get(), &QProcess::finished);
    o.out = proc->readAllStandardOutput();
    o.err = proc->readAllStandardError();
    o.exitCode = proc->exitStatus() == QProcess::NormalExit ? proc->exitCode() : -1;
    co_return o;
}

const QStringList& probeArgs()
{
    static const QStringList a{QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-print_format"),
                               QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams")};
    return a;
}

// ffprobe writes many numbers as JSON strings, such as "128000", so both forms are read. Text like
// "N/A" or "12.5" and a JSON number with a fraction give no value.
std::optional<long long> wholeNumber(const Json& v)
{
    if (v.is_number_integer())
        return v.get<long long>();
    if (v.is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Anything unreadable gives 0, which the duration code treats as "not known" through its tests for
// > 0.
double decimal(const Json& v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    return 0.0;
}

// A value that is not a string gives the fallback too, where Json::value() would throw.
std::string textOr(const Json& map, const char* key, const char* fallback)
{
    auto it = map.find(key);
    return it != map.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int rotationOf(const Json& stream)
{
    const Json tags = stream.value("tags", Json::object());
    std::optional<long long> r;
    if (tags.is_object() && tags.contains("rotate"))
        r = wholeNumber(tags["rotate"]);
    if (!r && stream.contains("rotation"))
        r = wholeNumber(stream["rotation"]);
    // A rotation of 0 does not settle it: the search goes on to the display matrix, as it does
    // when the value is missing.
    if (r && *r != 0)
        return int(*r);
    auto side = stream.find("side_data_list");
    if (side == stream.end() || !side->is_array())
        return 0;
    for (const auto& e : *side) {
        if (!e.is_object())
            continue;
        if (textOr(e, "side_data_type", "").find("Display Matrix") == std::string::npos)
            continue;
        const long long m = e.contains("rotation") ? wholeNumber(e["rotation"]).value_or(0) : 0;
        // Brings the angle into 0 to 359. The remainder of a negative number is negative in C++,
        // hence the added 360: -90 stays -90, becomes 270 and remains 270.
        return int(((m % 360) + 360) % 360);
    }
    return 0;
}

} // namespace

QString FFmpegService::ffmpegPath() { return program(QStringLiteral("ffmpeg")); }
QString FFmpegService::ffprobePath() { return program(QStringLiteral("ffprobe")); }
QString FFmpegService::lastError() { return runs().lastError; }

FFmpegService::Group FFmpegService::newGroup()
{
    return runs().nextGroup++;
}

QStringList FFmpegService::splitCommand(const QString& command)
{
    QStringList args;
    QString current;
    // Null outside quotes, otherwise the character that opened them. Only that same character
    // closes them, so an apostrophe inside double quotes is plain text.
    QChar quote;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (!quote.isNull()) {
            // Inside quotes a backslash has no special meaning and is copied. A closing quote does
            // not end the argument; text that follows directly is joined to it.
            if (c == quote)
                quote = QChar();
            else
                current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(' ')) {
            // Takes the finished argument and empties current in one step. Several spaces in a row
            // add no empty arguments.
            if (!current.isEmpty())
                args << std::exchange(current, QString());
        } else if (c == QLatin1Char('\\') && i + 1 < command.size() && command[i + 1] == QLatin1Char('\'')) {
            // This is what undoes safePath: 'it'\''s' is read as "it", then this apostrophe, then
            // "s", and gives the single argument it's.
            current += QLatin1Char('\'');
            ++i;
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        args << current;
    return args;
}

std::optional<qint64> FFmpegService::parseProgressTimeMs(const QString& chunk)
{
    const auto m = timePattern().match(chunk);
    if (!m.hasMatch())
        return std::nullopt;
    // Brings the fraction to hundredths: "5" becomes "50" and "123456" becomes "12".
    const QString fraction = m.captured(4).leftJustified(2, QLatin1Char('0')).left(2);
    // For "time=00:01:02.50" this is 62 * 1000 + 50 * 10 = 62500.
    return (m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 + m.captured(3).toLongLong()) * 1000
        + fraction.toLongLong() * 10;
}

// ffmpeg repeats its time as it works, so the last match is the position it reached. Unlike
// parseProgressTimeMs this gives seconds and keeps all digits of the fraction; a log without a
// time gives 0.
double FFmpegService::lastTimeInLog(const QString& log)
{
    QRegularExpressionMatch last;
    auto it = timePattern().globalMatch(log);
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch())
        return 0;
    return last.captured(1).toDouble() * 3600 + last.captured(2).toDouble() * 60 + last.captured(3).toDouble()
        + (QStringLiteral("0.") + last.captured(4)).toDouble();
}

// Accepts a plain number or a fraction: "25" gives 25 and "30000/1001" about 29.97. "0/0", which
// ffprobe uses for an unknown rate, gives 0 instead of a division by zero.
double FFmpegService::parseFps(const QString& text)
{
    if (!text.contains(QLatin1Char('/'))) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? v : 0;
    }
    bool okN = false, okD = false;
    const double n = text.section(QLatin1Char('/'), 0, 0).toDouble(&okN);
    const double d = text.section(QLatin1Char('/'), 1).toDouble(&okD);
    const double num = okN ? n : 0, den = okD ? d : 1;
    return den > 0 ? num / den : 0;
}

QString FFmpegService::safePath(const QString& path)
{
    // Backslashes stay: on this platform they are ordinary file-name characters.
    QString out = path;
    // The result is meant to stand between single quotes that the caller adds: it closes them,
    // adds an escaped apostrophe and opens them again.
    out.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return out;
}

// Failures come back as an object with the single key "error", so callers must look for that key
// before reading the other fields.
Json FFmpegService::parseProbeJson(const QByteArray& output)
{
    try {
        JsonReadFailure failure;
        const std::optional<Json> read = readJson(output, kJsonToolOutputCap, &failure);
        if (!read)
            return Json{{"error", "probe output is " + failure.reason.toStdString()}};
        const Json& doc = *read;
        if (!doc.is_object())
            return Json{{"error", "probe output is not a map"}};
        const Json streams = doc.value("streams", Json::array());
        const Json format = doc.value("format", Json::object());
        // Points into the local streams value, which therefore has to live until the result is
        // built. The first video stream is the one described.
        const Json* video = nullptr;
        for (const auto& s : streams)
            if (s.is_object() && textOr(s, "codec_type", "") == "video") {
                video = &s;
                break;
            }
        if (!video)
            return Json{{"error", "no video stream"}};
        const Json& s = *video;
        // The stream's own bit rate is preferred. -1 marks it as missing, and then the rate of the
        // whole container is used, which also counts the other streams; 0 means neither is known.
        long long bitrate = s.contains("bit_rate") ? wholeNumber(s["bit_rate"]).value_or(-1) : -1;
        if (bitrate < 0)
            bitrate = format.contains("bit_rate") ? wholeNumber(format["bit_rate"]).value_or(0) : 0;
        double duration = format.contains("duration") ? decimal(format["duration"]) : 0;
        // Here the container comes first and the stream second. Written as !(duration > 0), the
        // test also catches a NaN.
        if (!(duration > 0))
            duration = s.contains("duration") ? decimal(s["duration"]) : 0;
        return Json{{"codec", textOr(s, "codec_name", "unknown")},
                    {"width", s.value("width", 0)},
                    {"height", s.value("height", 0)},
                    {"fps", parseFps(QString::fromStdString(textOr(s, "r_frame_rate", "0")))},
                    {"bitrate", bitrate},
                    {"duration", duration},
                    {"rotation", rotationOf(s)},
                    {"pix_fmt", textOr(s, "pix_fmt", "unknown")},
                    {"profile", textOr(s, "profile", "unknown")},
                    {"color_space", textOr(s, "color_space", "")},
                    {"color_range", textOr(s, "color_range", "")}};
    } catch (const std::exception& e) {
        // Reached for example when "width" holds text, because value() throws on a wrong type.
        return Json{{"error", e.what()}};
    }
}

QCoro::Task<FFmpegService::RunResult> FFmpegService::run(QStringList args, Group group, Progress onProgress, qint64 totalMs)
{
    // Without -y ffmpeg would ask before it overwrites a file, and nothing here would answer.
    if (!args.contains(QStringLiteral("-y")))
        args.prepend(QStringLiteral("-y"));
    qInfo().noquote() << (onProgress ? "[FFmpeg/Process] Running with progress:" : "[FFmpeg/Process] Running:")
                      << ffmpegPath() << args.join(QLatin1Char(' '));
    RunResult result;
    auto proc = std::make_unique<QProcess>();
    QString tail;
    // The lambda refers to variables in this coroutine's frame, which stays alive while finished
    // is awaited.
    QObject::connect(proc.get(), &QProcess::readyReadStandardError, proc.get(), [&, p = proc.get()] {
        const QString chunk = QString::fromUtf8(p->readAllStandardError());
        appendTail(tail, chunk);
        // A total of 0 means that the length is unknown, so no progress is reported and nothing is
        // divided by it. 30000 ms of 120000 reports 0.25; times past the total are held at 1.0.
        if (onProgress && totalMs > 0)
            if (auto ms = parseProgressTimeMs(chunk))
                onProgress(std::clamp(double(*ms) / double(totalMs), 0.0, 1.0));
    });
    // Standard output is read and dropped so that it does not pile up in the process's buffer.
    QObject::connect(proc.get(), &QProcess::readyReadStandardOutput, proc.get(),
                     [p = proc.get()] { p->readAllStandardOutput(); });
    proc->start(ffmpegPath(), args);
    if (!proc->waitForStarted(10000)) {
        result.error = QStringLiteral("ffmpeg could not be started: ") + proc->errorString();
        runs().lastError = result.error;
        qWarning().noquote() << "[FFmpeg/Process] Error:" << result.error;
        co_return result;
    }
    // Entered before the await, so that cancelAll can find the process while it runs.
    auto& mine = runs().byGroup[group];
    mine.emplace_back(proc.get());
    if (proc->state() != QProcess::NotRunning)
        co_await qCoro(proc.get(), &QProcess::finished);
    tail += QString::fromUtf8(proc->readAllStandardError());
    // Looked up again because cancelAll may have erased the group during the await, which leaves
    // the earlier reference invalid. If so, this makes an empty entry, and it is erased again
    // below.
    auto& list = runs().byGroup[group];
    std::erase_if(list, [&](const QPointer<QProcess>& p) { return !p || p == proc.get(); });
    if (list.empty())
        runs().byGroup.erase(group);
    // A process killed by cancelAll did not exit normally, so it gets -1 and counts as a failed
    // run.
    result.exitCode = proc->exitStatus() == QProcess::NormalExit ? proc->exitCode() : -1;
    result.ok = result.exitCode == 0;
    if (!result.ok) {
        result.error = tail.isEmpty() ? QStringLiteral("ffmpeg ended with code %1").arg(result.exitCode) : tail;
        runs().lastError = result.error;
        qWarning().noquote() << QStringLiteral("[FFmpeg/Process] FAILED (exit %1):").arg(result.exitCode);
        qWarning().noquote() << "[FFmpeg/Process]" << tail.right(2000);
    } else {
        qInfo().noquote() << "[FFmpeg/Process] Success";
    }
    co_return result;
}

// Gives only success or failure; the reason for a failure is left in lastError().
QCoro::Task<bool> FFmpegService::execute(QString command, Group group)
{
    auto task = run(splitCommand(command), group);
    const RunResult r = co_await task;
    co_return r.ok;
}

QCoro::Task<bool> FFmpegService::executeWithProgress(QString command, Progress onProgress, qint64 totalMs, Group group)
{
    auto task = run(splitCommand(command), group, std::move(onProgress), totalMs);
    const RunResult r = co_await task;
    co_return r.ok;
}

QCoro::Task<void> FFmpegService::cancelAll(Group group)
{
    auto it = runs().byGroup.find(group);
    if (it == runs().byGroup.end())
        co_return;
    // The list is moved out and the group erased before any kill, so a run that ends meanwhile
    // cannot change the list in this loop. The kill is not awaited; each run call sees its process
    // end and finishes by itself.
    const auto list = std::move(it->second);
    runs().byGroup.erase(it);
    for (const auto& p : list)
        if (p && p->state() != QProcess::NotRunning)
            p->kill();
}

QCoro::Task<Json> FFmpegService::probeVideoInfo(QString path)
{
    auto task = runToEnd(ffprobePath(), QStringList(probeArgs()) << path);
    const Output o = co_await task;
    if (!o.started)
        co_return Json{{"error", o.failure.toStdString()}};
    // The arguments ask ffprobe to be quiet, so there is hardly any error text to pass on.
    if (o.exitCode != 0)
        co_return Json{{"error", "ffprobe failed"}};
    co_return parseProbeJson(o.out);
}

// Tries the cheapest source first: the container's duration, then the first stream with a positive
// one, and last a pass over the whole file. 0 means that none gave a time.
QCoro::Task<double> FFmpegService::getVideoDuration(QString path)
{
    auto probe = runToEnd(ffprobePath(), QStringList(probeArgs()) << path);
    const Output o = co_await probe;
    if (o.started && o.exitCode == 0) {
        try {
            // Unreadable output becomes a null value, in which contains() finds nothing, so
            // control falls through to the pass below.
            const Json doc = readJson(o.out, kJsonToolOutputCap).value_or(Json());
            double d = doc.contains("format") && doc["format"].contains("duration") ? decimal(doc["format"]["duration"]) : 0;
            if (!(d > 0) && doc.contains("streams") && doc["streams"].is_array())
                for (const auto& s : doc["streams"]) {
                    const double sd = s.is_object() && s.contains("duration") ? decimal(s["duration"]) : 0;
                    if (sd > 0) {
                        d = sd;
                        break;
                    }
                }
            if (d > 0)
                co_return d;
        } catch (...) {
        }
    }
    // Copies the packets to the null output: nothing is decoded or saved, but the whole file is
    // read. The exit code is not looked at, so a file that breaks off still gives the time
    // reached.
    auto decode = runToEnd(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-i"), path, QStringLiteral("-c"),
                                          QStringLiteral("copy"), QStringLiteral("-f"), QStringLiteral("null"),
                                          QStringLiteral("-")});
    const Output d = co_await decode;
    co_return d.started ? lastTimeInLog(QString::fromUtf8(d.err)) : 0.0;
}

// Starts ffmpeg on each call, so a caller that asks often should keep the answer. If it cannot be
// started the list is empty and a named encoder is reported as missing.
QCoro::Task<bool> FFmpegService::isEncoderAvailable(QString encoder)
{
    auto listing = encoderList();
    const QString listed = co_await listing;
    co_return listed.contains(encoder);
}

QCoro::Task<QString> FFmpegService::encoderList()
{
    auto task = runToEnd(ffmpegPath(), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
    const Output o = co_await task;
    co_return o.started ? QString::fromUtf8(o.out) : QString();
}
