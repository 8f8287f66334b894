/*
 * Drives FrameForgeService from the editor model through a chain of coroutines. A start runs
 * through runStartLoop, which stops the engine, sends the job map, pushes the live map and waits
 * in confirmLive; when no texture comes back, a timer feeds pollFrame instead. The flags
 * disposed_, starting_ and restartPending_ and the model's previewReady tie these paths together.
 * They are read again after waits, because they may have changed meanwhile, and a QPointer to the
 * bridge tells whether it still exists. Live pushes are dropped until previewReady is set.
 */
#include "app/screens/studio_editor/studio_preview_bridge.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/screens/studio_editor/studio_editor_model.h"
#include "app/screens/studio_editor/studio_playback_audio.h"
#include "app/screens/studio_editor/studio_preview_maps.h"
#include "app/utils/app_dirs.h"
#include "app/utils/raw_frame.h"
#include "app/services/frame_forge_service.h"

namespace {

// The timer lives in the coroutine frame, so it survives the suspension and goes away once its
// single timeout has resumed the wait.
QCoro::Task<void> previewBridgeTimerWait(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

} // namespace

StudioPreviewBridge::StudioPreviewBridge(StudioEditorModel& model, QObject* parent)
    : QObject(parent)
    , m_(model)
    , sleep_(previewBridgeTimerWait)
{
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        auto t = pollFrame();
        Q_UNUSED(t);
    });
    keepAlive_.setInterval(250);
    connect(&keepAlive_, &QTimer::timeout, this, [this] {
        // Four pushes a second at most, and none during playback, when the tick does nothing.
        if (!disposed_ && m_.previewReady && !m_.playing)
            pushLive();
    });
}

StudioPreviewBridge::~StudioPreviewBridge()
{
    dispose();
}

QSize StudioPreviewBridge::canvas() const
{
    // A canvas that was not set, or has a side of zero or less, falls back to the model's output
    // size.
    return canvas_.isValid() && !canvas_.isEmpty() ? canvas_ : QSize(m_.canvasW, m_.canvasH);
}

void StudioPreviewBridge::setLoading(bool on)
{
    if (loading_ == on)
        return;
    loading_ = on;
    emit changed();
}

void StudioPreviewBridge::requestStart()
{
    // The pointer is passed as a parameter and not captured: parameters are copied into the
    // coroutine frame, while captures would die with this temporary lambda at the first
    // suspension.
    [](QPointer<StudioPreviewBridge> self) -> QCoro::Task<void> {
        try {
            if (self) {
                auto run = self->startPreview();
                co_await run;
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "[studio preview] start failed:" << e.what();
        }
    }(this);
}

QCoro::Task<void> StudioPreviewBridge::startPreview()
{
    if (disposed_ || !m_.hasAnyLayer())
        co_return;
    // A call that arrives during a start returns at once and does not wait for the extra pass.
    // Three such calls in one pass set the same flag and so cost one more pass, not three.
    if (starting_) {
        restartPending_ = true;
        co_return;
    }
    starting_ = true;
    try {
        auto loop = runStartLoop();
        co_await loop;
    } catch (...) {
        // Without this reset a failed start would block later ones, which would just set
        // restartPending_ and return.
        starting_ = false;
        throw;
    }
}

QCoro::Task<void> StudioPreviewBridge::runStartLoop()
{
    QPointer<StudioPreviewBridge> self(this);
    // The grey background has to exist before the job map is built, since studioMap reads
    // voidBgPath from the model.
    if (m_.frameStudio) {
        auto voidBg = ensureVoidBg();
        co_await voidBg;
        if (!self)
            co_return;
    }
    for (;;) {
        // Cleared at the top of each pass, so a request made during any wait below is still seen
        // at the end of the pass.
        restartPending_ = false;
        if (disposed_ || !m_.hasAnyLayer())
            break;
        setLoading(true);
        auto stop = FrameForgeService::stopPreview();
        co_await stop;
        if (!self)
            co_return;
        pollTimer_.stop();
        if (disposed_ || !m_.hasAnyLayer())
            break;
        const Json job = StudioPreviewMaps::jobMap(m_, canvas(), StudioPlaybackAudio::sources(m_.data, m_.playStartSec));
        auto start = FrameForgeService::startPreview(job);
        const std::optional<qint64> texture = co_await start;
        if (!self)
            co_return;
        if (disposed_) {
            starting_ = false;
            co_return;
        }
        textureId_ = texture;
        m_.previewReady = true;
        emit changed();
        if (m_.hasAnyLayer())
            pushLive();
        // No texture means that pictures have to be fetched one by one; with a texture the poll
        // timer stays stopped.
        if (!textureId_)
            startFramePoller();
        auto confirm = confirmLive();
        co_await confirm;
        if (!self)
            co_return;
        // The next pass builds its job map from the model as it is then, so the changes behind the
        // request are included.
        if (restartPending_ && !disposed_ && m_.hasAnyLayer())
            continue;
        if (m_.data.fgIsImage && !m_.data.fgPath.isEmpty() && !disposed_)
            startImageKeepAlive();
        break;
    }
    starting_ = false;
}

QCoro::Task<void> StudioPreviewBridge::confirmLive()
{
    QPointer<StudioPreviewBridge> self(this);
    // With the default wait this gives 160 × 75 ms, 12 seconds of pauses plus the time of the
    // queries, before the loading state is dropped without a confirmation.
    for (int i = 0; i < kConfirmAttempts; ++i) {
        // Leaving for a pending restart keeps loading on, so the indicator does not flicker off
        // between two passes.
        if (disposed_ || !m_.previewReady || restartPending_)
            co_return;
        auto ask = FrameForgeService::getPreviewTime();
        const double t = co_await ask;
        if (!self)
            co_return;
        if (disposed_ || restartPending_)
            co_return;
        // A time of zero or more counts as running. The live map is sent again here because the
        // model may have moved on since the push made right after the start.
        if (t >= 0) {
            pushLive();
            setLoading(false);
            co_return;
        }
        auto wait = sleep_(kConfirmWaitMs);
        co_await wait;
        if (!self)
            co_return;
    }
    setLoading(false);
}

void StudioPreviewBridge::pushLive()
{
    if (disposed_ || !m_.hasAnyLayer() || !m_.previewReady)
        return;
    // The map is built from the model before the coroutine starts and is moved into it, so the
    // send needs neither the bridge nor the model afterwards.
    [](Json live) -> QCoro::Task<void> {
        auto send = FrameForgeService::updateStudioPreview(std::move(live));
        co_await send;
    }(StudioPreviewMaps::liveMap(m_, textureId_.has_value()));
}

QCoro::Task<void> StudioPreviewBridge::pushLiveNow()
{
    if (disposed_ || !m_.hasAnyLayer() || !m_.previewReady)
        co_return;
    auto send = FrameForgeService::updateStudioPreview(StudioPreviewMaps::liveMap(m_, textureId_.has_value()));
    co_await send;
}

void StudioPreviewBridge::startFramePoller()
{
    if (textureId_)
        return;
    // About 60 requests a second while playing and 20 while paused. The interval is chosen here
    // and stays until the poller is started again.
    pollTimer_.start(m_.playing ? 16 : 50);
}

QImage StudioPreviewBridge::decodePulled(const QByteArray& bytes)
{
    const std::optional<RawFrame> frame = RawFrame::read(bytes);
    return frame ? frame->image() : QImage();
}

QCoro::Task<void> StudioPreviewBridge::pollFrame()
{
    // Ticks are dropped while a fetch is out, so requests do not pile up: with a 16 ms timer and a
    // 40 ms fetch, the ticks at 16 and 32 ms do nothing.
    if (disposed_ || !m_.previewReady || frameInFlight_)
        co_return;
    QPointer<StudioPreviewBridge> self(this);
    frameInFlight_ = true;
    QElapsedTimer clock;
    clock.start();
    auto fetch = FrameForgeService::getPreviewFrame();
    const std::optional<QByteArray> bytes = co_await fetch;
    if (!self)
        co_return;
    frameInFlight_ = false;
    const qint64 fetchMs = clock.elapsed();
    if (disposed_ || !bytes)
        co_return;
    QImage picture = decodePulled(*bytes);
    if (picture.isNull())
        co_return;
    // Logs the first decoded picture and then every thirtieth, to keep the log readable.
    if (framePollCount_++ % 30 == 0)
        qInfo().noquote() << QStringLiteral("[studio poll] fetch=%1ms decode=%2ms %3x%4")
                                 .arg(fetchMs)
                                 .arg(clock.elapsed() - fetchMs)
                                 .arg(picture.width())
                                 .arg(picture.height());
    // Checked before the fetch too, but it may have been cleared during the wait; a late picture
    // is then discarded.
    if (!m_.previewReady)
        co_return;
    frame_ = std::move(picture);
    // Set directly and not through setLoading, so the picture and the flag reach listeners in a
    // single changed().
    loading_ = false;
    emit changed();
}

void StudioPreviewBridge::startImageKeepAlive()
{
    keepAlive_.start();
}

QCoro::Task<void> StudioPreviewBridge::ensureVoidBg()
{
    if (m_.voidBgPath)
        co_return;
    // A side of zero or less is replaced by 1280 or 720, so the image has a real size.
    const int w = m_.canvasW <= 0 ? 1280 : m_.canvasW;
    const int h = m_.canvasH < 1 ? 720 : m_.canvasH;
    const QString dir = AppDirs::cacheSync();
    if (dir.isEmpty())
        co_return;
    // A name of this run's own, created exclusively in the private temporary folder.
    const QString path = dir + QStringLiteral("/tarnwick_template_void_%1x%2_%3.png")
                                   .arg(w)
                                   .arg(h)
                                   .arg(QUuid::createUuid().toString(QUuid::Id128));
    QImage grey(w, h, QImage::Format_RGB32);
    grey.fill(QColor(110, 110, 110));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !grey.save(&file, "PNG")) {
        file.remove();
        co_return;
    }
    file.close();
    // Both paths are set only after a successful write. A failure leaves voidBgPath unset and the
    // next start tries again, while ownVoidBg_ marks the file that dispose() has to delete.
    ownVoidBg_ = path;
    m_.voidBgPath = path;
}

void StudioPreviewBridge::dispose()
{
    if (disposed_)
        return;
    // Set before anything else, so coroutines that resume later see it and leave. It also makes
    // the destructor's second call harmless.
    disposed_ = true;
    pollTimer_.stop();
    keepAlive_.stop();
    frame_ = QImage();
    // Captures nothing, so the stop request can finish after the bridge has been destroyed.
    []() -> QCoro::Task<void> {
        auto stop = FrameForgeService::stopPreview();
        co_await stop;
    }();
    if (!ownVoidBg_.isEmpty())
        QFile::remove(ownVoidBg_);
}
