/*
 * Turns phones and capture cards into box sources through two replaceable sets of functions, the
 * phone server's and the settings dialog's, filled with the real ones at construction and wired to
 * the picker and the desk by install(). Much of the work waits in coroutines while a page or
 * dialog is open. Across such a wait the code keeps the scene id and box index, not pointers, and
 * afterwards checks that this object still exists and looks the scene or box up again. Changes to
 * a box end in a layout rebuild, a save and a push of the active scene.
 */
#include "app/screens/live_studio/sources/device_sources.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/phone/live_ip_camera_screen.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/dialog_maps.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/ip_camera_server.h"
#include "app/services/video_call_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/live_decklink_properties_dialog.h"
#include "app/widgets/navigator.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <set>

namespace {
namespace device_sources_parts {

// Adapts the process-wide server to the function set the class works with. Slots and phones are
// copied into plain structs, so callers can hold the lists across a wait while the server's own
// lists change.
DeviceSources::PhoneServer processPhoneServer()
{
    DeviceSources::PhoneServer server;
    server.start = []() -> QCoro::Task<bool> {
        auto starting = IpCameraServer::instance().start();
        co_return co_await starting;
    };
    server.running = [] { return IpCameraServer::instance().running(); };
    server.cameraSlots = [] {
        std::vector<DeviceSources::PhoneSlot> out;
        for (const auto& camera : IpCameraServer::instance().cameras())
            if (camera)
                out.push_back({camera->slot, camera->name});
        return out;
    };
    server.phones = [] {
        std::vector<DeviceSources::Phone> out;
        for (const IpCamPhone& phone : IpCameraServer::instance().phones())
            out.push_back({phone.slot, phone.state});
        return out;
    };
    // Without a navigator above `at` no page is shown and the task completes at once; the caller
    // then carries on as if the page had closed.
    server.openPage = [](QWidget* at) -> QCoro::Task<void> {
        Navigator* nav = Navigator::of(Navigator::pageOf(at));
        if (!nav)
            co_return;
        auto pushing = nav->pushForResult(new LiveIpCameraScreen());
        co_await pushing;
    };
    return server;
}

} // namespace device_sources_parts
} // namespace

namespace dsp = device_sources_parts;

DeviceSources::DeviceSources(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    // of() finds the part by this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("liveDeviceSources"));
    phoneServer = dsp::processPhoneServer();
    // The dialog works on ordered maps and the boxes on plain ones, so the settings are converted
    // on the way in, at each change and on the way out. An empty onChange is allowed and means
    // that nobody follows the changes.
    askDeckLink = [](QWidget* at, Json settings, std::function<void(const Json&)> onChange)
        -> QCoro::Task<std::optional<Json>> {
        auto asking = showDeckLinkProperties(at, dialog_maps::ordered(settings), [onChange](const nlohmann::ordered_json& map) {
            if (onChange)
                onChange(dialog_maps::plain(map));
        });
        const std::optional<nlohmann::ordered_json> chosen = co_await asking;
        if (!chosen)
            co_return std::nullopt;
        co_return dialog_maps::plain(*chosen);
    };
}

DeviceSources* DeviceSources::attach(LiveStudio* screen)
{
    return screen_part::attach<DeviceSources>(screen);
}

DeviceSources* DeviceSources::of(const LiveStudio* screen)
{
    return screen_part::find<DeviceSources>(screen, QStringLiteral("liveDeviceSources"));
}

void DeviceSources::install()
{
    // The functions stored below can be called after this object is gone, so they hold a guarded
    // pointer and do nothing, or answer none, once it is null.
    QPointer<DeviceSources> self(this);
    if (SourcePicker* picker = SourcePicker::of(screen_)) {
        picker->asks.deckLinkSource = [self]() -> QCoro::Task<std::optional<LiveSource>> {
            if (!self)
                co_return std::nullopt;
            auto asking = self->newDeckLinkSource();
            co_return co_await asking;
        };
        picker->asks.ipCamInto = [self](int box) -> QCoro::Task<void> {
            if (!self)
                co_return;
            auto filling = self->pcIpCamInto(box);
            co_await filling;
        };
    }
    screen_->hooks().desk.openPhoneCameraPage = [self] {
        if (self)
            runLogged(self->openPhoneCameraPage(), "device-sources");
    };
    // The head bar's "IP Camera" shows on while a phone is connected on one of its slots;
    // the call's changes rebuild the desk.
    screen_->hooks().desk.phoneCameraConnected = [] {
        const auto& phones = VideoCallService::instance().lanSlots;
        return std::any_of(phones.begin(), phones.end(), [](const VcGuest& phone) { return phone.isOn(); });
    };
}

LiveSource DeviceSources::ipCamSource(const QString& slotId)
{
    LiveSource source(LiveSourceType::ipcam, slotId);
    source.audioOn = true;
    return source;
}

QString DeviceSources::slotDisplayName(const QString& slotId) const
{
    // The number is what follows the two-letter prefix: "ip12" gives "12". An id shorter than
    // three characters has no number part, and the text then ends after the prefix words.
    QString text = QStringLiteral("IP camera ") + (slotId.size() >= 3 ? slotId.mid(2) : QString());
    if (phoneServer.cameraSlots)
        for (const PhoneSlot& slot : phoneServer.cameraSlots())
            if (slot.id == slotId) {
                text += QStringLiteral(" · ") + slot.name;
                break;
            }
    return text;
}

// Finds a box again from its scene id and index; null for an unknown scene, an index out of range,
// an empty box or a box of another type. The pointer leads into the scene's own window list, so it
// must not be kept over a co_await, during which that list can change.
LiveSource* DeviceSources::boxOf(const QString& sceneId, int window, LiveSourceType type) const
{
    LiveScene* scene = screen_->state().sceneById(sceneId);
    if (!scene || window < 0 || window >= static_cast<int>(scene->windows.size()))
        return nullptr;
    auto& box = scene->windows[static_cast<std::size_t>(window)];
    return box && box->type == type ? &*box : nullptr;
}

QCoro::Task<void> DeviceSources::openPhoneCameraPage(std::optional<int> window)
{
    // The scene id is taken before the first wait, because `window` means a box of the scene being
    // edited now.
    QPointer<DeviceSources> self(this);
    const LiveScene* edited = screen_->state().editScene();
    const QString sceneId = edited ? edited->id : QString();
    auto starting = phoneServer.start();
    co_await starting;
    if (!self)
        co_return;
    auto showing = phoneServer.openPage(screen_);
    co_await showing;
    if (!self || !window)
        co_return;
    // If another scene is being edited by the time the page closes, the same index would name a
    // different box, so nothing is set.
    const LiveScene* now = screen_->state().editScene();
    if (!now || now->id != sceneId)
        co_return;
    // A phone that is still joining counts here, since only "failed" is passed over; pcIpCamInto()
    // is stricter and takes "connected" phones only. With no usable phone the box stays as it was.
    for (const Phone& phone : phoneServer.phones())
        if (phone.state != QLatin1String("failed")) {
            if (BoxSources* boxes = BoxSources::of(screen_))
                boxes->setWindowSource(*window, ipCamSource(phone.slot));
            co_return;
        }
}

QCoro::Task<void> DeviceSources::pcIpCamInto(int window)
{
    QPointer<DeviceSources> self(this);
    const LiveStudioState& s = screen_->state();
    const LiveScene* edited = s.editScene();
    if (!edited)
        co_return;
    const QString sceneId = edited->id;
    // Slots in use are gathered from the stage scene, which need not be the scene whose box is
    // being filled.
    std::set<QString> shown;
    if (const LiveScene* stage = s.stageScene())
        for (const auto& box : stage->windows)
            if (box && box->type == LiveSourceType::ipcam)
                shown.insert(box->path.value_or(QString()));
    std::optional<QString> chosen;
    for (const Phone& phone : phoneServer.phones())
        if (phone.state == QLatin1String("connected") && !shown.count(phone.slot)) {
            chosen = phone.slot;
            break;
        }
    // No connected phone is free, so a slot is picked for one that may join later. The server is
    // started first if needed, because the slot list is read right after.
    if (!chosen) {
        if (!phoneServer.running()) {
            auto starting = phoneServer.start();
            co_await starting;
            if (!self)
                co_return;
        }
        const std::vector<PhoneSlot> known = phoneServer.cameraSlots();
        if (known.empty()) {
            // With no slots to offer, the page is opened for this box and sets the source itself
            // when it closes, so nothing is left to do here.
            auto opening = openPhoneCameraPage(window);
            co_await opening;
            co_return;
        }
        // The first slot is the fallback when each one is already shown. With ip1 and ip2 known
        // and ip1 on the stage, the loop picks ip2; with both on the stage, ip1 stays chosen and
        // appears twice.
        chosen = known.front().id;
        for (const PhoneSlot& slot : known)
            if (!shown.count(slot.id)) {
                chosen = slot.id;
                break;
            }
    }
    const LiveScene* now = screen_->state().editScene();
    if (!now || now->id != sceneId)
        co_return;
    if (BoxSources* boxes = BoxSources::of(screen_))
        boxes->setWindowSource(window, ipCamSource(*chosen));
}

// Changes the slot in place, so the box's other settings stay. It does nothing when the box is not
// a phone box or already has this slot, which spares a rebuild and a save.
void DeviceSources::choosePhoneSlot(int window, const QString& slotId)
{
    const LiveScene* edited = screen_->state().editScene();
    LiveSource* box = edited ? boxOf(edited->id, window, LiveSourceType::ipcam) : nullptr;
    if (!box || box->path == slotId)
        return;
    // The clip list is the path's stored twin; a stale slot there would come back on reload.
    box->clips = QStringList{slotId};
    box->path = slotId;
    screen_->pcLayout().rebuild();
    screen_->saveScenes();
    runLogged(screen_->pushActiveScene(), "device-sources");
}

QCoro::Task<std::optional<LiveSource>> DeviceSources::newDeckLinkSource(std::optional<LiveSource> from)
{
    QPointer<DeviceSources> self(this);
    // The dialog starts from the given source only if that is a capture card with a non-empty
    // settings map; otherwise it starts from the defaults. No change callback is passed, as there
    // is no box yet to follow the dialog.
    Json start = from && from->type == LiveSourceType::decklink && from->deckLink.is_object() && !from->deckLink.empty()
                     ? from->deckLink
                     : dialog_maps::plain(deckLinkDefaults());
    auto asking = askDeckLink(screen_, start, {});
    const std::optional<Json> chosen = co_await asking;
    if (!self || !chosen)
        co_return std::nullopt;
    LiveSource source(LiveSourceType::decklink);
    source.deckLink = *chosen;
    source.audioOn = true;
    source.monitorOn = false;
    co_return source;
}

// Edits in two stages: while the dialog is open its changes go into the box, and to the program
// too if `program` is set, but they are not saved; the layout rebuild and the save come once,
// after it closes.
QCoro::Task<void> DeviceSources::editDeckLink(int window, bool program)
{
    QPointer<DeviceSources> self(this);
    const LiveScene* edited = screen_->state().editScene();
    const QString sceneId = edited ? edited->id : QString();
    LiveSource* box = boxOf(sceneId, window, LiveSourceType::decklink);
    if (!box)
        co_return;
    // `kept` is what a cancel restores and `start` is what the dialog shows. They differ for a box
    // without settings, which shows the defaults but goes back to an empty map.
    const Json kept = box->deckLink.is_object() ? box->deckLink : Json::object();
    const Json start = kept.empty() ? dialog_maps::plain(deckLinkDefaults()) : kept;
    auto onChange = [self, sceneId, window, program](const Json& map) {
        // The box is looked up at each change, by scene id, so the right one is updated even when
        // another scene is being edited meanwhile, and a removed box is skipped.
        LiveSource* live = self ? self->boxOf(sceneId, window, LiveSourceType::decklink) : nullptr;
        if (!live)
            return;
        live->deckLink = map;
        if (program)
            runLogged(self->screen_->pushActiveScene(), "device-sources");
    };
    auto asking = askDeckLink(screen_, start, onChange);
    const std::optional<Json> chosen = co_await asking;
    if (!self)
        co_return;
    box = boxOf(sceneId, window, LiveSourceType::decklink);
    if (!box)
        co_return;
    // A cancelled dialog puts back what the box had, an empty map too.
    box->deckLink = chosen ? *chosen : kept;
    screen_->pcLayout().rebuild();
    screen_->saveScenes();
    // Pushed after a cancel as well, so that changes already sent to the program during the dialog
    // are replaced by the restored settings.
    auto pushing = screen_->pushActiveScene();
    co_await pushing;
}
