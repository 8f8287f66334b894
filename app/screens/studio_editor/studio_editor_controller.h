#pragma once
// The editing core both composite screens share: the working model, its preview, the
// undo history, playback on the engine or wall clock, the cut timeline's split, delete
// and clear, throttled scrubbing and the layer placement edits. UI-free; the screens
// rebuild on changed().

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorofwd.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/screens/studio_editor/scrub_throttle.h"
#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/screens/studio_editor/studio_preview_bridge.h"
#include "app/screens/studio_editor/studio_undo_history.h"

class StudioMediaCache;
class TrackingEffectEditor;

class StudioEditorController : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    explicit StudioEditorController(StudioEditorModel model, QObject* parent = nullptr);
    ~StudioEditorController() override;

    StudioEditorModel& model() { return m_; }
    const StudioEditorModel& model() const { return m_; }
    StudioPreviewBridge& preview() { return *bridge_; }
    StudioUndoHistory& history() { return history_; }
    // The tracking effect's working state; it follows the cuts made here.
    TrackingEffectEditor& effect() { return *effect_; }
    // Filmstrip frames and audio peaks of this screen's clips.
    StudioMediaCache& media() { return *media_; }
    // The filmstrip and waveform of a clip foreground and the filmstrip of a clip
    // background (5 s), each loaded once.
    void loadDeferredThumbs();
    // Both for a newly set foreground clip.
    void loadFgMedia();
    // Wall-clock milliseconds for the wheel coalescing and the scrub throttle.
    void setClock(Clock clock);

    // ---- undo ----
    void pushUndo();
    void undo();
    void redo();
    // Runs after an undo or redo has put a snapshot back, before the preview restarts:
    // the clip editor reads the restored watermark picture's size again from its file.
    std::function<void()> onRestored;

    // ---- foreground parts (cut timeline) ----
    void splitFg();
    void deleteFgPart(std::optional<int> index = std::nullopt);
    void clearSplits();
    StudioData segmentStudio(int index) const;

    // ---- playback ----
    QCoro::Task<void> togglePlay();
    QCoro::Task<void> stopPlay();
    QCoro::Task<void> onPlayPoll();
    QCoro::Task<void> imagePlayTick();

    // Takes the editing aids off the engine's picture before a thumbnail is grabbed:
    // effect mode blurs its box even while no effect is kept, and the thumbnail shows
    // what the output holds.
    QCoro::Task<void> showOutputPicture();

    // ---- scrubbing and zoom ----
    void scrubBy(double dxPx, double scale = 1.0);
    void scrubTo(double sec);
    void beginPinch() { pxPerSecAtPinch_ = m_.pxPerSec; }
    void endScrub();
    void zoomTimeline(double factor);
    // Frame studio: the playhead coasts on after a fast release, slowing each 16 ms.
    void flingScrub(double velocity);
    void stopFling() { flingTimer_.stop(); }
    bool flinging() const { return flingTimer_.isActive(); }

    // ---- placement ----
    void resetTransform(StudioEditorModel::Layer layer);
    void setSelectedScale(double scale);
    // The rotation written through the detents; true when a new detent clicked.
    bool setSelectedRotation(double angle);
    // Ctrl+wheel or trackpad zoom of the selected layer; a burst closer than 400 ms is
    // one undo step.
    void wheelZoomSelected(double factor);
    void beginLayerDrag();
    void dragSelected(double dxFraction, double dyFraction, double gestureScale);
    bool previewGesturesAllowed(bool drag) const;

    // ---- chroma ----
    void setChroma(const StudioChroma& chroma);
    void setMattePreview(bool on);

    // A change of a layer's media: restart the engine.
    void mediaChanged();
    // Any other edit: rebuild and push the live map.
    void edited();

    void dispose();

signals:
    void changed();

private:
    qint64 now() const;
    void stopPlayTimer();

    StudioEditorModel m_;
    std::unique_ptr<StudioPreviewBridge> bridge_;
    std::unique_ptr<StudioMediaCache> media_;
    std::unique_ptr<TrackingEffectEditor> effect_;
    StudioUndoHistory history_;
    ScrubThrottle scrub_;
    Clock clock_;
    QTimer playTimer_;
    QTimer flingTimer_;
    double flingSpeed_ = 0;
    QElapsedTimer imageClock_;
    double playBaseSec_ = 0;
    bool sawPlayTime_ = false;
    bool tickBusy_ = false;
    qint64 lastWheelMs_ = 0;
    double pinchStartScale_ = 1;
    double pxPerSecAtPinch_ = 63;
};
