/*
 * Builds the desk's controls for boxes fed by cameras, phones, capture devices, network streams,
 * screens and studios. kindSections picks the sections by source type, and kindKey packs the state
 * behind several of them into a string that changes when that state does. The widgets hold a
 * guarded screen pointer and look up the responsible part, such as PcCameras or DeviceSources,
 * again at each tap. Choosing a camera opens a sheet and waits, so the part is looked up once more
 * after the sheet closes.
 */
#include "app/screens/live_studio/sources/device_panels.h"
#include "app/screens/live_studio/sources/chroma_panel.h"
#include "app/screens/live_studio/sources/source_link_button.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/device_sources.h"
#include "app/screens/live_studio/sources/network_sources.h"
#include "app/screens/live_studio/sources/pc_cameras.h"
#include "app/screens/live_studio/sources/screen_sources.h"
#include "app/screens/live_studio/sources/studio3d_sources.h"
#include "app/services/live/live_studio_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_action_grid.h"
#include "app/widgets/desk/zq_action_tile.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <QFileInfo>

#include <cmath>

namespace {
namespace device_panels_parts {

QLabel* iconLabel(ZqIcon::Glyph glyph, std::uint32_t argb, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(ZqIcon(glyph).toIcon(16, ZqText::color(argb)).pixmap(16, 16));
    return l;
}

// A label that can't widen the panel: its width hint is ignored, one line is cut with an ellipsis
// at 240 pixels, and more lines wrap up to a height limit. The tooltip holds the whole text. Plain
// text format keeps device names and error messages from being read as markup.
QLabel* textLine(const QString& text, const ZqTextStyle& style, QWidget* parent, const char* name, int lines = 1)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    // The style has to come first, because the height limit and the ellipsis below are both
    // measured with the label's font.
    style.applyTo(l);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setWordWrap(lines > 1);
    // Two lines with a line spacing of 16 may take 16 * 2 + 2 = 34 pixels.
    if (lines > 1)
        l->setMaximumHeight(l->fontMetrics().lineSpacing() * lines + 2);
    l->setText(lines > 1 ? text : l->fontMetrics().elidedText(text, Qt::ElideRight, 240));
    l->setToolTip(text);
    return l;
}

QWidget* expandIcon(const ZqColors& c, QWidget* parent)
{
    return iconLabel(ZqIcon::Glyph::chevronDown, c.textMuted, parent);
}

// A sheet of tiles, one per choice; the chosen value or none.
QCoro::Task<std::optional<QVariant>> chooseInSheet(QWidget* at, QString title, QString note,
                                                    std::vector<std::pair<QString, QString>> choices, QString current)
{
    auto showing = ZqSheet::show(at, title, [note, choices, current](ZqSheet* sheet) -> QWidget* {
        auto* body = new QWidget(sheet);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 12);
        column->setSpacing(4);
        if (!note.isEmpty()) {
            auto* l = new QLabel(note, body);
            l->setObjectName(QStringLiteral("sheetNote"));
            l->setTextFormat(Qt::PlainText);
            ZqText::body(DeskKit::colors(sheet)).applyTo(l);
            column->addWidget(l);
        }
        for (const auto& [id, label] : choices) {
            auto* tile = new ZqTile(label, body);
            tile->setObjectName(QStringLiteral("sheetChoice"));
            // If no id equals the current one, no tile is marked.
            const bool on = id == current;
            tile->setSelected(on);
            if (on)
                tile->setTrailing(iconLabel(ZqIcon::Glyph::check, DeskKit::colors(sheet).accent, tile));
            const QString value = id;
            // Closing with the id is how the choice reaches the waiting caller. Ids travel as
            // text, so the camera chooser turns its own back into a number.
            QObject::connect(tile, &ZqTile::clicked, sheet, [sheet, value] { sheet->close(QVariant(value)); });
            column->addWidget(tile);
        }
        return body;
    });
    co_return co_await showing;
}

} // namespace device_panels_parts
} // namespace

namespace dpp = device_panels_parts;

// A whole number without a percent sign: -0.25 reads "-25", and the slider's range of -1 to 1
// reads -100 to 100.
QString DevicePanels::brightnessText(double value)
{
    return QString::number(static_cast<long long>(std::llround(value * 100)));
}

// Builds the camera choice and the picture switches, with the brightness slider only on request;
// kindSections asks for the body without it. A missing PcCameras is allowed: the camera section
// then shows the looking text and both switches start off.
QWidget* DevicePanels::pcCameraBody(bool brightness) const
{
    const ZqColors& c = DeskKit::colors(parent_);
    QPointer<LiveStudio> screen(&screen_);
    PcCameras* cams = PcCameras::of(&screen_);
    auto* box = new QWidget(parent_);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* camera = new ZqSection(QObject::tr("Camera"), box);
    camera->setObjectName(QStringLiteral("mCameraDevice"));
    auto* again = new SourceLinkButton(ZqIcon(ZqIcon::Glyph::undo), QObject::tr("Find again"), [screen] {
        if (PcCameras* p = PcCameras::of(screen))
            runLogged(p->loadPcCameras(), "device-panels");
    }, camera);
    again->setObjectName(QStringLiteral("mCameraFindAgain"));
    camera->setTrailing(again);
    // An empty list is taken as a search still going on. Once cameras arrive, kindKey changes,
    // since it contains their ids and labels.
    if (!cams || cams->cameras().empty()) {
        camera->addChild(dpp::textLine(QObject::tr("Looking for cameras…"), ZqText::body(c), camera, "mCameraLooking"));
    } else {
        const int shown = cams->shownDevice();
        QString label;
        std::vector<std::pair<QString, QString>> choices;
        for (const LiveDevice& d : cams->cameras()) {
            choices.emplace_back(QString::number(d.id), d.label);
            // If the shown device isn't in the list, the label stays empty and the tile has no
            // text.
            if (d.id == shown)
                label = d.label;
        }
        auto* tile = new ZqTile(label, camera);
        tile->setObjectName(QStringLiteral("mCameraTile"));
        tile->setIcon(ZqIcon::Glyph::camera);
        tile->setTrailing(dpp::expandIcon(c, tile));
        // The tap offers the cameras known when the tile was built, not a fresh list.
        QObject::connect(tile, &ZqTile::clicked, tile, [screen, choices, shown] {
            if (!screen)
                return;
            // The coroutine gets its values as parameters, which it copies. The tile and this
            // handler may be deleted while the sheet is open, and captured values would go with
            // them.
            runLogged([](QPointer<LiveStudio> at, std::vector<std::pair<QString, QString>> list, int current)
                          -> QCoro::Task<void> {
                auto choosing = dpp::chooseInSheet(at, QObject::tr("Camera"), {}, list, QString::number(current));
                const std::optional<QVariant> picked = co_await choosing;
                PcCameras* p = PcCameras::of(at);
                // A sheet closed without a choice gives no value or an invalid one, and the camera
                // then stays as it is.
                if (!p || !picked || !picked->isValid())
                    co_return;
                auto setting = p->chooseDevice(picked->toString().toInt());
                co_await setting;
            }(screen, choices, shown), "device-panels");
        });
        camera->addChild(tile);
    }
    column->addWidget(camera);

    auto* picture = new ZqSection(QObject::tr("Picture"), box);
    picture->setObjectName(QStringLiteral("mCameraPicture"));
    const LiveSource* source = cams ? cams->cameraSource() : nullptr;
    // Capturing by reference works here because flip is called only within this function. The
    // handler inside outlives it and so takes copies. It tells PcCameras which axis was switched,
    // not the switch's new value.
    auto flip = [&](const char* name, const QString& label, bool value, bool vertical) {
        auto* row = new ZqSwitchRow(label, value, picture);
        row->setObjectName(QString::fromLatin1(name));
        row->setIcon(ZqIcon::Glyph::undo);
        QObject::connect(row, &ZqSwitchRow::toggled, row, [screen, vertical] {
            if (PcCameras* p = PcCameras::of(screen))
                p->setCameraFlip(nullptr, vertical);
        });
        picture->addChild(row);
    };
    flip("mCameraUpsideDown", QObject::tr("Upside down"), source && source->camFlipV, true);
    flip("mCameraMirror", QObject::tr("Mirror"), source && source->camFlipH, false);
    if (brightness) {
        // Brightness is read from the studio's state rather than from the camera's source, and the
        // slider can be moved only while the preview is on.
        const double value = screen_.state().brightness;
        auto* slider = new ZqSliderRow(QObject::tr("Brightness"), value, -1, 1, picture);
        slider->setObjectName(QStringLiteral("mCameraBrightness"));
        slider->setIcon(ZqIcon::Glyph::eye);
        slider->setValueText(brightnessText(value));
        slider->setEnabled(screen_.state().previewOn);
        QObject::connect(slider, &ZqSliderRow::changed, slider, [screen, slider](double v) {
            // The readout follows the slider's own value at once, without waiting for the panel to
            // be built again.
            slider->setValueText(brightnessText(v));
            if (PcCameras* p = PcCameras::of(screen))
                p->setBrightness(v);
        });
        picture->addChild(slider);
    }
    column->addWidget(picture);
    return box;
}

QWidget* DevicePanels::cameraActions(int window) const
{
    auto* grid = new ZqActionGrid(3, parent_);
    grid->setObjectName(QStringLiteral("mCameraActions"));
    QPointer<LiveStudio> screen(&screen_);
    const LiveScene* scene = screen_.state().editScene();
    // Null when there is no edited scene, the index is outside its boxes or the slot is empty. The
    // tiles are built all the same; only the Chroma light depends on the source.
    const LiveSource* source = scene && window >= 0 && window < static_cast<int>(scene->windows.size())
                                       && scene->windows[static_cast<std::size_t>(window)]
                                   ? &*scene->windows[static_cast<std::size_t>(window)]
                                   : nullptr;
    // The tap runs only while the screen is alive, which is why the Chroma action may dereference
    // its pointer without a check of its own.
    auto tile = [&](const char* name, ZqIcon::Glyph icon, const QString& label, bool lit, std::function<void()> tap) {
        auto* t = new ZqActionTile(icon, label, grid);
        t->setObjectName(QString::fromLatin1(name));
        t->setActive(lit);
        QObject::connect(t, &QAbstractButton::clicked, t, [screen, tap] {
            if (screen)
                tap();
        });
        grid->addChild(t);
    };
    // Lit only when the key is both switched on and allowed for this source, so a key left on
    // where it isn't allowed doesn't show as active.
    tile("camChroma", ZqIcon::Glyph::palette, QObject::tr("Chroma"), source && source->chromaOn() && source->chromaAllowed(),
         [screen] { ChromaPanel::open(*screen); });
    tile("camReplace", ZqIcon::Glyph::layers, QObject::tr("Replace"), false, [screen, window] {
        if (BoxSources* b = BoxSources::of(screen))
            b->pickSourceForWindow(window);
    });
    // Removing is done by setting the box's source to none.
    tile("camRemove", ZqIcon::Glyph::trash, QObject::tr("Remove"), false, [screen, window] {
        if (BoxSources* b = BoxSources::of(screen))
            b->setWindowSource(window, std::nullopt);
    });
    return grid;
}

QWidget* DevicePanels::ipCamPicker(int window, const LiveSource& source) const
{
    const ZqColors& c = DeskKit::colors(parent_);
    DeviceSources* devices = DeviceSources::of(&screen_);
    auto* section = new ZqSection(QObject::tr("Camera"), parent_);
    section->setObjectName(QStringLiteral("mIpCamSlot"));
    // The slot's display name is used if DeviceSources is there; otherwise the stored path is
    // shown as it is.
    auto* tile = new ZqTile(devices ? devices->slotDisplayName(source.path.value_or(QString())) : source.path.value_or(QString()), section);
    tile->setObjectName(QStringLiteral("mIpCamTile"));
    tile->setIcon(ZqIcon::Glyph::phone);
    tile->setTrailing(dpp::expandIcon(c, tile));
    QPointer<LiveStudio> screen(&screen_);
    const QString current = source.path.value_or(QString());
    QObject::connect(tile, &ZqTile::clicked, tile, [screen, window, current] {
        DeviceSources* d = DeviceSources::of(screen);
        if (!d)
            return;
        // The slots are read at the tap, not when the panel is built, so a phone camera added
        // since then is offered too.
        std::vector<std::pair<QString, QString>> choices;
        for (const DeviceSources::PhoneSlot& slot : d->phoneServer.cameraSlots())
            choices.emplace_back(slot.id, d->slotDisplayName(slot.id));
        // With no slots the sheet still opens, but holds only this hint.
        const QString note = choices.empty() ? QObject::tr("Open Phone camera to add cameras.") : QString();
        // As with the camera tile, the values go in as parameters so that they outlast this
        // handler during the wait. The box index goes along too, because the chosen slot belongs
        // to that box.
        runLogged([](QPointer<LiveStudio> at, int win, QString title, QString text,
                     std::vector<std::pair<QString, QString>> list, QString now) -> QCoro::Task<void> {
            auto choosing = dpp::chooseInSheet(at, title, text, list, now);
            const std::optional<QVariant> picked = co_await choosing;
            DeviceSources* devices = DeviceSources::of(at);
            if (devices && picked && picked->isValid())
                devices->choosePhoneSlot(win, picked->toString());
        }(screen, window, QObject::tr("IP camera"), note, choices, current), "device-panels");
    });
    section->addChild(tile);
    return section;
}

QWidget* DevicePanels::deckLink(int window, const LiveSource& source, bool program) const
{
    const ZqColors& c = DeskKit::colors(parent_);
    auto* section = new ZqSection(QObject::tr("Device"), parent_);
    section->setObjectName(QStringLiteral("mDeckLink"));
    // The name is looked up only if the settings are an object and used only if it is a non-empty
    // string. Anything else falls back to the general label.
    const Json name = source.deckLink.is_object() ? source.deckLink.value("dlDeviceName", Json()) : Json();
    const QString shown = name.is_string() && !name.get<std::string>().empty()
                              ? QString::fromStdString(name.get<std::string>())
                              : QObject::tr("Blackmagic device");
    section->addChild(dpp::textLine(shown, ZqText::body(c), section, "mDeckLinkName"));
    auto* properties = new ZqButton(QObject::tr("Properties"), section);
    properties->setObjectName(QStringLiteral("mDeckLinkProperties"));
    properties->setIcon(ZqIcon::Glyph::settings);
    properties->setSmall(true);
    QPointer<LiveStudio> screen(&screen_);
    QObject::connect(properties, &QAbstractButton::clicked, properties, [screen, window, program] {
        if (DeviceSources* d = DeviceSources::of(screen))
            runLogged(d->editDeckLink(window, program), "device-panels");
    });
    auto* row = new QWidget(section);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(properties);
    line->addStretch(1);
    section->addChild(row);
    return section;
}

// Shows the masked address, the connection state and two buttons. The state is drawn once from the
// status read here; kindKey contains the same status fields, so a change in them changes the key.
QWidget* DevicePanels::network(int window, const LiveSource& source) const
{
    const ZqColors& c = DeskKit::colors(parent_);
    const LiveStudioState& s = screen_.state();
    NetworkSources* net = NetworkSources::of(&screen_);
    // The states are kept by box index of the program scene: another scene's box at
    // that index is a different stream, so off the program scene nothing is claimed.
    const bool onProgram = s.editingProgram();
    const std::optional<NetworkSourceStatus> status = onProgram && net ? net->status(window) : std::nullopt;
    const QString state = status ? status->state : QString();
    const QString error = status ? status->error.trimmed() : QString();
    // These two states turn the row red and allow the error notice. "live" gets the success
    // colour, and anything else, including no status at all, stays muted with the undo icon.
    const bool failing = state == QLatin1String("reconnecting") || state == QLatin1String("error");

    auto* section = new ZqSection(QObject::tr("Stream"), parent_);
    section->setObjectName(QStringLiteral("mNetwork"));
    // The address is masked before it reaches textLine, which also puts its text into the tooltip,
    // so neither place shows the raw path.
    section->addChild(dpp::textLine(maskedNetworkAddress(source.path.value_or(QString())), ZqText::body(c), section, "mNetAddress", 2));
    auto* stateRow = new QWidget(section);
    auto* line = new QHBoxLayout(stateRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const ZqIcon::Glyph glyph = state == QLatin1String("live") ? ZqIcon::Glyph::check
                                : failing                      ? ZqIcon::Glyph::errorOutline
                                                               : ZqIcon::Glyph::undo;
    const std::uint32_t tone = state == QLatin1String("live") ? c.success : failing ? c.red : c.textMuted;
    line->addWidget(dpp::iconLabel(glyph, tone, stateRow));
    line->addWidget(dpp::textLine(NetworkSources::netStateLabel(status),
                                  failing ? ZqText::body(c).colored(ZqText::color(c.red)) : ZqText::body(c), stateRow,
                                  "mNetState"),
                    1);
    section->addChild(stateRow);
    // An error text left over in a state that isn't failing is not shown, nor is one made up of
    // spaces only.
    if (failing && !error.isEmpty()) {
        auto* notice = new ZqNotice(error, true, section);
        notice->setObjectName(QStringLiteral("mNetErrorNotice"));
        section->addChild(notice);
    }
    auto* buttons = new QWidget(section);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QPointer<LiveStudio> screen(&screen_);
    auto* reconnect = new ZqButton(QObject::tr("Reconnect"), buttons);
    reconnect->setObjectName(QStringLiteral("mNetReconnect"));
    reconnect->setIcon(ZqIcon::Glyph::undo);
    reconnect->setSmall(true);
    // reconnectNetwork takes just a box index, which counts in the program scene. In another scene
    // the same index would reconnect a different stream, so the button is off there.
    reconnect->setEnabled(s.previewOn && onProgram);
    QObject::connect(reconnect, &QAbstractButton::clicked, reconnect,
                     [window] { runLogged(LiveStreamService::reconnectNetwork(window), "device-panels"); });
    auto* address = new ZqButton(QObject::tr("Address"), buttons);
    address->setObjectName(QStringLiteral("mNetChange"));
    address->setIcon(ZqIcon::Glyph::edit);
    address->setSmall(true);
    // Changing the address works for other scenes too, so the scene is fixed by id when the panel
    // is built. The tap then still means this box if the operator has moved to another scene
    // meanwhile.
    const QString sceneId = s.editScene() ? s.editScene()->id : QString();
    QObject::connect(address, &QAbstractButton::clicked, address, [screen, sceneId, window] {
        if (NetworkSources* n = NetworkSources::of(screen))
            runLogged(n->changeNetworkSource(sceneId, window), "device-panels");
    });
    row->addWidget(reconnect, 1);
    row->addWidget(address, 1);
    section->addChild(buttons);
    return section;
}

// A screen or studio whose part isn't there gives an empty list, as do the types not handled here.
// The studio part returns its own list of sections, while the other types have a single one.
QList<QWidget*> DevicePanels::kindSections(int window, const LiveSource& source) const
{
    const bool program = screen_.state().editingProgram();
    switch (source.type) {
    case LiveSourceType::camera:
        return {pcCameraBody(false)};
    case LiveSourceType::network:
        return {network(window, source)};
    case LiveSourceType::ipcam:
        return {ipCamPicker(window, source)};
    case LiveSourceType::decklink:
        return {deckLink(window, source, program)};
    case LiveSourceType::screen:
        if (ScreenSources* screens = ScreenSources::of(&screen_))
            return {screens->pcScreenSettingsBody(window, source, program, parent_)};
        break;
    case LiveSourceType::studio:
        if (Studio3dSources* studios = Studio3dSources::of(&screen_))
            return studios->pcStudioSettingsBody(window, source, parent_);
        break;
    default:
        break;
    }
    return {};
}

// Joins the values with bars, starting with the preview flag, as the panels enable some controls
// by it. With the preview on, a stream on its third retry gives "1|reconnecting|3|timeout" if its
// error is "timeout". A type without a case here has the flag alone.
QString DevicePanels::kindKey(const LiveStudio& screen, int window, const LiveSource& source)
{
    const LiveStudioState& s = screen.state();
    QString key = QString::number(s.previewOn);
    switch (source.type) {
    case LiveSourceType::network:
        if (const NetworkSources* net = NetworkSources::of(&screen))
            if (const auto status = net->status(window))
                key += QLatin1Char('|') + status->state + QLatin1Char('|') + QString::number(status->retries)
                       + QLatin1Char('|') + status->error;
        break;
    case LiveSourceType::ipcam:
        if (const DeviceSources* devices = DeviceSources::of(&screen))
            key += QLatin1Char('|') + devices->slotDisplayName(source.path.value_or(QString()));
        break;
    case LiveSourceType::camera:
        if (PcCameras* cams = PcCameras::of(&screen)) {
            // The shown device comes first, then each camera as id and label: device 0 of two
            // gives "|0|0:Front|1:Back". A renamed camera thus changes the key as well as a new
            // one.
            key += QLatin1Char('|') + QString::number(cams->shownDevice());
            for (const LiveDevice& d : cams->cameras())
                key += QLatin1Char('|') + QString::number(d.id) + QLatin1Char(':') + d.label;
        }
        break;
    case LiveSourceType::studio: {
        // The studio's document is read again when its file changes.
        const Json dir = source.vstudio.is_object() ? source.vstudio.value("dir", Json()) : Json();
        const QString folder = dir.is_string() ? QString::fromStdString(dir.get<std::string>()) : QString();
        key += QLatin1Char('|') + QString::number(QFileInfo(folder + QStringLiteral("/studio.json")).lastModified().toMSecsSinceEpoch());
        // The labels of the edited scene's boxes belong to the key too. An empty slot still adds
        // its bar, so boxes labelled A, none and B give "|A||B", and moving the gap changes the
        // key.
        for (const auto& other : s.editScene() ? s.editScene()->windows : std::vector<std::optional<LiveSource>>())
            key += QLatin1Char('|') + (other ? BoxSources::srcLabel(*other) : QString());
        break;
    }
    default:
        break;
    }
    return key;
}
