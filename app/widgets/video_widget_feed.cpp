#include "app/widgets/video_widget_feed.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

#include "app/services/tagged_frame_converter.h"
#include "app/utils/logged_task.h"

namespace {

// The frames on their way to one widget: converted with the colour tags of the file the
// player plays. Until a local file's tags are read only its newest frame is kept, so no
// picture is ever shown in the wrong colours; a network source has no tags to read.
class TaggedFeed : public QObject {
public:
    TaggedFeed(QMediaPlayer& player, QVideoWidget& view)
        : QObject(&view)
        , shown_(view.videoSink())
    {
        connect(&player, &QMediaPlayer::sourceChanged, this, &TaggedFeed::readTags);
        readTags(player.source());
    }

    void take(const QVideoFrame& frame)
    {
        if (!tags_) {
            waiting_ = frame;
            return;
        }
        show(frame);
    }

private:
    void readTags(const QUrl& source)
    {
        const quint64 asked = ++generation_;
        waiting_ = QVideoFrame();
        if (!source.isLocalFile()) {
            tags_ = TaggedFrameConverter::Tags{};
            return;
        }
        tags_.reset();
        runLogged(read(QPointer<TaggedFeed>(this), source.toLocalFile(), asked), "VideoWidgetFeed");
    }

    static QCoro::Task<void> read(QPointer<TaggedFeed> self, QString path, quint64 asked)
    {
        auto reading = TaggedFrameConverter::tagsOfFile(path);
        const TaggedFrameConverter::Tags tags = co_await reading;
        if (!self || self->generation_ != asked)
            co_return;
        // A file ffprobe cannot read keeps what the player says of its frames.
        self->tags_ = tags;
        if (self->waiting_.isValid())
            self->show(std::exchange(self->waiting_, QVideoFrame()));
    }

    void show(const QVideoFrame& frame)
    {
        if (shown_)
            shown_->setVideoFrame(frame.isValid() ? converter_.convert(frame, *tags_) : frame);
    }

    QPointer<QVideoSink> shown_;
    std::optional<TaggedFrameConverter::Tags> tags_;
    QVideoFrame waiting_;
    TaggedFrameConverter converter_;
    quint64 generation_ = 0;
};

} // namespace

void feedVideoWidget(QMediaPlayer& player, QVideoWidget& view)
{
    QVideoSink* own = player.videoSink();
    if (!own || own == view.videoSink()) {
        own = new QVideoSink(&player);
        player.setVideoSink(own);
    }
    auto* feed = new TaggedFeed(player, view);
    QObject::connect(own, &QVideoSink::videoFrameChanged, feed, &TaggedFeed::take);
}
