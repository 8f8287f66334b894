/*
 * Plays one video by passing each call on to a VideoController, whose frames are fed into a video
 * widget. The constructor links frames and signals first and opens the file last, so a failure
 * while opening still reaches listeners.
 */
#include "app/widgets/local_playback.h"

#include <QVideoWidget>

#include "app/services/video_controller.h"
#include "app/widgets/video_widget_feed.h"

LocalPlayback::LocalPlayback(const QString& path, QObject* parent)
    : PopupPlayback(parent)
    , player_(videoControllerForPath(path))
{
    view_ = new QVideoWidget;
    // The controller's own sink passes its frames on: the widget's own sink would rebuild
    // the pipeline's video sink in the middle of starting to play.
    feedVideoWidget(*player_->mediaPlayer(), *view_);
    player_->setLooping(true);
    connect(player_.get(), &VideoController::stateChanged, this, &PopupPlayback::changed);
    connect(player_.get(), &VideoController::failed, this, &PopupPlayback::failed);
    player_->open();
}

LocalPlayback::~LocalPlayback()
{
    // Released first, while the view it feeds still exists.
    player_->release();
    // A view placed in a window belongs to its parent; only one that was never placed is deleted
    // here. The pointer is null if the parent is already gone.
    if (view_ && !view_->parent())
        delete view_.data();
}

QWidget* LocalPlayback::view() { return view_; }
void LocalPlayback::start() { player_->play(); }
void LocalPlayback::play() { player_->play(); }
void LocalPlayback::pause() { player_->pause(); }
bool LocalPlayback::isPlaying() const { return player_->isPlaying(); }
qint64 LocalPlayback::positionMs() const { return player_->positionMs(); }
qint64 LocalPlayback::durationMs() const { return player_->durationMs(); }
void LocalPlayback::seek(qint64 ms) { player_->seekTo(ms); }

double LocalPlayback::aspectRatio() const
{
    return player_->aspectRatio();
}
