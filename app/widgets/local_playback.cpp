#include "app/widgets/local_playback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoSink>
#include <QVideoWidget>

#include "app/services/video_controller.h"

LocalPlayback::LocalPlayback(const QString& path, QObject* parent)
    : PopupPlayback(parent)
    , player_(videoControllerForPath(path))
{
    view_ = new QVideoWidget;
    player_->setVideoOutput(view_.data());
    // Sound only where there is a device: the picture plays either way.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        audio_ = new QAudioOutput(this);
        player_->setAudioOutput(audio_);
    }
    player_->setLoops(QMediaPlayer::Infinite);
    connect(player_.get(), &QMediaPlayer::positionChanged, this, &PopupPlayback::changed);
    connect(player_.get(), &QMediaPlayer::durationChanged, this, &PopupPlayback::changed);
    connect(player_.get(), &QMediaPlayer::playbackStateChanged, this, &PopupPlayback::changed);
    connect(player_.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { Q_EMIT failed(text); });
}

LocalPlayback::~LocalPlayback()
{
    player_->stop();
    if (view_ && !view_->parent())
        delete view_.data();
}

QWidget* LocalPlayback::view() { return view_; }
void LocalPlayback::start() { player_->play(); }
void LocalPlayback::play() { player_->play(); }
void LocalPlayback::pause() { player_->pause(); }
bool LocalPlayback::isPlaying() const { return player_->playbackState() == QMediaPlayer::PlayingState; }
qint64 LocalPlayback::positionMs() const { return player_->position(); }
qint64 LocalPlayback::durationMs() const { return player_->duration(); }
void LocalPlayback::seek(qint64 ms) { player_->setPosition(ms); }

double LocalPlayback::aspectRatio() const
{
    const QSize size = view_ && view_->videoSink() ? view_->videoSink()->videoSize() : QSize();
    return size.height() > 0 ? double(size.width()) / size.height() : 0.0;
}
