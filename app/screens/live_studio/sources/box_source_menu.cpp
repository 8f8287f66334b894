/*
 * Builds the entries for one box, shows them as menu rows and puts the chosen source into its
 * scene. The entries are made from the state as it is when the menu is built, and they carry
 * copies and a guarded screen pointer because they run later. Those that need an answer start a
 * coroutine that waits for a dialog and then calls place; the ready-made sources and the emptying
 * entry call place directly. The phone page entry only opens a page. place finds the scene again
 * by its id and leaves the storing to BoxSources.
 */
#include "app/screens/live_studio/sources/box_source_menu.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/video_file_item.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/scene_media_pick.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/device_sources.h"
#include "app/screens/live_studio/sources/network_sources.h"
#include "app/screens/live_studio/sources/screen_sources.h"
#include "app/screens/live_studio/sources/source_menu_row.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/services/video_call_service.h"

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>

namespace {

QString menuTr(const char* text)
{
    return QCoreApplication::translate("BoxSourceMenu", text);
}

using Screen = QPointer<LiveStudio>;

// A QCoro task starts running when it is called, and dropping its handle does not stop it. The
// coroutine therefore goes on alone after this returns, which is why the ones below take their
// arguments by value and check the screen again after each wait.
void fireMenuTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

QCoro::Task<void> askWebPage(Screen screen, QString sceneId, int box, std::optional<QString> initial)
{
    // The guarded pointer is tested before the lookup, since the screen may have gone between the
    // click and this call.
    WebPages* pages = screen ? WebPages::of(screen) : nullptr;
    if (!pages)
        co_return;
    auto asking = pages->askBrowserUrl(initial);
    const std::optional<QString> url = co_await asking;
    // A cancelled dialog or a blank address leaves the box as it is. The screen is tested again
    // because it can close while the dialog is open.
    if (!screen || !url || url->trimmed().isEmpty())
        co_return;
    LiveSource source(LiveSourceType::browser);
    source.browserUrl = url->trimmed();
    source.audioOn = true;
    source.monitorOn = false;
    BoxSourceMenu::place(*screen, sceneId, box, std::move(source));
}

QCoro::Task<void> askNetwork(Screen screen, QString sceneId, int box, QString url, QString name)
{
    NetworkSources* network = screen ? NetworkSources::of(screen) : nullptr;
    if (!network)
        co_return;
    auto asking = network->askNetworkSource(url, name);
    const std::optional<NetworkSources::Answer> answer = co_await asking;
    // No answer means no change: the source already in the box stays.
    if (!screen || !answer)
        co_return;
    LiveSource source(LiveSourceType::network, answer->url);
    source.netName = answer->name;
    source.audioOn = true;
    source.monitorOn = true;
    BoxSourceMenu::place(*screen, sceneId, box, std::move(source));
}

// The present source goes to the dialog whatever its type is; this function does not sort out
// whether it fits.
QCoro::Task<void> askDeckLink(Screen screen, QString sceneId, int box, std::optional<LiveSource> from)
{
    DeviceSources* devices = screen ? DeviceSources::of(screen) : nullptr;
    if (!devices)
        co_return;
    auto asking = devices->newDeckLinkSource(std::move(from));
    std::optional<LiveSource> source = co_await asking;
    // The test for a source matters here: place takes an empty optional as the order to empty the
    // box, so a cancelled dialog would otherwise clear it.
    if (screen && source)
        BoxSourceMenu::place(*screen, sceneId, box, std::move(source));
}

// Serves two entries: `window` is true for an app window and false for the entire screen. As with
// askDeckLink, a missing answer must not reach place.
QCoro::Task<void> askCapture(Screen screen, QString sceneId, int box, bool window, std::optional<LiveSource> from)
{
    ScreenSources* capture = screen ? ScreenSources::of(screen) : nullptr;
    if (!capture)
        co_return;
    auto asking = capture->pcNewScreenSource(window, std::move(from));
    std::optional<LiveSource> source = co_await asking;
    if (screen && source)
        BoxSourceMenu::place(*screen, sceneId, box, std::move(source));
}

QCoro::Task<void> askFile(Screen screen, QString sceneId, int box, bool video)
{
    if (!screen)
        co_return;
    auto picking = SceneMediaPick::pickMedia(screen, video);
    const std::optional<VideoFileItem> item = co_await picking;
    // An item without a path is treated like a cancelled pick, so no source without a file gets
    // into the box.
    if (!screen || !item || item->path.isEmpty())
        co_return;
    LiveSource source(video ? LiveSourceType::video : LiveSourceType::image, item->path);
    source.single = video;
    BoxSourceMenu::place(*screen, sceneId, box, std::move(source));
}

// Places nothing itself. Only the box number is handed on, without the scene id the other entries
// carry.
QCoro::Task<void> openPhonePage(Screen screen, int box)
{
    DeviceSources* devices = screen ? DeviceSources::of(screen) : nullptr;
    if (!devices)
        co_return;
    auto opening = devices->openPhoneCameraPage(box);
    co_await opening;
}

// An empty box is of no type, so none of the source rows is marked for it.
bool isType(const std::optional<LiveSource>& source, LiveSourceType type)
{
    return source && source->type == type;
}

// A missing path compares as an empty string, so a source without a path matches only an empty
// slot id.
bool showsSlot(const std::optional<LiveSource>& source, LiveSourceType type, const QString& slot)
{
    return isType(source, type) && source->path.value_or(QString()) == slot;
}

// The box index of every other box of the scene that shows a guest, by the guest's slot
// id (or the box's own path when no guest has it); a later box wins.
QMap<QString, int> guestBoxes(const LiveScene& scene, int box)
{
    VideoCallService& calls = VideoCallService::instance();
    QMap<QString, int> out;
    for (int i = 0; i < int(scene.windows.size()); ++i) {
        const std::optional<LiveSource>& other = scene.windows[std::size_t(i)];
        // The menu's own box is left out; otherwise the guest it shows would be reported as taken
        // and its row disabled.
        if (i == box || !isType(other, LiveSourceType::guest))
            continue;
        const QString path = other->path.value_or(QString());
        const VcGuest* guest = calls.guestByInvite(path);
        // The key has to be the slot id because sourceMenuItems looks guests up by slot. With the
        // same guest in boxes 0 and 2, the second insert replaces the first and the value is 2.
        out.insert(guest ? guest->slot : path, i);
    }
    return out;
}

BoxSourceEntry item(const QString& text, const QString& icon, bool marked, std::function<void()> act)
{
    BoxSourceEntry e;
    e.text = text;
    e.icon = icon;
    e.marked = marked;
    e.act = std::move(act);
    return e;
}

BoxSourceEntry divider()
{
    BoxSourceEntry e;
    e.kind = BoxSourceEntry::Kind::divider;
    e.enabled = false;
    return e;
}

} // namespace

std::vector<BoxSourceEntry> BoxSourceMenu::sourceMenuItems(LiveStudio& screen, int sceneIndex, int box)
{
    const LiveScenes& list = screen.state().scenes();
    // A bad scene index gives an empty list, while a bad box index further down is treated like an
    // empty box.
    if (sceneIndex < 0 || sceneIndex >= int(list.scenes.size()))
        return {};
    const LiveScene& scene = list.scenes[std::size_t(sceneIndex)];
    const QString sceneId = scene.id;
    // A copy, because the entries capture it and may run after the scene has changed.
    const std::optional<LiveSource> present =
        box >= 0 && box < int(scene.windows.size()) ? scene.windows[std::size_t(box)] : std::nullopt;
    const bool videosFull = scene.videoCount(box) >= kMaxLiveVideosPerScene;
    Screen s(&screen);
    // Makes the action of an entry that needs no dialog. The source is captured by value, and an
    // empty optional makes an action that empties the box.
    const auto put = [s, sceneId, box](std::optional<LiveSource> source) {
        return [s, sceneId, box, source] {
            if (s)
                place(*s, sceneId, box, source);
        };
    };

    std::vector<BoxSourceEntry> out;
    BoxSourceEntry title;
    title.kind = BoxSourceEntry::Kind::title;
    // Boxes count from 0 in the model and from 1 on screen: box 0 reads "Box 1".
    title.text = menuTr("Box %1").arg(box + 1);
    title.enabled = false;
    out.push_back(title);
    out.push_back(divider());
    out.push_back(item(menuTr("Camera"), QStringLiteral("camera"), isType(present, LiveSourceType::camera),
                       put(LiveSource(LiveSourceType::camera))));
    const std::optional<QString> url = present ? present->browserUrl : std::nullopt;
    out.push_back(item(menuTr("Web page"), QStringLiteral("web"), isType(present, LiveSourceType::browser),
                       [s, sceneId, box, url] { fireMenuTask(askWebPage(s, sceneId, box, url)); }));
    // The path holds a file for an image and a slot for a guest, so it is offered as an address
    // only when the box already shows a network source.
    const QString netUrl = isType(present, LiveSourceType::network) ? present->path.value_or(QString()) : QString();
    const QString netName = present ? present->netName.value_or(QString()) : QString();
    out.push_back(item(menuTr("Network camera"), QStringLiteral("network"), isType(present, LiveSourceType::network),
                       [s, sceneId, box, netUrl, netName] { fireMenuTask(askNetwork(s, sceneId, box, netUrl, netName)); }));
    out.push_back(item(menuTr("Blackmagic device"), QStringLiteral("capture"), isType(present, LiveSourceType::decklink),
                       [s, sceneId, box, present] { fireMenuTask(askDeckLink(s, sceneId, box, present)); }));
    // Keeps the two capture rows apart: a window capture marks only the app window row, even when
    // its type is the screen type.
    const bool window = present && present->isWindowCapture();
    out.push_back(item(menuTr("Entire screen"), QStringLiteral("screen"), isType(present, LiveSourceType::screen) && !window,
                       [s, sceneId, box, present] { fireMenuTask(askCapture(s, sceneId, box, false, present)); }));
    out.push_back(item(menuTr("App window"), QStringLiteral("window"), window,
                       [s, sceneId, box, present] { fireMenuTask(askCapture(s, sceneId, box, true, present)); }));

    VideoCallService& calls = VideoCallService::instance();
    // One row per phone slot, whether a phone is connected or not. A slot without a name stays
    // selectable and shows its label with the empty remark.
    for (const VcGuest& slot : calls.lanSlots) {
        const QString text = slot.name.isEmpty() ? slot.label + menuTr(" (empty)") : slot.label + QStringLiteral(" · ") + slot.name;
        out.push_back(item(text, QStringLiteral("phone"), showsSlot(present, LiveSourceType::ipcam, slot.slot),
                           put(DeviceSources::ipCamSource(slot.slot))));
    }
    // Never marked, since it opens a page instead of standing for a source the box could hold.
    out.push_back(item(menuTr("IP camera (phone)"), QStringLiteral("qr"), false,
                       [s, box] { fireMenuTask(openPhonePage(s, box)); }));
    BoxSourceEntry video = item(menuTr("Video"), QStringLiteral("film"), isType(present, LiveSourceType::video),
                                [s, sceneId, box] { fireMenuTask(askFile(s, sceneId, box, true)); });
    // At the limit the row stays visible but disabled, and its note gives the number.
    video.enabled = !videosFull;
    if (videosFull)
        video.note = menuTr("Max %1").arg(kMaxLiveVideosPerScene);
    out.push_back(video);
    out.push_back(item(menuTr("Image"), QStringLiteral("image"), isType(present, LiveSourceType::image),
                       [s, sceneId, box] { fireMenuTask(askFile(s, sceneId, box, false)); }));

    const QMap<QString, int> taken = guestBoxes(scene, box);
    for (const VcGuest& guest : calls.guests) {
        LiveSource source(LiveSourceType::guest, guest.slot);
        // Has to be set before put copies the source into the action; a later change would not
        // reach the box.
        source.audioOn = true;
        BoxSourceEntry e = item(guest.name.isEmpty() ? guest.label : guest.label + QStringLiteral(" · ") + guest.name,
                                QStringLiteral("guest"), showsSlot(present, LiveSourceType::guest, guest.slot), put(source));
        // Being shown elsewhere goes before being unnamed: a guest in box index 2 reads "in box 3"
        // and is disabled. An unnamed guest shown nowhere else can still be chosen.
        if (taken.contains(guest.slot)) {
            e.note = menuTr("in box %1").arg(taken.value(guest.slot) + 1);
            e.enabled = false;
        } else if (guest.name.isEmpty()) {
            e.note = menuTr("empty");
        }
        out.push_back(e);
    }
    out.push_back(divider());
    // An empty box marks this row and disables it at once, as there is nothing left to clear.
    BoxSourceEntry empty = item(menuTr("Empty"), QStringLiteral("block"), !present, put(std::nullopt));
    empty.enabled = present.has_value();
    out.push_back(empty);
    return out;
}

QMenu* BoxSourceMenu::menu(LiveStudio& screen, int sceneIndex, int box, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("boxSourceMenu"));
    // Closing the menu also ends its life, so the rows reach it through the guarded pointer below.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The rows draw in the desk's colours, so the menu lays the desk's ground under them
    // rather than the application's own menu look.
    const ZqColors& c = DeskKit::colors(parent);
    menu->setStyleSheet(QStringLiteral("QMenu{background:%1;border:1px solid %2;padding:4px 0;}")
                            .arg(DeskKit::css(c.panel), DeskKit::css(c.border)));
    QPointer<QMenu> guard(menu);
    // The temporary list lives until the loop ends, so each action can be moved out of its entry.
    for (BoxSourceEntry& entry : sourceMenuItems(screen, sceneIndex, box)) {
        auto kind = entry.kind == BoxSourceEntry::Kind::title     ? SourceMenuRow::Kind::title
                    : entry.kind == BoxSourceEntry::Kind::divider ? SourceMenuRow::Kind::divider
                                                                  : SourceMenuRow::Kind::item;
        auto* row = new SourceMenuRow(kind, entry.text, entry.note, entry.icon, entry.marked, entry.enabled, menu);
        auto act = std::move(entry.act);
        row->onChoose = [guard, act] {
            // The menu closes before the entry runs (a dialog may follow).
            if (guard)
                guard->close();
            // The zero timer runs the action from the event loop, after the click has been
            // handled. It holds its own copy of the action, which therefore survives the deletion
            // of the menu and its rows.
            if (act)
                QTimer::singleShot(0, act);
        };
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(row);
        // Titles and dividers lose their action altogether. A disabled source entry is handled by
        // its row, which was given the enabled flag above.
        action->setEnabled(kind == SourceMenuRow::Kind::item);
        menu->addAction(action);
    }
    return menu;
}

// The stored id can outlast its scene, so the view counts as open only while the id is still found
// in the list.
bool BoxSourceMenu::sourcesOpen(const LiveStudioState& state)
{
    return state.sourcesSceneId && state.sceneIndex(*state.sourcesSceneId) >= 0;
}

void BoxSourceMenu::closeSources(LiveStudio& screen)
{
    screen.state().sourcesSceneId.reset();
    screen.pcLayout().rebuild();
}

void BoxSourceMenu::place(LiveStudio& screen, const QString& sceneId, int box, std::optional<LiveSource> source)
{
    // The id is turned into an index only now, because an index kept from the time the menu was
    // built may point elsewhere: deleting scene 0 moves scene 2 to index 1. The box number is
    // checked by setSceneWindowSource.
    const int index = screen.state().sceneIndex(sceneId);
    if (index < 0)
        return;
    if (BoxSources* boxes = BoxSources::of(&screen))
        boxes->setSceneWindowSource(index, box, std::move(source));
}
