/*
 * Shows the character server's controls and the files sent to it as two tabs of one page. A reload
 * looks up the stored folder, scans it into a month, day and file tree, and then has the whole
 * body below the header thrown away and built again from the current tab, the window width and the
 * set of open rows. A change in the server's state takes a shorter path and redraws the connection
 * card alone. Button handlers start coroutines that wait on dialogs, settings or the server, and
 * after a wait they check that the screen still exists before they touch its members.
 */
#include "app/screens/live_studio/phone/live_server_room_screen.h"

#include "app/config/live_palette.h"
#include "app/screens/live_studio/phone/phone_kit.h"
#include "app/services/characters_server.h"
#include "app/services/ip_camera_server.h"
#include "app/services/lan_tunnel.h"
#include "app/services/settings_service.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/server_public_mode_card.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Green marks a link that is ready to scan. Amber marks a failed start, a link still on its way,
// and the blocked-devices sign.
constexpr quint32 kRoomGreen = 0xFF22C55E;
constexpr quint32 kRoomAmber = 0xFFF59E0B;

// Returned without a parent; the layout it is added to gives it one and so takes over its
// deletion. A vertical line separates things side by side, a horizontal one things stacked.
QFrame* roomDivider(bool vertical)
{
    auto* line = new QFrame;
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color:%1;").arg(PhoneKit::css(LivePalette::of(line).divider)));
    return line;
}

// Goes by the end of the name and never opens the file. Lowering the name first makes "CLIP.MP4"
// match ".mp4" and get the film sign; a name with another ending, or none, falls through to the
// plain page sign.
QString roomFileIcon(const QString& name)
{
    const QString n = name.toLower();
    auto endsWithAny = [&n](std::initializer_list<const char*> ends) {
        for (const char* e : ends)
            if (n.endsWith(QLatin1String(e)))
                return true;
        return false;
    };
    if (endsWithAny({".mp4", ".mov", ".mkv", ".webm", ".avi"}))
        return QStringLiteral("🎬");
    if (endsWithAny({".jpg", ".jpeg", ".png", ".webp", ".gif"}))
        return QStringLiteral("🖼");
    if (endsWithAny({".mp3", ".m4a", ".wav", ".aac"}))
        return QStringLiteral("♪");
    return QStringLiteral("📄");
}

// The dialog is modal and blocks here while running its own event loop, so the screen may be gone
// by the time it returns and the caller has to check. Cancelling gives an empty string, which
// becomes nullopt so that callers can tell "no choice" from a path.
QCoro::Task<std::optional<QString>> roomSystemPicker(QWidget* at, QString title)
{
    const QString chosen = QFileDialog::getExistingDirectory(at, title);
    co_return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
}

} // namespace

// A null server means the process's own one. The three hooks must be set before _rebuild, because
// building the settings tab calls makePublicModeCard. Hooks replaced from outside after
// construction therefore take effect at the next use, and for the card that is the next rebuild.
LiveServerRoomScreen::LiveServerRoomScreen(CharactersServer* server, QWidget* parent)
    : QWidget(parent)
    , _server(server ? server : &CharactersServer::instance())
{
    pickFolder = [this](QString title) { return roomSystemPicker(this, title); };
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    makePublicModeCard = [this] {
        auto* card = new ServerPublicModeCard;
        // The card keeps this lambda for as long as it lives, so the server is held weakly: once
        // it is destroyed, the answer is simply false. A server that is still starting also counts
        // as not listening.
        QPointer<CharactersServer> server = _server;
        card->servers.charactersListening = [server] { return server && server->state() == ServerState::running; };
        card->servers.refreshCameraIce = [] { return IpCameraServer::instance().refreshIce(); };
        return card;
    };
    PhoneKit::stylePage(this);
    _page = new QVBoxLayout(this);
    _page->setContentsMargins(0, 0, 0, 0);
    _page->setSpacing(0);
    QWidget* header = PhoneKit::header(QStringLiteral("🖧"), QStringLiteral("Server Room"), [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->pop();
    });
    // The cast is unchecked and relies on PhoneKit::header using a QHBoxLayout; changing the
    // layout type there would break this line.
    static_cast<QHBoxLayout*>(header->layout())->addStretch(1);
    _page->addWidget(header);
    _page->addWidget(roomDivider(false));
    // Redraws the one card instead of the whole body, so a server event leaves the file tree
    // alone. With the Files tab open there is no card and the call does nothing. Using this as the
    // context drops the connection when the screen dies.
    connect(_server, &CharactersServer::changed, this, [this] { _rebuildOnlineCard(); });
    _rebuild();
    // Waits for the next turn of the event loop, so the constructor has returned before the folder
    // is read and the server is started.
    QTimer::singleShot(0, this, [this] { runReported(_opening(), this, "[ServerRoom]"); });
}

LiveServerRoomScreen::~LiveServerRoomScreen() = default;

// Reads the folder first, then starts the server if it is off. One that is running or starting is
// left alone, and one in the error state is not retried: its message stays on the card until the
// operator presses Start.
QCoro::Task<void> LiveServerRoomScreen::_opening()
{
    QPointer<LiveServerRoomScreen> self = this;
    co_await _reload();
    // The screen may have been closed during the reload, and _server is a member of it, so this
    // check has to come before the state is read.
    if (!self)
        co_return;
    const ServerState state = _server->state();
    if (state != ServerState::running && state != ServerState::starting && state != ServerState::error)
        co_await _server->start();
}

// Tab 0 is the settings; _rebuild shows the files for any other value. Choosing the tab already
// shown returns early and spares a full rebuild.
void LiveServerRoomScreen::setTab(int tab)
{
    if (_tab == tab)
        return;
    _tab = tab;
    _rebuild();
}

void LiveServerRoomScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // _wide holds the layout last built, so a rebuild happens just when the width crosses
    // kWideFrom and not on every step of a drag. _rebuild then updates _wide, which keeps the next
    // comparison correct.
    if ((event->size().width() >= kWideFrom) != _wide)
        _rebuild();
}

// Builds the body afresh from the members, so anything that must outlast a rebuild belongs in a
// member and not in a widget. Callers change the state first and call this afterwards.
void LiveServerRoomScreen::_rebuild()
{
    _wide = width() >= kWideFrom;
    // This often runs inside a click on a button of the old body, such as a tab or a tree row.
    // Deleting the body at once would destroy the sender in the middle of its signal, so deletion
    // waits for the event loop. Hiding it takes it out of the layout meanwhile, so the two bodies
    // don't share the page.
    if (_body) {
        _body->hide();
        _body->deleteLater();
    }
    // Both point into the body that is about to be deleted. The tab built below sets its own
    // again, and the other stays null, which is how _rebuildOnlineCard knows there is nothing to
    // draw.
    _onlineBody = nullptr;
    _treeScroll = nullptr;
    // The body goes into the page before it is filled: a widget that moves into a styled
    // parent re-styles everything under it.
    _body = new QWidget;
    // A wide page puts the navigation beside the tab, a narrow one puts it on top; the divider
    // below turns to match. The cast gives both branches of the conditional one common type.
    auto* lay = _wide ? static_cast<QBoxLayout*>(new QHBoxLayout(_body)) : new QVBoxLayout(_body);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    _page->addWidget(_body, 1);
    lay->addWidget(_navigation());
    lay->addWidget(roomDivider(_wide));
    lay->addWidget(_tab == 0 ? _settingsTab() : _filesTab(), 1);
    _body->show();
}

// Empty while loading, so that a folder not yet read is not reported as holding no files. The
// navigation, the bar of the Files tab and the root row share this text.
QString LiveServerRoomScreen::_filesSubtitle() const
{
    return _loading ? QString()
                    : ServerRoomTree::countAndSize(ServerRoomTree::totalFiles(_months), ServerRoomTree::totalBytes(_months));
}

// The wide form is a fixed-width column whose buttons have a second line with the subtitle. The
// narrow form is a row with titles alone and rounder buttons.
QWidget* LiveServerRoomScreen::_navigation()
{
    const LivePalette& p = LivePalette::of(this);
    auto* nav = new QWidget;
    auto* lay = _wide ? static_cast<QBoxLayout*>(new QVBoxLayout(nav)) : new QHBoxLayout(nav);
    lay->setContentsMargins(kNavMargin, kNavMargin, kNavMargin, kNavMargin);
    lay->setSpacing(6);
    struct Item {
        QString icon, title, subtitle;
    };
    const Item items[] = {{QStringLiteral("⚙"), QStringLiteral("Settings"), QStringLiteral("The page, its PIN, its folder")},
                          {QStringLiteral("🗀"), QStringLiteral("Files"), _filesSubtitle()}};
    // The index is the tab number: it picks the highlighted button, goes into the object name
    // ("tab0", "tab1") and is what a click hands to setTab.
    for (int i = 0; i < 2; ++i) {
        const bool on = _tab == i;
        auto* b = new QPushButton;
        QString label = items[i].title;
        if (_wide) {
            // The subtitle keeps to one line: cut with an ellipsis inside the column, in the
            // weight it is drawn with, rather than clipped mid-letter.
            QFont drawn = b->font();
            drawn.setWeight(on ? QFont::Bold : QFont::Normal);
            // The text width left in a button: the column less its margins and the button's
            // padding on both sides, and less 2 for the 1px border left and right. A change to the
            // padding or border in the style below has to be matched here.
            const int room = kNavWidth - 2 * kNavMargin - 2 * kNavPadding - 2;
            label = items[i].icon + QStringLiteral("  ") + items[i].title + QLatin1Char('\n')
                    + QFontMetrics(drawn).elidedText(items[i].subtitle, Qt::ElideRight, room);
            b->setToolTip(items[i].subtitle);
        }
        b->setText(label);
        b->setObjectName(QStringLiteral("tab%1").arg(i));
        b->setCursor(Qt::PointingHandCursor);
        // The three-string arg fills %1 to %3, then each single arg fills the lowest number left:
        // %4 the radius, %5 the weight, %6 the padding. The calls must keep that order even though
        // %6 stands first in the text.
        b->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:8px %6px;border-radius:%4px;border:1px solid %3;"
                                        "color:%1;background:%2;font-weight:%5;}")
                             .arg(PhoneKit::css(on ? p.accent : p.text), PhoneKit::css(on ? p.tint : 0),
                                  PhoneKit::css(on ? p.accent : p.line))
                             .arg(_wide ? 8 : 14)
                             .arg(on ? 700 : 400)
                             .arg(kNavPadding));
        connect(b, &QPushButton::clicked, this, [this, i] { setTab(i); });
        lay->addWidget(b);
    }
    lay->addStretch(1);
    if (_wide)
        nav->setFixedWidth(kNavWidth);
    return nav;
}

QWidget* LiveServerRoomScreen::_settingsTab()
{
    QScrollArea* scroll = PhoneKit::scroll();
    auto* column = new QWidget;
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(16, 16, 16, 16);
    lay->setSpacing(14);
    // The card hands its inner layout back through _onlineBody, so it has to exist before
    // _rebuildOnlineCard is called; that call would otherwise return without drawing anything.
    lay->addWidget(PhoneKit::card(QStringLiteral("CONNECT A PHONE OR LAPTOP"), &_onlineBody));
    _rebuildOnlineCard();
    // The hook may be empty or may return null, and in either case the page is built without this
    // card.
    if (makePublicModeCard)
        if (QWidget* card = makePublicModeCard())
            lay->addWidget(card);
    lay->addWidget(_folderCard());
    lay->addStretch(1);
    scroll->setWidget(column);
    return scroll;
}

// Empties the card and fills it again from what the server reports now, keeping no copy of its
// state. It runs when the settings tab is built and on each changed signal from the server.
void LiveServerRoomScreen::_rebuildOnlineCard()
{
    if (!_onlineBody)
        return;
    const LivePalette& p = LivePalette::of(this);
    PhoneKit::clear(_onlineBody);
    // The heading goes back in first, since the card has just been emptied. Its words repeat those
    // given to PhoneKit::card in _settingsTab, so change both together.
    _onlineBody->addWidget(PhoneKit::text(QStringLiteral("CONNECT A PHONE OR LAPTOP"), p.textMuted, 11, true));
    const ServerState state = _server->state();
    const bool running = state == ServerState::running;
    // A running server may not have its online link yet. The code, "Copy link" and "New code"
    // depend on ready, while the Start/Stop button depends on running alone.
    const bool ready = running && _server->showingOnline();
    // The tunnel may be null, which counts as no phones.
    const int phones = _server->tunnel() ? int(_server->tunnel()->admitted().size()) : 0;
    QString status;
    quint32 dotColor = p.textFaint;
    switch (state) {
    case ServerState::off:
        status = QStringLiteral("Stopped");
        break;
    case ServerState::starting:
        status = QStringLiteral("Starting…");
        dotColor = p.textMuted;
        break;
    case ServerState::error:
        // The server's own message is preferred; the fixed text stands in when it gives none.
        status = _server->errorText().value_or(QStringLiteral("Could not start"));
        dotColor = kRoomAmber;
        break;
    case ServerState::running:
        if (!ready) {
            status = QStringLiteral("Getting the link ready… (needs the internet)");
            dotColor = kRoomAmber;
        } else {
            // With 0 phones the line invites a scan, with 1 it reads "1 device connected", and
            // with 3 "3 devices connected".
            status = phones == 0   ? QStringLiteral("Ready — scan the code with a phone")
                     : phones == 1 ? QStringLiteral("1 device connected")
                                   : QString::number(phones) + QStringLiteral(" devices connected");
            dotColor = kRoomGreen;
        }
        break;
    }
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(PhoneKit::dot(dotColor));
    QLabel* statusText = PhoneKit::text(status, p.text, 14, true);
    statusText->setObjectName(QStringLiteral("onlineStatus"));
    statusText->setWordWrap(true);
    statusRow->addWidget(statusText, 1);
    QPointer<LiveServerRoomScreen> self = this;
    // The value of running is captured as it was when the button was labelled, so a click does
    // what the label says. Start is the highlighted form, Stop the plain one.
    QPushButton* startStop = PhoneKit::button(running ? QStringLiteral("■ Stop") : QStringLiteral("▶ Start"), !running, [self, running] {
        if (self)
            runReported(running ? self->_server->stop() : self->_server->start(), self.data(), "[ServerRoom]");
    });
    startStop->setObjectName(QStringLiteral("startStop"));
    statusRow->addWidget(startStop);
    _onlineBody->addLayout(statusRow);

    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(16);
    // Running without a link shows the waiting form. Stopped, starting and failed all show the off
    // form, since none of them is running.
    const PhoneKit::CodeShow show = ready ? PhoneKit::CodeShow::code : running ? PhoneKit::CodeShow::waiting : PhoneKit::CodeShow::off;
    codeRow->addWidget(PhoneKit::codeBox(show, _server->url(), 200, 12), 0, Qt::AlignTop);
    auto* steps = new QVBoxLayout;
    const QString stepTexts[] = {QStringLiteral("Scan this code with the phone camera, or send the link."),
                                 QStringLiteral("The page opens in the browser. No app is needed."),
                                 QStringLiteral("Type the entries or send files. They reach this computer at once.")};
    for (int i = 0; i < 3; ++i) {
        auto* step = new QHBoxLayout;
        step->addWidget(PhoneKit::text(QString::number(i + 1), p.accent, 13, true), 0, Qt::AlignTop);
        QLabel* t = PhoneKit::text(stepTexts[i], p.textSoft);
        t->setWordWrap(true);
        step->addWidget(t, 1);
        steps->addLayout(step);
    }
    auto* pinRow = new QHBoxLayout;
    pinRow->addWidget(PhoneKit::text(QStringLiteral("PIN  "), p.textMuted));
    QLabel* pin = PhoneKit::text(_server->pin(), p.accent, 20, true);
    pin->setObjectName(QStringLiteral("pin"));
    // setStyleSheet replaces the whole sheet, so the spacing is appended to the existing one to
    // keep the colour and size set by PhoneKit::text.
    pin->setStyleSheet(pin->styleSheet() + QStringLiteral("letter-spacing:4px;"));
    pinRow->addWidget(pin);
    pinRow->addStretch(1);
    steps->addLayout(pinRow);
    QLabel* pinNote = PhoneKit::text(QStringLiteral("The page asks for it. Share it only with people you trust."), p.textMuted, 12);
    pinNote->setWordWrap(true);
    steps->addWidget(pinNote);
    steps->addStretch(1);
    // A layout has no maximum width of its own, so the steps go into a widget that does; this
    // keeps the lines from stretching across a wide window.
    auto* stepsBox = new QWidget;
    stepsBox->setLayout(steps);
    stepsBox->setMaximumWidth(520);
    codeRow->addWidget(stepsBox, 1);
    _onlineBody->addLayout(codeRow);

    // The row exists just while at least one device is blocked. Its button lifts the block for all
    // of them together, not for one device.
    if (const int blocked = _server->blockedDevices(); blocked > 0) {
        auto* blockRow = new QHBoxLayout;
        blockRow->addWidget(PhoneKit::text(QStringLiteral("⊘"), kRoomAmber, 16));
        QLabel* line = PhoneKit::text(blocked == 1 ? QStringLiteral("1 device blocked after wrong PINs")
                                                   : QString::number(blocked) + QStringLiteral(" devices blocked after wrong PINs"),
                                      p.text);
        line->setObjectName(QStringLiteral("blockedLine"));
        blockRow->addWidget(line, 1);
        blockRow->addWidget(PhoneKit::button(QStringLiteral("Unblock"), false, [self] {
            if (self)
                self->_server->unblockAll();
        }));
        _onlineBody->addLayout(blockRow);
    }

    auto* buttons = new QHBoxLayout;
    QPushButton* copy = PhoneKit::button(QStringLiteral("Copy link"), true, [self] {
        if (self)
            self->_copy(self->_server->url(), QStringLiteral("Link copied"));
    });
    QPushButton* newCode = PhoneKit::button(QStringLiteral("New code"), false, [self] {
        if (self)
            runReported(self->_newOnlineCode(), self.data(), "[ServerRoom]");
    });
    // Without a ready link there is nothing to copy or replace. "Change PIN" is left enabled
    // because the PIN doesn't depend on the link.
    copy->setEnabled(ready);
    newCode->setEnabled(ready);
    buttons->addWidget(copy);
    buttons->addWidget(newCode);
    buttons->addWidget(PhoneKit::button(QStringLiteral("Change PIN"), false, [self] {
        if (self)
            runReported(self->_changePin(), self.data(), "[ServerRoom]");
    }));
    buttons->addStretch(1);
    _onlineBody->addLayout(buttons);
}

// Shows _folder as the last _reload left it. The two buttons that change the folder save the
// setting and reload, and that rebuild is what brings the new path into this card.
QWidget* LiveServerRoomScreen::_folderCard()
{
    const LivePalette& p = LivePalette::of(this);
    QVBoxLayout* body = nullptr;
    QFrame* card = PhoneKit::card(QStringLiteral("FOLDER FOR FILES FROM THE PAGE"), &body);
    QLabel* path = PhoneKit::text(_folder, p.text, 13);
    path->setObjectName(QStringLiteral("folderPath"));
    path->setWordWrap(true);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(path);
    auto* buttons = new QHBoxLayout;
    QPointer<LiveServerRoomScreen> self = this;
    buttons->addWidget(PhoneKit::button(QStringLiteral("Change folder"), false, [self] {
        if (self)
            runReported(self->_changeFolder(), self.data(), "[ServerRoom]");
    }));
    buttons->addWidget(PhoneKit::button(QStringLiteral("Default"), false, [self] {
        if (self)
            runReported(self->_defaultFolder(), self.data(), "[ServerRoom]");
    }));
    buttons->addWidget(PhoneKit::button(QStringLiteral("Open folder"), false, [self] {
        if (self)
            self->_reveal(self->_folder);
    }));
    buttons->addWidget(PhoneKit::button(QStringLiteral("See the files"), false, [self] {
        if (self)
            self->setTab(1);
    }));
    buttons->addStretch(1);
    body->addLayout(buttons);
    QLabel* note = PhoneKit::text(QStringLiteral("Files are filed by month, then by day. Keep the folder on a drive that stays "
                                                 "connected while you are on air."),
                                  p.textSoft);
    note->setWordWrap(true);
    body->addWidget(note);
    body->addWidget(PhoneKit::text(QStringLiteral("Largest file the page may send: 200 MB."), p.textMuted, 11));
    return card;
}

// The bar with the path and its buttons is there even while loading. The tree is added once
// _reload has cleared _loading; until then the tab ends early and _treeScroll stays null.
QWidget* LiveServerRoomScreen::_filesTab()
{
    const LivePalette& p = LivePalette::of(this);
    auto* tab = new QWidget;
    auto* lay = new QVBoxLayout(tab);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(14, 10, 14, 10);
    bar->addWidget(PhoneKit::text(QStringLiteral("🗀"), p.accent, 16));
    QLabel* path = PhoneKit::text(_folder, p.text);
    // A label that doesn't wrap otherwise asks for the full width of its text, so a long path
    // would force the whole window wider. With an explicit minimum it can shrink.
    path->setMinimumWidth(40);
    bar->addWidget(path, 1);
    if (!_loading) {
        QLabel* totals = PhoneKit::text(_filesSubtitle(), p.textMuted);
        totals->setObjectName(QStringLiteral("totals"));
        bar->addWidget(totals);
    }
    QPointer<LiveServerRoomScreen> self = this;
    bar->addWidget(PhoneKit::button(QStringLiteral("Refresh"), false, [self] {
        if (self)
            runReported(self->_reload(), self.data(), "[ServerRoom]");
    }));
    bar->addWidget(PhoneKit::button(QStringLiteral("Open"), false, [self] {
        if (self)
            self->_reveal(self->_folder);
    }));
    lay->addLayout(bar);
    lay->addWidget(roomDivider(false));
    if (_loading) {
        lay->addWidget(PhoneKit::text(QStringLiteral("Reading…"), p.textMuted), 0, Qt::AlignCenter);
        lay->addStretch(1);
        return tab;
    }
    _treeScroll = PhoneKit::scroll();
    auto* rowsBox = new QWidget;
    rowsBox->setObjectName(QStringLiteral("treeRows"));
    auto* rows = new QVBoxLayout(rowsBox);
    rows->setContentsMargins(0, 6, 0, 6);
    rows->setSpacing(0);
    _addTreeRows(rows);
    // Takes up the spare height, so that a few rows stay together at the top instead of spreading
    // out.
    rows->addStretch(1);
    _treeScroll->setWidget(rowsBox);
    lay->addWidget(_treeScroll, 1);
    return tab;
}

// Turns the tree into a flat list of rows, where the level gives the indent. Rows under a closed
// node are not created at all, so opening one needs a rebuild.
void LiveServerRoomScreen::_addTreeRows(QVBoxLayout* rows)
{
    const LivePalette& p = LivePalette::of(this);
    QPointer<LiveServerRoomScreen> self = this;
    // The outer lambda runs during this build and may use this directly. The inner one runs at a
    // later click, so it holds the screen weakly and has its own copies of the text, path and
    // level.
    auto deleteAction = [this, self](const QString& what, const QString& path, ServerRoomTree::Level level) {
        return _action(QStringLiteral("🗑"), QStringLiteral("Delete"), [self, what, path, level] {
            if (self)
                runReported(self->_confirmDelete(what, path, level), self.data(), "[ServerRoom]");
        });
    };
    // cleanPath drops a trailing slash, after which fileName would be empty: "D:/Media/" becomes
    // "D:/Media" and gives "Media". The word "files" stands in while no folder is known.
    const QString rootName = _folder.isEmpty() ? QStringLiteral("files") : QFileInfo(QDir::cleanPath(_folder)).fileName();
    const QString totals = _months.empty() ? QString() : _filesSubtitle();
    // The root row gets no actions, so the tree offers no way to delete the whole folder.
    rows->addWidget(_row(0, rootName, totals, !_months.empty(), _folder, QStringLiteral("🗀"), {}));
    if (_months.empty()) {
        QLabel* none = PhoneKit::text(QStringLiteral("Nothing has been sent yet."), p.textMuted);
        none->setObjectName(QStringLiteral("nothingSent"));
        none->setContentsMargins(34, 8, 8, 8);
        rows->addWidget(none);
        return;
    }
    if (!_expanded.contains(_folder))
        return;
    for (const ServerRoomTree::MonthNode& month : _months) {
        rows->addWidget(_row(1, month.label(), ServerRoomTree::countAndSize(month.files(), month.bytes()), !month.days.empty(),
                             month.path, QStringLiteral("🗀"),
                             {deleteAction(QStringLiteral("everything from ") + month.label(), month.path, ServerRoomTree::Level::month)}));
        if (!_expanded.contains(month.path))
            continue;
        for (const ServerRoomTree::DayNode& day : month.days) {
            // Copied for the handler below, which outlives this loop; the node itself goes away
            // when a reload replaces _months.
            const QString dayPath = day.path;
            rows->addWidget(_row(2, day.label(), ServerRoomTree::countAndSize(int(day.fileNodes.size()), day.bytes()),
                                 !day.fileNodes.empty(), day.path, QStringLiteral("🗀"),
                                 {_action(QStringLiteral("↗"), QStringLiteral("Show in folder"),
                                          [self, dayPath] {
                                              if (self)
                                                  self->_reveal(dayPath);
                                          }),
                                  deleteAction(QStringLiteral("the files from ") + day.label(), day.path, ServerRoomTree::Level::day)}));
            if (!_expanded.contains(day.path))
                continue;
            for (const ServerRoomTree::FileNode& file : day.fileNodes) {
                const QString filePath = file.path;
                rows->addWidget(_row(3, file.name, ServerRoomTree::sizeText(file.size), false, file.path, roomFileIcon(file.name),
                                     {_action(QStringLiteral("⧉"), QStringLiteral("Copy path"),
                                              [self, filePath] {
                                                  if (self)
                                                      self->_copy(filePath, QStringLiteral("Path copied"));
                                              }),
                                      deleteAction(file.name, file.path, ServerRoomTree::Level::file)}));
            }
        }
    }
}

// Makes one line of the tree at level 0 root, 1 month, 2 day or 3 file. The texts are drawn by
// labels inside, so the button has none of its own; the properties make the row's data readable
// from the button. The actions arrive without a parent and are taken over by the row's layout.
QWidget* LiveServerRoomScreen::_row(int level, const QString& name, const QString& trailing, bool hasChildren, const QString& path,
                                    const QString& icon, const QList<QWidget*>& actions)
{
    const LivePalette& p = LivePalette::of(this);
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("treeRow"));
    row->setProperty("level", level);
    row->setProperty("label", name);
    row->setProperty("trailing", trailing);
    row->setProperty("path", path);
    row->setFlat(true);
    row->setMinimumHeight(34);
    row->setStyleSheet(QStringLiteral("QPushButton#treeRow{border:none;text-align:left;background:transparent;}"
                                      "QPushButton#treeRow:hover{background:%1;}")
                           .arg(PhoneKit::css(p.tint)));
    auto* lay = new QHBoxLayout(row);
    // Each level moves 18 pixels in: the root starts at 8, a month at 26, a day at 44 and a file
    // at 62.
    lay->setContentsMargins(8 + 18 * level, 2, 10, 2);
    lay->setSpacing(6);
    const bool open = _expanded.contains(path);
    QLabel* arrow = PhoneKit::text(hasChildren ? (open ? QStringLiteral("▾") : QStringLiteral("▸")) : QString(), p.textMuted, 12);
    // The column keeps its width even when there is no arrow, so icons and names on one level line
    // up.
    arrow->setFixedWidth(12);
    lay->addWidget(arrow);
    lay->addWidget(PhoneKit::text(icon, level == 3 ? p.textSoft : p.accent, 14));
    lay->addWidget(PhoneKit::text(name, p.text, 13, level < 2), 1);
    lay->addWidget(PhoneKit::text(trailing, p.textMuted, 12));
    for (QWidget* action : actions)
        lay->addWidget(action);
    // File rows have nothing to open, so a click on them does nothing; their action buttons still
    // work.
    if (level < 3)
        connect(row, &QPushButton::clicked, this, [this, path] { toggleRow(path); });
    return row;
}

// The style set here replaces the one from PhoneKit::button, leaving a bare glyph. The tip also
// serves as the object name, so changing its wording changes what the button is found by.
QWidget* LiveServerRoomScreen::_action(const QString& glyph, const QString& tip, std::function<void()> onTap)
{
    auto* b = PhoneKit::button(glyph, false, std::move(onTap));
    b->setToolTip(tip);
    b->setObjectName(tip);
    b->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:2px 6px;color:%1;}")
                         .arg(PhoneKit::css(LivePalette::of(this).textSoft)));
    return b;
}

void LiveServerRoomScreen::toggleRow(const QString& path)
{
    // remove returns false when the path was not in the set, which means the row was closed and
    // has to be opened. The path may belong to the handler of the clicked row, and it stays valid
    // through _rebuild because the old body is deleted later.
    if (!_expanded.remove(path))
        _expanded.insert(path);
    _rebuild();
}

// Every route that changes the folder or its files ends here. Open rows are kept by path, so they
// stay open across a reload. The root, the first month and its first day are opened each time,
// even if the operator had closed them.
QCoro::Task<void> LiveServerRoomScreen::_reload()
{
    QPointer<LiveServerRoomScreen> self = this;
    std::optional<QString> stored = co_await SettingsService::getCharactersPath();
    if (!self)
        co_return;
    // A missing or blank setting falls back to the default folder. Trimming serves the test alone;
    // a stored path is used exactly as it was saved.
    _folder = stored && !stored->trimmed().isEmpty() ? *stored : SettingsService::defaultCharactersPath();
    _months = ServerRoomTree::read(_folder);
    _loading = false;
    _expanded.insert(_folder);
    if (!_months.empty()) {
        _expanded.insert(_months.front().path);
        if (!_months.front().days.empty())
            _expanded.insert(_months.front().days.front().path);
    }
    _rebuild();
}

// mkpath also succeeds for a folder that already exists, so this creates it when needed, for
// instance before the first file has come in. The empty path is turned away first, as it names no
// folder.
void LiveServerRoomScreen::_reveal(const QString& folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        _message(QStringLiteral("The folder could not be made."), true);
        return;
    }
    if (!openUrl(QUrl::fromLocalFile(folder)))
        _message(QStringLiteral("The folder could not be opened."), true);
}

void LiveServerRoomScreen::_message(const QString& text, bool error)
{
    if (error)
        Notice::showError(this, text);
    else
        Notice::show(this, text);
}

void LiveServerRoomScreen::_copy(const QString& text, const QString& note)
{
    QGuiApplication::clipboard()->setText(text);
    Notice::show(this, note, 4000);
}

// Nothing is changed if the dialog gives no PIN or the screen closes while it is open. No check
// follows the second wait because no member is used after it.
QCoro::Task<void> LiveServerRoomScreen::_changePin()
{
    QPointer<LiveServerRoomScreen> self = this;
    auto awaited = PhoneKit::askPin(
        this, QStringLiteral("PIN"), _server->pin(),
        QStringLiteral("6 digits. It stays until you change it. Changing it signs out every device; each must type the new PIN."));
    const std::optional<QString> pin = co_await awaited;
    if (self && pin) {
        auto awaited = _server->setPin(*pin);
        co_await awaited;
    }
}

// Asks first, since devices holding the old code are cut off. Declining, or closing the screen
// during the question, keeps the current code.
QCoro::Task<void> LiveServerRoomScreen::_newOnlineCode()
{
    QPointer<LiveServerRoomScreen> self = this;
    auto awaited = LiveDialog::confirm(this, QStringLiteral("New code"),
                                                  QStringLiteral("The old code will stop working. Devices using it must scan the new code."),
                                                  QStringLiteral("New code"));
    const bool yes = co_await awaited;
    if (self && yes)
        co_await _server->newOnlineCode();
}

// The text and path are taken by value because a coroutine keeps its parameters in its own frame.
// References could dangle while the dialog is open, as a rebuild may destroy the button whose
// handler passed them.
QCoro::Task<void> LiveServerRoomScreen::_confirmDelete(QString what, QString path, ServerRoomTree::Level level)
{
    QPointer<LiveServerRoomScreen> self = this;
    auto awaited = LiveDialog::confirm(
        this, QStringLiteral("Delete?"),
        QStringLiteral("This removes ") + what + QStringLiteral(". A box that is playing one of these files will have nothing to play."),
        QStringLiteral("Delete"));
    const bool yes = co_await awaited;
    if (!self || !yes)
        co_return;
    // A failure is reported but doesn't end the routine: the reload below still runs, so the tree
    // shows what is really left on the disk.
    if (const std::optional<QString> failure = ServerRoomTree::remove(_folder, path, level))
        _message(*failure, true);
    // Forgets that the month or day was open, so the set doesn't collect paths that are gone. File
    // paths are never put in it, as file rows can't be toggled.
    if (level != ServerRoomTree::Level::file)
        _expanded.remove(path);
    co_await _reload();
}

// A cancelled picker leaves the setting as it was. Otherwise the path is saved first and then read
// back by _reload, so the page shows the stored value. Nothing here moves files from the old
// folder.
QCoro::Task<void> LiveServerRoomScreen::_changeFolder()
{
    QPointer<LiveServerRoomScreen> self = this;
    auto awaited = pickFolder(QStringLiteral("Folder for files sent from the page"));
    const std::optional<QString> chosen = co_await awaited;
    if (!self || !chosen || chosen->isEmpty())
        co_return;
    auto saving = SettingsService::setCharactersPath(*chosen);
    co_await saving;
    if (self)
        co_await _reload();
}

// Stores the default path as an ordinary choice instead of clearing the setting, so _reload finds
// it the same way as a picked folder.
QCoro::Task<void> LiveServerRoomScreen::_defaultFolder()
{
    QPointer<LiveServerRoomScreen> self = this;
    auto awaited = SettingsService::setCharactersPath(SettingsService::defaultCharactersPath());
    co_await awaited;
    if (self)
        co_await _reload();
}
