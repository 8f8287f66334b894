/*
 * Edits a reel of still pictures, previews it through ImageReelEngine and renders it to a video on
 * Done. The constructor builds the widgets, and the first showEvent starts the engine, which a
 * timer then polls for the play position and current picture. Handlers change the state held in
 * Impl and call refresh(), which writes that state back to the widgets. An edit such as
 * applySettings() records history before it touches the reel and restarts the engine afterwards,
 * because the engine gets the pictures when it starts. Engine calls are coroutines and the screen
 * can be destroyed during a wait, which is what the QPointer guards are for.
 */
#include "app/screens/image_reel_editor_screen.h"
#include "app/screens/image_reel_editor_state.h"

#include "app/widgets/navigator.h"
#include "app/widgets/video_edit_panel/video_edit_panel.h"
#include "app/services/image_reel_engine.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/image_reel_timeline.h"
#include "app/widgets/notice.h"
#include "app/widgets/reel_settings_sheet.h"
#include "app/widgets/image_reel_preview.h"

#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPollMs = 100;
// QSlider holds integers, so the play position is mapped onto 0..1000 instead of seconds. On a 30
// s reel one step is 0.03 s.
constexpr int kSliderSteps = 1000;

// The `#name` selectors match object names, several of them set in the build functions below, so
// renaming a widget there silently drops its style. Selectors such as `.pill` match a dynamic
// `class` property, and `[selected="true"]` a `selected` property; Qt applies a changed property
// only once the widget is polished again.
QString darkStyle()
{
    return QStringLiteral(
        "ImageReelEditorScreen, QWidget#reelBody { background: #000; color: #fff; }"
        "QFrame#reelAppBar { background: #000; border-bottom: 1px solid rgba(255,255,255,0.12); }"
        "QLabel { color: #fff; }"
        "QToolButton { color: #fff; background: transparent; border: none; padding: 6px; font-size: 15px; }"
        "QToolButton:disabled { color: rgba(255,255,255,0.3); }"
        "QPushButton#reelDone { color: #fff; background: #2962ff; border-radius: 6px; padding: 6px 14px; }"
        "QScrollArea#reelSidebar { background: #0b0b0d; border: none; border-left: 1px solid rgba(255,255,255,0.12); }"
        "QWidget#reelSidebarContent, QWidget#reelPresetBar { background: #0b0b0d; }"
        "QPushButton.action { color: #fff; background: #24242a; border: none; border-radius: 6px; padding: 8px 10px;"
        " text-align: left; }"
        "QPushButton.action:disabled { color: rgba(255,255,255,0.3); background: transparent; }"
        "QPushButton.pill { color: #ddd; background: #1c1c20; border: 1px solid #333; border-radius: 13px;"
        " padding: 4px 12px; font-size: 11px; }"
        "QPushButton.pill[selected=\"true\"] { color: #fff; background: #2962ff; border-color: #5c8aff;"
        " font-weight: bold; }"
        "QLabel.heading { color: rgba(255,255,255,0.6); font-weight: bold; letter-spacing: 2px; font-size: 11px; }"
        "QPushButton.preset { color: #fff; background: #1c1c20; border: 1px solid #2a2a30; border-radius: 6px;"
        " padding: 8px; text-align: left; }"
        "QPushButton.preset:checked { background: #2962ff; border-color: #5c8aff; }"
        "QPushButton#reelPlay { background: #2962ff; color: #fff; border-radius: 20px; min-width: 40px;"
        " min-height: 40px; font-size: 16px; }"
        "QPushButton#reelPlay:disabled { background: #333; color: #777; }");
}

// A dialog in the editor's dark style.
void styleDark(QDialog* dialog)
{
    dialog->setStyleSheet("QDialog { background: #1a1a1e; color: #fff; } QLabel { color: #fff; }"
                          "QPushButton { color: #fff; background: #2a2a30; border-radius: 5px; padding: 6px 14px; }"
                          "QLineEdit { background: #101013; color: #fff; border: 1px solid #444; padding: 5px; }"
                          "QProgressBar { background: #333; border: none; height: 6px; }"
                          "QProgressBar::chunk { background: #2962ff; }");
}

// The render progress: closes only from code, never by Escape or a click outside.
class ExportProgressDialog : public QDialog {
public:
    ExportProgressDialog(QWidget* parent, std::function<void()> onCancel) : QDialog(parent)
    {
        setModal(true);
        setWindowTitle("Rendering reel");
        styleDark(this);
        setMaximumWidth(360);
        auto* layout = new QVBoxLayout(this);
        auto* heading = new QLabel(QString::fromUtf8("\xF0\x9F\x8E\x9E  Rendering reel"));
        heading->setStyleSheet("font-size: 16px; font-weight: bold;");
        layout->addWidget(heading);
        text_ = new QLabel;
        bar_ = new QProgressBar;
        bar_->setTextVisible(false);
        layout->addWidget(text_);
        layout->addWidget(bar_);
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* cancel = new QPushButton("Cancel");
        // Cancel only passes the request on. The dialog stays up until exportAndSave() sees the
        // job return and calls finish().
        connect(cancel, &QPushButton::clicked, this, [onCancel] { onCancel(); });
        row->addWidget(cancel);
        layout->addLayout(row);
        setProgress(0.0);
    }
    void setProgress(double p)
    {
        text_->setText(ReelLibraryExport::progressText(p));
        // Written as !(p > 0) so that zero, negative values and NaN all give the 0..0 range, which
        // Qt draws as a busy bar. From the first real progress the bar runs to 1000: p = 0.5 sets
        // 500, and anything above 1 is held at 1000.
        if (!(p > 0)) {
            bar_->setRange(0, 0);
        } else {
            bar_->setRange(0, 1000);
            bar_->setValue(int(std::clamp(p, 0.0, 1.0) * 1000));
        }
    }
    // done() hides the dialog without going through reject(), which is overridden below to do
    // nothing.
    void finish() { done(0); }

protected:
    void reject() override {} // Escape and the window's close do nothing while rendering
    void closeEvent(QCloseEvent* e) override { e->ignore(); }

private:
    QLabel* text_;
    QProgressBar* bar_;
};

} // namespace

// Engine steps from keys and buttons report their failure, never lose it.
void ImageReelEditorScreen::Impl::run(QCoro::Task<void> task)
{
    runReported(std::move(task), QPointer<QWidget>(q), "[ImageReel]");
}

bool ImageReelEditorScreen::Impl::shown() const { return Navigator::isShown(q) || q->isVisible(); }

// Gives nullptr when the index lies outside the reel. That includes an empty reel, where
// selectedIndex is 0 but there is no picture 0, so callers must check the result before using it.
ReelImage* ImageReelEditorScreen::Impl::selectedImage()
{
    return selectedIndex >= 0 && selectedIndex < int(reel.images.size()) ? &reel.images[std::size_t(selectedIndex)]
                                                                        : nullptr;
}

const ReelImage* ImageReelEditorScreen::Impl::selectedImage() const
{
    // The const_cast lets both overloads share one range check; nothing is modified, and the
    // result is const again on return.
    return const_cast<Impl*>(this)->selectedImage();
}

ImageReelEditorScreen::ImageReelEditorScreen(Options options, QWidget* parent)
    : QWidget(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->options = std::move(options);
    if (d->options.initialReel) {
        // The screen's own copy; the caller's reel is never changed.
        d->reel = ImageReelData::fromJsonString(d->options.initialReel->toJsonString());
    } else {
        // The output size and picture paths from the options are used only for a new reel. When
        // initialReel is given, the reel's own values stand and initialImagePaths is ignored.
        d->reel.outputWidth = d->options.outputWidth;
        d->reel.outputHeight = d->options.outputHeight;
        for (const QString& path : d->options.initialImagePaths)
            d->reel.images.emplace_back(path);
    }
    if (!d->options.clockMs) {
        // The lambda shares ownership of the timer, so the clock lives as long as the function
        // does, even where that is copied. A clock supplied by the caller is kept as it is.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        d->options.clockMs = [clock] { return clock->elapsed(); };
    }
    // Pictures opened with a motion of their own do not offer the effect picker.
    for (const ReelImage& image : d->reel.images)
        if (image.preset != ReelAnimationPreset::static_ || image.keyframes.size() != 1)
            d->animationChosen.insert(image.path);
    setObjectName("ImageReelEditorScreen");
    // Without a focus policy the widget could not take keyboard focus by click or Tab, and
    // keyPressEvent() would miss the shortcuts.
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(darkStyle());
    // build() has to come before refresh(), which dereferences the buttons, slider, labels and
    // panels created there.
    d->build();
    d->refresh();
    for (const ReelImage& image : d->reel.images)
        d->ensureSourceDimsCached(image.path);
}

ImageReelEditorScreen::~ImageReelEditorScreen()
{
    d->stopPolling();
    // textureId is set only while a preview is up. A destructor cannot co_await, so the stop is
    // started and its task dropped without waiting for the engine to answer.
    if (d->textureId) {
        auto stop = ImageReelEngine::stopPreview();
        Q_UNUSED(stop);
    }
}

QString ImageReelEditorScreen::formatTime(double seconds) { return reelTimeText(seconds); }

const ImageReelData& ImageReelEditorScreen::reel() const { return d->reel; }
int ImageReelEditorScreen::selectedIndex() const { return d->selectedIndex; }
int ImageReelEditorScreen::activeKeyframe() const { return d->activeKeyframe; }
double ImageReelEditorScreen::positionSec() const { return d->positionSec; }
bool ImageReelEditorScreen::hasPreview() const { return d->textureId.has_value(); }
bool ImageReelEditorScreen::animationChosen(const QString& path) const { return d->animationChosen.contains(path); }
std::vector<double> ImageReelEditorScreen::selectedImageKeyframeTimes() const
{
    return d->selectedImageKeyframeTimes();
}
int ImageReelEditorScreen::undoDepth() const { return int(d->undoStack.size()); }
int ImageReelEditorScreen::redoDepth() const { return int(d->redoStack.size()); }
bool ImageReelEditorScreen::isWide() const { return width() >= kWideFrom; }

// ---- layout --------------------------------------------------------------------------

QWidget* ImageReelEditorScreen::Impl::buildAppBar()
{
    auto* bar = new QFrame;
    bar->setObjectName("reelAppBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 12, 4);
    auto* close = new QToolButton;
    close->setText(QString::fromUtf8("\u2715"));
    close->setToolTip("Cancel (Esc)");
    connect(close, &QToolButton::clicked, q, [this] { q->onCancel(); });
    auto* title = new QLabel("Image Reel");
    title->setStyleSheet("font-size: 18px; font-weight: 600;");
    row->addWidget(close);
    row->addWidget(title);
    row->addStretch();
    // Makes one icon button, appends it to the row and returns it. Only undo and redo keep the
    // pointer, because refresh() enables them according to their stacks. The lambda captures
    // locals by reference and must not outlive this function, while the action is copied into the
    // connection.
    auto tool = [&](const char* glyph, const char* tip, std::function<void()> action) {
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(glyph));
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, q, action);
        row->addWidget(b);
        return b;
    };
    undoButton = tool("\u21B6", "Undo (Ctrl+Z)", [this] { q->undo(); });
    redoButton = tool("\u21B7", "Redo (Ctrl+Y)", [this] { q->redo(); });
    tool("\u2699", "Settings", [this] { showSettingsSheet(); });
    tool("\uFF0B", "Add images", [this] { run(addMoreImages()); });
    auto* done = new QPushButton(QString::fromUtf8("\u2713 Done"));
    done->setObjectName("reelDone");
    connect(done, &QPushButton::clicked, q, [this] { q->onDone(); });
    row->addWidget(done);
    return bar;
}

QWidget* ImageReelEditorScreen::Impl::buildTransport()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 6);
    playButton = new QPushButton;
    playButton->setObjectName("reelPlay");
    connect(playButton, &QPushButton::clicked, q, [this] { run(togglePlay()); });
    slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, kSliderSteps);
    // While this flag is set, refresh() leaves the handle alone and pollState() drops the engine's
    // position, so neither pulls the slider away from the user's hand.
    connect(slider, &QSlider::sliderPressed, q, [this] { sliderDragging = true; });
    connect(slider, &QSlider::sliderMoved, q, [this](int v) {
        // Dragging moves only the displayed time; the engine is asked to seek once, on release.
        // With a 12 s reel, slider value 250 gives 250 * 12 / 1000 = 3 s. The tiny minimum keeps
        // the length above zero when no duration is known yet.
        positionSec = v * std::max(totalSec, 1e-9) / kSliderSteps;
        refresh();
    });
    connect(slider, &QSlider::sliderReleased, q, [this] {
        sliderDragging = false;
        run(seekTo(slider->value() * totalSec / kSliderSteps));
    });
    timeText = new QLabel;
    timeText->setMinimumWidth(110);
    timeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(playButton);
    row->addWidget(slider, 1);
    row->addWidget(timeText);
    return bar;
}

void ImageReelEditorScreen::Impl::build()
{
    auto* outer = new QVBoxLayout(q);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());

    auto* body = new QWidget;
    body->setObjectName("reelBody");
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    // The preview reports gestures as signals and holds no reel state of its own here; zooming and
    // panning go through the screen's zoomAt(), beginPan(), updatePan() and endPan().
    preview = new ImageReelPreview;
    preview->setAspect(options.outputWidth, options.outputHeight);
    connect(preview, &ImageReelPreview::wheelZoom, q, [this](QPointF at, double f) { q->zoomAt(at, f); });
    connect(preview, &ImageReelPreview::scaleStarted, q, [this](QPointF at) { q->beginPan(at); });
    connect(preview, &ImageReelPreview::scaleUpdated, q, [this](double pinch, QPointF at) { q->updatePan(pinch, at); });
    connect(preview, &ImageReelPreview::scaleEnded, q, [this] { q->endPan(); });
    column->addWidget(preview, 1);
    column->addWidget(buildTransport());
    // The preset bar and the sidebar are both built up front. refresh() shows one or the other by
    // window width, so a resize needs no rebuilding.
    column->addWidget(buildPresetBar());
    column->addWidget(buildTimeline());
    bodyRow->addLayout(column, 1);
    bodyRow->addWidget(buildSidebar());
    outer->addWidget(body, 1);
}

// Brings the widgets in line with the state in Impl. It changes neither the reel nor the engine,
// so it may be called after any change, but only once build() has run.
void ImageReelEditorScreen::Impl::refresh()
{
    // Play and seek need both a picture and a running preview, so the transport is disabled during
    // an engine start or restart.
    const bool live = !reel.images.empty() && textureId.has_value();
    undoButton->setEnabled(!undoStack.empty());
    redoButton->setEnabled(!redoStack.empty());
    playButton->setEnabled(live);
    playButton->setText(isPlaying ? QString::fromUtf8("\u275A\u275A") : QString::fromUtf8("\u25B6"));
    slider->setEnabled(live);
    // The share of the total is clamped because the position can briefly lie past the end, and a
    // total of 0 gives 0 instead of a division by zero. At 3 s of 12 s the handle goes to 250.
    if (!sliderDragging)
        slider->setValue(totalSec > 0 ? int(std::clamp(positionSec / totalSec, 0.0, 1.0) * kSliderSteps) : 0);
    timeText->setText(formatTime(positionSec) + " / " + formatTime(totalSec));
    preview->setTextureId(textureId);
    const bool wide = q->isWide();
    sidebar.panel->setVisible(wide);
    presetBar.bar->setVisible(!wide);
    refreshAnimationControls();
    refreshTimeline();
}

void ImageReelEditorScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width decides between sidebar and preset bar, so the choice is made again on each
    // resize.
    d->refresh();
}

// ---- engine --------------------------------------------------------------------------

void ImageReelEditorScreen::Impl::report(const std::exception& e)
{
    qWarning().noquote() << "[ImageReel]" << e.what();
    // The failure always reaches the log, but the notice is raised only while the screen is shown.
    if (shown())
        Notice::show(q, QString::fromUtf8(e.what()), 3000);
}

void ImageReelEditorScreen::Impl::startPolling()
{
    // Dropping the old timer first means a second call replaces the polling instead of doubling
    // it.
    stopPolling();
    pollTimer = new QTimer(q);
    connect(pollTimer, &QTimer::timeout, q, [this] {
        // One query at a time: a slow engine skips ticks instead of piling them up.
        if (!pollInFlight)
            run(pollState());
    });
    pollTimer->start(kPollMs);
}

// May be called when no timer exists, since deleting a null pointer does nothing. A query already
// sent is not cancelled; pollInFlight stays set until it returns and holds back the ticks of a
// later timer until then.
void ImageReelEditorScreen::Impl::stopPolling()
{
    delete pollTimer;
    pollTimer = nullptr;
}

// Starts the preview, pauses it at the beginning and then begins polling. An empty reel has
// nothing to start, and engineStarting turns away a second call while the first is still waiting.
// A failure is reported and leaves textureId as it was, so the transport stays disabled after a
// failed first start.
QCoro::Task<void> ImageReelEditorScreen::Impl::startEngine()
{
    if (reel.images.empty() || engineStarting)
        co_return;
    engineStarting = true;
    QPointer<ImageReelEditorScreen> guard(q);
    try {
        auto starting = ImageReelEngine::startPreview(reel.images, options.outputWidth, options.outputHeight,
                                                      reel.crossfadeSec);
        const ReelPreviewStart started = co_await starting;
        // If the screen went away during the start, its destructor saw no textureId and did not
        // stop the preview, so the coroutine does it here. From this point on `this` is gone and
        // no member may be touched.
        if (!guard) {
            auto stop = ImageReelEngine::stopPreview();
            co_await stop;
            co_return;
        }
        auto pausing = ImageReelEngine::pause();
        co_await pausing;
        if (!guard)
            co_return;
        // Setting textureId is what marks the preview as live for refresh(), togglePlay() and
        // seekTo(). It is set after the pause has been answered, so that isPlaying = false agrees
        // with the engine.
        textureId = started.textureId;
        totalSec = started.totalDurationSec;
        positionSec = 0;
        isPlaying = false;
        refresh();
        startPolling();
    } catch (const std::exception& e) {
        if (guard)
            report(e);
    }
    if (guard)
        engineStarting = false;
}

// Polling ends first so that no new query goes to an engine that is shutting down. A failed stop
// is ignored: the preview is treated as gone either way and the fields are reset, which disables
// the transport until the next start.
QCoro::Task<void> ImageReelEditorScreen::Impl::stopEngine()
{
    stopPolling();
    QPointer<ImageReelEditorScreen> guard(q);
    try {
        auto stop = ImageReelEngine::stopPreview();
        co_await stop;
    } catch (const std::exception&) {
    }
    if (!guard)
        co_return;
    textureId.reset();
    isPlaying = false;
    positionSec = 0;
    refresh();
}

// The engine receives pictures, output size and crossfade only in startPreview(), so a changed
// reel reaches the preview through a stop and a new start. Playback comes back paused at 0.
QCoro::Task<void> ImageReelEditorScreen::Impl::restartEngine()
{
    auto stop = stopEngine();
    co_await stop;
    auto start = startEngine();
    co_await start;
}

QCoro::Task<void> ImageReelEditorScreen::Impl::pollState()
{
    QPointer<ImageReelEditorScreen> guard(q);
    pollInFlight = true;
    try {
        auto query = ImageReelEngine::queryState();
        const ImageReelEngineState state = co_await query;
        if (!guard)
            co_return;
        // Cleared before the early return for a drag; otherwise a single poll during a drag would
        // block every later tick.
        pollInFlight = false;
        if (sliderDragging)
            co_return;
        positionSec = state.currentTimeSec;
        isPlaying = state.isPlaying;
        // The selection follows the picture being played. The index is checked against the current
        // reel because pictures may have been removed since the engine started, and the keyframe
        // goes back to 0 because the old one belonged to another picture.
        if (state.currentImageIndex >= 0 && state.currentImageIndex < int(reel.images.size())
            && state.currentImageIndex != selectedIndex) {
            selectedIndex = state.currentImageIndex;
            activeKeyframe = 0;
            // A drag never carries one picture's anchor over to the next picture.
            endGesture();
        }
        refresh();
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        pollInFlight = false;
        qWarning().noquote() << "[ImageReel] state query failed:" << e.what();
        // A failing query would fail again ten times a second, so polling stops after the first
        // error and this one is only logged. The next startEngine() resumes it.
        stopPolling();
    }
}

// isPlaying changes only after the engine has answered. If a call throws, the exception goes to
// run() for reporting and the button keeps showing the old state.
QCoro::Task<void> ImageReelEditorScreen::Impl::togglePlay()
{
    if (!textureId)
        co_return;
    QPointer<ImageReelEditorScreen> guard(q);
    if (isPlaying) {
        auto pausing = ImageReelEngine::pause();
        co_await pausing;
    } else {
        // Resuming at the very end would leave nothing to play, so the last 10 ms count as the
        // end: at 11.995 s of 12 s, play starts again from 0.
        if (positionSec >= totalSec - 0.01) {
            auto rewind = ImageReelEngine::seekTo(0);
            co_await rewind;
        }
        auto resuming = ImageReelEngine::resume();
        co_await resuming;
    }
    if (!guard)
        co_return;
    isPlaying = !isPlaying;
    refresh();
}

// Does nothing without a live preview. The time is not clamped here, so callers must pass a value
// within the reel; the arrow keys clamp theirs, and the slider cannot leave its range. positionSec
// moves only after the engine has accepted the seek.
QCoro::Task<void> ImageReelEditorScreen::Impl::seekTo(double seconds)
{
    if (!textureId)
        co_return;
    QPointer<ImageReelEditorScreen> guard(q);
    auto seeking = ImageReelEngine::seekTo(seconds);
    co_await seeking;
    if (!guard)
        co_return;
    positionSec = seconds;
    refresh();
}

QCoro::Task<void> ImageReelEditorScreen::Impl::seekToImageStart(int index)
{
    auto seeking = seekTo(reel.startOfImageSec(index));
    co_await seeking;
}

void ImageReelEditorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus();
    // Showing the screen again, for instance after it was hidden, only takes the focus back; the
    // duration question and the engine start happen once per screen.
    if (d->started)
        return;
    d->started = true;
    QPointer<ImageReelEditorScreen> guard(this);
    // After the first frame: the duration question for a new reel, then the engine.
    QTimer::singleShot(0, this, [this, guard] {
        if (!guard)
            return;
        if (!d->options.initialReel && d->options.askInitialDuration && !d->reel.images.empty()) {
            // The dialog runs its own event loop, in which the screen can be destroyed, so the
            // guard is checked again right after it.
            const auto seconds = d->promptInitialDuration();
            if (!guard)
                return;
            if (seconds) {
                // The same bounds as a length set from the timeline.
                for (ReelImage& image : d->reel.images)
                    image.durationSec = std::clamp(*seconds, 0.5, 30.0);
                d->refresh();
            }
        }
        // Started after the question so that the engine gets the chosen durations at once instead
        // of needing a restart.
        d->run(d->startEngine());
    });
}

// ---- history -------------------------------------------------------------------------

void ImageReelEditorScreen::Impl::pushBounded(std::vector<ReelHistoryEntry>& stack, ReelHistoryEntry entry)
{
    // Adds the newest entry at the back and drops the oldest from the front once the limit is
    // passed, so undo loses its most distant steps first.
    stack.push_back(std::move(entry));
    if (int(stack.size()) > kHistoryLimit)
        stack.erase(stack.begin());
}

// Must be called before the reel is changed, because the snapshot records the state as it is now
// and that is what undo returns to. A new edit makes the undone steps unreachable, so the redo
// stack is emptied.
void ImageReelEditorScreen::pushHistory()
{
    Impl::pushBounded(d->undoStack, d->snapshot());
    d->redoStack.clear();
    d->refresh();
}

// The entry is taken by value so that it lives in the coroutine for as long as the restart takes;
// the stack it came from has already dropped it.
QCoro::Task<void> ImageReelEditorScreen::Impl::restoreHistory(ReelHistoryEntry entry)
{
    reel = ImageReelData::fromJsonString(entry.json);
    const int count = int(reel.images.size());
    // The stored indices are clamped to the restored reel: with two pictures, a stored index of 3
    // becomes 1, and with none it becomes 0. The picture index has to be settled first, since
    // selectedImage() uses it to find the keyframes that bound activeKeyframe.
    selectedIndex = count == 0 ? 0 : std::clamp(entry.selectedIndex, 0, count - 1);
    const ReelImage* image = selectedImage();
    activeKeyframe = image && !image->keyframes.empty()
                         ? std::clamp(entry.activeKeyframe, 0, int(image->keyframes.size()) - 1)
                         : 0;
    refresh();
    auto restart = restartEngine();
    co_await restart;
}

void ImageReelEditorScreen::undo()
{
    if (d->undoStack.empty())
        return;
    // The present state goes onto the other stack before it is replaced, so that redo can bring it
    // back.
    Impl::pushBounded(d->redoStack, d->snapshot());
    ReelHistoryEntry entry = d->undoStack.back();
    d->undoStack.pop_back();
    d->run(d->restoreHistory(std::move(entry)));
}

void ImageReelEditorScreen::redo()
{
    if (d->redoStack.empty())
        return;
    // Uses pushBounded() and not pushHistory(), which would clear the redo stack and lose the very
    // step being redone along with those behind it.
    Impl::pushBounded(d->undoStack, d->snapshot());
    ReelHistoryEntry entry = d->redoStack.back();
    d->redoStack.pop_back();
    d->run(d->restoreHistory(std::move(entry)));
}

void ImageReelEditorScreen::applySettings(const ReelSettingsResult& result)
{
    // One undo step for the whole change, none when nothing changes.
    if (!ReelSettingsSheet::changes(d->reel, result))
        return;
    // The snapshot has to be taken before apply() changes the reel, or undo would return to the
    // new settings.
    pushHistory();
    ReelSettingsSheet::apply(d->reel, result);
    d->refresh();
    d->run(d->restartEngine());
}

void ImageReelEditorScreen::Impl::showSettingsSheet()
{
    ReelSettingsSheet sheet({reel.crossfadeSec, options.outputWidth, options.outputHeight, 30,
                             int(reel.images.size()), totalSec},
                            q);
    sheet.exec();
    // No result leaves the reel and its history untouched. Otherwise applySettings() does the
    // change, including the check for whether anything differs.
    if (const auto result = sheet.result())
        q->applySettings(*result);
}

// ---- keys ----------------------------------------------------------------------------

void ImageReelEditorScreen::keyPressEvent(QKeyEvent* event)
{
    // Qt adds KeypadModifier to keys from the numeric pad. Removing it makes those keys count as
    // pressed without a modifier.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool none = mods == Qt::NoModifier;
    // Ctrl, or Meta (the Super key), alone.
    const bool command = mods == Qt::ControlModifier || mods == Qt::MetaModifier;
    // A handled key returns directly, which leaves the event accepted. A key with an unmatched
    // modifier breaks out and falls through to QWidget, which ignores it so that a parent can have
    // it.
    switch (event->key()) {
    case Qt::Key_Space:
        if (none)
            return d->run(d->togglePlay());
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (none) {
            const double delta = event->key() == Qt::Key_Left ? -0.1 : 0.1;
            // Steps by a tenth of a second and stops at the ends: from 0.05 s, Left goes to 0 and
            // not to -0.05 s.
            return d->run(d->seekTo(std::clamp(d->positionSec + delta, 0.0, d->totalSec)));
        }
        if (mods == Qt::ShiftModifier)
            return event->key() == Qt::Key_Left ? prevKeyframe() : nextKeyframe();
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Only a picture with custom animation lets a keyframe be deleted; for others the key is
        // passed on.
        if (none && d->selectedIsCustom())
            return removeActiveKeyframe();
        break;
    case Qt::Key_Home:
        if (none)
            return d->run(d->seekTo(0));
        break;
    case Qt::Key_End:
        if (none)
            return d->run(d->seekTo(d->totalSec));
        break;
    case Qt::Key_Z:
        if (command)
            return undo();
        if (mods == (Qt::ControlModifier | Qt::ShiftModifier) || mods == (Qt::MetaModifier | Qt::ShiftModifier))
            return redo();
        break;
    case Qt::Key_Y:
        if (command)
            return redo();
        break;
    case Qt::Key_Escape:
        if (none)
            return onCancel();
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

// ---- leaving -------------------------------------------------------------------------

std::optional<double> ImageReelEditorScreen::Impl::promptInitialDuration()
{
    QDialog dialog(q);
    dialog.setWindowTitle("Per-image duration");
    styleDark(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel("Per-image duration");
    title->setStyleSheet("font-size: 16px; font-weight: bold;");
    layout->addWidget(title);
    auto* text = new QLabel("How long should each image show? You can change individual durations later from the "
                            "timeline.");
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    auto* field = new QLineEdit("4");
    // While the text is outside 0 to 3600 or not a number, QLineEdit does not emit returnPressed,
    // so Enter does not close the dialog. The caller narrows an accepted value further: 60 becomes
    // 30 s per picture.
    field->setValidator(new QDoubleValidator(0, 3600, 3, field));
    row->addWidget(field);
    row->addWidget(new QLabel("sec"));
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton("Skip", QDialogButtonBox::RejectRole);
    buttons->addButton("Apply", QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    field->setFocus();
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The Apply button works without the validator's consent, so the text is parsed again here.
    // Empty text, or a 0 that the validator lets through, counts as Skip.
    bool ok = false;
    const double value = field->text().trimmed().toDouble(&ok);
    return ok && value > 0 ? std::optional<double>(value) : std::nullopt;
}

std::optional<ImageReelEditorScreen::Impl::DoneAction> ImageReelEditorScreen::Impl::askReplaceOrNew()
{
    QDialog dialog(q);
    dialog.setWindowTitle("Save changes");
    styleDark(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel("Save changes");
    title->setStyleSheet("font-size: 16px; font-weight: bold;");
    layout->addWidget(title);
    layout->addWidget(new QLabel("Replace the existing reel, or save your edits as a new reel?"));
    auto* warning = new QLabel(QString::fromUtf8("\u26A0 Replace overwrites the original. If you used this reel in "
                                                 "another video, that copy will need to be re-added."));
    warning->setWordWrap(true);
    warning->setStyleSheet("color: #ffb300; font-size: 12px;");
    layout->addWidget(warning);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Stays empty unless Save as new or Replace is clicked, so Cancel, Escape and closing the
    // window all mean that nothing is saved.
    std::optional<DoneAction> answer;
    auto add = [&](const char* label, std::optional<DoneAction> value, const char* style) {
        auto* b = new QPushButton(label);
        if (style)
            b->setStyleSheet(style);
        // The value is captured by copy because it is a parameter of `add` and is gone when the
        // click comes. `answer` and `dialog` can be references, since exec() returns before they
        // leave scope.
        connect(b, &QPushButton::clicked, &dialog, [&, value] {
            answer = value;
            dialog.accept();
        });
        row->addWidget(b);
    };
    add("Cancel", std::nullopt, nullptr);
    add("Save as new", DoneAction::saveAsNew, nullptr);
    add("Replace", DoneAction::replace, "color: #ff5252;");
    layout->addLayout(row);
    dialog.exec();
    return answer;
}

void ImageReelEditorScreen::onDone()
{
    if (d->exporting)
        return;
    if (d->reel.images.empty()) {
        Notice::show(this, "Add at least one image before saving.", 2000);
        return;
    }
    // Without an existing reel there is nothing to replace, so the question is skipped and
    // exportAndSave() stores a new one.
    if (d->options.existingReelId.isEmpty())
        return d->run(d->exportAndSave(false));
    const auto action = d->askReplaceOrNew();
    if (!action)
        return;
    d->run(d->exportAndSave(*action == Impl::DoneAction::saveAsNew));
}

void ImageReelEditorScreen::onCancel()
{
    // Ignored during an export, which is ended through the progress dialog's own Cancel button.
    if (!d->exporting)
        d->finish(std::nullopt);
}

void ImageReelEditorScreen::Impl::finish(std::optional<ReelEditorResult> result)
{
    if (finished)
        return;
    // Set before anything is called, so that a call coming back in through the callback or the
    // navigator finds the work already done.
    finished = true;
    stopPolling();
    // Copied out of the screen because removing the route may destroy it. After the removal only
    // locals are used, and `self` tells whether `left` can still be emitted. The callback runs
    // before `left`, so whoever waits for that signal finds the result already stored.
    auto callback = q->onFinished;
    QPointer<ImageReelEditorScreen> self(q);
    // The editor closes its own route, whatever stands above it.
    if (auto* nav = Navigator::of(q))
        nav->remove(q);
    if (callback)
        callback(result);
    if (self)
        emit self->left();
}

QCoro::Task<void> ImageReelEditorScreen::Impl::exportAndSave(bool saveAsNew)
{
    QPointer<ImageReelEditorScreen> guard(q);
    // Blocks a second Done and the screen's Cancel until the render has ended.
    exporting = true;
    try {
        auto pausing = ImageReelEngine::pause();
        co_await pausing;
    } catch (const std::exception&) {
    }
    if (!guard)
        co_return;
    // Replacing needs both an existing id and the user's choice. Saving as new passes an empty id
    // and name to the job even when the reel was opened from an existing one.
    const bool replace = !options.existingReelId.isEmpty() && !saveAsNew;
    auto job = std::make_shared<ReelLibraryExport>(reel, replace ? options.existingReelId : QString(),
                                                   replace ? options.existingReelName : QString(),
                                                   options.outputWidth, options.outputHeight);
    // The dialog is a child of the screen and can be destroyed with it, hence the QPointer. Its
    // Cancel handler shares ownership of the job, so the job exists for as long as the button can
    // be clicked.
    QPointer<ExportProgressDialog> dialog = new ExportProgressDialog(q, [job] { job->cancel(); });
    dialog->show();
    // The preview is shut down before the render starts. From here to the next guard check only
    // locals are used, so the render can finish even if the screen is gone.
    auto stopping = stopEngine();
    co_await stopping;

    ReelLibraryExportOutcome outcome;
    try {
        auto running = job->run([dialog](double p) {
            if (dialog)
                dialog->setProgress(p);
        });
        outcome = co_await running;
    } catch (const std::exception& e) {
        // The exception is turned into an outcome instead of leaving the coroutine, so that the
        // dialog is still closed and `exporting` is cleared.
        outcome.render = ReelExportResult{false, false, QString::fromUtf8(e.what())};
    }
    if (dialog) {
        dialog->finish();
        dialog->deleteLater();
    }
    if (!guard)
        co_return;
    exporting = false;
    // A library entry means success, and the editor closes with its paths. Otherwise the editor
    // stays open with the reel intact.
    if (outcome.entry) {
        finish(ReelEditorResult{outcome.entry->videoPath, outcome.entry->thumbnailPath});
        co_return;
    }
    if (!outcome.saveError.isEmpty())
        Notice::show(q, "The reel was rendered but could not be saved: " + outcome.saveError, 4000);
    else if (!outcome.render.cancelled)
        Notice::show(q, "Render failed: " + outcome.render.error, 3000);
    // The preview was stopped for the render, so it is brought back for further editing after a
    // failure or a cancel. A cancelled render shows no failure notice, since the user asked for
    // it.
    auto restart = restartEngine();
    co_await restart;
}

namespace {

// The media panel cannot see this screen: the screen lends it the editor when the module
// loads. Pushed on the panel's navigator, or shown as a window of its own without one.
QCoro::Task<std::optional<ReelEditorResult>> openReelEditorForPanel(QWidget* context,
                                                                    VideoEditPanel::ReelEditorRequest request)
{
    ImageReelEditorScreen::Options options;
    options.initialImagePaths = request.imagePaths;
    options.initialReel = request.project;
    options.existingReelId = request.reelId;
    options.existingReelName = request.reelName;
    options.outputWidth = request.width;
    options.outputHeight = request.height;
    auto* screen = new ImageReelEditorScreen(options);
    // Shared between this coroutine and the callback, so either may end first. It stays empty when
    // the editor is left without saving, and the caller receives that empty value.
    auto result = std::make_shared<std::optional<ReelEditorResult>>();
    screen->onFinished = [result](std::optional<ReelEditorResult> r) { *result = std::move(r); };
    // The panel lies somewhere inside a page: the navigator is the page's.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(context))) {
        auto pushing = nav->pushForResult(screen);
        co_await pushing;
    } else {
        // The editor leaves through `left`, emitted while it still stands: a wait for
        // its destruction is never resumed (the connection goes with the object).
        QPointer<ImageReelEditorScreen> guard(screen);
        screen->resize(1280, 800);
        screen->show();
        co_await qCoro(screen, &ImageReelEditorScreen::left);
        // The window was created without a parent and has to be deleted here. deleteLater() is
        // used because the signal comes from inside the screen's own finish(), which may still be
        // on the call stack.
        if (guard)
            guard->deleteLater();
    }
    co_return *result;
}

// The value is never read; the constant exists so that its initializer registers the function at
// load time. That usually runs before main(), so setReelEditor() must not depend on the
// application object or anything else main() sets up.
[[maybe_unused]] const bool kReelEditorLent = [] {
    VideoEditPanel::setReelEditor(&openReelEditorForPanel);
    return true;
}();

} // namespace
