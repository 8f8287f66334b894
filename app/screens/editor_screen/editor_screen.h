#pragma once

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/screens/editor_screen/editor_screen_state.h"

class CroppedStill;
class EditorAutoSave;
class ExportScreen;
class EditorCanvasSync;
class EditorPanelHost;
class EditorPreviewControl;
class EditorSelection;
class StepOperations;
class StepDuplication;
class ExportThumbnail;
class EditorWebCanvas;
class NativeCanvasEditOverlay;
class NativeCanvasPreview;
class ProjectModel;
struct StepData;
struct ToolkitItemData;

// The news-video editor page, opened full screen on one project that it edits in place.
// When it opens it checks the project (missing frames, missing media, storage, graphics)
// and starts the services it needs; while open it saves the project 2 s after every
// change; when it leaves the navigator it stops what it started and saves once more.
class EditorScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1000;

    EditorScreen(ProjectModel project, bool liveFrameMode = false, QWidget* parent = nullptr);
    ~EditorScreen() override;

    ProjectModel& project() { return *project_; }
    const ProjectModel& project() const { return *project_; }
    bool liveFrame() const { return liveFrameMode_; }
    EditorScreenState& state() { return state_; }
    const EditorScreenState& state() const { return state_; }
    EditorAutoSave& autoSave() { return *autoSave_; }
    bool mounted() const;
    bool isWide() const { return width() >= kWideFrom; }

    const StepData& currentStep() const;
    StepData& currentStep();
    void selectStep(int index);
    // Rebuilds the page from the state (what a state change does).
    void rebuild();

    // ---- saving and hand-off ----
    void scheduleAutoSave();
    QCoro::Task<void> saveProjectToFile();
    QCoro::Task<bool> confirmClose();
    QCoro::Task<void> validateAndExport();
    QCoro::Task<void> showExportOrUploadChoice();
    // The back guard: asks, then closes the page when confirmed.
    QCoro::Task<void> requestClose();
    // Leaves the navigator (the closing sequence then runs).
    void closePage();

    // ---- step lengths ----
    double getStepDuration() const;
    double getStepDurationAt(int index) const;
    double timelineTotalSec() const;
    QCoro::Task<void> probeVoDuration();

    // ---- canvas ----
    EditorCanvasSync& canvasSync() { return *canvasSync_; }
    EditorSelection& selection() { return *selection_; }
    // Selecting, moving, deleting, adding and re-framing steps; music on all steps.
    StepOperations& stepOps() { return *stepOps_; }
    StepDuplication& stepDuplication() { return *stepDuplication_; }
    // The export thumbnail's card, sheet and picking.
    ExportThumbnail& exportThumbnail() { return *exportThumbnail_; }
    // The engine preview: still, playback, live moves, stamp pictures, full-screen preview.
    EditorPreviewControl& previewControl() { return *previewControl_; }
    void onBridgeReady(CanvasBridge* bridge);
    // Restarts the engine preview as a still of the selected step (without the box
    // typed into live); the silent form shows no busy indicator.
    void refreshNativeCanvas(bool silent);
    NativeCanvasPreview* nativeCanvasView() const { return canvasView_; }
    NativeCanvasEditOverlay* editOverlay() const { return editOverlay_; }
    // The web-page canvas shown while the native one cannot start.
    EditorWebCanvas& webCanvas() { return *webCanvas_; }
    void onNativeCanvasUnavailable(const QString& reason);
    void sendLogoToBridge();
    bool logoLockedForStep(const StepData& step) const;
    QWidget* canvasBox() const { return canvasBox_; }
    // Moves reported by the web-page canvas (fractions of the canvas). A move that
    // names no sticker of the selected step is ignored.
    void onWebViewStickerMoved(const QString& stickerId, double x, double y);
    void onWebViewTimestampMoved(double x, double y);

    // ---- panels (each opener clears the other edit modes) ----
    void openAudioEdit(const QString& track);
    void closeAudioEdit();
    enum class Panel { logo, scroll, lband, sticker, timestamp };
    void openPanel(Panel panel);
    void closePanel(Panel panel);
    void togglePanel(Panel panel);
    bool panelOpen(Panel panel) const;
    void selectInput(std::optional<int> index);
    // The side area's panels and their open, close and change handlers.
    EditorPanelHost& panelHost() { return *panelHost_; }

    // The tools of this build, in toolkit order.
    std::vector<ToolkitItemData> toolkitItems();

    // ---- opening checks ----
    QCoro::Task<void> verifyProjectFiles();

signals:
    void rebuilt();
    void closed();
    void previewRefreshRequested(bool silent);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void connectPanelsToPreview();
    void initState();
    void dispose();
    void runAfterFirstFrame();
    QCoro::Task<void> canvasFallback(QString reason);
    // Starts, keeps or drops the native canvas view as the state asks, and lays the
    // tap targets of the selected step over it.
    void syncCanvasView();
    void syncThumbnailCover();
    // The export page of this project; a frame it hands to the live studio is taken
    // back here, so the page's closing write keeps it.
    ExportScreen* exportScreen();
    void adoptHandedOverFrame(const ProjectModel& saved);

    std::unique_ptr<ProjectModel> project_;
    bool liveFrameMode_;
    EditorScreenState state_;
    std::unique_ptr<EditorAutoSave> autoSave_;
    std::unique_ptr<EditorCanvasSync> canvasSync_;
    std::unique_ptr<EditorSelection> selection_;
    EditorPanelHost* panelHost_ = nullptr;
    std::unique_ptr<StepOperations> stepOps_;
    std::unique_ptr<StepDuplication> stepDuplication_;
    std::unique_ptr<ExportThumbnail> exportThumbnail_;
    std::unique_ptr<EditorPreviewControl> previewControl_;
    std::unique_ptr<EditorWebCanvas> webCanvas_;
    QWidget* canvasBox_ = nullptr;
    NativeCanvasPreview* canvasView_ = nullptr;
    NativeCanvasEditOverlay* editOverlay_ = nullptr;
    CroppedStill* thumbnailCover_ = nullptr;
    QWidget* body_ = nullptr;
    // Bodies replaced by a rebuild, waiting for their deferred deletion outside this page.
    std::vector<QPointer<QWidget>> retiredBodies_;
    bool firstFrameSeen_ = false;
    bool disposed_ = false;
    bool wasWide_ = false;
    int voProbeGeneration_ = 0;
    std::vector<std::function<void()>> afterFirstFrame_;
};
