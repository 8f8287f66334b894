/*
 * Builds the engine lines of studio text boxes and hands them to the running stream. Two paths
 * meet in buildLiveText: batches, which fill in texts that have words but no build, and edits,
 * which wait out a delay, rebuild one text and then reload its engine item or push the scene. The
 * batch under way, the settled set and the timer tokens decide what may start. Coroutines hold a
 * copy of the shared alive flag and look texts up again by reference after a wait, because the
 * screen, the project or the text may have gone meanwhile.
 */
#include "app/screens/live_studio/texts/live_text_renderer.h"

#include "app/models/live/live_scene.h"
#include "app/models/live/live_text.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/font_service.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/live_text_build.h"
#include "app/utils/app_logger.h"

#include "engine/encodable_json.h"
#include "engine/encodable_value.h"

#include <qcoro/qcorotask.h>

#include <cmath>
#include <coroutine>

namespace {

// Starts a step nobody waits for; each one catches its own failures.
void liveTextFire(QCoro::Task<void>&& task)
{
    // A QCoro task starts running at once, and dropping its handle does not cancel it, so the step
    // carries on after this local is destroyed.
    auto started = std::move(task);
    Q_UNUSED(started);
}

QString liveTextFamily(const QString& families)
{
    // Takes the first name of a comma-separated list: "Roboto, Arial" gives "Roboto".
    return families.section(QLatin1Char(','), 0, 0).trimmed();
}

} // namespace

LiveTextRenderer::LiveTextRenderer(LiveStudio* screen)
    : QObject(screen)
    , screen_(screen)
{
    // The name is the key `of` searches by. If the two strings differed, `attach` would miss the
    // existing renderer and create a second one.
    setObjectName(QStringLiteral("liveTextRenderer"));
    fontSource = [](const QString& families) { return FontService::liveFontSource(families); };
    ensureFont = [](QString family) { return FontService::ensureFontReadyForExport(std::move(family)); };
}

LiveTextRenderer* LiveTextRenderer::attach(LiveStudio* screen)
{
    if (!screen)
        return nullptr;
    if (LiveTextRenderer* existing = of(screen))
        return existing;
    auto* r = new LiveTextRenderer(screen);
    StudioHooks& h = screen->hooks();
    // The slots capture a guarded pointer, so a slot called after the renderer is deleted does
    // nothing.
    QPointer<LiveTextRenderer> self(r);
    h.maybeRenderTexts = [self] {
        if (self)
            self->maybeRenderTexts();
    };
    h.forgetDroppedTextCaches = [self] {
        if (self)
            self->forgetDroppedTextCaches();
    };
    h.resetTextBatches = [self] {
        if (self)
            self->resetTextBatches();
    };
    // Disposal is one-way: the alive flag is not raised again, so the slot suits a closing screen
    // and not a pause.
    h.cancelTextRenderTimers = [self] {
        if (self)
            self->dispose();
    };
    return r;
}

LiveTextRenderer* LiveTextRenderer::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<LiveTextRenderer*>(QStringLiteral("liveTextRenderer"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// ---- Finding texts ----

std::optional<LiveTextRef> LiveTextRenderer::refOf(const QString& textId) const
{
    if (!screen_ || textId.isEmpty())
        return std::nullopt;
    const LiveStudioState& s = screen_->state();
    for (const LiveScene& scene : s.scenes().scenes) {
        for (const LiveText& t : scene.texts) {
            if (t.id == textId)
                return LiveTextRef{s.projectId, s.portrait(), scene.id, t.id};
        }
    }
    return std::nullopt;
}

LiveText* LiveTextRenderer::find(const LiveTextRef& ref) const
{
    if (!screen_)
        return nullptr;
    LiveStudioState& s = screen_->state();
    // A reference taken before a project or orientation change no longer matches and yields null,
    // even if a text with the same id exists in the new scenes.
    if (s.projectId != ref.projectId || s.portrait() != ref.portrait)
        return nullptr;
    for (LiveScene& scene : s.scenes().scenes) {
        if (scene.id != ref.sceneId)
            continue;
        for (LiveText& t : scene.texts) {
            if (t.id == ref.textId)
                return &t;
        }
    }
    return nullptr;
}

// ---- Building ----

QCoro::Task<void> LiveTextRenderer::buildLiveText(LiveTextRef ref)
{
    // The coroutine's own copy of the flag outlives the renderer, so it can be read after a wait
    // without touching `this`.
    auto alive = alive_;
    const LiveText* before = find(ref);
    if (!before)
        co_return;
    // Copied before the wait, since `before` may point to freed memory once other code has run.
    const QString family = liveTextFamily(before->fontFamily);
    // A font that cannot be readied is only logged; the build goes on with whatever source
    // `fontSource` returns.
    try {
        auto readying = ensureFont(family);
        co_await readying;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveText"), QStringLiteral("font not ready: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        AppLogger::warn(QStringLiteral("LiveText"), QStringLiteral("font not ready"));
    }
    // The flag has to be tested before `find`, which reads members of an object that may be gone.
    if (!*alive)
        co_return;
    LiveText* t = find(ref);
    if (!t)
        co_return;
    const LiveFontSource font = fontSource(t->fontFamily);
    const LiveStudioState& s = screen_->state();
    // The draft goes into the build too, and is an empty string when nothing is being typed. A
    // size comes back only in some cases, and only then is the signal sent.
    const std::optional<double> fitted = LiveTextBuild::build(*t, font, s.outW(), s.outH(), drafts_.value(t->id));
    if (fitted)
        emit textFitted(ref.textId, *fitted);
}

// The batch under way: whoever waits for it (TAKE) resumes once its texts are built.
struct LiveTextRenderer::BatchInFlight {
    std::vector<std::coroutine_handle<>> waiting;
    bool done = false;

    void finish()
    {
        // Marking the batch done and emptying the list come before the first resume. A resumed
        // coroutine may run far, and one that awaits this batch again must pass straight through
        // instead of adding itself to a list being walked.
        done = true;
        const auto resuming = std::move(waiting);
        for (std::coroutine_handle<> h : resuming)
            h.resume();
    }

    // The awaiter shares ownership, so the batch stays valid for its waiters after `batch_` has
    // been reset.
    struct Awaiter {
        std::shared_ptr<BatchInFlight> batch;
        bool await_ready() const noexcept { return batch->done; }
        void await_suspend(std::coroutine_handle<> h) { batch->waiting.push_back(h); }
        void await_resume() const noexcept {}
    };
};

std::vector<LiveTextRef> LiveTextRenderer::unbuiltIn(const LiveScene* scene) const
{
    std::vector<LiveTextRef> pending;
    if (!scene || !screen_)
        return pending;
    const LiveStudioState& s = screen_->state();
    // The settled check stops a text that yields no lines from being queued again after each push.
    for (const LiveText& t : scene->texts)
        if (!t.items.isEmpty() && t.engineLines.isEmpty() && !settled_.contains(t.id))
            pending.push_back(LiveTextRef{s.projectId, s.portrait(), scene->id, t.id});
    return pending;
}

void LiveTextRenderer::maybeRenderTexts()
{
    // One batch runs at a time. A call made meanwhile is dropped, not queued; the push after the
    // batch gives the next chance.
    if (batch_ || !shown() || !screen_->state().previewOn)
        return;
    const LiveStudioState& s = screen_->state();
    // The program's texts, and those of the scene in Preview: what TAKE airs is ready
    // before it, so the scene reaches Program once and whole, and Preview shows it.
    std::vector<LiveTextRef> pending = unbuiltIn(s.activeScene());
    // When Preview and Program show the same scene its texts are already listed, and adding them
    // again would build each twice.
    if (s.desk.studioMode && s.stageScene() != s.activeScene()) {
        std::vector<LiveTextRef> staged = unbuiltIn(s.stageScene());
        pending.insert(pending.end(), staged.begin(), staged.end());
    }
    if (pending.empty())
        return;
    // Must be set before `runBatch` is called, because that coroutine starts at once and takes its
    // own reference from `batch_`.
    batch_ = std::make_shared<BatchInFlight>();
    liveTextFire(runBatch(std::move(pending)));
}

QCoro::Task<void> LiveTextRenderer::textsReadyFor(QString sceneId)
{
    auto alive = alive_;
    // A batch may be building these very texts: wait for it rather than race it.
    while (*alive && batch_) {
        // Looped because another waiter may resume first and start a batch of its own; with two
        // waiting switches, the second then finds `batch_` set again and waits once more.
        BatchInFlight::Awaiter joining{batch_};
        co_await joining;
    }
    if (!shown() || !screen_->state().previewOn)
        co_return;
    std::vector<LiveTextRef> pending = unbuiltIn(screen_->state().sceneById(sceneId));
    if (pending.empty())
        co_return;
    batch_ = std::make_shared<BatchInFlight>();
    auto building = runBatch(std::move(pending));
    co_await building;
}

QCoro::Task<void> LiveTextRenderer::runBatch(std::vector<LiveTextRef> pending)
{
    auto alive = alive_;
    // Kept locally so the batch can still be finished when the member has changed or the renderer
    // is gone.
    const std::shared_ptr<BatchInFlight> batch = batch_;
    try {
        for (const LiveTextRef& ref : pending) {
            auto building = buildLiveText(ref);
            co_await building;
            // Leaves the loop instead of returning, so that the waiters are still resumed below.
            if (!*alive)
                break;
            LiveText* t = find(ref);
            if (!t)
                continue;
            const int tries = ++buildTries_[ref.textId];
            const auto font = t->engineStyle.is_object() ? t->engineStyle.find("fontPath") : t->engineStyle.end();
            const bool hasFont = font != t->engineStyle.end() && font->is_string() && !font->get<std::string>().empty();
            // A text settles once it has lines and a font path, or on its fourth try. Without a
            // font path, tries 1 to 3 clear the lines so that `unbuiltIn` lists the text again;
            // try 4 keeps whatever lines there are and ends the retries.
            if ((!t->engineLines.isEmpty() && hasFont) || tries >= kBatchTries) {
                settled_.insert(ref.textId);
            } else {
                t->engineLines.clear();
                t->engineLineSignatures.clear();
            }
        }
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveText"), QStringLiteral("text batch failed: ") + QString::fromUtf8(e.what()));
    }
    // Waiters are resumed even when the screen has closed, otherwise they would stay suspended for
    // good; they check their own flag.
    if (!*alive) {
        batch->finish();
        co_return;
    }
    // Freed before the waiters resume, so that one of them can start its own batch at once.
    if (batch_ == batch)
        batch_.reset();
    // The waiters (a TAKE) switch first, so the push below finds the scene already out.
    batch->finish();
    // Asked again because the resumed waiters may have closed the screen.
    if (!shown())
        co_return;
    liveTextFire(pushAfterBatch());
    if (const auto& sync = screen_->hooks().requestPreviewSync)
        sync();
}

QCoro::Task<void> LiveTextRenderer::pushAfterBatch()
{
    auto alive = alive_;
    // Keeps `idle()` false during the push. Exceptions derived from std::exception are caught
    // below, so the count still comes down after such a failure.
    ++batchPushes_;
    try {
        auto pushing = screen_->pushActiveScene();
        co_await pushing;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveText"), QStringLiteral("push after a text batch failed: ") + QString::fromUtf8(e.what()));
    }
    if (*alive)
        --batchPushes_;
}

void LiveTextRenderer::scheduleLiveTextRender(const QString& textId, int delayMs, bool save)
{
    if (!shown())
        return;
    const std::optional<LiveTextRef> ref = refOf(textId);
    if (!ref)
        return;
    // Each call takes a new token and overwrites the text's previous one, which is what debounces.
    // With edits at 0 and 100 ms and a 140 ms delay, the first timer wakes at 140, finds a newer
    // token and ends; the second renders at 240.
    const std::uint64_t token = ++timerSeq_;
    renderTimers_[textId] = token;
    liveTextFire(fireRender(*ref, token, delayMs, save));
}

QCoro::Task<void> LiveTextRenderer::fireRender(LiveTextRef ref, std::uint64_t token, int delayMs, bool save)
{
    auto alive = alive_;
    auto waiting = LivePollClock::wait(delayMs);
    co_await waiting;
    // A cancelled text has no entry and reads as 0. Tokens start at 1, so its timer cannot match.
    if (!*alive || renderTimers_.value(ref.textId) != token)
        co_return;
    // Removed before rendering, so an edit made during the render gets a timer of its own.
    renderTimers_.remove(ref.textId);
    auto running = runLiveTextRender(ref, save);
    co_await running;
}

QCoro::Task<void> LiveTextRenderer::runLiveTextRender(LiveTextRef ref, bool save)
{
    auto alive = alive_;
    const QString id = ref.textId;
    // Renders of one text do not overlap. Requests that arrive during one collapse into a single
    // mark, which leads to one more render afterwards.
    if (rendering_.contains(id)) {
        renderAgain_.insert(id);
        co_return;
    }
    rendering_.insert(id);
    try {
        auto applying = applyTextEdit(ref, save);
        co_await applying;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveText"), QStringLiteral("text render failed: ") + QString::fromUtf8(e.what()));
    }
    if (!*alive)
        co_return;
    // Reached after a caught failure as well; a text left in `rendering_` would have its later
    // renders turned away.
    rendering_.remove(id);
    if (renderAgain_.remove(id) && shown())
        scheduleLiveTextRender(id, 0, save);
}

QCoro::Task<void> LiveTextRenderer::applyTextEdit(LiveTextRef ref, bool save)
{
    auto alive = alive_;
    // Taken before the build, which can give the text its first lines or take its last ones away
    // and so change its place.
    const int before = engineTextIndex(ref.textId);
    auto building = buildLiveText(ref);
    co_await building;
    if (!*alive || !shown())
        co_return;
    refreshScreen();
    if (save)
        screen_->saveScenes();
    const int after = engineTextIndex(ref.textId);
    // Reloading in place needs an item that existed before and still does. The first words in an
    // empty box go from -1 to an index, so the whole scene is pushed instead.
    if (before == -1 || after == -1) {
        auto pushing = screen_->pushActiveScene();
        co_await pushing;
        co_return;
    }
    if (!screen_->state().stageLive())
        co_return;
    const LiveText* t = find(ref);
    if (!t)
        co_return;
    // The coroutine owns these copies and moves them into the call, so nothing refers to the text
    // during the wait.
    std::vector<QString> lines(t->engineLines.begin(), t->engineLines.end());
    std::vector<QString> sigs(t->engineLineSignatures.begin(), t->engineLineSignatures.end());
    const engine::EncodableValue styleValue = EncodableJson::toEncodable(t->engineStyle);
    engine::EncodableMap style;
    if (const auto* map = styleValue.getIf<engine::EncodableMap>())
        style = *map;
    // Seconds become whole milliseconds: 2.5 gives 2500. Zero or a negative stay falls back to
    // 3000.
    long stayMs = std::lround(t->staySec * 1000);
    if (!(stayMs >= 1))
        stayMs = 3000;
    // While a draft exists the item is reloaded with no animation and no entrance time, so the
    // words being typed appear directly.
    const bool typing = isTypingIn(t->id);
    auto reloading = LiveStreamService::reloadTextItems(after, std::move(lines), std::move(sigs), std::move(style),
                                                        int(stayMs), typing ? QStringLiteral("none") : t->animation,
                                                        t->animMs, typing ? 0 : t->inTimeMs);
    co_await reloading;
}

// ---- Questions ----

bool LiveTextRenderer::isTypingIn(const QString& textId) const
{
    // A draft of spaces alone does not count as typing.
    return !drafts_.value(textId).trimmed().isEmpty();
}

int LiveTextRenderer::engineTextIndex(const QString& textId) const
{
    if (!screen_)
        return -1;
    const LiveScene* stage = screen_->state().stageScene();
    if (!stage)
        return -1;
    // Only texts with lines take an engine index. For A built, B empty and C built, C is 1 and B
    // is -1.
    int count = 0;
    for (const LiveText& t : stage->texts) {
        if (t.id == textId)
            return t.engineLines.isEmpty() ? -1 : count;
        if (!t.engineLines.isEmpty())
            ++count;
    }
    return -1;
}

// ---- Drafts ----

void LiveTextRenderer::setDraft(const QString& textId, const QString& text, std::optional<int> item)
{
    drafts_[textId] = text;
    // A draft set without an item drops the old item number, which belonged to the previous draft.
    if (item)
        draftItems_[textId] = *item;
    else
        draftItems_.remove(textId);
}

void LiveTextRenderer::clearDraft(const QString& textId)
{
    drafts_.remove(textId);
    draftItems_.remove(textId);
}

std::optional<int> LiveTextRenderer::draftItem(const QString& textId) const
{
    const auto it = draftItems_.constFind(textId);
    // None is kept apart from item 0, which is a valid place.
    return it == draftItems_.constEnd() ? std::nullopt : std::optional<int>(*it);
}

// ---- Caches ----

void LiveTextRenderer::forgetDroppedTextCaches()
{
    if (!screen_)
        return;
    QSet<QString> ids;
    for (const LiveScene& scene : screen_->state().scenes().scenes)
        for (const LiveText& t : scene.texts)
            ids.insert(t.id);
    auto dropHash = [&ids](auto& hash) {
        // Erasing returns the next entry, so the iterator is not advanced a second time.
        for (auto it = hash.begin(); it != hash.end();)
            it = ids.contains(it.key()) ? std::next(it) : hash.erase(it);
    };
    auto dropSet = [&ids](QSet<QString>& set) {
        for (auto it = set.begin(); it != set.end();)
            it = ids.contains(*it) ? std::next(it) : set.erase(it);
    };
    dropHash(drafts_);
    dropHash(draftItems_);
    dropHash(renderTimers_);   // a dropped token ends its timer when it fires
    dropSet(renderAgain_);
    dropSet(settled_);
    dropHash(buildTries_);
    emit cachesPruned(ids);
}

void LiveTextRenderer::forgetTextBuilds()
{
    if (!screen_)
        return;
    for (LiveScene& scene : screen_->state().scenes().scenes) {
        for (LiveText& t : scene.texts) {
            t.engineLines.clear();
            t.engineLineSignatures.clear();
        }
    }
    // Clearing the lines is not enough: texts still marked as settled would be passed over by
    // `unbuiltIn`.
    resetTextBatches();
}

void LiveTextRenderer::resetTextBatches()
{
    settled_.clear();
    buildTries_.clear();
}

void LiveTextRenderer::textPanelStale(const QString& textId)
{
    drafts_.remove(textId);
    draftItems_.remove(textId);
    // The number rises by one from 0, so state built under an older number can be told apart. The
    // signal comes last, when the draft is already gone.
    panelGen_[textId] = panelGen_.value(textId) + 1;
    emit panelDropped(textId);
}

void LiveTextRenderer::cancelRender(const QString& textId)
{
    // The wait itself runs on and ends when it finds no token. A render that has already begun is
    // not stopped.
    renderTimers_.remove(textId);
}

void LiveTextRenderer::dispose()
{
    *alive_ = false;
    // Sleeping coroutines see the lowered flag when they wake and return before touching the
    // renderer.
    renderTimers_.clear();
}

std::vector<LiveText> LiveTextRenderer::lockedTextsFrom(const Json& texts)
{
    return LiveTextBuild::lockedTextsFrom(texts);
}

void LiveTextRenderer::refreshScreen()
{
    if (screen_)
        screen_->update();
    emit textsChanged();
}

bool LiveTextRenderer::shown() const
{
    return *alive_ && !screen_.isNull();
}

LiveTextRenderer::~LiveTextRenderer()
{
    *alive_ = false;
}
