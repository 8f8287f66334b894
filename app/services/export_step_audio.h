#pragma once
// The sound of one rendered export step, the cover segment that may open the video and
// the join of all segments into the finished file. Every ffmpeg run takes an argument
// list; the concat list file is the one place where paths are quoted (in the concat
// demuxer's own `file '...'` form).

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

struct StepData;
struct StudioSegment;
struct ExportRenderSettings;
class ProjectModel;

class ExportStepAudio {
public:
    // One sound source of the native mixer.
    struct Source {
        QString path;
        double volume = 1.0;
        double startOffsetSec = 0;
        double trimStartSec = 0;
        double trimEndSec = 0;
        bool loop = false;
        int type = 0; // 0 clip sound, 1 background music, 2 voice-over
        bool operator==(const Source&) const = default;
    };

    // What the step audio needs of the run.
    struct Context {
        const StepData* step = nullptr;
        int index = 0;     // 0-based
        int stepCount = 1;
        QString stepFile;  // <exportDir>/step_<i>.mp4
        double lengthSec = 0;
        bool hasVoiceOver = false;
        bool liveFrameMode = false;
        QString exportDir;
        quint64 group = 0; // the run's ffmpeg group
        std::function<void(const QString&)> log;
        std::function<bool()> cancelled;
    };

    enum class Outcome { withSound, noSound, cancelled, failed };
    struct Result {
        Outcome outcome = Outcome::noSound;
        QString error; // for `failed`: the message for the user, naming the step
    };

    // Gathers the sources (clip sound, music, voice-over), mixes them natively and muxes
    // the track in; a silent step of a project of two or more steps gets a quiet track.
    static QCoro::Task<Result> addToStep(Context ctx);

    // The sources of a step, cutting the kept segments of clips into WAV files first.
    static QCoro::Task<std::vector<Source>> gatherSources(Context ctx);
    static nlohmann::ordered_json sourcesJson(const std::vector<Source>& sources);

    // Argument lists of the ffmpeg runs.
    static QString segmentFilter(const std::vector<StudioSegment>& segments);
    static QStringList segmentCutArgs(const QString& clip, const std::vector<StudioSegment>& segments, const QString& wav);
    static QStringList quietTrackArgs(double seconds, const QString& output);
    static QStringList muxArgs(const QString& video, const QString& audio, const QString& output);
    static QStringList concatArgs(const QString& listFile, const QString& output);
    // "file '<path>'" lines joined with "\n", no line feed after the last.
    static QString concatListContent(const QStringList& paths);

    // Whether a media file carries an audio stream (ffprobe); false when unknown.
    static QCoro::Task<bool> hasAudioStream(QString path);

    // Replaces `stepFile` by its mux with `audio`; false leaves the step file as it was.
    // Raises when the step file cannot be replaced after a good mux. A step's mux (index
    // 0 or more) is told on the console as it starts and ends.
    static QCoro::Task<bool> muxIntoStep(QString stepFile, QString audio, QString muxedFile, quint64 group,
                                         int stepIndex = -1);

    // The cover picture as the opening segment of `seconds`, with a quiet track; nothing
    // when any part fails or the run was cancelled.
    struct ThumbnailJob {
        const ProjectModel* project = nullptr;
        const ExportRenderSettings* settings = nullptr;
        int width = 0;
        int height = 0;
        double seconds = 0;
        QString exportDir;
        quint64 group = 0;
        std::function<void(const QString&)> log;
        std::function<bool()> cancelled;
    };
    static QCoro::Task<std::optional<QString>> renderThumbnailSegment(ThumbnailJob job);
    static nlohmann::ordered_json thumbnailJobMap(const ThumbnailJob& job, const QString& output);

    // Copies one segment, or joins several, into `finalPath` through a temporary name in
    // the same folder; the error text (for the log) or nothing on success.
    static QCoro::Task<std::optional<QString>> joinSegments(QStringList segments, QString listFile, QString finalPath,
                                                            quint64 group);
    static std::optional<QString> copySegment(const QString& segment, const QString& finalPath);
    static QString temporaryNameFor(const QString& finalPath);
};
