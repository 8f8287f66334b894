#include "app/screens/live_studio/live_stream_screen.h"
#include "app/widgets/panel_wheel.h"
#include "app/screens/live_studio/sources/portrait_sources_view.h"
#include "app/screens/live_studio/sources/sources_dock.h"

#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_scene_graphics.h"
#include "app/screens/live_studio/canvas/pc_layers_list.h"
#include "app/screens/live_studio/canvas/live_scene_code.h"
#include "app/screens/live_studio/graphics/live_studio_ads.h"
#include "app/screens/live_studio/audio/preset_audio_sections.h"
#include "app/screens/live_studio/data/live_data_desk_opener.h"
#include "app/screens/live_studio/teleprompter/pc_teleprompter_panel.h"
#include "app/screens/live_studio/teleprompter/studio_teleprompter.h"

#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/pc_package.h"
#include "app/screens/live_studio/output/studio_hotkeys.h"
#include "app/screens/live_studio/audio/live_audio_desk.h"
#include "app/screens/live_studio/output/live_go_live.h"
#include "app/screens/live_studio/output/live_output.h"
#include "app/screens/live_studio/output/live_recording_recovery.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_layout_props.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/screens/live_studio/guests/guest_photos.h"
#include "app/screens/live_studio/guests/live_guests.h"
#include "app/screens/live_studio/scenes/scene_panels.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/pc_cameras.h"
#include "app/screens/live_studio/sources/source_picker.h"
#include "app/screens/live_studio/sources/camera_panel.h"
#include "app/screens/live_studio/sources/device_sources.h"
#include "app/screens/live_studio/sources/media_panel.h"
#include "app/screens/live_studio/sources/network_sources.h"
#include "app/screens/live_studio/sources/screen_sources.h"
#include "app/screens/live_studio/sources/source_panel.h"
#include "app/screens/live_studio/sources/box_backgrounds.h"
#include "app/screens/live_studio/sources/box_chroma.h"
#include "app/screens/live_studio/sources/box_framing.h"
#include "app/screens/live_studio/sources/chroma_panel.h"
#include "app/screens/live_studio/sources/studio3d_sources.h"
#include "app/screens/live_studio/sources/studio_shot_bar.h"
#include "app/screens/live_studio/sources/video_boxes.h"
#include "app/screens/live_studio/sources/player_bars.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/screens/live_studio/texts/live_desk_text_panel.h"
#include "app/screens/live_studio/texts/live_text_boxes.h"
#include "app/screens/live_studio/texts/live_text_full_screen_view.h"
#include "app/screens/live_studio/texts/live_text_link_sync.h"
#include "app/screens/live_studio/texts/live_text_settings_column.h"
#include "app/screens/live_studio/texts/live_variable_feed.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/screens/project_page_slot.h"
#include "app/utils/tolerant_clamp.h"
#include "app/services/app_error_hooks.h"
#include "app/services/app_permissions.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live_appearance.h"
#include "app/services/live/live_project_service.h"
#include "app/services/live/live_recording_files.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/live/live_studio_service.h"
#include "app/services/settings_service.h"
#include "app/services/theme_notifier.h"
#include "app/utils/app_logger.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_variable_picker/live_variable_picker.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"

namespace {
namespace live_stream_screen_parts {

void run(const StudioHooks::Step& step)
{
    if (step)
        step();
}

// Starts an engine call that nobody waits for; the service swallows its failures.
void fire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// What one push sends, taken from the program scene before the first wait.
struct PushPlan {
    QString sceneId;
    QString payload;
    std::optional<QString> coverType;
    std::int64_t coverColor = 0;
    std::optional<QString> coverPath;
    int coverDurMs = 0;
    bool coverSound = true;
    std::optional<QString> framePath;
    StudioChroma frameKey;
    std::optional<std::vector<double>> frameRect;
};

std::optional<std::vector<std::optional<double>>> frameRectArg(const std::optional<std::vector<double>>& rect)
{
    if (!rect)
        return std::nullopt;
    std::vector<std::optional<double>> out(rect->begin(), rect->end());
    return out;
}

// The desk's text views fill their slots (other slots go to whoever asked before), the
// desk's typing switch and its text steps are the boxes', and the texts linked to guests
// follow every build of the monitors.
void installTextViews(LiveStreamScreen& screen, DeskHooks& desk, LiveTextBoxes* texts)
{
    QPointer<LiveTextBoxes> boxes = texts;
    QPointer<LiveStreamScreen> guard(&screen);
    auto previousSlot = desk.fillSlot;
    desk.fillSlot = [previousSlot, boxes, guard](const QString& slot, QWidget* parent) -> QWidget* {
        if (boxes && slot == QLatin1String("mText")) {
            auto* panel = new LiveDeskTextPanel(boxes, boxes->links(), parent);
            panel->addShape = [guard] {
                if (guard && guard->hooks().desk.addShape)
                    guard->hooks().desk.addShape();
            };
            // A shape's card carries its position and size rows above the shape's own panel.
            panel->shapePanel = [guard](const QString& textId, QWidget* parent) -> QWidget* {
                return guard ? PcLayoutProps(guard->pcLayout()).shapeSections(textId, parent) : nullptr;
            };
            // The panel drew itself before its hooks were in: a selected shape found no
            // panel to show. A desk rebuilt whole (a switch of the appearance) sends no
            // change that would draw it again, so it is drawn once more now.
            panel->rebuild();
            return panel;
        }
        if (boxes && slot == QLatin1String("textFullScreenView"))
            return new LiveTextFullScreenView(boxes, parent);
        if (boxes && slot == QLatin1String("textSettingsPanel"))
            return new LiveTextSettingsColumn(boxes, parent);
        return previousSlot ? previousSlot(slot, parent) : nullptr;
    };
    auto previousActions = desk.panelActions;
    desk.panelActions = [previousActions, boxes](const QString& slot, QWidget* parent) -> QWidget* {
        if (boxes && slot == QLatin1String("mText"))
            return LiveTextFullScreenView::titleBarActions(boxes, parent);
        return previousActions ? previousActions(slot, parent) : nullptr;
    };
    if (!desk.clearTextInputs)
        desk.clearTextInputs = [boxes] {
            if (boxes)
                boxes->clearInputs();
        };
    if (!desk.textSettingsOpen)
        desk.textSettingsOpen = [boxes] { return boxes && boxes->textSettingsFor() != nullptr; };
    texts->toggleTyping = [guard] {
        if (guard && guard->desk())
            guard->desk()->toggleTextPortrait();
    };
    // The text boxes' variable picker lists the text variables and the board's fields,
    // with the box's present binding. It opens over the studio, not over the control that
    // asked: choosing "Variable" rebuilds the text panel, and the picker would find the
    // asking control gone by the time it shows.
    if (texts && !texts->pickVariable)
        texts->pickVariable = [guard](QWidget*, std::optional<QString> current) -> QCoro::Task<std::optional<QString>> {
            if (!guard)
                co_return std::nullopt;
            LiveVariableFeed* feed = LiveVariableFeed::of(guard.data());
            const ElectionBoard board = feed ? feed->board() : ElectionBoard();
            const LiveVariables variables = guard->state().book.variables;
            auto picking = showLiveVariablePicker(guard.data(), board, false, variables, std::move(current));
            co_return co_await picking;
        };
    auto previousMonitors = desk.monitorsBuilt;
    desk.monitorsBuilt = [previousMonitors, boxes] {
        if (previousMonitors)
            previousMonitors();
        if (boxes && boxes->links())
            boxes->links()->afterMonitors();
    };
}

} // namespace live_stream_screen_parts
} // namespace

namespace lss = live_stream_screen_parts;

LiveStreamScreen::LiveStreamScreen(QString projectId, QWidget* parent)
    : LiveStreamScreen(std::move(projectId), parent, StudioHooks())
{
}

LiveStreamScreen::LiveStreamScreen(QString projectId, QWidget* parent, StudioHooks hooks)
    : LiveStudio(parent)
    , state_(std::make_unique<LiveStudioState>())
    , hooks_(std::make_unique<StudioHooks>(std::move(hooks)))
{
    // A wheel over the desk's panels scrolls them; their controls take it once focused.
    PanelWheel::guard(this);
    setObjectName(QStringLiteral("liveStreamScreen"));
    auto* layout = new QVBoxLayout(this);
    ProjectPageSlot::addBackBar(this, layout, QStringLiteral("liveStream"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("liveStudioSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("liveStudioPicture"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setMinimumSize(320, 180);
    picture_->setStyleSheet(QStringLiteral("background:#111;color:#ddd;border-radius:6px;"));
    layout->addWidget(picture_, 1);
    refresh();
    // ---- Channel graphics: before the start steps, whose loads they fill; a caller that
    // brings its own graphics steps keeps them ----
    if (!hooks_->applySceneBackground && !hooks_->loadSavedLogo && !hooks_->desk.previewGate
        && !hooks_->desk.presetRefresh)
        LiveChannelGraphics::attach(this);
    // ---- Advertisements, unless the caller brings its own ads layer ----
    if (!hooks_->adsPayload)
        LiveStudioAds::attach(this);
    // ---- The preset audio sections of the channel graphics panel ----
    if (!hooks_->presetAudioSections)
        hooks_->presetAudioSections = [this](QWidget* parent) -> QWidget* {
            return new PresetAudioSections(*this, parent);
        };
    initState();
    // ---- Canvas editing ----
    pcLayout_ = std::make_unique<PcLayout>(*this);
    const bool callerOwnsData = hooks_->bookOwners.bulletins.load || hooks_->bookOwners.election.load
                                || hooks_->maybeRenderTexts;
    // ---- Texts: attached before the project loads, so its first push builds them;
    // a caller that brings its own text steps or election board keeps them ----
    if (!hooks_->maybeRenderTexts && !hooks_->bookOwners.election.load)
        lss::installTextViews(*this, hooks_->desk, LiveTextBoxes::attach(this));
    // ---- The data desk and the server room, with the bulletins' owner, unless the caller
    // brings its own bulletins, election board or text steps ----
    if (!callerOwnsData)
        LiveDataDeskOpener::attach(this);
    // The floating script; its "Edit" opens the script sheet.
    StudioTeleprompter::attach(this);
    // ---- The audio desk: the book's presets and the routing, unless the caller brings its own ----
    if (!hooks_->applyExtraMics && !hooks_->bookOwners.presetAudio.load)
        LiveAudioDesk::attach(this);
    // ---- Going live and recording, unless the caller brings its own start. The start asks
    // the output part for the destination sheet and the stream targets: without it the desk's
    // Go Live would end before showing anything. A caller that brings its own output steps
    // keeps them ----
    const bool callerOwnsOutput =
        hooks_->deckLinkAutoStart || hooks_->loadQualitySettings || hooks_->persistStreamTargets;
    if (!hooks_->desk.toggleLive) {
        if (!callerOwnsOutput)
            LiveOutput::attach(this);
        LiveGoLive::attach(this);
    }
    // ---- Recordings left in the app, offered at the opening ----
    LiveRecordingRecovery::attach(this);
    // ---- Call guests: their boxes, strip and cards, and their photos (before the scene
    // panels, whose guest cards call them) ----
    LiveGuests::attach(this);
    GuestPhotos::attach(this);
    // ---- The scene panels fill their desk slots ----
    ScenePanels::install(*this);
    LiveSceneGraphics::install(*this);
    // ---- The Sources panel's bodies and the portrait sources view ----
    SourcesDock::install(*this);
    PortraitSourcesView::install(*this);
    PcLayersList::install(*this);
    LiveSceneCode::install(*this);
    // ---- Scene and project packages: the desk's File menu entries ----
    PcPackage::attach(this);
    // ---- Box sources, the computer's cameras, the source picker and the tool rail ----
    BoxSources::attach(this);
    PcCameras::attach(this);
    SourcePicker::attach(this);
    VideoBoxes::attach(this);
    NetworkSources::attach(this);
    DeviceSources::attach(this);
    ScreenSources::attach(this);
    Studio3dSources::attach(this);
    WebPages::attach(this);
    PlayerBars::attach(this);
    SourcePanel::install(*this);
    CameraPanel::install(*this);
    StudioShotBar::install(*this);
    MediaPanel::install(*this);
    // ---- A box's chroma key, framing and background picture ----
    BoxChroma::attach(this);
    BoxFraming::attach(this);
    BoxBackgrounds::attach(this);
    ChromaPanel::install(*this);
    // ---- The studio's hotkeys ----
    StudioHotkeys::attach(this);
    auto opening = open(std::move(projectId));
    Q_UNUSED(opening);

    // ---- Leaving: every way out of the page (back, a menu, a new page stack, the window) asks first ----
    Navigator::addLeaveGuard(this, {[this] { return mayLeave(); }, {}});

    // ---- The desk frame: it takes the place of the summary and the picture line ----
    desk_ = new LiveStudioDesk(*this, this);
    layout->addWidget(desk_, 1);
    summary_->hide();
    picture_->hide();

    // ---- The desk's look: the stored appearance (read once per run), then every change ----
    connect(&LiveAppearance::instance(), &LiveAppearance::changed, desk_, &LiveStudioDesk::restyle);
    // The app's new theme (applied by the root view, which listens first) restyled every
    // widget it reached; the desk's pieces are built again in the desk's own colours.
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, desk_, &LiveStudioDesk::restyle);
    AppErrorHooks::runGuarded(LiveAppearance::instance().load());
}

LiveStreamScreen::~LiveStreamScreen()
{
    closeStudio();
}

StudioCanvas& LiveStreamScreen::canvas()
{
    return *pcLayout_;
}

StudioDesk* LiveStreamScreen::deskFrame() const
{
    return desk_;
}

QString LiveStreamScreen::projectId() const
{
    return state_->projectId;
}

// ---- Opening and closing ----

void LiveStreamScreen::initState()
{
    lss::run(hooks_->installGuestBoxCallback);
    lss::run(hooks_->loadSavedLogo);
    lss::run(hooks_->loadTickers);
    lss::run(hooks_->loadStamp);
    lss::run(hooks_->loadQualitySettings);
    lss::run(hooks_->loadMics);
    lss::run(hooks_->loadFacebookStatus);
    lss::run(hooks_->loadYoutubeStatus);
    auto alive = alive_;
    pollTicker_ = LivePollClock::every(kPollMs, [this, alive] {
        if (*alive)
            pollTick();
    });
}

void LiveStreamScreen::pollTick()
{
    lss::run(hooks_->pollSourceStatus);
    lss::run(hooks_->pollBrowserInteract);
    lss::run(hooks_->pollBrowserMedia);
}

QCoro::Task<void> LiveStreamScreen::open(QString id)
{
    auto alive = alive_;
    try {
        auto readMode = SettingsService::getLiveRecordMode();
        const bool recordMode = co_await readMode;
        auto readBitrate = SettingsService::getLiveAudioBitrate();
        const int bitrate = co_await readBitrate;
        if (!*alive)
            co_return;
        state_->recordMode = recordMode;
        state_->audioBitrate = bitrate;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("studio settings unreadable: ") + QString::fromUtf8(e.what()));
    }
    lss::fire(LiveStreamService::keepScreenOn(true));
    lss::fire([]() -> QCoro::Task<void> {
        auto pinging = LiveStreamService::ping();
        co_await pinging;
        auto cameras = LiveStreamService::concurrentCameras();
        co_await cameras;
    }());
    if (id.isEmpty()) {
        auto choosing = LiveProjectService::active();
        const LiveProject project = co_await choosing;
        if (!*alive)
            co_return;
        id = project.id;
    }
    auto loading = loadProject(id);
    co_await loading;
    if (!*alive)
        co_return;
    auto starting = addCamera();
    co_await starting;
    if (!*alive)
        co_return;
    opened_ = true;
    emit studioChanged();
    auto later = afterFirstFrame();
    co_await later;
}

QCoro::Task<void> LiveStreamScreen::afterFirstFrame()
{
    auto alive = alive_;
    auto settle = LivePollClock::wait(kAfterFirstFrameMs);
    co_await settle;
    if (!*alive)
        co_return;
    auto migrating = LiveRecordingFiles::migrateLegacy();
    co_await migrating;
    if (!*alive)
        co_return;
    const QString running = hooks_->runningRecordingPath ? hooks_->runningRecordingPath() : QString();
    auto sweeping = LiveRecordingFiles::sweep(running);
    co_await sweeping;
    if (!*alive)
        co_return;
    lss::run(hooks_->offerUnsavedRecordings);
    lss::run(hooks_->maybeShowMicTip);
}

void LiveStreamScreen::closeStudio()
{
    if (closed_)
        return;
    closed_ = true;
    *alive_ = false;
    if (StudioHotkeys* keys = StudioHotkeys::of(this))
        keys->close();
    if (LiveDataDeskOpener* phones = LiveDataDeskOpener::of(this))
        phones->releaseServer();
    if (state_->onAir || state_->starting || state_->previewOn)
        lss::fire([]() -> QCoro::Task<void> {
            auto stopping = LiveStreamService::stopLive();
            co_await stopping;
        }());
    lss::run(hooks_->endLive);
    pollTicker_.reset();
    // The gate and the tap answer for this screen; nothing may call them once it is gone.
    LiveStreamService::presetGate = nullptr;
    LiveStreamService::layerTap = nullptr;
    lss::fire(LivePreviewSession::instance().stop());
    lss::fire(LiveStreamService::keepScreenOn(false));
    lss::run(hooks_->persistStreamTargets);
    lss::run(hooks_->disposeSourceTexts);
    lss::run(hooks_->cancelTextRenderTimers);
}

// ---- Leaving ----

bool LiveStreamScreen::mayLeave()
{
    if (leaveConfirmed_)
        return true;
    if (!askingLeave_)
        lss::fire(confirmExit());
    return false;
}

QCoro::Task<void> LiveStreamScreen::confirmExit()
{
    askingLeave_ = true;
    auto alive = alive_;
    const bool onAir = state_->onAir || state_->starting;
    LiveDialog::ConfirmOptions options;
    options.cancelLabel = tr("Stay");
    auto asking = LiveDialog::confirm(this, tr("Leave the studio?"),
                                      onAir ? tr("The show is on air: leaving stops the stream and the recording.")
                                            : tr("Your scenes are saved with the project."),
                                      tr("Leave"), options);
    const bool leave = co_await asking;
    if (!*alive)
        co_return;
    askingLeave_ = false;
    if (!leave) {
        Navigator::endHeldLeave(this, false);
        co_return;
    }
    leaveConfirmed_ = true;
    closeStudio();
    // The way out that asked goes on: back, a menu item, a new page, the window's close.
    Navigator::endHeldLeave(this, true);
}

// ---- The scene book ----

QCoro::Task<void> LiveStreamScreen::loadProject(QString id)
{
    auto alive = alive_;
    auto loading = LiveProjectService::load(id);
    const std::optional<LiveProject> project = co_await loading;
    if (!*alive)
        co_return;
    if (!project) {
        toast(tr("This live project could not be opened"));
        co_return;
    }
    ++state_->loadEpoch;
    state_->projectId = project->id;
    state_->projectName = project->name;
    state_->bookText = project->scenes;
    SceneBook::Decoded decoded = SceneBook::decode(project->scenes, hooks_->bookOwners);
    // The copy is queued before anything else can queue a save over the stored text.
    std::optional<QCoro::Task<QString>> keeping;
    if (decoded.damaged && !project->scenes.isEmpty())
        keeping.emplace(LiveProjectService::keepDamagedBook(project->id, project->scenes));
    state_->book = std::move(decoded.book);
    state_->editIdx = state_->scenes().active;
    state_->selWindow.reset();
    state_->selText.reset();
    state_->selSticker.reset();
    state_->lastScenePayload.clear();
    state_->layerHidesKey.clear();
    lss::run(hooks_->exitLayoutMode);
    lss::run(hooks_->foldOverlayIntoStickers);
    if (hooks_->applyLayerPositions)
        hooks_->applyLayerPositions(true);
    refresh();
    if (keeping) {
        const QString copy = co_await std::move(*keeping);
        if (!*alive)
            co_return;
        toast(copy.isEmpty() ? tr("Some scenes of this project could not be read")
                             : tr("Some scenes of this project could not be read; the stored copy was kept"));
    }
}

void LiveStreamScreen::saveScenes()
{
    const QString text = state_->book.encode(hooks_->bookOwners);
    if (!state_->projectId.isEmpty()) {
        state_->bookText = text;
        queueStore(text);
    }
    saveScenesAfter();
}

void LiveStreamScreen::queueStore(const QString& text)
{
    auto alive = alive_;
    lss::fire(LiveProjectService::saveScenes(state_->projectId, text, [this, alive](bool written) {
        if (*alive)
            storeOutcome(written);
    }));
}

void LiveStreamScreen::storeOutcome(bool written)
{
    if (written) {
        storeFailing_ = false;
        return;
    }
    if (storeFailing_)
        return;
    storeFailing_ = true;
    toast(tr("The scenes could not be saved"));
}

void LiveStreamScreen::saveScenesAfter()
{
    lss::run(hooks_->bakeShapes);
    lss::run(hooks_->syncBlankFrame);
    lss::run(hooks_->syncCameraNeed);
    lss::run(hooks_->requestPreviewSync);
}

void LiveStreamScreen::onSceneChanged()
{
    refresh();
    lss::run(hooks_->forgetDroppedTextCaches);
    saveScenes();
    auto pushing = pushActiveScene();
    Q_UNUSED(pushing);
}

void LiveStreamScreen::msCommit()
{
    onSceneChanged();
}

QCoro::Task<void> LiveStreamScreen::switchLiveProject(QString id)
{
    auto alive = alive_;
    auto loading = loadProject(std::move(id));
    co_await loading;
    if (!*alive)
        co_return;
    lss::run(hooks_->resetTextBatches);
    if (state_->previewOn) {
        auto pushing = pushActiveScene();
        co_await pushing;
    }
}

// ---- Scenes ----

bool LiveStreamScreen::switchHeld() const
{
    return LivePollClock::now() < switchHeldUntil_;
}

void LiveStreamScreen::holdSwitch()
{
    if (!state_->previewOn)
        return;
    switchHeldUntil_ = LivePollClock::now() + kSwitchHoldMs;
    rebuildWhenHoldEnds();
}

// What the hold disables (TAKE, the scene tiles) is built from it: build again once it is
// over, or TAKE stays grey until something else changes. A timer may fire a little early,
// and a later hold moves the end: wait again for what is left.
void LiveStreamScreen::rebuildWhenHoldEnds()
{
    // A test clock may stand still or jump: never wait longer than one hold.
    const std::int64_t left = tolerantClamp<std::int64_t>(switchHeldUntil_ - LivePollClock::now(), 0, kSwitchHoldMs);
    QPointer<LiveStreamScreen> self(this);
    QTimer::singleShot(int(left) + 10, Qt::PreciseTimer, this, [self] {
        if (!self)
            return;
        if (self->switchHeld())
            self->rebuildWhenHoldEnds();
        else if (self->desk_)
            self->desk_->requestBuild();
    });
}

QCoro::Task<void> LiveStreamScreen::selectScene(int index)
{
    auto alive = alive_;
    LiveScenes& list = state_->scenes();
    if (index < 0 || index >= static_cast<int>(list.scenes.size()))
        co_return;
    if (LivePollClock::now() < switchHeldUntil_)
        co_return;
    const bool changed = index != list.active;
    list.active = index;
    state_->editIdx = index;
    state_->inspector = StudioInspector::scene;
    state_->selWindow.reset();
    lss::run(hooks_->sceneSelected);
    refresh();
    saveScenes();
    if (!changed)
        co_return;
    holdSwitch();
    auto pushing = pushActiveScene(true);
    co_await pushing;
}

QCoro::Task<void> LiveStreamScreen::setOrientation(StudioOrientation orientation)
{
    auto alive = alive_;
    if (orientation == state_->orientation)
        co_return;
    state_->selWindow.reset();
    state_->selText.reset();
    if (hooks_->setOutput) {
        hooks_->setOutput(orientation);
        co_return;
    }
    // The output size follows the orientation, so it cannot change while on air.
    if (state_->onAir || state_->starting)
        co_return;
    state_->orientation = orientation;
    state_->editIdx = state_->scenes().active;
    state_->lastScenePayload.clear();
    refresh();
    if (state_->previewOn) {
        auto restarting = restartPreview();
        co_await restarting;
    }
}

QString LiveStreamScreen::activeNativePayload()
{
    auto* program = const_cast<LiveScene*>(state_->activeScene());
    if (!program)
        return {};
    const LiveScene engineScene = hooks_->normalizeGuestSources ? hooks_->normalizeGuestSources(*program) : *program;
    Json map = engineScene.toNativePayload(state_->portrait(),
                                           hooks_->adsPayload ? hooks_->adsPayload(engineScene) : std::nullopt,
                                           &LiveStudioService::link());
    if (hooks_->presetAudioEngine) {
        const Json extra = hooks_->presetAudioEngine();
        if (extra.is_array() && !extra.empty()) {
            Json& audios = map["audios"];
            if (!audios.is_array())
                audios = Json::array();
            for (const Json& entry : extra)
                audios.push_back(entry);
        }
    }
    return QString::fromStdString(map.dump());
}

QCoro::Task<void> LiveStreamScreen::pushActiveScene(bool withTransition)
{
    auto alive = alive_;
    if (state_->desk.studioMode && state_->scenes().active == -1)
        co_return;
    lss::run(hooks_->syncCameraNeed);
    lss::run(hooks_->applyExtraMics);
    lss::run(hooks_->applyCallsAudio);
    lss::run(hooks_->syncDeskPeers);
    lss::run(hooks_->applyMicStreamRule);

    if (LiveScene* program = const_cast<LiveScene*>(state_->activeScene())) {
        for (std::optional<LiveSource>& box : program->windows) {
            if (box && box->type == LiveSourceType::video)
                box->paused = false;
        }
    }
    lss::run(hooks_->clearBrowserMarks);
    // A template frame whose playable copy was deleted (the news editor clears its
    // temporary copies on closing): this push goes on, the scene goes again once a new
    // copy exists.
    if (const LiveScene* program = state_->activeScene(); program && program->frameSrcPath
        && !program->frameSrcPath->isEmpty() && program->framePath && !QFileInfo::exists(*program->framePath))
        pcLayout().overlay().ensureAllFrameFiles();

    lss::PushPlan plan;
    plan.payload = activeNativePayload();
    const std::optional<QString> asked = std::exchange(state_->pendingTransition, std::nullopt);
    if (const LiveScene* program = state_->activeScene()) {
        plan.sceneId = program->id;
        // An asked transition is a fade of the desk's length or a cut; only a push that
        // asked nothing lets the scene bring its own cover.
        if (asked) {
            if (withTransition && *asked == QLatin1String("fade"))
                plan.coverType = *asked;
        } else if (withTransition)
            plan.coverType = program->coverType;
        plan.coverColor = program->coverColor;
        plan.coverPath = program->coverPath;
        plan.coverDurMs = asked && *asked == QLatin1String("fade") ? state_->desk.fadeMs : program->coverDurMs;
        plan.coverSound = program->coverSound;
        plan.framePath = program->framePath;
        plan.frameKey = SceneFrameData::key(*program);
        plan.frameRect = program->frameRect;
    }
    const std::uint64_t epoch = state_->loadEpoch;
    const bool send = state_->previewOn && !plan.payload.isEmpty()
                      && (plan.payload != state_->lastScenePayload || plan.coverType.has_value());
    if (send) {
        state_->lastScenePayload = plan.payload;
        auto opening = LiveStreamService::sceneTxn(true);
        co_await opening;
        if (!*alive)
            co_return;
        auto cover = LiveStreamService::setNextCover(plan.coverType, plan.coverColor, plan.coverPath, plan.coverDurMs,
                                                     std::nullopt, plan.coverSound);
        co_await cover;
        if (!*alive)
            co_return;
        auto scene = LiveStreamService::setScene(plan.payload);
        co_await scene;
        if (!*alive)
            co_return;
    }
    // A new book arrived while the scene went out: its own push applies its layers.
    const bool sameBook = epoch == state_->loadEpoch;

    lss::run(hooks_->pushGuestBoxSizes);
    if (hooks_->applySceneBackground)
        hooks_->applySceneBackground(false);
    if (sameBook && !plan.sceneId.isEmpty()) {
        const StudioChroma& key = plan.frameKey;
        auto frame = LiveStreamService::setFrame(plan.framePath, key.enabled, key.color, key.similarity, key.softness,
                                                 key.spill, key.clipBlack, key.clipWhite);
        co_await frame;
        if (!*alive)
            co_return;
        auto rect = LiveStreamService::setFrameRect(lss::frameRectArg(plan.frameRect));
        co_await rect;
        if (!*alive)
            co_return;
    }
    lss::run(hooks_->applySceneCamera);
    lss::run(hooks_->applyLogoForScene);
    LiveStreamService::presetGate = [this, alive](const QString& key) { return !*alive || state_->presetGateFor(key); };
    auto gates = LiveStreamService::reapplyPresetGates();
    co_await gates;
    if (!*alive)
        co_return;
    if (send) {
        auto closing = LiveStreamService::sceneTxn(false);
        co_await closing;
        if (!*alive)
            co_return;
    }
    if (hooks_->applyLayerPositions)
        hooks_->applyLayerPositions(false);
    lss::run(hooks_->pushStickers);
    lss::run(hooks_->applyAutoSwitch);
    applyLayerHidesWhenChanged();
    lss::run(hooks_->applyMicStreamRule);
    lss::run(hooks_->maybeRenderTexts);
}

void LiveStreamScreen::applyLayerHidesWhenChanged()
{
    const LiveScene* program = state_->activeScene();
    const QString key = QStringLiteral("%1|%2|%3")
                            .arg(state_->portrait() ? QLatin1String("p") : QLatin1String("l"),
                                 program ? program->id : QString(),
                                 program ? program->hiddenLayers.join(QLatin1Char(',')) : QString());
    if (key == state_->layerHidesKey)
        return;
    state_->layerHidesKey = key;
    lss::run(hooks_->applySceneLayerHides);
}

// ---- The engine preview ----

QCoro::Task<bool> LiveStreamScreen::addCamera()
{
    auto alive = alive_;
    state_->logoActiveSent = false;
    if (state_->previewOn) {
        if (state_->onAir)
            co_return true;   // the picture on air stays
        state_->previewOn = false;
        state_->previewTexture = -1;
        refresh();
        stopping_ = true;
        auto stopping = LiveStreamService::stopLive();
        co_await stopping;
        if (*alive)
            stopping_ = false;
        co_return false;
    }
    if (state_->starting || state_->busy)
        co_return false;
    state_->busy = true;
    state_->starting = true;
    refresh();
    auto askCamera = AppPermissions::camera();
    const bool camera = co_await askCamera;
    if (!*alive)
        co_return false;
    auto askMic = AppPermissions::microphone();
    const bool mic = co_await askMic;
    if (!*alive)
        co_return false;
    if (!camera || !mic) {
        state_->busy = false;
        state_->starting = false;
        toast(tr("The studio needs the camera and the microphone"));
        refresh();
        co_return false;
    }
    LiveStreamService::StartOptions options;
    options.width = state_->outW();
    options.height = state_->outH();
    if (hooks_->previewFps)
        options.fps = hooks_->previewFps();
    options.frontCamera = state_->frontCamera;
    options.logoPath = state_->logoPath;
    options.logoIsVideo = state_->logoIsVideo;
    options.logoChroma = state_->logoChroma;
    auto starting = LiveStreamService::startPreview(options);
    const bool ok = co_await starting;
    if (!*alive)
        co_return false;
    state_->busy = false;
    state_->starting = false;
    if (!ok) {
        state_->previewOn = false;
        state_->previewTexture = -1;
        toast(tr("Could not start camera (%1)").arg(LiveStreamService::lastStartError.value_or(QString())));
        refresh();
        co_return false;
    }
    state_->previewOn = true;
    state_->previewTexture = LiveStreamService::lastTextureId;
    // A started engine holds no scene: the next push sends it whatever was sent before.
    state_->lastScenePayload.clear();
    refresh();
    auto orienting = LiveStreamService::updateOrientation();
    co_await orienting;
    if (!*alive)
        co_return false;

    state_->cameraOn = hooks_->projectUsesCamera ? hooks_->projectUsesCamera() : true;
    auto cameraUse = LiveStreamService::setCameraEnabled(state_->cameraOn);
    co_await cameraUse;
    if (!*alive)
        co_return false;
    if (state_->brightness != 0) {
        auto brightness = LiveStreamService::setBrightness(state_->brightness);
        co_await brightness;
        if (!*alive)
            co_return false;
    }
    lss::run(hooks_->deckLinkAutoStart);
    lss::run(hooks_->applyMonitorOutput);
    lss::run(hooks_->applyMicMonitor);
    auto gain = LiveStreamService::setSourceGain(QStringLiteral("mic"), state_->mic1Gain);
    co_await gain;
    if (!*alive)
        co_return false;
    lss::run(hooks_->applyMicStreamRule);
    auto bitrate = LiveStreamService::setAudioBitrate(state_->audioBitrate);
    co_await bitrate;
    if (!*alive)
        co_return false;
    lss::run(hooks_->applyMicSource);
    if (hooks_->applySceneBackground)
        hooks_->applySceneBackground(true);
    lss::run(hooks_->replayLayers);
    auto pushing = pushActiveScene();
    co_await pushing;
    co_return *alive && state_->previewOn;
}

QCoro::Task<void> LiveStreamScreen::restartPreview()
{
    auto alive = alive_;
    if (state_->onAir) {
        toast(tr("The preview cannot restart while the show is on air"));
        co_return;
    }
    if (state_->starting)
        co_return;
    state_->restarting = true;
    state_->previewOn = false;
    state_->previewTexture = -1;
    stopping_ = true;
    auto stopping = LiveStreamService::stopLive();
    co_await stopping;
    if (!*alive)
        co_return;
    stopping_ = false;
    auto starting = addCamera();
    co_await starting;
    if (*alive)
        state_->restarting = false;
}

QCoro::Task<void> LiveStreamScreen::pcAutoStartProgram()
{
    auto alive = alive_;
    if (state_->onAir || state_->previewOn || state_->starting || stopping_ || autoStarting_)
        co_return;
    autoStarting_ = true;
    auto waiting = LivePollClock::wait(kAutoStartMs);
    co_await waiting;
    if (!*alive)
        co_return;
    if (!state_->onAir && !state_->previewOn && !state_->starting && !stopping_) {
        auto starting = addCamera();
        co_await starting;
        if (!*alive)
            co_return;
    }
    autoStarting_ = false;
}

// ---- What the screen shows ----

void LiveStreamScreen::toast(const QString& text)
{
    if (closed_)
        return;
    lastToast_ = text;
    emit toasted(text);
    if (isVisible())
        Notice::show(this, text, kToastMs);
}

void LiveStreamScreen::refresh()
{
    QStringList lines;
    lines << (state_->projectName.isEmpty() ? tr("Live studio") : state_->projectName);
    const LiveScenes& list = state_->scenes();
    lines << (state_->portrait() ? tr("Portrait, %1 scenes") : tr("Landscape, %1 scenes")).arg(list.scenes.size());
    QStringList names;
    for (std::size_t i = 0; i < list.scenes.size(); ++i) {
        const QString& name = list.scenes[i].name;
        names << (static_cast<int>(i) == list.active ? QStringLiteral("▶ %1").arg(name) : name);
    }
    if (!names.isEmpty())
        lines << names.join(QStringLiteral("   "));
    summary_->setText(lines.join(QLatin1Char('\n')));
    QString picture;
    if (state_->previewOn)
        picture = tr("Program: %1 × %2").arg(state_->outW()).arg(state_->outH());
    else if (state_->starting)
        picture = tr("Starting the camera…");
    else
        picture = tr("The preview is off");
    picture_->setText(picture);
    emit studioChanged();
}
