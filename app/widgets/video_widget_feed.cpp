#include "app/widgets/video_widget_feed.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

void feedVideoWidget(QMediaPlayer& player, QVideoWidget& view)
{
    QVideoSink* own = player.videoSink();
    if (!own || own == view.videoSink()) {
        own = new QVideoSink(&player);
        player.setVideoSink(own);
    }
    QObject::connect(own, &QVideoSink::videoFrameChanged, &view,
                     [shown = QPointer<QVideoSink>(view.videoSink())](const QVideoFrame& frame) {
                         if (shown)
                             shown->setVideoFrame(frame);
                     });
}
