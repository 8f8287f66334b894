/*
 * Backs the studio's output settings: picture size, quality, stream destinations, record mode and
 * the question asked before going live. One object hangs under the screen as a child, and `attach`
 * creates it, plugs it into the screen's hooks and starts loading stored settings without waiting
 * for them. Panels read values through the getters, call the operations here and redraw on
 * `changed`. Dialogs and pages are opened through replaceable function members whose defaults the
 * constructor fills. Most operations are coroutines that can outlive the studio, so they hold a
 * guarded pointer to this object and test it after waiting before touching members.
 */
#include "app/screens/live_studio/output/live_output.h"

#include "app/screens/live_recordings_screen.h"
#include "app/screens/live_quality_settings_screen.h"
#include "app/screens/youtube_live_setup_screen.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/output/go_live_sheet.h"
#include "app/screens/live_studio/output/output_reply.h"
#include "app/screens/live_studio/output/output_settings_panel.h"
#include "app/screens/live_studio/output/transition_panel.h"
#include "app/screens/live_studio/output/pc_multistream.h"
#include "app/screens/live_studio/output/stream_targets.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/services/auth_service.h"
#include "app/services/live/live_stream_service.h"
#include "app/screens/live_studio/output/studio_hotkeys.h"
#include "app/services/live/live_hotkeys_on.h"
#include "app/services/settings_service.h"
#include "app/utils/json_reader.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_decklink_output_dialog.h"
#include "app/widgets/facebook_connect_card.h"
#include "app/widgets/youtube_connect_card.h"
#include "app/utils/logged_task.h"
#include "app/widgets/navigator.h"
#include "app/widgets/unified_picker_sheet.h"
#include "app/models/video_file_item.h"
#include "app/models/live/live_quality.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QTimer>

namespace {

using Json = nlohmann::ordered_json;

} // namespace

// `screen` must not be null: it becomes the parent that owns this object, and its state is read
// right here. The function members get working defaults, which a caller may replace afterwards.
LiveOutput::LiveOutput(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    // `of` finds this object by exactly this name among the screen's direct children. Changing it
    // in one place only would make `attach` create a second object with a second set of hooks.
    setObjectName(QStringLiteral("liveOutput"));
    targets_ = new StreamTargets(screen);
    // The bitrate is passed as a function, not a number, so a call made after a settings reload
    // gets the new value.
    multistream_ = new PcMultistream(*targets_, [this] { return effectiveVideoBitrate(); }, this);
    connect(targets_, &StreamTargets::changed, this, &LiveOutput::changed);
    connect(&LiveHotkeysOn::instance(), &LiveHotkeysOn::changed, this, &LiveOutput::changed);
    audioBitrate = screen->state().audioBitrate;
    confirmDelete = [](QWidget* at, QString title, QString message) -> QCoro::Task<bool> {
        LiveDialog::ConfirmOptions options;
        options.confirmColor = 0xFFE53935u;
        auto asking = LiveDialog::confirm(at, title, message, QStringLiteral("Delete"), options);
        co_return co_await asking;
    };
    // Completes when the pushed page has closed, so the caller can reload the settings afterwards.
    // Without a widget or a navigator it completes at once and nothing is shown.
    openQualityScreen = [](QWidget* at, int quality) -> QCoro::Task<void> {
        // `at` is the tile's panel or page: the navigator is found on the page holding it.
        Navigator* nav = at ? Navigator::of(Navigator::pageOf(at)) : nullptr;
        if (!nav)
            co_return;
        auto showing = nav->pushForResult(new LiveQualitySettingsScreen(quality));
        co_await showing;
    };
    openDeckLink = [](QWidget* at, int width, int height, int fps) {
        runLogged(showDeckLinkOutputDialog(at, width, height, fps), "LiveOutput");
    };
    // The callback writes into a local of this coroutine. That local stays alive because the
    // coroutine is suspended until the picker is done. Only the first item's path is used; an
    // empty list or a dismissed picker gives no value.
    pickImage = [](QWidget* at) -> QCoro::Task<std::optional<QString>> {
        std::optional<QString> picked;
        auto picking = UnifiedPickerSheet::open(at, PickerMode::imageOnly, false,
                                                [&picked](std::vector<VideoFileItem> items) {
                                                    if (!items.empty())
                                                        picked = items.front().path;
                                                });
        co_await picking;
        co_return picked;
    };
    // Does nothing when the screen has gone or has no text renderer attached.
    forgetTextBuilds = [this] {
        if (LiveTextRenderer* renderer = screen_ ? LiveTextRenderer::of(screen_) : nullptr)
            renderer->forgetTextBuilds();
    };
    dropTextInputs = [this] {
        if (screen_ && screen_->hooks().desk.clearTextInputs)
            screen_->hooks().desk.clearTextInputs();
    };
    openRecordingsScreen = [](QWidget* at, std::optional<QString> writing) -> QCoro::Task<void> {
        Navigator* nav = Navigator::of(Navigator::pageOf(at));
        if (!nav)
            co_return;
        auto showing = nav->pushForResult(new LiveRecordingsScreen(std::move(writing)));
        co_await showing;
    };
    youtubeCard = [](QWidget* parent, ConnectCardActions actions) -> QWidget* {
        return new YoutubeConnectCard({actions.streamTarget, actions.connection, actions.accessRemoved}, parent);
    };
    openYoutubeSetupScreen = [](QWidget* at, YoutubeLiveSetup current, bool titlesAvailable,
                                std::function<void(const QString&, const QString&)> takeOver)
        -> QCoro::Task<std::optional<YoutubeLiveSetup>> {
        YoutubeLiveSetupScreen::Options options;
        options.current = std::move(current);
        options.titlesAllowed = titlesAvailable;
        options.streamTarget = std::move(takeOver);
        auto showing = YoutubeLiveSetupScreen::show(at, std::move(options));
        co_return co_await showing;
    };
    facebookCard = [](QWidget* parent, ConnectCardActions actions) -> QWidget* {
        return new FacebookConnectCard({actions.connection, actions.accessRemoved}, actions.flag, parent);
    };
    // Opens the page without waiting for it to close.
    openHotkeys = [this] {
        if (StudioHotkeys* keys = screen_ ? StudioHotkeys::of(screen_) : nullptr) {
            auto opening = keys->openPage();
            Q_UNUSED(opening);
        }
    };
}

LiveOutput::~LiveOutput() = default;

// Calling this again for the same screen returns the existing object, so the hooks are wrapped and
// the stored settings loaded once per screen.
LiveOutput* LiveOutput::attach(LiveStudio* screen)
{
    if (LiveOutput* existing = of(screen))
        return existing;
    auto* output = new LiveOutput(screen);
    output->installSteps();
    // The screen's opening steps ran before this part joined it.
    auto quality = output->loadQualitySettings();
    Q_UNUSED(quality);
    // The lambda captures nothing on purpose: the closure is destroyed at the end of this
    // statement while the coroutine may still be suspended, and only its parameter is kept in the
    // coroutine's frame. The steps run strictly in order (stored targets, Facebook status, YouTube
    // status), and `targetsLoaded_` turns true after the last one. If the object goes away in
    // between, the remaining steps are dropped.
    auto stored = [](QPointer<LiveOutput> self) -> QCoro::Task<void> {
        auto loading = self->targets().loadStored();
        co_await loading;
        if (!self)
            co_return;
        auto facebook = self->targets().loadFacebookStatus();
        co_await facebook;
        if (!self)
            co_return;
        auto youtube = self->targets().loadYoutubeStatus();
        co_await youtube;
        if (self)
            self->targetsLoaded_ = true;
    }(output);
    Q_UNUSED(stored);
    return output;
}

LiveOutput* LiveOutput::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<LiveOutput*>(QStringLiteral("liveOutput"), Qt::FindDirectChildrenOnly) : nullptr;
}

LiveStudio* LiveOutput::screen() const
{
    return screen_;
}

// The hooks belong to the screen, not to this object, so those that need it capture a guarded
// pointer and fall back to doing nothing, or to 30 fps for the preview.
void LiveOutput::installSteps()
{
    StudioHooks& hooks = screen_->hooks();
    QPointer<LiveOutput> self(this);
    hooks.persistStreamTargets = [self] {
        if (self)
            self->targets().persistStreamTargets();
    };
    hooks.loadQualitySettings = [self] {
        if (self)
            Q_UNUSED(self->loadQualitySettings());
    };
    hooks.previewFps = [self] { return self ? self->effectiveFps() : 30; };
    hooks.deckLinkAutoStart = [] { runLogged(deckLinkOutputAutoStart(), "LiveOutput"); };
    hooks.loadFacebookStatus = [self] {
        if (self)
            Q_UNUSED(self->targets().loadFacebookStatus());
    };
    hooks.loadYoutubeStatus = [self] {
        if (self)
            Q_UNUSED(self->targets().loadYoutubeStatus());
    };
    // An orientation change also moves editing back to the active scene. Both happen inside one
    // `setOutput` change, so listeners hear of them together.
    hooks.setOutput = [self](StudioOrientation orientation) {
        if (!self)
            return;
        self->setOutput([orientation](LiveStudioState& state) {
            state.orientation = orientation;
            state.editIdx = state.scenes().active;
        });
    };
    // The previous filler has to be copied before the hook is replaced, or the slots of other
    // parts would be lost. The new one answers "mSettings" and "mTransition" itself and passes
    // other names on, giving null when there was no earlier filler.
    auto earlier = hooks.desk.fillSlot;
    hooks.desk.fillSlot = [self, earlier](const QString& slot, QWidget* parent) -> QWidget* {
        if (self && slot == QLatin1String("mSettings"))
            return new OutputSettingsPanel(*self, parent);
        if (self && self->screen() && slot == QLatin1String("mTransition"))
            return new TransitionPanel(*self->screen(), parent);
        return earlier ? earlier(slot, parent) : nullptr;
    };
}

// Merges a burst of requests into one signal: three calls in the same event loop turn emit
// `changed` once, on the next turn. The flag is cleared before the signal goes out, so a listener
// that asks again gets a further rebuild.
void LiveOutput::rebuildLater()
{
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        emit changed();
    });
}

// ---- Quality ----

int LiveOutput::effectiveFps() const
{
    return autoQuality ? 30 : liveFps;
}

// A stored bitrate of 0 means none was chosen. With automatic off, 4000 gives 4000 and 0 gives the
// recommendation for the current output quality; with automatic on, 4000 is ignored. Without a
// screen the recommendation is for 720.
int LiveOutput::effectiveVideoBitrate() const
{
    if (autoQuality || videoBitrate == 0)
        return LiveQuality::recommendedKbps(screen_ ? screen_->state().outputQuality : 720);
    return videoBitrate;
}

QString LiveOutput::bitrateLabel(int kbps) { return LiveQuality::bitrateLabel(kbps); }

// The first word follows the automatic switch alone, so manual mode with no chosen bitrate reads
// "Manual" beside the recommended rate. With automatic off and 60 fps stored, the text starts
// "Manual · 60 fps · ".
QString LiveOutput::qualitySubtitle() const
{
    return (autoQuality ? QStringLiteral("Automatic") : QStringLiteral("Manual")) +
           QStringLiteral(" \u00b7 %1 fps \u00b7 ").arg(effectiveFps()) + bitrateLabel(effectiveVideoBitrate());
}

// Connection is tested first, so a title kept from an earlier connection isn't shown while
// disconnected. A title made of blanks counts as none.
QString LiveOutput::ytSubtitle() const
{
    const StreamTargets& t = *targets_;
    if (!t.ytConnected)
        return t.ytTitlesAvailable ? QStringLiteral("Connect your channel")
                                   : QStringLiteral("Connect to get your stream key");
    if (!t.ytTitle.trimmed().isEmpty())
        return t.ytTitle.trimmed();
    return t.ytTitlesAvailable ? QStringLiteral("Set title and thumbnail")
                               : QStringLiteral("Connected \u2014 stream key ready");
}

// ---- Operations ----

void LiveOutput::setOutput(const std::function<void(LiveStudioState&)>& change)
{
    if (!screen_ || screen_->state().onAir)
        return;
    LiveStudioState& state = screen_->state();
    // The height has to be read before the change runs. Text inputs are dropped only when it
    // differs afterwards, so going from 1080 to 1920 drops them and a change that keeps 1080
    // leaves them.
    const int heightBefore = state.outH();
    if (forgetTextBuilds)
        forgetTextBuilds();
    change(state);
    state.lastScenePayload.clear();
    if (state.outH() != heightBefore && dropTextInputs)
        dropTextInputs();
    if (forgetTextBuilds)
        forgetTextBuilds();
    // A desktop has no device orientation to lock.
    emit screen_->studioChanged();
    emit changed();
    // A running preview is restarted so it picks up the new output, without waiting for it; a
    // preview that is off stays off.
    if (state.previewOn) {
        auto restarting = screen_->restartPreview();
        Q_UNUSED(restarting);
    }
}

// The choice takes effect in memory at once, and the write to the settings isn't waited for.
// Unlike `setOutput`, this isn't blocked while on air.
void LiveOutput::setRecordMode(bool record)
{
    if (!screen_)
        return;
    screen_->state().recordMode = record;
    auto writing = SettingsService::setLiveRecordMode(record);
    Q_UNUSED(writing);
    emit changed();
}

// The three values are read into locals first and assigned together after the last wait, so
// `changed` never announces a mix of old and new, and nothing is written to an object that has
// gone.
QCoro::Task<void> LiveOutput::loadQualitySettings()
{
    QPointer<LiveOutput> self(this);
    auto autoReading = SettingsService::getLiveAutoQuality();
    const bool storedAuto = co_await autoReading;
    auto fpsReading = SettingsService::getLiveFps();
    const int storedFps = co_await fpsReading;
    auto bitrateReading = SettingsService::getLiveVideoBitrate();
    const int storedBitrate = co_await bitrateReading;
    if (!self || !self->screen_)
        co_return;
    autoQuality = storedAuto;
    liveFps = storedFps;
    videoBitrate = storedBitrate;
    emit changed();
}

QCoro::Task<void> LiveOutput::openCameraQuality(QWidget* at)
{
    QPointer<LiveOutput> self(this);
    if (openQualityScreen) {
        auto showing = openQualityScreen(at, screen_ ? screen_->state().outputQuality : 720);
        co_await showing;
    }
    if (!self)
        co_return;
    // Taken before the reload, which overwrites the fields it is computed from; read later, the
    // comparison below would find no difference. Going from 30 to 60 fps restarts a running
    // preview, but not while on air. In automatic mode both sides are 30, so a new stored rate
    // alone restarts nothing.
    const int fpsBefore = effectiveFps();
    auto loading = loadQualitySettings();
    co_await loading;
    auto reading = SettingsService::getLiveAudioBitrate();
    const int bps = co_await reading;
    if (self && self->screen_) {
        self->audioBitrate = bps;
        self->screen_->state().audioBitrate = bps;
        emit self->changed();
        // The engine takes its frame rate only when its preview starts.
        const LiveStudioState& state = self->screen_->state();
        if (self->effectiveFps() != fpsBefore && state.previewOn && !state.onAir) {
            auto restarting = self->screen_->restartPreview();
            Q_UNUSED(restarting);
        }
    }
    // The engine takes the bitrate even when the studio has closed meanwhile.
    auto sending = LiveStreamService::setAudioBitrate(bps);
    co_await sending;
}

QCoro::Task<void> LiveOutput::openYoutubeSetup(QWidget* at)
{
    if (!openYoutubeSetupScreen)
        co_return;
    QPointer<LiveOutput> self(this);
    const StreamTargets& t = *targets_;
    YoutubeLiveSetup current{t.ytConnected, t.ytTitle, t.ytDescription, t.ytPrivacy, t.ytThumb};
    // The page may hand over a stream address and key while it is still open. They are applied
    // right away and stay applied even if the page is then closed without a result.
    auto showing = openYoutubeSetupScreen(at, current, t.ytTitlesAvailable, [self](const QString& url, const QString& key) {
        if (self)
            self->targets().applyStreamTarget(url, key);
    });
    const std::optional<YoutubeLiveSetup> result = co_await showing;
    // No result leaves the stored YouTube details untouched. Otherwise all five are replaced
    // before being persisted.
    if (!result || !self || !self->screen_)
        co_return;
    StreamTargets& targets = *self->targets_;
    targets.ytConnected = result->connected;
    targets.ytTitle = result->title;
    targets.ytDescription = result->description;
    targets.ytPrivacy = result->privacy;
    targets.ytThumb = result->thumb;
    targets.persistYoutubeDetails();
    emit self->changed();
}

QCoro::Task<void> LiveOutput::deleteLastLive(QWidget* at)
{
    QPointer<LiveOutput> self(this);
    // The id is copied before the question, so the live the user was asked about is the one
    // deleted, even if the member changes while the dialog is open.
    const std::optional<QString> id = targets_->ytBroadcastId;
    if (!id || id->isEmpty())
        co_return;
    auto asking = confirmDelete(at, QStringLiteral("Delete this live?"),
                                QStringLiteral("This removes the live you just created from your YouTube channel. "
                                               "This cannot be undone."));
    if (!co_await asking)
        co_return;
    // Starts as a failure, and an exception sets it back to one, so a lost connection and a
    // refusal end in the same message path below.
    Json reply = Json{{"status", false}};
    try {
        auto calling = AuthService::instance().youtubeDeleteLive(*id);
        reply = co_await calling;
    } catch (const std::exception&) {
        reply = Json{{"status", false}};
    }
    if (!self || !self->screen_)
        co_return;
    if (OutputReply::isTrue(reply, "status")) {
        self->targets_->ytBroadcastId.reset();
        emit self->changed();
        self->screen_->toast(QStringLiteral("Live deleted from your channel."));
        co_return;
    }
    // The service's own message is preferred; the general sentence is used when it sent none.
    const QString message = OutputReply::text(reply, "message");
    self->screen_->toast(message.isEmpty() ? QStringLiteral("Could not delete the live. Please try again.") : message);
}

QCoro::Task<void> LiveOutput::openRecordings(QWidget* at)
{
    if (!openRecordingsScreen)
        co_return;
    auto showing = openRecordingsScreen(at, recordingPath);
    co_await showing;
}

void LiveOutput::openDeckLinkOutput(QWidget* at)
{
    if (openDeckLink && screen_)
        openDeckLink(at, screen_->state().outW(), screen_->state().outH(), effectiveFps());
}

bool LiveOutput::hotkeysShownOn() const
{
    return LiveHotkeysOn::value();
}

// Emits nothing itself: the shared switch's `changed` signal is connected to this object's in the
// constructor. The task is already complete when it returns.
QCoro::Task<void> LiveOutput::setHotkeysOn(bool on)
{
    // The studio's hotkeys follow the shared switch and store it with the keys.
    LiveHotkeysOn::set(on);
    co_return;
}

// ---- Going live ----

QCoro::Task<bool> LiveOutput::confirmLiveDestination()
{
    QPointer<LiveOutput> self(this);
    auto loading = multistream_->loadNow();
    co_await loading;
    if (!self || !self->screen_)
        co_return false;
    QPointer<GoLiveSheet> sheet = new GoLiveSheet(*this, screen_);
    sheet->open();
    if (sheetShown)
        sheetShown(sheet);
    // `open` doesn't block, so the coroutine waits here for the sheet to finish. Both the studio
    // and the sheet may have been destroyed by then, and either case counts as a cancel.
    const int result = co_await qCoro(sheet.data(), &QDialog::finished);
    if (!self || !sheet) {
        if (sheet)
            sheet->deleteLater();
        co_return false;
    }
    const bool yes = result == QDialog::Accepted;
    // An accepted sheet stores one of two choices: several destinations go to the multistream
    // part, while a single one switches that part to single and commits the picked platform.
    // Cancelling stores neither.
    if (yes) {
        if (sheet->multi) {
            multistream_->accept(sheet->chosen);
        } else {
            multistream_->single();
            sheet->commitPick(sheet->platform);
        }
    }
    // Late answers find the sheet gone through their guarded pointer.
    sheet->deleteLater();
    emit changed();
    co_return yes;
}
