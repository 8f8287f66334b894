#pragma once

#include <qcoro/qcorofwd.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Uncaught errors of the application logic become text reports in
// "<files>/crash_reports" (the folder the runner writes its native reports and console
// logs into), are logged in the session log and shown in the "App Crashed" dialog, from
// which the user can send them to the administrator.
//
// Files of one run share a stamp "YYYYMMDD_HHMMSS" (the first match of \d{8}_\d{6} in
// the name); at every start the folder is pruned to the five newest stamp groups.
// "Send App Logs" uploads the files of those groups one by one; a file the backend
// accepted gets an empty marker "<name>.sent" beside it and is not sent again.
class CrashReportService {
public:
    static constexpr int kKeptGroups = 5;
    static constexpr int kReportCut = 200'000;
    static constexpr int kErrorLineCut = 500;

    // Builds, logs, saves and shows the report of one error. Never raises.
    static QCoro::Task<void> recordCrash(QString error, QString stackTrace, QString context);
    // Makes recordCrash the recorder of AppErrorHooks. An error inside the recorder
    // itself falls back to the default record and never comes back here.
    static void installRecorder();

    // Sends one report from the dialog; true when the backend accepted it. Never raises.
    static QCoro::Task<bool> sendNow(QString report);
    // Deletes every file outside the five newest stamp groups. Never raises.
    static QCoro::Task<void> pruneLocalLogs();
    // Uploads the files of the five newest groups; the number accepted. Raises the last
    // failure only when nothing was sent and something failed.
    static QCoro::Task<int> sendRecentLogs();
    // Opens the "Export Failed" popup over the current screen and logs the failure.
    static void showErrorPopup(const QString& detail);

    static QString crashFolder(); // "<files>/crash_reports"
    // The report text of an error recorded at `time`.
    static QString buildReport(const QString& error, const QString& stackTrace, const QString& context,
                               const QDateTime& time);
    // The report's summary line for the backend ("" when there is none).
    static QString firstErrorLine(const QString& text);
    // The first trimmed line that is not one of the report's header lines (nor a native
    // summary's "BuildTime:" when asked), or "".
    static QString firstContentLine(const QString& text, bool skipBuildTime);
    // The upload kind of a file name ("native_dump", ..., "app_crash", "other").
    static QString kindForFile(const QString& name);
    // All files of the five newest stamp groups of `folder`, newest group first.
    static QStringList recentSessionFiles(const QString& folder);
    // Writes the report as "crash_<stamp>.txt" ("crash_<stamp>_2.txt" and so on when
    // that name is taken); the path, or empty when it could not be written.
    static QString saveToFile(const QString& report, const QDateTime& time);

    // Label of the runtime line ("Qt"), skipped with the other header lines.
    static QString runtimeLabel();

    // ---- test seams ----
    using ReportSender = std::function<QCoro::Task<bool>(QString report)>;
    static void setSenderForTesting(ReportSender sender); // null: sendNow
    static ReportSender dialogSender();

private:
    static void record(const QString& error, const QString& stackTrace, const QString& context);
    static void showCrashDialog(const QString& report);
};
