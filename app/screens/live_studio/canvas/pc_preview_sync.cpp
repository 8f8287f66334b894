/*
 * Hands the studio's Preview scene to the preview engine in one pass, sending only what differs
 * from the last send. The guards come first, then the scene's map is built, marked for the cue and
 * compared as text, and the frame rectangle is compared the same way on its own. Both comparison
 * keys live in the desk state, so they carry over from one call to the next.
 */
#include "app/screens/live_studio/canvas/pc_preview_sync.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/preview_cue.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_studio_service.h"

#include <qcoro/qcorotask.h>

void pcSyncStudioPreviewLeast(LiveStudioState& state, const StudioHooks& hooks)
{
    if (!state.desk.studioMode || !state.previewOn)
        return;
    LivePreviewSession& session = LivePreviewSession::instance();
    // The session drops calls while its engine is stopped: nothing counts as sent then.
    if (!session.textureId())
        return;
    const LiveScene* scene = state.stageScene();
    if (!scene)
        return;
    DeskState& desk = state.desk;
    if (scene->id != state.canvas.pvSceneId) {
        state.canvas.pvSceneId = scene->id;
        desk.pvPlaying.clear();
    }
    Json map = scene->toNativePayload(state.portrait(), hooks.adsPayload ? hooks.adsPayload(*scene) : std::nullopt,
                                      &LiveStudioService::link());
    // Marked before the text is made, so a change in the cue or in the played windows alters the
    // text and causes a send.
    if (desk.pvCue)
        PreviewCue::mark(map, false, desk.pvPlaying);
    const QString text = QString::fromStdString(map.dump());
    if (text != desk.pvSyncKey) {
        // Stored before the call, whose result is not awaited: the key tells what was handed over,
        // not what the engine has finished.
        desk.pvSyncKey = text;
        auto sending = session.setScene(text);
        Q_UNUSED(sending);
    }
    // The word stands for a scene without a frame. Clearing a frame therefore changes the key and
    // sends an empty rectangle once.
    const QString rectKey = scene->frameRect ? QString::fromStdString(Json(*scene->frameRect).dump()) : QStringLiteral("none");
    if (rectKey != desk.previewSentFrameRect) {
        desk.previewSentFrameRect = rectKey;
        std::optional<std::vector<std::optional<double>>> rect;
        if (scene->frameRect)
            rect.emplace(scene->frameRect->begin(), scene->frameRect->end());
        auto sending = session.setFrameRect(std::move(rect));
        Q_UNUSED(sending);
    }
}
