/*
 * Offers what can be added to a scene and carries out the choice. The dialog's tiles come from
 * sections(), and choose() closes the dialog and runs the chosen tile's coroutine; tools from the
 * rail or the canvas enter through runTool(), and for sources both roads meet in fillByKind(). The
 * questions put to the user are replaceable functions in asks, most of them set by install(), and
 * an unset one makes its tool do nothing. As a question can stay open for long, the code after a
 * wait first checks that the picker still exists, and putInto() that scene and box still fit.
 */
#include "app/screens/live_studio/sources/source_picker.h"

#include "app/screens/live_studio/frames/scene_frame_overlay.h"

#include "app/models/live/live_preset_set.h"
#include "app/models/live/live_scene.h"
#include "app/models/video_file_item.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_window_boxes.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/graphics/live_scene_graphics.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/scenes/scene_audio.h"
#include "app/screens/live_studio/base/scene_media_pick.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/clip_conversion.h"
#include "app/screens/live_studio/sources/source_picker_dialog.h"
#include "app/screens/live_studio/sources/tool_rail.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/services/video_call_service.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_decklink_properties_dialog.h"
#include "app/widgets/live_screen_capture_dialog.h"
#include "app/widgets/media_normalize_flow.h"
#include "app/widgets/unified_picker_sheet.h"

#include <QMenu>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace {
namespace source_picker_parts {

using Glyph = ZqIcon::Glyph;

// Lets a coroutine go on without anyone waiting for it. QCoro tasks start at once, so by the time
// one arrives here it has already run to its first wait; dropping the handle does not stop it.
void firePickerTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// An action for a tile that can't be chosen, so that its action is never an empty function.
QCoro::Task<void> nothingToRun(int)
{
    co_return;
}

// The keys that stand for a source filling a box; each has its branch in fillByKind(), so a new
// kind has to be added in both places. Text, shapes, graphics and the election table are absent
// because they need no box.
const QStringList& sourceKeys()
{
    static const QStringList keys{QStringLiteral("camera"), QStringLiteral("network"), QStringLiteral("ipcam"),
                                  QStringLiteral("capture"), QStringLiteral("screen"), QStringLiteral("window"),
                                  QStringLiteral("web"), QStringLiteral("studio"), QStringLiteral("media"),
                                  QStringLiteral("video"), QStringLiteral("preset"), QStringLiteral("image"),
                                  QStringLiteral("dynamic")};
    return keys;
}

// Sections are recognised by their shown title, so renaming one in sections() means renaming it
// here as well.
bool keptByFilter(const QString& filter, const QString& title)
{
    if (filter == QLatin1String("media"))
        return title == QObject::tr("Cameras & devices") || title == QObject::tr("Screen & web")
               || title == QObject::tr("Media") || title == QObject::tr("Guests");
    if (filter == QLatin1String("text"))
        return title == QObject::tr("Text") || title == QObject::tr("Data");
    if (filter == QLatin1String("audio"))
        return title == QObject::tr("Audio");
    // Any other filter, "all" included, keeps every section. The Graphics section shows only this
    // way, as none of the three filters above names it.
    return true;
}

// Picked videos: the sheet for videos only, the high-resolution check, then the normalising flow.
QCoro::Task<std::optional<std::vector<VideoFileItem>>> pickVideos(LiveStudio* context, bool many)
{
    QPointer<LiveStudio> guard(context);
    // The list is shared with the sheet's callback, which therefore has a place to write for as
    // long as it exists. If the sheet closes without a choice the list stays empty, and that is
    // read as a cancel.
    auto picked = std::make_shared<std::vector<VideoFileItem>>();
    auto opening = UnifiedPickerSheet::open(context, PickerMode::videoOnly, many,
                                            [picked](std::vector<VideoFileItem> items) { *picked = std::move(items); });
    co_await std::move(opening);
    // The screen can be closed while the sheet is open, so the guard is tested again after each
    // wait before the context is used.
    if (!guard || picked->empty())
        co_return std::nullopt;
    auto checking = ClipConversion(*context).askHighRes(*picked);
    const bool go = co_await checking;
    if (!go || !guard)
        co_return std::nullopt;
    auto normalising = MediaNormalizeFlow::processPicked(context, *picked);
    co_return co_await std::move(normalising);
}

Json plainJson(const nlohmann::ordered_json& map)
{
    // Starting from an object makes an empty map come out as {} and not as null.
    Json out = Json::object();
    for (const auto& [key, value] : map.items())
        out[key] = Json(value);
    return out;
}

} // namespace source_picker_parts
} // namespace

namespace spk = source_picker_parts;

const QStringList& SourcePicker::defaultPinned()
{
    static const QStringList keys{QStringLiteral("media"), QStringLiteral("video"), QStringLiteral("image"),
                                  QStringLiteral("text"),  QStringLiteral("shape"), QStringLiteral("camera"),
                                  QStringLiteral("screen"), QStringLiteral("web"),  QStringLiteral("preset")};
    return keys;
}

SourcePicker::SourcePicker(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    setObjectName(QStringLiteral("liveSourcePicker"));
}

SourcePicker* SourcePicker::attach(LiveStudio* screen)
{
    // attach() makes or registers the part on the screen and of() looks it up by the object name
    // set in the constructor, so the two names have to stay equal.
    return screen_part::attach<SourcePicker>(screen);
}

SourcePicker* SourcePicker::of(const LiveStudio* screen)
{
    return screen_part::find<SourcePicker>(screen, QStringLiteral("liveSourcePicker"));
}

QWidget* SourcePicker::dialog() const
{
    auto* shown = qobject_cast<QWidget*>(dialog_.data());
    // A closed dialog waits for its deletion: it is no longer the picker's.
    return shown && shown->isVisible() ? shown : nullptr;
}

QMenu* SourcePicker::shownMenu() const
{
    return qobject_cast<QMenu*>(menu_.data());
}

bool SourcePicker::isSourceKey(const QString& key)
{
    return spk::sourceKeys().contains(key);
}

// Connects the picker to the canvas, the desk and the questions. Most entries of asks are
// overwritten here, so a replacement for one of those has to be set after this call. The stored
// functions hold guarded pointers and turn into empty answers or no action once the picker or the
// screen is gone.
void SourcePicker::install()
{
    QPointer<SourcePicker> self(this);
    QPointer<LiveStudio> screen(screen_);
    // An empty list counts as "not chosen yet", so with every tool unpinned the defaults return
    // the next time this runs on that state.
    if (screen_->state().desk.pinnedTools.isEmpty())
        screen_->state().desk.pinnedTools = defaultPinned();
    // A tool dropped on the canvas runs here, into the box the drop chose or a new one.
    screen_->pcLayout().runTool = [self](const QString& key, std::optional<int> into) {
        if (self)
            spk::firePickerTask(self->runTool(key, into));
    };
    screen_->pcLayout().overlayTool = [self] {
        if (self)
            self->overlayTool();
    };
    DeskHooks& desk = screen_->hooks().desk;
    auto previousSlot = desk.fillSlot;
    // Answers for the tool rail's slot and passes every other name to the filler that was there
    // before; without one the slot gets null.
    desk.fillSlot = [screen, previousSlot](const QString& slot, QWidget* parent) -> QWidget* {
        if (screen && slot == QLatin1String("pcPresetTools"))
            return new ToolRail(*screen, parent);
        return previousSlot ? previousSlot(slot, parent) : nullptr;
    };
    // Every road into a box asks with the one address dialog, which also rewrites video
    // links into their player pages.
    asks.browserUrl = [screen](std::optional<QString> initial) -> QCoro::Task<std::optional<QString>> {
        WebPages* pages = screen ? WebPages::of(screen) : nullptr;
        // A missing part gives the same empty answer as a cancelled dialog, so callers have one
        // case to handle.
        if (!pages)
            co_return std::nullopt;
        auto asking = pages->askBrowserUrl(std::move(initial));
        co_return co_await asking;
    };
    asks.networkSource = [screen]() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
        if (!screen)
            co_return std::nullopt;
        LiveDialog::PromptOptions options;
        options.hint = QStringLiteral("rtsp://192.168.1.20:554/stream");
        auto asking = LiveDialog::prompt(screen, tr("Network camera address"), QString(), options);
        const std::optional<QString> address = co_await asking;
        if (!address || address->trimmed().isEmpty())
            co_return std::nullopt;
        // The first half is the name and stays empty here, since the dialog asks for an address
        // alone; fillByKind() puts the halves into netName and the source's path.
        co_return std::make_pair(QString(), address->trimmed());
    };
    // A new capture source gets its settings from its dialog; "Cancel" adds nothing.
    asks.screenSource = [screen](bool window) -> QCoro::Task<std::optional<LiveSource>> {
        if (!screen)
            co_return std::nullopt;
        auto asking = showScreenCaptureProperties(screen, screenCaptureDefaults(window));
        const std::optional<nlohmann::ordered_json> chosen = co_await asking;
        if (!chosen)
            co_return std::nullopt;
        LiveSource source(LiveSourceType::screen);
        source.screen = spk::plainJson(*chosen);
        co_return source;
    };
    // Unlike the questions around it, this one is kept if it was set before install() ran.
    if (!asks.deckLinkSource)
        asks.deckLinkSource = [screen]() -> QCoro::Task<std::optional<LiveSource>> {
            if (!screen)
                co_return std::nullopt;
            auto asking = showDeckLinkProperties(screen, deckLinkDefaults());
            const std::optional<nlohmann::ordered_json> chosen = co_await asking;
            if (!chosen)
                co_return std::nullopt;
            LiveSource source(LiveSourceType::decklink);
            source.deckLink = spk::plainJson(*chosen);
            co_return source;
        };
    asks.playlist = [screen]() -> QCoro::Task<std::optional<LiveSource>> {
        auto picking = spk::pickVideos(screen, true);
        const std::optional<std::vector<VideoFileItem>> items = co_await picking;
        if (!items || items->empty())
            co_return std::nullopt;
        QStringList clips;
        for (const VideoFileItem& item : *items)
            clips << item.path;
        // The same file picked twice plays once.
        LiveSource playlist(LiveSourceType::video, clips.first());
        playlist.addClips(clips);
        co_return playlist;
    };
    asks.videoOnly = [screen]() -> QCoro::Task<std::optional<QString>> {
        auto picking = spk::pickVideos(screen, false);
        const std::optional<std::vector<VideoFileItem>> items = co_await picking;
        if (!items || items->empty())
            co_return std::nullopt;
        co_return items->front().path;
    };
    asks.image = [screen]() -> QCoro::Task<std::optional<QString>> {
        auto picking = SceneMediaPick::pickMedia(screen, false);
        const std::optional<VideoFileItem> item = co_await picking;
        if (!item)
            co_return std::nullopt;
        co_return item->path;
    };
    // The desk gets the box index and gives no source back, so for a preset video fillByKind() has
    // nothing to put into the box after the wait.
    asks.presetVideoFor = [screen](int box) -> QCoro::Task<void> {
        LiveAudioDesk* desk = screen ? LiveAudioDesk::of(screen) : nullptr;
        if (!desk)
            co_return;
        auto picking = desk->pickPresetVideoFor(box);
        co_await picking;
    };
    asks.openSticker = [screen] {
        if (screen && screen->deskFrame())
            screen->deskFrame()->zqOpenTool(StudioInspector::sticker);
    };
    asks.electionTables = [screen] {
        if (screen)
            source_picker_parts::firePickerTask(screen->pcLayout().tables().electionTables());
    };
    asks.addShape = [screen] {
        if (screen && screen->hooks().desk.addShape)
            screen->hooks().desk.addShape();
    };
    asks.addText = [screen]() -> QCoro::Task<void> {
        LiveTextBoxes* texts = screen ? LiveTextBoxes::of(screen) : nullptr;
        if (!texts)
            co_return;
        auto adding = texts->addLiveText();
        co_await adding;
    };
    // The Audio group: a preset key goes through the desk (an empty file slot asks for
    // its file first), a scene sound through the scene's "Pick audio" sheet.
    asks.addAudioKey = [screen](const QString& sceneId, const QString& key) {
        if (LiveAudioDesk* desk = screen ? LiveAudioDesk::of(screen) : nullptr)
            desk->pcAddAudioKey(sceneId, key);
    };
    asks.addOwnAudio = [screen](const QString& sceneId) {
        if (screen)
            SceneAudio(*screen).addOwnAudio(sceneId, screen);
    };
    // Without the hook every preset counts as not filled, and audioTiles() then shows its "not
    // set" hints.
    asks.presetSet = [screen](const QString& key) {
        return screen && screen->hooks().scenes.presetSlotFilled && screen->hooks().scenes.presetSlotFilled(key);
    };
    // The frame overlay's own selection: it also closes a graphic's panel in Properties,
    // so the frame's section shows.
    asks.selectFrame = [screen] {
        if (screen)
            screen->pcLayout().overlay().selectFrame();
    };
    asks.pickFrame = [screen]() -> QCoro::Task<void> {
        if (!screen)
            co_return;
        auto picking = screen->pcLayout().overlay().pickFrame();
        co_await picking;
    };
}

// ---- The sections ----

PickerTile SourcePicker::fixedTile(const QString& key, const QString& label, ZqIcon::Glyph icon, bool enabled,
                                   bool needsBox, std::function<QCoro::Task<void>(int box)> action) const
{
    PickerTile tile;
    tile.key = key;
    tile.label = label;
    tile.icon = icon;
    tile.enabled = enabled;
    tile.needsBox = needsBox;
    // The hint names the video limit, so a caller should pass false for that reason alone; other
    // reasons need a hint of their own.
    if (!enabled)
        tile.hint = tr("Max %1").arg(kMaxLiveVideosPerScene);
    tile.action = std::move(action);
    return tile;
}

// One tile for each guest who is not yet in the edited scene. A guest is matched by slot, and a
// chosen tile puts a source of the guest kind with that slot into the box.
std::vector<PickerTile> SourcePicker::guestTiles()
{
    const LiveScene* scene = screen_->state().editScene();
    const VideoCallService& calls = VideoCallService::instance();
    QSet<QString> placed;
    if (scene)
        for (const std::optional<LiveSource>& box : scene->windows) {
            if (!box || box->type != LiveSourceType::guest)
                continue;
            const QString path = box->path.value_or(QString());
            const VcGuest* g = calls.findGuest(path);
            // A box's path is turned into the guest's slot where the service knows it, because the
            // loop below compares slots. An unknown path is kept as it stands.
            placed.insert(g ? g->slot : path);
        }
    std::vector<PickerTile> tiles;
    QPointer<SourcePicker> self(this);
    for (const VcGuest& g : calls.guests) {
        if (placed.contains(g.slot))
            continue;
        PickerTile tile;
        // A guest with a name shows it, with the label as the hint; without one the label moves up
        // and the hint says "Empty".
        tile.label = g.name.isEmpty() ? g.label : g.name;
        tile.hint = g.name.isEmpty() ? tr("Empty") : g.label;
        tile.icon = ZqIcon::Glyph::person;
        // The slot is copied since the guest belongs to the call service's list, which may change
        // before the tile is chosen.
        const QString slot = g.slot;
        tile.action = [self, slot](int box) -> QCoro::Task<void> {
            if (!self)
                co_return;
            LiveSource source(LiveSourceType::guest, slot);
            // A guest comes in with sound on, as do network cameras and web pages in fillByKind().
            source.audioOn = true;
            if (BoxSources* boxes = BoxSources::of(self->screen_))
                boxes->setWindowSource(box, std::move(source));
        };
        tiles.push_back(std::move(tile));
    }
    // With no guests, or all of them already placed, one disabled tile takes their place. It also
    // keeps the section from being empty, which would make sections() drop it.
    if (tiles.empty()) {
        PickerTile none;
        none.label = tr("Guest");
        none.hint = tr("No guest");
        none.icon = ZqIcon::Glyph::person;
        none.enabled = false;
        none.action = spk::nothingToRun;
        tiles.push_back(std::move(none));
    }
    return tiles;
}

std::vector<PickerTile> SourcePicker::audioTiles()
{
    LiveStudioState& s = screen_->state();
    // The draft comes first so that "In this scene" reflects changes still being edited; the
    // edited scene stands in when there is no draft. With neither there are no tiles, and the
    // section disappears.
    const LiveScene* scene = screen_->pcLayout().draft();
    if (!scene)
        scene = s.editScene();
    std::vector<PickerTile> tiles;
    if (!scene)
        return tiles;
    QPointer<SourcePicker> self(this);
    // The id is kept by the actions, so the sound is added to the scene these tiles were made for
    // and not to whichever is edited when the tile runs.
    const QString sceneId = scene->id;
    PickerTile file;
    file.label = tr("Audio file");
    file.icon = ZqIcon::Glyph::folder;
    file.needsBox = false;
    file.action = [self, sceneId](int) -> QCoro::Task<void> {
        if (self && self->asks.addOwnAudio)
            self->asks.addOwnAudio(sceneId);
        co_return;
    };
    tiles.push_back(std::move(file));
    for (const char* raw : {"mic1", "mic2", "mic3", "mic4", "audio1", "audio2", "audio3", "calls"}) {
        const QString key = QString::fromLatin1(raw);
        const bool mic = key.startsWith(QLatin1String("mic"));
        PickerTile tile;
        // For "mic2", mid(3) leaves "2", and the tile reads "Mic 2".
        tile.label = mic ? tr("Mic %1").arg(key.mid(3))
                         : (key == QLatin1String("calls") ? tr("Video call audio") : LiveAudioDesk::presetTitle(key));
        tile.icon = key == QLatin1String("calls") ? ZqIcon::Glyph::group : (mic ? ZqIcon::Glyph::mic : ZqIcon::Glyph::note);
        tile.needsBox = false;
        // The first microphone and the call audio count as set without asking; the other keys
        // depend on presetSet, and without that question they count as not set.
        const bool set = key == QLatin1String("mic1") || key == QLatin1String("calls") || (asks.presetSet && asks.presetSet(key));
        // The order of the tests matters. A sound already in the scene is closed whatever its
        // preset says. A microphone that is not set up is closed as well, but an unset file slot
        // stays open, because choosing it leads to picking the file.
        if (LivePresetSet::sceneHasAudio(*scene, key)) {
            tile.enabled = false;
            tile.hint = tr("In this scene");
        } else if (!set && mic) {
            tile.enabled = false;
            tile.hint = tr("Set up in Presets");
        } else if (!set) {
            tile.hint = tr("Pick a file");
        }
        tile.action = [self, sceneId, key](int) -> QCoro::Task<void> {
            if (self && self->asks.addAudioKey)
                self->asks.addAudioKey(sceneId, key);
            co_return;
        };
        tiles.push_back(std::move(tile));
    }
    return tiles;
}

// Builds all sections from the present state and filters them at the end. Tiles carry coroutines
// that read the scene again when they run, but hints, enabled flags and videosFull stay as they
// were when the list was made.
std::vector<PickerSection> SourcePicker::sections(int box, bool videosFull, const QString& filter)
{
    using Glyph = ZqIcon::Glyph;
    QPointer<SourcePicker> self(this);
    LiveStudioState& s = screen_->state();
    // Makes a tile action for one source kind. The edited scene is looked up when the tile runs,
    // and its id then goes along so that an answer given after a scene change is not put into the
    // wrong scene.
    const auto kindAction = [self, videosFull](const QString& kind) {
        return [self, kind, videosFull](int into) -> QCoro::Task<void> {
            const LiveScene* scene = self ? self->screen_->state().editScene() : nullptr;
            if (!scene)
                co_return;
            auto filling = self->fillByKind(kind, into, videosFull, scene->id);
            co_await filling;
        };
    };
    const auto graphic = [self](const QString& key) {
        return [self, key](int) -> QCoro::Task<void> {
            if (self)
                self->graphicAction(key);
            co_return;
        };
    };
    // Takes a pointer to the member and not the function itself, so the question is looked up when
    // the tile is chosen and a later replacement in asks is used.
    const auto step = [self](std::function<void()> SourcePicker::Asks::*ask) {
        return [self, ask](int) -> QCoro::Task<void> {
            if (self && self->asks.*ask)
                (self->asks.*ask)();
            co_return;
        };
    };
    const LiveScene* stage = s.stageScene();
    LiveSceneGraphics graphics(*screen_);
    const auto graphicTile = [&](const QString& key, Glyph icon) {
        PickerTile tile = fixedTile(key, LiveSceneGraphics::graphicName(key), icon, true, false, graphic(key));
        // The hint does not close the tile: for a graphic that is already there, graphicAction()
        // opens it instead of adding it.
        if (stage && graphics.graphicIn(*stage, key))
            tile.hint = tr("In this scene");
        return tile;
    };
    const bool full = videosFull;
    std::vector<PickerSection> out;
    // Nothing in this section fills a box, so every tile passes false for needsBox and choose()
    // makes no new one for it.
    out.push_back({tr("Graphics"), Glyph::layers,
                   {graphicTile(QStringLiteral("logo"), Glyph::image), graphicTile(QStringLiteral("clock"), Glyph::sort),
                    graphicTile(QStringLiteral("scroll0"), Glyph::text), graphicTile(QStringLiteral("scroll1"), Glyph::text),
                    graphicTile(QStringLiteral("ads"), Glyph::send),
                    fixedTile(QStringLiteral("sticker"), tr("Sticker"), Glyph::addImage, true, false,
                              step(&Asks::openSticker)),
                    fixedTile(QStringLiteral("shape"), tr("Shape"), Glyph::palette, true, false, step(&Asks::addShape))}});
    // The empty key keeps this tile out of pinning, as pinMenu() ignores it. Running through
    // runTool() gives it the same lock check and selection reset as the rail's text tool.
    out.push_back({tr("Text"), Glyph::text,
                   {fixedTile(QString(), tr("Text"), Glyph::text, true, false, [self](int) -> QCoro::Task<void> {
                       if (!self)
                           co_return;
                       auto running = self->runTool(QStringLiteral("text"));
                       co_await running;
                   })}});
    // Of these four the network camera alone counts against the video limit here; the others stay
    // open in a full scene.
    out.push_back({tr("Cameras & devices"), Glyph::camera,
                   {fixedTile(QStringLiteral("camera"), tr("Camera"), Glyph::camera, true, true, kindAction("camera")),
                    fixedTile(QStringLiteral("network"), tr("Network camera"), Glyph::send, !full, true, kindAction("network")),
                    fixedTile(QStringLiteral("ipcam"), tr("IP camera"), Glyph::camera, true, true, kindAction("ipcam")),
                    fixedTile(QStringLiteral("capture"), tr("Capture card"), Glyph::inbox, true, true, kindAction("capture"))}});
    out.push_back({tr("Screen & web"), Glyph::layers,
                   {fixedTile(QStringLiteral("screen"), tr("Entire screen"), Glyph::layers, true, true, kindAction("screen")),
                    fixedTile(QStringLiteral("window"), tr("App window"), Glyph::copy, true, true, kindAction("window")),
                    fixedTile(QStringLiteral("web"), tr("Web page"), Glyph::send, true, true, kindAction("web")),
                    fixedTile(QStringLiteral("studio"), tr("3D studio"), Glyph::place, true, true, kindAction("studio"))}});
    // At the limit the playlist, the video and the preset video are closed while the image stays
    // open. The dynamic source stays open as well, and fillByKind() passes it videosFull to deal
    // with the limit itself.
    out.push_back({tr("Media"), Glyph::play,
                   {fixedTile(QStringLiteral("media"), tr("Playlist"), Glyph::listNumbered, !full, true, kindAction("media")),
                    fixedTile(QStringLiteral("video"), tr("Video"), Glyph::play, !full, true, kindAction("video")),
                    fixedTile(QStringLiteral("preset"), tr("Preset video"), Glyph::inbox, !full, true, kindAction("preset")),
                    fixedTile(QStringLiteral("image"), tr("Image"), Glyph::image, true, true, kindAction("image")),
                    fixedTile(QStringLiteral("dynamic"), tr("Dynamic source"), Glyph::settings, true, true,
                              kindAction("dynamic"))}});
    out.push_back({tr("Data"), Glyph::listNumbered,
                   {fixedTile(QStringLiteral("election"), tr("Election table"), Glyph::listNumbered, true, false,
                              [self](int) -> QCoro::Task<void> {
                                  if (!self)
                                      co_return;
                                  // A table needs no box, so one still waiting to be filled is
                                  // given up before the table question opens.
                                  self->screen_->pcLayout().dropPendingBox();
                                  if (self->asks.electionTables)
                                      self->asks.electionTables();
                              })}});
    out.push_back({tr("Guests"), Glyph::person, guestTiles()});
    out.push_back({tr("Audio"), Glyph::mic, audioTiles()});
    Q_UNUSED(box);
    std::vector<PickerSection> kept;
    // Sections without tiles are left out here, which happens to Audio when there is no scene at
    // all.
    for (PickerSection& section : out)
        if (!section.tiles.empty() && spk::keptByFilter(filter, section.title))
            kept.push_back(std::move(section));
    return kept;
}

// ---- The dialog ----

void SourcePicker::open(int box, bool videosFull, const QString& filter)
{
    // The dialog is modal: a second opening while it shows does nothing.
    if (QWidget* shown = dialog(); shown && shown->isVisible())
        return;
    QPointer<SourcePicker> self(this);
    // The tiles are worked out once, at opening; the dialog does not follow changes to the scene
    // while it shows. A box of -1 means that none was chosen yet, and choose() then makes one if
    // the tile needs it.
    auto* dialog = new SourcePickerDialog(sections(box, videosFull, filter), screen_);
    dialog->onChoose = [self, box](const PickerTile& tile) {
        if (self)
            self->choose(tile, box);
    };
    dialog->onPin = [self](const QString& key, const QPoint& at) {
        if (self)
            self->pinMenu(key, at);
    };
    // The pointer is stored before the dialog is shown, so dialog() can find it from the moment it
    // is visible.
    dialog_ = dialog;
    dialog->showCentred();
}

void SourcePicker::choose(const PickerTile& tile, int box)
{
    if (!tile.enabled || !tile.action)
        return;
    if (QWidget* shown = dialog()) {
        shown->close();
        // This runs inside the dialog's own callback, so the dialog may not be deleted on the
        // spot; deleteLater() waits until control is back in the event loop.
        shown->deleteLater();
    }
    QPointer<SourcePicker> self(this);
    // The action is copied because the tile is only a reference, possibly into the dialog that is
    // about to go, and the timer below runs later.
    const auto action = tile.action;
    const bool needsBox = tile.needsBox;
    // The dialog has gone before the tile's question opens.
    QTimer::singleShot(0, this, [self, action, needsBox, box] {
        if (!self)
            return;
        // A given box, or a tile that needs none, runs directly and nothing has to be tidied up
        // afterwards. The action gets -1 when there is no box.
        if (box >= 0 || !needsBox) {
            spk::firePickerTask(action(box >= 0 ? box : -1));
            return;
        }
        // No box could be made, so the tile's question is not even asked.
        const std::optional<int> fresh = self->screen_->pcLayout().newSourceBox();
        if (!fresh)
            return;
        // The values are passed as parameters and not captured: parameters are copied into the
        // coroutine's frame, while captures live in the lambda object, which is destroyed at the
        // end of this statement although the coroutine may still be waiting.
        spk::firePickerTask([](QPointer<SourcePicker> self, std::function<QCoro::Task<void>(int)> action, int into) -> QCoro::Task<void> {
            auto running = action(into);
            co_await running;
            // Called after success and cancel alike. A box that was filled in the meantime is no
            // longer pending and stays; one left empty goes.
            if (self)
                self->screen_->pcLayout().dropPendingBox();
        }(self, action, *fresh));
    });
}

// ---- Pinning ----

void SourcePicker::pinMenu(const QString& key, const QPoint& global)
{
    // Tiles without a key, such as guests and sounds, can't be pinned.
    if (key.isEmpty())
        return;
    if (QMenu* shown = shownMenu())
        shown->close();
    // Read once for both the entry's text and its effect, so the menu does what it says even if
    // the list changes while it is open.
    const bool pinned = screen_->state().desk.pinnedTools.contains(key);
    auto* menu = new QMenu(screen_);
    menu->setObjectName(QStringLiteral("livePinMenu"));
    // The menu frees itself on closing. popup() below returns at once, so code after it can't
    // count on a choice having been made.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SourcePicker> self(this);
    menu->addAction(pinned ? tr("Remove from toolbar") : tr("Pin to toolbar"), this, [self, key, pinned] {
        if (self)
            self->setPinned(key, !pinned);
    });
    menu_ = menu;
    menu->popup(global);
}

void SourcePicker::setPinned(const QString& key, bool pinned)
{
    QStringList& list = screen_->state().desk.pinnedTools;
    const qsizetype at = list.indexOf(key);
    // The key is taken out first in either case, so it can never stand in the list twice. Pinning
    // one already there moves it to the end: media, video, image becomes video, image, media.
    if (at >= 0)
        list.removeAt(at);
    if (pinned)
        list.append(key);
    // The rail is brought up to date before the preferences are written; without a desk frame
    // savePrefs() does nothing, and the change lasts only in the state.
    screen_->pcLayout().rebuild();
    savePrefs();
}

void SourcePicker::savePrefs()
{
    if (StudioDesk* desk = screen_->deskFrame())
        desk->saveStudioPrefs();
}

// ---- Adding ----

void SourcePicker::graphicAction(const QString& key)
{
    LiveSceneGraphics graphics(*screen_);
    const LiveScene* stage = screen_->state().stageScene();
    if (stage && graphics.graphicIn(*stage, key)) {
        graphics.openGraphic(key);
        return;
    }
    if (!screen_->pcLayout().draft()) {
        screen_->pcLayout().enterLayoutMode();
        return;
    }
    graphics.addGraphic(key);
}

// The gate for answers that come back after a wait. An empty source, another edited scene or an
// index that no longer exists leaves everything as it was and gives false: with three boxes, index
// 2 passes and 3 fails. Callers can therefore hand over a cancelled answer without testing it.
bool SourcePicker::putInto(const QString& sceneId, int box, std::optional<LiveSource> source)
{
    const LiveScene* scene = screen_->state().editScene();
    if (!source || !scene || scene->id != sceneId || box < 0 || box >= static_cast<int>(scene->windows.size()))
        return false;
    if (BoxSources* boxes = BoxSources::of(screen_))
        boxes->setWindowSource(box, std::move(source));
    return true;
}

// Gives the address dialog its starting text when the box already holds a web page; any other
// content, or a scene that is no longer edited, starts it empty.
std::optional<QString> SourcePicker::currentAddress(const QString& sceneId, int box) const
{
    const LiveScene* scene = screen_->state().editScene();
    if (!scene || scene->id != sceneId || box < 0 || box >= static_cast<int>(scene->windows.size()))
        return std::nullopt;
    const std::optional<LiveSource>& source = scene->windows[static_cast<std::size_t>(box)];
    if (!source || source->type != LiveSourceType::browser)
        return std::nullopt;
    return source->browserUrl;
}

// Stretches the box over the whole canvas, 0 to 1 in both directions, and sends it to the bottom
// so that it does not hide the other boxes. The checkpoint comes last, when both changes are done.
void SourcePicker::coverCanvas(int box)
{
    PcLayout& layout = screen_->pcLayout();
    PcBoxHandles::layoutSetRect(layout, box, 0.0, 0.0, 1.0, 1.0);
    layout.arrange().order(QStringLiteral("bottom"));
    layout.layoutCheckpoint();
}

// Asks what the kind needs and puts the result into the box. The strings are taken by value
// because a coroutine outlives its caller's arguments once it waits. Each branch ends the
// coroutine, so the kinds at the bottom share one path: a question that returns a finished source.
QCoro::Task<void> SourcePicker::fillByKind(QString kind, int box, bool videosFull, QString sceneId)
{
    QPointer<SourcePicker> self(this);
    if (kind == QLatin1String("camera")) {
        putInto(sceneId, box, LiveSource(LiveSourceType::camera));
        co_return;
    }
    if (kind == QLatin1String("network")) {
        if (!asks.networkSource)
            co_return;
        auto asking = asks.networkSource();
        const auto answer = co_await asking;
        // The picker is tested first, since after the wait neither asks nor screen_ may be touched
        // if it is gone.
        if (!self || !answer)
            co_return;
        LiveSource source(LiveSourceType::network, answer->second);
        source.netName = answer->first;
        source.audioOn = true;
        // A network camera starts with monitoring on, unlike the web page below, which starts with
        // sound but without monitoring.
        source.monitorOn = true;
        putInto(sceneId, box, std::move(source));
        co_return;
    }
    if (kind == QLatin1String("web")) {
        if (!asks.browserUrl)
            co_return;
        auto asking = asks.browserUrl(currentAddress(sceneId, box));
        const std::optional<QString> url = co_await asking;
        if (!self || !url || url->trimmed().isEmpty())
            co_return;
        LiveSource source(LiveSourceType::browser);
        source.browserUrl = url->trimmed();
        source.audioOn = true;
        source.monitorOn = false;
        putInto(sceneId, box, std::move(source));
        co_return;
    }
    if (kind == QLatin1String("video") || kind == QLatin1String("image")) {
        const bool video = kind == QLatin1String("video");
        // The two kinds differ in the question and the source type; both answer with one path, and
        // an empty path counts as a cancel.
        const auto& ask = video ? asks.videoOnly : asks.image;
        if (!ask)
            co_return;
        auto asking = ask();
        const std::optional<QString> path = co_await asking;
        if (!self || !path || path->isEmpty())
            co_return;
        LiveSource source(video ? LiveSourceType::video : LiveSourceType::image, *path);
        // The mark keeps a lone video from being treated as a media playlist by
        // SourcePanel::isMediaPlaylist(). For an image it stays false.
        source.single = video;
        putInto(sceneId, box, std::move(source));
        co_return;
    }
    // These questions are given the box and do the filling themselves, so putInto() is not called
    // for them.
    if (kind == QLatin1String("ipcam") || kind == QLatin1String("preset")) {
        const auto& ask = kind == QLatin1String("ipcam") ? asks.ipCamInto : asks.presetVideoFor;
        if (!ask)
            co_return;
        auto asking = ask(box);
        co_await asking;
        co_return;
    }
    if (kind == QLatin1String("dynamic")) {
        BoxSources* boxes = BoxSources::of(screen_);
        if (!boxes)
            co_return;
        auto adding = boxes->addDynamicSource(box, videosFull);
        co_await adding;
        co_return;
    }
    std::function<QCoro::Task<std::optional<LiveSource>>()> ask;
    if (kind == QLatin1String("capture"))
        ask = asks.deckLinkSource;
    else if (kind == QLatin1String("studio"))
        ask = asks.studioSource;
    else if (kind == QLatin1String("media"))
        ask = asks.playlist;
    else if ((kind == QLatin1String("screen") || kind == QLatin1String("window")) && asks.screenSource) {
        const bool window = kind == QLatin1String("window");
        // This function is called just below, before any wait, so the plain this is still good at
        // that point.
        ask = [this, window] { return asks.screenSource(window); };
    }
    // Reached with no question both for an unknown kind and for a known one whose question was
    // never set.
    if (!ask)
        co_return;
    auto asking = ask();
    std::optional<LiveSource> source = co_await asking;
    if (!self)
        co_return;
    // A cancelled question arrives as an empty source, which putInto() refuses; so only a 3D
    // studio that really went in is spread over the canvas.
    if (putInto(sceneId, box, std::move(source)) && kind == QLatin1String("studio"))
        coverCanvas(box);
}

// Adds a source outside the dialog, into the given box or a new one. The kind "any" opens the
// dialog instead, and that is the one case in which the filter is used.
QCoro::Task<void> SourcePicker::addSource(QString filter, std::optional<int> into, QString kind)
{
    QPointer<SourcePicker> self(this);
    PcLayout& layout = screen_->pcLayout();
    const LiveScene* scene = layout.draft();
    // Without a draft this call just enters layout mode; the source is not added afterwards.
    if (!scene) {
        layout.enterLayoutMode();
        co_return;
    }
    const bool full = scene->videoCount() >= kMaxLiveVideosPerScene;
    // Only the single video is turned away here. For "any" the limit is passed on, and the dialog
    // closes the tiles it concerns.
    if (kind == QLatin1String("video") && full) {
        screen_->toast(tr("This scene already has %1 videos.").arg(kMaxLiveVideosPerScene));
        co_return;
    }
    if (kind == QLatin1String("any")) {
        // A box left over from an earlier tool is given up before the dialog opens with -1, so a
        // tile that needs one gets a fresh box from choose().
        layout.dropPendingBox();
        open(-1, full, filter);
        co_return;
    }
    // A new box is made only when the caller named none; if none can be made, nothing is asked.
    const std::optional<int> box = into ? into : layout.newSourceBox();
    if (!box)
        co_return;
    const LiveScene* edited = screen_->state().editScene();
    if (!edited)
        co_return;
    auto filling = fillByKind(kind, *box, false, edited->id);
    co_await filling;
    // A box given by the caller is never pending: only a fresh one that stayed empty goes.
    if (self && !into)
        self->screen_->pcLayout().dropPendingBox();
}

// The one entrance for tools named by key. The box in into matters only for sources; text,
// graphics, stickers, shapes and tables ignore it.
QCoro::Task<void> SourcePicker::runTool(QString key, std::optional<int> into)
{
    PcLayout& layout = screen_->pcLayout();
    LiveStudioState& s = screen_->state();
    // With editing locked the tool is not run: the call enters layout mode and ends there.
    if (s.editLocked()) {
        layout.enterLayoutMode();
        co_return;
    }
    if (key == QLatin1String("text")) {
        if (!asks.addText)
            co_return;
        QPointer<SourcePicker> self(this);
        auto adding = asks.addText();
        co_await adding;
        // The picker is a child of the screen, so as long as it lives the references layout and s
        // taken above can still be used.
        if (!self)
            co_return;
        // The frame and table selections are reset only after the text question has ended, and
        // layoutChanged() follows so that the canvas learns of it.
        s.desk.frameSelected = false;
        s.desk.selectedTable = -1;
        layout.layoutChanged();
        co_return;
    }
    if (LiveSceneGraphics::listKeys().contains(key) || key == QLatin1String("ads")) {
        graphicAction(key);
        co_return;
    }
    if (key == QLatin1String("sticker") || key == QLatin1String("shape") || key == QLatin1String("election")) {
        const auto& ask = key == QLatin1String("sticker") ? asks.openSticker
                          : key == QLatin1String("shape") ? asks.addShape
                                                          : asks.electionTables;
        if (ask)
            ask();
        co_return;
    }
    // Whatever is left is taken as a source kind. A key that nobody knows does no lasting harm:
    // addSource() makes a box, fillByKind() finds no question for it, and the empty box is dropped
    // again.
    auto adding = addSource(QStringLiteral("all"), into, key);
    co_await adding;
}

// ---- The rail's frame tool ----

QCoro::Task<void> SourcePicker::overlayTool()
{
    PcLayout& layout = screen_->pcLayout();
    const LiveScene* scene = layout.draft();
    if (!scene) {
        layout.enterLayoutMode();
        co_return;
    }
    // A scene that has a frame gets it selected and no question is asked; an empty path counts as
    // having none.
    if (scene->framePath && !scene->framePath->isEmpty()) {
        if (asks.selectFrame)
            asks.selectFrame();
        co_return;
    }
    if (!asks.pickFrame)
        co_return;
    QPointer<SourcePicker> self(this);
    // The pick is often the scene's first edit, and opening its history then would
    // count as another scene: the history is taken before the ticket.
    layout.undoScope();
    // The ticket marks the draft as it is before the question, so the code after the wait can tell
    // whether it is still the one being edited.
    const PcEditTicket ticket = layout.editTicket();
    auto picking = asks.pickFrame();
    co_await picking;
    if (!self)
        co_return;
    const LiveScene* after = screen_->pcLayout().stillSameDraft(ticket);
    // Nothing is selected if the draft was changed for another meanwhile, which gives null, or if
    // the pick was cancelled and the frame path is still empty.
    if (after && after->framePath && !after->framePath->isEmpty() && asks.selectFrame)
        asks.selectFrame();
}
