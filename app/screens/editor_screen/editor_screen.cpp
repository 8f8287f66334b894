/*
 * The editor page: it holds the project and its state, builds its widgets anew after a change, and
 * passes the detailed work to helpers created in the constructor. A change goes into state_ or
 * project_ and then through rebuild(), which makes a new body around a canvas box that is kept;
 * moves made on the canvas also schedule a save. Opening work waits for the first show, and
 * dispose() undoes it once, in a fixed order. Methods that wait test a QPointer and mounted()
 * before going on, since the page may close in the meantime.
 */
#include "app/screens/editor_screen/editor_screen.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app/config/env.h"
#include "app/config/reseller_registry.h"
#include "app/models/project_model.h"
#include "app/models/project_type_config.h"
#include "app/screens/editor_screen/editor_auto_save.h"
#include "app/screens/editor_screen/editor_canvas_sync.h"
#include "app/screens/editor_screen/editor_selection.h"
#include "app/screens/editor_screen/sticker_panel_wiring.h"
#include "app/services/editor_globals.h"
#include "app/screens/editor_screen/editor_layout.h"
#include "app/screens/editor_screen/editor_panel_host.h"
#include "app/screens/editor_screen/editor_preview_control.h"
#include "app/screens/editor_screen/editor_preview_host.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/screens/editor_screen/locked_agency_logo.h"
#include "app/screens/editor_screen/editor_web_canvas.h"
#include "app/screens/editor_screen/export_hand_off.h"
#include "app/screens/editor_screen/project_file_saver.h"
#include "app/widgets/editor_dialog.h"
#include "app/screens/export_screen.h"
#include "app/screens/upload_project_screen.h"
#include "app/services/network_error_handler.h"
#include "app/services/project_export_service.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/spinner.h"
#include "app/screens/editor_screen/missing_media_dialog.h"
#include "app/screens/editor_screen/opening_checks.h"
#include "app/screens/editor_screen/step_durations.h"
#include "app/screens/editor_screen/step_operations.h"
#include "app/screens/editor_screen/step_duplication.h"
#include "app/screens/editor_screen/export_thumbnail.h"
#include "app/screens/editor_screen/cropped_still.h"
#include "app/screens/editor_screen/output_size.h"
#include "app/screens/editor_screen/reporter_script_dialog.h"
#include "app/screens/editor_screen/toolkit_bar.h"
#include "app/widgets/navigator.h"
#include "app/utils/app_logger.h"
#include "app/services/asset_cache_service.h"
#include "app/services/canvas_bridge.h"
#include "app/services/native_canvas_bridge.h"
#include "app/services/frame_forge_service.h"
#include "app/services/gfx_decode_service.h"
#include "app/models/global_logo_state.h"
#include "app/widgets/graphics_check_service.h"
#include "app/services/saved_parts_store.h"
#include "app/services/voice_recorder_service.h"
#include "app/services/user_roles.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/native_canvas_edit_overlay.h"
#include "app/widgets/native_canvas_preview.h"
#include "app/widgets/notice.h"
#include "app/widgets/text_edit_panel.h"

namespace {
const QString kTag = QStringLiteral("Editor");

// The export channel is asked whether it answers; the replies are only logged.
QCoro::Task<void> pingExportChannel()
{
    auto ping = FrameForgeService::ping();
    const std::optional<QString> answer = co_await ping;
    AppLogger::info(QStringLiteral("FrameForge"), QStringLiteral("[FrameForge] ping → ") + answer.value_or(QStringLiteral("null")));
    auto gl = FrameForgeService::testGL();
    const nlohmann::ordered_json reply = co_await gl;
    AppLogger::info(QStringLiteral("FrameForge"), QStringLiteral("[FrameForge] testGL → ") + QString::fromStdString(reply.dump()));
}

// A video logo (not a still, not a studio composite) whose file is here.
bool logoCouldBeUpgraded(bool checkFile)
{
    const GlobalLogoState& logo = GlobalLogoState::instance();
    if (!logo.logoPath || logo.logoPath->isEmpty() || logo.logoIsImage || logo.isStudio())
        return false;
    return !checkFile || QFileInfo::exists(*logo.logoPath);
}
} // namespace

// The project is created first because the auto-save and the preview control take references to
// it. The opening work isn't started here: firstFrameSeen_ is still false, so the rebuild at the
// end makes the layout without a canvas.
EditorScreen::EditorScreen(ProjectModel project, bool liveFrameMode, QWidget* parent)
    : QWidget(parent), project_(std::make_unique<ProjectModel>(std::move(project))), liveFrameMode_(liveFrameMode)
{
    setObjectName(QStringLiteral("EditorScreen"));
    setFocusPolicy(Qt::StrongFocus);
    autoSave_ = std::make_unique<EditorAutoSave>(*project_);
    canvasSync_ = std::make_unique<EditorCanvasSync>(*this);
    selection_ = std::make_unique<EditorSelection>(*this);
    panelHost_ = new EditorPanelHost(*this);
    stepOps_ = std::make_unique<StepOperations>(*this);
    stepDuplication_ = std::make_unique<StepDuplication>(*this);
    exportThumbnail_ = std::make_unique<ExportThumbnail>(*this);
    previewControl_ = EditorPreviewHost::makeControl(*this);
    webCanvas_ = std::make_unique<EditorWebCanvas>(*this);
    connectPanelsToPreview();
    connect(autoSave_.get(), &EditorAutoSave::failed, this, [this](const QString& reason) {
        if (mounted())
            EditorDialog::errorSnack(this, QStringLiteral("Changes not saved: ") + reason);
    });
    canvasBox_ = new QWidget(this);
    canvasBox_->setObjectName(QStringLiteral("editor-canvas"));
    canvasBox_->setAttribute(Qt::WA_StyledBackground);
    canvasBox_->setStyleSheet(QStringLiteral("#editor-canvas { background: black; }"));
    // The native canvas, its edit markers and the thumbnail cover all go into cell 0,0 of this
    // grid, so they lie on top of each other; raise() settles the order.
    auto* stack = new QGridLayout(canvasBox_);
    stack->setContentsMargins(0, 0, 0, 0);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// For a page deleted without the navigator reporting that it left; after a normal leave dispose()
// has already run and returns at once.
EditorScreen::~EditorScreen() { dispose(); }

// False before the page stands in the navigator and, through disposed_, from the start of
// dispose() on. Code that resumes after a wait asks this before touching widgets or the project.
bool EditorScreen::mounted() const { return !disposed_ && Navigator::isShown(this); }

// at() throws std::out_of_range for a bad index instead of reading past the steps.
const StepData& EditorScreen::currentStep() const { return project_->steps.at(size_t(state_.currentStepIndex)); }
StepData& EditorScreen::currentStep() { return project_->steps.at(size_t(state_.currentStepIndex)); }

void EditorScreen::initState()
{
    state_.missingFrames = OpeningChecks::missingFrameSteps(*project_);
    state_.frameMissing = !state_.missingFrames.isEmpty();
    // A project with missing frames opens blocked: the debug session, agency logo, storage,
    // graphics and logo upgrade checks are skipped, and the dialog about the frames comes after
    // the first frame.
    const bool blocked = state_.frameMissing;
    EditorGlobals::setLiveFrameMode(liveFrameMode_);
    runReported(pingExportChannel(), nullptr, "[FrameForge]");
    QPointer<EditorScreen> self(this);
    afterFirstFrame_.push_back([self] {
        if (self && self->state_.frameMissing)
            runReported(OpeningChecks::showFrameMissingDialog(self), self.data(), "[Editor]");
    });
    if (!blocked)
        runReported(OpeningChecks::startDebugSession(this), nullptr, "[Editor]");
    // The locked agency logo is installed after the first frame by its own check.
    if (!blocked)
        afterFirstFrame_.push_back([self] {
            if (self && self->mounted())
                runReported(LockedAgencyLogo::applyIfNeeded(self), nullptr, "[Editor]");
        });
    // The store gets a bare pointer to this page's project; dispose() unbinds it before the
    // project is freed.
    SavedPartsStore::instance().bind(project_.get());
    previewControl_->sweepStaleWorkDirs();
    runReported(probeVoDuration(), nullptr, "[Editor]");
    // The hook sits in a global and could be called after the page is gone, hence the QPointer;
    // dispose() also clears it.
    EditorGlobals::setAnimationRestartHook([self] {
        if (self && self->state_.bridge)
            self->state_.bridge->restartAnimations();
    });
    EditorGlobals::setCanvasKey(canvasBox_);
    connect(&GfxDecodeService::instance(), &GfxDecodeService::statesCleared, this, [this] {
        if (mounted())
            rebuild();
    });
    if (!blocked) {
        OpeningChecks::checkStorageWarning(this);
        OpeningChecks::checkGpuCompatibility(this);
        if (logoCouldBeUpgraded(true))
            OpeningChecks::maybeSuggestLogoUpgrade(this);
    }
    // The flag is read when the action runs, not captured now. The two tasks start back to back:
    // the size prompt doesn't wait for the file check to finish.
    afterFirstFrame_.push_back([self] {
        if (self && !self->state_.frameMissing)
            runReported(self->verifyProjectFiles(), self.data(), "[Editor]");
        if (self && !self->state_.frameMissing)
            runReported(OutputSize::promptSizeIfUnlocked(*self), self.data(), "[Editor]");
    });
}

void EditorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event whenever it reappears, for instance after being hidden; the
    // opening sequence must run once.
    if (firstFrameSeen_)
        return;
    firstFrameSeen_ = true;
    setFocus();
    // The navigator reports other pages leaving too, so the page is compared before disposing.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        connect(nav, &Navigator::pageLeft, this, [this](QWidget* page) {
            if (page == this)
                dispose();
        });
    // The opening sequence runs once the page stands in the navigator, so its checks
    // see a mounted page; the queued actions run after the first frame.
    initState();
    // Now that firstFrameSeen_ is set, this rebuild can create the canvas, unless initState()
    // found missing frames.
    rebuild();
    QTimer::singleShot(0, this, [this] { runAfterFirstFrame(); });
}

void EditorScreen::runAfterFirstFrame()
{
    // In the order queued; each runs up to its first wait before the next starts.
    auto actions = std::move(afterFirstFrame_);
    // A moved-from container has no guaranteed content, so it is emptied explicitly. The loop runs
    // over the local list, so an action that queues another doesn't disturb it; the new one isn't
    // run by this pass.
    afterFirstFrame_.clear();
    for (auto& action : actions)
        action();
}

void EditorScreen::dispose()
{
    if (disposed_)
        return;
    // Set first: from here on mounted() is false and rebuild() returns at once, so the closing
    // steps below can't bring up a new body or restart the canvas.
    disposed_ = true;
    // Its dialogs sit on the window and would outlive the page.
    EditorDialog::closeOpenedIn(this);
    panelHost_->dispose();
    // A text panel of a replaced body closes when that body is deleted, writing into the
    // box it edits: that box belongs to this page's project, so it closes now, while the
    // project exists (a body deleted after the page wrote into freed memory).
    for (const QPointer<QWidget>& body : std::as_const(retiredBodies_))
        if (body)
            for (TextEditPanel* panel : body->findChildren<TextEditPanel*>())
                panel->closePanel(false);
    retiredBodies_.clear();
    if (!firstFrameSeen_)
        return; // never shown: nothing was started
    if (liveFrameMode_)
        EditorGlobals::setLiveFrameMode(false);
    EditorGlobals::setAnimationRestartHook({});
    EditorGlobals::setCanvasKey(nullptr);
    previewControl_->shutDown();
    state_.isPlaying = false;
    // The bridge goes with the view that made it, so the pointer in the state is cleared before
    // the view is deleted.
    state_.bridge = nullptr;
    delete canvasView_; // disposes its bridge, which stops the canvas unless a newer page took it over
    canvasView_ = nullptr;
    delete editOverlay_;
    editOverlay_ = nullptr;
    webCanvas_->drop();
    disconnect(&GfxDecodeService::instance(), nullptr, this, nullptr);
    runReported(GfxDecodeService::cancelActiveDecodes(), nullptr, "[Editor]");
    // The pending save is dropped because the panels below may still change the project; one final
    // write follows once they have.
    autoSave_->cancel();
    // An open text panel commits its draft into the project before the last write.
    for (TextEditPanel* panel : findChildren<TextEditPanel*>())
        panel->closePanel(false);
    AssetCacheService::cleanupTempGfx();
    // The last write runs on its own copy of the project and outlives the page.
    autoSave_->saveDetached();
    SavedPartsStore::instance().unbind();
    emit closed();
}

// pop() suits the page on top; one with other pages above it is taken out from beneath them.
// Without a navigator nothing happens.
void EditorScreen::closePage()
{
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this))) {
        if (nav->currentPage() == this)
            nav->pop();
        else
            nav->remove(this);
    }
}

void EditorScreen::rebuild()
{
    if (disposed_)
        return;
    // The canvas box is moved out of the old body before that body is deleted; otherwise the
    // canvas would be destroyed along with it.
    canvasBox_->setParent(this);
    canvasBox_->hide();
    panelHost_->detach();
    QWidget* old = body_;
    body_ = EditorLayout::build(*this);
    layout()->addWidget(body_);
    // Shown now rather than when the layout gets round to it, so that the side panel's
    // field can take the keyboard back before the next keystroke arrives.
    body_->show();
    // resizeEvent() compares with this, so a resize rebuilds the page only when it crosses between
    // the narrow and wide layouts.
    wasWide_ = isWide();
    syncCanvasView();
    if (old) {
        // The old body may be handling the click that asked for this rebuild.
        layout()->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
        // Entries whose body has been deleted are dropped, so the list stays short; the rest are
        // what dispose() searches for open text panels.
        std::erase_if(retiredBodies_, [](const QPointer<QWidget>& body) { return body.isNull(); });
        retiredBodies_.emplace_back(old);
    }
    emit rebuilt();
}

void EditorScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isWide() != wasWide_)
        rebuild();
}

void EditorScreen::keyPressEvent(QKeyEvent* event)
{
    // The page has no shortcuts of its own; Escape is the user asking to go back.
    if (event->key() == Qt::Key_Escape) {
        runReported(requestClose(), this, "[Editor]");
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorScreen::selectStep(int index) { stepOps_->switchToStep(index); }

// ---------------------------------------------------------------- step lengths

double EditorScreen::getStepDuration() const
{
    // Live mode counts when either the page was opened in it or the global flag is set.
    return StepDurations::selectedStepSec(currentStep(), {liveFrameMode_ || EditorGlobals::liveFrameMode(), state_.voDurationSec});
}

double EditorScreen::getStepDurationAt(int index) const
{
    // state_.voDurationSec was measured for the selected step, so the helper is told whether this
    // index is that step.
    return StepDurations::stepSecAt(project_->steps.at(size_t(index)), index == state_.currentStepIndex,
                                    {liveFrameMode_ || EditorGlobals::liveFrameMode(), state_.voDurationSec});
}

double EditorScreen::timelineTotalSec() const
{
    return StepDurations::timelineTotalSec(*project_, state_.currentStepIndex,
                                           {liveFrameMode_ || EditorGlobals::liveFrameMode(), state_.voDurationSec});
}

QCoro::Task<void> EditorScreen::probeVoDuration()
{
    // A newer probe (another step selected, new audio) makes this one's answer stale.
    const int generation = ++voProbeGeneration_;
    const StepData& step = currentStep();
    QPointer<EditorScreen> self(this);
    if (step.voiceOverPath && mediaSourcePresent(*step.voiceOverPath)) {
        // The split data carries its own length, so no file is measured and the method ends
        // without waiting.
        if (step.voSplitData) {
            const double split = step.voSplitData->durationSec();
            if (split != state_.voDurationSec) {
                state_.voDurationSec = split;
                rebuild();
            }
            co_return;
        }
        auto measure = EditorSeams::current().mediaDurationSec(*step.voiceOverPath);
        const double seconds = co_await measure;
        // Three things may have happened during the measuring: the page was deleted, it was
        // closed, or a newer probe began. The `step` reference isn't used after this wait either,
        // since the steps may have changed.
        if (!self || !mounted() || generation != voProbeGeneration_)
            co_return;
        // A measured length of 0 or less counts as 10 s, so the step still has a length to work
        // with.
        state_.voDurationSec = seconds > 0 ? seconds : 10.0;
        rebuild();
        co_return;
    }
    // With no usable voice-over the length goes back to 0. The test avoids a needless rebuild when
    // it is 0 already.
    if (state_.voDurationSec != 0) {
        state_.voDurationSec = 0;
        rebuild();
    }
}

// ---------------------------------------------------------------- canvas

void EditorScreen::onBridgeReady(CanvasBridge* bridge) { canvasSync_->onBridgeReady(bridge); }

// Logs the request and emits a signal. The preview control is connected to that signal when it is
// made and does the work, so this returns without waiting for the picture.
void EditorScreen::refreshNativeCanvas(bool silent)
{
    AppLogger::info(kTag, QStringLiteral("[Editor] preview refresh%1 (live text box: %2)")
                              .arg(silent ? QStringLiteral(" (silent)") : QString(),
                                   state_.liveTextEditIndex ? QString::number(*state_.liveTextEditIndex) : QStringLiteral("none")));
    emit previewRefreshRequested(silent);
}

void EditorScreen::syncCanvasView()
{
    // The native canvas waits for the first show and is left out while frames are missing. The web
    // canvas below is asked for under the opposite useNativeCanvas() answer, so the two aren't
    // wanted together.
    const bool wanted = firstFrameSeen_ && !disposed_ && !state_.frameMissing && state_.useNativeCanvas()
                        && EditorSeams::current().nativeCanvas;
    if (!wanted && canvasView_) {
        // Only this view's own bridge is cleared: the state may already point at another canvas's
        // bridge, which must stay.
        if (state_.bridge == static_cast<CanvasBridge*>(canvasView_->bridge()))
            state_.bridge = nullptr;
        // It may be reporting its failure right now: gone once that call returned.
        canvasView_->hide();
        canvasView_->deleteLater();
        canvasView_ = nullptr;
    }
    if (wanted && !canvasView_) {
        QPointer<EditorScreen> self(this);
        canvasView_ = new NativeCanvasPreview(
            currentStep().template_,
            [self](NativeCanvasBridge* bridge) {
                if (self && self->mounted())
                    self->onBridgeReady(bridge);
            },
            [self](const QString& reason) {
                if (self && self->mounted())
                    self->onNativeCanvasUnavailable(reason);
            },
            canvasBox_);
        static_cast<QGridLayout*>(canvasBox_->layout())->addWidget(canvasView_, 0, 0);
    }
    // Made once and kept when the native view goes; the visibility test below hides it then, and
    // during playback.
    if (!editOverlay_ && canvasView_) {
        QPointer<EditorScreen> self(this);
        editOverlay_ = new NativeCanvasEditOverlay(
            [self](int index) {
                if (self)
                    self->selection_->onCanvasElementSelected(index);
            },
            canvasBox_);
        static_cast<QGridLayout*>(canvasBox_->layout())->addWidget(editOverlay_, 0, 0);
    }
    webCanvas_->sync(canvasBox_, firstFrameSeen_ && !disposed_ && !state_.frameMissing && !state_.useNativeCanvas());
    if (editOverlay_) {
        editOverlay_->setVisible(canvasView_ && !state_.isPlaying);
        // The overlay outlives a change of step, so it is given the current step's inputs at each
        // sync.
        editOverlay_->setInputs(currentStep().inputs(), currentStep().template_.json.width, state_.selectedInputIndex);
        editOverlay_->raise();
    }
    // Over the canvas and its edit markers, under the sticker drag overlay.
    syncThumbnailCover();
    StickerPanelWiring::syncOverlay(*this, canvasBox_, canvasView_ != nullptr);
}

void EditorScreen::syncThumbnailCover()
{
    // The export thumbnail over the canvas, in its crop; a tap uncovers the canvas.
    const bool wanted = state_.showExportThumbnail && !state_.isPlaying && project_->exportThumbnail;
    if (!wanted) {
        if (thumbnailCover_) {
            // It may be handling the tap that uncovered the canvas.
            thumbnailCover_->hide();
            thumbnailCover_->deleteLater();
            thumbnailCover_ = nullptr;
        }
        return;
    }
    const VideoFileItem& thumb = *project_->exportThumbnail;
    if (!thumbnailCover_) {
        QPointer<EditorScreen> self(this);
        thumbnailCover_ = new CroppedStill(thumb.path, thumb.cropData, canvasBox_);
        thumbnailCover_->setObjectName(QStringLiteral("exportThumbnailCover"));
        thumbnailCover_->setCursor(Qt::PointingHandCursor);
        thumbnailCover_->setOnTap([self] {
            if (!self)
                return;
            // The cover isn't removed here: the rebuild reaches syncThumbnailCover() again, which
            // finds it unwanted and hides it.
            self->state_.showExportThumbnail = false;
            self->rebuild();
        });
        static_cast<QGridLayout*>(canvasBox_->layout())->addWidget(thumbnailCover_, 0, 0);
    }
    // A cover kept from an earlier sync may show another thumbnail or crop, so both are set again.
    thumbnailCover_->setPath(thumb.path);
    thumbnailCover_->setCrop(thumb.cropData);
    thumbnailCover_->show();
    thumbnailCover_->raise();
}

bool EditorScreen::logoLockedForStep(const StepData& step) const
{
    return ResellerRegistry::isBrisquel() && !step.templateId.isEmpty();
}

void EditorScreen::sendLogoToBridge()
{
    CanvasBridge* bridge = state_.bridge;
    if (!bridge)
        return;
    const GlobalLogoState& logo = GlobalLogoState::instance();
    const bool studio = logo.isStudio();
    // For a studio logo the canvas gets the thumbnail picture, marked as an image whatever
    // logoIsImage says; other logos send their own file.
    const QString picture = studio ? logo.logoThumbnailPath.value_or(QString()) : logo.logoPath.value_or(QString());
    const bool isImage = studio || logo.logoIsImage;
    const StepData& step = currentStep();
    // A locked logo is sent even on a step that hides its logo. In either case the file must
    // exist; otherwise the canvas is told to clear, so no earlier logo stays behind.
    if ((logoLockedForStep(step) || step.logoVisible) && !picture.isEmpty() && QFileInfo::exists(picture)) {
        // The canvases take the logo's shape as its height for a width of 1.
        bridge->updateLogo(isImage, Env::localFileUrl(picture), logo.heightPerWidth(), project_->logoPosX(),
                           project_->logoPosY(), project_->logoScale());
        return;
    }
    bridge->clearLogo();
}

// The sticker is found by id rather than position, so one deleted before the canvas reports its
// move is simply not found, and nothing is rebuilt or saved.
void EditorScreen::onWebViewStickerMoved(const QString& stickerId, double x, double y)
{
    for (StickerItem& sticker : currentStep().stickers) {
        if (sticker.id != stickerId)
            continue;
        sticker.posX = x;
        sticker.posY = y;
        rebuild();
        scheduleAutoSave();
        return;
    }
}

void EditorScreen::onWebViewTimestampMoved(double x, double y)
{
    // The stamp position is stored on the project, not the step, so a move made on one step
    // applies to the others.
    project_->timestampPosX = x;
    project_->timestampPosY = y;
    rebuild();
    scheduleAutoSave();
}

void EditorScreen::onNativeCanvasUnavailable(const QString& reason)
{
    // A start that fails at once reports from inside the view's constructor, before the
    // page holds the view; the fallback (which drops that view) runs after it.
    QTimer::singleShot(0, this, [this, reason] {
        // Being tied to the page, the timer goes if the page is deleted; the flag covers a page
        // disposed but not yet deleted.
        if (!disposed_)
            runReported(canvasFallback(reason), nullptr, "[Editor]");
    });
}

QCoro::Task<void> EditorScreen::canvasFallback(QString reason)
{
    AppLogger::info(kTag, QStringLiteral("[Editor] native canvas unavailable (") + reason
                              + QStringLiteral(") — using the previous canvas"));
    if (!mounted() || state_.driverDialogShown)
        co_return;
    QPointer<EditorScreen> self(this);
    auto probe = EditorSeams::current().probeGraphics();
    const std::optional<GraphicsCheckResult> result = co_await probe;
    if (!self || !mounted())
        co_return;
    // No result, or a passed check, doesn't point at the graphics driver. On the first failure the
    // native canvas is marked failed, the retry count goes from 0 to 1, and the native canvas is
    // tried again after canvasRetryMs. On a second failure the count is already 1, so no further
    // retry is set.
    if (!result || result->ok) {
        state_.nativeCanvasFailed = true;
        rebuild();
        if (state_.nativeCanvasRetries < 1) {
            ++state_.nativeCanvasRetries;
            QTimer::singleShot(EditorSeams::current().canvasRetryMs, this, [this] {
                if (!mounted())
                    return;
                AppLogger::info(kTag, QStringLiteral("[Editor] retrying the native canvas once"));
                state_.nativeCanvasFailed = false;
                rebuild();
            });
        }
        co_return;
    }
    // Set before the wait, so further failures reported while the dialog is open end at the test
    // above. Once the dialog is answered the page closes, whatever the answer.
    state_.driverDialogShown = true;
    auto dialog = GraphicsCheckService::showDriverUpdateDialog(this, *result);
    co_await dialog;
    if (self && mounted())
        closePage();
}

// ---------------------------------------------------------------- panels

// The side panels move the logo and stamp while a preview may be playing: their
// changes reach the engine at once instead of waiting for the next still.
void EditorScreen::connectPanelsToPreview()
{
    EditorPanelHost::Hooks& hooks = panelHost_->hooks();
    hooks.ensureTimestampSegments = [this] { previewControl_->ensureTimestampSegments(); };
    hooks.pushLiveLogo = [this](double x, double y, double scale) { previewControl_->pushLiveLogo(x, y, scale); };
    hooks.pushLiveTimestamp = [this](double x, double y) { previewControl_->pushLiveTimestamp(x, y); };
}

void EditorScreen::openAudioEdit(const QString& track) { panelHost_->openAudioEdit(track); }

void EditorScreen::closeAudioEdit() { panelHost_->closeAudioEdit(); }

namespace {
// Keeps the pairing of panel and open flag in one place. The timestamp case leaves the switch, so
// the function still ends in a return for a value outside the enum.
bool& flagOf(EditorScreenState& s, EditorScreen::Panel panel)
{
    switch (panel) {
    case EditorScreen::Panel::logo:
        return s.logoPanelOpen;
    case EditorScreen::Panel::scroll:
        return s.scrollPanelOpen;
    case EditorScreen::Panel::lband:
        return s.lbandPanelOpen;
    case EditorScreen::Panel::sticker:
        return s.stickerPanelOpen;
    case EditorScreen::Panel::timestamp:
        break;
    }
    return s.timestampPanelOpen;
}
} // namespace

// The flag is only read here, so casting away const changes nothing in the state.
bool EditorScreen::panelOpen(Panel panel) const { return flagOf(const_cast<EditorScreenState&>(state_), panel); }

void EditorScreen::openPanel(Panel panel)
{
    switch (panel) {
    case Panel::logo:
        return panelHost_->openLogoPanel();
    case Panel::scroll:
        return panelHost_->openScrollPanel();
    case Panel::lband:
        return panelHost_->openLbandPanel();
    case Panel::sticker:
        return panelHost_->openStickerPanel();
    case Panel::timestamp:
        return panelHost_->openTimestampPanel();
    }
}

void EditorScreen::closePanel(Panel panel)
{
    switch (panel) {
    case Panel::logo:
        return panelHost_->closeLogoPanel();
    case Panel::scroll:
        return panelHost_->closeScrollPanel();
    case Panel::lband:
        return panelHost_->closeLbandPanel();
    case Panel::sticker:
        return panelHost_->closeStickerPanel();
    case Panel::timestamp:
        return panelHost_->closeTimestampPanel();
    }
}

void EditorScreen::togglePanel(Panel panel)
{
    if (panelOpen(panel))
        closePanel(panel);
    else
        openPanel(panel);
}

void EditorScreen::selectInput(std::optional<int> index) { selection_->onSelectionChanged(index); }

std::vector<ToolkitItemData> EditorScreen::toolkitItems()
{
    const QString userType = EditorSeams::current().userRoles().userType();
    const bool live = EditorGlobals::liveFrameMode();
    const bool hasScript = project_->reporterScript && !project_->reporterScript->isEmpty();
    const StepData& step = currentStep();
    // front() needs at least one step. The Ads entry is judged by the first step's size, not the
    // current one's.
    const TemplateJson& first = project_->steps.front().template_.json;
    QPointer<EditorScreen> self(this);
    // These two make click handlers. The handlers copy their argument and hold a QPointer, since
    // they leave this function with the list and may run long after it returned.
    auto audioToggle = [self](const QString& track) {
        return [self, track] {
            if (!self)
                return;
            // Tapping the open track closes it; tapping the other one goes straight to it.
            if (self->state_.audioEditTrack == track)
                self->closeAudioEdit();
            else
                self->openAudioEdit(track);
        };
    };
    auto panelToggle = [self](Panel panel) {
        return [self, panel] {
            if (self)
                self->togglePanel(panel);
        };
    };
    // An entry is icon, label, whether there is content for it, whether its panel is open, and the
    // action. In live frame mode BGM, Voice, Scroll and Ads drop out, so a reporter there gets
    // Script, Logo, Time, Sticker and Frame, in that order.
    std::vector<ToolkitItemData> items;
    // Reporters get the script entry even when the script is empty, so they can write one;
    // agencies get it once a script exists.
    if (userType == QLatin1String("reporter") || (userType == QLatin1String("agency") && hasScript))
        items.push_back({QStringLiteral("✎"), QStringLiteral("Script"), hasScript, false, [self] {
                             if (self)
                                 runReported(ReporterScriptDialog::edit(*self), self.data(), "[Editor]");
                         }});
    if (!live) {
        items.push_back({QStringLiteral("♫"), QStringLiteral("BGM"), step.bgMusicPath.has_value(),
                         state_.audioEditTrack == QLatin1String("bg"), audioToggle(QStringLiteral("bg"))});
        items.push_back({QStringLiteral("🎙"), QStringLiteral("Voice"), step.voiceOverPath.has_value(),
                         state_.audioEditTrack == QLatin1String("vo"), audioToggle(QStringLiteral("vo"))});
    }
    items.push_back({QStringLiteral("▣"), QStringLiteral("Logo"), GlobalLogoState::instance().logoPath.has_value(),
                     state_.logoPanelOpen, panelToggle(Panel::logo)});
    if (!live)
        items.push_back({QStringLiteral("⇶"), QStringLiteral("Scroll"),
                         project_->scrollText && !project_->scrollText->isEmpty(), state_.scrollPanelOpen,
                         panelToggle(Panel::scroll)});
    items.push_back({QStringLiteral("◷"), QStringLiteral("Time"), project_->timestampEnabled, state_.timestampPanelOpen,
                     panelToggle(Panel::timestamp)});
    // Ads needs a frame size that the project type table knows; for other sizes the entry is left
    // out.
    if (!live && ProjectTypeConfig::lookup(first.width, first.height))
        items.push_back({QStringLiteral("▤"), QStringLiteral("Ads"), !project_->lbandItems.empty(), state_.lbandPanelOpen,
                         panelToggle(Panel::lband)});
    items.push_back({QStringLiteral("☺"), QStringLiteral("Sticker"), !step.stickers.empty(), state_.stickerPanelOpen,
                     panelToggle(Panel::sticker)});
    // Frame starts an action rather than opening a panel, so neither flag is set.
    items.push_back({QStringLiteral("⇄"), QStringLiteral("Frame"), false, false, [self] {
                         if (self)
                             runReported(self->stepOps().changeFrame(), self.data(), "[Editor]");
                     }});
    return items;
}

// ---------------------------------------------------------------- opening checks

QCoro::Task<void> EditorScreen::verifyProjectFiles()
{
    auto task = MissingMediaDialog::verify(this);
    co_await task;
}

// ---------------------------------------------------------------- saving

void EditorScreen::scheduleAutoSave() { autoSave_->schedule(); }

namespace {
// "Saving project..." over the page; outside clicks and Escape do not close it.
EditorDialog* showSavingDialog(QWidget* context)
{
    auto* dialog = new EditorDialog(context, QStringLiteral("savingProjectDialog"), QString());
    dialog->setDismissible(false);
    auto* row = new QHBoxLayout;
    row->addWidget(new Spinner(28, 3, dialog));
    row->addWidget(new QLabel(QStringLiteral("Saving project..."), dialog), 1);
    dialog->content()->addLayout(row);
    dialog->open();
    return dialog;
}
} // namespace

QCoro::Task<void> EditorScreen::saveProjectToFile()
{
    QPointer<EditorScreen> self(this);
    auto write = autoSave_->saveNow();
    // Packing starts only after the project has been written; a failed write ends the method at
    // the next test.
    const bool written = co_await write;
    if (!self || !mounted() || !written)
        co_return; // a failed write was already shown by the auto-save's failure signal
    // Held by QPointer because dispose() closes the page's dialogs while the packing may still
    // run; deleting a null pointer does nothing.
    QPointer<EditorDialog> progress = showSavingDialog(this);
    QString package;
    try {
        auto task = ProjectExportService::exportSingleProject(*project_);
        package = co_await task;
    } catch (const std::exception& e) {
        delete progress.data();
        if (self && mounted())
            EditorDialog::errorSnack(this, NetworkErrorHandler::friendly(e));
        co_return;
    }
    delete progress.data();
    if (!self || !mounted())
        co_return;
    const QString folder = EditorSeams::current().chooseFolder(this, QStringLiteral("Choose folder to save project"));
    // The page may also go while the folder chooser is open, so it is checked again before the
    // copy. An empty folder ends the save without a message.
    if (folder.isEmpty() || !self || !mounted())
        co_return;
    try {
        const QString target = ProjectFileSaver::copyPackage(package, folder, project_->name);
        EditorDialog::successSnack(this, QStringLiteral("Project saved to ") + target);
    } catch (const std::exception& e) {
        EditorDialog::errorSnack(this, NetworkErrorHandler::friendly(e));
    }
}

QCoro::Task<bool> EditorScreen::confirmClose()
{
    QPointer<EditorDialog> dialog = new EditorDialog(this, QStringLiteral("closeProjectDialog"), QStringLiteral("Close Project?"));
    dialog->addText(QStringLiteral("Your progress is saved automatically. Are you sure you want to close this project?"));
    // A voice-over take still running is discarded by closing: say so before it goes.
    if (VoiceRecorderService::isRecording())
        dialog->addText(QStringLiteral("A voice-over is being recorded. Closing discards it."))->setObjectName(QStringLiteral("closeDiscardsTake"));
    dialog->addButton(QStringLiteral("Cancel"), 0);
    dialog->addButton(QStringLiteral("Close"), 1, true);
    auto shown = EditorDialog::run(dialog);
    const int answer = co_await shown;
    // An answer other than 1, the Close button's value, counts as no.
    co_return answer == 1;
}

QCoro::Task<void> EditorScreen::requestClose()
{
    QPointer<EditorScreen> self(this);
    auto ask = confirmClose();
    const bool close = co_await ask;
    // The page may have gone while the question was open; `self` is tested first because mounted()
    // reads a member.
    if (close && self && mounted())
        closePage();
}

QCoro::Task<void> EditorScreen::validateAndExport()
{
    QPointer<EditorScreen> self(this);
    // The steps are checked before anything else, so a refused export flushes nothing and leaves
    // the page as it was.
    const std::vector<int> refused = ExportHandOff::stepsWithoutAudioOrVideo(*project_);
    if (!refused.empty()) {
        QPointer<EditorDialog> dialog = new EditorDialog(this, QStringLiteral("cannotExportDialog"), QStringLiteral("Cannot Export"));
        dialog->addText(ExportHandOff::cannotExportText(refused))->setObjectName(QStringLiteral("cannotExportText"));
        dialog->addButton(QStringLiteral("OK"), 1, true);
        auto shown = EditorDialog::run(dialog);
        co_await shown;
        co_return;
    }
    // The canvas may still hold text pictures that aren't written yet, so they are flushed before
    // the project is handed on.
    if (CanvasBridge* bridge = state_.bridge) {
        auto flush = bridge->flushPendingTextPngs();
        co_await flush;
    }
    if (!self || !mounted())
        co_return;
    // Looked up after the wait. The switch uses `nav` without a null test, relying on mounted()
    // having just found the page in a navigator.
    Navigator* nav = Navigator::of(Navigator::pageOf(this));
    // The user's role decides: some choose on a sheet, others go straight to the upload or the
    // export page.
    switch (ExportHandOff::routeFor(EditorSeams::current().userRoles())) {
    case ExportHandOff::Route::choiceSheet: {
        auto choice = showExportOrUploadChoice();
        co_await choice;
        break;
    }
    case ExportHandOff::Route::uploadScreen:
        nav->push(UploadProjectScreen::forEditor(*project_, this));
        break;
    case ExportHandOff::Route::exportScreen:
        nav->push(exportScreen());
        break;
    }
}

// Both ways to the export page come through here, so neither misses the connection: a frame
// exported there returns to this page through adoptHandedOverFrame().
ExportScreen* EditorScreen::exportScreen()
{
    auto* screen = new ExportScreen(*project_);
    connect(screen, &ExportScreen::frameHandedOver, this, &EditorScreen::adoptHandedOverFrame);
    return screen;
}

// Takes over the identity, the dates and the frame export fields, and leaves the rest of the
// project as this page has it.
void EditorScreen::adoptHandedOverFrame(const ProjectModel& saved)
{
    // The export page works on its own copy; "Use in live" saved that copy with the new
    // frame video (and, for "Save as a new frame", a new id and name). This page writes
    // its project once more when it closes, which without these would drop the export.
    project_->id = saved.id;
    project_->name = saved.name;
    project_->createdAt = saved.createdAt;
    project_->modifiedAt = saved.modifiedAt;
    project_->liveFrame = saved.liveFrame;
    project_->frameExportPath = saved.frameExportPath;
    project_->frameStudioJson = saved.frameStudioJson;
}

namespace {
// Title and subtitle go into rich text as they stand, so characters such as < would be read as
// markup; the callers pass fixed texts.
QPushButton* choiceEntry(QWidget* parent, const QString& objectName, const QString& icon, const QString& title,
                         const QString& subtitle)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setProperty("variant", QStringLiteral("outlined")); // its labels are dark: no filled background under them
    button->setMinimumHeight(72);
    auto* row = new QHBoxLayout(button);
    auto* glyph = new QLabel(icon, button);
    QFont f = glyph->font();
    f.setPixelSize(26);
    glyph->setFont(f);
    glyph->setFixedWidth(40);
    row->addWidget(glyph);
    auto* text = new QLabel(QStringLiteral("<b>%1</b><br><span style='font-size:12px'>%2</span>").arg(title, subtitle), button);
    text->setWordWrap(true);
    // Clicks on the labels have to pass through to the button they cover, or it would react just
    // around them.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text, 1);
    return button;
}
} // namespace

QCoro::Task<void> EditorScreen::showExportOrUploadChoice()
{
    QPointer<EditorScreen> self(this);
    auto* sheet = new BottomSheet(this, {0.34, 0.3, 0.5});
    sheet->setObjectName(QStringLiteral("exportOrUploadSheet"));
    auto* heading = new QLabel(QStringLiteral("What do you want to send?"), sheet->card());
    QFont hf = heading->font();
    hf.setPixelSize(18);
    hf.setBold(true);
    heading->setFont(hf);
    sheet->body()->addWidget(heading);
    auto* exportEntry = choiceEntry(sheet->card(), QStringLiteral("choiceExport"), QStringLiteral("🎬"),
                                    QStringLiteral("Export & send video"),
                                    QStringLiteral("Make the finished news video and send it to your agency."));
    auto* uploadEntry = choiceEntry(sheet->card(), QStringLiteral("choiceUpload"), QStringLiteral("📤"),
                                    QStringLiteral("Send whole project"),
                                    QStringLiteral("Send all your source clips + the project to your agency so they can finish the edit."));
    sheet->body()->addWidget(exportEntry);
    sheet->body()->addWidget(uploadEntry);
    sheet->body()->addStretch(1);
    // The two entries end the sheet with 1 and 2; a different result, such as from a dismissed
    // sheet, opens no page.
    QObject::connect(exportEntry, &QPushButton::clicked, sheet, [sheet] { sheet->finish(1); });
    QObject::connect(uploadEntry, &QPushButton::clicked, sheet, [sheet] { sheet->finish(2); });
    const int chosen = co_await BottomSheet::run(sheet);
    if (!self || !mounted())
        co_return;
    if (chosen == 1)
        Navigator::of(Navigator::pageOf(this))->push(exportScreen());
    else if (chosen == 2)
        Navigator::of(Navigator::pageOf(this))->push(UploadProjectScreen::forEditor(*project_, this));
}
