#pragma once
// One export run: a news-video project becomes one MP4 file in "<files>/exports".
// The run checks resources, prepares every step (probes, graphics, text pictures),
// renders each step in the native engine, gives it its sound, joins the steps (after an
// optional cover segment), logs the run and posts its summary. The screen that shows it
// owns the run and reads its state; the run reaches the screen only through its hooks,
// which the screen clears when it goes (the run then stops at its next check).

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/models/project_model.h"
#include "app/services/export_render_settings.h"
#include "app/services/export_resource_guard.h"

class ExportScratchDir;
class ExportStallWatch;
struct ScrollTextStyle;
struct TemplateJson;

class ExportRun : public std::enable_shared_from_this<ExportRun> {
public:
    enum class Phase { settingsSheet, preparing, exportingSteps, concatenating, success, error };
    enum class End { none, success, error, cancelled, closed };

    // What the screen's views read.
    struct State {
        Phase phase = Phase::settingsSheet;
        double progress = 0;
        QString statusText = QStringLiteral("Preparing...");
        QString errorMessage;
        QString outputPath;
        double totalDurationSec = 0;
        QString exportDir;
        qint64 previewTextureId = -1;
        double previewAspect = 16.0 / 9.0;
        QString exportMethodLabel;
        // Steps whose file came out shorter than expected (1-based numbers).
        QStringList shortSteps;
        bool cancelled = false;
        End end = End::none;
    };

    // The screen's side. Every hook may be empty; `mounted` answers false once the
    // screen is gone, and the run then changes nothing more on it.
    struct Hooks {
        std::function<bool()> mounted;
        std::function<void()> changed;
        // The "Device resources low" dialog; nothing means "measure again".
        std::function<QCoro::Task<std::optional<ExportResourceGuard::Result>>(ExportResourceGuard::Verdict)> askLowResources;
        std::function<void()> closeScreen;
        std::function<void(const QString&)> setError;
        std::function<void()> celebrate;   // just before the phase becomes success
        std::function<void()> succeeded;   // after it: player, hand-off
    };

    // Text pictures of a step: by the index of the input among the template's inputs.
    // The default takes "<project folder>/texts/step<i>_text_<input>_<item>.png".
    using TextPngSource = std::function<QCoro::Task<std::map<int, QStringList>>(QString stepFolder, int stepIndex,
                                                                                double scaleX, double scaleY)>;
    // The ticker or band strip ("scroll" or "exclusive"); the default takes
    // "<project folder>/texts/scroll_text.png" or "exclusive_text.png" when present.
    using StripPngSource = std::function<QCoro::Task<std::optional<QString>>(QString kind, QString folder)>;

    // The text pictures of step `stepIndex` kept in "<folder>/texts" as
    // "step<i>_text_<input>_<item>.png", by the input's index.
    static std::map<int, QStringList> textPngsInFolder(const QString& folder, int stepIndex);
    // How the ticker ("scroll") or the band ("exclusive") strip is drawn at the export's scale.
    ScrollTextStyle stripStyle(const QString& kind) const;

    ExportRun(ProjectModel project, ExportRenderSettings settings);
    ~ExportRun();

    ProjectModel& project() { return project_; }
    const State& state() const { return state_; }
    ExportRenderSettings& settings() { return settings_; }
    const nlohmann::ordered_json& diagnostics() const { return diagnostics_; }
    qint64 elapsedMs() const;
    bool stopwatchRunning() const { return stopwatch_.isValid() && !stopwatchStopped_; }
    // The run's task has not ended yet (after success it still saves and reports).
    bool running() const { return running_; }

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Test seam: the state of a run that finished with `outputPath`, without running it.
    void finishForTesting(const QString& outputPath)
    {
        state_.phase = Phase::success;
        state_.end = End::success;
        state_.outputPath = outputPath;
    }
    void setProjectFolder(QString folder) { projectFolder_ = std::move(folder); }
    void setTextPngSource(TextPngSource source) { textPngs_ = std::move(source); }
    void setStripPngSource(StripPngSource source) { stripPngs_ = std::move(source); }
    ExportStallWatch& stallWatch();

    // The run itself; never throws. A finished run (success, error) can be started
    // again (Retry); a cancelled one cannot.
    QCoro::Task<void> start();
    // Stops this run: its ffmpeg group, the native job, the stall watch; deletes its
    // scratch folder. The screen closes itself.
    void cancel();
    // The screen went away: the run stops at its next check, like a cancel.
    void detach();
    // Deletes the scratch folder (five tries, 400 ms to 1.6 s apart), in the background.
    void cleanupTempDir();

    // Labels and texts shared with the views.
    static QString encoderLabel(const nlohmann::ordered_json& result);
    static QString formatDuration(double seconds); // "MM:SS", "H:MM:SS" from one hour
    static QString etaLabel(double progress, qint64 elapsedMs, bool running);
    QString totalLengthLabel() const;

    void log(const QString& line) const;

private:
    bool mounted() const { return hooks_.mounted && hooks_.mounted(); }
    bool stopped() const { return state_.cancelled || !mounted(); }
    void changed() const;
    void setError(const QString& message);

    QCoro::Task<void> run();
    QCoro::Task<ExportResourceGuard::Result> guardResources();
    void startUp();
    QCoro::Task<bool> makeScratchFolder();
    QCoro::Task<bool> prepareSteps();
    QCoro::Task<bool> prepareStep(int i);
    QCoro::Task<bool> makeStrips();
    QCoro::Task<bool> renderSteps();
    QCoro::Task<bool> renderStep(int i);
    QCoro::Task<bool> finish();
    QCoro::Task<void> succeed(const QString& finalPath);
    QCoro::Task<void> crashed(const QString& what);
    void logTimingReport(const nlohmann::ordered_json& answer);
    nlohmann::ordered_json projectStructure() const;

    ProjectModel project_;
    ExportRenderSettings settings_;
    State state_;
    Hooks hooks_;
    QString projectFolder_;
    TextPngSource textPngs_;
    StripPngSource stripPngs_;
    nlohmann::ordered_json diagnostics_ = nlohmann::ordered_json::object();
    std::map<QString, double> probedFps_;
    QElapsedTimer stopwatch_;
    qint64 stoppedAtMs_ = 0;
    bool stopwatchStopped_ = false;
    std::unique_ptr<ExportScratchDir> scratch_;
    std::unique_ptr<ExportStallWatch> stallWatch_;
    quint64 group_ = 0;
    bool running_ = false;
    bool safeMode_ = false;

    // Per run, rebuilt at every start.
    struct Prepared {
        std::map<int, QStringList> textPngs;
        QString gfxClipPath;
        std::optional<QString> gfxPngDir;
        int gfxTotalFrames = 0;
    };
    std::vector<Prepared> prepared_;
    std::optional<QString> scrollPng_;
    std::optional<QString> exclusivePng_;
    int width_ = 0;
    int height_ = 0;
    double scaleX_ = 1;
    double scaleY_ = 1;
    double runningSec_ = 0;  // D: where the next step starts in the video
    double tickerOffset_ = 0; // S
    std::int64_t timestampBaseMs_ = 0; // the moment the stamp starts from
    QStringList segments_;
};
