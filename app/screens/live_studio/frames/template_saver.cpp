/*
 * Saves a scene and its frame video as a template, and brings in templates from package files.
 * saveAsTemplate chooses the scene, turns away those that cannot be saved and commits the frame;
 * saveTemplate then makes sure of the video file and the folder, describes the scene as Json and
 * hands everything to MbvtStore. Screen, saver and scene can all disappear during a wait, so the
 * first two are held by QPointer and the scene is found again by its id. savedTemplates opens the
 * list, from which an import can be started.
 */
#include "app/screens/live_studio/frames/template_saver.h"

#include "app/models/live/live_scene.h"
#include "app/models/studio_data.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/frames/pc_mbvt_list_dialog.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/screens/live_studio/frames/template_folder_question.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/scene_words.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/mbvt_store.h"

#include <qcoro/qcorotask.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <cstdio>

namespace {
namespace template_saver_parts {

// An empty kind is written as null, so the key is there either way. The two flags appear only when
// true, and z whenever it is set, even to 0.
Json rectEntry(const SceneRect& r)
{
    Json entry = Json::object();
    entry["x"] = r.x;
    entry["y"] = r.y;
    entry["w"] = r.w;
    entry["h"] = r.h;
    entry["kind"] = r.kind.isEmpty() ? Json(nullptr) : Json(r.kind.toStdString());
    if (r.userAdded)
        entry["userAdded"] = true;
    if (r.pinned)
        entry["pinned"] = true;
    if (r.z)
        entry["z"] = *r.z;
    return entry;
}

// 0 is left and 2 is right; 1 and any other number give center.
const char* alignName(int align)
{
    return align == 0 ? "left" : align == 2 ? "right" : "center";
}

// Writes the text twice: as single fields named like those of a catalogue template's texts, and
// whole under "full".
Json textEntry(const LiveText& t)
{
    Json items = Json::array();
    for (const QString& line : t.items)
        items.push_back(line.toStdString());
    Json entry = Json::object();
    entry["items"] = std::move(items);
    entry["fontFamily"] = t.fontFamily.toStdString();
    entry["sizeFrac"] = t.sizeFrac;
    // The mask removes the alpha byte and the padding keeps leading zeros: 0xFF00A0FF becomes
    // "#00a0ff".
    entry["textColor"] = QStringLiteral("#%1").arg(qulonglong(t.color & 0xFFFFFF), 6, 16, QLatin1Char('0')).toLower().toStdString();
    entry["textAlign"] = alignName(t.align);
    entry["x"] = t.x;
    entry["y"] = t.y;
    entry["boxW"] = t.boxW;
    entry["boxH"] = t.boxH;
    entry["textType"] = t.multiline ? "multiline" : "single";
    entry["inTimeMs"] = t.inTimeMs;
    // Seconds become milliseconds, 2.5 giving 2500. Rounding keeps a product just below a whole
    // number from losing a millisecond.
    entry["stayMs"] = static_cast<std::int64_t>(std::llround(t.staySec * 1000));
    entry["full"] = t.toJson();
    return entry;
}

} // namespace template_saver_parts
} // namespace

namespace tsp = template_saver_parts;

// The layout is the parent, so this saver is deleted along with it. The hook is filled only while
// empty, which leaves one that is already set in place.
TemplateSaver::TemplateSaver(StudioCanvas& layout)
    : QObject(&layout)
    , layout_(layout)
{
    DeskHooks& desk = layout_.screen().hooks().desk;
    if (!desk.saveAsTemplate) {
        // The hook belongs to the screen and may outlive this saver; it then does nothing.
        QPointer<TemplateSaver> self(this);
        desk.saveAsTemplate = [self] {
            if (self) {
                auto saving = self->saveAsTemplate();
                Q_UNUSED(saving);
            }
        };
    }
}

Json TemplateSaver::manifest(const LiveScene& scene, const StudioData& data, int outW, int outH)
{
    // The trip through Json makes a separate copy, so clearing fields below leaves the caller's
    // data as it is.
    StudioData studio = StudioData::fromJson(data.toJson());
    studio.fgSegments.clear();
    // The path holds only on this computer; saveTemplate gives the video to the store separately.
    studio.fgPath.clear();
    Json rects = Json::array();
    // A scene without rects of its own is saved with an empty array.
    if (scene.customRects) {
        for (const SceneRect& r : *scene.customRects)
            rects.push_back(tsp::rectEntry(r));
    }
    Json texts = Json::array();
    for (const LiveText& t : scene.texts)
        texts.push_back(tsp::textEntry(t));
    Json out = Json::object();
    out["studio"] = studio.toJson();
    out["durationSec"] = data.fgDurationSec;
    out["canvasW"] = outW;
    out["canvasH"] = outH;
    out["rects"] = std::move(rects);
    out["texts"] = std::move(texts);
    return out;
}

// The time is written with a dot because the name also goes into MbvtStore::newPath, and Windows
// allows no colon in file names.
QString TemplateSaver::templateName(const QString& sceneName, const QDateTime& at)
{
    return SceneWords::shortName(sceneName) + QLatin1Char(' ') + at.toString(QStringLiteral("yyyy-MM-dd HH.mm"));
}

QCoro::Task<void> TemplateSaver::saveAsTemplate()
{
    QPointer<LiveStudio> screen(&layout_.screen());
    LiveStudioState& s = layout_.state();
    // The draft being edited comes before the scene on stage.
    const LiveScene* scene = layout_.draft();
    if (!scene)
        scene = s.stageScene();
    if (!scene)
        co_return;
    if (!scene->framePath || scene->framePath->isEmpty()) {
        screen->toast(tr("Add a frame to this scene first. A template is built on it."));
        co_return;
    }
    if (SceneFrameData::overlayLocked(*scene)) {
        screen->toast(tr("This design comes from a ready-made template. It cannot be saved as your own."));
        co_return;
    }
    // Only the id is kept across the waits below, as the scene pointer may no longer be valid
    // after them.
    const QString sceneId = scene->id;
    auto committing = layout_.overlay().commitFrame();
    const bool ready = co_await std::move(committing);
    // A commit that does not succeed ends the save here, before anything is written.
    if (!ready || !screen)
        co_return;
    auto saving = saveTemplate(sceneId);
    co_await std::move(saving);
    if (!screen)
        co_return;
    // Runs however saveTemplate ended, since that gives no result back.
    screen->saveScenes();
    const LiveScene* active = screen->state().activeScene();
    // Another scene may be active by now, and then there is nothing to push.
    if (active && active->id == sceneId) {
        auto pushing = screen->pushActiveScene();
        co_await std::move(pushing);
    }
}

QCoro::Task<void> TemplateSaver::saveTemplate(QString sceneId)
{
    QPointer<LiveStudio> screen(&layout_.screen());
    QPointer<TemplateSaver> self(this);
    const bool portrait = layout_.state().portrait();
    // Must come before framePath is read, since the file is only looked for on disk afterwards.
    auto ensuring = layout_.overlay().ensureFrameFile(sceneId, portrait);
    co_await std::move(ensuring);
    if (!screen || !self)
        co_return;
    const LiveScene* scene = layout_.state().sceneById(sceneId);
    if (!scene)
        co_return;
    const QString framePath = scene->framePath.value_or(QString());
    // The path and the data are copies, so they stay usable through the later waits, unlike the
    // scene pointer.
    const std::optional<StudioData> data = SceneFrameData::read(*scene);
    if (framePath.isEmpty() || !data)
        co_return;
    if (!QFileInfo::exists(framePath)) {
        std::fprintf(stderr, "[mbvt] frame video missing: %s\n", qPrintable(framePath));
        screen->toast(tr("The frame video could not be found, so the template was not saved."));
        co_return;
    }
    // The folder is asked for only until one has been chosen. Declining ends the save without a
    // message.
    if (!MbvtStore::folderChosen()) {
        auto asking = firstFolder();
        const bool chosen = co_await std::move(asking);
        if (!chosen || !screen || !self)
            co_return;
    }
    QString name;
    QString path;
    // A scene saved before keeps its name and path, so saving again goes to the same template
    // instead of adding another.
    if (const std::optional<MbvtItem> earlier = MbvtStore::forScene(sceneId)) {
        name = earlier->name;
        path = earlier->path;
    } else {
        auto locating = MbvtStore::folder();
        const QString folder = co_await std::move(locating);
        if (!screen || !self)
            co_return;
        scene = layout_.state().sceneById(sceneId);
        if (!scene)
            co_return;
        name = templateName(scene->name, now());
        path = MbvtStore::newPath(folder, name);
    }
    // Looked up again for both branches: the folder question may have waited in the first one as
    // well.
    scene = layout_.state().sceneById(sceneId);
    if (!scene)
        co_return;
    // Set only after the last early return that would leave it on. Once the write is over it is
    // lifted, unless screen or saver is gone.
    layout_.overlay().setBusy(true);
    const LiveStudioState& s = layout_.state();
    const Json described = manifest(*scene, *data, s.outW(), s.outH());
    // All that is needed from the scene is read before the wait, so the pointer is not used after
    // it.
    auto writing = MbvtStore::save(name, path, described, s.outW(), s.outH(), data->fgDurationSec, sceneId,
                                   scene->thumbPath.value_or(QString()), framePath);
    const std::optional<MbvtItem> saved = co_await std::move(writing);
    if (!screen || !self)
        co_return;
    layout_.overlay().setBusy(false);
    screen->toast(saved ? tr("Template saved.")
                        : tr("The template could not be saved. Check the folder in Template settings."));
}

// True only when a folder was chosen and the store accepted it. The store's current folder is
// offered as the start.
QCoro::Task<bool> TemplateSaver::firstFolder()
{
    QPointer<LiveStudio> screen(&layout_.screen());
    auto locating = MbvtStore::folder();
    const QString folder = co_await std::move(locating);
    if (!screen)
        co_return false;
    std::optional<QString> chosen;
    // Replaces the dialog when set.
    if (askFolder) {
        auto asking = askFolder(folder);
        chosen = co_await std::move(asking);
    } else {
        auto asking = TemplateFolderQuestion::ask(screen, folder);
        chosen = co_await std::move(asking);
    }
    if (!chosen || !screen)
        co_return false;
    auto storing = MbvtStore::setFolder(*chosen);
    co_return co_await std::move(storing);
}

QCoro::Task<void> TemplateSaver::importTemplate()
{
    QPointer<LiveStudio> screen(&layout_.screen());
    QString path;
    if (pickPackage) {
        auto picking = pickPackage();
        path = co_await std::move(picking);
    } else {
        // This call blocks in its own event loop, so the screen may be gone when it returns;
        // cancelling gives an empty path.
        path = QFileDialog::getOpenFileName(screen, tr("Import a template"), QString(), tr("Templates (*.mbvt)"));
    }
    if (path.isEmpty() || !screen)
        co_return;
    auto importing = MbvtStore::import(path);
    const std::optional<MbvtItem> item = co_await std::move(importing);
    if (!screen)
        co_return;
    screen->toast(item ? tr("Template added: ") + item->name : tr("That file is not a template this app can open."));
}

QCoro::Task<std::optional<Json>> TemplateSaver::savedTemplates(QWidget* context)
{
    QPointer<TemplateSaver> self(this);
    const LiveStudioState& s = layout_.state();
    // The captured self lives in the lambda object and not in the coroutine's frame, so it is read
    // only before the first wait.
    auto showing = PcMbvtListDialog::ask(context, s.outW(), s.outH(), [self]() -> QCoro::Task<void> {
        if (self) {
            auto importing = self->importTemplate();
            co_await std::move(importing);
        }
    });
    co_return co_await std::move(showing);
}
