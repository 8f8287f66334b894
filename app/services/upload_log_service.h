#pragma once
// One plain-text upload log per project id, "<files>/tarnwick_upload_logs/<safe id>.log"
// (UTF-8, "\n" line ends): written when a project is converted for upload, extended
// when its upload fails. Written whole through a save file, so a crash leaves the old
// or the new text. Nothing here raises: failures give empty results.

#include <QString>
#include <QStringList>

class UploadLogService {
public:
    // The whole log anew: "Upload log", "Project: <title>", "When: <time>",
    // "Mode: <label>" (an empty line without a label), 40 "-", then one "• <issue>"
    // line per issue or "Completed with no issues.".
    static void write(const QString& projectId, const QString& title, const QStringList& issues,
                      const QString& modeLabel, const QString& when);
    // Adds "• <text>" at the end (a log of that line alone when there was none).
    static void append(const QString& projectId, const QString& text);
    static QString read(const QString& projectId);
    static bool has(const QString& projectId);

    // Every character outside [A-Za-z0-9_-] becomes "_" (one per UTF-16 unit), so the
    // name always stays inside the log folder.
    static QString safeId(const QString& projectId);
    static QString folder();
    static QString path(const QString& projectId);
};
