#pragma once
// The engine job map of one export step, and the small computations the export run
// makes around it: step and project lengths, the cover segment, the graphics file.

#include <qcoro/qcorofwd.h>

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/models/project_model.h"

struct ExportRenderSettings;
struct TemplateModel;

// The station logo as it stands for one export (a snapshot of the shared logo state).
struct StationLogo {
    std::optional<QString> path;
    bool isImage = true;
    std::int64_t durationMs = 0;
    std::optional<StudioData> studio;
    double posX = 0;
    double posY = 0;
    double scale = 0;

    static StationLogo of(const ProjectModel& project);
};

// What the run hands the builder for one step, besides the project and the settings.
struct StepJob {
    const StepData* step = nullptr;
    int stepIndex = 0;
    QString outputPath;
    int width = 0; // the output canvas
    int height = 0;
    // Rendered text PNGs by the index of their input among all template inputs.
    std::map<int, QStringList> textPngs;
    std::optional<double> voiceOverSec;
    std::optional<double> bgMusicSec;
    // The graphics record: a video clip, or a folder of PNG frames (a still has one).
    QString gfxClipPath;
    std::optional<QString> gfxPngDir;
    int gfxTotalFrames = 0;
    std::optional<Json> gfxChroma; // given only for a chroma-keyed graphics video
    std::optional<QString> scrollPngPath;
    std::optional<QString> exclusivePngPath;
    // Chosen L-band items (none: the step shows no L-band) and the size row's columns.
    std::optional<std::vector<LBandItem>> lbandItems;
    int lbandColumnWidth = 0;
    int lbandBandHeight = 0;
    std::optional<std::vector<StickerItem>> stickers;
    bool timestampVisible = false;
    // The step's date/time stamp pictures (stepTimestampSegments), sent while the project
    // and the step show the stamp.
    Json timestampSegments = Json::array();
    std::uint32_t scrollBgColor = 0;
    double scrollHeight = 0;
    double scrollPosY = 0;
    int scrollSpeed = 0; // already rounded by the run
    std::uint32_t exclusiveBgColor = 0;
    double exclusiveOpacity = 1;
    int exclusiveSpeed = 0;
    double exclusivePosY = 0; // ProjectModel::exclusivePosYFor of the template height
    double bandTimeOffsetSec = 0;
    StationLogo logo;
    std::map<QString, double> probedFps; // measured source rates by path
    bool liveFrameMode = false;
    // Receives the per-item lines of the export log.
    std::function<void(const QString&)> log;
};

class ExportCmdBuilder {
public:
    // The job map of one step: keys in the engine's reading order, integers where the
    // engine needs integers, bools where it needs bools. Reads nothing but the project,
    // the step job, the settings and whether sticker and watermark files exist.
    static Json buildFrameForgeParams(const ProjectModel& project, const StepJob& job,
                                      const ExportRenderSettings& settings);

    // The template's sticker clips one after another, repeated until `stepSec` is filled.
    static Json templateStickerInputsFor(const TemplateJson& body, double stepSec);

    // The size an export of `project` renders at: the override where set, else the first
    // step's template size, each rounded down to even.
    static QSize canvasSize(const ProjectModel& project);

    // The values a plain run gives a step of `project` (no text PNGs, ticker or band
    // pictures, no timestamp): what the export tool and tests start from.
    static StepJob plainStepJob(const ProjectModel& project, int stepIndex, int width, int height,
                                const QString& outputPath);

    // The moment an export's stamp starts from: the project's own moment when it asks
    // for one, else now.
    static std::int64_t timestampBaseMs(const ProjectModel& project);
    // The step's date/time stamp as timed pictures "ts_step<i>_<n>.png" in `folder`, at
    // the mean of the step's canvas scales, for `lengthSec` from `startSec` into the
    // video (the stamp runs on across steps). An empty list when the project or the
    // step shows no stamp; throws when a picture cannot be written.
    static QCoro::Task<Json> stepTimestampSegments(ProjectModel project, int stepIndex, int width, int height,
                                                   std::int64_t baseMs, double startSec, double lengthSec,
                                                   QString folder);

    // Step length: live-frame text length, else voice-over, else the longest unmuted
    // video input, else background music, else 0.
    static double stepDurationSec(const TemplateJson& body, std::optional<double> voiceOverSec,
                                  std::optional<double> bgMusicSec, bool liveFrameMode);
    static double videoInputsDurationSec(const TemplateJson& body);
    // Live-frame length: the longest text input's entry plus its non-blank items' stays.
    static double textDrivenDurationSec(const TemplateJson& body);

    using DurationProbe = std::function<QCoro::Task<double>(QString path)>;
    // The estimated length of the video; files are measured with `probe` (default: the
    // process service) only when they decide.
    static QCoro::Task<double> computeTotalDurationSec(std::vector<StepData> steps, bool liveFrameMode,
                                                       DurationProbe probe = {});

    static bool hasExportThumbnail(const ProjectModel& project);
    static double thumbnailSec(const ProjectModel& project); // 0.1 .. 60

    // A local playable path of the template's graphics file, or "" (never throws).
    static QCoro::Task<QString> resolveGfxAsset(TemplateModel templ);
    static bool isAbsolutePath(const QString& path);
    // "5000k" → 5000000, "2M" → 2000000, "800000" → 800000, with the fallbacks of
    // a text that is not a whole number.
    static std::int64_t bitrateToBps(const QString& text);
    // Graphics chroma keys of a template's "gfx_chroma" map; empty when its colour is
    // not a hexadecimal number.
    static Json gfxChromaParams(const std::optional<Json>& chroma);
    // A server-given file name made safe as the last part of a local file name.
    static QString sanitizedFileName(const QString& name);
};
