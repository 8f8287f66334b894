#pragma once
// One step of a project played full screen by the native engine, composed as the export
// composes it at the preview quality the user chose. The screen asks its loader for the
// step's preview data once, adds the GPU choices of the settings to the job map, starts
// the engine preview and shows its texture, or, when the engine gives none, frames it
// fetches itself every 16 ms. Pause stops the engine and keeps the last picture; Play
// starts it again from the paused position with the sound shifted to match. Leaving
// stops the engine preview and deletes the data's work folder (only a
// "tarnwick_npreview_*" folder inside the work root).

#include <qcoro/qcorofwd.h>

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/services/preview_params_builder.h"

class PreviewEngine;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
namespace engine_qt {
class TextureView;
}

class StepPreviewScreen : public QWidget {
    Q_OBJECT
public:
    using Loader = std::function<QCoro::Task<std::optional<PreviewData>>()>;
    enum class Phase { preparing, loading, failed, started };
    static constexpr int kFramePollMs = 16;
    static constexpr int kPositionTickMs = 250;
    static constexpr int kFirstFrameLimitMs = 10000;

    explicit StepPreviewScreen(Loader loader, std::shared_ptr<PreviewEngine> engine = {}, QWidget* parent = nullptr);
    ~StepPreviewScreen() override;

    // Where the data's work folders lie (the private temporary folder unless set).
    void setWorkRoot(const QString& root) { workRoot_ = root; }

    Phase phase() const { return phase_; }
    bool paused() const { return paused_; }
    bool closed() const { return closed_; }
    int positionMs() const { return positionMs_; }
    std::optional<qint64> textureId() const { return textureId_; }
    const std::optional<PreviewData>& data() const { return data_; }
    const QImage& lastFrame() const { return lastFrame_; }
    int framesDecoded() const { return framesDecoded_; }
    QString readoutText() const;
    QString audioNoteText() const;
    // The engine's picture (what overlays drawn over the preview sit on).
    engine_qt::TextureView* textureView() const { return view_; }

    // Pause stops the engine; play starts it again from the shown position.
    void togglePause();
    // Stops the engine preview and deletes the work folder; safe to run twice.
    void cleanup();
    // "m:ss / m:ss", the position limited to the length.
    static QString formatTime(int positionMs, double durationSec);
    // The job map with studioZeroCopy, gfxGpuDecode, gfxZeroCopy and gpuPreviewPresent
    // from the settings (a setting that cannot be read leaves its key and the later ones out).
    static QCoro::Task<Json> withGpuKeys(Json jobMap);
    // Whether `dir` is a preview work folder directly inside `root` (links never are).
    static bool isOwnWorkDir(const QString& dir, const QString& root);

    // Tests: the wall clock in milliseconds, and the first-frame limit (0 restores both).
    static void setClockForTesting(std::function<qint64()> clock);
    static void setFirstFrameLimitForTesting(int ms);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> buildAndStart();
    QCoro::Task<void> startPreview();
    QCoro::Task<bool> startEngine(double fromSec);
    QCoro::Task<void> resume();
    QCoro::Task<void> pollFrame();
    void useTexture(std::optional<qint64> id);
    void setPhase(Phase phase);
    void startPositionTicker();
    void tick();
    void leave();
    void placePicture();
    void showFrameOrTexture();
    QWidget* buildTopBar();
    QWidget* buildBottomBar();

    Loader loader_;
    std::shared_ptr<PreviewEngine> engine_;
    QString workRoot_;
    Phase phase_ = Phase::preparing;
    bool paused_ = false;
    bool opened_ = false;
    bool closed_ = false;
    bool asking_ = false;
    bool decoding_ = false;
    bool restarting_ = false;
    int positionMs_ = 0;
    int framesDecoded_ = 0;
    qint64 clockStartMs_ = 0;
    std::optional<PreviewData> data_;
    Json audioSources_;
    std::optional<qint64> textureId_;
    QImage lastFrame_;
    QTimer* posTimer_ = nullptr;
    QTimer* frameTimer_ = nullptr;
    QTimer* firstFrameLimit_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* waitText_ = nullptr;
    QWidget* pictureArea_ = nullptr;
    QWidget* framePane_ = nullptr;
    engine_qt::TextureView* view_ = nullptr;
    QLabel* audioNote_ = nullptr;
    QWidget* bottom_ = nullptr;
    QPushButton* pause_ = nullptr;
    QLabel* readout_ = nullptr;
};
