/*
 * Turns a chosen layout, handed over as a JSON map by a page, a popup or a hook, into changes on
 * one live scene. The waiting entry points get the map from a chooser or the layout maker, and
 * applyChosen sorts it into a blank canvas, a stored blank frame or a frame design. The two
 * synchronous add methods then rewrite the scene's fields, save, push when the scene is on
 * program, and rebuild the canvas. A thumbnail comes last, from a local file or a download. Across
 * a wait, state is carried as a scene id, a load epoch and a guard pointer, not as a scene
 * pointer.
 */
#include "app/screens/live_studio/frames/scene_frames.h"

#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/frames/live_frames_list_screen.h"
#include "app/screens/live_studio/frames/live_layout_maker.h"
#include "app/models/live/live_scene.h"
#include "app/models/project_type_config.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/scene_panel_hooks.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/cache_download_support.h"
#include "app/services/live/blank_frame_store.h"
#include "app/services/live/live_text_build.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/widgets/navigator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrl>
#include <QVariant>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {
namespace scene_frames_parts {

LazyNetworkManager g_thumbNetwork;

// One rectangle of a result: what a map says over the defaults; a map whose numbers do
// not read keeps the defaults rather than losing the whole layout.
SceneRect rectFrom(const Json& value)
{
    // A value that is not an object still gives a default rectangle instead of being skipped, so
    // the rectangles after it keep their index and stay paired with the same window.
    if (!value.is_object())
        return {};
    try {
        return SceneRect::fromJson(value);
    } catch (const JsonReadError&) {
        return {};
    }
}

std::vector<SceneRect> rectsFrom(const Json& rects)
{
    // Anything but an array gives an empty list, which addFrameScene reads as "use the window
    // count of the scene's layout" and addBlankFrameScene replaces with one box.
    std::vector<SceneRect> out;
    if (rects.is_array())
        for (const Json& r : rects)
            out.push_back(rectFrom(r));
    return out;
}

// The scene's path fields are optionals, so an empty string from a result map has to become "none"
// rather than a set but empty path.
std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString textAt(const Json& map, const char* key)
{
    // A value of another type counts as absent, so callers need to test only for an empty string.
    const Json* v = jsonread::find(map, key);
    return v && v->is_string() ? jsonread::qs(v->get<std::string>()) : QString();
}

bool isTrue(const Json& map, const char* key)
{
    const Json* v = jsonread::find(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

Json listAt(const Json& map, const char* key)
{
    const Json* v = jsonread::find(map, key);
    return v && v->is_array() ? *v : Json::array();
}

// The scene's sources in `boxes` boxes: each keeps its box while that box is there, and
// the ones past the end take the first empty boxes left, so a new layout loses no source
// it has room for.
std::vector<std::optional<LiveSource>> keptSources(const std::vector<std::optional<LiveSource>>& before, std::size_t boxes)
{
    // With two boxes, sources A, none, C become A, C: A keeps its place and C takes the free
    // second box. With A, B, C the search for C finds no free box and C is dropped.
    std::vector<std::optional<LiveSource>> kept(boxes);
    std::copy_n(before.begin(), std::min(boxes, before.size()), kept.begin());
    // The search position only moves forward. After a box is filled, the next search starts on
    // that box, sees it taken and goes on, so no earlier box is looked at twice.
    auto empty = kept.begin();
    for (std::size_t i = boxes; i < before.size(); ++i) {
        if (!before[i])
            continue;
        empty = std::find_if(empty, kept.end(), [](const std::optional<LiveSource>& box) { return !box; });
        if (empty == kept.end())
            break;
        *empty = before[i];
    }
    return kept;
}

void dropThumb(LiveScene& scene)
{
    // The file is deleted only when it lies directly in the thumbnail folder; a thumbnail stored
    // elsewhere is merely forgotten by the scene and its file stays on disk.
    if (!scene.thumbPath)
        return;
    const QString folder = AppDirs::filesSubDirSync(QString::fromLatin1(SceneFrames::kThumbFolder));
    if (SceneFrames::ownedThumb(*scene.thumbPath, folder))
        QFile::remove(*scene.thumbPath);
    scene.thumbPath.reset();
}

std::vector<LiveText> lockedTexts(const ScenePanelHooks& hooks, const Json& texts)
{
    // A hook, when set, replaces the standard reading of the locked texts completely.
    return hooks.lockedTexts ? hooks.lockedTexts(texts) : LiveTextBuild::lockedTextsFrom(texts);
}

// The store's put; a failure is logged, the scene keeps its boxes either way.
QCoro::Task<void> storeBlankRects(QString id, std::vector<std::array<double, 4>> rects)
{
    // syncBlankFrame does not wait for this task, so no caller would see an exception; it is
    // caught and logged here. The id and rectangles are taken by value because the coroutine can
    // outlive the scene they came from.
    try {
        auto putting = BlankFrameStore::putRects(id, std::move(rects));
        if (!co_await std::move(putting))
            AppLogger::warn(QStringLiteral("SceneFrames"), QStringLiteral("blank frame %1 not stored").arg(id));
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("SceneFrames"), QStringLiteral("blank frame %1 not stored: %2").arg(id, QString::fromUtf8(e.what())));
    }
}

} // namespace scene_frames_parts
} // namespace

namespace sfp = scene_frames_parts;

// The guard turns null when the studio widget is destroyed, while the reference would dangle. The
// waiting methods copy it into a local, which stays readable even if this object is gone when they
// resume.
SceneFrames::SceneFrames(LiveStudio& screen) : screen_(screen), guard_(&screen) {}

LiveScene* SceneFrames::scene(const QString& id)
{
    // The lookup is made anew each time, so a null result has to be handled wherever the scene may
    // have been removed.
    return screen_.state().sceneById(id);
}

// Both picks end by building the canvas again: the previews draw the boxes the scene had
// until then, and outside studio mode nothing else follows the pick.
void SceneFrames::addFrameScene(const Frame& frame, const QString& sceneId)
{
    LiveStudioState& state = screen_.state();
    const LiveScene* program = state.activeScene();
    LiveScene* target = scene(sceneId.isEmpty() && program ? program->id : sceneId);
    if (!target)
        return;
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    target->framePath = sfp::nonEmpty(frame.path);
    // Comes before any new thumbnail is set: applyChosen gives the scene its new picture after
    // this method returns, and in the other order that picture would be dropped here.
    sfp::dropThumb(*target);
    target->frameSrcPath = sfp::nonEmpty(frame.srcPath);
    target->frameStudio = frame.studio;
    target->customRects = sfp::rectsFrom(frame.rects);
    target->boxesEditable = frame.editableBoxes;
    // An empty rectangle list means the design brings no boxes of its own, so the layout's window
    // count applies. Three rectangles give three windows whatever the layout is.
    const std::size_t boxes = target->customRects->empty() ? std::size_t(layoutWindowCount(target->layout))
                                                            : target->customRects->size();
    target->windows = sfp::keptSources(target->windows, boxes);
    // Locked texts belong to the frame being replaced, so they go, while unlocked texts stay. The
    // new locked ones are inserted ahead of those, in their own order.
    std::erase_if(target->texts, [](const LiveText& t) { return t.locked; });
    std::vector<LiveText> added = sfp::lockedTexts(hooks, frame.texts);
    target->texts.insert(target->texts.begin(), added.begin(), added.end());
    // The selected text may be one of those just erased, so the selection is cleared.
    state.selText.reset();
    const bool onProgram = program && program->id == target->id;
    screen_.saveScenes();
    if (onProgram) {
        // The push is not waited for. A QCoro task starts running when called and goes on after
        // its handle is dropped, so the rest of this method does not depend on its end.
        auto pushing = screen_.pushActiveScene();
        Q_UNUSED(pushing);
    }
    // Goes through the local copy, so it does not depend on the scene's text list staying
    // unchanged while the hooks run. Without a render hook the text panel is told that the text is
    // stale.
    for (const LiveText& t : added) {
        if (hooks.renderText)
            hooks.renderText(t.id);
        else if (screen_.hooks().textPanelStale)
            screen_.hooks().textPanelStale(t.id);
    }
    screen_.canvas().rebuild();
}

void SceneFrames::addBlankFrameScene(const QString& blankId, const Json& rects, const QString& sceneId)
{
    LiveStudioState& state = screen_.state();
    const LiveScene* stage = state.stageScene();
    LiveScene* target = scene(sceneId.isEmpty() && stage ? stage->id : sceneId);
    if (!target)
        return;
    std::vector<SceneRect> boxes = sfp::rectsFrom(rects);
    // A blank frame without any rectangle would leave the scene with no box to put a source in, so
    // it gets one.
    if (boxes.empty())
        boxes.push_back(SceneRect{0.2, 0.2, 0.6, 0.6});
    target->blankFrameId = blankId;
    target->framePath.reset();
    target->frameSrcPath.reset();
    target->frameStudio.reset();
    target->customRects = boxes;
    target->boxesEditable = true;
    // Keeps one window per box by position: added windows start empty, and a shorter box list cuts
    // windows off at the end. Sources are not moved here as they are in addFrameScene.
    target->windows.resize(boxes.size());
    const LiveScene* program = state.activeScene();
    const bool onProgram = program && program->id == target->id;
    screen_.saveScenes();
    if (onProgram) {
        auto pushing = screen_.pushActiveScene();
        Q_UNUSED(pushing);
    }
    screen_.canvas().rebuild();
}

QString SceneFrames::canvasSize(bool portrait)
{
    return portrait ? QStringLiteral("720x1280") : QStringLiteral("1280x720");
}

std::optional<Json> SceneFrames::resultMap(const QVariant& result)
{
    // A variant map is first written out as JSON text, so both accepted forms go through the same
    // parser. A page closed without a result holds neither type and gives none.
    QByteArray text;
    if (result.typeId() == QMetaType::QString)
        text = result.toString().toUtf8();
    else if (result.typeId() == QMetaType::QVariantMap)
        text = QJsonDocument::fromVariant(result).toJson(QJsonDocument::Compact);
    else
        return std::nullopt;
    // Text that does not parse is logged and treated like a closed page. Valid JSON that is not an
    // object, such as a list, also gives none, but without a log entry.
    try {
        Json map = jsonread::parseDocument(text.toStdString());
        if (map.is_object())
            return map;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("live"), QStringLiteral("The custom frame page closed with a map that does not read: %1")
                                                    .arg(QString::fromUtf8(e.what())));
    }
    return std::nullopt;
}

QCoro::Task<std::optional<Json>> SceneFrames::showChooser(bool popup, bool fresh)
{
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    // The hook takes the place of the whole page, so its map is returned as it is, without passing
    // through resultMap.
    if (popup && hooks.layoutMakerPopup) {
        auto shown = hooks.layoutMakerPopup(fresh);
        co_return co_await std::move(shown);
    }
    Navigator* nav = Navigator::of(&screen_);
    if (!nav)
        co_return std::nullopt;
    const bool portrait = screen_.state().portrait();
    // The size record has to exist for the current orientation; without it, as without a
    // navigator, the call ends as if nothing had been chosen.
    const ProjectTypeConfig* size = portrait ? ProjectTypeConfig::lookup(720, 1280) : ProjectTypeConfig::lookup(1280, 720);
    if (!size)
        co_return std::nullopt;
    auto* page = new LiveFramesListScreen(*size);
    Navigator::setRouteName(page, QString::fromLatin1(kRoute));
    auto opened = nav->pushForResult(page);
    const QVariant result = co_await std::move(opened);
    co_return resultMap(result);
}

LiveLayoutMakerScreen::Options SceneFrames::layoutMakerOptions(const QString& sceneId, bool fresh)
{
    const bool portrait = screen_.state().portrait();
    LiveLayoutMakerScreen::Options options;
    options.isPortrait = portrait;
    if (const ProjectTypeConfig* row = portrait ? ProjectTypeConfig::lookup(720, 1280) : ProjectTypeConfig::lookup(1280, 720))
        options.canvasSize = *row;
    // For a fresh scene the target is deliberately null, so the current rectangles and the
    // template flag keep their defaults.
    if (const LiveScene* target = fresh ? nullptr : scene(sceneId)) {
        options.currentRects = target->effectiveRects(portrait);
        options.hasTemplate = target->framePath && !target->framePath->isEmpty();
    }
    return options;
}

QCoro::Task<std::optional<Json>> SceneFrames::showLayoutMaker(QString sceneId, bool popup, bool fresh)
{
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    if (popup && hooks.layoutMakerPopup) {
        auto shown = hooks.layoutMakerPopup(fresh);
        co_return co_await std::move(shown);
    }
    LiveLayoutMakerScreen::Options options = layoutMakerOptions(sceneId, fresh);
    std::optional<LayoutMakerResult> chosen;
    if (popup) {
        // These two options make the popup return ready-made and blank choices as results, which
        // applyChosen then handles like any other map.
        options.returnPresets = true;
        options.blankAsResult = true;
        auto shown = LiveLayoutMakerScreen::popup(&screen_, std::move(options));
        chosen = co_await std::move(shown);
    } else {
        auto pushed = LiveLayoutMakerScreen::push(&screen_, std::move(options));
        chosen = co_await std::move(pushed);
    }
    if (!chosen)
        co_return std::nullopt;
    // Converting to the scene map gives the maker's choice the same form as the page's and the
    // hook's, so one applyChosen serves them all.
    co_return chosen->toSceneMap();
}

QCoro::Task<void> SceneFrames::addCustomFrame()
{
    // After the wait this object may no longer exist, so the guard has to be a local of the
    // coroutine.
    auto guard = guard_;
    LiveStudioState& state = screen_.state();
    if (state.studioPc()) {
        const ScenePanelHooks& hooks = screen_.hooks().scenes;
        if (hooks.enterLayoutMode)
            hooks.enterLayoutMode();
        co_return;
    }
    // Taken before the wait and compared after it: when the book was loaded again in between, the
    // choice was made for scenes that have been replaced, and it is dropped.
    const std::uint64_t epoch = state.loadEpoch;
    std::optional<Json> result = co_await showChooser(false, false);
    // The guard is tested first because the epoch test reads the studio through a reference that
    // is invalid once the studio is gone.
    if (!guard || !result || screen_.state().loadEpoch != epoch)
        co_return;
    if (screen_.deskFrame())
        screen_.deskFrame()->applyOrientationLock();
    co_await applyCustomFrameResult(std::move(*result));
}

QCoro::Task<void> SceneFrames::applyCustomFrameResult(Json result)
{
    const LiveScene* stage = screen_.state().stageScene();
    if (!stage)
        co_return;
    co_await applyChosen(stage->id, std::move(result), false);
}

QCoro::Task<void> SceneFrames::applyChosen(QString sceneId, Json result, bool fromMaker)
{
    auto guard = guard_;
    LiveStudioState& state = screen_.state();
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    // The order of the tests matters. A blank canvas is handed to the desk before anything else is
    // read, and a stored blank frame is recognised by its id before the path and studio fields,
    // which it need not have, are required.
    if (fromMaker && state.studioPc() && sfp::isTrue(result, "blankCanvas")) {
        if (hooks.startBlankScene)
            hooks.startBlankScene(sceneId);
        co_return;
    }
    const QString blankId = sfp::textAt(result, "blankId");
    if (!blankId.isEmpty()) {
        addBlankFrameScene(blankId, sfp::listAt(result, "rects"), sceneId);
        co_return;
    }
    const Json* path = jsonread::find(result, "path");
    const Json* studio = jsonread::find(result, "studio");
    // The path must be a string but may be empty; a missing or non-object studio value ends the
    // call with the scene untouched.
    if (!path || !path->is_string() || !studio || !studio->is_object())
        co_return;
    Frame frame;
    frame.path = jsonread::qs(path->get<std::string>());
    frame.studio = *studio;
    frame.rects = sfp::listAt(result, "rects");
    frame.texts = sfp::listAt(result, "texts");
    frame.srcPath = sfp::textAt(result, "srcPath");
    frame.editableBoxes = sfp::isTrue(result, "editableBoxes");
    // A maker result with an empty path, no rectangles and no texts changes nothing. The same map
    // from the custom frame page goes on and clears the scene's frame, its custom boxes and its
    // locked texts.
    if (fromMaker && frame.path.isEmpty() && frame.rects.empty() && frame.texts.empty())
        co_return;
    addFrameScene(frame, sceneId);
    if (fromMaker && state.studioPc()) {
        // Runs after addFrameScene so that the new frame's parts are already on the scene when
        // they are locked.
        if (hooks.lockTemplateParts)
            hooks.lockTemplateParts(sceneId);
        if (const int index = state.sceneIndex(sceneId); index >= 0)
            state.editIdx = index;
    }
    const QString thumbPath = sfp::textAt(result, "thumbPath");
    const QString thumbUrl = sfp::textAt(result, "thumbUrl");
    // A local picture wins over an address. The address is tried only when no path is given or the
    // path is not an existing file.
    if (!thumbPath.isEmpty() && QFileInfo(thumbPath).isFile()) {
        if (LiveScene* s = scene(sceneId))
            takeThumbPath(*s, thumbPath);
    } else if (!thumbUrl.isEmpty()) {
        co_await applySceneThumbFromUrl(sceneId, thumbUrl);
        // The download waited, so the studio may have closed; the save below would go through a
        // dead reference.
        if (!guard)
            co_return;
    }
    // The locking and the change of the edited scene came after addFrameScene had saved, so a
    // maker choice is saved once more.
    if (fromMaker)
        screen_.saveScenes();
}

void SceneFrames::takeThumbPath(LiveScene& scene, const QString& path)
{
    // Only replaces the path. Deleting the previous file is up to the callers, which do it
    // beforehand, because the old path is lost here.
    scene.thumbPath = path;
    screen_.saveScenes();
}

QCoro::Task<void> SceneFrames::openLayoutMaker(QString sceneId, bool popup, std::function<void()> onChosen)
{
    auto guard = guard_;
    LiveStudioState& state = screen_.state();
    const ScenePanelHooks& hooks = screen_.hooks().scenes;
    if (state.studioPc() && !popup) {
        // In studio mode the desk handles the request: a locked scene enters layout mode, any
        // other gets the change layout step. An unset hook makes the call do nothing.
        const auto& step = state.editLocked() ? hooks.enterLayoutMode : hooks.changeLayout;
        if (step)
            step();
        co_return;
    }
    const std::uint64_t epoch = state.loadEpoch;
    // A callback marks the scene as fresh, so the maker opens without the rectangles of an
    // existing scene.
    std::optional<Json> result = co_await showLayoutMaker(sceneId, popup, static_cast<bool>(onChosen));
    if (!guard)
        co_return;
    // Stands before the result test so that the orientation lock is applied again after a
    // cancelled maker too.
    if (screen_.deskFrame())
        screen_.deskFrame()->applyOrientationLock();
    if (!result || screen_.state().loadEpoch != epoch)
        co_return;
    // Runs only once a choice is accepted and before it is applied. The scene is looked up by id
    // after this, so a scene the callback adds under that id is found.
    if (onChosen)
        onChosen();
    co_await applyChosen(std::move(sceneId), std::move(*result), true);
}

QCoro::Task<bool> SceneFrames::applySceneThumbFromUrl(QString sceneId, QString url)
{
    auto guard = guard_;
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        co_return false;
    const QString folder = AppDirs::filesSubDirSync(QString::fromLatin1(kThumbFolder));
    if (folder.isEmpty())
        co_return false;
    const QString path = folder + QStringLiteral("/thumb_%1.jpg").arg(QDateTime::currentMSecsSinceEpoch());
    QNetworkReply* reply = sfp::g_thumbNetwork.manager()->get(QNetworkRequest(address));
    // The reply is freed on every way out of the coroutine, and through deleteLater because the
    // coroutine may be resumed from the reply's own signal.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    // A reply that has already finished would not signal again, so it is not waited for.
    if (!reply->isFinished())
        co_await qCoro(reply).waitForFinished();
    // A reply without an HTTP status reads as 0 and is judged by its network error alone.
    // Otherwise 200 to 299 passes, so a 304 counts as failed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || (status != 0 && (status < 200 || status > 299)))
        co_return false;
    const QByteArray body = reply->readAll();
    // The picture is written under a temporary name and renamed into place only whole.
    QSaveFile out(path);
    // The conditions run left to right and stop at the first failure. Without a successful commit,
    // nothing appears under the final name.
    if (body.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(body) != body.size() || !out.commit())
        co_return false;
    // Up to this point nothing touches the studio, so the guard is tested only now. The new file
    // is already on disk and no scene refers to it, so it is removed, as it is when the scene is
    // gone.
    if (!guard) {
        QFile::remove(path);
        co_return false;
    }
    LiveScene* target = scene(sceneId);
    if (!target) {
        QFile::remove(path);
        co_return false;
    }
    // Done before the path is replaced. The comparison keeps the new file when both names are
    // equal, which can happen as the name comes from the clock in milliseconds.
    if (target->thumbPath && *target->thumbPath != path && ownedThumb(*target->thumbPath, folder))
        QFile::remove(*target->thumbPath);
    takeThumbPath(*target, path);
    co_return true;
}

void SceneFrames::syncBlankFrame(const LiveScene& scene, bool portrait)
{
    if (!scene.blankFrameId || scene.blankFrameId->isEmpty())
        return;
    // The rectangles are copied out and moved into the task, so it does not depend on the scene
    // after this method returns.
    std::vector<std::array<double, 4>> rects;
    for (const SceneRect& r : scene.baseRects(portrait))
        rects.push_back({r.x, r.y, r.w, r.h});
    // Not waited for: the store's write chain orders it with the frames list's own edits.
    auto storing = sfp::storeBlankRects(*scene.blankFrameId, std::move(rects));
    Q_UNUSED(storing);
}

bool SceneFrames::ownedThumb(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo file(path);
    // Canonical paths resolve links and ".." parts, and are empty for something that does not
    // exist, so a missing file or folder gives false.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = file.canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty() || !QFileInfo(canonicalFile).isFile())
        return false;
    // Compares the file's own directory, not a prefix: a.jpg in the folder passes, sub/a.jpg does
    // not, and neither does a link in the folder whose target lies elsewhere.
    return QFileInfo(canonicalFile).absolutePath() == canonicalFolder;
}
