/*
 * Plays one local media file through QMediaPlayer and turns the player's signals into a smaller
 * set of its own. The constructor wires the player, open() starts the load once, and
 * onMediaStatus() or fail() ends it through settleLoad(), which wakes a waiting initialize().
 * Frames pass from the sink into lastFrame_, and currentFrame() converts the newest one with
 * colour tags that a coroutine reads from the file. A seek the player cannot take yet stays in
 * pendingSeekMs_ and is reported as the position meanwhile. release() deletes the player, so code
 * that uses it must first check released_ or player_.
 */
#include "app/services/video_controller.h"

#include "app/utils/process_environment.h"

#include "app/services/gst_decoder_choice.h"
#include "app/services/tagged_frame_converter.h"
#include "app/utils/logged_task.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTransform>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {

void chooseVideoControllerBackend()
{
    // Where no start-up prepared the environment (a player on its own).
    ProcessEnvironment::prepare();
    preferFfmpegVpxDecoders();
}

} // namespace

// The file's colour tags once read, and the converter that follows them.
struct VideoController::Colours {
    // Empty until the file has been read. "Not read yet" must stay distinct from any tags found,
    // because currentFrame() gives no picture before then.
    std::optional<TaggedFrameConverter::Tags> tags;
    TaggedFrameConverter converter;
};

VideoController::VideoController(const QString& path, QObject* parent)
    : QObject(parent)
    , path_(path)
    , colours_(std::make_unique<Colours>())
{
    // Must come before the player is made, since the environment has to be ready when the
    // multimedia back end loads.
    chooseVideoControllerBackend();
    // The player has no parent, so release() can delete it at a chosen moment; the sink and the
    // audio output are children of this object.
    player_ = std::make_unique<QMediaPlayer>();
    sink_ = new QVideoSink(this);
    player_->setVideoOutput(sink_);
    // Sound only where there is a device: the picture and the clock run either way.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        audio_ = new QAudioOutput(this);
        player_->setAudioOutput(audio_);
    }
    wireSignals();
}

void VideoController::keepSoundClockWithoutDevice()
{
    // Does nothing when an output already exists or the player is gone.
    if (audio_ || !player_)
        return;
    audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);
}

void VideoController::dropSound()
{
    if (!player_)
        return;
    // The player lets go of the output before it is deleted.
    player_->setAudioOutput(nullptr);
    delete audio_;
    audio_ = nullptr;
}

VideoController::~VideoController()
{
    release();
}

std::unique_ptr<VideoController> videoControllerForPath(const QString& path)
{
    return std::make_unique<VideoController>(path);
}

void VideoController::wireSignals()
{
    QMediaPlayer* p = player_.get();
    connect(p, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) { onMediaStatus(s); });
    connect(p, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        if (error != QMediaPlayer::NoError)
            fail(text.isEmpty() ? QStringLiteral("The file cannot be played.") : text);
    });
    connect(p, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (pendingSeekMs_)
            return; // the old position until the kept seek lands
        Q_EMIT positionChanged(ms);
        Q_EMIT stateChanged();
    });
    connect(p, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        Q_EMIT durationChanged(ms);
        Q_EMIT stateChanged();
    });
    connect(p, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
        Q_EMIT playingChanged(s == QMediaPlayer::PlayingState);
        Q_EMIT stateChanged();
    });
    connect(sink_, &QVideoSink::videoFrameChanged, this, &VideoController::onVideoFrame);
}

void VideoController::open()
{
    if (opened_ || released_)
        return;
    opened_ = true;
    // The tags are read alongside the load, so the first frame may arrive before them.
    readColourTags();
    player_->setSource(QUrl::fromLocalFile(path_));
}

void VideoController::readColourTags()
{
    // The pointer and the path are passed as parameters because the coroutine outlives the lambda.
    // The QPointer shows whether the controller still exists once the tags are there.
    runLogged(
        [](QPointer<VideoController> self, QString path) -> QCoro::Task<void> {
            auto reading = TaggedFrameConverter::tagsOfFile(path);
            const TaggedFrameConverter::Tags tags = co_await reading;
            if (!self || self->released_)
                co_return;
            self->colours_->tags = tags;
            // A frame that came before the tags could not be converted, so it is announced again
            // now that it can.
            if (self->lastFrame_)
                Q_EMIT self->frameChanged();
        }(QPointer<VideoController>(this), path_),
        "VideoController");
}

QCoro::Task<bool> VideoController::initialize()
{
    open();
    QPointer<VideoController> self(this);
    // The signal is sent once, so waiting for it after the load has settled would never end.
    if (!settled_) {
        // One awaiter on a signal sent once: a signal sent in bursts could resume it twice.
        auto settled = qCoro(this, &VideoController::loadSettled);
        co_await settled;
    }
    // The pointer is tested first, because the members cannot be read if the controller was
    // destroyed during the wait.
    co_return self && ready_ && !released_;
}

void VideoController::onMediaStatus(int status)
{
    switch (QMediaPlayer::MediaStatus(status)) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
    case QMediaPlayer::BufferingMedia:
        // Whichever of loaded and buffered comes first makes the controller ready, and only once.
        // Buffering shares the case just for the stateChanged() below.
        if (!ready_ && status != QMediaPlayer::BufferingMedia) {
            ready_ = true;
            // A stopped player would lose the position again on play(), so the seek stays pending
            // and play() or pause() applies it.
            if (player_->playbackState() != QMediaPlayer::StoppedState)
                applyPendingSeek();
            Q_EMIT ready();
            settleLoad();
        }
        break;
    case QMediaPlayer::EndOfMedia:
        // Remembered so that the next play() starts from the beginning.
        completed_ = true;
        Q_EMIT completed();
        break;
    case QMediaPlayer::InvalidMedia:
        fail(player_->errorString().isEmpty() ? QStringLiteral("The file cannot be played.") : player_->errorString());
        // fail() sends stateChanged() itself.
        return;
    default:
        break;
    }
    Q_EMIT stateChanged();
}

void VideoController::applyPendingSeek()
{
    if (!pendingSeekMs_)
        return;
    const qint64 ms = *pendingSeekMs_;
    // Cleared before the position is set; otherwise the positionChanged handler would still
    // swallow the player's reports.
    pendingSeekMs_.reset();
    player_->setPosition(ms);
    Q_EMIT positionChanged(ms);
}

void VideoController::onVideoFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    lastFrame_ = std::make_unique<QVideoFrame>(frame);
    Q_EMIT frameChanged();
}

void VideoController::fail(const QString& text)
{
    // The first error wins, since the player can report one failure both as an error and as
    // invalid media. Callers must pass a text that is not empty, because hasError() tests the
    // text.
    if (released_ || !error_.isEmpty())
        return;
    error_ = text;
    Q_EMIT failed(text);
    Q_EMIT stateChanged();
    settleLoad();
}

void VideoController::settleLoad()
{
    if (settled_)
        return;
    settled_ = true;
    Q_EMIT loadSettled();
}

void VideoController::play()
{
    if (released_ || hasError())
        return;
    open();
    // Only a play after the end rewinds. A seek made after the end has already cleared the flag,
    // so its position is kept.
    if (completed_) {
        completed_ = false;
        player_->setPosition(0);
    }
    player_->play();
    // Comes after play() because a start from the stopped state begins at 0. If the media is not
    // ready yet, onMediaStatus() applies the seek later.
    if (ready_)
        applyPendingSeek();
}

void VideoController::pause()
{
    if (released_)
        return;
    player_->pause();
    if (ready_)
        applyPendingSeek();
}

void VideoController::stop()
{
    if (released_)
        return;
    // Pauses instead of stopping the player, so that once the media is ready the seek to 0 takes
    // effect at once.
    player_->pause();
    seekTo(0);
}

void VideoController::seekTo(qint64 ms)
{
    if (released_)
        return;
    ms = std::max<qint64>(0, ms);
    // With a length of 10000 ms, 12000 becomes 10000 and -500 becomes 0. While the length is
    // unknown it reads as 0 and sets no upper limit.
    if (durationMs() > 0)
        ms = std::min(ms, durationMs());
    completed_ = false;
    // Before loading, and while stopped (play() from a stop starts at 0), the seek is
    // kept and applied once the player runs.
    if (!ready_ || player_->playbackState() == QMediaPlayer::StoppedState) {
        pendingSeekMs_ = ms;
        // Announced at once, so that a position display follows although the player has not moved.
        Q_EMIT positionChanged(ms);
        return;
    }
    player_->setPosition(ms);
}

void VideoController::setLooping(bool looping)
{
    if (!released_)
        player_->setLoops(looping ? QMediaPlayer::Infinite : 1);
}

void VideoController::setVolume(double volume)
{
    volume_ = std::clamp(volume, 0.0, 1.0);
    // Needs no check of released_: the output belongs to this object and stays after release().
    if (audio_)
        audio_->setVolume(float(volume_));
}

bool VideoController::isPlaying() const
{
    return !released_ && player_->playbackState() == QMediaPlayer::PlayingState;
}

bool VideoController::isBuffering() const
{
    if (released_ || player_->playbackState() != QMediaPlayer::PlayingState)
        return false;
    const auto s = player_->mediaStatus();
    return s == QMediaPlayer::LoadingMedia || s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::StalledMedia;
}

qint64 VideoController::positionMs() const
{
    // A pending seek answers first, so callers see the place they asked for and not the old one.
    if (pendingSeekMs_)
        return *pendingSeekMs_;
    return released_ ? 0 : player_->position();
}

qint64 VideoController::durationMs() const
{
    return released_ ? 0 : std::max<qint64>(0, player_->duration());
}

QSize VideoController::videoSize() const
{
    if (released_)
        return {};
    QSize size = lastFrame_ ? lastFrame_->size() : sink_->videoSize();
    // A frame of 1920×1080 with a rotation of 90 or 270 degrees is shown as 1080×1920; 180 degrees
    // leaves the size as it is.
    if (lastFrame_ && (lastFrame_->rotationAngle() == QVideoFrame::Rotation90
                       || lastFrame_->rotationAngle() == QVideoFrame::Rotation270))
        size.transpose();
    return size;
}

double VideoController::aspectRatio() const
{
    const QSize size = videoSize();
    // An unknown height gives 0 instead of a division by zero.
    return size.height() > 0 ? double(size.width()) / size.height() : 0.0;
}

QImage VideoController::currentFrame() const
{
    if (!lastFrame_ || !colours_->tags)
        return {};
    // The toolkit's own conversion takes BT.709 frames for BT.601 and full range for
    // studio range: frames so tagged are turned to RGB first (TaggedFrameConverter).
    QImage image = colours_->converter.convert(*lastFrame_, *colours_->tags).toImage();
    if (image.isNull())
        return image;
    const int angle = int(lastFrame_->rotationAngle());
    // The turn comes before the flip. In the other order a picture rotated by 90 or 270 degrees
    // would end up turned by a further 180.
    if (angle != 0)
        image = image.transformed(QTransform().rotate(angle));
    if (lastFrame_->mirrored())
        image = image.mirrored(true, false);
    return image;
}

void VideoController::setVideoOutput(QObject* output)
{
    if (released_)
        return;
    externalOutput_ = output;
    // The old frame goes too, since frames sent elsewhere no longer refresh it. A null output
    // brings back the controller's own sink.
    lastFrame_.reset();
    player_->setVideoOutput(output ? output : static_cast<QObject*>(sink_));
}

void VideoController::release()
{
    if (released_)
        return;
    // Set before the signals below, so a slot that calls back into play() or seekTo() returns at
    // once.
    released_ = true;
    pendingSeekMs_.reset();
    lastFrame_.reset();
    Q_EMIT stateChanged();
    settleLoad(); // lets a waiting initialize() end
    // The player's signals are cut before stop(), so its last state changes are not passed on.
    disconnect(player_.get(), nullptr, this, nullptr);
    disconnect(sink_, nullptr, this, nullptr);
    player_->stop();
    // The cast picks the QObject overload; a bare nullptr would fit several.
    player_->setVideoOutput(static_cast<QObject*>(nullptr));
    player_->setAudioOutput(nullptr);
    player_.reset();
}
