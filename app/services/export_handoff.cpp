/*
 * Copies a rendered video into place, posts export diagnostics and session logs to the backend,
 * and turns a frame video into a saved live-frame project. For copying, a name is settled first,
 * then the data goes to a hidden neighbour file that is renamed over the target. Both reports use
 * one endpoint and share the shape of log text plus a diagnostics object. The live path passes
 * through the studio editor, sometimes a replace-or-new question, and the project save; the
 * LiveFrameSession slots are written last. Two process-wide callbacks supply the editor and the
 * question.
 */
#include "app/services/export_handoff.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <stdexcept>

#include "app/models/project_model.h"
#include "app/services/studio_editor_opener.h"
#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/services/live/live_frame_session.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_service.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "app/services/user_roles.h"

using Json = nlohmann::ordered_json;

namespace {

// Built on first use and empty until setFrameStudio fills it; while empty, useInLive opens the
// regular studio editor.
ExportHandoff::FrameStudio& handoffFrameStudio()
{
    static ExportHandoff::FrameStudio studio;
    return studio;
}

// Unlike the editor hook this one has no fallback: while it is empty, useInLive returns false at
// the point where it would have to ask.
ExportHandoff::ReExportChoice& handoffReExportChoice()
{
    static ExportHandoff::ReExportChoice choice;
    return choice;
}

// Turns a value into log text. Strings come back without JSON quotes, other values as their JSON
// form, so 1920 gives "1920"; a missing key and a JSON null both give "null".
QString handoffTextOf(const Json& d, const char* key)
{
    const auto it = d.find(key);
    if (it == d.end() || it->is_null())
        return QStringLiteral("null");
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Compares canonical paths, so symlinks and ".." cannot make an outside file look inside. A path
// that does not exist resolves to empty and counts as outside.
bool handoffInside(const QString& path, const QString& folder)
{
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolvedFolder.isEmpty() || resolved.isEmpty())
        return false;
    // The added slash keeps a sibling out: "/a/exports2/x.mp4" does not match "/a/exports".
    return resolved.startsWith(resolvedFolder + QLatin1Char('/'));
}

} // namespace

bool ExportHandoff::localSaveBlocked(const UserRoles& roles)
{
    return roles.isReporter() && !roles.canSaveGallery();
}

QString ExportHandoff::freeNameIn(const QString& folder, const QString& fileName)
{
    const QFileInfo name(fileName);
    // Everything before the last dot is kept, so a taken "a.b.mp4" becomes "a.b (2).mp4", then
    // "a.b (3).mp4".
    const QString base = name.completeBaseName();
    const QString ext = name.suffix().isEmpty() ? QString() : QStringLiteral(".") + name.suffix();
    QString candidate = folder + QLatin1Char('/') + fileName;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder + QStringLiteral("/%1 (%2)%3").arg(base).arg(n).arg(ext);
    return candidate;
}

void ExportHandoff::copyReplacing(const QString& source, const QString& target)
{
    const QFileInfo info(target);
    const QString part = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a leftover from an interrupted copy would make this one
    // fail.
    QFile::remove(part);
    QFile in(source);
    if (!in.copy(part)) {
        QFile::remove(part);
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(part, in.errorString()).toStdString());
    }
    // std::rename replaces an existing target in one step on Linux, whereas QFile::rename would
    // refuse. The temporary file lies in the same folder because a rename cannot cross file
    // systems.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        throw std::runtime_error(QStringLiteral("cannot rename %1 to %2").arg(part, target).toStdString());
    }
}

QString ExportHandoff::copyIntoFolder(const QString& source, const QString& folder)
{
    if (!QFileInfo(source).isFile())
        throw std::runtime_error(QStringLiteral("the video %1 is missing").arg(source).toStdString());
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("cannot create the folder %1").arg(folder).toStdString());
    const QString fileName = QFileInfo(source).fileName();
    if (fileName.isEmpty())
        throw std::runtime_error(QStringLiteral("Could not extract filename from: %1").arg(source).toStdString());
    // The free name has to be found before copying, since copyReplacing overwrites whatever holds
    // the target name.
    const QString target = freeNameIn(folder, fileName);
    copyReplacing(source, target);
    return target;
}

QString ExportHandoff::withMp4Extension(const QString& chosen)
{
    // Another extension is kept and extended: "clip.MP4" stays as it is, "clip.mov" becomes
    // "clip.mov.mp4".
    return chosen.toLower().endsWith(QLatin1String(".mp4")) ? chosen : chosen + QStringLiteral(".mp4");
}

Json ExportHandoff::summaryBody(const Json& d)
{
    // Reading a missing key of a const JSON object with [] is undefined, hence the check; absent
    // values are sent as null.
    const auto get = [&](const char* key) { return d.contains(key) ? d[key] : Json(); };
    // The question mark stays when the time is missing or not a number; otherwise 12.34 is shown
    // as "12.3".
    QString seconds = QStringLiteral("?");
    if (d.contains("exportTimeSec") && d["exportTimeSec"].is_number())
        seconds = QString::number(d["exportTimeSec"].get<double>(), 'f', 1);
    const QString logText = QStringLiteral("Export %1 — %2 — %3s, %4x%5, steps=%6, out=%7B")
                                .arg(handoffTextOf(d, "result"), handoffTextOf(d, "projectName"), seconds,
                                     handoffTextOf(d, "canvasWidth"), handoffTextOf(d, "canvasHeight"),
                                     handoffTextOf(d, "totalSteps"), handoffTextOf(d, "outputFileSize"));
    Json diag = Json::object();
    diag["result"] = d.contains("result") && !d["result"].is_null() ? handoffTextOf(d, "result").toStdString() : "unknown";
    diag["projectName"] = get("projectName");
    diag["exportMethod"] = "linux";
    diag["exportTimeSec"] = get("exportTimeSec");
    diag["canvas"] = (handoffTextOf(d, "canvasWidth") + QLatin1Char('x') + handoffTextOf(d, "canvasHeight")).toStdString();
    diag["videoBitrate"] = get("videoBitrate");
    diag["fps"] = get("fps");
    diag["totalSteps"] = get("totalSteps");
    diag["outputFileSize"] = get("outputFileSize");
    // Timing and error are left out when absent, unlike the fields above, which are sent as null.
    if (d.contains("nativeTiming"))
        diag["timing"] = d["nativeTiming"];
    if (d.contains("error") && !d["error"].is_null())
        diag["error"] = d["error"];
    return {{"log_text", logText.toStdString()}, {"diagnostics", diag}};
}

QCoro::Task<void> ExportHandoff::postSummary(Json diagnostics)
{
    try {
        auto debug = SettingsService::getDebugMode();
        if (co_await debug)
            co_return;
        auto post = ApiService::instance().post(QStringLiteral("diagnostic/export_log"), summaryBody(diagnostics));
        co_await post;
    } catch (...) {
        // The summary is best effort: the run's own log keeps everything.
    }
}

QString ExportHandoff::maskSecrets(const QString& text)
{
    // Masks string values of JSON keys that contain one of these words, in any letter case:
    // "access_token": "abc" becomes "access_token": "***". The key and the spacing are captured
    // and put back.
    static const QRegularExpression quoted(
        QStringLiteral(R"re(("(?:[A-Za-z_]*(?:token|password|secret|authorization|api_key|apikey|cookie)[A-Za-z_]*)"\s*:\s*)"[^"]*")re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"re((Bearer\s+)[A-Za-z0-9._~+/=-]+)re"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Covers query and form text. The value ends at an ampersand, a space or a quote, so
    // token=abc&x=1 becomes token=***&x=1.
    static const QRegularExpression pairs(
        QStringLiteral(R"re(((?:access_token|refresh_token|token|password|secret)=)[^&\s"]+)re"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(quoted, QStringLiteral(R"(\1"***")"));
    out.replace(bearer, QStringLiteral("\\1***"));
    out.replace(pairs, QStringLiteral("\\1***"));
    return out;
}

QCoro::Task<QString> ExportHandoff::sendDebugReport(QString projectName)
{
    const QStringList paths = SmartLogger::recentSessionPaths();
    if (paths.isEmpty())
        co_return QStringLiteral("No logs available yet");
    try {
        QString text;
        for (const QString& path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            text += QStringLiteral("=== %1 ===\n").arg(QFileInfo(path).fileName());
            text += QString::fromUtf8(file.readAll());
            text += QStringLiteral("\n\n");
        }
        // Masking runs over the joined text just before it enters the body, so it covers every log
        // that was read.
        Json body = {{"log_text", maskSecrets(text).toStdString()},
                     {"diagnostics",
                      {{"result", "debug_report"},
                       {"projectName", projectName.toStdString()},
                       {"exportMethod", "linux"},
                       {"sessions", paths.size()}}}};
        auto post = ApiService::instance().post(QStringLiteral("diagnostic/export_log"), body);
        const Json reply = co_await post;
        // The object check comes first so that a reply of another JSON type counts as not
        // accepted. The logs then stay unmarked, as they do when the post throws.
        if (!(reply.is_object() && reply.contains("status") && reply["status"] == true))
            co_return QStringLiteral("The debug report was not accepted. Please try again later.");
        SmartLogger::markSent(paths);
        co_return QStringLiteral("Debug report sent. Thank you!");
    } catch (const std::exception& e) {
        co_return NetworkErrorHandler::friendly(e);
    }
}

bool ExportHandoff::mayDeleteOldFrame(const QString& path)
{
    const QString files = AppDirs::files();
    return handoffInside(path, files + QStringLiteral("/live_frames")) || handoffInside(path, files + QStringLiteral("/exports"));
}

void ExportHandoff::setFrameStudio(FrameStudio studio)
{
    handoffFrameStudio() = std::move(studio);
}

void ExportHandoff::setReExportChoice(ReExportChoice choice)
{
    handoffReExportChoice() = std::move(choice);
}

// The project pointer must be non-null and stay alive until the task ends, because it is read and
// changed after several suspensions. Each false return leaves the project unchanged; an exception
// from a save passes to the caller.
QCoro::Task<bool> ExportHandoff::useInLive(QWidget* parent, ProjectModel* project, QString framePath, double totalDurationSec)
{
    if (framePath.isEmpty() || project->steps.empty())
        co_return false;
    StudioData data;
    data.fgPath = framePath;
    data.fgIsImage = false;
    // An unknown length, given as zero or less, is replaced by ten seconds.
    data.fgDurationSec = totalDurationSec > 0 ? totalDurationSec : 10.0;
    data.fgScaleMode = QStringLiteral("fit");
    data.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0.0};
    data.chroma = StudioChroma{};
    const TemplateJson& body = project->steps.front().template_.json;
    std::optional<StudioData> edited;
    if (handoffFrameStudio()) {
        auto studio = handoffFrameStudio()(parent, data, body.width, body.height);
        edited = co_await studio;
    } else {
        StudioEditorOpener::Request request;
        request.data = data;
        request.canvasWidth = body.width;
        request.canvasHeight = body.height;
        auto studio = StudioEditorOpener::open(parent, std::move(request));
        edited = co_await studio;
    }
    if (!edited || edited->fgPath.isEmpty())
        co_return false;
    const QString newFile = edited->fgPath;
    const Json studioJson = edited->toJson();
    QString choice = QStringLiteral("replace");
    // The question is needed when an earlier state is held in the session and the edit produced a
    // different file than the project's current frame. Otherwise the choice stays "replace".
    if (LiveFrameSession::original() && project->frameExportPath && *project->frameExportPath != newFile) {
        if (!handoffReExportChoice())
            co_return false;
        auto asking = handoffReExportChoice()(parent);
        const std::optional<QString> answer = co_await asking;
        if (!answer)
            co_return false;
        choice = *answer;
    }
    // The earlier state is saved back under its own id, and the edited project takes a new id from
    // the clock in milliseconds, so the two are stored separately. The old frame file is kept here
    // because the earlier project still refers to it. Any answer other than "new" acts as a
    // replacement.
    if (choice == QStringLiteral("new")) {
        const ProjectModel earlier = ProjectModel::fromJson(*LiveFrameSession::original());
        auto saveEarlier = ProjectService::saveProject(earlier);
        co_await saveEarlier;
        const QDateTime now = QDateTime::currentDateTime();
        project->id = QString::number(now.toMSecsSinceEpoch());
        project->name = earlier.name + QStringLiteral(" (Copy)");
        project->createdAt = now;
        project->modifiedAt = now;
    } else if (project->frameExportPath && *project->frameExportPath != newFile) {
        // Only a frame video of our own folders may go; a path read from an imported
        // project could name any file.
        if (mayDeleteOldFrame(*project->frameExportPath))
            QFile::remove(*project->frameExportPath);
    }
    // These fields are set after the old path has been compared above; setting them sooner would
    // lose the path of the file to remove.
    project->liveFrame = true;
    project->frameExportPath = newFile;
    project->frameStudioJson = studioJson;
    auto saving = ProjectService::saveProject(*project);
    co_await saving;
    // Reached once the save has finished: if it throws, the earlier state stays in the session and
    // no result is published.
    LiveFrameSession::original().reset();
    LiveFrameSession::result() = LiveFrameSession::Result{newFile, studioJson, LiveFrameSession::sourceRects(*project)};
    co_return true;
}
