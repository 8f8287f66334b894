#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

// One text log per export run in "<files>/export_logs" (the five newest are kept),
// ended by the run's diagnostics. Lines are appended at once, in call order, on the UI
// thread, so the file keeps the order of the calls.
class ExportLog {
public:
    static constexpr int kKeep = 5;

    static QString logDir();
    // Starts the run's log file: "export_<yyyyMMdd_HHmmss>.txt", with "_2", "_3"… when
    // a run of the same second has one; prunes to the five newest. False when the
    // folder or file cannot be made.
    static bool clear();
    static void write(const QString& line);
    static void writeDiagnostics(const nlohmann::ordered_json& diagnostics);
    // Newest first.
    static QStringList listLogFiles();
    static QString currentFile();

    // The export screen's log hook: the console, this log and the session log.
    static void log(const QString& text);

    static void resetForTesting();
};
