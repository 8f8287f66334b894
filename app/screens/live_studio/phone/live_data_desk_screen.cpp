/*
 * Builds one page from a header, a row of tab chips and a stack of panels, and keeps the header
 * and chips in step with the server, the election board and the page width. The panels are made
 * once, in the constructor, while the header, its remote line and the chips are thrown away and
 * drawn anew from the current fields. Leaving by button or key runs through _leave and _canLeave,
 * which asks first while _unsaved is set. The coroutines that go on after a wait hold a QPointer
 * to the page, because it can be destroyed in the meantime.
 */
#include "app/screens/live_studio/phone/live_data_desk_screen.h"

#include "app/config/live_palette.h"
#include "app/screens/live_studio/phone/characters_panel.h"
#include "app/screens/live_studio/phone/live_server_room_screen.h"
#include "app/screens/live_studio/phone/phone_kit.h"
#include "app/services/characters_server.h"
#include "app/services/lan_tunnel.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/reported_task.h"

#include <vector>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr quint32 kDeskRemoteGreen = 0xFF35C759;
constexpr quint32 kDeskUnsavedRed = 0xFFE53935;

} // namespace

// The static starts empty and is handed out by reference, so assigning to the result sets the
// default for desks built afterwards. A desk that is already open keeps the panel it was built
// with.
LiveDataDeskScreen::BulletinPanelMaker& LiveDataDeskScreen::bulletinPanelMaker()
{
    static BulletinPanelMaker maker;
    return maker;
}

// Read once per desk, in the constructor, and only when the hooks bring no electionPage.
LiveDataDeskScreen::ElectionPanelMaker& LiveDataDeskScreen::electionPanelMaker()
{
    static ElectionPanelMaker maker;
    return maker;
}

// The variables and the board are held by reference and the server by plain pointer, so all three
// must outlive the page. A null server means the shared instance.
LiveDataDeskScreen::LiveDataDeskScreen(LiveVariables& variables, ElectionBoard& election, DataDeskHooks hooks, int initialTab,
                                       CharactersServer* server, QWidget* parent)
    : QWidget(parent)
    , _variables(variables)
    , _election(election)
    , _hooks(std::move(hooks))
    , _server(server ? server : &CharactersServer::instance())
    , _tab(initialTab)
{
    // Looked up when the button is pressed, not here, so it can still be replaced after
    // construction.
    makeServerRoom = [this] { return new LiveServerRoomScreen(_server); };
    PhoneKit::stylePage(this);
    setFocusPolicy(Qt::StrongFocus);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    _header = new QWidget;
    _header->setFixedHeight(52);
    page->addWidget(_header);
    _tabs = new QWidget;
    page->addWidget(_tabs);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:%1;").arg(PhoneKit::css(LivePalette::of(this).divider)));
    page->addWidget(line);
    // Every panel is built at once and kept alive: the characters panel starts the
    // server whatever tab is shown.
    _stack = new QStackedWidget;
    // The order of the addWidget calls on the stack must match the tab constants, 0 for
    // characters, 1 for bulletins and 2 for election, because _tab is used directly as the stack
    // index.
    _characters = new CharactersPanel(_variables, _hooks, _server);
    _stack->addWidget(_characters);
    // The desk's own hook wins over the shared default maker.
    const BulletinPanelMaker& makeBulletins = _hooks.bulletinPage ? _hooks.bulletinPage : bulletinPanelMaker();
    QWidget* bulletinPanel = makeBulletins ? makeBulletins() : nullptr;
    _hasBulletins = bulletinPanel != nullptr;
    // The blank widget keeps index 1 taken when there is no bulletin page; otherwise the election
    // panel would slide to 1 and kElectionTab would point past the end.
    _stack->addWidget(bulletinPanel ? bulletinPanel : new QWidget);
    QWidget* electionPanel = nullptr;
    const ElectionPanelMaker& makeElection = _hooks.electionPage ? _hooks.electionPage : electionPanelMaker();
    if (makeElection) {
        // The panel may keep the callback longer than the desk lives, so the callback tests the
        // pointer before it touches the desk.
        QPointer<LiveDataDeskScreen> self = this;
        electionPanel = makeElection(_election, [self](bool unsaved) {
            if (self)
                self->setElectionUnsaved(unsaved);
        });
    }
    // Covers both no maker and a maker that returned null, so the stack gets its third entry
    // either way.
    if (!electionPanel)
        electionPanel = PhoneKit::text(QStringLiteral("The election board opens here."), LivePalette::of(this).textMuted);
    electionPanel->setObjectName(QStringLiteral("electionPanel"));
    _stack->addWidget(electionPanel);
    _stack->setCurrentIndex(_tab);
    page->addWidget(_stack, 1);
    // A server change redraws only the remote line, so the header's buttons stay in place.
    connect(_server, &CharactersServer::changed, this, [this] { _rebuildRemoteLine(); });
    _rebuildHeader();
    _rebuildTabs();
}

LiveDataDeskScreen::~LiveDataDeskScreen() = default;

void LiveDataDeskScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only crossing the limit of 560 costs a redraw: 559 to 560 rebuilds, 700 to 800 does not.
    if ((event->size().width() >= kWideHeaderFrom) != _wideHeader)
        _rebuildHeader();
}

void LiveDataDeskScreen::keyPressEvent(QKeyEvent* event)
{
    // The system back: closes at once when nothing is unsaved, else asks like Back.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        runReported(_leave(), this, "[DataDesk]");
        // Returning without the base call leaves the event accepted, so the key does not travel on
        // to a parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

void LiveDataDeskScreen::_rebuildHeader()
{
    _wideHeader = width() >= kWideHeaderFrom;
    const LivePalette& p = LivePalette::of(this);
    // A widget holds one layout at a time, so the old one must be emptied and deleted before the
    // new one can be installed.
    if (QLayout* old = _header->layout()) {
        PhoneKit::clear(old);
        delete old;
    }
    auto* lay = new QHBoxLayout(_header);
    lay->setContentsMargins(8, 0, 12, 0);
    QPushButton* back = PhoneKit::button(QStringLiteral("←"), false, [this] { runReported(_leave(), this, "[DataDesk]"); });
    back->setToolTip(QStringLiteral("Back"));
    back->setObjectName(QStringLiteral("back"));
    lay->addWidget(back);
    lay->addWidget(PhoneKit::text(QStringLiteral("📰"), p.accent, 17));
    lay->addWidget(PhoneKit::text(QStringLiteral("Data Desk"), p.text, 17, true));
    // The remote line scrolls sideways inside the space left over, so a long one cannot push the
    // Server Room button out of a narrow header.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("background:transparent;"));
    auto* remoteBox = new QWidget;
    remoteBox->setObjectName(QStringLiteral("remoteLine"));
    // Each header build makes a new row, so _remote must be set again before _rebuildRemoteLine
    // fills it.
    _remote = new QHBoxLayout(remoteBox);
    _remote->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(remoteBox);
    lay->addWidget(scroll, 1);
    QPushButton* room = PhoneKit::button(_wideHeader ? QStringLiteral("🖧  Server Room") : QStringLiteral("🖧"), false,
                                         [this] { runReported(_openServerRoom(), this, "[DataDesk]"); });
    room->setObjectName(QStringLiteral("serverRoomButton"));
    room->setToolTip(QStringLiteral("Server Room"));
    lay->addWidget(room);
    _rebuildRemoteLine();
}

void LiveDataDeskScreen::_rebuildRemoteLine()
{
    // There is no row to fill until the first header has been built.
    if (!_remote)
        return;
    const LivePalette& p = LivePalette::of(this);
    PhoneKit::clear(_remote);
    _remote->addStretch(1);
    const bool running = _server->state() == ServerState::running;
    _remote->addWidget(PhoneKit::dot(running ? kDeskRemoteGreen : p.textMuted));
    if (running) {
        // A narrow header drops the words about the link but keeps the dot and the PIN.
        if (_wideHeader) {
            // No tunnel counts as a link that is not ready.
            const bool ready = _server->tunnel() && _server->tunnel()->ready();
            _remote->addWidget(PhoneKit::text(ready ? QStringLiteral("Online link ready") : QStringLiteral("Getting the link ready…"),
                                              p.textSoft, 12));
        }
        _remote->addWidget(PhoneKit::text(QStringLiteral("PIN "), p.textMuted, 12));
        QLabel* pin = PhoneKit::text(_server->pin(), p.accent, 13, true);
        pin->setObjectName(QStringLiteral("remotePin"));
        _remote->addWidget(pin);
    } else {
        QLabel* off = PhoneKit::text(QStringLiteral("Remote off"), p.textMuted, 12);
        off->setObjectName(QStringLiteral("remoteOff"));
        _remote->addWidget(off);
    }
}

void LiveDataDeskScreen::_rebuildTabs()
{
    const LivePalette& p = LivePalette::of(this);
    if (QLayout* old = _tabs->layout()) {
        PhoneKit::clear(old);
        delete old;
    }
    auto* lay = new QHBoxLayout(_tabs);
    lay->setContentsMargins(10, 4, 10, 0);
    // With no open election the count is zero, and the chip then carries no badge.
    const ElectionState* open = _election.open();
    const int parties = open ? int(open->parties.size()) : 0;
    struct Chip {
        int position;
        QString label;
        bool dot;
        int count;
    };
    // The position is the stack index, not the place in the row: without bulletins the Election
    // chip is drawn second but still carries 2.
    std::vector<Chip> chips = {Chip{kCharactersTab, QStringLiteral("⧉  Characters"), false, 0}};
    if (_hasBulletins)
        chips.push_back(Chip{kBulletinsTab, QStringLiteral("▤  Bulletins"), false, 0});
    chips.push_back(Chip{kElectionTab, QStringLiteral("☑  Election"), _unsaved, parties});
    for (const Chip& chip : chips) {
        const bool on = _tab == chip.position;
        auto* b = new QPushButton;
        b->setObjectName(chip.position == kElectionTab    ? QStringLiteral("electionChip")
                         : chip.position == kBulletinsTab ? QStringLiteral("bulletinsChip")
                                                          : QStringLiteral("charactersChip"));
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton{border:none;border-bottom:%1 solid %2;background:%3;padding:0 12px;"
                                        "border-top-left-radius:6px;border-top-right-radius:6px;}")
                             .arg(on ? QStringLiteral("2.5px") : QStringLiteral("0px"), PhoneKit::css(p.accent),
                                  PhoneKit::css(on ? p.tint : 0)));
        b->setMinimumHeight(38);
        auto* bl = new QHBoxLayout(b);
        bl->setContentsMargins(12, 0, 12, 0);
        bl->addWidget(PhoneKit::text(chip.label, on ? p.accent : p.textSoft, 13, on));
        if (chip.dot) {
            QWidget* dot = PhoneKit::dot(kDeskUnsavedRed, 7);
            dot->setObjectName(QStringLiteral("unsavedDot"));
            bl->addWidget(dot);
        }
        if (chip.count > 0) {
            QLabel* badge = PhoneKit::text(QString::number(chip.count), p.accent, 11, true);
            badge->setObjectName(QStringLiteral("partyCount"));
            bl->addWidget(badge);
        }
        // A button does not size itself by a layout inside it.
        b->setMinimumWidth(bl->sizeHint().width());
        // Copied by value, because the chip list is gone by the time the button is clicked.
        const int position = chip.position;
        connect(b, &QPushButton::clicked, this, [this, position] { setTab(position); });
        lay->addWidget(b);
    }
    lay->addStretch(1);
}

void LiveDataDeskScreen::setTab(int tab)
{
    _tab = tab;
    _stack->setCurrentIndex(tab);
    _rebuildTabs();
}

void LiveDataDeskScreen::setElectionUnsaved(bool unsaved)
{
    // Repeated reports of the same value stop here, so the signal is sent only on a real change,
    // and after the field already holds the new value.
    if (_unsaved == unsaved)
        return;
    _unsaved = unsaved;
    _rebuildTabs();
    emit electionUnsavedChanged(unsaved);
}

void LiveDataDeskScreen::boardChanged()
{
    // The party count is read from the board on each draw, so redrawing the chips is enough.
    _rebuildTabs();
}

QCoro::Task<bool> LiveDataDeskScreen::_canLeave()
{
    if (!_unsaved)
        co_return true;
    LiveDialog::ConfirmOptions options;
    options.cancelLabel = QStringLiteral("Stay");
    auto awaited = LiveDialog::confirm(this, QStringLiteral("Leave without saving?"),
                                           QStringLiteral("The election board has changes that have not been saved yet."),
                                           QStringLiteral("Leave"), options);
    co_return co_await awaited;
}

QCoro::Task<void> LiveDataDeskScreen::_leave()
{
    QPointer<LiveDataDeskScreen> self = this;
    const bool leave = co_await _canLeave();
    // The page is tested first, since it may have gone while the question was open.
    if (!self || !leave)
        co_return;
    // Without a navigator nothing happens. Removal can end the page's life, so it stays the last
    // step.
    if (Navigator* nav = Navigator::of(this))
        nav->remove(this);
}

QCoro::Task<void> LiveDataDeskScreen::_openServerRoom()
{
    QPointer<LiveDataDeskScreen> self = this;
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // The room is made only once a navigator is known to be there to take it.
    auto awaited = nav->pushForResult(makeServerRoom());
    co_await awaited;
    // The wait lasts until the room is closed, so the server may be in another state by now and
    // the header is drawn afresh.
    if (self) {
        _rebuildHeader();
        _rebuildTabs();
    }
}
