#pragma once
// The saved frame's player of the frames list: the frame's file plays in a loop from the
// moment it has loaded until the player goes.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

class VideoController;

class FrameLoopPlayer : public QObject {
    Q_OBJECT
public:
    explicit FrameLoopPlayer(QString path, QObject* parent = nullptr);
    ~FrameLoopPlayer() override;

    VideoController* controller() const { return controller_; }
    // Opens the file and, once it has loaded, plays it looping; false when it cannot play.
    QCoro::Task<bool> start();
    void release();

signals:
    void changed();

private:
    QString path_;
    QPointer<VideoController> controller_;
};
