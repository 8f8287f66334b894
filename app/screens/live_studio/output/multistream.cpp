/*
 * Runs one broadcast to several platforms and keeps the desk's chips in step with it. A start
 * turns each chosen platform id into an address and key through resolve and hands the results to
 * the engine in one call; ids that gave no target wait in unresolved_ until reportOutputs names
 * them. On air, poll copies the engine's output states into the desk state, and the chips are
 * drawn from that copy. Changes go out through rebuild or followOutput, and the chip slot answers
 * by building its row again. The member coroutines hold a QPointer to the object and test it after
 * a wait before touching members again.
 */
#include "app/screens/live_studio/output/multistream.h"

#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/live_go_live.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/output_reply.h"
#include "app/screens/live_studio/output/pc_multistream.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/screens/live_studio/output/stream_url_rule.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/flow_layout.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace {
namespace multistream_parts {

using Json = nlohmann::ordered_json;

// Starts work that nobody awaits. A QCoro task already runs when it is returned, and dropping the
// handle does not cancel it, so the coroutine finishes by itself after this function has returned.
void fireMultistreamTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// The start hook's answer once the Multistream is gone: the caller still needs a task to await,
// and false reads as not started.
QCoro::Task<bool> noMultistreamStart()
{
    co_return false;
}

// The same for the report hook, which has no result to give.
QCoro::Task<void> noMultistreamReport()
{
    co_return;
}


// The desk slot: holds the current chip row and builds it again at every change, hidden
// while there is nothing to show.
class MsChipSlot : public QWidget {
public:
    MsChipSlot(Multistream* multistream, QWidget* parent) : QWidget(parent), multistream_(multistream)
    {
        setObjectName(QStringLiteral("pcMsLiveChips"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // The slot is the context object, so the connection ends with the slot and refill is not
        // called on a deleted widget.
        connect(multistream, &Multistream::changed, this, [this] { refill(); });
        refill();
    }

private:
    void refill()
    {
        // A chip's own click rebuilds the row: the old one goes after that event.
        if (row_) {
            // Hidden at once, because the deletion waits for the event loop and the old and new
            // rows would otherwise be visible together.
            row_->hide();
            row_->deleteLater();
        }
        // liveChips gives null off air, in record mode or before the states are known, and a
        // Multistream that is gone counts the same. row_ is then cleared and the slot hides.
        row_ = multistream_ ? multistream_->liveChips(this) : nullptr;
        if (row_)
            layout()->addWidget(row_);
        setVisible(row_ != nullptr);
    }

    // Guarded because the slot lives in the desk's widget tree and the Multistream under the
    // studio object, so the slot cannot count on it being there.
    QPointer<Multistream> multistream_;
    QPointer<QWidget> row_;
};

} // namespace multistream_parts
} // namespace

namespace msp = multistream_parts;

Multistream::Multistream(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    // of() searches for exactly this name, so the two strings must stay equal or attach would
    // create a second instance each time.
    setObjectName(QStringLiteral("liveMultistream"));
    notLiveDialog = [](QWidget* at, QString title, QString message, bool offerRetry) -> QCoro::Task<bool> {
        auto* dialog = new LiveDialog(title);
        dialog->setMessage(message);
        QList<QWidget*> actions{LiveDialog::quietAction(QStringLiteral("OK"), [dialog] { dialog->close(false); })};
        if (offerRetry)
            actions << LiveDialog::primaryAction(QStringLiteral("Retry"), [dialog] { dialog->close(true); });
        dialog->setActions(actions);
        auto showing = LiveDialog::run(at, dialog);
        // No answer at all counts as false, the same as OK; only the Retry button gives true.
        const std::optional<QVariant> answer = co_await showing;
        co_return answer && answer->toBool();
    };
}

// Attaching again returns the existing instance. Running installSteps twice would wrap the slot
// filler a second time and replace the go-live steps.
Multistream* Multistream::attach(LiveStudio* screen)
{
    if (Multistream* existing = of(screen))
        return existing;
    auto* multistream = new Multistream(screen);
    multistream->installSteps();
    return multistream;
}

Multistream* Multistream::of(const LiveStudio* screen)
{
    // The constructor makes the object a direct child of the studio, so deeper levels need no
    // search.
    return screen ? screen->findChild<Multistream*>(QStringLiteral("liveMultistream"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

// Plugs this object into the go-live flow and the desk. The closures are stored in other objects,
// so they hold a QPointer and check it at each call. The go-live object must exist before this
// runs: otherwise the start, report and poll steps are left out, and nothing here adds them later.
void Multistream::installSteps()
{
    QPointer<Multistream> self(this);
    if (LiveGoLive* goLive = LiveGoLive::of(screen_)) {
        goLive->goLiveMulti = [self]() { return self ? self->goLiveMulti() : msp::noMultistreamStart(); };
        goLive->afterMultiStart = [self]() { return self ? self->reportOutputs() : msp::noMultistreamReport(); };
        goLive->multistreamPoll = [self](const nlohmann::json& status) {
            if (self)
                self->poll(status);
        };
        connect(goLive, &LiveGoLive::changed, this, &Multistream::followOutput);
    }
    StudioHooks& hooks = screen_->hooks();
    // The filler that was installed before is kept and asked for every other slot, so features can
    // share the one hook. With no earlier filler, other slots get null.
    auto earlier = hooks.desk.fillSlot;
    hooks.desk.fillSlot = [self, earlier](const QString& slot, QWidget* parent) -> QWidget* {
        if (self && slot == QLatin1String("pcMsLiveChips"))
            return new msp::MsChipSlot(self, parent);
        return earlier ? earlier(slot, parent) : nullptr;
    };
}

// Dereferences screen_ without a test, so callers must already know that the studio is still
// there.
DeskState& Multistream::desk() const
{
    return screen_->state().desk;
}

void Multistream::rebuild()
{
    // Stored before any signal goes out: goLive->changed() below comes back into followOutput,
    // which then finds no difference and does not emit changed a second time.
    chipsWereShown_ = chipsShown();
    emit changed();
    if (!screen_)
        return;
    if (LiveGoLive* goLive = LiveGoLive::of(screen_))
        emit goLive->changed();
    emit screen_->studioChanged();
}

// ---- Words ----

QString Multistream::label(const QString& platform)
{
    return StreamTargets::platformName(platform);
}

// The last text serves "failed" and any state not named here.
QString Multistream::hint(const QString& state)
{
    if (state == QLatin1String("live"))
        return QStringLiteral("Live");
    if (state == QLatin1String("connecting"))
        return QStringLiteral("Connecting");
    if (state == QLatin1String("reconnecting"))
        return QStringLiteral("Reconnecting - click to try now");
    return QStringLiteral("Not live - click to try again");
}

// Only live and failed have their own colours; connecting, reconnecting and unknown states share
// the waiting colour.
std::uint32_t Multistream::dotColor(const QString& state)
{
    if (state == QLatin1String("live"))
        return kLiveColor;
    if (state == QLatin1String("failed"))
        return kFailedColor;
    return kWaitingColor;
}

QString Multistream::names(const QStringList& platforms)
{
    QStringList labels;
    for (const QString& id : PcMultistream::ordered(platforms))
        labels << label(id);
    return labels.join(QStringLiteral(" and "));
}

// ---- The start ----

bool Multistream::multiOn() const
{
    const LiveOutput* output = LiveOutput::of(screen_);
    return output && output->multistream().multiOn();
}

// Resolves the chosen platforms one after another and starts the engine once with those that gave
// a target. One failing platform does not hold back the rest: with three chosen and one lacking a
// key, two targets are started and the third is left for reportOutputs.
QCoro::Task<bool> Multistream::goLiveMulti()
{
    QPointer<Multistream> self(this);
    LiveOutput* output = LiveOutput::of(screen_);
    if (!output)
        co_return false;
    PcMultistream& choice = output->multistream();
    // A copy taken before the first wait, so a later edit of msTargets does not change the running
    // start.
    const QStringList chosen = PcMultistream::ordered(choice.msTargets);
    // Spent before the outcome is known, so a failed start leaves it off as well.
    choice.msArmed = false;
    LiveStudioState& state = screen_->state();
    state.busy = true;
    state.run.pillPhase = QStringLiteral("setting up");
    state.run.statusText = QStringLiteral("Setting up your live\u2026");
    // Left-over states would mislead poll: an old "reconnecting" followed by the first "live" of
    // this start would be announced as live again.
    desk().msStates.clear();
    desk().msHaveStates = false;
    rebuild();

    std::vector<LiveOutputTarget> targets;
    unresolved_.clear();
    for (const QString& platform : chosen) {
        auto resolving = resolve(platform);
        const std::optional<LiveOutputTarget> target = co_await resolving;
        // state is a reference into the studio, so nothing below may run once the studio has
        // closed during the wait.
        if (!self || !self->screen_)
            co_return false;
        if (target)
            targets.push_back(*target);
        else
            unresolved_ << platform;
    }
    // resolve may have put fetched addresses and keys, and the edited fields, into the targets.
    // They are saved once for all platforms, even if the start then fails.
    output->targets().persistStreamTargets();
    // The busy mark and the texts are taken back before the dialog opens, so the studio does not
    // look busy while the user reads it.
    if (targets.empty()) {
        state.busy = false;
        state.run.pillPhase.reset();
        state.run.statusText.clear();
        rebuild();
        if (LiveGoLive* goLive = LiveGoLive::of(screen_); goLive && goLive->infoDialog) {
            auto telling = goLive->infoDialog(screen_, QStringLiteral("Could not go live"),
                                              QStringLiteral("None of the platforms could start. Please check your "
                                                             "internet and try again."));
            co_await telling;
        }
        co_return false;
    }

    state.busy = true;
    // Covers the engine call alone, while busy has been set since the setting up began.
    state.run.startInFlight = true;
    state.run.pillPhase = QStringLiteral("connecting");
    state.run.statusText = QStringLiteral("Connecting\u2026");
    rebuild();
    // The keys about to be sent are remembered, to be cut out of the error text if the start
    // fails.
    QStringList keys;
    for (const LiveOutputTarget& target : targets)
        keys << target.key;
    auto going = LiveStreamService::goLiveMulti(targets, output->effectiveVideoBitrate());
    const bool started = co_await going;
    // The studio closed while the engine was starting. A start that succeeded has no screen left
    // to stop it, so it is stopped here or the broadcast would run on.
    if (!self || !self->screen_) {
        if (started) {
            auto stopping = LiveStreamService::stopLive();
            co_await stopping;
        }
        co_return false;
    }
    state.run.startInFlight = false;
    state.busy = false;
    // Set before rebuild because chipsShown tests it. The chips still wait for the first poll that
    // brings output states.
    state.onAir = started;
    state.run.uptimeSec = 0;
    state.run.statusText = started ? QStringLiteral("Live") : QStringLiteral("Could not go live");
    rebuild();
    if (!started) {
        // The engine's error may quote the address, and the address carries the key.
        LiveGoLive* goLive = LiveGoLive::of(screen_);
        // The go-live object's own keys are removed from the text along with the ones just sent.
        keys << (goLive ? goLive->currentKeys() : QStringList());
        const QString error = LiveGoLive::withoutKeys(LiveStreamService::lastStartError.value_or(QString()), keys);
        screen_->toast(QStringLiteral("Could not go live (") + error + QLatin1Char(')'));
    }
    co_return started;
}

// Collects the outputs that did not come up from three places: platforms without a target, the ids
// in multiRelayFailed, and outputs in any state but live. Retry is offered only if at least one is
// "failed", and it covers just those: with YouTube unresolved and Facebook failed, both are named
// but only Facebook is retried.
QCoro::Task<void> Multistream::reportOutputs()
{
    QPointer<Multistream> self(this);
    auto asking = LiveStreamService::status();
    const std::optional<nlohmann::json> status = co_await asking;
    if (!self || !self->screen_)
        co_return;
    // Must come before the loop below, which reads the msStates that poll fills.
    poll(status);
    QStringList notLive = unresolved_;
    for (const QString& id : LiveStreamService::multiRelayFailed)
        notLive << id;
    QStringList failed;
    for (const auto& [id, output] : desk().msStates) {
        // An output still connecting is named as not live too, but it does not go on the retry
        // list.
        if (output.state != QLatin1String("live"))
            notLive << id;
        if (output.state == QLatin1String("failed"))
            failed << id;
    }
    if (notLive.isEmpty() || !notLiveDialog)
        co_return;
    const QString named = names(notLive);
    auto asking2 = notLiveDialog(screen_, QStringLiteral("Not live on ") + named,
                                 QStringLiteral("You are live on the other platforms. Check the stream key for ") +
                                     named + QStringLiteral(", then try again."),
                                 !failed.isEmpty());
    const bool retry = co_await asking2;
    // The dialog can stay open for long, so the studio may be gone by the time of the answer.
    if (!retry || !self)
        co_return;
    for (const QString& id : PcMultistream::ordered(failed)) {
        auto retrying = LiveStreamService::retryOutput(id);
        co_await retrying;
    }
}

// Finds the address and key in stages, later ones replacing earlier ones: the stored values, the
// default address, then what the backend gives for YouTube or Facebook. The result is empty if
// either part is still missing or the address breaks the scheme rule. The id is taken by value
// because a reference could dangle across the waits.
QCoro::Task<std::optional<LiveOutputTarget>> Multistream::resolve(QString platform)
{
    QPointer<Multistream> self(this);
    LiveOutput* output = LiveOutput::of(screen_);
    if (!output)
        co_return std::nullopt;
    StreamTargets& t = output->targets();
    // The current platform's fields are its stored address and key.
    t.platformUrls.set(t.livePlatform, t.urlText.trimmed());
    t.platformKeys.set(t.livePlatform, t.keyText.trimmed());
    QString url = t.platformUrls.value(platform).trimmed();
    QString key = t.platformKeys.value(platform).trimmed();
    if (url.isEmpty())
        url = t.defaultIngestUrl(platform);

    if (platform == QLatin1String("youtube")) {
        // A titled live is created only for a connected channel without an own key and with a
        // title typed in; spaces alone count as no title.
        if (!t.ytOwnKey && t.ytConnected && t.ytTitlesAvailable && !t.ytTitle.trimmed().isEmpty()) {
            Json reply;
            try {
                auto calling = AuthService::instance().youtubeGoLive(t.ytDescription.trimmed(), t.ytPrivacy,
                                                                    t.ytThumb.value_or(QString()), t.ytTitle.trimmed());
                reply = co_await calling;
            } catch (const std::exception&) {
                // A failed request drops this platform only; goLiveMulti goes on with the others.
                co_return std::nullopt;
            }
            if (!self)
                co_return std::nullopt;
            // Three outcomes: success takes over the new live's data, a refusal marked "blocked"
            // or "limit_hit" turns titles off and goes on with the stored values, and any other
            // refusal drops the platform. With titles off, the next start skips this call.
            if (OutputReply::isTrue(reply, "status")) {
                // Each member replaces its value only when present, so a reply with a key but no
                // address keeps the address found so far.
                if (const QString k = OutputReply::text(reply, "stream_key"); !k.isEmpty())
                    key = k;
                if (const QString u = OutputReply::text(reply, "ingest_url"); !u.isEmpty() && StreamUrlRule::accepts(u))
                    url = u;
                // While this id is set and nothing is on air, the settings page offers to delete
                // the live.
                if (const QString id = OutputReply::text(reply, "broadcast_id"); !id.isEmpty())
                    t.ytBroadcastId = id;
            } else if (!OutputReply::isTrue(reply, "blocked") && !OutputReply::isTrue(reply, "limit_hit")) {
                co_return std::nullopt;
            } else {
                t.ytTitlesAvailable = false;
            }
        }
        if (t.ytConnected && (url.isEmpty() || key.isEmpty())) {
            // An exception here is not the end: url and key keep what they had, and the test at
            // the bottom decides.
            try {
                auto calling = AuthService::instance().youtubeStream();
                const Json reply = co_await calling;
                const QString u = OutputReply::text(reply, "ingest_url");
                const QString k = OutputReply::text(reply, "stream_key");
                // The scheme rule before the address is kept in the user's targets.
                if (self && OutputReply::isTrue(reply, "status") && !u.isEmpty() && !k.isEmpty()
                    && StreamUrlRule::accepts(u)) {
                    t.platformUrls.set(platform, u);
                    t.platformKeys.set(platform, k);
                    // The visible fields must change with the store. The next resolve copies them
                    // over the current platform's entry and would otherwise wipe out what was just
                    // fetched.
                    if (t.livePlatform == platform) {
                        t.urlText = u;
                        t.keyText = k;
                    }
                    url = u;
                    key = k;
                }
            } catch (const std::exception&) {
            }
            if (!self)
                co_return std::nullopt;
        }
    } else if (platform == QLatin1String("facebook") && t.fbConnected && !t.fbOwnKey) {
        Json reply;
        try {
            auto calling =
                AuthService::instance().facebookGoLive(t.fbDescription.trimmed(), t.fbTargetId, t.fbTitle.trimmed());
            reply = co_await calling;
        } catch (const std::exception&) {
            co_return std::nullopt;
        }
        // Unlike YouTube, a refusal never falls back to the stored key. The studio is tested too,
        // because its state is written below.
        if (!self || !self->screen_ || !OutputReply::isTrue(reply, "status"))
            co_return std::nullopt;
        if (const QString u = OutputReply::text(reply, "ingest_url"); !u.isEmpty() && StreamUrlRule::accepts(u))
            url = u;
        if (const QString k = OutputReply::text(reply, "stream_key"); !k.isEmpty())
            key = k;
        const QString liveId = OutputReply::text(reply, "live_video_id");
        // A reply without an id clears the value, so the id of an earlier live does not stay
        // behind.
        screen_->state().run.fbLiveVideoId = liveId.isEmpty() ? std::nullopt : std::optional<QString>(liveId);
        screen_->state().run.fbLiveTargetId = t.fbTargetId;
    }
    // Any other scheme would have the engine write a local file or fail on air.
    if (url.isEmpty() || key.isEmpty() || !StreamUrlRule::accepts(url))
        co_return std::nullopt;
    co_return LiveOutputTarget{platform, url, key};
}

// ---- The outputs while live ----

void Multistream::poll(const std::optional<nlohmann::json>& status)
{
    // A missing answer changes nothing, so one lost status does not make the chips vanish.
    if (!status || !screen_)
        return;
    const std::map<QString, LiveOutputState> states = LiveStreamService::outputStates(status);
    DeskState& d = desk();
    // An answer without outputs hides the chips once. msStates keeps the last states, and the next
    // answer with outputs is compared with them.
    if (states.empty()) {
        if (d.msHaveStates) {
            d.msHaveStates = false;
            rebuild();
        }
        return;
    }
    // The loop walks only the new states, so a vanished output shows up by the count alone: from
    // two live outputs to one, no state differs, but 1 is not 2.
    bool due = !d.msHaveStates || states.size() != d.msStates.size();
    for (const auto& [id, output] : states) {
        const auto known = d.msStates.find(id);
        // An output seen for the first time has an empty earlier state, so going live the first
        // time raises no toast.
        const QString before = known == d.msStates.end() ? QString() : known->second.state;
        if (before == output.state)
            continue;
        due = true;
        if (before == QLatin1String("live") && output.state == QLatin1String("reconnecting"))
            screen_->toast(label(id) + QStringLiteral(" lost the connection. Reconnecting..."));
        else if (before == QLatin1String("reconnecting") && output.state == QLatin1String("live"))
            screen_->toast(label(id) + QStringLiteral(" is live again."));
    }
    // Without a change of state the row stays as it is, and the stored entries keep their other
    // values too.
    if (!due)
        return;
    d.msHaveStates = true;
    d.msStates = states;
    rebuild();
}

bool Multistream::chipsShown() const
{
    if (!screen_)
        return false;
    const LiveStudioState& s = screen_->state();
    return s.onAir && !s.recordMode && s.desk.msHaveStates && !s.desk.msStates.empty();
}

// Answers the go-live object's signal, so it emits only its own; sending that one again would lead
// straight back here.
void Multistream::followOutput()
{
    const bool shown = chipsShown();
    if (shown == chipsWereShown_)
        return;
    chipsWereShown_ = shown;
    emit changed();
}

QWidget* Multistream::liveChips(QWidget* parent)
{
    if (!chipsShown())
        return nullptr;
    const LiveStudioState& s = screen_->state();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("msChipRow"));
    auto* flow = new FlowLayout(row, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // The fixed list gives the chip order, as the map sorts by id. An output whose id is not in
    // the list gets no chip.
    for (const QString& id : StreamTargets::kPlatforms) {
        const auto known = s.desk.msStates.find(id);
        if (known != s.desk.msStates.end())
            flow->addWidget(chip(id, known->second.state, row));
    }
    return row;
}

QWidget* Multistream::chip(const QString& platform, const QString& state, QWidget* parent)
{
    QPointer<Multistream> self(this);
    // Every chip gets the click handler, whatever its state; chipClicked decides whether there is
    // anything to do, and the cursor only hints at it.
    auto* frame = new ClickFrame(
        [self, platform] {
            if (self)
                self->chipClicked(platform);
        },
        parent);
    frame->setObjectName(QStringLiteral("msChip_") + platform);
    frame->setProperty("chipState", state);
    frame->setToolTip(hint(state));
    const bool clickable = state == QLatin1String("failed") || state == QLatin1String("reconnecting");
    frame->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The rule names the frame by its id, because a bare border rule would also apply to the
    // labels inside.
    frame->setStyleSheet(QStringLiteral("#msChip_%1 { border: 1px solid %2; border-radius: 11px; }")
                             .arg(platform, DeskKit::css(dotColor(state))));
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(8, 3, 10, 3);
    line->setSpacing(6);
    auto* dot = new QLabel(frame);
    dot->setObjectName(QStringLiteral("msChipDot"));
    // A radius of 4 on 8 by 8 pixels makes the square a round dot.
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(DeskKit::css(dotColor(state))));
    line->addWidget(dot);
    auto* name = new QLabel(label(platform), frame);
    name->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600;"));
    line->addWidget(name);
    return frame;
}

void Multistream::chipClicked(const QString& platform)
{
    if (!screen_)
        return;
    DeskState& d = desk();
    // Looked up again at the click, because the state may have moved on since the chip was drawn.
    const auto known = d.msStates.find(platform);
    if (known == d.msStates.end())
        return;
    const QString state = known->second.state;
    if (state != QLatin1String("failed") && state != QLatin1String("reconnecting"))
        return;
    // Not awaited, so the click returns at once and the outcome arrives through the polls.
    msp::fireMultistreamTask(LiveStreamService::retryOutput(platform));
    // Shown at once; the next poll brings the engine's own state.
    known->second = LiveOutputState{QStringLiteral("reconnecting"), 0, QString()};
    // The stored "reconnecting" is also what poll compares with next: a failed output that comes
    // up is then announced as live again, and one that fails again turns back to failed.
    rebuild();
}
