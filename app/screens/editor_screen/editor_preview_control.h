#pragma once
// The editor's engine preview: a still restarted at a time after each edit, playback of
// the step's sound with the engine clock polled every 60 ms, live logo, sticker and stamp
// moves, the stamp pictures of the selected step, the launch bar and the full-screen
// preview. The editor never shows this preview's picture (its canvas is the layer
// canvas); the full-screen step preview does.
//
// Work folders: each build writes one; the editor deletes its own folders as soon as the
// engine has been restarted on a newer one, sweeps stale ones when it opens, and hands
// the folder of a full-screen build to that screen.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "app/services/preview_params_builder.h"
#include "app/services/timestamp_renderer.h"

class PreviewEngine;
class QWidget;
namespace engine_qt {
class TextureView;
}
struct EditorScreenState;

class EditorPreviewControl : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 60;
    static constexpr const char* kNothingToPlay = "Add a video, voice-over, or music to play";

    // What the control needs of the editor page.
    struct Hooks {
        std::function<double()> stepDuration;          // the selected step's length
        std::function<bool()> shown;                   // the page is still shown
        std::function<void()> rebuild;                 // a state change to show
        std::function<bool(const StepData&)> logoLocked;
        std::function<void(const QString&, int ms)> showMessage;
        // Shows the full-screen step preview and completes when it has closed.
        std::function<QCoro::Task<void>(QWidget* page)> pushPage;
        // Asks for the preview quality; nothing when the sheet was dismissed.
        std::function<QCoro::Task<std::optional<int>>(int current)> chooseQuality;
        // The template's local graphics file (default: the asset cache).
        std::function<QCoro::Task<QString>(TemplateModel)> resolveGfx;
    };

    EditorPreviewControl(ProjectModel& project, EditorScreenState& state, Hooks hooks,
                         std::shared_ptr<PreviewEngine> engine = {}, QObject* parent = nullptr);
    ~EditorPreviewControl() override;

    // Where work folders go (default: the private temporary folder).
    void setTempRoot(const QString& root) { tempRoot_ = root; }
    QString tempRoot() const;
    // Deletes every work folder left in the temporary folder (by a page that ended
    // without closing); run when the editor opens.
    void sweepStaleWorkDirs() const;
    // The page closes: stops the engine preview and deletes the editor's own folders.
    void shutDown();

    // ---- builds ----
    QCoro::Task<std::optional<PreviewData>> buildPreviewParams(bool buildWithoutLength, int quality,
                                                               std::optional<int> excludeTextIndex = std::nullopt,
                                                               bool forPlayback = false);

    // ---- the still, seek and playback ----
    QCoro::Task<void> refreshNativeCanvas(std::optional<double> jumpToSec = std::nullopt, bool silent = false);
    QCoro::Task<void> composeCanvasAt(double sec);
    QCoro::Task<void> seekCanvasToClip(double sec);
    QCoro::Task<void> toggleCanvasPlay();
    // False when the engine gave no preview (then nothing plays).
    QCoro::Task<bool> startEnginePlay(double startSec);
    QCoro::Task<void> canvasPlayLoop();
    static nlohmann::ordered_json shiftedAudioSources(const nlohmann::ordered_json& sources, double startSec);

    // ---- live moves (sent without waiting, only once an engine preview runs) ----
    void pushLiveTimestamp(double x, double y);
    void pushLiveLogo(double x, double y, double scale);
    void pushLiveSticker(int stickerIndex, double x, double y, double scale);

    // ---- the stamp of the selected step ----
    void ensureTimestampSegments();
    QCoro::Task<nlohmann::ordered_json> buildTsSegmentsNow();
    const nlohmann::ordered_json& timestampSegments() const;
    QString tsPreviewDir() const;
    void setTsPreviewDir(const QString& dir) { tsDir_ = dir; }

    // A view of the engine preview's picture that follows each restart (the editor's own
    // surface is the layer canvas; this is for views that want the engine's picture,
    // such as overlays drawn over it). Owned by `parent`.
    engine_qt::TextureView* createPreviewView(QWidget* parent);

    // ---- launch bar and full-screen preview ----
    QWidget* buildPreviewLaunchBar(QWidget* parent);
    QCoro::Task<void> openFullScreenPreview();

    // The editor's own work folders still on disk (newest last).
    QStringList ownWorkDirs() const { return ownDirs_; }
    PreviewEngine& engine() { return *engine_; }

signals:
    // The engine preview started, stopped playing or moved (the launch bar follows it).
    void playStateChanged();

private:
    void changed();
    void transition();
    bool shown() const;
    QString tsSignature() const;
    double tsScale() const;
    QCoro::Task<std::optional<QList<TimestampSegment>>> runTsBuild(QString prefix);
    QCoro::Task<void> ensureTsAsync(QString signature);
    // The engine now reads `workDir`: the editor's older folders can go.
    void engineNowReads(const QString& workDir);
    void finishPlayback();
    QCoro::Task<std::optional<qint64>> startEngine(nlohmann::ordered_json map, QString workDir);
    void pushLive(nlohmann::ordered_json keys);

    ProjectModel& project_;
    EditorScreenState& state_;
    Hooks hooks_;
    std::shared_ptr<PreviewEngine> engine_;
    QString tempRoot_;
    QString tsDir_;
    QStringList ownDirs_;
    QString engineDir_;        // the folder of the map the engine was last started with
    int buildsInFlight_ = 0;
    bool playPosSeen_ = false;
    std::unique_ptr<nlohmann::ordered_json> playParams_;
    std::unique_ptr<nlohmann::ordered_json> playAudioSources_;
    QString playWorkDir_;
    std::unique_ptr<nlohmann::ordered_json> tsSegments_;
    std::optional<QString> tsSignature_;
    QString tsPrefix_;         // the stamp pictures of tsSegments_
    QStringList tsKeep_;       // stamp builds a running preview may still read
    int loopGeneration_ = 0;
    bool shutDown_ = false;
};
