/*
 * Draws a page with a start and stop bar, a list of phone cameras and the details of the selected
 * one. _rebuild replaces the whole body from the current state of the camera server and the call
 * service: on every change they report, on a selection, when the width crosses the wide limit and
 * once a second. The name field alone survives, moved out of the old body and into the new one.
 * Actions run as coroutines on the server, and they carry slot ids over a wait instead of camera
 * pointers. Previews and listening are switched on in the constructor and off in the destructor.
 */
#include "app/screens/live_studio/phone/live_ip_camera_screen.h"

#include "app/config/live_palette.h"
#include "app/screens/live_studio/phone/phone_kit.h"
#include "app/services/cloudflare_turn_key.h"
#include "app/services/ip_camera_server.h"
#include "app/services/online_meet.h"
#include "app/services/video_call_service.h"
#include "app/utils/late_dispose.h"
#include "app/utils/logged_task.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/spinner.h"
#include "engine_qt/texture_view.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Keeps the digits in their order: "cam12" gives "12", and a slot without digits gives an empty
// string.
QString ipcDigits(const QString& slot)
{
    QString out;
    for (QChar c : slot)
        if (c.isDigit())
            out += c;
    return out;
}

// Texture id 0 is a valid one; only negative ids mean no texture. Both sides must be at least 1,
// because _phoneTile works out the shown width from their ratio.
bool ipcHasPicture(const VcGuest* slot)
{
    return slot && slot->textureId >= 0 && slot->videoW >= 1 && slot->videoH > 0;
}

} // namespace

// A null server or call service means the shared instance. The page owns neither of them.
LiveIpCameraScreen::LiveIpCameraScreen(IpCameraServer* server, VideoCallService* call, QWidget* parent)
    : QWidget(parent)
    , _server(server ? server : &IpCameraServer::instance())
    , _call(call ? call : &VideoCallService::instance())
{
    // Asked again on each redraw by _settingsColumn, so the network note follows a change of mode,
    // and the function itself can be replaced from outside.
    publicModeActive = [] { return CloudflareTurnKey::instance().active(); };
    PhoneKit::stylePage(this);
    _page = new QVBoxLayout(this);
    _page->setContentsMargins(0, 0, 0, 0);
    _page->setSpacing(0);
    // The name field lives as long as the page so that redraws (every second, on every
    // change) never take the typing away.
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("cameraName"));
    _name->setMaxLength(40);
    // The field stays hidden until _settingsColumn places it, so it is not seen while there is no
    // camera.
    _name->hide();
    // The filter is how the page learns that the field lost focus, which saves the name without
    // Enter.
    _name->installEventFilter(this);
    // Enter sends the name even when it is unchanged; losing focus sends it only after an edit.
    connect(_name, &QLineEdit::returnPressed, this, [this] { _commitName(false); });
    connect(_server, &IpCameraServer::changed, this, [this] { _rebuild(); });
    connect(_call, &VideoCallService::changed, this, [this] { _rebuild(); });
    runLogged(_server->wantThumbs(true), "[IpCamScreen]");
    // The switch runs on a later pass of the event loop, not inside the constructor. It captures
    // only the service, so it does not depend on the page still being there.
    QPointer<VideoCallService> callService = _call;
    QTimer::singleShot(0, _call, [callService] {
        if (callService)
            callService->setLanListenPage(true);
    });
    // The redraw also runs when neither service reports a change, so the pictures' sizes and the
    // previews shown are never much more than a second old.
    _tick = new QTimer(this);
    _tick->setInterval(1000);
    connect(_tick, &QTimer::timeout, this, [this] { _rebuild(); });
    _tick->start();
    _rebuild();
}

LiveIpCameraScreen::~LiveIpCameraScreen()
{
    // The timer and both connections go first: a change reported by the calls below would
    // otherwise start a redraw on a page that is being destroyed.
    _tick->stop();
    disconnect(_server, nullptr, this, nullptr);
    disconnect(_call, nullptr, this, nullptr);
    // The cameras stay live in the studio; only the previews and the PC sound stop.
    runLogged(_server->wantThumbs(false), "[IpCamScreen]");
    // Tied to the service and not to the page, because the page no longer exists when this runs.
    QPointer<VideoCallService> callService = _call;
    QTimer::singleShot(0, _call, [callService] {
        if (callService)
            callService->setLanListenPage(false);
    });
}

// Either sign is enough: the phone's own state, or a texture with a width in the call's slot. A
// phone whose picture arrives before its state says connected already counts as live.
bool LiveIpCameraScreen::phoneLive(const IpCamPhone& phone) const
{
    if (phone.state == QLatin1String("connected"))
        return true;
    const VcGuest* slot = _call->lanSlot(phone.slot);
    return slot && slot->textureId >= 0 && slot->videoW >= 1;
}

// The order of the tests decides the word. A stopped server beats everything, and a live picture
// beats the phone's state, so a phone marked failed that still has a texture and a width reads as
// Live.
LiveIpCameraScreen::StateText LiveIpCameraScreen::cameraState(const IpCamSlot& camera) const
{
    const LivePalette& p = LivePalette::of(this);
    if (!_server->running())
        return {QStringLiteral("Off"), p.textFaint};
    const IpCamPhone* phone = _server->phoneIn(camera.slot);
    if (phone && phoneLive(*phone))
        return {QStringLiteral("Live"), kGreen};
    if (!phone) {
        // A blocked device is named only while no phone holds the slot; once one does, that
        // phone's state is shown instead.
        if (camera.guard.blockedCount() > 0)
            return {QStringLiteral("Blocked device"), kAmber};
        if (camera.meet && camera.meet->ready())
            return {QStringLiteral("Waiting for phone"), p.textMuted};
        return {QStringLiteral("Getting ready"), p.textFaint};
    }
    if (phone->state == QLatin1String("failed"))
        return {QStringLiteral("Could not connect"), kRed};
    return {QStringLiteral("Connecting"), kAmber};
}

LiveIpCameraScreen::StateText LiveIpCameraScreen::statusChip() const
{
    const LivePalette& p = LivePalette::of(this);
    if (!_server->running())
        return {QStringLiteral("Off"), p.textFaint};
    // Counts phones, not cameras: with three phones of which two are live the chip says "2 cameras
    // live". When none is live, a failed phone still reads as Connecting here, and no phones at
    // all reads as Ready to scan.
    int live = 0;
    for (const IpCamPhone& phone : _server->phones())
        live += phoneLive(phone) ? 1 : 0;
    if (live == 0)
        return _server->phones().empty() ? StateText{QStringLiteral("Ready to scan"), p.textMuted}
                                         : StateText{QStringLiteral("Connecting"), kAmber};
    return {live == 1 ? QStringLiteral("Camera live") : QString::number(live) + QStringLiteral(" cameras live"), kGreen};
}

// Falls back to the first camera when nothing was chosen or the chosen slot no longer exists, and
// gives null only when there are no cameras. The pointer is borrowed from the server's list, so it
// must not be used after a wait.
IpCamSlot* LiveIpCameraScreen::selected() const
{
    const auto& cameras = _server->cameras();
    if (_selId)
        for (const auto& c : cameras)
            if (c->slot == *_selId)
                return c.get();
    return cameras.empty() ? nullptr : cameras.front().get();
}

void LiveIpCameraScreen::select(const QString& slot)
{
    _selId = slot;
    _rebuild();
}

void LiveIpCameraScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only crossing the wide limit redraws at once. A width change within the narrow layout gets
    // its new column count from the next one-second redraw.
    if ((event->size().width() >= kWideFrom) != _wide)
        _rebuild();
}

bool LiveIpCameraScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == _name && event->type() == QEvent::FocusOut)
        _commitName(true);
    // The event is passed on, so the field still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

void LiveIpCameraScreen::_commitName(bool onlyWhenChanged)
{
    IpCamSlot* camera = selected();
    // The text belongs to the camera in _nameFor. If that camera was removed and selected()
    // already answers another, nothing is sent, so the old name cannot land on the wrong camera.
    if (!camera || camera->slot != _nameFor)
        return;
    // The typed text is compared without its outer spaces, so "Door " against a stored "Door" is
    // no change.
    if (onlyWhenChanged && _name->text().trimmed() == camera->name)
        return;
    _run(_server->updateCamera(camera->slot, _name->text()));
}

// Actions that change the cameras go through here, so that a failure is reported over the page.
void LiveIpCameraScreen::_run(QCoro::Task<void> task)
{
    runReported(std::move(task), this, "[IpCamScreen]");
}

void LiveIpCameraScreen::_rebuild()
{
    // Set before anything is built, because _list lays its tiles out by it.
    _wide = width() >= kWideFrom;
    // The text is loaded only when another camera becomes the selected one, so a half-typed name
    // survives the redraws. _nameFor must change together with the text, since _commitName relies
    // on the pair.
    if (IpCamSlot* camera = selected(); camera && camera->slot != _nameFor) {
        _name->setText(camera->name);
        _nameFor = camera->slot;
    }
    // Keep the name field out of the old body before it goes.
    _name->hide();
    // Parented to the page again, the field is not destroyed along with the old body.
    _name->setParent(this);
    if (_body) {
        // Out of the page at once: the page holds one body, whenever the old one's
        // deletion runs (the one-second redraw can come between any two steps).
        _body->hide();
        _body->setParent(nullptr);
        lateDispose({_body});
    }
    // Each container goes into the page before it is filled: a widget that moves into a
    // styled parent re-styles everything under it, so a body put together apart and then
    // handed in would be re-styled once per level it climbs (it is rebuilt every second).
    _body = new QWidget;
    auto* lay = new QVBoxLayout(_body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    _page->addWidget(_body);
    lay->addWidget(_topBar());
    // The error is read on each redraw, so the line goes away once the server no longer reports
    // one.
    if (const std::optional<QString> failed = _server->writeError()) {
        QLabel* line = PhoneKit::text(*failed, kRed, 12);
        line->setObjectName(QStringLiteral("writeError"));
        line->setWordWrap(true);
        line->setContentsMargins(16, 6, 16, 6);
        lay->addWidget(line);
    }
    QScrollArea* scroll = PhoneKit::scroll();
    lay->addWidget(scroll, 1);
    auto* content = new QWidget;
    scroll->setWidget(content);
    // Wide puts a list of fixed width beside the details; narrow stacks the two in one column.
    if (_wide) {
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(16);
        QWidget* list = _list();
        list->setFixedWidth(250);
        row->addWidget(list, 0, Qt::AlignTop);
        row->addWidget(_detail(), 1, Qt::AlignTop);
    } else {
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(16);
        column->addWidget(_list());
        column->addWidget(_detail());
        column->addStretch(1);
    }
    // The layout alone would show the new body only on a later pass of the event loop, leaving the
    // page empty in between.
    _body->show();
}

QWidget* LiveIpCameraScreen::_chip(const StateText& state)
{
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("stateChip"));
    // The ground is the state's own colour at 14 percent, so one colour sets the dot, the words
    // and the chip.
    QColor tint = QColor::fromRgba(state.color);
    tint.setAlphaF(0.14);
    // The rule selects by object name so that it does not spill onto the labels inside. Whoever
    // renames the chip must change the rule too, as _topBar does.
    chip->setStyleSheet(QStringLiteral("QFrame#stateChip{background:%1;border-radius:10px;}").arg(PhoneKit::css(tint.rgba())));
    auto* lay = new QHBoxLayout(chip);
    lay->setContentsMargins(8, 3, 10, 3);
    lay->addWidget(PhoneKit::dot(state.color, 8));
    QLabel* text = PhoneKit::text(state.text, state.color, 12, true);
    text->setObjectName(QStringLiteral("chipText"));
    lay->addWidget(text);
    return chip;
}

QWidget* LiveIpCameraScreen::_topBar()
{
    QWidget* bar = PhoneKit::header(QStringLiteral("📱"), QStringLiteral("Phone camera"), [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->remove(this);
    });
    // The cast is unchecked and relies on PhoneKit::header laying its bar out with a QHBoxLayout.
    auto* lay = static_cast<QHBoxLayout*>(bar->layout());
    QWidget* chip = _chip(statusChip());
    chip->setObjectName(QStringLiteral("statusChip"));
    // Without this the style would still look for the old name and the renamed chip would lose its
    // ground.
    chip->setStyleSheet(chip->styleSheet().replace(QStringLiteral("#stateChip"), QStringLiteral("#statusChip")));
    lay->addWidget(chip, 0, Qt::AlignVCenter);
    lay->addStretch(1);
    const bool running = _server->running();
    QPushButton* toggle = PhoneKit::button(running ? QStringLiteral("■  Stop") : QStringLiteral("▶  Start"), !running,
                                           [this] { _run(_toggle()); });
    toggle->setObjectName(QStringLiteral("startStop"));
    // The button is new on each redraw, so the lock held by _toggle has to be applied again here.
    toggle->setEnabled(!_busy);
    lay->addWidget(toggle);
    return bar;
}

QWidget* LiveIpCameraScreen::_list()
{
    const LivePalette& p = LivePalette::of(this);
    QVBoxLayout* body = nullptr;
    QFrame* card = PhoneKit::card(QStringLiteral("CAMERAS"), &body);
    if (_wide) {
        for (const auto& camera : _server->cameras())
            body->addWidget(_tile(*camera));
    } else {
        auto* grid = new QGridLayout;
        // Each tile is 180 wide and counts as 190. A page 500 wide gives 436 / 190 = 2 columns; a
        // very narrow one would give 0, which is raised to 1 because the count is also a divisor
        // below.
        const int columns = std::max(1, (width() - 64) / 190);
        int i = 0;
        for (const auto& camera : _server->cameras()) {
            QWidget* tile = _tile(*camera);
            tile->setFixedWidth(180);
            // Fills row by row: with two columns the fourth tile, i = 3, lands in row 1, column 1.
            grid->addWidget(tile, i / columns, i % columns);
            ++i;
        }
        // The empty column after the last one takes the spare width, which keeps the tiles
        // together on the left.
        grid->setColumnStretch(columns, 1);
        body->addLayout(grid);
    }
    QPushButton* add = PhoneKit::button(QStringLiteral("+  Add camera"), false, [this] { _run(_addCamera()); });
    add->setObjectName(QStringLiteral("addCamera"));
    // Once the list holds kMaxCameras the button stays visible but cannot be pressed.
    add->setEnabled(int(_server->cameras().size()) < IpCameraServer::kMaxCameras);
    body->addWidget(add);
    Q_UNUSED(p);
    return card;
}

QWidget* LiveIpCameraScreen::_tile(IpCamSlot& camera)
{
    const LivePalette& p = LivePalette::of(this);
    // Compares addresses, which works because both sides are objects in the server's own list. A
    // copy passed in here would never be marked as selected.
    const bool on = selected() == &camera;
    const StateText state = cameraState(camera);
    auto* tile = new QPushButton;
    tile->setObjectName(QStringLiteral("cameraTile"));
    tile->setProperty("slot", camera.slot);
    tile->setProperty("state", state.text);
    tile->setMinimumHeight(52);
    // A button keeps its own fixed height; the tile grows instead with its wrapped state line.
    tile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    tile->setStyleSheet(QStringLiteral("QPushButton#cameraTile{border:1px solid %1;border-radius:10px;background:%2;text-align:left;}")
                            .arg(PhoneKit::css(on ? p.accent : p.line), PhoneKit::css(on ? p.tint : p.raised)));
    auto* lay = new QHBoxLayout(tile);
    lay->setContentsMargins(8, 6, 6, 6);
    QLabel* badge = PhoneKit::text(QString::number(camera.number()), on ? p.onAccent : p.text, 13, true);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(28, 28);
    // Added to the style the label already has, so what PhoneKit::text set there is kept.
    badge->setStyleSheet(badge->styleSheet() + QStringLiteral("background:%1;border-radius:6px;").arg(PhoneKit::css(on ? p.accentFill : p.line)));
    lay->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    QLabel* name = PhoneKit::text(camera.name, p.text, 13, true);
    // A label normally asks for the width of its whole text; the small minimum lets a long name be
    // cut instead of widening the list.
    name->setMinimumWidth(20);
    texts->addWidget(name);
    auto* stateRow = new QHBoxLayout;
    stateRow->addWidget(PhoneKit::dot(state.color, 7));
    // The source's name as the desk's box menus show it, so the operator finds the camera
    // there; it wraps in the narrow column rather than losing the state.
    QLabel* stateText = PhoneKit::text(QStringLiteral("IP camera %1 · %2").arg(camera.number()).arg(state.text), state.color, 11);
    stateText->setWordWrap(true);
    stateText->setObjectName(QStringLiteral("tileState"));
    stateText->setMinimumWidth(20);
    stateRow->addWidget(stateText, 1);
    texts->addLayout(stateRow);
    lay->addLayout(texts, 1);
    // The speaker button appears only for a camera that the call service has a slot for.
    if (const VcGuest* slot = _call->lanSlot(camera.slot)) {
        // Sound is heard only when both the slot's own flag and the page-wide one are on. The
        // button flips the slot's flag alone.
        const bool heard = slot->listen && _call->lanListenPage();
        // The id and the flag are copied for the click, since the slot may no longer exist when it
        // comes.
        const QString slotId = camera.slot;
        const bool listening = slot->listen;
        QPushButton* speaker = PhoneKit::button(heard ? QStringLiteral("🔊") : QStringLiteral("🔇"), false, [this, slotId, listening] {
            runLogged(_call->setListen(slotId, !listening), "[IpCamera]");
        });
        speaker->setObjectName(QStringLiteral("speaker"));
        speaker->setToolTip(heard ? QStringLiteral("Speaker on") : QStringLiteral("Speaker off"));
        lay->addWidget(speaker);
    }
    // The click carries the id and not the camera, which may have been removed by then.
    const QString slotId = camera.slot;
    connect(tile, &QPushButton::clicked, this, [this, slotId] { select(slotId); });
    return tile;
}

QWidget* LiveIpCameraScreen::_detail()
{
    const LivePalette& p = LivePalette::of(this);
    QVBoxLayout* body = nullptr;
    QFrame* card = PhoneKit::card(QString(), &body);
    IpCamSlot* camera = selected();
    // With no camera the card ends here, and the name field stays hidden on the page.
    if (!camera) {
        body->addWidget(PhoneKit::text(QStringLiteral("Add a camera to begin."), p.textMuted));
        return card;
    }
    auto* head = new QHBoxLayout;
    head->addWidget(PhoneKit::text(QStringLiteral("IP camera %1").arg(camera->number()), p.text, 16, true));
    head->addWidget(_chip(cameraState(*camera)));
    head->addStretch(1);
    body->addLayout(head);
    body->addWidget(_pictureArea(*camera));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    const bool running = _server->running();
    // Three cases follow: a stopped server shows no code, a running one whose meeting is missing
    // or not ready shows waiting, and only a ready one shows the code. The link is asked for in
    // the last case alone.
    const bool ready = running && camera->meet && camera->meet->ready();
    const PhoneKit::CodeShow show = ready ? PhoneKit::CodeShow::code : running ? PhoneKit::CodeShow::waiting : PhoneKit::CodeShow::off;
    row->addWidget(PhoneKit::codeBox(show, ready ? _server->cameraLink(*camera) : QString(), 190, 10), 0, Qt::AlignTop);
    row->addWidget(_settingsColumn(*camera), 1);
    body->addLayout(row);
    return card;
}

// A phone in the slot takes over the whole area. Both variants are 300 high, so the controls below
// do not jump when a phone joins or leaves.
QWidget* LiveIpCameraScreen::_pictureArea(IpCamSlot& camera)
{
    if (const IpCamPhone* phone = _server->phoneIn(camera.slot))
        return _phoneTile(camera, *phone);
    auto* area = new QFrame;
    area->setObjectName(QStringLiteral("pictureArea"));
    area->setFixedHeight(300);
    area->setStyleSheet(QStringLiteral("QFrame#pictureArea{background:%1;border-radius:10px;}").arg(PhoneKit::css(kPictureGround)));
    auto* lay = new QVBoxLayout(area);
    lay->addStretch(1);
    lay->addWidget(PhoneKit::text(QStringLiteral("📱"), 0xFF8B93A1, 34), 0, Qt::AlignCenter);
    // The hint names the operator's next step, which is to press Start first while the server is
    // stopped.
    QLabel* hint = PhoneKit::text(_server->running() ? QStringLiteral("Scan the code with the phone — its picture shows here")
                                                     : QStringLiteral("Press Start, then scan the code with the phone"),
                                  0xFFC9CED6, 13);
    hint->setObjectName(QStringLiteral("pictureHint"));
    lay->addWidget(hint, 0, Qt::AlignCenter);
    lay->addStretch(1);
    return area;
}

QWidget* LiveIpCameraScreen::_phoneTile(IpCamSlot& camera, const IpCamPhone& phone)
{
    const LivePalette& p = LivePalette::of(this);
    const VcGuest* slot = _call->lanSlot(camera.slot);
    const bool picture = ipcHasPicture(slot);
    // A picture outweighs the reported state, so a failed phone with a picture still reads as
    // Live.
    const StateText status = phone.state == QLatin1String("connected") || picture ? StateText{QStringLiteral("Live"), kGreen}
                             : phone.state == QLatin1String("failed")           ? StateText{QStringLiteral("Could not connect"), kRed}
                                                                                : StateText{QStringLiteral("Connecting"), kAmber};
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* area = new QFrame;
    area->setObjectName(QStringLiteral("pictureArea"));
    area->setFixedHeight(300);
    area->setStyleSheet(QStringLiteral("QFrame#pictureArea{background:%1;border-radius:10px;}").arg(PhoneKit::css(kPictureGround)));
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(8, 8, 8, 8);
    const std::optional<QByteArray> preview = _server->thumbForSlot(camera.slot);
    QWidget* content = nullptr;
    // The content is chosen in order. A sized picture gets the texture view; so does a texture
    // without a size when there is no preview to show instead. With neither texture nor preview a
    // spinner turns, and otherwise the still preview is shown.
    if (picture || (slot && slot->textureId >= 0 && !preview)) {
        auto* view = new engine_qt::TextureView;
        view->setObjectName(QStringLiteral("phonePicture"));
        view->setTextureId(slot->textureId);
        // The height is the 300 of the area less 8 at top and bottom, and the width follows the
        // video's shape: 1280×720 gives 284 * 1280 / 720 = 504, an upright 720×1280 gives 159.
        // Very wide pictures stop at 1200.
        if (picture)
            view->setFixedSize(QSize(284 * slot->videoW / std::max(1, slot->videoH), 284).boundedTo(QSize(1200, 284)));
        content = view;
    } else if (!preview) {
        auto* busy = new Spinner(32, 3);
        busy->setColour(QColor::fromRgba(0xFFC9CED6));
        busy->setObjectName(QStringLiteral("pictureWaiting"));
        content = busy;
    } else {
        auto* shot = new QLabel;
        shot->setObjectName(QStringLiteral("previewPicture"));
        // Bytes that cannot be decoded give a null image, which leaves the label empty.
        const QImage image = QImage::fromData(*preview);
        shot->setPixmap(QPixmap::fromImage(image.scaled(QSize(560, 284), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        content = shot;
        QLabel* only = PhoneKit::text(QStringLiteral("Preview only"), 0xFFFFFFFF, 11, true);
        only->setObjectName(QStringLiteral("previewOnly"));
        only->setStyleSheet(only->styleSheet() + QStringLiteral("background:rgba(0,0,0,150);padding:2px 6px;border-radius:4px;"));
        grid->addWidget(only, 0, 0, Qt::AlignTop | Qt::AlignRight);
    }
    // Picture, tag and badge share a single grid cell and are kept apart only by their alignment.
    grid->addWidget(content, 0, 0, Qt::AlignCenter);
    QString badgeText = QStringLiteral("Camera %1 · %2").arg(ipcDigits(camera.slot), status.text);
    // The size is added only with a picture, which also guarantees that slot is not null. The
    // badge then reads like "Camera 3 · Live · 1280×720".
    if (picture)
        badgeText += QStringLiteral(" · %1×%2").arg(slot->videoW).arg(slot->videoH);
    auto* badge = new QWidget;
    auto* bl = new QHBoxLayout(badge);
    bl->setContentsMargins(6, 2, 8, 2);
    badge->setStyleSheet(QStringLiteral("background:rgba(0,0,0,150);border-radius:4px;"));
    bl->addWidget(PhoneKit::dot(status.color, 7));
    QLabel* badgeLabel = PhoneKit::text(badgeText, 0xFFFFFFFF, 11, true);
    badgeLabel->setObjectName(QStringLiteral("phoneBadge"));
    bl->addWidget(badgeLabel);
    // Added after the picture to the same cell, so it is drawn on top of it.
    grid->addWidget(badge, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(area);
    auto* under = new QHBoxLayout;
    under->addWidget(PhoneKit::text(phone.name, p.text, 13, true), 1);
    // Copied because the phone belongs to the server and may have left before the click.
    const QString peer = phone.peer;
    QPushButton* drop = PhoneKit::button(QStringLiteral("Remove"), false, [this, peer] { _run(_server->dropPhone(peer)); });
    drop->setObjectName(QStringLiteral("dropPhone"));
    under->addWidget(drop);
    column->addLayout(under);
    return box;
}

QWidget* LiveIpCameraScreen::_settingsColumn(IpCamSlot& camera)
{
    const LivePalette& p = LivePalette::of(this);
    auto* box = new QWidget;
    box->setMaximumWidth(560);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(8);
    lay->addWidget(PhoneKit::text(QStringLiteral("Name"), p.textMuted, 12, true));
    // The field leaves the page for this column, and _rebuild takes it back before the column is
    // deleted. Those two moves must stay paired, or the field would go down with the old body.
    _name->setParent(box);
    // The field outlives every rebuild, so it takes the studio's colours again on each one:
    // an appearance switch would otherwise leave its words in the old look's ink.
    QPalette field = _name->palette();
    field.setColor(QPalette::Text, QColor::fromRgba(p.text));
    field.setColor(QPalette::Base, QColor::fromRgba(p.field));
    field.setColor(QPalette::PlaceholderText, QColor::fromRgba(p.textFaint));
    _name->setPalette(field);
    // Changing a widget's parent hides it, and _rebuild hid it as well, so it must be shown again
    // here.
    _name->show();
    lay->addWidget(_name);
    lay->addWidget(PhoneKit::text(QStringLiteral("Resolution"), p.textMuted, 12, true));
    auto* res = new QHBoxLayout;
    res->setSpacing(0);
    const QString slotId = camera.slot;
    // The button that matches the camera's stored resolution is marked; any other stored value
    // marks none.
    for (int lines : {480, 720, 1080}) {
        QPushButton* b = PhoneKit::button(QStringLiteral("%1p").arg(lines), camera.res == lines, [this, slotId, lines] {
            // No name is passed along, so a name still being typed is not sent with the new
            // resolution.
            _run(_server->updateCamera(slotId, std::nullopt, lines));
        });
        b->setObjectName(QStringLiteral("res%1").arg(lines));
        res->addWidget(b);
    }
    res->addStretch(1);
    lay->addLayout(res);
    lay->addWidget(PhoneKit::text(QStringLiteral("PIN"), p.textMuted, 12, true));
    auto* pinRow = new QHBoxLayout;
    QLabel* pin = PhoneKit::text(camera.pin, p.accent, 24, true);
    pin->setObjectName(QStringLiteral("cameraPin"));
    pin->setStyleSheet(pin->styleSheet() + QStringLiteral("letter-spacing:4px;"));
    pinRow->addWidget(pin);
    // The PIN, new link and remove buttons act on whichever camera is selected at the click, while
    // the handlers that capture slotId stay with the camera drawn here. A new selection redraws
    // the column, which keeps the two in agreement.
    QPushButton* change = PhoneKit::button(QStringLiteral("Change PIN"), false, [this] { _run(_changeCamPin()); });
    pinRow->addWidget(change);
    pinRow->addStretch(1);
    lay->addLayout(pinRow);
    // The row with Unblock exists only while the camera's guard counts a blocked device.
    if (camera.guard.blockedCount() > 0) {
        auto* blocked = new QHBoxLayout;
        blocked->addWidget(PhoneKit::text(QStringLiteral("⊘"), kAmber, 15));
        QLabel* line = PhoneKit::text(QStringLiteral("A device was blocked after wrong PINs"), p.text, 12);
        line->setObjectName(QStringLiteral("blockedLine"));
        blocked->addWidget(line, 1);
        blocked->addWidget(PhoneKit::button(QStringLiteral("Unblock"), false, [this, slotId] { _server->unblockCamera(slotId); }));
        lay->addLayout(blocked);
    }
    // The same test as for the code in _detail, so the link buttons work just when the code can be
    // seen.
    const bool linkShown = _server->running() && camera.meet && camera.meet->ready();
    auto* buttons = new QHBoxLayout;
    QPushButton* copy = PhoneKit::button(QStringLiteral("Copy link"), true, [this, slotId] {
        // The camera is looked up again at the click; if it has gone, nothing is copied and no
        // notice appears.
        if (auto c = _server->cameraFor(slotId)) {
            QGuiApplication::clipboard()->setText(_server->cameraLink(*c));
            Notice::show(this, QStringLiteral("Link copied"), 4000);
        }
    });
    QPushButton* newLink = PhoneKit::button(QStringLiteral("New link"), false, [this] { _run(_newCamCode()); });
    copy->setEnabled(linkShown);
    newLink->setEnabled(linkShown);
    buttons->addWidget(copy);
    buttons->addWidget(newLink);
    buttons->addWidget(PhoneKit::button(QStringLiteral("Remove camera"), false, [this] { _run(_removeCam()); }));
    buttons->addStretch(1);
    lay->addLayout(buttons);
    // An empty function counts as not public instead of being called, which would throw.
    const bool publicMode = publicModeActive && publicModeActive();
    QLabel* note = PhoneKit::text(publicMode ? QStringLiteral("🌐  Works from any network (Public mode, your Cloudflare key).")
                                             : QStringLiteral("📶  Works on the same Wi-Fi as this computer. Public mode is in the Server Room."),
                                  p.textMuted, 12);
    note->setObjectName(QStringLiteral("networkNote"));
    note->setWordWrap(true);
    lay->addWidget(note);
    return box;
}

QCoro::Task<void> LiveIpCameraScreen::_toggle()
{
    // A second press that comes before the redraw has disabled the button ends here.
    if (_busy)
        co_return;
    QPointer<LiveIpCameraScreen> self = this;
    _busy = true;
    _rebuild();
    // Read before the wait, because afterwards the server's state no longer tells which way the
    // switch went.
    const bool wasRunning = _server->running();
    bool started = true;
    try {
        if (wasRunning)
            co_await _server->stop();
        else
            started = co_await _server->start();
    } catch (...) {
        // The lock must be lifted on failure too, or Start and Stop would stay disabled for as
        // long as the page is open.
        if (self) {
            _busy = false;
            _rebuild();
        }
        throw;   // shown as a notice over the page by runReported
    }
    // The page may have been closed during the wait, and then none of its fields may be touched.
    if (!self)
        co_return;
    _busy = false;
    _rebuild();
    // start() can also report failure by answering false without throwing, and only then is this
    // message shown.
    if (!wasRunning && !started)
        Notice::showError(this, QStringLiteral("The phone cameras could not be started."));
}

QCoro::Task<void> LiveIpCameraScreen::_addCamera()
{
    QPointer<LiveIpCameraScreen> self = this;
    const IpCameraServer::CameraPtr camera = co_await _server->addCamera();
    // A new camera becomes the selected one. When none was made, the selection stays as it was.
    if (self && camera)
        select(camera->slot);
}

QCoro::Task<void> LiveIpCameraScreen::_changeCamPin()
{
    IpCamSlot* camera = selected();
    if (!camera)
        co_return;
    QPointer<LiveIpCameraScreen> self = this;
    // The slot is copied before the dialog opens, and the camera's name and PIN are read then too,
    // because the camera may be removed while the operator types.
    const QString slot = camera->slot;
    auto asking = PhoneKit::askPin(this, QStringLiteral("PIN for ") + camera->name, camera->pin,
                                   QStringLiteral("6 digits. Changing it signs this camera's phone out; it must type the new PIN."));
    const std::optional<QString> pin = co_await asking;
    // Cancelling gives no PIN and changes nothing. The page is tested as well, since _server is
    // reached through it.
    if (self && pin) {
        auto awaited = _server->setCameraPin(slot, *pin);
        co_await awaited;
    }
}

QCoro::Task<void> LiveIpCameraScreen::_newCamCode()
{
    IpCamSlot* camera = selected();
    if (!camera)
        co_return;
    QPointer<LiveIpCameraScreen> self = this;
    // Kept for the time after the question, when the camera pointer may no longer be good.
    const QString slot = camera->slot;
    auto awaited = LiveDialog::confirm(this, QStringLiteral("New link for ") + camera->name + QStringLiteral("?"),
                                                  QStringLiteral("The old link and QR stop working. The phone must scan the new code."),
                                                  QStringLiteral("New link"));
    const bool yes = co_await awaited;
    // The request is made only after a yes, and only while the page still exists.
    if (self && yes) {
        auto awaited = _server->newCameraCode(slot);
        co_await awaited;
    }
}

QCoro::Task<void> LiveIpCameraScreen::_removeCam()
{
    IpCamSlot* camera = selected();
    if (!camera)
        co_return;
    QPointer<LiveIpCameraScreen> self = this;
    // The removal goes by this id, so a different selection made while the question is open does
    // not change which camera is removed.
    const QString slot = camera->slot;
    auto awaited = LiveDialog::confirm(this, QStringLiteral("Remove ") + camera->name + QStringLiteral("?"),
                                                  QStringLiteral("Its link stops working. Scene boxes that show this camera will be empty."),
                                                  QStringLiteral("Remove"));
    const bool yes = co_await awaited;
    if (!self || !yes)
        co_return;
    auto removing = _server->removeCamera(slot);
    co_await removing;
    // This is a second wait, so the page has to be tested a second time.
    if (self) {
        // With the choice cleared, selected() answers the first camera left, or null when that was
        // the last one, and the redraw loads the name field to match.
        _selId.reset();
        _rebuild();
    }
}
