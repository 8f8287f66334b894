#include "app/services/video_controller.h"

#include "app/services/gst_decoder_choice.h"

#include <QMediaPlayer>
#include <QString>
#include <QUrl>

std::unique_ptr<QMediaPlayer> videoControllerForPath(const QString& path)
{
    // The GStreamer backend is the one this platform ships; set before the first player.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "gstreamer");
    preferFfmpegVpxDecoders();
    auto player = std::make_unique<QMediaPlayer>();
    player->setSource(QUrl::fromLocalFile(path));
    return player;
}
