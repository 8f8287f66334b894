/*
 * Stores a JPEG of the stage scene and points the scene's thumbPath at it. schedule() restarts a
 * one-shot wait whose tick runs takeNow(), a coroutine that gets a frame from an engine, encodes
 * it, writes it under an unused name and then saves the scenes. The generation counter ties a
 * ticker's callbacks to the newest schedule() call, and the shared alive flag stops a coroutine
 * that resumes after this object is gone.
 */
#include "app/screens/live_studio/desk/scene_thumbs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/utils/rgba_frame_to_jpeg.h"

namespace {
namespace scene_thumbs_parts {

// A QCoro task starts running at once and goes on after its Task object is dropped, so letting the
// local go does not cancel the work.
void fireThumbTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

bool writeThumb(const QString& path, const QByteArray& jpeg)
{
    // Written aside and renamed: a reader never sees half a picture.
    QSaveFile out(path);
    // A short write counts as failure; without commit() the temporary file is discarded and
    // nothing appears at the path.
    return out.open(QIODevice::WriteOnly) && out.write(jpeg) == jpeg.size() && out.commit();
}

} // namespace scene_thumbs_parts
} // namespace

namespace stp = scene_thumbs_parts;

SceneThumbs::SceneThumbs(LiveStudioDesk& desk)
    : QObject(&desk)
    , desk_(desk)
{
}

SceneThumbs::~SceneThumbs()
{
    *alive_ = false;
}

void SceneThumbs::schedule()
{
    const LiveStudioState& s = desk_.state();
    if (!s.desk.studioMode || s.onAir)
        return;
    // Two edits one second apart give generations 1 and 2; a callback still holding 1 then does
    // nothing.
    const int generation = ++generation_;
    timer_ = LivePollClock::every(kDelayMs, [this, generation] {
        if (generation != generation_ || !timer_)
            return;
        // The ticker goes after its tick has returned, never inside it.
        QTimer::singleShot(0, this, [this, generation] {
            // A new schedule() may have run before this queued call; its ticker must survive.
            if (generation == generation_)
                timer_.reset();
        });
        stp::fireThumbTask(takeNow());
    });
}

bool SceneThumbs::ownedThumb(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo file(path);
    // Compares cleaned path text: with folder /a/t, /a/t/x.jpg passes, while /a/t/sub/x.jpg does
    // not.
    return file.isAbsolute() && QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(folder);
}

QString SceneThumbs::freeName(const QString& folder, std::int64_t ms)
{
    for (;; ++ms) {
        const QString path = folder + QStringLiteral("/scene_%1.jpg").arg(ms);
        if (!QFileInfo::exists(path))
            return path;
    }
}

QCoro::Task<void> SceneThumbs::takeNow()
{
    // The coroutine keeps its own copy of the pointer, so the flag can still be read after the
    // destructor has set it to false.
    auto alive = alive_;
    LiveStudioState& s = desk_.state();
    const LiveScene* stage = s.stageScene();
    if (!stage || s.onAir)
        co_return;
    const QString sceneId = stage->id;
    const QString projectId = s.projectId;
    const bool onProgram = s.isProgramScene(s.stageIdx());
    std::optional<QByteArray> frame;
    if (onProgram) {
        auto grabbing = LiveStreamService::grabPreview();
        frame = co_await grabbing;
    } else {
        auto grabbing = LivePreviewSession::instance().grabPreview();
        frame = co_await grabbing;
    }
    if (!*alive || !frame)
        co_return;
    // Found again by id: the book may have changed while the engine answered.
    LiveStudioState& now = desk_.state();
    if (now.projectId != projectId)
        co_return;
    LiveScene* scene = nullptr;
    for (LiveScene& candidate : now.scenes().scenes)
        if (candidate.id == sceneId)
            scene = &candidate;
    if (!scene)
        co_return;
    const std::optional<QByteArray> jpeg = rgbaFrameToJpeg(*frame);
    if (!jpeg)
        co_return;
    const QString folder = AppDirs::filesSubDirSync(QString::fromLatin1(kFolder));
    if (folder.isEmpty())
        co_return;
    const QString path = freeName(folder, LivePollClock::now());
    if (!stp::writeThumb(path, *jpeg)) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("A scene thumbnail could not be written"));
        co_return;
    }
    // Swapped only once the new file is in place, so a failed grab, encoding or write leaves the
    // scene its former picture.
    const std::optional<QString> old = std::exchange(scene->thumbPath, path);
    if (old && *old != path && ownedThumb(*old, folder))
        QFile::remove(*old);
    ++written_;
    desk_.screen().saveScenes();
    // The scene tiles hold the picture's name: the old file is gone, so they read the new one now.
    emit desk_.screen().studioChanged();
}
