/*
 * Decides where an audio preset leads and adds or removes a scene's own audio files. A preset key
 * is first turned into a route, which is then carried out on the desk, the studio state or the
 * pick hook. Adding a file runs through a sheet, a pick hook and a callback, each of which may
 * answer much later, so the screen is held by a QPointer and the scene by its id until the path
 * arrives. Changes to a scene's audio list end in msCommit().
 */
#include "app/screens/live_studio/scenes/scene_audio.h"

#include "app/models/live/live_ids.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_tile.h"

#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace scene_audio_parts {

// Lets a coroutine run without anyone waiting for it: a QCoro task has already started when it
// gets here, and dropping the handle does not stop it.
void fireAudioTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// The sheet's two choices; the picked path comes back through `done`.
QCoro::Task<void> showPickAudio(QPointer<QWidget> context, QPointer<LiveStudio> screen,
                                std::function<void(QString)> done)
{
    // The builder runs with local helpers captured by reference, but the click handlers outlive it
    // and so copy the sheet pointer and the value.
    auto shown = ZqSheet::show(context, QObject::tr("Pick audio"), [](ZqSheet* sheet) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto add = [&](const QString& title, const QString& value, ZqIcon::Glyph glyph) {
            auto* tile = new ZqTile(title, body);
            tile->setObjectName(QStringLiteral("pickAudio.") + value);
            tile->setIcon(glyph);
            QObject::connect(tile, &ZqTile::clicked, sheet, [sheet, value] { sheet->close(QVariant(value)); });
            column->addWidget(tile);
        };
        add(QObject::tr("Pick audio file"), QStringLiteral("file"), ZqIcon::Glyph::mic);
        add(QObject::tr("Pick audio from video"), QStringLiteral("video"), ZqIcon::Glyph::play);
        return body;
    });
    const std::optional<QVariant> choice = co_await std::move(shown);
    if (!choice || !screen)
        co_return;
    const ScenePanelHooks& hooks = screen->hooks().scenes;
    // Only "video" selects the video hook; any other answer goes to the file hook. The reference
    // is used before this coroutine could wait again.
    const auto& pick = choice->toString() == QLatin1String("video") ? hooks.pickAudioFromVideo : hooks.pickAudioFile;
    if (!pick)
        co_return;
    // The hook may call back after the screen has closed, so it is tested once more. A path of
    // only spaces is dropped and the callback does not run.
    pick([screen, done](QString path) {
        const QString trimmed = path.trimmed();
        if (screen && !trimmed.isEmpty() && done)
            done(trimmed);
    });
}

} // namespace scene_audio_parts
} // namespace

namespace sap = scene_audio_parts;

// Only decides and changes nothing. At most one field of the route is set, and an unknown key
// returns an empty route. Without a test function each slot counts as unfilled.
SceneAudio::Route SceneAudio::presetRoute(const QString& key, const std::function<bool(const QString&)>& filled)
{
    const bool full = filled && filled(key);
    Route route;
    if (key == QLatin1String("calls")) {
        route.sideTab = QStringLiteral("guests");
    } else if (key == QLatin1String("mic1")) {
        route.audioKey = QStringLiteral("mic");
    } else if (key == QLatin1String("mic2") || key == QLatin1String("mic3") || key == QLatin1String("mic4")) {
        // The mic keys start at 2 and the slots at 0: a filled "mic3" gives 3 - 2 = 1 and so
        // "mic2:1". An unfilled one leads to the "gfx" tab instead.
        const int slot = key.right(1).toInt() - 2;
        if (full)
            route.audioKey = QStringLiteral("mic2:%1").arg(slot);
        else
            route.sideTab = QStringLiteral("gfx");
    } else if (key == QLatin1String("audio1") || key == QLatin1String("audio2") || key == QLatin1String("audio3")) {
        // A filled "audio1" gives slot 0 and "file:0"; an unfilled one asks for a file and passes
        // the whole key on, not the slot number.
        const int slot = key.right(1).toInt() - 1;
        if (full)
            route.audioKey = QStringLiteral("file:%1").arg(slot);
        else
            route.pickSlot = key;
    }
    return route;
}

void SceneAudio::openPresetAudio(const QString& key)
{
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    const Route route = presetRoute(key, hooks.presetSlotFilled);
    StudioDesk* desk = screen_.deskFrame();
    if (route.sideTab && desk)
        desk->setSideTab(*route.sideTab);
    if (route.audioKey) {
        // The key is stored before the tool opens, so the audio inspector already finds its
        // selection. Without a desk frame the inspector is set straight in the state.
        screen_.state().desk.audioKey = route.audioKey;
        if (desk)
            desk->zqOpenTool(StudioInspector::audio);
        else
            screen_.state().inspector = StudioInspector::audio;
    }
    if (route.pickSlot && hooks.pickPresetAudio)
        hooks.pickPresetAudio(*route.pickSlot);
}

void SceneAudio::pickLiveAudio(QWidget* context, std::function<void(QString)> done)
{
    sap::fireAudioTask(sap::showPickAudio(context, &screen_, std::move(done)));
}

void SceneAudio::addOwnAudio(const QString& sceneId, QWidget* context)
{
    QPointer<LiveStudio> screen(&screen_);
    // The callback builds a new SceneAudio from the screen, since this object may be gone when the
    // user has picked a file.
    pickLiveAudio(context, [screen, sceneId](const QString& path) {
        if (screen)
            SceneAudio(*screen).addOwnAudioPath(sceneId, path);
    });
}

void SceneAudio::addOwnAudioPath(const QString& sceneId, const QString& path)
{
    // The scene is looked up only now, so one deleted while the sheet was open ends the call
    // without a change. The path is trimmed again because this method can also be called directly.
    LiveScene* scene = screen_.state().sceneById(sceneId);
    const QString trimmed = path.trimmed();
    if (!scene || trimmed.isEmpty())
        return;
    LiveSceneAudio audio;
    audio.id = QStringLiteral("au-") + LiveIds::next();
    audio.path = trimmed;
    // Only the last suffix is removed, so "show.mix.mp3" is named "show.mix".
    audio.name = QFileInfo(trimmed).completeBaseName();
    scene->audios.push_back(std::move(audio));
    screen_.msCommit();
}

void SceneAudio::removeSceneAudio(const QString& sceneId, const QString& audioId)
{
    LiveScene* scene = screen_.state().sceneById(sceneId);
    if (!scene)
        return;
    // The sizes before and after tell whether anything was erased, so an unknown audio id causes
    // no commit.
    const auto before = scene->audios.size();
    std::erase_if(scene->audios, [&](const LiveSceneAudio& a) { return a.id == audioId; });
    if (scene->audios.size() != before)
        screen_.msCommit();
}
