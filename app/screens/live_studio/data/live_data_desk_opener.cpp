/*
 * Opens the data desk and the server room over the studio and links both to the characters server,
 * the variable feed and the bulletins' owner. Opening a page runs in a fixed order: wire the
 * server, find the navigator, push the page, announce it, wait for it to close, then rebuild the
 * studio. The studio, the feed or the opener can be destroyed during a wait, so callbacks hold
 * QPointers and coroutines test theirs again after a wait before going on. The desk gets its link
 * to the studio as a set of hooks built in makeDesk.
 */
#include "app/screens/live_studio/data/live_data_desk_opener.h"

#include "app/models/video_file_item.h"
#include "app/screens/live_studio/data/live_bulletin_book.h"
#include "app/screens/live_studio/data/live_bulletin_panel.h"
#include "app/screens/live_studio/data/live_election_panel.h"
#include "app/screens/live_studio/base/studio_desk.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/phone/live_data_desk_screen.h"
#include "app/screens/live_studio/phone/live_server_room_screen.h"
#include "app/screens/live_studio/base/scene_media_pick.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"
#include "app/services/characters_server.h"
#include "app/utils/logged_task.h"
#include "app/widgets/navigator.h"

#include <qcoro/qcorotask.h>

LiveDataDeskOpener::LiveDataDeskOpener(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
{
    // of() finds the opener by this exact name, so the two strings must stay equal.
    setObjectName(QStringLiteral("liveDataDeskOpener"));
}

// Can be called repeatedly: a second call returns the opener found by of() and installs nothing
// again. A null screen gives null.
LiveDataDeskOpener* LiveDataDeskOpener::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    if (LiveDataDeskOpener* existing = of(screen))
        return existing;
    auto* opener = new LiveDataDeskOpener(screen);
    LiveBulletinBook::attach(screen);
    LiveVariableFeed* feed = LiveVariableFeed::attach(screen);
    QPointer<LiveStudio> guard(screen);
    // A picker that is already installed on the feed is kept.
    if (!feed->pickMedia)
        feed->pickMedia = [guard](bool picturesOnly) -> QCoro::Task<std::optional<QString>> {
            if (!guard)
                co_return std::nullopt;
            // The flag is inverted on the way: picturesOnly = true passes false as the second
            // argument, and false passes true.
            auto picking = SceneMediaPick::pickMedia(guard, !picturesOnly);
            const std::optional<VideoFileItem> item = co_await picking;
            co_return item ? std::optional<QString>(item->path) : std::nullopt;
        };
    // The text boxes may be absent, and a handler they already have is left in place. The callback
    // returns nothing, so the coroutine is started through runLogged instead of being awaited.
    if (LiveTextBoxes* boxes = LiveTextBoxes::of(screen); boxes && !boxes->openVariables) {
        QPointer<LiveDataDeskOpener> self(opener);
        boxes->openVariables = [self] {
            if (self)
                runLogged(self->openDataDesk(), "DataDesk");
        };
    }
    return opener;
}

LiveDataDeskOpener* LiveDataDeskOpener::of(const LiveStudio* screen)
{
    // Searches direct children only, so an opener deeper in the widget tree is not returned. A
    // null screen gives null.
    return screen ? screen->findChild<LiveDataDeskOpener*>(QStringLiteral("liveDataDeskOpener"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void LiveDataDeskOpener::setServer(CharactersServer* server)
{
    server_ = server;
}

CharactersServer* LiveDataDeskOpener::server() const
{
    // server_ is a QPointer, so it turns null when the set server is destroyed, and from then on
    // the application's instance is used. Callers therefore ask again each time instead of storing
    // the result.
    return server_ ? static_cast<CharactersServer*>(server_.data()) : &CharactersServer::instance();
}

LiveDataDeskScreen* LiveDataDeskOpener::dataDesk() const
{
    return static_cast<LiveDataDeskScreen*>(desk_.data());
}

// Both open methods await this before pushing a page, and the desk starts it again when it creates
// a server room. It must tolerate a studio that is already gone.
QCoro::Task<void> LiveDataDeskOpener::wire()
{
    if (!screen_)
        co_return;
    auto wiring = LiveVariableFeed::attach(screen_)->wireCharactersServer(*server());
    co_await wiring;
}

LiveDataDeskScreen* LiveDataDeskOpener::makeDesk(int tab)
{
    LiveVariableFeed* feed = LiveVariableFeed::attach(screen_);
    LiveBulletinBook* book = LiveBulletinBook::attach(screen_);
    QPointer<LiveStudio> screen = screen_;
    QPointer<LiveVariableFeed> f(feed);
    QPointer<LiveBulletinBook> b(book);
    // One picker shared by the desk itself, the bulletins page and the election page. It answers
    // nullopt when the feed no longer exists, the same type of result as a pick without a value.
    auto pick = [f](LiveVarType type) -> QCoro::Task<std::optional<QString>> {
        if (!f)
            co_return std::nullopt;
        auto picking = f->pickVariableValue(type);
        std::optional<QString> picked = co_await picking;
        co_return picked;
    };
    DataDeskHooks hooks;
    hooks.onSave = [screen] {
        if (screen)
            screen->saveScenes();
    };
    hooks.onPushVariable = [f](const LiveVariable& variable) {
        if (f)
            f->pushVariableToBoxes(variable.name);
    };
    // Without a feed the count is 0.
    hooks.boundBoxCount = [f](const QString& name) { return f ? f->boundBoxCount(name) : 0; };
    hooks.pickValue = pick;
    hooks.onElectionSaved = [f] {
        if (f)
            f->onElectionSaved();
    };
    hooks.bulletinPage = [b, pick]() -> QWidget* {
        if (!b)
            return nullptr;
        // The panel keeps a reference to the book's bulletins, not a copy, so the book has to
        // outlive the panel. Changes are saved through the second argument.
        return new BulletinPanel(b->bulletins(), [b] { if (b) b->save(); }, pick);
    };
    hooks.electionPage = [f, pick](ElectionBoard& board, std::function<void(bool)> setUnsaved) -> QWidget* {
        return new ElectionPanel(board, [f] { if (f) f->onElectionSaved(); }, pick, std::move(setUnsaved));
    };
    auto* desk = new LiveDataDeskScreen(screen_->state().book.variables, feed->board(), std::move(hooks), tab, server());
    QPointer<LiveDataDeskOpener> self(this);
    desk->makeServerRoom = [self]() -> LiveServerRoomScreen* {
        // The room pushed from the desk is wired like the studio's own.
        if (self)
            runLogged(self->wire(), "DataDesk");
        return new LiveServerRoomScreen(self ? self->server() : nullptr);
    };
    // With the desk as receiver, Qt drops this connection when either the feed or the desk is
    // destroyed.
    connect(feed, &LiveVariableFeed::boardChanged, desk, &LiveDataDeskScreen::boardChanged);
    return desk;
}

LiveServerRoomScreen* LiveDataDeskOpener::makeServerRoom()
{
    return new LiveServerRoomScreen(server());
}

// Does nothing while a desk is already open. The coroutine lasts until the desk is closed.
QCoro::Task<void> LiveDataDeskOpener::openDataDesk(int tab)
{
    QPointer<LiveDataDeskOpener> self(this);
    if (!screen_ || desk_)
        co_return;
    auto wiring = wire();
    co_await wiring;
    Navigator* nav = self && screen_ ? Navigator::of(screen_) : nullptr;
    // desk_ is tested a second time because two calls can both pass the first test while wiring is
    // pending; the one that resumes later stops here.
    if (!nav || desk_)
        co_return;
    // The desk takes the whole window: the studio's sources view does not stay open under it.
    if (screen_->state().sourcesSceneId) {
        screen_->state().sourcesSceneId.reset();
        if (StudioDesk* studioDesk = screen_->deskFrame())
            studioDesk->requestBuild();
    }
    LiveDataDeskScreen* desk = makeDesk(tab);
    // Set before the push and the signal, so a pageOpened handler can already reach the desk
    // through dataDesk().
    desk_ = desk;
    auto shown = nav->pushForResult(desk);
    // Emitted between the push and the wait, since the wait ends only when the page is closed.
    emit pageOpened(desk);
    co_await shown;
    if (!self)
        co_return;
    // Clearing this lets the next openDataDesk() pass its test even if the closed desk has not
    // been deleted yet.
    desk_ = nullptr;
    rebuildStudio();
}

// Follows the same steps as openDataDesk(), but the room is not remembered, so there is no test
// for one already open.
QCoro::Task<void> LiveDataDeskOpener::openServerRoom()
{
    QPointer<LiveDataDeskOpener> self(this);
    if (!screen_)
        co_return;
    auto wiring = wire();
    co_await wiring;
    Navigator* nav = self && screen_ ? Navigator::of(screen_) : nullptr;
    if (!nav)
        co_return;
    LiveServerRoomScreen* room = makeServerRoom();
    auto shown = nav->pushForResult(room);
    emit pageOpened(room);
    co_await shown;
    if (self)
        rebuildStudio();
}

void LiveDataDeskOpener::releaseServer()
{
    CharactersServer* s = server();
    s->variables.clear();
    s->onSetValue.clear();
    s->onDeleteValue.clear();
    s->election.clear();
    s->onElectionState.clear();
    s->uploadFolder.clear();
    // A QCoro task starts running when called and is not cancelled when its handle is dropped, so
    // stopping continues after this method returns. Keep the clearing above this call.
    auto stopping = s->stop();
    Q_UNUSED(stopping);
}

// Repaints the screen and asks the desk frame, if there is one, to build again.
void LiveDataDeskOpener::rebuildStudio()
{
    if (!screen_)
        return;
    screen_->update();
    if (StudioDesk* desk = screen_->deskFrame())
        desk->requestBuild();
}
