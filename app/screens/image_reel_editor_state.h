#pragma once
// The image reel editor's state and its private operations, shared by the screen's
// source files (spine, motion, picture list). Included by those files only.

#include "app/models/image_reel_data.h"
#include "app/models/reel_motion.h"
#include "app/screens/image_reel_editor_screen.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSize>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <vector>

class ImageReelPreview;
class ImageReelTimeline;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;
class QVBoxLayout;
namespace engine_qt {
class TextureView;
}

struct ReelHistoryEntry {
    QString json;
    int selectedIndex = 0;
    int activeKeyframe = 0;
};

// The keyframe stepping controls, one set in the sidebar and one in the preset bar.
struct ReelKeyframeNav {
    QWidget* box = nullptr;
    QLabel* text = nullptr;
    QToolButton* prev = nullptr;
    QToolButton* next = nullptr;
    QToolButton* add = nullptr;
    QToolButton* remove = nullptr;
    QToolButton* clear = nullptr; // the preset bar's only
};

// The wide layout's sidebar: animation, keyframes and shortcuts.
struct ReelSidebarWidgets {
    QWidget* panel = nullptr;
    QLabel* noSelection = nullptr;
    QWidget* presetTiles = nullptr;
    std::vector<QPushButton*> presetButtons;
    QPushButton* applyToAll = nullptr;
    QWidget* keyframes = nullptr;
    ReelKeyframeNav nav;
    QPushButton* clearKeyframes = nullptr;
    QLabel* customHint = nullptr;
    QWidget* shortcuts = nullptr;
};

// The narrow layout's preset bar between the transport and the timeline.
struct ReelPresetBarWidgets {
    QWidget* bar = nullptr;
    QWidget* firstRow = nullptr;
    QPushButton* effects = nullptr;
    QPushButton* apply = nullptr;
    QPushButton* keyframe = nullptr;
    ReelKeyframeNav nav;
};

struct ImageReelEditorScreen::Impl {
    static constexpr qint64 kHistoryDebounceMs = 600;
    ImageReelEditorScreen* q = nullptr;
    Options options;
    ImageReelData reel;
    int selectedIndex = 0;
    int activeKeyframe = 0;
    std::optional<qint64> textureId;
    double totalSec = 0.0;
    double positionSec = 0.0;
    bool isPlaying = false;
    bool engineStarting = false;
    bool pollInFlight = false;
    bool started = false;
    bool exporting = false;
    bool finished = false;
    QTimer* pollTimer = nullptr;
    std::vector<ReelHistoryEntry> undoStack, redoStack;
    QSet<QString> animationChosen;
    QHash<QString, QSize> sourceDims;
    QSet<QString> dimsPending;
    // A pan or pinch in progress on the preview.
    std::optional<double> gestureStartScale;
    ReelPanAnchor gestureAnchor;
    std::optional<QPointF> gestureStartFocal;
    // When the last wheel step of a burst came (ms of the options' clock), or none.
    std::optional<qint64> lastDebouncedStepMs;

    // Widgets.
    QToolButton* undoButton = nullptr;
    QToolButton* redoButton = nullptr;
    ImageReelPreview* preview = nullptr;
    QPushButton* playButton = nullptr;
    QSlider* slider = nullptr;
    QLabel* timeText = nullptr;
    ImageReelTimeline* timeline = nullptr;
    ReelSidebarWidgets sidebar;
    ReelPresetBarWidgets presetBar;
    bool sliderDragging = false;

    bool shown() const;
    ReelImage* selectedImage();
    const ReelImage* selectedImage() const;
    bool selectedIsCustom() const;
    std::vector<double> selectedImageKeyframeTimes() const;

    // Layout (spine).
    void build();
    QWidget* buildAppBar();
    QWidget* buildTransport();
    void refresh();
    // Animation controls (motion).
    QWidget* buildSidebar();
    QWidget* buildPresetBar();
    void refreshAnimationControls();
    // Timeline wiring (picture list).
    QWidget* buildTimeline();
    void refreshTimeline();

    // Engine.
    QCoro::Task<void> startEngine();
    QCoro::Task<void> stopEngine();
    QCoro::Task<void> restartEngine();
    QCoro::Task<void> pollState();
    QCoro::Task<void> togglePlay();
    QCoro::Task<void> seekTo(double seconds);
    QCoro::Task<void> seekToImageStart(int index);
    void startPolling();
    void stopPolling();
    void report(const std::exception& e);
    void run(QCoro::Task<void> task);

    // History.
    ReelHistoryEntry snapshot() const { return {reel.toJsonString(), selectedIndex, activeKeyframe}; }
    static void pushBounded(std::vector<ReelHistoryEntry>& stack, ReelHistoryEntry entry);
    void pushHistoryDebounced();
    QCoro::Task<void> restoreHistory(ReelHistoryEntry entry);

    // Keyframes and presets (motion).
    QCoro::Task<void> sendKeyframes();
    QCoro::Task<void> seekToActiveKeyframe();
    // After a change of the list: the engine gets it, then the playhead goes to the active keyframe.
    QCoro::Task<void> sendKeyframesThenSeek();
    QCoro::Task<void> addKeyframe();
    QCoro::Task<void> removeActiveKeyframe();
    QCoro::Task<void> applyAnimationToAll();
    QCoro::Task<void> selectImage(int index);
    void showEffectsSheet();
    void showEffectPickerForImage(int index);
    // Preview manipulation (motion).
    double progressInImage(int index) const;
    ReelCoverFit coverFitFor(const ReelImage& image) const;
    void ensureSourceDimsCached(const QString& path);
    QCoro::Task<void> zoomKeyframeBy(QPointF frameFraction, double factor);
    void onScaleStart(QPointF frameFraction);
    void onScaleUpdate(double pinch, QPointF frameFraction);
    void onScaleEnd();
    void endGesture();

    // Picture list.
    QCoro::Task<void> reorderImage(int from, int to);
    QCoro::Task<void> setTransitionAt(int boundary, ReelTransition transition);
    QCoro::Task<void> applyTransitionToAll(ReelTransition transition);
    QCoro::Task<void> addMoreImages();

    void showSettingsSheet();

    // Leaving.
    std::optional<double> promptInitialDuration();
    enum class DoneAction { replace, saveAsNew };
    std::optional<DoneAction> askReplaceOrNew();
    QCoro::Task<void> exportAndSave(bool saveAsNew);
    void finish(std::optional<ReelEditorResult> result);
};
