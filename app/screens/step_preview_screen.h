#pragma once
// One step of a project played full screen by the native engine, composed as the export
// composes it at the preview quality the user chose. The screen asks its loader for the
// step's preview data once, adds the GPU choices of the settings to the job map, starts
// the engine preview and shows its picture with a position readout. It owns the data's
// work folder: leaving the screen stops the engine preview and deletes that folder.

#include <qcoro/qcorofwd.h>

#include <QElapsedTimer>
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

    explicit StepPreviewScreen(Loader loader, std::shared_ptr<PreviewEngine> engine = {}, QWidget* parent = nullptr);
    ~StepPreviewScreen() override;

    Phase phase() const { return phase_; }
    bool paused() const { return paused_; }
    int positionMs() const { return positionMs_; }
    std::optional<qint64> textureId() const { return textureId_; }
    const std::optional<PreviewData>& data() const { return data_; }
    // The engine's picture (what overlays drawn over the preview sit on).
    engine_qt::TextureView* textureView() const { return view_; }

    // Freezes or resumes the readout; the engine keeps playing.
    void togglePause();
    // Stops the engine preview and deletes the work folder; safe to run twice.
    void cleanup();
    // "m:ss / m:ss", the position limited to the length.
    static QString formatTime(int positionMs, double durationSec);
    // The job map with studioZeroCopy, gfxGpuDecode, gfxZeroCopy and gpuPreviewPresent
    // from the settings (a setting that cannot be read leaves its key and the later ones out).
    static QCoro::Task<Json> withGpuKeys(Json jobMap);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> buildAndStart();
    QCoro::Task<void> startPreview();
    void setPhase(Phase phase);
    void tick();
    void leave();
    void placePicture();
    QWidget* buildTopBar();
    QWidget* buildBottomBar();

    Loader loader_;
    std::shared_ptr<PreviewEngine> engine_;
    Phase phase_ = Phase::preparing;
    bool paused_ = false;
    bool opened_ = false;
    bool closed_ = false;
    int positionMs_ = 0;
    std::optional<PreviewData> data_;
    std::optional<qint64> textureId_;
    QElapsedTimer clock_;
    qint64 clockOffsetMs_ = 0;
    QTimer* posTimer_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* waitText_ = nullptr;
    QWidget* pictureArea_ = nullptr;
    engine_qt::TextureView* view_ = nullptr;
    QLabel* audioNote_ = nullptr;
    QWidget* bottom_ = nullptr;
    QPushButton* pause_ = nullptr;
    QLabel* readout_ = nullptr;
};
