/*
 * Runs the modal editor window around one StudioEditorController. A request becomes a model, the
 * constructor builds the app bar, preview, timeline and tool area over it, and each change the
 * controller signals comes back through refresh(). The engine starts only after the first paint,
 * in start(). Tools write their id to the model's tool field and showPopup() builds the matching
 * popup from it. Every way out goes through finish(), which stores the result, disposes the
 * controller and emits done() for the coroutine that opened the screen.
 */
#include "app/screens/studio_editor/studio_editor_screen.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/screens/studio_editor/chroma_pick_dialog.h"
#include "app/screens/studio_editor/chroma_sampler.h"
#include "app/screens/studio_editor/frame_chroma_panel.h"
#include "app/screens/studio_editor/chroma_sheet.h"
#include "app/screens/studio_editor/frame_box_editor.h"
#include "app/screens/studio_editor/frame_words_dialog.h"
#include "app/screens/studio_editor/studio_layer_sources.h"
#include "app/screens/studio_editor/studio_saved_parts.h"
#include "app/screens/studio_editor/popup_slider.h"
#include "app/screens/studio_editor/studio_busy_overlay.h"
#include "app/screens/studio_editor/studio_clip_effects.h"
#include "app/screens/studio_editor/studio_editor_controller.h"
#include "app/screens/studio_editor/studio_preview_box.h"
#include "app/screens/studio_editor/studio_preview_maps.h"
#include "app/screens/studio_editor/studio_proxy_manager.h"
#include "app/screens/studio_editor/studio_thumbs.h"
#include "app/screens/studio_editor/studio_timeline_view.h"
#include "app/screens/studio_editor/studio_tool_bar.h"
#include "app/screens/studio_editor/template_studio_screen.h"
#include "app/services/frame_forge_service.h"
#include "app/services/proxy_service.h"
#include "app/services/settings_service.h"
#include "app/widgets/notice.h"
#include "engine_qt/texture_view.h"

namespace {

// The opener lives in a function-local static, so it is constructed on first use and does not
// depend on the order in which other modules' globals are initialised.
StudioEditorScreen::Opener& installedStudioOpener()
{
    static StudioEditorScreen::Opener opener;
    return opener;
}

// The media panel and the export open the editor through StudioEditorOpener, which
// cannot see this screen: the screen lends it its open() when the module loads.
[[maybe_unused]] const bool kStudioEditorLent = [] {
    StudioEditorOpener::install(&StudioEditorScreen::open);
    return true;
}();

// The preview plays a source's proxy where the index knows one; the index is loaded
// once per process, not awaited.
void watchProxyIndex(StudioEditorModel& m)
{
    // The lookup goes to the service on each call instead of copying entries, so proxies that
    // become known after the index has loaded are found without installing this function again. A
    // source without an entry gives nullopt.
    m.proxyFor = [](const QString& src) -> std::optional<StudioProxyEntry> {
        const std::optional<ProxyEntry> e = ProxyService::instance().entryFor(src);
        if (!e)
            return std::nullopt;
        return StudioProxyEntry{e->proxy, e->rot};
    };
    auto loading = ProxyService::instance().ensureLoaded();
    Q_UNUSED(loading);
}

// Turns the opening request into the working model. The request is const and its data is copied,
// so edits stay in the model until finish() hands a result back.
StudioEditorModel studioModelOf(const StudioEditorScreen::Request& r, bool frameStudio)
{
    StudioEditorModel m;
    m.canvasW = r.canvasWidth;
    m.canvasH = r.canvasHeight;
    m.logoMode = r.logoMode;
    m.frameMode = r.frameMode;
    m.clipMode = r.clipMode;
    m.imageMode = r.imageMode;
    m.wipeMode = r.wipeMode;
    m.frameStudio = frameStudio;
    m.data = r.data.copy();
    // The frame studio drops an effect or watermark carried in the data and ignores the initial
    // ones in the request, so it starts with neither.
    if (frameStudio) {
        m.data.effect.reset();
        m.data.wm.reset();
    } else {
        if (r.initialEffect) {
            // The effect is kept whole in data and also spread over the model's flat tracking
            // fields, because those are what the tools work on. A field added to the effect needs
            // a line here too, or an edit would begin from the model's default instead of the
            // stored value.
            m.data.effect = r.initialEffect;
            m.trackingType = r.initialEffect->type;
            m.trackingShape = r.initialEffect->shape;
            m.blurStrength = r.initialEffect->blurStrength;
            m.borderWidth = r.initialEffect->borderWidth;
            m.borderColor = r.initialEffect->borderColor;
            m.trackingRotation = r.initialEffect->rotation;
            m.keys = r.initialEffect->keyframes;
        }
        if (r.initialWm)
            m.data.wm = r.initialWm; // its picture size is read by the clip tools (StudioWatermarkEditor)
    }
    return m;
}

// The first rule names both screen classes, so the template studio gets the same background. The
// app bar rules go by object name, which ties them to the name given in build().
const char* const kStudioScreenStyle =
    "StudioEditorScreen, TemplateStudioScreen{background:#0E0E0E;}"
    "#studioAppBar{background:#141414;} #studioAppBar QLabel{color:white;font-size:17px;font-weight:600;}"
    "#studioAppBar QToolButton{color:white;font-size:16px;border:none;padding:4px 8px;}"
    // A text button on the dark bar: the theme's filled-button colour must not show behind it.
    "#studioAppBar QPushButton{background:transparent;color:#4CAF50;font-weight:600;border:none;padding:6px 12px;}"
    "#studioAppBar QPushButton:hover{background:rgba(76,175,80,0.12);}"
    "#studioAppBar QPushButton:disabled{background:transparent;color:#555;}";

} // namespace

// ---- opener ----

const QString& StudioEditorScreen::noForegroundMessage()
{
    static const QString text = QStringLiteral("Pick a foreground video, GIF or image first");
    return text;
}

// Replaces the way open() shows the editor. Passing an empty Opener brings the built-in window
// back, since open() tests it before use.
void StudioEditorScreen::setOpener(Opener opener)
{
    installedStudioOpener() = std::move(opener);
}

QCoro::Task<std::optional<StudioData>> StudioEditorScreen::open(QWidget* parent, Request request)
{
    // An installed opener takes over completely: it receives the request by move, and no screen is
    // created here.
    if (installedStudioOpener()) {
        auto task = installedStudioOpener()(parent, std::move(request));
        std::optional<StudioData> result = co_await task;
        co_return result;
    }
    QPointer<StudioEditorScreen> screen = new StudioEditorScreen(std::move(request));
    // The window must outlive its own closing, because showAndWait() still reads the result from
    // it after done() and then schedules the deletion itself.
    screen->setAttribute(Qt::WA_DeleteOnClose, false);
    if (parent && parent->window()) {
        // This call replaces the sheet set in the constructor, so the studio rules have to be
        // appended again. Coming last, they also win over the parent window's rules of equal
        // weight.
        screen->setStyleSheet(parent->window()->styleSheet() + QString::fromLatin1(kStudioScreenStyle));
        // Each dimension is raised separately: an 800 by 1000 parent gives a window of 900 by
        // 1000.
        screen->resize(parent->window()->size().expandedTo(QSize(900, 860)));
    } else {
        screen->resize(1000, 900);
    }
    auto run = showAndWait(screen);
    co_return co_await run;
}

// Shows the screen modally and resumes on done(). finish() stores the result before it emits, so
// it is ready to read here. The QPointer is tested again after the wait because the window may
// have been destroyed meanwhile, in which case the caller gets nullopt, the same answer as closing
// without saving.
QCoro::Task<std::optional<StudioData>> StudioEditorScreen::showAndWait(StudioEditorScreen* shown)
{
    QPointer<StudioEditorScreen> screen = shown;
    screen->setWindowModality(Qt::ApplicationModal);
    screen->show();
    co_await qCoro(screen.data(), &StudioEditorScreen::done);
    std::optional<StudioData> result;
    if (screen) {
        result = screen->result();
        screen->hide();
        screen->deleteLater();
    }
    co_return result;
}

// ---- screen ----

StudioEditorScreen::StudioEditorScreen(Request request, QWidget* parent)
    : StudioEditorScreen(std::move(request), false, parent)
{
}

// Both kinds of screen are built here, and the order matters. The saved parts hold on to the layer
// sources, so those come first, and the box editor has to exist before build() passes it to the
// preview. The changed signal is connected only after build(), because refresh() uses the widgets
// created there. The last call brings them in line with the initial model.
StudioEditorScreen::StudioEditorScreen(Request request, bool frameStudio, QWidget* parent)
    : QWidget(parent)
    , controller_(std::make_unique<StudioEditorController>(studioModelOf(request, frameStudio)))
{
    setWindowTitle(controller_->model().title());
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the dark background from the sheet would not appear.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kStudioScreenStyle));
    setFocusPolicy(Qt::StrongFocus);
    sources_ = std::make_unique<StudioLayerSources>(*controller_, this, [this](bool on, double p, const QString& label) {
        setBusy(on, p, label);
    });
    parts_ = std::make_unique<StudioSavedParts>(*controller_, *sources_, this);
    if (frameStudio)
        boxes_ = std::make_unique<FrameBoxEditor>(*controller_);
    watchProxyIndex(controller_->model());
    build();
    installShortcuts();
    connect(controller_.get(), &StudioEditorController::changed, this, &StudioEditorScreen::refresh);
    refresh();
}

StudioEditorScreen::~StudioEditorScreen()
{
    // Covers a screen destroyed without going through finish(). After a normal finish this is a
    // second dispose() call, so dispose() has to tolerate being repeated.
    controller_->dispose();
}

bool StudioEditorScreen::frameStudio() const
{
    return controller_->model().frameStudio;
}

engine_qt::TextureView* StudioEditorScreen::textureView() const
{
    return preview_->textureView();
}

// Creates the widgets once and wires their callbacks. Positions are not set here: the sections are
// plain children placed by layoutSections(). The optional parts depend on the mode, so clip_ and
// sampler_ stay unset in the other modes, and code that uses clip_ checks it first.
void StudioEditorScreen::build()
{
    const StudioEditorModel& m = controller_->model();
    appBar_ = new QWidget(this);
    appBar_->setObjectName(QStringLiteral("studioAppBar"));
    appBar_->setAttribute(Qt::WA_StyledBackground);
    auto* bar = new QHBoxLayout(appBar_);
    bar->setContentsMargins(6, 4, 6, 4);
    auto* close = new QToolButton(appBar_);
    close->setObjectName(QStringLiteral("studioClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    title_ = new QLabel(m.title(), appBar_);
    title_->setObjectName(QStringLiteral("studioTitle"));
    auto* proxies = new QToolButton(appBar_);
    proxies->setObjectName(QStringLiteral("studioProxies"));
    proxies->setText(QStringLiteral("⇆"));
    proxies->setToolTip(QStringLiteral("Proxy videos"));
    connect(proxies, &QToolButton::clicked, this, [this] {
        // A QCoro task starts running at once and carries on after its Task object is dropped, so
        // handlers like this one start the work without waiting. The coroutine itself must
        // therefore check that the screen still exists after each wait.
        auto t = openProxyManager();
        Q_UNUSED(t);
    });
    // One flag picks both the button's label and its handler, so the two cannot disagree. It is
    // captured by value, which means a later change of mode in the model would not switch the
    // button.
    const bool live = m.frameStudio || m.frameMode;
    action_ = new QPushButton(live ? QStringLiteral("Use in live") : QStringLiteral("Save"), appBar_);
    action_->setObjectName(QStringLiteral("studioAction"));
    bar->addWidget(close);
    bar->addWidget(title_, 1);
    bar->addWidget(proxies);
    bar->addWidget(action_);
    connect(close, &QToolButton::clicked, this, &StudioEditorScreen::closeWithoutResult);
    connect(action_, &QPushButton::clicked, this, [this, live] {
        auto t = live ? useInLive() : save();
        Q_UNUSED(t);
    });

    previewSection_ = new QWidget(this);
    auto* pv = new QVBoxLayout(previewSection_);
    pv->setContentsMargins(0, 0, 0, 0);
    preview_ = new StudioPreviewBox(*controller_, previewSection_);
    preview_->onCanvasMoved = [this] { refresh(); };
    // Outside the frame studio boxes_ is empty and the preview receives a null box editor.
    preview_->setBoxEditor(boxes_.get());
    pv->addWidget(preview_);

    timeline_ = new StudioTimelineView(*controller_, this);
    timeline_->onPickLayer = [this](int layer) {
        auto t = pickLayer(layer);
        Q_UNUSED(t);
    };
    timeline_->onSelect = [this] { showPopup(); };
    timeline_->onFocusText = [this](int index) {
        if (boxes_)
            boxes_->focusText(index);
    };
    timeline_->onSavePart = [this](int index) {
        auto t = parts_->saveSegmentForReuse(index);
        Q_UNUSED(t);
    };

    toolArea_ = new QWidget(this);
    toolAreaLayout_ = new QVBoxLayout(toolArea_);
    toolAreaLayout_->setContentsMargins(0, 0, 0, 0);
    toolAreaLayout_->setSpacing(0);
    toolBar_ = new StudioToolBar(toolArea_);
    toolAreaLayout_->addWidget(toolBar_);
    toolBar_->onTool = [this](const QString& id) { triggerTool(id); };
    // The clip tools belong to the clip editor alone. They get callbacks for opening and closing a
    // tool, so the popup and the layout are still handled by this screen.
    if (!m.frameStudio && m.clipMode) {
        clip_ = new StudioClipEffects(*controller_, preview_, timeline_, this);
        clip_->toggleTool = [this](const QString& id) { toggleTool(id); };
        clip_->closeTool = [this] { closeTool(); };
    }

    busy_ = new StudioBusyOverlay(this);
    busy_->setTitle(busyTitle());

    if (m.frameStudio) {
        sampler_ = new ChromaSampler({}, {}, this);
        // A sampled colour is stored twice: in pickedColor as the picking state, and in the chroma
        // settings, where it also switches keying on. The settings are copied first so that the
        // other chroma values survive the change.
        connect(sampler_, &ChromaSampler::picked, this, [this](std::uint32_t colour) {
            StudioEditorModel& now = controller_->model();
            now.pickedColor = colour;
            StudioChroma next = now.data.chroma;
            next.color = colour;
            next.enabled = true;
            controller_->setChroma(next);
        });
        // The picker position is stored and the preview refreshed before sampling, so the ring
        // follows the pointer without waiting for a colour.
        preview_->onPickAt = [this](QPointF at, bool force) {
            StudioEditorModel& now = controller_->model();
            now.pickerX = at.x();
            now.pickerY = at.y();
            preview_->refresh();
            sampler_->sample(at, force);
        };
        // Ending the pick requests one forced sample at the last stored position, then leaves
        // picking mode.
        preview_->onPickEnd = [this] {
            const StudioEditorModel& now = controller_->model();
            sampler_->sample({now.pickerX, now.pickerY}, true);
            setChromaPicking(false);
        };
    }
}

// Switches the chroma pick ring on or off. The early return matters because showPopup() calls this
// with false for every tool but the chroma one, and an unchanged state should not cause a refresh.
// Leaving the mode also forgets the picked colour, so the next pick starts without an old one.
void StudioEditorScreen::setChromaPicking(bool on)
{
    StudioEditorModel& m = controller_->model();
    if (m.chromaPicking == on)
        return;
    m.chromaPicking = on;
    if (!on)
        m.pickedColor.reset();
    if (auto* panel = qobject_cast<FrameChromaPanel*>(popup_))
        panel->refresh();
    refresh();
}

QString StudioEditorScreen::busyTitle() const
{
    const StudioEditorModel& m = controller_->model();
    // The combined case has to come before the plain logo test: with logoMode and frameMode both
    // set, the second test would otherwise answer "Saving logo".
    if (m.frameStudio || (m.logoMode && m.frameMode))
        return QStringLiteral("Saving frame");
    if (m.logoMode)
        return QStringLiteral("Saving logo");
    if (m.clipMode)
        return QStringLiteral("Saving clip");
    return QStringLiteral("Saving studio");
}

// Both flags are needed. useInLive() sets only busy, while pickChromaColor() sets only saving, and
// during either one the shortcuts and closing must be held back.
bool StudioEditorScreen::guarded() const
{
    const StudioEditorModel& m = controller_->model();
    return m.busy || m.saving;
}

void StudioEditorScreen::installShortcuts()
{
    const auto bind = [this](const QKeySequence& key, std::function<void()> action) {
        auto* s = new QShortcut(key, this);
        // The shortcuts work while the focus is anywhere inside this screen, including its child
        // widgets, but not in other windows.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, action] {
            // The guard is tested at each key press, not when the shortcut is bound, so a save in
            // progress blocks editing keys.
            if (!guarded())
                action();
        });
    };
    bind(QKeySequence(Qt::Key_Space), [this] {
        auto t = controller_->togglePlay();
        Q_UNUSED(t);
    });
    bind(QKeySequence(Qt::Key_Delete), [this] { controller_->deleteFgPart(); });
    bind(QKeySequence(Qt::Key_Backspace), [this] { controller_->deleteFgPart(); });
    // On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier;
    // binding both makes undo and redo work with either.
    for (const Qt::KeyboardModifier mod : {Qt::ControlModifier, Qt::MetaModifier}) {
        bind(QKeySequence(mod | Qt::Key_Z), [this] { controller_->undo(); });
        bind(QKeySequence(mod | Qt::ShiftModifier | Qt::Key_Z), [this] { controller_->redo(); });
    }
}

void StudioEditorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutSections();
    // The screen takes the focus itself so that its shortcuts respond before anything has been
    // clicked.
    setFocus();
    // A window can be shown more than once; started_ makes sure that only the first showing arms
    // the startup.
    if (!started_) {
        started_ = true;
        awaitingFirstPaint_ = true;
    }
}

void StudioEditorScreen::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (awaitingFirstPaint_) {
        // The engine, filmstrip and waveform start once the screen is on screen.
        awaitingFirstPaint_ = false;
        // The zero timer lets this paint event finish before the startup work begins. The flag is
        // cleared first, so further paint events cannot queue a second start.
        QTimer::singleShot(0, this, &StudioEditorScreen::start);
    }
}

// Runs once, from the event loop after the first paint. The screen may have been closed in
// between, so a disposed preview ends the startup here and still marks it as finished.
void StudioEditorScreen::start()
{
    if (controller_->preview().disposed()) {
        startupFinished_ = true;
        return;
    }
    StudioEditorModel& m = controller_->model();
    const QScreen* s = screen();
    // Without a screen the height is passed as 0 and the pixel ratio as 1.
    const double screenH = s ? s->size().height() : 0;
    const double dpr = s ? s->devicePixelRatio() : 1.0;
    controller_->preview().setCanvas(StudioPreviewMaps::previewCanvas(m.canvasW, m.canvasH, screenH, dpr));
    auto t = startThenLoadThumbs();
    Q_UNUSED(t);
}

// Reads the settings, starts the preview and then loads the thumbnails, one after the other. The
// settings are gathered in locals and written to the model only when all have arrived, so the
// preview starts with a complete set.
QCoro::Task<void> StudioEditorScreen::startThenLoadThumbs()
{
    QPointer<StudioEditorScreen> self(this);
    // Every wait may outlive the screen, or see it closed: stop there.
    const auto gone = [self] {
        // The order of the tests matters: the controller may be touched only once the screen is
        // known to exist. When the screen is gone there is no flag left to set, so this case only
        // stops the coroutine.
        if (!self)
            return true;
        if (!self->controller_->preview().disposed())
            return false;
        self->startupFinished_ = true;
        return true;
    };
    auto zeroCopyGpu = SettingsService::getZeroCopyGpu();
    bool zeroCopy = co_await zeroCopyGpu;
    if (gone())
        co_return;
    // Either setting is enough to turn zero copy on: the switch itself, or "zerocopy" as the
    // chosen video engine. The second is read only if the first is off.
    if (!zeroCopy) {
        auto engine = SettingsService::getVideoEngine();
        zeroCopy = co_await engine == QLatin1String("zerocopy");
        if (gone())
            co_return;
    }
    auto gpu = SettingsService::getGpuPreview();
    const bool gpuPreview = co_await gpu;
    if (gone())
        co_return;
    controller_->model().studioZeroCopy = zeroCopy;
    controller_->model().gpuPreviewPresent = gpuPreview;
    if (controller_->model().hasAnyLayer()) {
        // A preview that fails to start is logged and not passed on, so the filmstrip and waveform
        // still load and the startup still reaches its end.
        try {
            auto run = controller_->preview().startPreview();
            co_await run;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[studio] preview start failed:" << e.what();
        }
        if (gone())
            co_return;
    }
    // The filmstrip and waveform come once the preview has started.
    controller_->loadDeferredThumbs();
    startupFinished_ = true;
}

QCoro::Task<void> StudioEditorScreen::openProxyManager()
{
    QPointer<StudioEditorScreen> self(this);
    auto shown = StudioProxyManager::open(this);
    co_await shown;
    // Proxies may have been deleted: the preview picks its sources anew.
    if (self && !self->controller_->preview().disposed())
        self->controller_->preview().requestStart();
}

void StudioEditorScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutSections();
}

// Places the sections by hand from top to bottom. At a height of 900 with no tool open, the bar
// takes 48 and the preview 396; with a tool open the preview shrinks to 324, leaving more room for
// the popup. The tool area is anchored to the bottom edge and the timeline gets what remains.
void StudioEditorScreen::layoutSections()
{
    const int w = width(), h = height();
    const int barH = 48;
    appBar_->setGeometry(0, 0, w, barH);
    const int previewH = int(h * (controller_->model().tool.isEmpty() ? 0.44 : 0.36));
    previewSection_->setGeometry(0, barH, w, previewH);
    const int toolH = toolAreaHeight();
    toolArea_->setGeometry(0, h - toolH, w, toolH);
    // In a very low window the fixed parts can exceed the height; the lower bound of 0 keeps the
    // timeline from getting a negative one.
    timeline_->setGeometry(0, barH + previewH, w, std::max(0, h - barH - previewH - toolH));
    busy_->setGeometry(rect());
    // The chroma sheet lies over the bottom of the other sections and takes no space from them. It
    // is 330 high, or the full height of a lower window.
    if (chroma_) {
        const int sheetH = std::min(h, 330);
        chroma_->setGeometry(0, h - sheetH, w, sheetH);
    }
}

int StudioEditorScreen::toolAreaHeight() const
{
    if (!popup_)
        return toolBar_->height();
    // A popup whose row wraps (choice pills, colour swatches) is as tall as it is at the
    // tool area's width; its plain size hint stacks every pill on a row of its own.
    const int popupH = popup_->hasHeightForWidth() ? popup_->heightForWidth(width()) : popup_->sizeHint().height();
    return toolBar_->height() + popupH;
}

// Brings every widget in line with the model and is the common last step of the actions here. It
// may call layoutSections(), which does not call back, so the two cannot loop.
void StudioEditorScreen::refresh()
{
    const StudioEditorModel& m = controller_->model();
    action_->setEnabled(!m.busy);
    preview_->refresh();
    timeline_->refresh();
    toolBar_->setCanvasMoved(preview_->canvasView().moved());
    // The size hint is taken before and after the tool bar updates, so the sections are laid out
    // again only when a rail has really changed its size.
    const QSize toolsBefore = toolBar_->sizeHint();
    toolBar_->refresh(m);
    if (toolBar_->rail() && toolBar_->sizeHint() != toolsBefore)
        layoutSections(); // the rail is as tall as its buttons
    if (clip_)
        clip_->refresh();
    if (chroma_)
        chroma_->refresh();
    // The overlay is raised on each refresh while busy, since the chroma sheet is created later
    // and raises itself when it opens.
    busy_->setVisible(m.busy);
    if (m.busy)
        busy_->raise();
}

void StudioEditorScreen::closeWithoutResult()
{
    if (guarded())
        return;
    finish(std::nullopt);
}

// Closing the window from outside is treated like the close button: refused while work is running,
// otherwise finished without a result. Once done_ is set the event simply passes. The waiter woken
// by finish() deletes the screen with deleteLater(), so the object still exists for the base class
// call below.
void StudioEditorScreen::closeEvent(QCloseEvent* event)
{
    if (!done_) {
        if (guarded()) {
            event->ignore();
            return;
        }
        finish(std::nullopt);
    }
    QWidget::closeEvent(event);
}

// The single exit of the screen. done_ is set first, so a second call, for instance from
// closeEvent(), can neither overwrite the result nor emit again. The result is stored and the
// controller disposed before done() is emitted, because the waiting coroutine reads the result
// when it resumes.
void StudioEditorScreen::finish(std::optional<StudioData> result)
{
    if (done_)
        return;
    done_ = true;
    result_ = std::move(result);
    controller_->dispose();
    emit done();
}

// Updates the flag and the overlay's progress, then lets refresh() show or hide the overlay and
// switch the action button. Repeated calls during a save only move the progress.
void StudioEditorScreen::setBusy(bool on, double progress, const QString& label)
{
    StudioEditorModel& m = controller_->model();
    m.busy = on;
    busy_->setProgress(progress, label);
    refresh();
}

// Checked at the start of both ways of saving. A running job makes it return false silently, since
// the overlay already shows it, while a missing foreground is explained to the user.
bool StudioEditorScreen::readyToSave()
{
    const StudioEditorModel& m = controller_->model();
    if (m.busy || m.saving)
        return false;
    if (m.data.fgPath.isEmpty()) {
        Notice::show(this, noForegroundMessage(), 4000);
        return false;
    }
    return true;
}

// Builds the picture that goes with the result and then finishes with the data. Clip, studio,
// image and wipe modes get a JPEG thumbnail; a logo outside clip mode gets a keyed picture file
// instead. saving is set along with busy and both are cleared before the result is handed over.
QCoro::Task<void> StudioEditorScreen::save()
{
    if (!readyToSave())
        co_return;
    StudioEditorModel& m = controller_->model();
    QPointer<StudioEditorScreen> self(this);
    m.saving = true;
    setBusy(true, 0, QStringLiteral("Preparing…"));
    // The progress callback holds a QPointer because it is called from inside the thumbnail work,
    // which may still be running when the screen has gone.
    const auto stage = [self](double p, const QString& label) {
        if (self)
            self->setBusy(true, p, label);
    };
    if (m.clipMode || !m.logoMode) {
        // The output picture is awaited before the thumbnail is built, as the builder is handed
        // only the progress callback and no model.
        auto output = controller_->showOutputPicture();
        co_await output;
        if (!self)
            co_return;
        auto thumb = StudioThumbs::buildStudioThumb(stage);
        std::optional<QByteArray> jpeg = co_await thumb;
        if (!self)
            co_return;
        // A thumbnail that could not be made does not stop the save: thumbBytes is then empty and
        // the edit is still returned.
        controller_->model().data.thumbBytes = std::move(jpeg);
    } else {
        auto logo = StudioThumbs::buildLogoThumb(m, stage);
        std::optional<QString> path = co_await logo;
        if (!self)
            co_return;
        StudioEditorModel& now = controller_->model();
        // On failure both flags must be cleared, otherwise guarded() would keep the screen from
        // closing or saving again. The screen stays open with the edit intact.
        if (!path) {
            // The keyed picture is what a logo is: without it the save did not happen.
            now.saving = false;
            setBusy(false);
            Notice::show(this, QStringLiteral("Could not make the logo picture; try again"), 4000);
            co_return;
        }
        // The same file serves as the logo's keyed picture and as its thumbnail.
        now.data.keyedPng = path;
        now.data.thumb = path;
    }
    StudioEditorModel& now = controller_->model();
    now.saving = false;
    setBusy(false);
    finish(now.data);
}

// The save for frames that go live. Its thumbnail is written out by writeLiveThumb() and stored in
// data.thumb, unlike save(), which keeps the bytes. If no thumbnail comes back, the value already
// in data.thumb stays.
QCoro::Task<void> StudioEditorScreen::useInLive()
{
    if (!readyToSave())
        co_return;
    QPointer<StudioEditorScreen> self(this);
    setBusy(true, 0.3, QStringLiteral("Preparing…"));
    auto output = controller_->showOutputPicture();
    co_await output;
    if (!self)
        co_return;
    auto thumb = StudioThumbs::buildStudioThumb();
    const std::optional<QByteArray> jpeg = co_await thumb;
    if (!self)
        co_return;
    if (jpeg)
        controller_->model().data.thumb = StudioThumbs::writeLiveThumb(*jpeg);
    setBusy(false);
    finish(controller_->model().data);
}

// ---- tools ----

void StudioEditorScreen::toggleTool(const QString& id)
{
    StudioEditorModel& m = controller_->model();
    // Choosing the open tool again closes it. The popup is rebuilt before the layout, because
    // toolAreaHeight() measures the popup that is there now.
    m.tool = m.tool == id ? QString() : id;
    showPopup();
    layoutSections();
    refresh();
}

void StudioEditorScreen::closeTool()
{
    controller_->model().tool.clear();
    showPopup();
    layoutSections();
    refresh();
}

// Rebuilds the popup from the model's tool id, dropping the old one first. The sources are tried
// in order: the frame studio's chroma panel, its other popups, the clip tools, and last the size
// and rotation sliders. Each popup is inserted at index 0, which puts it above the tool bar. An id
// that none of them knows leaves the area without a popup.
void StudioEditorScreen::showPopup()
{
    if (popup_) {
        // Out of the layout at once; the widget itself goes when control returns.
        toolAreaLayout_->removeWidget(popup_);
        popup_->hide();
        popup_->deleteLater();
        popup_ = nullptr;
    }
    StudioEditorModel& m = controller_->model();
    // By now popup_ is null, so setChromaPicking() cannot reach the chroma panel that was just
    // retired.
    if (m.tool != QStringLiteral("fg_chroma"))
        setChromaPicking(false);
    if (m.tool.isEmpty())
        return;
    const QString id = m.tool;
    if (id == QStringLiteral("fg_chroma") && m.frameStudio) {
        auto* panel = new FrameChromaPanel(*controller_, toolArea_);
        panel->setObjectName(QStringLiteral("popup_fg_chroma"));
        panel->onPicking = [this](bool on) { setChromaPicking(on); };
        panel->onClose = [this] { closeTool(); };
        toolAreaLayout_->insertWidget(0, panel);
        popup_ = panel;
        return;
    }
    if (m.frameStudio) {
        if (QWidget* popup = framePopup(id)) {
            toolAreaLayout_->insertWidget(0, popup);
            popup_ = popup;
            return;
        }
    }
    if (clip_) {
        if (QWidget* popup = clip_->popupFor(id, toolArea_)) {
            toolAreaLayout_->insertWidget(0, popup);
            popup_ = popup;
            return;
        }
    }
    const bool size = id.endsWith(QStringLiteral("_size"));
    const bool rotate = id.endsWith(QStringLiteral("_rotate"));
    if (!size && !rotate)
        return;
    // The slider edits the selected layer, not the one named in the id; the id only decides
    // between size and rotation and sets the lower limit, 0.5 for bg_size and 0.1 for the others.
    // With no background or overlay picture behind the selection there is nothing to edit and no
    // slider appears.
    StudioTransform* t = m.selT();
    if (!t)
        return;
    PopupSlider* slider = size ? new PopupSlider(QStringLiteral("Size"), t->scale,
                                                 id == QStringLiteral("bg_size") ? 0.5 : 0.1, 6.0, toolArea_)
                               : new PopupSlider(QStringLiteral("Rotate"), t->rotationDeg, -180, 180, toolArea_,
                                                 QStringLiteral("°"), 0);
    slider->setObjectName(QStringLiteral("popup_") + id);
    slider->onChanged = [this, size, slider](double v) {
        if (size) {
            controller_->setSelectedScale(v);
        } else {
            controller_->setSelectedRotation(v);
            // The slider is set back to the angle the model now holds, so it shows what was stored
            // even where that differs from the value sent.
            if (StudioTransform* now = controller_->model().selT())
                slider->setValue(now->rotationDeg);
        }
    };
    slider->onClose = [this] { closeTool(); };
    toolAreaLayout_->insertWidget(0, slider);
    popup_ = slider;
}

// Sends a tool id to whoever handles it. Fitting the canvas leaves an open popup alone, the clip
// tools get the next chance, and ids with a popup are toggled. Everything after that is a one-time
// action, which closes the open popup first and ends with a fresh layout and refresh.
void StudioEditorScreen::triggerTool(const QString& id)
{
    if (id == QLatin1String("canvas_fit")) {
        preview_->resetCanvasZoom();
        return;
    }
    if (clip_ && clip_->triggerTool(id)) {
        layoutSections();
        refresh();
        return;
    }
    StudioEditorModel& m = controller_->model();
    using L = StudioEditorModel::Layer;
    // The suffix test covers the size and rotation tools of every layer, so a new layer prefix
    // needs no entry here.
    if (id.endsWith(QStringLiteral("_size")) || id.endsWith(QStringLiteral("_rotate")) || id == QStringLiteral("fg_chroma")
        || id == QStringLiteral("add_layer") || id == QStringLiteral("text_delay")) {
        toggleTool(id);
        return;
    }
    m.tool.clear();
    showPopup();
    if (frameTool(id)) {
        layoutSections();
        refresh();
        return;
    }
    if (id == QStringLiteral("split"))
        controller_->splitFg();
    else if (id == QStringLiteral("delete_part"))
        controller_->deleteFgPart();
    else if (id == QStringLiteral("clear_splits"))
        controller_->clearSplits();
    else if (id == QStringLiteral("chroma"))
        openChromaSheet();
    else if (id == QStringLiteral("bg_reset"))
        controller_->resetTransform(L::background);
    else if (id == QStringLiteral("ov_reset"))
        controller_->resetTransform(L::overlay);
    else if (id == QStringLiteral("fg_reset"))
        controller_->resetTransform(L::foreground);
    else if (id == QStringLiteral("bg_remove"))
        sources_->removeBackground();
    else if (id == QStringLiteral("ov_remove"))
        sources_->removeOverlay();
    else if (id == QStringLiteral("bg_pick") || id == QStringLiteral("ov_pick") || id == QStringLiteral("fg_pick")) {
        const int layer = id == QStringLiteral("bg_pick") ? int(L::background)
                          : id == QStringLiteral("ov_pick") ? int(L::overlay)
                                                            : int(L::foreground);
        auto t = pickLayer(layer);
        Q_UNUSED(t);
    } else if (id == QStringLiteral("crop")) {
        auto t = sources_->openFgCrop();
        Q_UNUSED(t);
    } else if (id == QStringLiteral("save_part")) {
        // The selected segment is saved; without a selection it is the one under the play
        // position.
        const int index = m.selSegment ? *m.selSegment : m.data.segmentIndexAtComposite(m.scrubSec);
        auto t = parts_->saveSegmentForReuse(index);
        Q_UNUSED(t);
    } else {
        // The effect tools arrive with their own lane.
        Notice::show(this, QStringLiteral("Not available in this version"), 4000);
    }
    layoutSections();
    refresh();
}

// The layer arrives as a number because the timeline's callback passes one. Any value other than
// background or overlay is taken as the foreground, which is chosen through the saved parts and
// not through the layer sources.
QCoro::Task<void> StudioEditorScreen::pickLayer(int layer)
{
    using L = StudioEditorModel::Layer;
    if (layer == int(L::background)) {
        auto t = sources_->pickBackground();
        co_await t;
    } else if (layer == int(L::overlay)) {
        auto t = sources_->pickOverlay();
        co_await t;
    } else {
        auto t = parts_->chooseForegroundSource();
        co_await t;
    }
}

// ---- frame studio: boxes and texts ----

bool StudioEditorScreen::frameTool(const QString& id)
{
    // Returning false tells triggerTool() to go on looking. Without a box editor, that is outside
    // the frame studio, this happens for every id.
    if (!boxes_)
        return false;
    const StudioEditorModel& m = controller_->model();
    if (id == QStringLiteral("add_box"))
        boxes_->addSourceBox();
    else if (id == QStringLiteral("add_text"))
        boxes_->addTextSource();
    else if (id == QStringLiteral("focus_none"))
        boxes_->focusNothing();
    else if (id == QStringLiteral("box_lock") && m.focusedBox)
        boxes_->toggleBoxLock(*m.focusedBox);
    else if (id == QStringLiteral("box_delete"))
        boxes_->deleteSourceBox();
    else if (id == QStringLiteral("text_lock") && m.focusedText)
        boxes_->toggleTextLock(*m.focusedText);
    else if (id == QStringLiteral("text_delete"))
        boxes_->deleteTextSource();
    else if (id == QStringLiteral("text_words")) {
        auto t = editTextWords();
        Q_UNUSED(t);
    } else
        return false;
    return true;
}

QCoro::Task<void> StudioEditorScreen::editTextWords()
{
    const StudioEditorModel& m = controller_->model();
    // The focused index is checked against both ends of the list before it is used, since the
    // texts are plain JSON that does not guard its own access.
    if (!boxes_ || !m.focusedText || *m.focusedText < 0 || *m.focusedText >= int(m.texts.size()))
        co_return;
    QString words;
    // Only the first item of the text is edited. A missing or empty list, or a first item that is
    // not a string, opens the dialog with no words.
    if (const Json& items = m.texts[size_t(*m.focusedText)].value("items", Json::array());
        items.is_array() && !items.empty() && items[0].is_string())
        words = QString::fromStdString(items[0].get<std::string>());
    QPointer<StudioEditorScreen> self(this);
    // Deleted after its close was awaited (a delete-on-close dialog drops the waiter).
    QPointer<FrameWordsDialog> dialog = new FrameWordsDialog(words, this);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The dialog is a child of the screen and goes with it, so both pointers are tested before
    // either is used.
    if (!self || !dialog)
        co_return;
    const QString answer = dialog->words();
    dialog->deleteLater();
    if (result == QDialog::Accepted)
        boxes_->setTextWords(answer);
}

// Builds the popups that only the frame studio has. Null means the id is not one of them or its
// condition is not met, and showPopup() then tries its other sources.
QWidget* StudioEditorScreen::framePopup(const QString& id)
{
    StudioEditorModel& m = controller_->model();
    if (id == QStringLiteral("add_layer")) {
        auto* shell = new QWidget(toolArea_);
        shell->setObjectName(QStringLiteral("popup_add_layer"));
        shell->setStyleSheet(QStringLiteral("QWidget#popup_add_layer{background:#1C1C1C;} QLabel{color:white;}"
                                            "QPushButton{color:white;background:#2A2A2A;border-radius:8px;padding:10px;}"));
        shell->setAttribute(Qt::WA_StyledBackground);
        auto* col = new QVBoxLayout(shell);
        col->addWidget(new QLabel(QStringLiteral("Add"), shell));
        auto* row = new QHBoxLayout;
        for (const auto& [label, action] : {std::pair{QStringLiteral("T  Text source"), QStringLiteral("add_text")},
                                            std::pair{QStringLiteral("⬚  Source"), QStringLiteral("add_box")}}) {
            auto* b = new QPushButton(label, shell);
            b->setObjectName(QStringLiteral("popup_") + action);
            row->addWidget(b, 1);
            connect(b, &QPushButton::clicked, this, [this, action] {
                // closeTool() retires this very popup, but only with deleteLater(), so the clicked
                // button still exists while the chosen action runs.
                closeTool();
                triggerTool(action);
            });
        }
        col->addLayout(row);
        return shell;
    }
    if (id == QStringLiteral("text_delay") && boxes_ && m.focusedText && *m.focusedText < int(m.texts.size())) {
        const double max = FrameBoxEditor::delaySliderMax(m.dur());
        // The model holds milliseconds and the slider seconds: 2500 opens at 2.5. A delay longer
        // than the current maximum is shown at the maximum, and a missing one at 0.
        const double now = std::clamp(m.texts[size_t(*m.focusedText)].value("inTimeMs", 0.0) / 1000.0, 0.0, max);
        auto* slider = new PopupSlider(QStringLiteral("Start delay"), now, 0, max, toolArea_, QStringLiteral("s"), 2);
        slider->setObjectName(QStringLiteral("popup_text_delay"));
        slider->onChanged = [this](double v) {
            // The edit is announced only when setTextDelay() reports true.
            if (boxes_->setTextDelay(v))
                controller_->edited();
        };
        slider->onClose = [this] { closeTool(); };
        return slider;
    }
    return nullptr;
}

// ---- chroma ----

void StudioEditorScreen::openChromaSheet()
{
    // Only one sheet can be open at a time. onClosed sets the pointer back to null, which allows
    // the next opening and keeps refresh() and layoutSections() from using a closed sheet.
    if (chroma_)
        return;
    const StudioEditorModel& m = controller_->model();
    // The image flag is tested before the file ending, so a foreground marked as an image is
    // called one even if its name ends in .gif.
    const QString noun = m.data.fgIsImage ? QStringLiteral("image") : m.fgIsGif() ? QStringLiteral("GIF") : QStringLiteral("video");
    chroma_ = new ChromaSheet(*controller_, noun, this);
    chroma_->onPick = [this] {
        auto t = pickChromaColor();
        Q_UNUSED(t);
    };
    chroma_->onClosed = [this] { chroma_ = nullptr; };
    layoutSections();
    chroma_->show();
    chroma_->raise();
}

// Picks the key colour from a still of the foreground, taken at position 0. Nothing changes if
// there is no foreground, the frame cannot be read or no colour is chosen.
QCoro::Task<void> StudioEditorScreen::pickChromaColor()
{
    StudioEditorModel& m = controller_->model();
    if (m.data.fgPath.isEmpty())
        co_return;
    QPointer<StudioEditorScreen> self(this);
    // Setting saving without busy blocks closing and the shortcuts while the frame is fetched, but
    // does not bring up the busy overlay.
    m.saving = true;
    refresh();
    auto fetch = StudioThumbs::fgFrame(m.data.fgPath, m.data.fgIsImage, 0);
    const QImage frame = co_await fetch;
    if (!self)
        co_return;
    // The flag is cleared before the frame is examined, so a failed fetch does not leave the
    // screen locked.
    controller_->model().saving = false;
    refresh();
    if (frame.isNull())
        co_return;
    auto dialog = std::make_unique<ChromaPickDialog>(frame, this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    co_await qCoro(dialog.get(), &QDialog::finished);
    if (!self)
        co_return;
    if (const auto colour = dialog->picked()) {
        // The settings are read again after the dialog has closed, and copied, so only the colour
        // and the enabled flag change.
        StudioChroma next = controller_->model().data.chroma;
        next.color = *colour;
        next.enabled = true;
        controller_->setChroma(next);
    }
}
