/*
 * Builds a live scene whose only window is an ipcam source with sound on, and returns its native
 * engine encoding.
 */
#include "tests/app/video_call/phone_box_scene.h"

#include "app/models/live/live_scene.h"

std::string phoneBoxSceneMap(const QString& slot)
{
    LiveSource phoneBox(LiveSourceType::ipcam, slot);
    phoneBox.audioOn = true;
    LiveScene scene(QStringLiteral("phones"), QStringLiteral("Phones"), SceneLayout::full, LiveScene::Windows{phoneBox});
    return scene.encodeNative(std::nullopt, false, nullptr).toStdString();
}
