/*
 * Owns one VideoController at a time: start() creates and opens it, release() lets it go, and the
 * destructor releases too.
 */
#include "app/screens/live_studio/frames/frame_loop_player.h"

#include <qcoro/qcorotask.h>

#include "app/services/video_controller.h"

FrameLoopPlayer::FrameLoopPlayer(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

FrameLoopPlayer::~FrameLoopPlayer() { release(); }

QCoro::Task<bool> FrameLoopPlayer::start()
{
    // A repeated start() opens nothing new and only answers whether the present controller is
    // ready.
    if (controller_)
        co_return controller_->isReady();
    QPointer<FrameLoopPlayer> self(this);
    auto* controller = new VideoController(path_, this);
    controller_ = controller;
    auto opening = controller->initialize();
    const bool opened = co_await std::move(opening);
    // The player may be destroyed or released during the wait, so self is tested before any member
    // is read.
    if (!self || !controller_ || !opened)
        co_return false;
    controller->setLooping(true);
    controller->play();
    emit changed();
    co_return true;
}

void FrameLoopPlayer::release()
{
    VideoController* controller = controller_;
    // Cleared first, so a second call finds nothing to release.
    controller_ = nullptr;
    if (!controller)
        return;
    controller->release();
    controller->deleteLater();
}
