/*
 * Changes the working model, announces it through changed() and hands the result to the preview
 * bridge. Ordinary edits end in edited(), while media changes, undo and redo end in
 * mediaChanged(), which also requests a start. Methods that push an undo step do so before they
 * touch the model. Playhead moves go through the scrub throttle instead of pushing each time. A
 * play timer follows the engine's time for a clip and a wall clock for a picture. Coroutines can
 * resume after this object is gone, so they test a QPointer before using members again.
 */
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_media_cache.h"

#include <QDateTime>
#include <QPointer>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/screens/studio_editor/studio_edit_math.h"
#include "app/screens/studio_editor/tracking_effect_editor.h"
#include "app/services/frame_forge_service.h"
#include "app/utils/tolerant_clamp.h"

// The bridge and the effect editor are built from m_, which must therefore stay declared ahead of
// them in the class.
StudioEditorController::StudioEditorController(StudioEditorModel model, QObject* parent)
    : QObject(parent)
    , m_(std::move(model))
    , bridge_(std::make_unique<StudioPreviewBridge>(m_))
    , media_(std::make_unique<StudioMediaCache>())
    , effect_(std::make_unique<TrackingEffectEditor>(m_))
    , scrub_([this] { bridge_->pushLive(); }, [this] { return now(); })
{
    connect(bridge_.get(), &StudioPreviewBridge::changed, this, &StudioEditorController::changed);
    // Changes made inside the effect editor take the same route as edits made here.
    effect_->onSync = [this] { edited(); };
    if (!m_.frameStudio)
        effect_->seedEffectFromData();
    connect(media_.get(), &StudioMediaCache::changed, this, &StudioEditorController::changed);
    flingTimer_.setInterval(16);
    connect(&flingTimer_, &QTimer::timeout, this, [this] {
        if (bridge_->disposed()) {
            flingTimer_.stop();
            return;
        }
        const auto step = StudioEditMath::flingTick(flingSpeed_, m_.scrubSec, m_.pxPerSec, m_.dur());
        flingSpeed_ = step.speed;
        m_.scrubSec = step.position;
        emit changed();
        // The last step goes through endScrub instead of the throttle's step. Without a layer or a
        // ready preview the playhead still coasts, but nothing is sent.
        if (step.more && m_.hasAnyLayer() && m_.previewReady) {
            scrub_.step();
        } else if (!step.more) {
            flingTimer_.stop();
            endScrub();
        }
    });
    connect(&playTimer_, &QTimer::timeout, this, [this] {
        // The task runs on after its handle is dropped; dropping it does not cancel it.
        auto t = m_.data.fgIsImage ? imagePlayTick() : onPlayPoll();
        Q_UNUSED(t);
    });
}

StudioEditorController::~StudioEditorController()
{
    dispose();
}

void StudioEditorController::setClock(Clock clock)
{
    clock_ = std::move(clock);
}

qint64 StudioEditorController::now() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// ---- undo ----

void StudioEditorController::pushUndo()
{
    history_.push(StudioUndoHistory::snapshot(m_));
}

void StudioEditorController::undo()
{
    if (!history_.canUndo())
        return;
    // stopPlay runs up to its first suspension right here, so the timer is stopped and playing is
    // false before the snapshot below is taken.
    auto stopping = stopPlay();
    Q_UNUSED(stopping);
    // The present state is handed over in exchange, which is what redo can bring back.
    if (auto back = history_.undo(StudioUndoHistory::snapshot(m_))) {
        StudioUndoHistory::restore(m_, *back);
        // The effect's working state is derived from the data, so it is seeded only after the
        // restore, and before the preview starts again.
        effect_->seedEffectFromData();
        if (onRestored)
            onRestored();
        mediaChanged();
    }
}

void StudioEditorController::redo()
{
    if (!history_.canRedo())
        return;
    auto stopping = stopPlay();
    Q_UNUSED(stopping);
    // Mirrors undo: the present state is handed over before the later one is restored.
    if (auto back = history_.redo(StudioUndoHistory::snapshot(m_))) {
        StudioUndoHistory::restore(m_, *back);
        effect_->seedEffectFromData();
        if (onRestored)
            onRestored();
        mediaChanged();
    }
}

// ---- foreground parts ----

void StudioEditorController::splitFg()
{
    if (m_.data.fgPath.isEmpty())
        return;
    pushUndo();
    m_.data.splitAtComposite(m_.scrubSec);
    // A cut renumbers the parts, so a kept index could point at another one.
    m_.selSegment.reset();
    effect_->resyncEffectToSegments();
    edited();
}

void StudioEditorController::deleteFgPart(std::optional<int> index)
{
    // The last remaining part cannot be deleted.
    if (m_.data.fgPath.isEmpty() || m_.data.effectiveSegments().size() < 2)
        return;
    // An explicit index comes first, then the selected part, then the part under the playhead.
    const int i = index ? *index : (m_.selSegment ? *m_.selSegment : m_.data.segmentIndexAtComposite(m_.scrubSec));
    pushUndo();
    // The part's source range must be read before the deletion, since afterwards the index no
    // longer refers to it.
    if (const auto parts = m_.data.effectiveSegments(); m_.data.effect && i >= 0 && i < int(parts.size()))
        effect_->pruneEffectForDeletedSource(parts[size_t(i)].s, parts[size_t(i)].e);
    m_.data.deleteSegmentByIndex(i);
    m_.selSegment.reset();
    effect_->resyncEffectToSegments();
    // The timeline is shorter now, so the playhead may lie past its end.
    m_.clampScrub();
    edited();
}

void StudioEditorController::clearSplits()
{
    if (m_.data.fgPath.isEmpty() || m_.data.fgSegments.empty())
        return;
    pushUndo();
    m_.data.fgSegments = {};
    m_.selSegment.reset();
    effect_->resyncEffectToSegments();
    edited();
}

StudioData StudioEditorController::segmentStudio(int index) const
{
    const auto parts = m_.data.effectiveSegments();
    // An index out of range falls back to the first part, or to a default segment when there are
    // none.
    StudioSegment part = index >= 0 && index < int(parts.size()) ? parts[size_t(index)]
                                                                 : (parts.empty() ? StudioSegment{} : parts.front());
    StudioData copy = m_.data.copy();
    copy.bgPath.reset();
    copy.overlayPath.reset();
    // Only the source range is carried over into the copy; the model itself stays unchanged.
    copy.fgSegments = {StudioSegment{part.s, part.e}};
    copy.trimOnly = !m_.frameStudio && m_.clipMode;
    return copy;
}

// ---- playback ----

void StudioEditorController::stopPlayTimer()
{
    playTimer_.stop();
}

QCoro::Task<void> StudioEditorController::togglePlay()
{
    if (m_.playing) {
        auto stop = stopPlay();
        co_await stop;
        co_return;
    }
    if (!m_.hasAnyLayer() || !m_.previewReady)
        co_return;
    // Play near the end starts over: at 9.96 s of 10 it begins at 0. This also covers the spot
    // 0.05 s before the end where playback of a picture parks.
    if (m_.scrubSec >= m_.dur() - 0.05)
        m_.scrubSec = 0;
    m_.playStartSec = m_.scrubSec;
    sawPlayTime_ = false;
    m_.playing = true;
    emit changed();
    if (m_.data.fgIsImage) {
        imageClock_.start();
        playBaseSec_ = m_.scrubSec;
        playTimer_.start(40);
        co_return;
    }
    QPointer<StudioEditorController> self(this);
    auto start = bridge_->startPreview();
    co_await start;
    // Playback may have been stopped while the engine was starting; polling must not begin then.
    if (self && !bridge_->disposed() && m_.playing)
        playTimer_.start(60);
}

QCoro::Task<void> StudioEditorController::onPlayPoll()
{
    if (bridge_->disposed() || !m_.playing)
        co_return;
    QPointer<StudioEditorController> self(this);
    auto ask = FrameForgeService::getPreviewTime();
    const double t = co_await ask;
    if (!self || bridge_->disposed() || !m_.playing)
        co_return;
    // A negative time means nothing until a valid one has been seen, as the engine may still be
    // starting. After that it is taken as the end of playback.
    if (t >= 0) {
        sawPlayTime_ = true;
        if (t >= m_.dur() - 0.03) {
            auto stop = stopPlay();
            co_await stop;
            co_return;
        }
        m_.scrubSec = tolerantClamp(t, 0.0, m_.dur());
        emit changed();
    } else if (sawPlayTime_) {
        auto stop = stopPlay();
        co_await stop;
    }
}

QCoro::Task<void> StudioEditorController::imagePlayTick()
{
    // A push can outlast the 40 ms interval, so ticks that arrive meanwhile are skipped. The
    // position comes from elapsed time, not from a tick count, so skipping causes no lag: base 2 s
    // plus 1500 ms is 3.5 s.
    if (bridge_->disposed() || !m_.playing || tickBusy_)
        co_return;
    const double pos = playBaseSec_ + double(imageClock_.elapsed()) / 1000.0;
    if (pos >= m_.dur() - 0.03) {
        m_.scrubSec = tolerantClamp(m_.dur() - 0.05, 0.0, m_.dur());
        auto stop = stopPlay();
        co_await stop;
        co_return;
    }
    m_.scrubSec = tolerantClamp(pos, 0.0, m_.dur());
    tickBusy_ = true;
    QPointer<StudioEditorController> self(this);
    auto push = bridge_->pushLiveNow();
    co_await push;
    if (!self)
        co_return;
    tickBusy_ = false;
    emit changed();
}

QCoro::Task<void> StudioEditorController::showOutputPicture()
{
    if (!m_.effectMode && !m_.boxDragging)
        co_return;
    // Both flags stay off afterwards; a caller that wants the mode back must set it again.
    m_.effectMode = false;
    m_.boxDragging = false;
    emit changed();
    QPointer<StudioEditorController> self(this);
    auto push = bridge_->pushLiveNow();
    co_await push;
    if (!self)
        co_return;
    // The engine draws the pushed state from its next frame on.
    QTimer settle;
    settle.setSingleShot(true);
    settle.start(120);
    co_await settle;
}

QCoro::Task<void> StudioEditorController::stopPlay()
{
    stopPlayTimer();
    if (!m_.playing)
        co_return;
    // Cleared before the first wait, so that a poll still waiting for its answer sees it and
    // leaves.
    m_.playing = false;
    if (m_.scrubSec >= m_.dur())
        m_.scrubSec = tolerantClamp(m_.dur() - 0.05, 0.0, m_.dur());
    emit changed();
    QPointer<StudioEditorController> self(this);
    auto start = bridge_->startPreview();
    co_await start;
    if (self)
        bridge_->pushLive();
}

// ---- scrubbing and zoom ----

void StudioEditorController::scrubBy(double dxPx, double scale)
{
    // The scale is relative to the start of the pinch, so beginPinch has to run first; multiplying
    // the current zoom would compound it with each event.
    if (scale != 1.0)
        m_.pxPerSec = StudioEditMath::zoomed(pxPerSecAtPinch_, scale);
    // Dragging right goes back in time: 126 px at 63 px per second is 2 s earlier.
    scrubTo(m_.scrubSec - dxPx / m_.pxPerSec);
}

void StudioEditorController::scrubTo(double sec)
{
    m_.scrubSec = tolerantClamp(sec, 0.0, m_.dur());
    emit changed();
    if (m_.hasAnyLayer() && m_.previewReady)
        scrub_.step();
}

void StudioEditorController::endScrub()
{
    scrub_.finish();
}

void StudioEditorController::flingScrub(double velocity)
{
    // A new release replaces a fling still running; one too slow to coast ends the scrub at once.
    flingTimer_.stop();
    const std::optional<double> speed = StudioEditMath::flingStart(velocity);
    if (!speed) {
        endScrub();
        return;
    }
    flingSpeed_ = *speed;
    flingTimer_.start();
}

void StudioEditorController::zoomTimeline(double factor)
{
    m_.pxPerSec = StudioEditMath::zoomed(m_.pxPerSec, factor);
    emit changed();
}

// ---- placement ----

void StudioEditorController::resetTransform(StudioEditorModel::Layer layer)
{
    pushUndo();
    StudioTransform& t = layer == StudioEditorModel::Layer::background ? m_.data.bgTransform
                         : layer == StudioEditorModel::Layer::foreground ? m_.data.fgTransform
                                                                           : m_.data.overlayTransform;
    t.posX = 0.5;
    t.posY = 0.5;
    t.rotationDeg = 0;
    // An overlay returns to half size, the other layers to full size.
    t.scale = layer == StudioEditorModel::Layer::overlay ? 0.5 : 1.0;
    m_.tool.clear();
    edited();
}

void StudioEditorController::setSelectedScale(double scale)
{
    // No undo step is pushed here, nor in the rotation and chroma setters.
    if (StudioTransform* t = m_.selT()) {
        t->scale = scale;
        edited();
    }
}

bool StudioEditorController::setSelectedRotation(double angle)
{
    StudioTransform* t = m_.selT();
    if (!t)
        return false;
    // The caught detent is kept in the model between calls: 44 gives 45 and true, then 46 gives 45
    // and false.
    const StudioEditMath::Snap s = StudioEditMath::snapAngle(angle, m_.lastSnap);
    t->rotationDeg = s.angle;
    edited();
    return s.click;
}

bool StudioEditorController::previewGesturesAllowed(bool drag) const
{
    if (m_.frameStudio || m_.clipMode || m_.playing)
        return false;
    if (drag && m_.frameMode)
        return false;
    // Callers use selT() without a null check on the strength of this result.
    return const_cast<StudioEditorModel&>(m_).selT() != nullptr;
}

void StudioEditorController::wheelZoomSelected(double factor)
{
    if (!previewGesturesAllowed(false))
        return;
    const qint64 t = now();
    // The gap is measured from the previous event, not from the first, so an unbroken burst of any
    // length stays one undo step.
    if (t - lastWheelMs_ > 400)
        pushUndo();
    lastWheelMs_ = t;
    StudioTransform* sel = m_.selT();
    sel->scale = tolerantClamp(sel->scale * factor, 0.1, 6.0);
    edited();
}

void StudioEditorController::beginLayerDrag()
{
    if (!previewGesturesAllowed(true))
        return;
    pushUndo();
    // Kept because the gesture's scale counts from its start, not from the last event.
    pinchStartScale_ = m_.selT()->scale;
}

void StudioEditorController::dragSelected(double dxFraction, double dyFraction, double gestureScale)
{
    if (!previewGesturesAllowed(true))
        return;
    StudioTransform* t = m_.selT();
    // The allowed range grows with the layer: scale 2 permits -2 to 3, and scales below 0.5 count
    // as 0.5, giving -0.5 to 1.5.
    const double s = tolerantClamp(t->scale, 0.5, 6.0);
    t->posX = tolerantClamp(t->posX + dxFraction, -s, s + 1);
    t->posY = tolerantClamp(t->posY + dyFraction, -s, s + 1);
    // Exactly 1 means a plain drag, which leaves the size alone.
    if (gestureScale != 1.0)
        t->scale = tolerantClamp(pinchStartScale_ * gestureScale, 0.1, 6.0);
    edited();
}

// ---- chroma ----

void StudioEditorController::setChroma(const StudioChroma& chroma)
{
    m_.data.chroma = chroma;
    edited();
}

void StudioEditorController::setMattePreview(bool on)
{
    // An unchanged value causes no rebuild and no push.
    if (m_.data.chroma.chromaMattePreview == on)
        return;
    m_.data.chroma.chromaMattePreview = on;
    edited();
}

void StudioEditorController::mediaChanged()
{
    emit changed();
    bridge_->requestStart();
    bridge_->pushLive();
}

void StudioEditorController::edited()
{
    emit changed();
    bridge_->pushLive();
}

void StudioEditorController::dispose()
{
    // Timers and throttle stop first, so that none of them drives the bridge once it is disposed.
    playTimer_.stop();
    flingTimer_.stop();
    scrub_.cancel();
    bridge_->dispose();
    media_->dispose();
}

void StudioEditorController::loadFgMedia()
{
    // A picture has neither filmstrip nor waveform.
    if (m_.data.fgPath.isEmpty() || m_.data.fgIsImage)
        return;
    auto thumbs = media_->loadThumbs(m_.data.fgPath, m_.data.fgDurationSec);
    auto wave = media_->loadWaveform(m_.data.fgPath);
    Q_UNUSED(thumbs);
    Q_UNUSED(wave);
}

void StudioEditorController::loadDeferredThumbs()
{
    if (bridge_->disposed())
        return;
    loadFgMedia();
    if (m_.data.bgPath && !m_.data.bgIsImage) {
        auto bg = media_->loadThumbs(*m_.data.bgPath, 5);
        Q_UNUSED(bg);
    }
}
