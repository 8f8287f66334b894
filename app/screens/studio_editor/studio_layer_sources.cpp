/*
 * Runs the pick, trim and crop dialogs as coroutines and writes their outcome into the
 * controller's model. An edit takes its undo snapshot first, then changes the model, then calls
 * mediaChanged, so undo returns to the state before it. The screen can close during a wait, so
 * each flow checks for that before it goes on. A picker or crop screen left without a choice
 * changes nothing.
 */
#include "app/screens/studio_editor/studio_layer_sources.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

#include "app/models/crop_data.h"
#include "app/models/video_file_item.h"
#include "app/screens/frame_trim_screen.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_media_cache.h"
#include "app/screens/studio_editor/studio_media_pick.h"
#include "app/services/frame_forge_service.h"
#include "app/services/live/live_frame_store.h"
#include "app/widgets/notice.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/widgets/video_crop_screen/video_crop_screen.h"

StudioLayerSources::StudioLayerSources(StudioEditorController& controller, QWidget* host, Busy busy)
    : c_(controller)
    , host_(host)
    , busy_(std::move(busy))
{
}

// Goes by the file name alone, in either letter case: "A.GIF" counts, a GIF under another
// extension does not.
bool StudioLayerSources::isGif(const QString& path)
{
    return path.toLower().endsWith(QLatin1String(".gif"));
}

void StudioLayerSources::fitFrameToCanvas(StudioData& data)
{
    data.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
}

bool StudioLayerSources::gone() const
{
    return !host_ || c_.preview().disposed();
}

QCoro::Task<void> StudioLayerSources::pickForeground()
{
    QPointer<QWidget> host = host_;
    auto pick = StudioMediaPick::pick(host, PickerMode::media);
    const std::vector<VideoFileItem> items = co_await pick;
    // The local copy of the host pointer is tested first, because this object belongs to the
    // screen and its members must not be read once that is gone.
    if (!host || items.empty() || c_.preview().disposed())
        co_return;
    const VideoFileItem item = items.front();
    const bool gif = isGif(item.path);
    const bool still = item.isImage && !gif;
    auto probe = FrameForgeService::extractFrame(item.path, 0);
    const std::optional<FrameForgeService::Frame> info = co_await probe;
    if (!host || c_.preview().disposed())
        co_return;
    const double probed = info ? info->duration : 0;
    const int rotation = info ? info->rotation : 0;
    QString path = item.path;
    // A GIF takes its probed length when that is above 0.1 s. Otherwise 0 ms gives 5 s and 12500
    // ms gives 12.5 s.
    double length = gif && probed > 0.1 ? probed : item.durationMs < 1 ? 5.0 : item.durationMs / 1000.0;
    const bool frameStudio = c_.model().frameStudio;
    if (frameStudio && gif) {
        // Replaces path and length with those of the prepared clip. On failure the flow stops
        // before the undo snapshot, so the composite stays as it was.
        auto prepared = prepareGif(&path, &length, probed);
        if (!co_await prepared)
            co_return;
    }
    setForeground(path, still, gif, length, rotation);
    if (frameStudio && !still && !gif && length > kLongFrameSec) {
        // Runs after setForeground because it reads the new path and length from the model, and
        // before mediaChanged so that the cut is already in place. It belongs to the same undo
        // step.
        auto trim = trimLongFrame();
        co_await trim;
        if (!host || c_.preview().disposed())
            co_return;
    }
    c_.mediaChanged();
    c_.loadFgMedia();
}

QCoro::Task<bool> StudioLayerSources::prepareGif(QString* path, double* durationSec, double probed)
{
    QPointer<QWidget> host = host_;
    busy_(true, 0.05, QStringLiteral("Preparing the GIF…"));
    const double seconds = probed > 0.1 ? probed : 10.0;
    // The progress callback holds its own copies, so it does not reach through this object after
    // the screen has closed.
    const Busy busy = busy_;
    auto make = LiveFrameStore::clipFromStillOrGif(true, *path, seconds, [host, busy](double p) {
        if (host)
            busy(true, std::clamp(p, 0.0, 1.0), QStringLiteral("Preparing the GIF…"));
    });
    const std::optional<QString> clip = co_await make;
    if (!host || c_.preview().disposed())
        co_return false;
    busy_(false, 0, {});
    if (!clip) {
        Notice::show(host, QStringLiteral("That file could not be prepared. Please try another."), 4000);
        co_return false;
    }
    *path = *clip;
    *durationSec = seconds;
    co_return true;
}

void StudioLayerSources::setForeground(const QString& path, bool still, bool gif, double durationSec, int rotation)
{
    StudioEditorModel& m = c_.model();
    c_.pushUndo();
    m.data.fgPath = path;
    m.data.fgIsImage = still;
    m.data.fgDurationSec = durationSec;
    m.data.fgRotationMeta = rotation;
    m.data.fgSourceFps = 0;
    // Segments, selection and play position refer to the previous clip's time, so they are cleared
    // with it.
    m.data.fgSegments = {};
    m.selSegment.reset();
    m.scrubSec = 0;
    // Keying is switched off for stills and GIFs; a video keeps the current setting.
    if (still || gif)
        m.data.chroma.enabled = false;
    if (m.frameStudio)
        fitFrameToCanvas(m.data);
}

QCoro::Task<void> StudioLayerSources::trimLongFrame()
{
    QPointer<QWidget> host = host_;
    const StudioData& d = c_.model().data;
    auto open = FrameTrimScreen::open(host, d.fgPath, d.fgDurationSec, 10);
    const std::optional<FrameTrimChoice> choice = co_await open;
    if (!host || c_.preview().disposed())
        co_return;
    // Cancelling or keeping the whole clip leaves the segments empty, as setForeground set them; a
    // choice of 3 to 13 s becomes one segment.
    if (choice && !choice->useWhole)
        c_.model().data.fgSegments = {StudioSegment{choice->startSec, choice->endSec}};
}

QCoro::Task<void> StudioLayerSources::pickBackground()
{
    QPointer<QWidget> host = host_;
    auto pick = StudioMediaPick::pick(host, PickerMode::media);
    const std::vector<VideoFileItem> items = co_await pick;
    if (!host || items.empty() || c_.preview().disposed())
        co_return;
    c_.pushUndo();
    c_.model().data.bgPath = items.front().path;
    c_.model().data.bgIsImage = items.front().isImage;
    c_.mediaChanged();
    if (!items.front().isImage) {
        // The load is started but not awaited, so the new background does not wait for its
        // thumbnails.
        auto thumbs = c_.media().loadThumbs(items.front().path, 5);
        Q_UNUSED(thumbs);
    }
}

QCoro::Task<void> StudioLayerSources::pickOverlay()
{
    QPointer<QWidget> host = host_;
    auto pick = StudioMediaPick::pick(host, PickerMode::imageOnly);
    const std::vector<VideoFileItem> items = co_await pick;
    if (!host || items.empty() || c_.preview().disposed())
        co_return;
    c_.pushUndo();
    c_.model().data.overlayPath = items.front().path;
    c_.model().selLayer = StudioEditorModel::Layer::overlay;
    c_.mediaChanged();
}

void StudioLayerSources::removeBackground()
{
    c_.pushUndo();
    c_.model().data.bgPath.reset();
    c_.mediaChanged();
}

void StudioLayerSources::removeOverlay()
{
    c_.pushUndo();
    c_.model().data.overlayPath.reset();
    c_.mediaChanged();
}

QCoro::Task<void> StudioLayerSources::openFgCrop()
{
    QPointer<QWidget> host = host_;
    // A copy, so the crop item is built from one state even if the model changes during the probe.
    const StudioData start = c_.model().data;
    if (start.fgPath.isEmpty())
        co_return;
    auto probe = FrameForgeService::extractFrame(start.fgPath, 0);
    const std::optional<FrameForgeService::Frame> info = co_await probe;
    if (gone())
        co_return;
    if (!info || info->width <= 0 || info->height <= 0) {
        Notice::show(host, QStringLiteral("Could not read the video for cropping"), 4000);
        co_return;
    }
    VideoFileItem item(start.fgPath, QStringLiteral("fg"), std::llround(start.fgDurationSec * 1000), 0, false);
    item.sourceWidth = info->width;
    item.sourceHeight = info->height;
    item.videoRotation = info->rotation != 0 ? info->rotation : start.fgRotationMeta;
    item.cropIsRawSpace = start.fgCropRaw;
    item.cropMode = cropModeFromName(start.fgScaleMode);
    // Zero width or height stands for no crop, and the write-back below uses zeros the same way.
    if (start.fgCropW > 0 && start.fgCropH > 0)
        item.cropData = CropData{start.fgCropX, start.fgCropY, start.fgCropW, start.fgCropH};
    std::vector<VideoFileItem> items{item};
    const StudioEditorModel& m = c_.model();
    VideoCropScreen::Options options;
    // 1080 x 1920 gives 0.5625; a height below 1 gives 1.0 instead of a division by zero.
    options.cropRatio = m.canvasH < 1 ? 1.0 : double(m.canvasW) / m.canvasH;
    options.freeCrop = !m.clipMode;
    // The crop screen edits the list in place, so it has to live until the wait ends; the result
    // is read from its first item.
    auto crop = VideoCropScreen::open(host, items, options);
    const std::optional<bool> ok = co_await crop;
    if (!ok || !*ok || gone())
        co_return;
    // A crop is undoable like any other edit.
    c_.pushUndo();
    const VideoFileItem& edited = items.front();
    StudioData& d = c_.model().data;
    d.fgCropX = edited.cropData ? edited.cropData->x : 0;
    d.fgCropY = edited.cropData ? edited.cropData->y : 0;
    d.fgCropW = edited.cropData ? edited.cropData->width : 0;
    d.fgCropH = edited.cropData ? edited.cropData->height : 0;
    d.fgCropRaw = edited.cropIsRawSpace;
    d.fgScaleMode = cropModeName(edited.cropMode);
    c_.mediaChanged();
}
