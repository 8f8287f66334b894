/*
 * Carries a scene's frame from a picked file to a stored one. pickFrame() converts or trims the
 * pick and writes a composite, retrimOverlay() replaces its clip, and commitFrame() later builds
 * the stored file with the cuts applied and renews the thumbnail. ensureFrameFile() restores
 * missing copies of locked template frames. Much of this waits on dialogs and tools, so the
 * methods check after a wait that the screen is still there and look the scene up again before
 * writing to it. busy_ keeps a second pick or trim out during conversions and builds.
 */
#include "app/screens/live_studio/frames/scene_frame_overlay.h"

#include "app/models/live/live_scene.h"
#include "app/models/video_file_item.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/frames/frame_placement.h"
#include "app/screens/live_studio/frames/frame_timeline_playback.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/frames/scene_frames.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/scene_media_pick.h"
#include "app/screens/studio_editor/frame_media_picker.h"
#include "app/services/asset_cache_service.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/live/live_frame_store.h"
#include "app/services/media_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/await_within.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>

#include <exception>

namespace {

const char* const kFrameOverlayLog = "live_frame";

bool frameOverlayIsGif(const QString& path) { return path.toLower().endsWith(QLatin1String(".gif")); }

// The pointer leads into the book's own list, so it is looked up again after a wait and not kept
// across one.
LiveScene* frameOverlaySceneIn(LiveStudioState& state, bool portrait, const QString& id)
{
    for (LiveScene& scene : state.book.scenes(portrait).scenes)
        if (scene.id == id)
            return &scene;
    return nullptr;
}

bool frameOverlayIsVideo(const std::optional<StudioData>& data) { return data && !data->fgIsImage; }

} // namespace

// The file picker, the trim dialog and the thumbnail maker are stored as functions with these
// defaults, so each can be replaced. The first two hold a reference to the layout, which has to
// outlive them.
SceneFrameOverlay::SceneFrameOverlay(StudioCanvas& layout)
    : pickFile([&layout]() -> QCoro::Task<std::optional<Picked>> {
        QPointer<LiveStudio> screen(&layout.screen());
        auto picking = SceneMediaPick::pickMedia(screen.data(), true);
        const std::optional<VideoFileItem> item = co_await picking;
        if (!item)
            co_return std::nullopt;
        co_return Picked{item->path, item->isImage};
    })
    , trimDialog([&layout](QString path, double probedSec, FrameTrimDialog::Build build) {
        return FrameTrimDialog::run(&layout.screen(), std::move(path), probedSec, std::move(build));
    })
    , thumbnail([](QString path, bool isImage) { return MediaService::extractThumbnail(std::move(path), isImage); })
    , layout_(layout)
{
}

StudioData SceneFrameOverlay::newComposite(const QString& path, bool isImage, double seconds, bool keyed)
{
    // The studio editor's new frame, with the kind and the key of this pick.
    StudioData d = FrameMediaPicker::newFrameComposite(path, seconds, std::nullopt);
    d.fgIsImage = isImage;
    // The key is set by the caller: pickFrame() turns it on for a trimmed video and off for stills
    // and GIFs.
    d.chroma.enabled = keyed;
    return d;
}

QCoro::Task<double> SceneFrameOverlay::clipFps(QString path)
{
    // The timeline steps one frame of the clip it shows; a clip that cannot be read keeps
    // the composite's default rate.
    if (path.isEmpty() || path.contains(QLatin1String("://")) || !QFileInfo(path).isFile())
        co_return 0.0;
    auto probing = FFmpegService::probeVideoInfo(path);
    const nlohmann::ordered_json info = co_await probing;
    const auto fps = info.find("fps");
    // 0 stands for an unknown rate; the callers take over a rate only when it is above 1.
    co_return fps != info.end() && fps->is_number() ? fps->get<double>() : 0.0;
}

// Returns the draft as it is now, provided it has the same id and the same orientation, and null
// otherwise.
LiveScene* SceneFrameOverlay::stillEdited(const QString& sceneId, bool portrait)
{
    LiveScene* scene = layout_.draft();
    if (!scene || scene->id != sceneId || layout_.state().portrait() != portrait)
        return nullptr;
    return scene;
}

// A pick takes one of three ways: a GIF is converted to a clip, another image is used as it is,
// and a video goes through the trim dialog. The scene is written only at the end, so a cancelled
// or failed pick leaves it as it was.
QCoro::Task<void> SceneFrameOverlay::pickFrame()
{
    if (busy_ || !layout_.draft())
        co_return;
    // Identifies the draft the pick was started for; if the user has moved to another one by the
    // time the file arrives, the result is dropped.
    const PcEditTicket ticket = layout_.editTicket();
    QPointer<LiveStudio> screen(&layout_.screen());
    auto picking = pickFile();
    std::optional<Picked> picked = co_await picking;
    if (!screen || !picked || !layout_.stillSameDraft(ticket))
        co_return;

    QString path = picked->path;
    const bool gif = frameOverlayIsGif(path);
    // A GIF may be reported as an image, but it is turned into a clip, so from here on it counts
    // as video.
    const bool still = picked->isImage && !gif;
    double seconds = 0;
    if (gif) {
        busy_ = true;
        layout_.rebuild();
        auto converting = LiveFrameStore::clipFromStillOrGif(true, ffmpegSafeSrc(path), 0);
        const std::optional<QString> clip = co_await converting;
        if (!screen)
            co_return;
        // Cleared before the result is checked, so a failed conversion does not leave the desk
        // busy.
        busy_ = false;
        layout_.rebuild();
        if (!clip) {
            layout_.screen().toast(QObject::tr("That file could not be prepared. Please try another."));
            co_return;
        }
        path = *clip;
    } else if (!still) {
        auto trimming = trimOverlayFile(path);
        const std::optional<FrameTrimDialog::Result> trimmed = co_await trimming;
        if (!screen || !trimmed)
            co_return;
        path = trimmed->path;
        seconds = trimmed->seconds;
    }
    double fps = 0;
    // A still has no frame rate to read.
    if (!still) {
        auto probing = clipFps(path);
        fps = co_await probing;
        if (!screen)
            co_return;
    }

    // Asked again because the conversion, the trimming and the probing all gave the user time to
    // switch. No wait follows until the scene is completely written.
    LiveScene* scene = layout_.stillSameDraft(ticket);
    if (!scene)
        co_return;
    scene->framePath = path;
    // Without a source path the scene is no longer locked as a template frame, and the new frame
    // can be edited.
    scene->frameSrcPath.reset();
    StudioData composite = newComposite(path, still, seconds, !still && !gif);
    if (fps > 1)
        composite.fgSourceFps = fps;
    scene->frameStudio = composite.toJson();
    // Copied so that the scene pointer is not needed after the rebuild.
    const QString sceneId = scene->id;
    layout_.rebuild();
    layout_.layoutChanged();
    pushIfOnProgram(sceneId);
    auto placing = layout_.placement().autoPlace(true);
    co_await placing;
}

void SceneFrameOverlay::pushIfOnProgram(const QString& sceneId)
{
    // The preview engine rests while Preview shows the program's scene: the program
    // engine, which draws it, takes the frame with the scene.
    const LiveScene* program = layout_.state().activeScene();
    // A scene that is not on the program needs no push.
    if (!program || program->id != sceneId)
        return;
    auto pushing = layout_.screen().pushActiveScene();
    Q_UNUSED(pushing);
}

// Reads the clip's length and runs the trim dialog on it. The answer is empty when the screen has
// gone or the dialog gives no result.
QCoro::Task<std::optional<FrameTrimDialog::Result>> SceneFrameOverlay::trimOverlayFile(QString path)
{
    QPointer<LiveStudio> screen(&layout_.screen());
    // A local file that is not there has no length to read: no tool is started for it.
    const bool missing = QDir::isAbsolutePath(path) && !path.contains(QLatin1String("://")) && !QFileInfo::exists(path);
    double probed = 0;
    if (!missing) {
        auto probing = FFmpegService::getVideoDuration(path);
        probed = co_await probing;
    }
    if (!screen)
        co_return std::nullopt;
    // Written as a negated comparison so that NaN is caught too; infinity needs the second test.
    // All of these are passed on as 0.
    if (!(probed > 0) || !std::isfinite(probed))
        probed = 0;
    const QString source = ffmpegSafeSrc(path);
    // The source path is captured by value because the dialog calls this later, while the cut is
    // being made.
    FrameTrimDialog::Build build = [source](std::vector<StudioSegment> parts, double clipSec,
                                            FrameTrimDialog::Progress progress) {
        return LiveFrameStore::commit(std::move(parts), source, clipSec, std::move(progress));
    };
    auto trimming = trimDialog(path, probed, std::move(build));
    co_return co_await trimming;
}

// Applies to a video frame that is not locked. Reading the composite succeeded, so framePath is
// known to be set when it is dereferenced below.
QCoro::Task<void> SceneFrameOverlay::retrimOverlay()
{
    LiveScene* scene = layout_.draft();
    if (busy_ || !scene || SceneFrameData::overlayLocked(*scene) || !frameOverlayIsVideo(SceneFrameData::read(*scene)))
        co_return;
    const PcEditTicket ticket = layout_.editTicket();
    QPointer<LiveStudio> screen(&layout_.screen());
    auto trimming = trimOverlayFile(*scene->framePath);
    const std::optional<FrameTrimDialog::Result> trimmed = co_await trimming;
    if (!screen || !trimmed)
        co_return;
    auto probing = clipFps(trimmed->path);
    const double fps = co_await probing;
    if (!screen)
        co_return;
    scene = layout_.stillSameDraft(ticket);
    if (!scene)
        co_return;
    // Read again after the waits, so changes made to the composite in the meantime are kept and
    // only the clip fields are replaced.
    std::optional<StudioData> data = SceneFrameData::read(*scene);
    if (!data)
        co_return;
    scene->framePath = trimmed->path;
    data->fgPath = trimmed->path;
    // The new file already has the cuts in it; keeping the old segments would apply them a second
    // time.
    data->fgSegments.clear();
    data->fgDurationSec = trimmed->seconds;
    if (fps > 1)
        data->fgSourceFps = fps;
    scene->frameStudio = data->toJson();
    const QString sceneId = scene->id;
    layout_.rebuild();
    layout_.layoutChanged();
    pushIfOnProgram(sceneId);
}

void SceneFrameOverlay::removeFrame()
{
    LiveScene* scene = layout_.draft();
    if (!scene)
        return;
    // Pick mode is ended while the composite is still there, because ending it writes the key's
    // earlier state back.
    framePickOff();
    scene->framePath.reset();
    scene->frameSrcPath.reset();
    scene->frameStudio.reset();
    if (scene->customRects)
        scene->boxesEditable = true;
    const QString sceneId = scene->id;
    layout_.rebuild();
    layout_.layoutChanged();
    pushIfOnProgram(sceneId);
}

void SceneFrameOverlay::selectFrame()
{
    LiveStudioState& s = layout_.state();
    s.selWindow.reset();
    s.selText.reset();
    s.desk.selectedTable = -1;
    layout_.selectOnly();
    layout_.deselectAll();
    // Set after the deselecting calls, so they cannot clear it.
    s.desk.frameSelected = true;
    layout_.rebuild();
}

// Switches the key off while a colour is picked and remembers in keyPickWasOn whether it was on.
// The write is made without a step, so it takes no undo checkpoint.
void SceneFrameOverlay::framePickOn()
{
    LiveScene* scene = layout_.draft();
    std::optional<StudioData> data = scene ? SceneFrameData::read(*scene) : std::nullopt;
    if (!data)
        return;
    CanvasEditState& c = layout_.edit();
    c.keyPickWasOn = data->chroma.enabled;
    data->chroma.enabled = false;
    SceneFrameData::write(layout_, *scene, *data);
    c.keyPickMode = true;
    layout_.rebuild();
}

// Does nothing outside pick mode, so callers need not check first. The mode is ended even when the
// draft or its frame has gone.
void SceneFrameOverlay::framePickOff()
{
    CanvasEditState& c = layout_.edit();
    if (!c.keyPickMode)
        return;
    if (LiveScene* scene = layout_.draft())
        if (std::optional<StudioData> data = SceneFrameData::read(*scene)) {
            data->chroma.enabled = c.keyPickWasOn;
            SceneFrameData::write(layout_, *scene, *data);
        }
    c.keyPickMode = false;
    layout_.rebuild();
}

// True means that a new copy was made and the scene now points to it. False covers a file that is
// still in place as well as a failure. Work is done only if the frame file is missing and its
// source exists.
QCoro::Task<bool> SceneFrameOverlay::ensureFrameFile(QString sceneId, bool portrait)
{
    const LiveScene* scene = frameOverlaySceneIn(layout_.state(), portrait, sceneId);
    if (!scene || !scene->framePath || scene->framePath->isEmpty() || QFileInfo::exists(*scene->framePath)
        || !scene->frameSrcPath || !QFileInfo::exists(*scene->frameSrcPath))
        co_return false;
    QPointer<LiveStudio> screen(&layout_.screen());
    const QString missing = *scene->framePath;
    QString copy;
    QString failure;
    try {
        auto decrypting = AssetCacheService::decryptGfxToTemp(*scene->frameSrcPath);
        copy = co_await decrypting;
    } catch (const std::exception& e) {
        // Kept as text so that an exception and an empty result share the one warning below.
        failure = QString::fromUtf8(e.what());
    }
    if (!screen)
        co_return false;
    if (copy.isEmpty() || !QFileInfo::exists(copy)) {
        AppLogger::warn(kFrameOverlayLog, QStringLiteral("frame re-decrypt failed: %1")
                                              .arg(failure.isEmpty() ? QStringLiteral("no playable copy") : failure));
        co_return false;
    }
    // Found again: the book may have been loaded anew while the copy was made.
    LiveScene* again = frameOverlaySceneIn(layout_.state(), portrait, sceneId);
    // If the path has changed since, the scene has another frame by now and this copy does not
    // belong to it.
    if (!again || again->framePath.value_or(QString()) != missing)
        co_return false;
    again->framePath = copy;
    // The composite carries the path too and must follow. A scene that stores no composite is not
    // given one, although read() returns an object for it.
    if (std::optional<StudioData> data = SceneFrameData::read(*again); data && again->frameStudio) {
        data->fgPath = copy;
        again->frameStudio = data->toJson();
    }
    co_return true;
}

QCoro::Task<void> SceneFrameOverlay::ensureAllFrameFiles()
{
    QPointer<LiveStudio> screen(&layout_.screen());
    // The ids are gathered first because the book can change during the waits, which would upset a
    // loop running over its scenes.
    std::vector<std::pair<QString, bool>> wanted;
    for (bool portrait : {false, true})
        for (const LiveScene& scene : layout_.state().book.scenes(portrait).scenes)
            if (SceneFrameData::overlayLocked(scene))
                wanted.emplace_back(scene.id, portrait);
    bool programRenewed = false;
    for (const auto& [id, portrait] : wanted) {
        auto ensuring = ensureFrameFile(id, portrait);
        const bool renewed = co_await ensuring;
        if (!screen)
            co_return;
        const LiveStudioState& s = layout_.state();
        if (renewed && portrait == s.portrait() && s.activeScene() && s.activeScene()->id == id)
            programRenewed = true;
    }
    // One push after the loop is enough, and it is made only if the active scene of the current
    // orientation got a new copy.
    if (programRenewed) {
        auto pushing = layout_.screen().pushActiveScene();
        co_await pushing;
    }
}

void SceneFrameOverlay::setBusy(bool on)
{
    busy_ = on;
    layout_.rebuild();
}

// True lets the caller go on: the frame is ready, or there is nothing to prepare because the draft
// has no frame, is locked or is no longer the same. False means that the screen has gone, the
// build failed or the user left the scene during it.
QCoro::Task<bool> SceneFrameOverlay::commitFrame()
{
    LiveScene* scene = layout_.draft();
    if (!scene)
        co_return true;
    const QString sceneId = scene->id;
    const bool portrait = layout_.state().portrait();
    const PcEditTicket ticket = layout_.editTicket();
    QPointer<LiveStudio> screen(&layout_.screen());
    auto ensuring = ensureFrameFile(sceneId, portrait);
    co_await ensuring;
    if (!screen)
        co_return false;
    scene = layout_.stillSameDraft(ticket);
    if (!scene)
        co_return true;
    if (SceneFrameData::overlayLocked(*scene))
        co_return true;
    std::optional<StudioData> data = SceneFrameData::read(*scene);
    if (!scene->framePath || scene->framePath->isEmpty() || !data)
        co_return true;
    double length = data->fgDurationSec;
    const double engineSec = layout_.state().desk.tlSourceSec;
    // The length measured by the engine wins when it is clearly longer. With 10 stored, 10.03
    // changes nothing and 10.2 is taken; a stored 0, as for a converted GIF, gives way to the
    // measured length.
    if (engineSec > length + 0.05)
        length = engineSec;
    const std::vector<StudioSegment> parts = data->effectiveSegments();
    const bool cut = !data->fgIsImage && LiveFrameStore::hasCuts(parts, length);
    QString path = *scene->framePath;

    // A file already in the store with no cuts is used as it is. Otherwise a still is copied and a
    // clip is built, even an uncut one if it lies outside the store.
    if (!(LiveFrameStore::isStoredFrame(path) && !cut)) {
        busy_ = true;
        layout_.rebuild();
        std::optional<QString> made;
        if (data->fgIsImage) {
            auto copying = LiveFrameStore::copyStill(path);
            made = co_await copying;
        } else {
            auto committing = LiveFrameStore::commit(parts, ffmpegSafeSrc(path), length);
            made = co_await committing;
        }
        if (!screen)
            co_return false;
        busy_ = false;
        layout_.rebuild();
        if (!made) {
            AppLogger::warn(kFrameOverlayLog, QStringLiteral("frame build failed: %1 (exists: %2)")
                                                  .arg(path, QFileInfo::exists(path) ? QStringLiteral("true")
                                                                                     : QStringLiteral("false")));
            layout_.screen().toast(QObject::tr("Could not prepare the frame. Please try again."));
            co_return false;
        }
        scene = stillEdited(sceneId, portrait);
        if (!scene)
            co_return false;
        path = *made;
        scene->framePath = path;
        data->fgPath = path;
        data->fgSegments.clear();
        // The built clip lasts as long as its parts together: parts of 2 and 3.5 seconds give 5.5.
        // Without cuts the stored length stays.
        double kept = 0;
        for (const StudioSegment& part : parts)
            kept += part.duration();
        if (cut && kept > 0.01)
            data->fgDurationSec = kept;
        scene->frameStudio = data->toJson();
    }
    // Also done when nothing was built, because the composite may look different although the file
    // is the same.
    auto thumbing = refreshThumb(sceneId, portrait, path, data->fgIsImage);
    co_await thumbing;
    co_return static_cast<bool>(screen);
}

QCoro::Task<void> SceneFrameOverlay::refreshThumb(QString sceneId, bool portrait, QString path, bool isImage)
{
    QPointer<LiveStudio> screen(&layout_.screen());
    // The outer optional is empty after a time-out, the inner one when no picture could be made.
    // In both cases the scene keeps its earlier thumbnail.
    std::optional<std::optional<QByteArray>> bytes;
    try {
        auto extracting = awaitWithin(thumbnail(path, isImage), kThumbTimeoutMs);
        bytes = co_await extracting;
    } catch (const std::exception&) {
        co_return;
    }
    // A late answer after the time-out never gets here: nothing is written for it.
    if (!screen || !bytes || !*bytes || (*bytes)->isEmpty())
        co_return;
    const QString folder = AppDirs::filesSubDirSync(QLatin1String(SceneFrames::kThumbFolder));
    const QString target = folder + QStringLiteral("/frame_%1.png").arg(QDateTime::currentMSecsSinceEpoch());
    // QSaveFile puts the file in place only on commit, so thumbPath does not point to a
    // half-written picture.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(**bytes) != (*bytes)->size() || !file.commit())
        co_return;
    // Looked up by id and orientation, so the thumbnail reaches the scene even if another one is
    // being edited by now.
    if (LiveScene* scene = frameOverlaySceneIn(layout_.state(), portrait, sceneId))
        scene->thumbPath = target;
}
