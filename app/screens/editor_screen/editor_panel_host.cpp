/*
 * Keeps one edit panel alive beside the editor page and turns its edits into saves, canvas updates
 * and page rebuilds. The flags in the screen's state decide which panel is open: an opener closes
 * the old panel, sets its own flag and rebuilds, and attach() then makes, keeps or drops the
 * widget to match. A change handler schedules the autosave, rebuilds the page, and pushes to the
 * canvas or starts a delay that a newer edit restarts. Around a rebuild, detach() must run before
 * the old page goes and attach() after, with focus restored once the screen reports the rebuild
 * done.
 */
#include "app/screens/editor_screen/editor_panel_host.h"

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QGridLayout>
#include <QStackedWidget>

#include "app/models/project_defaults_service.h"
#include "app/models/project_model.h"
#include "app/models/project_type_config.h"
#include "app/screens/editor_screen/editor_canvas_sync.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/screens/editor_screen/editor_selection.h"
#include "app/screens/editor_screen/lband_edit_panel.h"
#include "app/screens/editor_screen/logo_overlay_canvas.h"
#include "app/screens/editor_screen/logo_edit_panel.h"
#include "app/widgets/overlay_panel_seams.h"
#include "app/screens/editor_screen/scroll_edit_panel.h"
#include "app/screens/editor_screen/sticker_panel_wiring.h"
#include "app/screens/editor_screen/timestamp_edit_panel.h"
#include "app/utils/app_logger.h"
#include "app/services/canvas_bridge.h"
#include "app/models/global_logo_state.h"
#include "app/services/timestamp_renderer.h"
#include "app/widgets/reported_task.h"

namespace {

const QString kPanelHostTag = QStringLiteral("Editor");

// Shared by all hosts and created on first call, so it can be set at any point in start-up. It
// begins empty, and makePanel() then returns null for audio.
EditorPanelHost::PanelFactory& audioPanelFactory()
{
    static EditorPanelHost::PanelFactory factory;
    return factory;
}

// Unlike the audio factory this one starts with a working default, which setStickerPanelFactory()
// replaces.
EditorPanelHost::PanelFactory& stickerPanelFactory()
{
    static EditorPanelHost::PanelFactory factory = StickerPanelWiring::makePanel;
    return factory;
}

// A defaults write started and not awaited: only its failure is written down.
QCoro::Task<void> logDefaultsWrite(QCoro::Task<DefaultsStatus> write, QString what)
{
    // Both parameters are taken by value because the caller does not wait: the coroutine needs its
    // own task and label after the caller's have gone.
    const DefaultsStatus status = co_await std::move(write);
    if (!status.ok())
        AppLogger::warn(kPanelHostTag, QStringLiteral("[Editor] %1 defaults not saved: %2").arg(what, status.error));
}

// The first step's template size decides the type for the whole project, whichever step is
// selected. Null means there are no steps or no known type, and callers must check for it.
const ProjectTypeConfig* projectTypeRow(const ProjectModel& project)
{
    if (project.steps.empty())
        return nullptr;
    const TemplateJson& first = project.steps.front().template_.json;
    return ProjectTypeConfig::lookup(first.width, first.height);
}

} // namespace

void EditorPanelHost::setAudioPanelFactory(PanelFactory factory) { audioPanelFactory() = std::move(factory); }
void EditorPanelHost::setStickerPanelFactory(PanelFactory factory) { stickerPanelFactory() = std::move(factory); }

// The host is a child of the screen, so it is destroyed with it and screen_ can be a plain
// reference.
EditorPanelHost::EditorPanelHost(EditorScreen& screen) : QObject(&screen), screen_(screen)
{
    // The side area was taken out of the old page: give its field the focus back.
    connect(&screen, &EditorScreen::rebuilt, this, [this] {
        // The overlay is brought up to date first, since the rebuild may have replaced the canvas
        // box. Focus returns only if the remembered field still sits in a visible side area, and
        // is forgotten either way so that a later rebuild cannot bring back an old one.
        syncOverlay();
        if (focused_ && side_ && side_->isVisible() && side_->isAncestorOf(focused_))
            focused_->setFocus(Qt::OtherFocusReason);
        focused_ = nullptr;
    });
}

// Defined here and not in the header, where EditorDelay is only declared: the unique_ptr members
// need the full type to destroy it.
EditorPanelHost::~EditorPanelHost() = default;

// Delays are made on first use, so a page that never opens a panel holds none.
EditorDelay& EditorPanelHost::delay(std::unique_ptr<EditorDelay>& slot)
{
    if (!slot)
        slot = EditorSeams::current().makeDelay();
    return *slot;
}

void EditorPanelHost::dispose()
{
    // Defaults are flushed first, which also stops their two delays. The refresh and stamp delays
    // are then stopped without running; the null test avoids creating a delay just to stop it.
    flushDefaults();
    for (auto* slot : {&refreshDelay_, &timestampDelay_})
        if (*slot)
            (*slot)->stop();
}

// The panel kind is derived from the screen's state and not stored. The order of the tests is the
// priority: with both an audio track and logoPanelOpen set, the answer is audio.
EditorPanelHost::Kind EditorPanelHost::openKind() const
{
    const EditorScreenState& s = screen_.state();
    if (s.audioEditTrack)
        return Kind::audio;
    if (s.logoPanelOpen)
        return Kind::logo;
    if (s.scrollPanelOpen)
        return Kind::scroll;
    if (s.lbandPanelOpen)
        return Kind::lband;
    if (s.stickerPanelOpen)
        return Kind::sticker;
    if (s.timestampPanelOpen)
        return Kind::timestamp;
    return Kind::none;
}

bool EditorPanelHost::playing() const { return screen_.state().isPlaying; }

// ---------------------------------------------------------------- side area

void EditorPanelHost::detach()
{
    // Runs before the old page is destroyed. Making the side area a child of the screen keeps it
    // and the open panel from being deleted with that page.
    if (!side_)
        return;
    // The focus has to be read before hide(), because hiding a widget takes the focus away from
    // it.
    QWidget* focus = QApplication::focusWidget();
    if (focus && side_->isAncestorOf(focus))
        focused_ = focus;
    side_->hide();
    side_->setParent(&screen_);
    side_->hide();
}

QWidget* EditorPanelHost::attach(QWidget* parent)
{
    // A panel is reused only while both its kind and its step are unchanged. With the logo panel
    // open, a rebuild on the same step keeps the widget, while selecting another step drops it and
    // builds a new one. panelStep_ is only compared, never dereferenced.
    const Kind kind = openKind();
    StepData* step = screen_.project().steps.empty() ? nullptr : &screen_.currentStep();
    if (panel_ && (kind != panelKind_ || step != panelStep_))
        dropPanel();
    if (kind == Kind::none)
        return nullptr;
    if (!panel_) {
        // A null panel leaves panel_ empty, so the page shows its own placeholder and the next
        // attach() tries again.
        QWidget* made = makePanel(kind);
        if (!made)
            return nullptr;
        if (!side_) {
            side_ = new QStackedWidget(&screen_);
            side_->setObjectName(QStringLiteral("editorSideArea"));
        }
        panel_ = made;
        panelKind_ = kind;
        panelStep_ = step;
        side_->addWidget(made);
        side_->setCurrentWidget(made);
    }
    // Qt hides a widget when its parent changes, so show() has to follow setParent().
    side_->setParent(parent);
    side_->show();
    return side_;
}

void EditorPanelHost::dropPanel()
{
    // removeWidget() neither deletes the panel nor changes its parent. Deletion is deferred
    // because this can run inside the panel's own close callback: its onClose rebuilds the page,
    // which leads here through attach().
    if (panel_) {
        if (side_)
            side_->removeWidget(panel_);
        panel_->hide();
        panel_->deleteLater();
    }
    panel_ = nullptr;
    panelKind_ = Kind::none;
    panelStep_ = nullptr;
}

QWidget* EditorPanelHost::makePanel(Kind kind)
{
    // Panels hold callbacks that may outlive the host, so each goes through a QPointer and does
    // nothing once the host is gone. The guarded() helper wraps a handler without arguments this
    // way.
    QPointer<EditorPanelHost> self(this);
    auto guarded = [self](void (EditorPanelHost::*handler)()) {
        return [self, handler] {
            if (self)
                (self.data()->*handler)();
        };
    };
    OverlayPanelContext context;
    context.project = &screen_.project();
    QPointer<EditorScreen> screen(&screen_);
    // The step is looked up on each call and not captured, so the panel does not hold a reference
    // to an element of the step list.
    context.step = [screen]() -> StepData& { return screen->currentStep(); };
    switch (kind) {
    case Kind::none:
        return nullptr;
    case Kind::audio:
        return audioPanelFactory() ? audioPanelFactory()(screen_, *this) : nullptr;
    case Kind::sticker:
        return stickerPanelFactory() ? stickerPanelFactory()(screen_, *this) : nullptr;
    case Kind::logo:
        context.onChanged = guarded(&EditorPanelHost::onLogoChanged);
        context.onClose = guarded(&EditorPanelHost::closeLogoPanel);
        return new LogoEditPanel(std::move(context));
    case Kind::scroll:
        context.onChanged = guarded(&EditorPanelHost::onScrollChanged);
        context.onClose = guarded(&EditorPanelHost::closeScrollPanel);
        return new ScrollEditPanel(std::move(context));
    case Kind::lband: {
        context.onChanged = guarded(&EditorPanelHost::onLbandChanged);
        context.onClose = guarded(&EditorPanelHost::closeLbandPanel);
        // The panel gets the column width and band height of the project type, or 0 for both when
        // the type is unknown. The bridge is asked for through a function because the state's
        // pointer can change while the panel is open.
        const ProjectTypeConfig* row = projectTypeRow(screen_.project());
        return new LBandEditPanel(std::move(context), [screen] { return screen ? screen->state().bridge : nullptr; },
                                  row ? row->lbandColumnWidth : 0, row ? row->bottomBandHeight : 0);
    }
    case Kind::timestamp:
        context.onChanged = guarded(&EditorPanelHost::onTimestampChanged);
        context.onClose = guarded(&EditorPanelHost::closeTimestampPanel);
        return new TimestampEditPanel(
            std::move(context),
            [self](const QString& corner) {
                if (self)
                    self->setTimestampCorner(corner);
            },
            [screen] { return screen && screen->state().tsGenerating; });
    }
    return nullptr;
}

// ---------------------------------------------------------------- open and close

void EditorPanelHost::beginOpen(Kind kind, const std::optional<QString>& track)
{
    // The panel being replaced finishes its own work first (sticker dragging off, the
    // stamp pictures rebuilt, the ticker's live edit ended).
    const Kind open = openKind();
    // Opening the same kind again skips the close. Audio is the exception: attach() compares kind
    // and step but not the track, so moving from one track to another has to close the first.
    if (open != Kind::none && (open != kind || (kind == Kind::audio && screen_.state().audioEditTrack != track)))
        closeOpen();
    EditorScreenState& s = screen_.state();
    // The modes are cleared before the new flag is set. The other way round, the panel being
    // opened could be cleared too.
    s.clearEditModes();
    switch (kind) {
    case Kind::audio:
        s.audioEditTrack = track;
        break;
    case Kind::logo:
        s.logoPanelOpen = true;
        break;
    case Kind::scroll:
        s.scrollPanelOpen = true;
        s.scrollDirty = true;
        break;
    case Kind::lband:
        s.lbandPanelOpen = true;
        break;
    case Kind::sticker:
        s.stickerPanelOpen = true;
        break;
    case Kind::timestamp:
        s.timestampPanelOpen = true;
        break;
    case Kind::none:
        break;
    }
}

// Second half of each opener, run once the state is final. The selection is told of a change from
// the earlier input to none, which is why openers read selectedInputIndex before calling
// beginOpen().
void EditorPanelHost::finishOpen(std::optional<int> previousInput)
{
    screen_.rebuild();
    screen_.selection().handleEditModeTransition(previousInput, std::nullopt);
}

void EditorPanelHost::closeOpen()
{
    switch (openKind()) {
    case Kind::audio:
        closeAudioEdit();
        break;
    case Kind::logo:
        closeLogoPanel();
        break;
    case Kind::scroll:
        closeScrollPanel();
        break;
    case Kind::lband:
        closeLbandPanel();
        break;
    case Kind::sticker:
        closeStickerPanel();
        break;
    case Kind::timestamp:
        closeTimestampPanel();
        break;
    case Kind::none:
        break;
    }
}

void EditorPanelHost::openAudioEdit(const QString& track)
{
    const std::optional<int> previous = screen_.state().selectedInputIndex;
    beginOpen(Kind::audio, track);
    finishOpen(previous);
}

void EditorPanelHost::closeAudioEdit()
{
    screen_.state().audioEditTrack.reset();
    screen_.rebuild();
}

void EditorPanelHost::openLogoPanel()
{
    const std::optional<int> previous = screen_.state().selectedInputIndex;
    beginOpen(Kind::logo);
    finishOpen(previous);
}

void EditorPanelHost::closeLogoPanel()
{
    screen_.state().logoPanelOpen = false;
    screen_.rebuild();
}

void EditorPanelHost::openScrollPanel()
{
    const std::optional<int> previous = screen_.state().selectedInputIndex;
    beginOpen(Kind::scroll);
    finishOpen(previous);
    // The canvas is refreshed when the ticker panel opens and again when it closes, but not during
    // playback. This comes after finishOpen(), so scrollPanelOpen and scrollDirty are already set.
    if (!playing())
        screen_.refreshNativeCanvas(true);
}

void EditorPanelHost::closeScrollPanel()
{
    EditorScreenState& s = screen_.state();
    // Both flags are cleared before the rebuild and the refresh, so both see the panel as closed.
    // A defaults save still waiting is written now: closing 200 ms after an edit does not wait out
    // the rest of the 500 ms.
    s.scrollPanelOpen = false;
    s.scrollDirty = false;
    flushDefaults();
    screen_.rebuild();
    if (!playing())
        screen_.refreshNativeCanvas(true);
}

void EditorPanelHost::openLbandPanel()
{
    const std::optional<int> previous = screen_.state().selectedInputIndex;
    beginOpen(Kind::lband);
    finishOpen(previous);
}

void EditorPanelHost::closeLbandPanel()
{
    screen_.state().lbandPanelOpen = false;
    flushDefaults();
    screen_.rebuild();
}

void EditorPanelHost::openTimestampPanel()
{
    const std::optional<int> previous = screen_.state().selectedInputIndex;
    // Has to be read before the stamp is switched on below. Only a stamp that was off is moved to
    // the bottom left corner; one already on keeps its place.
    const bool wasOff = !screen_.project().timestampEnabled;
    beginOpen(Kind::timestamp);
    screen_.project().timestampEnabled = true;
    finishOpen(previous);
    // Follows finishOpen(), when the rebuilt page's overlay has taken over drawing the stamp.
    syncTimestampToCanvas();
    if (wasOff)
        setTimestampCorner(QStringLiteral("bl"));
}

void EditorPanelHost::closeTimestampPanel()
{
    screen_.state().timestampPanelOpen = false;
    screen_.rebuild();
    // The stamp pictures are rebuilt at once and not after the usual delay, and before the refresh
    // that follows. Without the hook only the refresh is done.
    if (hooks_.ensureTimestampSegments)
        hooks_.ensureTimestampSegments();
    if (!playing())
        screen_.refreshNativeCanvas(true);
}

void EditorPanelHost::openStickerPanel()
{
    const std::optional<int> previous = screen_.state().selectedInputIndex;
    beginOpen(Kind::sticker);
    finishOpen(previous);
    // Dragging is enabled after the page is rebuilt, and closeStickerPanel() turns it off again.
    // The bridge may be null, in which case the panel opens without it. The aspect ratios are
    // worked out in a task that is started but not awaited.
    if (CanvasBridge* bridge = screen_.state().bridge)
        bridge->setStickerDragEnabled(true);
    runReported(screen_.canvasSync().precomputeStickerAspects(), nullptr, "[Editor]");
}

void EditorPanelHost::closeStickerPanel()
{
    EditorScreenState& s = screen_.state();
    s.stickerPanelOpen = false;
    // The selected sticker is cleared in the state before the rebuild, so the new page does not
    // show a selection that belongs to the closed panel.
    s.selectedStickerIndex.reset();
    screen_.rebuild();
    if (CanvasBridge* bridge = s.bridge) {
        bridge->setStickerDragEnabled(false);
        bridge->setStickerSelected(QString());
    }
}

// ---------------------------------------------------------------- changes

void EditorPanelHost::startRefresh(int ms, bool silent, bool skipWhilePlaying)
{
    // Logo, ticker and sticker changes share this one delay, so the latest call wins with its own
    // time and flags. A logo change followed 50 ms later by a ticker change gives a single silent
    // refresh, 350 ms after the ticker change.
    delay(refreshDelay_).stop();
    QPointer<EditorScreen> screen(&screen_);
    delay(refreshDelay_).start(ms, [screen, silent, skipWhilePlaying] {
        // The state is checked when the delay ends and not when it starts: the page may have gone
        // or playback may have begun in between. Playback blocks the refresh only for callers that
        // asked for it.
        if (!screen || !screen->mounted())
            return;
        if (skipWhilePlaying && screen->state().isPlaying)
            return;
        screen->refreshNativeCanvas(silent);
    });
}

void EditorPanelHost::onLogoChanged()
{
    screen_.scheduleAutoSave();
    screen_.rebuild();
    // The bridge gets the new logo at once, while the full refresh waits 120 ms for further
    // changes. That refresh is not silent and runs during playback too, unlike the one for tickers
    // and stickers.
    screen_.sendLogoToBridge();
    startRefresh(kLogoRefreshMs, false, false);
    const ProjectModel& project = screen_.project();
    // The position is stored as a default only when a global logo is set, under the current ratio
    // label. This write is not debounced: each change starts one.
    if (GlobalLogoState::instance().logoPath)
        runReported(logDefaultsWrite(ProjectDefaultsService::saveGlobalLogoPosition(project.currentRatioLabel(), project.logoPosX(),
                                                                                    project.logoPosY(), project.logoScale()),
                                     QStringLiteral("logo position")),
                    nullptr, "[Editor]");
}

void EditorPanelHost::onScrollChanged()
{
    screen_.scheduleAutoSave();
    // Set again on each edit, before the rebuild; closeScrollPanel() is what resets it.
    screen_.state().scrollDirty = true;
    screen_.rebuild();
    startRefresh(kScrollRefreshMs, true, true);
    saveScrollDefaultsLater();
}

void EditorPanelHost::onLbandChanged()
{
    screen_.scheduleAutoSave();
    screen_.rebuild();
    // The preview shown by the canvas is dropped because the band has changed. No canvas refresh
    // is started here, only the delayed defaults save.
    if (CanvasBridge* bridge = screen_.state().bridge)
        bridge->clearLBandPreview();
    saveLbandDefaultsLater();
}

void EditorPanelHost::onTimestampChanged()
{
    screen_.scheduleAutoSave();
    // The canvas stamp is cleared first, so it does not show beside the one the overlay draws.
    // Rebuilding the stamp pictures waits until 700 ms have passed without another change.
    syncTimestampToCanvas();
    screen_.rebuild();
    startTimestampRebuild();
}

void EditorPanelHost::onStickerChanged()
{
    screen_.scheduleAutoSave();
    screen_.canvasSync().syncStickersToCanvas();
    screen_.rebuild();
    startRefresh(kStickerRefreshMs, true, true);
}

void EditorPanelHost::onAudioChanged()
{
    screen_.scheduleAutoSave();
    // The hook takes the place of the screen's own probe; they do not both run.
    if (hooks_.probeVoDuration)
        hooks_.probeVoDuration();
    else
        runReported(screen_.probeVoDuration(), nullptr, "[Editor]");
    screen_.rebuild();
}

void EditorPanelHost::startTimestampRebuild()
{
    delay(timestampDelay_).stop();
    QPointer<EditorScreen> screen(&screen_);
    QPointer<EditorPanelHost> self(this);
    // The hook is looked up when the delay ends, so one that was set or replaced in the meantime
    // is the one called.
    delay(timestampDelay_).start(kTimestampRebuildMs, [screen, self] {
        if (screen && screen->mounted() && self && self->hooks_.ensureTimestampSegments)
            self->hooks_.ensureTimestampSegments();
    });
}

void EditorPanelHost::syncTimestampToCanvas()
{
    // The overlay draws the stamp while it is edited; the canvas shows none.
    if (CanvasBridge* bridge = screen_.state().bridge)
        bridge->clearTimestamp();
}

// Returns the stamp's centre, one half extent in from each edge, so that the stamp touches its
// corner without leaving the canvas. With hx 0.2 and hy 0.05, "tl" gives (0.2, 0.05), "tr" (0.8,
// 0.05), "br" (0.8, 0.95) and "bl" (0.2, 0.95).
std::pair<double, double> EditorPanelHost::cornerPosition(const QString& corner, double hx, double hy)
{
    if (corner == QLatin1String("tl"))
        return {hx, hy};
    if (corner == QLatin1String("tr"))
        return {1 - hx, hy};
    if (corner == QLatin1String("br"))
        return {1 - hx, 1 - hy};
    return {hx, 1 - hy};
}

void EditorPanelHost::setTimestampCorner(const QString& corner)
{
    // The half extents are measured against the selected step's template, but the position is
    // stored on the project. Needs at least one step.
    ProjectModel& project = screen_.project();
    const TemplateJson& body = screen_.currentStep().template_.json;
    const auto [hx, hy] = TimestampRenderer::normalizedHalfExtents(project, double(body.width), double(body.height));
    const auto [x, y] = cornerPosition(corner, hx, hy);
    project.timestampPosX = x;
    project.timestampPosY = y;
    screen_.rebuild();
    screen_.scheduleAutoSave();
}

// ---------------------------------------------------------------- defaults

void EditorPanelHost::saveScrollDefaultsLater()
{
    // Defaults are keyed by project type, so without a known type there is nothing to save and no
    // delay is started.
    if (!projectTypeRow(screen_.project()))
        return;
    delay(scrollDefaultsDelay_).stop();
    QPointer<EditorPanelHost> self(this);
    // Only the request is delayed, not the values: writeDefaults() reads the project when the
    // delay ends, so several quick edits lead to one write with the latest ones.
    delay(scrollDefaultsDelay_).start(kDefaultsSaveMs, [self] {
        if (self)
            self->writeDefaults(true, false);
    });
}

void EditorPanelHost::saveLbandDefaultsLater()
{
    if (!projectTypeRow(screen_.project()))
        return;
    // The band has its own delay, so editing it does not cancel a ticker save that is still
    // waiting.
    delay(lbandDefaultsDelay_).stop();
    QPointer<EditorPanelHost> self(this);
    delay(lbandDefaultsDelay_).start(kDefaultsSaveMs, [self] {
        if (self)
            self->writeDefaults(false, true);
    });
}

// Writes whatever defaults wait for their delay, at once.
void EditorPanelHost::flushDefaults()
{
    // Which saves are waiting must be noted before the delays are stopped, as they are no longer
    // active afterwards. The slots are tested directly so that none is created here. If neither
    // was waiting, writeDefaults() gets two false values and writes nothing.
    const bool scroll = scrollDefaultsDelay_ && scrollDefaultsDelay_->active();
    const bool lband = lbandDefaultsDelay_ && lbandDefaultsDelay_->active();
    if (scroll)
        scrollDefaultsDelay_->stop();
    if (lband)
        lbandDefaultsDelay_->stop();
    writeDefaults(scroll, lband);
}

// Each write runs on the defaults file's write chain, so two writes never lose each
// other's keys; none is awaited.
void EditorPanelHost::writeDefaults(bool scroll, bool lband)
{
    const ProjectModel& project = screen_.project();
    // The type is looked up again because the steps may have changed since the delay started.
    const ProjectTypeConfig* row = projectTypeRow(project);
    if (!row)
        return;
    const QString key = ProjectDefaultsService::typeKey(row->width, row->height);
    if (scroll) {
        ScrollDefaults d;
        d.scrollText = project.scrollText;
        d.scrollFontSize = project.scrollFontSize;
        d.scrollTextColor = project.scrollTextColor;
        d.scrollBgColor = project.scrollBgColor;
        d.scrollHeight = project.scrollHeight;
        d.scrollSpeed = project.scrollSpeed;
        d.scrollFontFamily = project.scrollFontFamily;
        d.scrollImagePath = project.scrollImagePath;
        d.scrollImagePosition = project.scrollImagePosition;
        runReported(logDefaultsWrite(ProjectDefaultsService::saveScroll(key, d), QStringLiteral("ticker")), nullptr, "[Editor]");
    }
    if (lband)
        runReported(logDefaultsWrite(ProjectDefaultsService::saveLband(key, project.lbandItems, project.lbandAdvanced,
                                                                       project.lbandAnimate, project.lbandType),
                                     QStringLiteral("ad")),
                    nullptr, "[Editor]");
}

// ---------------------------------------------------------------- preview overlay

void EditorPanelHost::onOverlayLogoDrag(double x, double y)
{
    // While dragging, the place goes only to the running preview and the canvas. The project keeps
    // its old position until onOverlayLogoDrop().
    const double scale = screen_.project().logoScale();
    if (hooks_.pushLiveLogo)
        hooks_.pushLiveLogo(x, y, scale);
    if (CanvasBridge* bridge = screen_.state().bridge)
        bridge->updateLogoTransform(x, y, scale);
}

void EditorPanelHost::onOverlayLogoDrop(double x, double y)
{
    ProjectModel& project = screen_.project();
    // The position is stored before the rebuild so that the new page already shows it. An open
    // logo panel survives the rebuild, hence the explicit refresh of its controls.
    project.writeCurrentPos(x, y);
    screen_.rebuild();
    if (auto* logoPanel = qobject_cast<LogoEditPanel*>(panel_.data()))
        logoPanel->refresh(); // its presets and size follow the new place
    project.saveLogoPositionForCurrentRatio();
    if (CanvasBridge* bridge = screen_.state().bridge)
        bridge->updateLogoTransform(project.logoPosX(), project.logoPosY(), project.logoScale());
    screen_.scheduleAutoSave();
    startRefresh(kLogoRefreshMs, true, true);
}

void EditorPanelHost::onOverlayTimestampMove(double x, double y)
{
    // Only the running preview follows the drag; the project is written on drop.
    if (hooks_.pushLiveTimestamp)
        hooks_.pushLiveTimestamp(x, y);
}

void EditorPanelHost::onOverlayTimestampDrop(double x, double y)
{
    ProjectModel& project = screen_.project();
    project.timestampPosX = x;
    project.timestampPosY = y;
    screen_.rebuild();
    // The step's stamp segments get the new centre before the canvas refresh below. Dropping only
    // moves them, so no delayed rebuild of the pictures is started.
    if (hooks_.moveTimestampSegments)
        hooks_.moveTimestampSegments(x, y);
    screen_.scheduleAutoSave();
    if (!playing())
        screen_.refreshNativeCanvas(true);
}

LogoOverlayCanvas* EditorPanelHost::overlay() const { return overlay_.data(); }

void EditorPanelHost::syncOverlay()
{
    QWidget* canvasBox = screen_.canvasBox();
    // Without a canvas box or steps there is nothing to draw on, and currentStep() below needs a
    // step.
    if (!canvasBox || screen_.project().steps.empty())
        return;
    // If the canvas box is destroyed, the overlay goes with it and the QPointer turns null, so a
    // new one is made for the new box. Otherwise the same overlay is kept and only its inputs
    // change.
    if (!overlay_) {
        overlay_ = new LogoOverlayCanvas(canvasBox);
        if (auto* grid = qobject_cast<QGridLayout*>(canvasBox->layout()))
            grid->addWidget(overlay_, 0, 0);
    }
    const EditorScreenState& s = screen_.state();
    const StepData& step = screen_.currentStep();
    const ProjectModel& project = screen_.project();
    LogoOverlayCanvas::Inputs in;
    in.project = &project;
    in.templateWidth = step.template_.json.width;
    in.templateHeight = step.template_.json.height;
    // A logo locked for the step is shown even when the step's own logoVisible is off.
    in.showLogo = screen_.logoLockedForStep(step) || step.logoVisible;
    in.tickerOnStep = step.scrollVisible;
    in.bandOnStep = step.exclusiveVisible;
    in.logoEditing = s.logoPanelOpen;
    // The stamp needs both the project's switch and the step's own flag.
    in.timestampOnStep = project.timestampEnabled && step.timestampVisible;
    in.timestampEditing = s.timestampPanelOpen;
    QPointer<EditorPanelHost> self(this);
    in.onLogoDrag = [self](double x, double y) {
        if (self)
            self->onOverlayLogoDrag(x, y);
    };
    in.onLogoDrop = [self](double x, double y) {
        if (self)
            self->onOverlayLogoDrop(x, y);
    };
    in.onLogoTap = [self] {
        if (self)
            self->openLogoPanel();
    };
    in.onTimestampMove = [self](double x, double y) {
        if (self)
            self->onOverlayTimestampMove(x, y);
    };
    in.onTimestampDrop = [self](double x, double y) {
        if (self)
            self->onOverlayTimestampDrop(x, y);
    };
    overlay_->setInputs(std::move(in));
    // The overlay can share its grid cell with the canvas, so it has to be raised to lie on top.
    overlay_->raise();
}
