#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Runs of the ffmpeg and ffprobe programs (beside the runner, else on the PATH) as
// child processes with argument lists; no shell ever sees a path.
//
// Each tracked run belongs to its caller's run group (one export, one conversion):
// cancelAll(group) ends that group's runs only. Query runs (probe, duration, encoder
// list) are never cancelled. A failed run carries its own error text (a capped tail of
// its standard error); lastError() repeats the newest failure for older callers.
class FFmpegService {
public:
    using Group = quint64;
    using Progress = std::function<void(double fraction)>;
    static constexpr qsizetype kStderrTail = 64 * 1024;

    struct RunResult {
        bool ok = false;
        int exitCode = -1;
        QString error; // empty on success
    };

    static QString ffmpegPath();
    static QString ffprobePath();
    // A fresh run group for one export or conversion.
    static Group newGroup();

    // One ffmpeg run; "-y" comes first unless the list holds it.
    static QCoro::Task<RunResult> run(QStringList args, Group group = 0, Progress onProgress = {}, qint64 totalMs = 0);
    // Adapters for command texts: the text is split into arguments first.
    static QCoro::Task<bool> execute(QString command, Group group = 0);
    static QCoro::Task<bool> executeWithProgress(QString command, Progress onProgress, qint64 totalMs, Group group = 0);
    // Kills every run of the group still in flight.
    static QCoro::Task<void> cancelAll(Group group);
    static QString lastError();

    // The probe map (codec, width, height, fps, bitrate, duration, rotation, pix_fmt,
    // profile, color_space, color_range; the colour tags "" when the file has none) or
    // {"error": text}.
    static QCoro::Task<nlohmann::ordered_json> probeVideoInfo(QString path);
    // Seconds; the decode fallback when the container tells none; 0 when unknown.
    static QCoro::Task<double> getVideoDuration(QString path);
    static QCoro::Task<bool> isEncoderAvailable(QString encoder);
    // What `ffmpeg -encoders` prints; empty when it could not start.
    static QCoro::Task<QString> encoderList();

    // For a single-quoted path in a concat list or command text.
    static QString safePath(const QString& path);
    static QString ffmpegInputPath(const QString& path) { return path; }

    static QStringList splitCommand(const QString& command);
    static std::optional<qint64> parseProgressTimeMs(const QString& chunk);
    static double lastTimeInLog(const QString& log);
    static nlohmann::ordered_json parseProbeJson(const QByteArray& ffprobeOutput);
    static double parseFps(const QString& text);
};
