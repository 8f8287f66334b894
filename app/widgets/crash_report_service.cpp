/*
 * Turns an error into a text report and carries it to the session log, stderr, a file and a
 * dialog, in that order. Errors arrive through the recorder set by installRecorder() or through
 * recordCrash(), and both lead to record(). The crash folder is the state shared between runs:
 * sendRecentLogs() uploads from it and leaves marker files, and pruneLocalLogs() empties it of
 * older groups. Both rely on recentSessionFiles() for which files count as recent.
 * firstContentLine() reads back the layout that buildReport() writes, so the two must change
 * together.
 */
#include "app/widgets/crash_report_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QSysInfo>
#include <QWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <map>
#include <stdexcept>

#include "app/config/reseller_registry.h"
#include "app/utils/app_dirs.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/navigator_key.h"
#include "app/services/network_failure.h"
#include "app/services/smart_logger.h"
#include "app/widgets/crash_report_dialog.h"
#include "app/widgets/export_error_popup.h"

using endpoint::statusTrue;

namespace {

using Json = nlohmann::ordered_json;

// Appended to the full file name, so "crash_<stamp>.txt" is marked by "crash_<stamp>.txt.sent".
const char kSentSuffix[] = ".sent";

// The one slot for a replaced sender. An empty function means that none is set, which
// dialogSender() tests for.
CrashReportService::ReportSender& senderOverride()
{
    static CrashReportService::ReportSender sender;
    return sender;
}

// The first match of the stamp pattern in a file name, or empty.
QString stampOf(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("(\\d{8}_\\d{6})"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Gives an empty text when the message is missing or null. A value that is not a string is
// returned as its JSON, so a message of 42 becomes "42".
QString messageOf(const Json& reply)
{
    auto it = reply.find("message");
    if (it == reply.end() || it->is_null())
        return {};
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

// The text of a ".txt" or ".log" file cut for the report field; empty when it is not text.
QString reportTextOf(const QString& path)
{
    if (!path.endsWith(QLatin1String(".txt")) && !path.endsWith(QLatin1String(".log")))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The bytes are decoded on the conversion to QString, so hasError() tells something only after
    // that line. Console output that is not valid UTF-8 gives an empty text here, yet
    // sendRecentLogs() still uploads the file.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(file.readAll());
    if (decoder.hasError())
        return {};
    return text.left(CrashReportService::kReportCut);
}

} // namespace

QString CrashReportService::crashFolder()
{
    return AppDirs::files() + QStringLiteral("/crash_reports");
}

QString CrashReportService::runtimeLabel()
{
    return QStringLiteral("Qt");
}

// ---- the report ----

QString CrashReportService::buildReport(const QString& error, const QString& stackTrace, const QString& context,
                                        const QDateTime& time)
{
    // The name is a string_view, which need not end in a null byte, so its size is passed along.
    const std::string_view displayName = ResellerRegistry::current().displayName;
    QString text;
    text += QStringLiteral("=== %1 Crash Report ===\n")
                .arg(QString::fromUtf8(displayName.data(), qsizetype(displayName.size())));
    text += QStringLiteral("Time: ") + time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('\n');
    text += QStringLiteral("Platform: linux ") + QSysInfo::prettyProductName() + QLatin1Char('\n');
    text += runtimeLabel() + QStringLiteral(": ") + QString::fromLatin1(qVersion()) + QLatin1Char('\n');
    text += QStringLiteral("Context: ") + context + QLatin1Char('\n');
    text += QStringLiteral("\n--- Error ---\n");
    // Error and stack trace are joined with + and not through arg(), so a "%1" inside them stays
    // as it is.
    text += error + QLatin1Char('\n');
    text += QStringLiteral("\n--- Stack Trace ---\n");
    text += (stackTrace.isEmpty() ? QStringLiteral("(no stack trace)") : stackTrace) + QLatin1Char('\n');
    return text;
}

QString CrashReportService::firstContentLine(const QString& text, bool skipBuildTime)
{
    // These prefixes mirror the header lines of buildReport(); a new header line there needs its
    // prefix here, or it would become the summary. An error line that itself starts with one of
    // them is skipped too. With an empty error text the search runs on into the stack trace and
    // may return "(no stack trace)".
    QStringList skipped{QStringLiteral("==="),      QStringLiteral("---"),      QStringLiteral("Time:"),
                        QStringLiteral("Platform:"), runtimeLabel() + QLatin1Char(':'), QStringLiteral("Context:")};
    if (skipBuildTime)
        skipped << QStringLiteral("BuildTime:");
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        bool header = false;
        for (const QString& prefix : skipped)
            header = header || line.startsWith(prefix);
        if (!header)
            return line;
    }
    return {};
}

QString CrashReportService::firstErrorLine(const QString& text)
{
    return firstContentLine(text, true).left(kErrorLineCut);
}

// Tests the name alone, not the content. Console logs match by prefix whatever their ending, while
// a "native_" file must end in ".dmp" or ".txt", so "native_x.log" is "other".
QString CrashReportService::kindForFile(const QString& name)
{
    if (name.startsWith(QLatin1String("native_")) && name.endsWith(QLatin1String(".dmp")))
        return QStringLiteral("native_dump");
    if (name.startsWith(QLatin1String("native_")) && name.endsWith(QLatin1String(".txt")))
        return QStringLiteral("native_summary");
    if (name.startsWith(QLatin1String("stderr_")))
        return QStringLiteral("native_stderr");
    if (name.startsWith(QLatin1String("stdout_")))
        return QStringLiteral("native_stdout");
    if (name.startsWith(QLatin1String("crash_")) && name.endsWith(QLatin1String(".txt")))
        return QString::fromLatin1(AuthService::kAppCrashKind);
    return QStringLiteral("other");
}

// ---- recording ----

QString CrashReportService::saveToFile(const QString& report, const QDateTime& time)
{
    // Failures are thrown and caught within this method, so both kinds end in one message on
    // stderr and an empty path.
    try {
        const QString folder = crashFolder();
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot create " + folder.toStdString());
        const QString stamp = time.toString(QStringLiteral("yyyyMMdd_HHmmss"));
        // A second crash within the same second gets "_2", "_3", ... after the stamp, so
        // the stamp stays the first match and the group stays together.
        QString path = folder + QStringLiteral("/crash_") + stamp + QStringLiteral(".txt");
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = folder + QStringLiteral("/crash_%1_%2.txt").arg(stamp).arg(n);
        // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
        // leaves no half report under the final name.
        QSaveFile file(path);
        const QByteArray bytes = report.toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        std::fprintf(stderr, "Crash report saved: %s\n", path.toUtf8().constData());
        return path;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Failed to save crash report: %s\n", e.what());
    }
    return {};
}

// The time is taken once, so the "Time:" line and the stamp in the file name agree. The dialog
// comes last: if building it throws, the log entry and the file already exist. A failed save does
// not stop the dialog.
void CrashReportService::record(const QString& error, const QString& stackTrace, const QString& context)
{
    const QDateTime time = QDateTime::currentDateTime();
    const QString report = buildReport(error, stackTrace, context, time);
    const Json data{{"context", context.toStdString()}};
    SmartLogger::error(QStringLiteral("Crash"), error, &data,
                       stackTrace.isEmpty() ? std::nullopt : std::optional<QString>(stackTrace));
    SmartLogger::markCrash();
    std::fprintf(stderr, "\n%s\n\n", report.toUtf8().constData());
    std::fflush(stderr);
    saveToFile(report, time);
    showCrashDialog(report);
}

// Has nothing to await, so the work is done by the time the call returns its task. An exception
// from record() is answered with the default record of the hooks instead of reaching the caller.
QCoro::Task<void> CrashReportService::recordCrash(QString error, QString stackTrace, QString context)
{
    try {
        record(error, stackTrace, context);
    } catch (...) {
        AppErrorHooks::recordDefault(error, stackTrace, context);
    }
    co_return;
}

void CrashReportService::installRecorder()
{
    AppErrorHooks::setRecorder([](const QString& error, const QString& stack, const QString& context) {
        // An error raised while a crash is being recorded (a dialog that fails to build)
        // must not come back here: the hooks then fall back to their default record.
        static bool inside = false;
        if (inside)
            throw std::logic_error("crash recorder re-entered");
        inside = true;
        try {
            // Calls record() and not recordCrash(), which would swallow the exception; the hooks
            // have to see it to fall back.
            record(error, stack, context);
        } catch (...) {
            // Without this reset one failed recording would make each later error look like a
            // re-entry.
            inside = false;
            throw;
        }
        inside = false;
    });
}

void CrashReportService::showCrashDialog(const QString& report)
{
    QWidget* context = AuthService::navigatorKey().currentContext();
    // With no screen to stand on, the dialog is skipped; record() has already logged the report
    // and tried to save it.
    if (!context)
        return;
    auto* dialog = new CrashReportDialog(report, dialogSender(), context->window());
    // Nothing here keeps the pointer: the dialog deletes itself on close, possibly while its send
    // is still running.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void CrashReportService::showErrorPopup(const QString& detail)
{
    const QString message = ExportErrorPopup::message();
    const Json data{{"detail", detail.toStdString()}};
    // Logged before the look for a screen, so the failure is recorded even when no popup can be
    // shown.
    SmartLogger::error(QStringLiteral("Export Failed"), message, &data);
    QWidget* context = AuthService::navigatorKey().currentContext();
    if (!context)
        return;
    auto* popup = new ExportErrorPopup(detail, context->window());
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->show();
}

// ---- sending ----

QCoro::Task<bool> CrashReportService::sendNow(QString report)
{
    try {
        auto sending = AuthService::instance().sendCrashReport(firstErrorLine(report), report);
        const Json reply = co_await std::move(sending);
        co_return statusTrue(reply);
    } catch (...) {
        std::fprintf(stderr, "sendNow failed: %s\n",
                     AppErrorHooks::describe(std::current_exception()).toUtf8().constData());
    }
    co_return false;
}

// Returns a copy, so a dialog already open keeps its sender when the override changes.
CrashReportService::ReportSender CrashReportService::dialogSender()
{
    if (senderOverride())
        return senderOverride();
    return [](QString report) { return sendNow(std::move(report)); };
}

void CrashReportService::setSenderForTesting(ReportSender sender)
{
    senderOverride() = std::move(sender);
}

// Uploads one file after another. A failure is remembered and the loop goes on, so one bad file
// does not hold back the rest.
QCoro::Task<int> CrashReportService::sendRecentLogs()
{
    const QString folder = crashFolder();
    if (!QFileInfo(folder).isDir())
        co_return 0;
    int sent = 0;
    std::exception_ptr lastFailure;
    for (const QString& path : recentSessionFiles(folder)) {
        const QFileInfo info(path);
        // Passes over the markers themselves as well as files that have one.
        if (path.endsWith(QLatin1String(kSentSuffix)) || QFileInfo::exists(path + QLatin1String(kSentSuffix)))
            continue;
        // Empty and unreadable files count neither as sent nor as failed.
        if (info.size() == 0 || !info.isReadable())
            continue;
        const QString report = reportTextOf(path);
        try {
            auto sending = AuthService::instance().sendCrashFile(firstErrorLine(report), path,
                                                                 kindForFile(info.fileName()), report);
            const Json reply = co_await std::move(sending);
            // A refusal by the backend is thrown, so it takes the same path as a network failure
            // below.
            if (!statusTrue(reply)) {
                const QString message = messageOf(reply);
                throw NetworkFailure::fromText(message.isEmpty() ? QStringLiteral("upload refused") : message);
            }
            ++sent;
            // The marker carries the file's stamp, so pruning keeps or drops it with its group.
            QFile marker(path + QLatin1String(kSentSuffix));
            // Opening for writing is enough to create the empty marker. If that fails, the file
            // still counts as sent, but the next call uploads it again.
            if (!marker.open(QIODevice::WriteOnly))
                std::fprintf(stderr, "Could not mark %s as sent\n", path.toUtf8().constData());
        } catch (...) {
            lastFailure = std::current_exception();
        }
    }
    // Two sent and one failed returns 2; none sent and one failed raises; nothing to send returns
    // 0.
    if (sent > 0 || !lastFailure)
        co_return sent;
    std::rethrow_exception(lastFailure);
}

// ---- report groups ----

QStringList CrashReportService::recentSessionFiles(const QString& folder)
{
    // A stamp has a fixed width with the year first, so comparing as text in descending order puts
    // the newest first.
    std::map<QString, QStringList, std::greater<QString>> groups; // newest stamp first
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        const QString stamp = stampOf(info.fileName());
        // A file without a stamp belongs to no group: it is not uploaded, and pruneLocalLogs()
        // deletes it.
        if (!stamp.isEmpty())
            groups[stamp].append(info.filePath());
    }
    QStringList files;
    int kept = 0;
    for (const auto& [stamp, group] : groups) {
        // The counter is compared before it is raised: the first five groups see 0 to 4 and are
        // taken, the sixth sees 5 and ends the loop.
        if (kept++ == kKeptGroups)
            break;
        files += group;
    }
    return files;
}

QCoro::Task<void> CrashReportService::pruneLocalLogs()
{
    try {
        const QString folder = crashFolder();
        if (!QFileInfo(folder).isDir())
            co_return;
        const QStringList keep = recentSessionFiles(folder);
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            // The match is on the path as text, so both listings must start from the same folder
            // string.
            if (!keep.contains(info.filePath()))
                QFile::remove(info.filePath()); // a failed delete is left for a later start
        }
    } catch (...) {
    }
}
