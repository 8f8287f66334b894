/*
 * Shows a call's guest boxes as a grid of tiles and turns taps into requests to the call service.
 * The service holds the state: its changed signal leads through _onChanged() to render(), which
 * picks the spinner, the failure page or the grid and rebuilds the header buttons. Taps start
 * coroutines through run(); these ask the user, await the service and then report the outcome.
 * Since the page can be closed during such a wait, they hold a QPointer to it and test that before
 * touching the page again. The grid is rebuilt when the text describing its tiles differs from the
 * one last drawn.
 */
#include "app/screens/video_call_screen/video_call_screen.h"

#include "app/config/app_theme.h"
#include "app/widgets/material_icon.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <functional>

#include "app/config/live_palette.h"
#include "app/screens/live_studio/phone/phone_kit.h"
#include "app/screens/video_call_screen/video_call_problem_dialog.h"
#include "app/services/app_error_hooks.h"
#include "app/services/network_error_handler.h"
#include "app/services/vc_guest.h"
#include "app/services/video_call_service.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/dialog_run.h"
#include "app/widgets/guest_connecting.h"
#include "app/widgets/navigator.h"
#include "app/widgets/no_internet_dialog.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "engine_qt/texture_view.h"

namespace {

constexpr quint32 kCallGreen = 0xFF35C759;
constexpr quint32 kCallRed = 0xFFE53935;
constexpr quint32 kCallOrange = 0xFFFF9800;
constexpr quint32 kCallGrey = 0xFF8A8F98;
constexpr quint32 kTilePanel = 0xFF15181E;
constexpr int kTileSpacing = 10;
// Shared by _addBox(), which refuses at this count, and render(), which hides the button at it.
// The notice in _addBox() spells the number out, so the two have to change together.
constexpr int kMaxBoxes = 4;

// The order of the tests decides when both fields speak: a connected iceState wins over any state,
// and a waiting guest whose iceState is "disconnected" is orange, not red. Whatever matches no
// test is grey.
quint32 callDotColour(const VcGuest& g)
{
    if (g.iceState == QLatin1String("connected"))
        return kCallGreen;
    if (g.state == QLatin1String("waiting"))
        return kCallOrange;
    if (g.state == QLatin1String("left") || g.iceState == QLatin1String("disconnected"))
        return kCallRed;
    return kCallGrey;
}

} // namespace

VideoCallScreen::VideoCallScreen(VideoCallService* service, QWidget* parent)
    : QWidget(parent), service_(service ? service : &VideoCallService::instance())
{
    setObjectName(QStringLiteral("videoCallScreen"));
    setFocusPolicy(Qt::StrongFocus);
    PhoneKit::stylePage(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    QWidget* header = PhoneKit::header(QStringLiteral("◉"), QStringLiteral("Video Call"), [this] { leave(); });
    // The cast is unchecked, so it relies on PhoneKit::header() returning a widget whose layout is
    // a QHBoxLayout.
    auto* headerRow = static_cast<QHBoxLayout*>(header->layout());
    headerRow->addStretch(1);
    headerButtons_ = new QWidget;
    headerButtons_->setLayout(new QHBoxLayout);
    headerButtons_->layout()->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(headerButtons_);
    column->addWidget(header);

    auto* body = new QWidget;
    states_ = new QStackedLayout(body);
    // The order in which pages are added is their index, and render() selects by number: 0 is the
    // spinner, 1 the failure page, 2 the grid. A page put in between would shift the later ones.
    states_->addWidget(Spinner::centredPage(body));

    const LivePalette& p = LivePalette::of(this);
    auto* failed = new QWidget;
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    auto* mark = MaterialIcon::label(QStringLiteral("videocam_off"), 56, PhoneKit::css(p.textMuted), nullptr);
    failedColumn->addWidget(mark);
    errorText_ = PhoneKit::text(QString(), p.text, 14);
    errorText_->setObjectName(QStringLiteral("errorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    failedColumn->addWidget(errorText_);
    auto* retry = PhoneKit::button(QStringLiteral("⟳ Try again"), true, [this] { run(_start()); });
    retry->setObjectName(QStringLiteral("errorRetry"));
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    states_->addWidget(failed);

    auto* scroll = PhoneKit::scroll();
    gridHost_ = new QWidget;
    grid_ = new QGridLayout(gridHost_);
    grid_->setSpacing(kTileSpacing);
    grid_->setContentsMargins(kTileSpacing, kTileSpacing, kTileSpacing, kTileSpacing);
    grid_->setAlignment(Qt::AlignTop);
    scroll->setWidget(gridHost_);
    states_->addWidget(scroll);
    column->addWidget(body, 1);

    addBox_ = PhoneKit::button(QStringLiteral("＋ Add box"), true, [this] { run(_addBox()); });
    addBox_->setObjectName(QStringLiteral("addBox"));
    // A child of the page but in no layout, so it floats above the grid. resizeEvent() gives it
    // its place and render() decides whether it shows.
    addBox_->setParent(this);

    connect(service_, &VideoCallService::changed, this, &VideoCallScreen::_onChanged);
    render();
    // A QCoro task runs as soon as it is called, up to its first real wait, so busy_ is already
    // set and the spinner chosen before the constructor returns.
    run(_start());
}

VideoCallScreen::~VideoCallScreen()
{
    disposed_ = true;
}

// A portrait or square window gets two columns. A landscape one gets a column per 240 pixels, held
// between 3 and 5: 600 wide gives 2 and is raised to 3, 1000 gives 4, and 1920 gives 8 and is cut
// to 5.
int VideoCallScreen::columnsFor(QSize window)
{
    if (window.height() >= window.width())
        return 2;
    return std::clamp(window.width() / 240, 3, 5);
}

// The way from plain button handlers into coroutines. The task is handed over and its end is not
// awaited here, so a coroutine started this way must itself check that the page still exists when
// it resumes.
void VideoCallScreen::run(QCoro::Task<void>&& task)
{
    AppErrorHooks::runGuarded(std::move(task));
}

// Pops the page when it sits in a Navigator and otherwise closes it as a window of its own. The
// back key, the mouse's back button, the header and a finished _endCall() all come through here.
void VideoCallScreen::leave()
{
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->pop();
    else
        close();
}

void VideoCallScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VideoCallScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::BackButton) {
        leave();
        return;
    }
    QWidget::mousePressEvent(event);
}

void VideoCallScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int wanted = columnsFor(window() ? window()->size() : size());
    if (wanted != columns_)
        renderGrid();
    // The size is settled first because the position is worked out from it, 20 pixels in from the
    // right and bottom edges. On an 800 by 600 page a 120 by 36 button lands at 660, 544.
    addBox_->adjustSize();
    addBox_->move(width() - addBox_->width() - 20, height() - addBox_->height() - 20);
    addBox_->raise();
}

void VideoCallScreen::_onChanged()
{
    if (shown())
        render();
}

// Starts the call and keeps offering another try until it succeeds, the user declines or the page
// goes away. Each round puts the spinner back and drops the last error before asking the service
// again.
QCoro::Task<void> VideoCallScreen::_start()
{
    QPointer<VideoCallScreen> self(this);
    while (true) {
        busy_ = true;
        error_.reset();
        render();
        const std::optional<QString> answer = co_await service_->start();
        // The pointer is tested first because shown() is a member call and must not be made on a
        // deleted page. The same order is kept after the other waits.
        if (!self || !shown())
            co_return;
        busy_ = false;
        // An empty answer counts as success just like a missing one. error_ therefore holds a
        // value only when there is text to show, and render() relies on that to choose the failure
        // page.
        error_ = answer && !answer->isEmpty() ? answer : std::nullopt;
        // Drawn before a dialog opens, so the failure page already stands behind it. If the user
        // declines there, that page stays with its own button for starting again.
        render();
        bool again = false;
        if (NetworkErrorHandler::isOfflineText(answer)) {
            auto asking = showNoInternetDialog(this, QStringLiteral("Video Call could not start."), QStringLiteral("Start again"));
            again = co_await asking;
        } else if (!answer || answer->isEmpty()) {
            co_return;
        } else {
            auto asking = _showProblemDialog(*answer);
            again = co_await asking;
        }
        if (!again || !self || !shown())
            co_return;
    }
}

// Returns true when the user wants another try. The service's note on the last failure is read as
// the dialog is built, so this belongs right after the failed call, before another request can
// replace the note.
QCoro::Task<bool> VideoCallScreen::_showProblemDialog(QString message)
{
    QPointer<VideoCallScreen> self(this);
    // On the heap: closing the page deletes the dialog with it while this still waits.
    QPointer<VideoCallProblemDialog> dialog =
        new VideoCallProblemDialog(QStringLiteral("videocam_off"), QStringLiteral("Video Call could not start"), message, service_->lastFailure(), this);
    const int result = co_await runDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    // When the page has gone the answer is no, whatever the dialog returned, so the caller does
    // not begin another round.
    co_return self && result == QDialog::Accepted;
}

// The counterpart of _showProblemDialog() for a guest link that could not be made; true again
// means that the user wants another try.
QCoro::Task<bool> VideoCallScreen::_showLinkProblemDialog(QString message)
{
    QPointer<VideoCallScreen> self(this);
    // On the heap: closing the page deletes the dialog with it while this still waits.
    QPointer<VideoCallProblemDialog> dialog =
        new VideoCallProblemDialog(QStringLiteral("link_off"), QStringLiteral("Guest link not made"), message, service_->lastFailure(), this);
    const int result = co_await runDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return self && result == QDialog::Accepted;
}

// Makes a guest link for one box, copies it and offers a retry on failure. slot is taken by value
// because it comes from a tile's button, and that button may be rebuilt away while this waits for
// the user or the service.
QCoro::Task<void> VideoCallScreen::_makeLink(QString slot, bool relink)
{
    QPointer<VideoCallScreen> self(this);
    while (true) {
        // Only replacing a link needs consent, since it cuts off whoever is using the old one. A
        // first link goes straight to the service.
        if (relink) {
            auto asking = ConfirmDialog::ask(this, QStringLiteral("Make a new link?"),
                                             QStringLiteral("The old link for this box will stop working, and whoever is on it "
                                                            "will be disconnected."),
                                             QStringLiteral("Cancel"), QStringLiteral("New link"));
            const bool yes = co_await asking;
            if (!yes || !self || !shown())
                co_return;
        }
        const std::optional<QString> failure = co_await service_->createLink(slot);
        if (!self || !shown())
            co_return;
        if (!failure) {
            // The answer carries nothing but a failure text, so the new link is read from the
            // service's own record. The guest is looked up after the wait because the list may
            // have changed meanwhile.
            if (const VcGuest* guest = service_->guestBySlot(slot))
                QGuiApplication::clipboard()->setText(guest->link);
            Notice::show(this, QStringLiteral("Link copied. Paste it wherever you want to send it."));
            co_return;
        }
        bool again = false;
        if (NetworkErrorHandler::isOfflineText(failure)) {
            auto asking = showNoInternetDialog(this, QStringLiteral("The guest link could not be made."));
            again = co_await asking;
        } else {
            auto asking = _showLinkProblemDialog(*failure);
            again = co_await asking;
        }
        if (!again || !self || !shown())
            co_return;
        relink = false; // the user already agreed to lose the old link
    }
}

QCoro::Task<void> VideoCallScreen::_addBox()
{
    QPointer<VideoCallScreen> self(this);
    // Checked before the question, so the user is not asked to agree to something that is then
    // refused. With 3 boxes a fourth can still be added; with 4 the coroutine ends here.
    if (service_->guests.size() >= std::size_t(kMaxBoxes)) {
        Notice::show(this, QStringLiteral("Maximum 4 guest boxes."));
        co_return;
    }
    auto asking = ConfirmDialog::ask(this, QStringLiteral("Add another guest box?"),
                                     QStringLiteral("More guests may not be supported on your device. If the live becomes "
                                                    "slow, remove extra guests."),
                                     QStringLiteral("Cancel"), QStringLiteral("Add box"));
    const bool yes = co_await asking;
    if (yes && self && shown())
        service_->addSlot();
}

QCoro::Task<void> VideoCallScreen::_endCall()
{
    QPointer<VideoCallScreen> self(this);
    auto asking = ConfirmDialog::ask(this, QStringLiteral("End the call?"),
                                     QStringLiteral("All guests will be disconnected and their links will stop working. Guest "
                                                    "windows in your live scenes will go blank."),
                                     QStringLiteral("Cancel"), QStringLiteral("End call"), true);
    const bool yes = co_await asking;
    // Only the page's existence is tested, not shown(): once the user has agreed, the call is
    // ended even if the page is no longer showing. Leaving the page afterwards does depend on
    // shown().
    if (!yes || !self)
        co_return;
    co_await service_->endCall();
    if (self && shown())
        leave();
}

// Builds the settings sheet, fills it from the service and then waits for it to close. The
// controls keep no settings of their own: a change goes to the service first, and redraw() then
// sets the controls from what the service holds.
QCoro::Task<void> VideoCallScreen::_openCallSettings()
{
    QPointer<VideoCallScreen> self(this);
    const LivePalette& p = LivePalette::of(this);
    auto* sheet = new BottomSheet(this, BottomSheet::Heights{0.6, 0.4, 0.9});
    sheet->setObjectName(QStringLiteral("callSettingsSheet"));
    auto* scroll = PhoneKit::scroll();
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(8);
    column->addWidget(PhoneKit::text(QStringLiteral("Call settings"), p.text, 17, true));

    auto* fit = new QCheckBox(QStringLiteral("Guest camera takes window shape"));
    fit->setObjectName(QStringLiteral("fitGuestToBox"));
    fit->setStyleSheet(QStringLiteral("color:%1;").arg(PhoneKit::css(p.text)));
    column->addWidget(fit);
    auto* fitLine = PhoneKit::text(QStringLiteral("Off: guests still see the window on their own screen, and it fills from the middle."),
                                   p.textMuted, 12);
    fitLine->setWordWrap(true);
    column->addWidget(fitLine);

    // Adds a titled row of radio buttons and returns their group. Each button carries its service
    // value as text in the "choice" property, which redraw() compares and the click handlers send
    // back. The lambda captures by reference and is used only while the sheet is being built.
    auto choices = [&](const QString& title, const QList<std::pair<QString, QString>>& options, const QString& name) {
        column->addWidget(PhoneKit::text(title, p.text, 14, true));
        auto* row = new QHBoxLayout;
        auto* group = new QButtonGroup(content);
        group->setObjectName(name);
        for (const auto& [label, value] : options) {
            auto* option = new QRadioButton(label);
            option->setProperty("choice", value);
            option->setStyleSheet(QStringLiteral("color:%1;").arg(PhoneKit::css(p.text)));
            group->addButton(option);
            row->addWidget(option);
        }
        row->addStretch(1);
        column->addLayout(row);
        return group;
    };
    QButtonGroup* res = choices(QStringLiteral("Maximum guest video"),
                                {{QStringLiteral("360p"), QStringLiteral("360")},
                                 {QStringLiteral("540p"), QStringLiteral("540")},
                                 {QStringLiteral("720p"), QStringLiteral("720")}},
                                QStringLiteral("maxGuestRes"));
    column->addWidget(PhoneKit::text(QStringLiteral("Smaller keeps the phone cool."), p.textMuted, 12));
    QButtonGroup* codec = choices(QStringLiteral("Guest video handling"),
                                  {{QStringLiteral("Fast"), QStringLiteral("h264")}, {QStringLiteral("Compatible"), QStringLiteral("vp8")}},
                                  QStringLiteral("guestCodec"));
    auto* codecHint = PhoneKit::text(QString(), p.textMuted, 12);
    codecHint->setObjectName(QStringLiteral("codecHint"));
    column->addWidget(codecHint);
    auto* info = PhoneKit::text(QStringLiteral("ⓘ Changes apply right away. No one has to rejoin."), p.textSoft, 12);
    column->addWidget(info);
    column->addStretch(1);
    scroll->setWidget(content);
    sheet->body()->addWidget(scroll);

    // Redrawn from the service after every applied change.
    auto redraw = [this, fit, res, codec, codecHint] {
        // setChecked() emits toggled when the state changes, and that handler calls the service's
        // setter. Without the blocker a redraw would send the value back as if the user had chosen
        // it.
        const QSignalBlocker quiet(fit);
        fit->setChecked(service_->fitGuestToBox);
        // Values are compared as text, so a maxGuestRes of 540 becomes "540" and picks the middle
        // button. The group is exclusive: checking the match clears the previous choice, while
        // unchecking the current one directly has no effect.
        for (QAbstractButton* b : res->buttons())
            b->setChecked(b->property("choice").toString() == QString::number(service_->maxGuestRes));
        for (QAbstractButton* b : codec->buttons())
            b->setChecked(b->property("choice").toString() == service_->guestCodec);
        codecHint->setText(service_->guestCodec == QLatin1String("h264") ? QStringLiteral("Best for this phone.")
                                                                         : QStringLiteral("Use only if a guest has no picture on Fast."));
        // The page behind the sheet is brought up to date as well.
        _onChanged();
    };
    redraw();
    QPointer<BottomSheet> open(sheet);
    // The change is already under way when it is passed in, because QCoro tasks start when called;
    // awaiting it here only puts the redraw after its end.
    auto applied = [this, self, open, redraw](QCoro::Task<void> change) -> QCoro::Task<void> {
        co_await std::move(change);
        if (self && shown() && open)
            redraw();
    };
    connect(fit, &QCheckBox::toggled, sheet, [this, applied](bool on) { run(applied(service_->setFitGuestToBox(on))); });
    // buttonClicked comes from a click and not from setChecked(), so the two groups need no signal
    // blocker in redraw(), unlike the check box.
    connect(res, &QButtonGroup::buttonClicked, sheet, [this, applied](QAbstractButton* b) {
        if (b)
            run(applied(service_->setMaxGuestRes(b->property("choice").toString().toInt())));
    });
    connect(codec, &QButtonGroup::buttonClicked, sheet, [this, applied](QAbstractButton* b) {
        if (b)
            run(applied(service_->setGuestCodec(b->property("choice").toString())));
    });
    co_await BottomSheet::run(sheet);
}

// Brings the whole page in line with busy_, error_ and the service. Busy is tested before the
// error, so a running start always shows the spinner. Calling it often is cheap for the tiles,
// since renderGrid() returns early when nothing they draw has moved.
void VideoCallScreen::render()
{
    renderHeader();
    if (busy_)
        states_->setCurrentIndex(0);
    else if (error_) {
        errorText_->setText(*error_);
        states_->setCurrentIndex(1);
    } else {
        renderGrid();
        states_->setCurrentIndex(2);
    }
    // Adding makes sense only with the grid in view and room left: with 3 boxes the button shows,
    // with 4 it is hidden.
    addBox_->setVisible(!busy_ && !error_ && service_->guests.size() < std::size_t(kMaxBoxes));
    addBox_->raise();
}

// Throws the header buttons away and builds them anew on each render, so their icons, tips and
// handlers match the service's present state. As long as the service has no room the header stays
// without them.
void VideoCallScreen::renderHeader()
{
    PhoneKit::clear(headerButtons_->layout());
    if (!service_->room())
        return;
    auto* row = headerButtons_->layout();
    // The call's green and red stand on the page's own ground here, not on a video tile:
    // toned until they show at 3:1 on it, in either look.
    const QColor ground = QColor::fromRgba(LivePalette::of(this).bg);
    const auto onHeader = [&ground](quint32 colour) { return AppTheme::readableOn(QColor::fromRgba(colour), ground, 3.0).rgba(); };
    const quint32 green = onHeader(kCallGreen);
    const quint32 red = onHeader(kCallRed);
    const bool talk = service_->talkback;
    // The handler keeps the value the button was drawn with and asks for its opposite, so a tap
    // does what the tip promises.
    row->addWidget(control(talk ? QStringLiteral("record_voice_over") : QStringLiteral("voice_over_off"),
                           talk ? QStringLiteral("Guests hear your voice — tap to mute yourself")
                                : QStringLiteral("Guests cannot hear your voice (they still hear what is on air) — tap to talk"),
                           talk ? green : red, [this, talk] { run(service_->setTalkback(!talk)); }));
    const bool cam = service_->hostCam;
    row->addWidget(control(cam ? QStringLiteral("live_tv") : QStringLiteral("tv_off"),
                           cam ? QStringLiteral("Guests see your live preview — tap to hide")
                               : QStringLiteral("Live preview is hidden from guests — tap to show"),
                           cam ? green : red, [this, cam] {
                               // The page and the new value are passed as parameters, which live
                               // in the coroutine's own frame. Captures would live in the button's
                               // handler, and that goes away when renderHeader() clears the row
                               // during the wait.
                               run([](VideoCallScreen* s, bool on) -> QCoro::Task<void> {
                                   QPointer<VideoCallScreen> self(s);
                                   co_await s->service_->setHostCam(on);
                                   if (self)
                                       self->_onChanged();
                               }(this, !cam));
                           }));
    row->addWidget(control(QStringLiteral("settings"), QStringLiteral("Call settings"), LivePalette::of(this).text,
                           [this] { run(_openCallSettings()); }));
    row->addWidget(control(QStringLiteral("call_end"), QStringLiteral("End call"), red, [this] { run(_endCall()); }));
}

// Everything a tile draws; the grid is rebuilt only when one of these moved, so a live
// picture keeps its view (and its frames) across the service's frequent notices.
static QString callTileLook(const VcGuest& g)
{
    // Anything newly drawn by tile() or captured by controlRow() has to be added here, or a change
    // in it would leave the old tile standing. The separator keeps neighbouring fields apart:
    // without it "ab" and "c" would read the same as "a" and "bc".
    return QStringList{g.slot, g.name, g.label, g.state, g.iceState, g.peerId.value_or(QString()), g.link,
                       QString::number(g.textureId), QString::number(g.videoW), QString::number(g.videoH),
                       QString::number(int(g.muted)), QString::number(int(g.micLocked)), QString::number(int(g.camOffAsked)),
                       QString::number(int(g.hasLink())), QString::number(g.connectProgress()), g.connectStage()}
        .join(QLatin1Char('\x1f'));
}

void VideoCallScreen::renderGrid()
{
    // Stored before the early return below, so resizeEvent() compares against the latest count
    // even when the tiles are left alone.
    columns_ = columnsFor(window() ? window()->size() : size());
    // The window's width is part of the look because tile sizes are worked out from it; the same
    // guests in a wider window need new tiles.
    QStringList look{QString::number(columns_), QString::number(window() ? window()->width() : width())};
    for (const VcGuest& guest : service_->guests)
        look << callTileLook(guest);
    if (look == shownLook_)
        return;
    shownLook_ = look;
    PhoneKit::clear(grid_);
    const bool portrait = columns_ == 2 && (window() ? window()->height() >= window()->width() : true);
    const double ratio = portrait ? 0.82 : 1.25;
    const int inner = std::max(200, (window() ? window()->width() : width()) - 2 * kTileSpacing - 4);
    // The gaps between columns are taken off before dividing. A 420 by 800 window has 2 columns
    // and an inner width of 396, so tiles are 193 wide and 235 high; a 1000 by 700 one has 4
    // columns and 976, giving 236 by 188.
    const int tileW = (inner - (columns_ - 1) * kTileSpacing) / columns_;
    int index = 0;
    for (const VcGuest& guest : service_->guests) {
        QWidget* t = tile(guest);
        t->setFixedSize(tileW, int(tileW / ratio));
        // Fills row by row: with 3 columns the fourth guest, index 3, goes to row 1, column 0.
        grid_->addWidget(t, index / columns_, index % columns_);
        ++index;
    }
}

// A guest who is still connecting gets the pulsing dot, whatever colour callDotColour() would
// give.
QWidget* VideoCallScreen::statusDot(const VcGuest& guest)
{
    if (guest.isConnecting())
        return new GuestPulsingDot(8);
    return PhoneKit::dot(callDotColour(guest), 8);
}

QWidget* VideoCallScreen::tile(const VcGuest& guest)
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("guestTile"));
    panel->setProperty("slot", guest.slot);
    panel->setStyleSheet(QStringLiteral("QFrame#guestTile{background:%1;border-radius:10px;}").arg(PhoneKit::css(kTilePanel)));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(8, 8, 8, 8);

    auto* pill = new QFrame;
    pill->setObjectName(QStringLiteral("namePill"));
    pill->setStyleSheet(QStringLiteral("QFrame#namePill{background:rgba(0,0,0,150);border-radius:9px;}"));
    auto* pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(8, 3, 8, 3);
    pillRow->addWidget(statusDot(guest));
    const QString name = guest.name.isEmpty() ? guest.label : guest.name;
    auto* nameText = PhoneKit::text(name, 0xFFFFFFFF, 12, true);
    nameText->setObjectName(QStringLiteral("guestName"));
    // The text is set a second time because the cut needs the label's own font: a name wider than
    // 160 pixels ends in an ellipsis.
    nameText->setText(nameText->fontMetrics().elidedText(name, Qt::ElideRight, 160));
    pillRow->addWidget(nameText);
    column->addWidget(pill, 0, Qt::AlignLeft);

    // A picture comes first, even if the guest also counts as connecting. The badge is next, and
    // the idle icon with its stage text is left for the rest. The texture id is part of
    // callTileLook(), so a new id brings a new view.
    if (guest.hasPicture()) {
        auto* picture = new engine_qt::TextureView;
        picture->setObjectName(QStringLiteral("guestPicture"));
        picture->setTextureId(guest.textureId);
        column->addWidget(picture, 1);
    } else if (guest.isConnecting()) {
        auto* badge = new GuestConnectingBadge(false);
        badge->setObjectName(QStringLiteral("connectingBadge"));
        badge->setProgress(guest.connectProgress());
        badge->setStage(guest.connectStage());
        column->addWidget(badge, 1, Qt::AlignCenter);
    } else {
        auto* idle = new QWidget;
        auto* idleColumn = new QVBoxLayout(idle);
        auto* mark = MaterialIcon::label(guest.waiting() ? QStringLiteral("hourglass_empty") : QStringLiteral("videocam_off"), 30,
                                         PhoneKit::css(kCallGrey), nullptr);
        idleColumn->addWidget(mark);
        auto* stage = PhoneKit::text(guest.connectStage(), 0xFFB0B4BC, 11);
        stage->setObjectName(QStringLiteral("stageText"));
        stage->setAlignment(Qt::AlignCenter);
        idleColumn->addWidget(stage);
        column->addWidget(idle, 1);
    }
    column->addWidget(controlRow(guest));
    return panel;
}

// Removes either the guest or the box's link, as what says. Both requests answer with a failure
// text or nothing; a failure is shown as a notice, while success gets no message here.
QCoro::Task<void> VideoCallScreen::_remove(QString slot, Removal what)
{
    QPointer<VideoCallScreen> self(this);
    auto removing = what == Removal::guest ? service_->kick(slot) : service_->clearLink(slot);
    const std::optional<QString> failure = co_await removing;
    if (failure && self && shown())
        Notice::showError(this, *failure);
}

// Makes the small icon buttons used in the header and on the tiles. The tip doubles as the
// accessible name because the button has no words of its own. The handler is moved into a
// connection that ends with the button.
QPushButton* VideoCallScreen::control(const QString& icon, const QString& tip, quint32 color, std::function<void()> onTap)
{
    auto* b = new QPushButton;
    MaterialIcon::apply(b, icon, 18);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{background:rgba(255,255,255,18);color:%1;border:none;border-radius:6px;"
                                    "padding:4px 8px;}QPushButton:disabled{color:rgba(255,255,255,60);}")
                         .arg(PhoneKit::css(color)));
    connect(b, &QPushButton::clicked, b, [fn = std::move(onTap)] { fn(); });
    return b;
}

// Picks the buttons by the guest's stage, in this order: waiting to be let in, on the call, no
// link yet, and a link that nobody is on. The first match wins, so a waiting guest gets only Admit
// and Reject.
QWidget* VideoCallScreen::controlRow(const VcGuest& g)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("controlRow"));
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    lay->addStretch(1);
    // The handlers run long after this returns, when the service's list may have changed, so they
    // capture copies of the slot and flags rather than the guest reference.
    const QString slot = g.slot;
    const quint32 white = 0xFFFFFFFF;
    if (g.waiting()) {
        lay->addWidget(control(QStringLiteral("check"), QStringLiteral("Admit"), kCallGreen, [this, slot] { run(service_->admit(slot)); }));
        lay->addWidget(control(QStringLiteral("close"), QStringLiteral("Reject"), kCallRed, [this, slot] { run(service_->reject(slot)); }));
    } else if (g.isOn()) {
        const bool muted = g.muted, locked = g.micLocked, camAsked = g.camOffAsked;
        QPushButton* mic = control(muted ? QStringLiteral("mic_off") : QStringLiteral("mic"), muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"),
                                   muted ? kCallRed : white, [this, slot, muted] { run(service_->setMuted(slot, !muted)); });
        // While the mic is locked the mute button is greyed out; the lock button beside it has to
        // be tapped first.
        mic->setEnabled(!locked);
        lay->addWidget(mic);
        lay->addWidget(control(locked ? QStringLiteral("lock") : QStringLiteral("lock_open"),
                               locked ? QStringLiteral("Mic locked — tap to unlock") : QStringLiteral("Lock mic"),
                               locked ? kCallRed : white, [this, slot, locked] { run(service_->setMicLock(slot, !locked)); }));
        lay->addWidget(control(camAsked ? QStringLiteral("videocam_off") : QStringLiteral("videocam"),
                               camAsked ? QStringLiteral("Camera on") : QStringLiteral("Camera off"), camAsked ? kCallRed : white,
                               [this, slot, camAsked] { run(service_->setCameraOff(slot, !camAsked)); }));
        lay->addWidget(control(QStringLiteral("refresh"), QStringLiteral("Reconnect this guest"), white,
                               [this, slot] { run(service_->refreshGuest(slot)); }));
        // This removes the person through Removal::guest, whereas the last button of the link
        // branch below uses Removal::link and clears the box's link.
        lay->addWidget(control(QStringLiteral("person_remove"), QStringLiteral("Remove guest"), kCallRed, [this, slot] { run(_remove(slot, Removal::guest)); }));
    } else if (!g.hasLink()) {
        auto* make = PhoneKit::button(QStringLiteral("Make link"), true, [this, slot] { run(_makeLink(slot)); });
        make->setObjectName(QStringLiteral("makeLink"));
        make->setAccessibleName(QStringLiteral("Make link"));
        make->setIcon(MaterialIcon::icon(QStringLiteral("add_link"), 16, Qt::white));
        make->setIconSize(QSize(16, 16));
        lay->addWidget(make);
    } else {
        const QString link = g.link;
        lay->addWidget(control(QStringLiteral("content_copy"), QStringLiteral("Copy link"), white, [this, link] {
            QGuiApplication::clipboard()->setText(link);
            Notice::show(this, QStringLiteral("Link copied"));
        }));
        // Passing true makes _makeLink() ask first, because the link already handed out stops
        // working.
        lay->addWidget(control(QStringLiteral("autorenew"), QStringLiteral("New link (old one stops working)"), white,
                               [this, slot] { run(_makeLink(slot, true)); }));
        // Reconnecting is offered here only when a peerId is known for the box; a link with none
        // shows just the copy, renew and remove buttons.
        if (g.peerId)
            lay->addWidget(control(QStringLiteral("refresh"), QStringLiteral("Reconnect this guest"), white,
                                   [this, slot] { run(service_->refreshGuest(slot)); }));
        lay->addWidget(control(QStringLiteral("link_off"), QStringLiteral("Remove this link"), kCallRed, [this, slot] { run(_remove(slot, Removal::link)); }));
    }
    lay->addStretch(1);
    return row;
}
