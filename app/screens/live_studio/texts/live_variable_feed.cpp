/*
 * Carries variable values from the scene book, the phones and the election board to the texts and
 * source windows bound to them. Changes end in pushVariableToBoxes(), which copies the values into
 * scenes of both orientations, saves, and renders or pushes what the current program scene shows.
 * Election changes pass through syncElectionVariables(), which gathers the saves and pushes of
 * several variables into one. Coroutines hold a copy of the shared alive flag and test it before
 * touching the feed after a wait.
 */
#include "app/screens/live_studio/texts/live_variable_feed.h"

#include "app/models/live/election_demo.h"
#include "app/models/live/election_field.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/services/characters_server.h"
#include "app/services/live/live_fill_image.h"
#include "app/services/settings_service.h"
#include "app/utils/app_logger.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

namespace {

// Starts nothing itself: the coroutine is already running when it arrives. Taking the handle here
// lets a caller go on without awaiting, and the work finishes in its own time.
void liveFeedFire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// Values of these types are file paths, so a remote write of one has to pass the folder check
// first.
bool liveFeedMediaType(LiveVarType type)
{
    return type == LiveVarType::image || type == LiveVarType::video || type == LiveVarType::audioVideo;
}

} // namespace

LiveVariableFeed::LiveVariableFeed(LiveStudio* screen, LiveTextRenderer* renderer)
    : QObject(screen)
    , screen_(screen)
    , renderer_(renderer)
{
    setObjectName(QStringLiteral("liveVariableFeed"));
    optimizePicture = [](QString path) { return LiveFillImage::optimize(std::move(path)); };
}

LiveVariableFeed* LiveVariableFeed::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    // One feed per screen: a second attach returns the first, so the election hooks are not wired
    // twice.
    if (LiveVariableFeed* existing = of(screen))
        return existing;
    auto* feed = new LiveVariableFeed(screen, LiveTextRenderer::attach(screen));
    // The hooks belong to the screen and may be called when the feed is gone, hence the guarded
    // pointer in both.
    QPointer<LiveVariableFeed> self(feed);
    SceneBookMember& election = screen->hooks().bookOwners.election;
    election.load = [self](const Json& value) {
        // Every load makes sure of the demo logo, which the demo parties point at.
        ElectionDemo::ensureLogoFileSync();
        ElectionBoard board = ElectionBoard::decode(value);
        if (self) {
            self->board_ = std::move(board);
            self->bumpBoardRevision();
        }
    };
    // Without a feed this answers a null Json instead of a board.
    election.save = [self]() -> Json { return self ? self->board_.toJson() : Json(); };
    // A book read before the feed came keeps its board as it was stored.
    if (!screen->state().projectId.isEmpty())
        feed->board_ = ElectionBoard::decode(screen->state().book.election);
    return feed;
}

LiveVariableFeed* LiveVariableFeed::of(const LiveStudio* screen)
{
    // The object name set in the constructor is the key of this lookup, and only direct children
    // count, so the feed must stay a direct child of the screen.
    return screen ? screen->findChild<LiveVariableFeed*>(QStringLiteral("liveVariableFeed"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// ---- Values on boxes ----

void LiveVariableFeed::pushVariableToBoxes(const QString& name, const std::optional<QString>& exceptTextId)
{
    if (!screen_)
        return;
    LiveStudioState& s = screen_->state();
    const LiveVariable* variable = s.book.variables.byName(name);
    if (!variable)
        return;
    // Names are matched without regard to case, so "Guest" and "guest" reach the same boxes.
    const QString lower = variable->name.toLower();
    const QStringList values = variable->values;
    const QStringList filled = variable->filled();
    bool pushProgram = false;
    for (const bool portrait : {false, true}) {
        LiveScenes& list = s.book.scenes(portrait);
        for (std::size_t i = 0; i < list.scenes.size(); ++i) {
            LiveScene& scene = list.scenes[i];
            for (LiveText& t : scene.texts) {
                if (t.variable.value_or(QString()).toLower() != lower)
                    continue;
                // The excepted text gets its new lines like the others; it is only spared the
                // stale panel and the reopening, which would disturb the editor the change came
                // from.
                t.items = t.linesFrom(values);
                if (t.id != exceptTextId.value_or(QString()) && renderer_)
                    renderer_->textPanelStale(t.id);
                if (t.imageBox) {
                    const std::optional<QString> picture = filled.isEmpty() ? std::nullopt : std::optional(filled.first());
                    liveFeedFire(applyBoxPicture(LiveTextRef{s.projectId, portrait, scene.id, t.id}, picture));
                }
            }
            for (std::optional<LiveSource>& w : scene.windows) {
                if (!w || !w->variable || w->variable->toLower() != lower)
                    continue;
                w->clips = filled;
                w->path = filled.isEmpty() ? std::nullopt : std::optional(filled.first());
                // Only a window in the active scene of the current orientation needs a program
                // push; the other scenes just keep the new clips for later.
                if (portrait == s.portrait() && int(i) == list.active)
                    pushProgram = true;
            }
        }
    }
    // During a board sync the save and push are only noted. The push flag is or-ed, so one
    // variable on the program is enough even if later ones are not.
    if (deferred_) {
        deferredSave_ = true;
        deferredPush_ = deferredPush_ || pushProgram;
    } else {
        screen_->saveScenes();
        if (pushProgram)
            liveFeedFire(screen_->pushActiveScene());
    }
    if (const LiveScene* program = s.activeScene(); program && renderer_) {
        QStringList bound;
        for (const LiveText& t : program->texts)
            if (t.variable.value_or(QString()).toLower() == lower)
                bound << t.id;
        const auto& reopen = screen_->hooks().scenes.reopenSrcText;
        // The ids were collected first, so the loop does not walk the scene's texts while render
        // and reopen callbacks run.
        for (const QString& id : bound) {
            renderer_->scheduleLiveTextRender(id, 0);
            if (reopen && id != exceptTextId.value_or(QString()))
                reopen(id, false);
        }
    }
}

// Sets or clears the picture of one text box. A blank or absent path clears it; otherwise an
// optimized copy is awaited, and if that fails the box keeps the picture it had.
QCoro::Task<void> LiveVariableFeed::applyBoxPicture(LiveTextRef ref, std::optional<QString> path)
{
    auto alive = alive_;
    auto find = [this, &ref]() -> LiveText* {
        if (!screen_ || screen_->state().projectId != ref.projectId)
            return nullptr;
        for (LiveScene& scene : screen_->state().book.scenes(ref.portrait).scenes)
            if (scene.id == ref.sceneId)
                for (LiveText& t : scene.texts)
                    if (t.id == ref.textId)
                        return &t;
        return nullptr;
    };
    if (path && !path->trimmed().isEmpty()) {
        std::optional<QString> copy;
        try {
            auto optimizing = optimizePicture(*path);
            copy = co_await optimizing;
        } catch (const std::exception& e) {
            AppLogger::warn(QStringLiteral("LiveText"), QStringLiteral("box picture failed: ") + QString::fromUtf8(e.what()));
        }
        // The alive flag is read first, because shown() touches members that are gone once the
        // feed is destroyed.
        if (!*alive || !shown() || !copy)
            co_return;
        // Looked up only after the wait: scenes may have been edited or the project changed
        // meanwhile, so a pointer taken earlier could dangle.
        LiveText* t = find();
        if (!t)
            co_return;
        if (t->fillMode == QLatin1String("image"))
            t->fillMode = QStringLiteral("none");
        t->fillImage = *copy;
        if (!t->fillImageTile)
            t->fillImageContain = true;
    } else {
        LiveText* t = find();
        if (!t)
            co_return;
        t->fillImage.reset();
    }
    if (renderer_)
        renderer_->scheduleLiveTextRender(ref.textId, 0);
    refreshScreen();
}

void LiveVariableFeed::bindTextToVariable(const QString& textId, const std::optional<QString>& name)
{
    if (!screen_ || !renderer_)
        return;
    const std::optional<LiveTextRef> ref = renderer_->refOf(textId);
    LiveText* t = ref ? renderer_->find(*ref) : nullptr;
    if (!t)
        return;
    // An unknown name is treated like no name and unbinds the text. Unbinding leaves the items as
    // they are, so the last words stay in the box.
    const LiveVariable* variable = name ? screen_->state().book.variables.byName(*name) : nullptr;
    t->variable = variable ? std::optional(variable->name) : std::nullopt;
    // An index chosen for the earlier variable must not carry over, so it is cleared before the
    // new values are read.
    t->varIndex.reset();
    if (variable) {
        t->items = t->linesFrom(variable->values);
        renderer_->scheduleLiveTextRender(textId, 0);
    }
    renderer_->textPanelStale(textId);
    screen_->saveScenes();
    if (const auto& reopen = screen_->hooks().scenes.reopenSrcText)
        reopen(textId, true);
}

// Counts texts and windows in both orientations. A name bound to one text in a landscape scene and
// one window in a portrait scene gives 2.
int LiveVariableFeed::boundBoxCount(const QString& name) const
{
    if (!screen_ || name.isEmpty())
        return 0;
    int count = 0;
    for (const bool portrait : {false, true}) {
        for (const LiveScene& scene : screen_->state().book.scenes(portrait).scenes) {
            for (const LiveText& t : scene.texts)
                count += t.variable && t.variable->compare(name, Qt::CaseInsensitive) == 0;
            for (const std::optional<LiveSource>& w : scene.windows)
                count += w && w->variable && w->variable->compare(name, Qt::CaseInsensitive) == 0;
        }
    }
    return count;
}

QCoro::Task<std::optional<QString>> LiveVariableFeed::pickVariableValue(LiveVarType type)
{
    if (!pickMedia)
        co_return std::nullopt;
    auto picking = pickMedia(type == LiveVarType::image);
    std::optional<QString> picked = co_await picking;
    co_return picked;
}

// ---- The characters server ----

QCoro::Task<QString> LiveVariableFeed::answerFolder()
{
    auto alive = alive_;
    std::optional<QString> stored;
    try {
        auto reading = SettingsService::getCharactersPath();
        stored = co_await reading;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveText"), QStringLiteral("characters folder unreadable: ") + QString::fromUtf8(e.what()));
    }
    const QString folder = stored && !stored->trimmed().isEmpty() ? *stored : SettingsService::defaultCharactersPath();
    QDir().mkpath(folder);
    // The feed may be gone after the read, so its member is written only while alive; the folder
    // is returned either way, already created if it could be.
    if (*alive)
        charactersFolder_ = folder;
    co_return folder;
}

QCoro::Task<void> LiveVariableFeed::wireCharactersServer(CharactersServer& server)
{
    auto alive = alive_;
    server.variables.set(this, [this] { return screen_ ? screen_->state().book.variables : LiveVariables(); });
    server.onSetValue.set(this, [this](QString name, int index, QString value) { setVariableValueRemotely(name, index, value); });
    server.onDeleteValue.set(this, [this](QString name, int index) { deleteVariableValueRemotely(name, index); });
    server.election.set(this, [this] { return board_; });
    server.onElectionState.set(this, [this](ElectionState state) { applyRemoteElectionState(std::move(state)); });
    server.uploadFolder.set(this, [this] { return answerFolder(); });
    // The callbacks are live before the folder is known. Until this read ends charactersFolder_ is
    // empty, and a phone's non-empty media value is refused.
    auto reading = answerFolder();
    co_await reading;
    Q_UNUSED(alive);
}

bool LiveVariableFeed::remoteMediaAllowed(const QString& value, const QString& folder)
{
    if (value.isEmpty())
        return true;
    if (folder.isEmpty())
        return false;
    const QFileInfo file(value);
    // Canonical paths resolve links and "..", so a link inside the folder that points elsewhere is
    // judged by its target. A folder that does not exist gives an empty root and is refused.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (!file.isAbsolute() || !file.isFile() || root.isEmpty())
        return false;
    const QString real = file.canonicalFilePath();
    // The added slash keeps siblings apart: with root "/data/chars", "/data/chars2/a.png" does not
    // match.
    return !real.isEmpty() && real.startsWith(root + QLatin1Char('/'));
}

void LiveVariableFeed::setVariableValueRemotely(const QString& name, int index, const QString& value)
{
    if (!screen_)
        return;
    LiveVariable* variable = screen_->state().book.variables.byName(name);
    if (!variable || index < 0 || index > kMaxRemoteIndex)
        return;
    if (liveFeedMediaType(variable->type) && !remoteMediaAllowed(value, charactersFolder_)) {
        AppLogger::warn(QStringLiteral("LiveText"), QStringLiteral("a phone's file outside the characters folder was refused"));
        return;
    }
    // Fills the gap with empty values. With two values and index 4 the list grows to five, and
    // positions 2 and 3 stay empty. kMaxRemoteIndex bounds this growth.
    while (variable->values.size() <= index)
        variable->values.append(QString());
    variable->values[index] = value;
    pushVariableToBoxes(variable->name);
    refreshScreen();
}

void LiveVariableFeed::deleteVariableValueRemotely(const QString& name, int index)
{
    if (!screen_)
        return;
    LiveVariable* variable = screen_->state().book.variables.byName(name);
    if (!variable || index < 0 || index >= variable->values.size())
        return;
    // Later values move down by one, so texts bound to the variable are given their lines anew
    // from the shifted list.
    variable->values.removeAt(index);
    pushVariableToBoxes(variable->name);
    screen_->saveScenes();
    refreshScreen();
}

void LiveVariableFeed::applyRemoteElectionState(ElectionState state)
{
    // A refused logo is dropped by itself; the party and the rest of the state are still taken.
    for (ElectionParty& p : state.parties)
        if (p.logo && !remoteMediaAllowed(*p.logo, charactersFolder_))
            p.logo.reset();
    auto same = std::find_if(board_.states.begin(), board_.states.end(),
                             [&state](const ElectionState& s) { return s.id == state.id; });
    if (same != board_.states.end())
        *same = state;
    else
        board_.states.push_back(state);
    // The first state to arrive becomes the open one; later arrivals do not change what is open.
    if (!board_.openId || board_.openId->isEmpty())
        board_.openId = state.id;
    onElectionSaved();
    bumpBoardRevision();
    refreshScreen();
}

// ---- The election board ----

void LiveVariableFeed::bumpBoardRevision()
{
    // The revision rises before the signal, so a listener that reads boardRevision() sees the new
    // number.
    board_.bumpRev();
    emit boardChanged();
}

void LiveVariableFeed::onElectionSaved()
{
    // Variables are written from the board first, so the save below stores both. It runs even if
    // no variable changed, since the board itself may have.
    syncElectionVariables();
    if (screen_)
        screen_->saveScenes();
}

void LiveVariableFeed::syncElectionVariables()
{
    if (!screen_)
        return;
    const QStringList changed = electionWriteVariables(board_, screen_->state().book.variables);
    if (changed.isEmpty())
        return;
    // One save and one push for the whole board, however many fields changed.
    deferred_ = true;
    deferredSave_ = false;
    deferredPush_ = false;
    for (const QString& name : changed)
        pushVariableToBoxes(name);
    deferred_ = false;
    // The flag is down again before this point, so a later direct push saves at once as usual.
    if (deferredSave_ && screen_)
        screen_->saveScenes();
    if (deferredPush_ && screen_)
        liveFeedFire(screen_->pushActiveScene());
}

void LiveVariableFeed::refreshScreen()
{
    if (screen_)
        screen_->update();
}

bool LiveVariableFeed::shown() const
{
    return *alive_ && !screen_.isNull();
}

// Coroutines still waiting hold copies of this flag; lowering it is how they learn that the feed
// is gone.
LiveVariableFeed::~LiveVariableFeed()
{
    *alive_ = false;
}
