/*
 * Runs a preview of one project step: it awaits the loader, starts the engine with the resulting
 * parameters and shows the running picture with a time readout. Control goes from the first
 * showEvent() through buildAndStart(), startPreview() and startEngine(), while setPhase() switches
 * the visible page. The picture is either a texture that the engine names or frames polled on a
 * timer. Pausing stops the engine, and resuming starts it again at the kept position. Coroutines
 * recheck a QPointer and closed_ after a wait, because the screen can close or be destroyed
 * meanwhile.
 */
#include "app/screens/step_preview_screen.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/widgets/navigator.h"
#include "app/utils/app_dirs.h"
#include "app/utils/raw_frame.h"
#include "app/services/preview_engine.h"
#include "app/services/preview_sections.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "app/widgets/reported_task.h"
#include "engine_qt/texture_view.h"

namespace {

// One clock for all screens, held in a function-local static. While it is empty, stepPreviewNow()
// reads the system time.
std::function<qint64()>& stepPreviewClock()
{
    static std::function<qint64()> clock;
    return clock;
}

// Zero means no override; useTexture() then arms the timer with kFirstFrameLimitMs.
int& stepPreviewFirstFrameLimit()
{
    static int ms = 0;
    return ms;
}

qint64 stepPreviewNow()
{
    return stepPreviewClock() ? stepPreviewClock()() : QDateTime::currentMSecsSinceEpoch();
}

QLabel* stepPreviewText(const QString& text, QWidget* parent, int pixelSize, const char* colour)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(QLatin1String(colour)).arg(pixelSize));
    return label;
}

QPushButton* stepPreviewButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #333; border: none; border-radius: 6px;"
                                         " padding: 6px 14px; } QPushButton:hover { background: #444; }"));
    return button;
}

// The fetched frame (or the picture kept at a pause) fitted on black; a small spinner
// mark while there is none yet.
class StepPreviewFramePane : public QWidget {
public:
    // Keeps a reference to the caller's image, not a copy, so the image must outlive the last
    // paint. Assigning a new image to it is enough to change the picture, but the owner must then
    // call update().
    StepPreviewFramePane(QWidget* parent, const QImage& frame) : QWidget(parent), frame_(frame) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (frame_.isNull()) {
            p.setPen(QColor(0xbb, 0xbb, 0xbb));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("◌"));
            return;
        }
        // Keeps the proportions and centres the rest: a 1920x1080 frame in an 800x600 pane becomes
        // 800x450, drawn 75 pixels from the top, with black above and below.
        const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, frame_);
    }

private:
    const QImage& frame_;
};

} // namespace

void StepPreviewScreen::setClockForTesting(std::function<qint64()> clock) { stepPreviewClock() = std::move(clock); }
void StepPreviewScreen::setFirstFrameLimitForTesting(int ms) { stepPreviewFirstFrameLimit() = ms; }

// Builds all pages and timers but starts no work; loading waits for the first showEvent(). A null
// engine is replaced by PreviewEngine::channel().
StepPreviewScreen::StepPreviewScreen(Loader loader, std::shared_ptr<PreviewEngine> engine, QWidget* parent)
    : QWidget(parent), loader_(std::move(loader)), engine_(engine ? std::move(engine) : PreviewEngine::channel())
{
    setObjectName(QStringLiteral("StepPreviewScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#StepPreviewScreen { background: black; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());

    // The order in which pages are added is a contract with setPhase(), which selects them by
    // index: 0 waiting, 1 failed, 2 picture.
    body_ = new QStackedWidget(this);
    auto* waiting = new QWidget(body_);
    auto* waitColumn = new QVBoxLayout(waiting);
    waitColumn->addStretch(1);
    waitColumn->addWidget(stepPreviewText(QStringLiteral("◌"), waiting, 36, "#bbb"));
    waitText_ = stepPreviewText(QStringLiteral("Preparing..."), waiting, 14, "#ddd");
    waitText_->setObjectName(QStringLiteral("stepPreviewWaitText"));
    waitColumn->addWidget(waitText_);
    waitColumn->addStretch(1);
    body_->addWidget(waiting);

    auto* failed = new QWidget(body_);
    failed->setObjectName(QStringLiteral("stepPreviewFailed"));
    auto* failColumn = new QVBoxLayout(failed);
    failColumn->addStretch(1);
    failColumn->addWidget(stepPreviewText(QStringLiteral("⚠"), failed, 40, "#e53935"));
    failColumn->addWidget(stepPreviewText(QStringLiteral("Preview failed"), failed, 16, "white"));
    auto* close = stepPreviewButton(QStringLiteral("Close"), QStringLiteral("stepPreviewFailClose"), failed);
    connect(close, &QPushButton::clicked, this, [this] { leave(); });
    failColumn->addWidget(close, 0, Qt::AlignHCenter);
    failColumn->addStretch(1);
    body_->addWidget(failed);

    pictureArea_ = new QWidget(body_);
    // The pane is bound to lastFrame_ itself, so pollFrame() and togglePause() change what it
    // draws by assigning that member. The pane and the texture view share one rectangle, and
    // showFrameOrTexture() shows one of them at a time.
    framePane_ = new StepPreviewFramePane(pictureArea_, lastFrame_);
    framePane_->setObjectName(QStringLiteral("stepPreviewFrames"));
    view_ = new engine_qt::TextureView(pictureArea_);
    view_->setObjectName(QStringLiteral("stepPreviewTexture"));
    body_->addWidget(pictureArea_);
    column->addWidget(body_, 1);

    bottom_ = buildBottomBar();
    bottom_->hide();
    column->addWidget(bottom_);

    posTimer_ = new QTimer(this);
    posTimer_->setInterval(kPositionTickMs);
    connect(posTimer_, &QTimer::timeout, this, [this] { tick(); });
    frameTimer_ = new QTimer(this);
    frameTimer_->setInterval(kFramePollMs);
    connect(frameTimer_, &QTimer::timeout, this, [this] {
        // A tick that comes while an earlier request is still unanswered is dropped, so slow
        // replies do not pile up requests.
        if (!asking_ && !decoding_)
            runReported(pollFrame(), this, "[StepPreview]");
    });
    // No texture and no frame in time: the engine did not really start.
    firstFrameLimit_ = new QTimer(this);
    firstFrameLimit_->setSingleShot(true);
    connect(firstFrameLimit_, &QTimer::timeout, this, [this] {
        // A texture, even with id 0, or a single decoded frame counts as a real start. The phase
        // test keeps a late timeout from changing a screen that has already failed.
        if (closed_ || textureId_ || framesDecoded_ > 0 || phase_ != Phase::started)
            return;
        qWarning().noquote() << "[StepPreview] no picture from the engine in time";
        frameTimer_->stop();
        posTimer_->stop();
        setPhase(Phase::failed);
    });
}

// Covers a screen destroyed without leave() or a pageLeft signal; after either of those, cleanup()
// returns at once. The timers are child widgets' siblings owned by this object and still exist
// here, since QObject deletes children after this body.
StepPreviewScreen::~StepPreviewScreen() { cleanup(); }

QWidget* StepPreviewScreen::buildTopBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 12, 6);
    auto* back = stepPreviewButton(QStringLiteral("←"), QStringLiteral("stepPreviewBack"), bar);
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    row->addWidget(back);
    auto* title = stepPreviewText(QStringLiteral("Preview"), bar, 18, "white");
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(title, 1);
    audioNote_ = stepPreviewText(QString(), bar, 11, "#888");
    audioNote_->setObjectName(QStringLiteral("stepPreviewAudioNote"));
    row->addWidget(audioNote_);
    return bar;
}

QWidget* StepPreviewScreen::buildBottomBar()
{
    auto* bottom = new QWidget(this);
    auto* column = new QVBoxLayout(bottom);
    column->setContentsMargins(12, 4, 12, 10);
    auto* note = stepPreviewText(QStringLiteral("ⓘ  Preview quality only. Final export will be in full HD quality."), bottom,
                                 12, "#aaa");
    column->addWidget(note);
    auto* row = new QHBoxLayout;
    pause_ = stepPreviewButton(QStringLiteral("❚❚"), QStringLiteral("stepPreviewPause"), bottom);
    connect(pause_, &QPushButton::clicked, this, [this] { togglePause(); });
    row->addWidget(pause_);
    readout_ = stepPreviewText(QString(), bottom, 14, "white");
    readout_->setObjectName(QStringLiteral("stepPreviewReadout"));
    QFont digits(QStringLiteral("monospace"));
    digits.setStyleHint(QFont::Monospace);
    readout_->setFont(digits);
    row->addWidget(readout_);
    row->addStretch(1);
    auto* close = stepPreviewButton(QStringLiteral("✕  Close"), QStringLiteral("stepPreviewClose"), bottom);
    connect(close, &QPushButton::clicked, this, [this] { leave(); });
    row->addWidget(close);
    column->addLayout(row);
    return bottom;
}

QString StepPreviewScreen::readoutText() const { return readout_->text(); }
QString StepPreviewScreen::audioNoteText() const { return audioNote_->text(); }

void StepPreviewScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown many times, for example after being hidden; the loader and the engine
    // start belong to the first time alone.
    if (opened_)
        return;
    opened_ = true;
    // Leaving by a route other than this screen's own buttons also has to stop the engine and
    // delete the work folder. Without a navigator, that falls to leave() or the destructor.
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        connect(nav, &Navigator::pageLeft, this, [this](QWidget* page) {
            if (page == this)
                cleanup();
        });
    runReported(buildAndStart(), this, "[StepPreview]");
}

void StepPreviewScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePicture();
}

// 85 % of the width for a wide picture, all of it for a tall one, within the height.
void StepPreviewScreen::placePicture()
{
    // With 1000x500 free inside the 12 pixel margins, a 16:9 picture gets 850x478. A 9:16 picture
    // would be 1778 high at full width, so the height is cut to 500 and the width follows as 281.
    // A square counts as wide.
    const QRect free = pictureArea_->rect().adjusted(12, 12, -12, -12);
    // Resizes can arrive before the data is loaded, so 16:9 stands in until then, and also for a
    // ratio of zero or less, which would break the division below.
    const double aspect = data_ && data_->aspectRatio > 0 ? data_->aspectRatio : 16.0 / 9.0;
    double w = aspect >= 1 ? 0.85 * free.width() : free.width();
    double h = w / aspect;
    if (h > free.height()) {
        h = free.height();
        w = h * aspect;
    }
    const QSize size(int(std::lround(w)), int(std::lround(h)));
    const QRect box(QPoint(free.center().x() - size.width() / 2, free.center().y() - size.height() / 2), size);
    view_->setGeometry(box);
    framePane_->setGeometry(box);
}

// The texture while the engine shows one; else the fetched or kept picture.
void StepPreviewScreen::showFrameOrTexture()
{
    // Tests whether an id is present, not its value, so id 0 is a texture too. While paused the
    // kept picture is shown even though textureId_ is still set.
    const bool texture = textureId_ && !paused_;
    view_->setVisible(texture);
    framePane_->setVisible(!texture);
    framePane_->update();
}

// The single place where phase_ changes, so that page, wait text and bottom bar stay in step with
// it. The picture is placed after the page switch, which also picks up the aspect ratio once data_
// is set.
void StepPreviewScreen::setPhase(Phase phase)
{
    phase_ = phase;
    waitText_->setText(phase == Phase::loading ? QStringLiteral("Loading preview...") : QStringLiteral("Preparing..."));
    body_->setCurrentIndex(phase == Phase::failed ? 1 : phase == Phase::started ? 2 : 0);
    bottom_->setVisible(phase == Phase::started);
    placePicture();
    showFrameOrTexture();
}

QCoro::Task<void> StepPreviewScreen::buildAndStart()
{
    qInfo().noquote() << "[StepPreview] screen opened — building params...";
    QElapsedTimer watch;
    watch.start();
    // The coroutine can outlive the screen. After each wait self is tested before any member,
    // because reading closed_ through a deleted screen would be invalid.
    QPointer<StepPreviewScreen> self(this);
    try {
        auto loading = loader_();
        std::optional<PreviewData> data = co_await loading;
        if (!self || closed_) {
            // cleanup() has already run while data_ was still empty, so it knew of no folder to
            // delete. The folder that arrives late is removed here, under the same ownership test.
            if (data && self && isOwnWorkDir(data->workDir, workRoot_.isEmpty() ? AppDirs::cache() : workRoot_))
                QDir(data->workDir).removeRecursively(); // nobody else will delete it
            co_return;
        }
        qInfo().noquote() << QStringLiteral("[StepPreview] params built in %1 ms").arg(watch.elapsed());
        // An empty result is a failure reported without an exception, so it needs its own way to
        // the failed page.
        if (!data) {
            setPhase(Phase::failed);
            co_return;
        }
        data_ = std::move(data);
        setPhase(Phase::loading);
        auto starting = startPreview();
        co_await starting;
        if (self && !closed_)
            qInfo().noquote() << QStringLiteral("[StepPreview] total start %1 ms").arg(watch.elapsed());
    } catch (const std::exception& e) {
        qWarning().noquote() << "[StepPreview] build failed:" << e.what();
        if (self && !closed_)
            setPhase(Phase::failed);
    }
}

// Takes the map by value so that the coroutine owns it across its waits. A failed settings read
// does not stop the preview: the keys written before the exception stay, the later ones are left
// as they came, and the map is returned.
QCoro::Task<Json> StepPreviewScreen::withGpuKeys(Json map)
{
    try {
        auto zeroCopying = SettingsService::getZeroCopyGpu();
        const bool zeroCopy = co_await zeroCopying;
        bool engineZeroCopy = false;
        // The engine and decoder settings are read only when zero copy is off. With it off, engine
        // "zerocopy" and decoder "software" give studioZeroCopy true, gfxGpuDecode false and
        // gfxZeroCopy false. With it on, all three are true whatever those two settings say.
        if (!zeroCopy) {
            auto reading = SettingsService::getVideoEngine();
            const QString engine = co_await reading;
            engineZeroCopy = engine == QLatin1String("zerocopy");
        }
        map["studioZeroCopy"] = zeroCopy || engineZeroCopy;
        bool gpuDecode = zeroCopy;
        if (!zeroCopy) {
            auto reading = SettingsService::getVideoDecoder();
            const QString decoder = co_await reading;
            // Any value other than "software" turns GPU decoding on, an empty or unknown one
            // included.
            gpuDecode = decoder != QLatin1String("software");
        }
        map["gfxGpuDecode"] = gpuDecode;
        map["gfxZeroCopy"] = zeroCopy;
        auto presenting = SettingsService::getGpuPreview();
        const bool present = co_await presenting;
        map["gpuPreviewPresent"] = present;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[StepPreview] settings not read:" << e.what();
    }
    co_return map;
}

QCoro::Task<void> StepPreviewScreen::startPreview()
{
    QPointer<StepPreviewScreen> self(this);
    try {
        const int tracks = data_->audioTracks.is_array() ? int(data_->audioTracks.size()) : 0;
        const Json info = {{"duration", data_->durationSec}, {"aspectRatio", data_->aspectRatio}, {"audioTracks", tracks}};
        SmartLogger::info(QStringLiteral("Preview"), QStringLiteral("Starting"), &info);
        // The note appears from two tracks up; for none or one it is cleared.
        audioNote_->setText(tracks >= 2 ? QStringLiteral("%1 audio tracks").arg(tracks) : QString());
        auto keying = withGpuKeys(data_->params);
        Json keyed = co_await keying;
        if (!self || closed_)
            co_return;
        data_->params = std::move(keyed);
        // Keeps the unshifted sound list. Each resume shifts from this list, so that offsets from
        // repeated pauses do not add up. Parameters without the key give an empty array.
        const auto sources = data_->params.find("audioSources");
        audioSources_ = sources != data_->params.end() ? *sources : Json::array();
        QElapsedTimer watch;
        watch.start();
        auto starting = startEngine(0);
        const bool ran = co_await starting;
        // False means the screen closed during the start, so neither the phase nor the ticker may
        // be touched.
        if (!self || !ran)
            co_return;
        qInfo().noquote() << QStringLiteral("[StepPreview] engine started in %1 ms (texture=%2)")
                                 .arg(watch.elapsed())
                                 .arg(textureId_ ? QString::number(*textureId_) : QStringLiteral("none"));
        // The phase must be set before the ticker starts, since tick() returns in any other phase
        // and the readout would stay empty until a later tick.
        setPhase(Phase::started);
        positionMs_ = 0;
        startPositionTicker();
    } catch (const std::exception& e) {
        const Json error = {{"error", e.what()}};
        SmartLogger::error(QStringLiteral("Preview"), QStringLiteral("Start failed"), &error);
        if (self && !closed_)
            setPhase(Phase::failed);
    }
}

// Starts the engine at `fromSec` with the sound shifted to match; false when the screen
// closed meanwhile.
QCoro::Task<bool> StepPreviewScreen::startEngine(double fromSec)
{
    QPointer<StepPreviewScreen> self(this);
    // Works on a copy, so previewStartSec and the shifted sound of one resume never reach
    // data_->params. A pause at 4000 ms gives 4.0 here; at 0 the map goes out unchanged.
    Json map = data_->params;
    if (fromSec > 0) {
        map["previewStartSec"] = fromSec;
        map["audioSources"] = PreviewSections::shiftedAudioSources(audioSources_, fromSec);
    }
    auto starting = engine_->startPreview(std::move(map));
    const std::optional<qint64> id = co_await starting;
    if (!self || closed_)
        co_return false;
    useTexture(id);
    co_return true;
}

// Chooses the picture source after each engine start. With a texture, polling stops; without one,
// polling starts. The time limit is armed only while no frame has ever been decoded, so a resume
// after a polled picture cannot fail through it.
void StepPreviewScreen::useTexture(std::optional<qint64> id)
{
    textureId_ = id;
    if (id) {
        frameTimer_->stop();
        view_->setTextureId(*id);
    } else {
        frameTimer_->start();
        if (framesDecoded_ == 0)
            firstFrameLimit_->start(stepPreviewFirstFrameLimit() > 0 ? stepPreviewFirstFrameLimit() : kFirstFrameLimitMs);
    }
    // During a resume paused_ is still true at this point, so the kept picture stays up until
    // resume() clears the flag and calls this again.
    showFrameOrTexture();
}

QCoro::Task<void> StepPreviewScreen::pollFrame()
{
    if (closed_ || phase_ != Phase::started || paused_ || decoding_ || asking_)
        co_return;
    QPointer<StepPreviewScreen> self(this);
    asking_ = true;
    auto asking = engine_->getPreviewFrame();
    const std::optional<QByteArray> bytes = co_await asking;
    if (!self)
        co_return;
    // Cleared before the early returns below, so an empty or unreadable reply costs one frame and
    // the next timer tick asks again.
    asking_ = false;
    if (closed_ || !bytes)
        co_return;
    const std::optional<RawFrame> frame = RawFrame::read(*bytes);
    if (!frame)
        co_return;
    decoding_ = true;
    QImage owned = frame->image();
    decoding_ = false;
    // The state may have changed during the wait. A reply that arrives after a pause must not
    // replace the picture kept by togglePause().
    if (closed_ || phase_ != Phase::started || paused_)
        co_return;
    lastFrame_ = std::move(owned);
    ++framesDecoded_;
    framePane_->update();
}

void StepPreviewScreen::startPositionTicker()
{
    posTimer_->stop();
    // Sets the start so that the elapsed time equals the current position: at clock 100000 with
    // position 4000 the start is 96000, and 100 ms later tick() gives 4100. Time spent paused or
    // restarting is therefore not counted.
    clockStartMs_ = stepPreviewNow() - positionMs_;
    tick();
    posTimer_->start();
}

void StepPreviewScreen::tick()
{
    if (closed_ || phase_ != Phase::started || paused_ || !data_)
        return;
    const int length = int(std::lround(data_->durationSec * 1000));
    // Clamped at both ends: for a 12.5 s preview the position stops at 12500, and a clock set back
    // gives 0 rather than a negative time. A negative duration counts as 0.
    positionMs_ = int(std::clamp<qint64>(stepPreviewNow() - clockStartMs_, 0, std::max(0, length)));
    readout_->setText(formatTime(positionMs_, data_->durationSec));
}

void StepPreviewScreen::togglePause()
{
    // While resume() waits for the engine, paused_ is still true, and without the restarting_ test
    // a second click would start the engine twice.
    if (closed_ || phase_ != Phase::started || restarting_)
        return;
    if (!paused_) {
        // Brings the position up to date before paused_ is set, as tick() does nothing afterwards.
        // resume() starts from this value.
        tick();
        paused_ = true;
        posTimer_->stop();
        frameTimer_->stop();
        firstFrameLimit_->stop();
        // The picture stays as it was when the engine stops.
        if (textureId_ && !view_->lastFrame().isNull())
            lastFrame_ = view_->lastFrame().copy();
        pause_->setText(QStringLiteral("▶"));
        showFrameOrTexture();
        runReported(engine_->stopPreview(), nullptr, "[StepPreview]");
        return;
    }
    runReported(resume(), this, "[StepPreview]");
}

QCoro::Task<void> StepPreviewScreen::resume()
{
    QPointer<StepPreviewScreen> self(this);
    restarting_ = true;
    // The position does not move while paused, so 4250 ms restarts the engine at 4.25 s.
    const double fromSec = positionMs_ / 1000.0;
    auto starting = startEngine(fromSec);
    const bool ran = co_await starting;
    if (!self)
        co_return;
    restarting_ = false;
    if (!ran)
        co_return;
    // Must come before the two calls below: showFrameOrTexture() would keep the still picture, and
    // tick() would return without updating the readout.
    paused_ = false;
    pause_->setText(QStringLiteral("❚❚"));
    showFrameOrTexture();
    startPositionTicker();
}

QString StepPreviewScreen::formatTime(int positionMs, double durationSec)
{
    // The length is at least 1 ms, so a zero duration reads "0:00 / 0:00". Position 65000 with
    // 90.5 s gives "1:05 / 1:30": parts of a second are cut off, not rounded.
    const qint64 length = std::clamp<qint64>(std::llround(durationSec * 1000), 1, 999999999);
    const auto clock = [](qint64 ms) {
        const qint64 s = ms / 1000;
        // Minutes are not split into hours, so 3661 seconds reads "61:01".
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    return clock(std::clamp<qint64>(positionMs, 0, length)) + QStringLiteral(" / ") + clock(length);
}

// Guards the recursive deletions. The folder must exist, not be a symbolic link, carry the work
// folder prefix and lie directly in the root; a deeper descendant is refused.
bool StepPreviewScreen::isOwnWorkDir(const QString& dir, const QString& root)
{
    if (dir.isEmpty() || root.isEmpty())
        return false;
    const QFileInfo info(dir);
    if (info.isSymLink() || !info.isDir() || !info.fileName().startsWith(PreviewParamsBuilder::workDirPrefix()))
        return false;
    // Both sides are resolved to canonical paths, so links or ".." in either spelling do not
    // affect the comparison. A root that does not exist resolves to an empty string and is refused
    // below.
    const QString parent = QFileInfo(info.canonicalFilePath()).canonicalPath();
    const QString ownRoot = QFileInfo(root).canonicalFilePath();
    return !ownRoot.isEmpty() && parent == ownRoot;
}

// Ends the preview once, whichever of leave(), pageLeft or the destructor comes first. closed_ is
// set before anything else, so waiting coroutines and timer callbacks see the end and leave the
// screen alone.
void StepPreviewScreen::cleanup()
{
    if (closed_)
        return;
    closed_ = true;
    const Json stopped = {{"posMs", positionMs_}};
    SmartLogger::info(QStringLiteral("Preview"), QStringLiteral("Stopped"), &stopped);
    // Passes null instead of this, because the call can come from the destructor and the stop has
    // to be requested even as the screen goes away.
    runReported(engine_->stopPreview(), nullptr, "[StepPreview]");
    posTimer_->stop();
    frameTimer_->stop();
    firstFrameLimit_->stop();
    lastFrame_ = QImage();
    if (data_ && !data_->workDir.isEmpty()) {
        const QString root = workRoot_.isEmpty() ? AppDirs::cache() : workRoot_;
        // A folder that fails the test is left on disk and logged, since deleting the wrong
        // directory would be worse than leaving one behind.
        if (isOwnWorkDir(data_->workDir, root))
            QDir(data_->workDir).removeRecursively();
        else
            qWarning().noquote() << "[StepPreview] work folder kept (not a preview folder of its own):" << data_->workDir;
    }
}

void StepPreviewScreen::leave()
{
    // Cleans up before removal, so the engine is stopped even when no navigator is found. A
    // pageLeft signal caused by the removal then finds closed_ set and does nothing more.
    cleanup();
    if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
        nav->remove(this);
}
