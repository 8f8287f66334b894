#pragma once
// What happens to a finished news video: the automatic copy into the save folder or
// into "<files>/live_frames", Save As, Use in live, the export summary and the debug
// report sent to the backend. Copies go through a temporary name and a rename; a copy
// into a folder of the user's picks a free name instead of replacing a file.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ProjectModel;
class QWidget;
class UserRoles;
struct StudioData;

class ExportHandoff {
public:
    // A reporter without the gallery right saves nothing locally.
    static bool localSaveBlocked(const UserRoles& roles);

    // Copies `source` into `folder` (made when missing) under its own name, or under
    // "<base> (2).mp4" and so on when that name is taken. The copy's path; raises with
    // the reason when it cannot be made.
    static QString copyIntoFolder(const QString& source, const QString& folder);
    // Copies `source` over `target` through a temporary file beside it.
    static void copyReplacing(const QString& source, const QString& target);
    static QString freeNameIn(const QString& folder, const QString& fileName);

    // "<name>.mp4" for a chosen name without the extension (any letter case).
    static QString withMp4Extension(const QString& chosen);

    // The summary body of a run's diagnostics; posted unless debug mode is on. Never raises.
    static nlohmann::ordered_json summaryBody(const nlohmann::ordered_json& diagnostics);
    static QCoro::Task<void> postSummary(nlohmann::ordered_json diagnostics);

    // The debug report: up to three newest session logs, masked, posted; the logs are
    // marked sent only when the backend's reply says `status` true. The text for the
    // user ("No logs available yet", "Debug report sent. Thank you!" or the failure).
    static QCoro::Task<QString> sendDebugReport(QString projectName);
    static QString maskSecrets(const QString& text);

    // Use in live: may the old frame file at `path` be deleted (its resolved path lies in
    // "<files>/live_frames" or "<files>/exports")?
    static bool mayDeleteOldFrame(const QString& path);

    // The studio editor in frame mode; tests replace it.
    using FrameStudio = std::function<QCoro::Task<std::optional<StudioData>>(QWidget* parent, StudioData data, int width,
                                                                              int height)>;
    static void setFrameStudio(FrameStudio studio);
    // The "Save your changes" sheet: "replace", "new" or nothing.
    using ReExportChoice = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;
    static void setReExportChoice(ReExportChoice choice);

    // Runs Use in live for `project` and the frame video at `framePath`; true when the
    // frame was saved (the caller then returns to the live frames list).
    static QCoro::Task<bool> useInLive(QWidget* parent, ProjectModel* project, QString framePath, double totalDurationSec);
};
