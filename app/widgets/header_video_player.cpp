/*
 * Plays a network video through a GStreamer playbin and passes its decoded pictures to a Qt view.
 * Frames go from an appsink on a streaming thread, by a queued call, to the view on its own
 * thread, while request headers are added when playbin sets up its source. A 40 ms timer drains
 * the pipeline's bus, which is where end of stream and errors are noticed. If no playbin can be
 * made the object still exists, so the code that uses the pipeline later checks it for null.
 */
#include "app/widgets/header_video_player.h"

#include <QDebug>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QTimer>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <mutex>

namespace {

// Each player calls this before it touches GStreamer; the inner check leaves an initialisation
// done elsewhere in the process alone.
void ensureGstreamer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
    });
}

// Runs on a streaming thread: copies the picture and hands it to the view.
GstFlowReturn onNewSample(GstAppSink* sink, gpointer viewPointer)
{
    // The pulled sample is a reference owned here, so the unref below has to run whether or not
    // the frame could be mapped.
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_ERROR;
    GstVideoInfo info;
    GstVideoFrame frame;
    QImage copy;
    // If the caps cannot be read or the buffer cannot be mapped, copy stays null and this picture
    // is skipped while the stream goes on.
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        && gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        // The inner QImage only wraps the mapped memory, so copy() must run before the unmap. The
        // stride is passed because rows may be padded beyond width * 4 bytes.
        copy = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_INFO_WIDTH(&info),
                      GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGBA8888)
                   .copy();
        gst_video_frame_unmap(&frame);
    }
    gst_sample_unref(sample);
    auto* view = static_cast<QPointer<FrameView>*>(viewPointer);
    if (!copy.isNull() && *view)
        QMetaObject::invokeMethod(view->data(), [v = *view, copy] {
            // Checked again on delivery, because the view may have been deleted while the call
            // waited in the queue.
            if (v)
                v->setFrame(copy);
        }, Qt::QueuedConnection);
    return GST_FLOW_OK;
}

GstElement* makeVideoSink(QPointer<FrameView>* view)
{
    GError* error = nullptr;
    // TRUE exposes the unlinked pad of videoconvert on the bin, which lets playbin link to it.
    // With drop=true a full queue discards its oldest frame, so a slow consumer loses pictures
    // instead of blocking the stream.
    GstElement* bin = gst_parse_bin_from_description(
        "videoconvert ! video/x-raw,format=RGBA ! appsink name=frames max-buffers=2 drop=true", TRUE, &error);
    if (!bin) {
        qWarning().noquote() << "[VideoPopup] no video sink:" << (error ? error->message : "");
        g_clear_error(&error);
        return nullptr;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "frames");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onNewSample;
    // The sink keeps the bare view pointer with no destroy callback, so the QPointer it points to
    // has to outlive the streaming threads.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, view, nullptr);
    gst_object_unref(sink);
    return bin;
}

} // namespace

HeaderVideoPlayer::HeaderVideoPlayer(const QString& url, const QMap<QString, QString>& headers, QObject* parent)
    : PopupPlayback(parent)
    , headers_(headers)
    , view_(new FrameView)
{
    ensureGstreamer();
    pipeline_ = gst_element_factory_make("playbin", nullptr);
    if (!pipeline_) {
        // Deferred to the event loop, so that whoever creates the player can connect to failed()
        // before it is emitted.
        QTimer::singleShot(0, this, [this] { Q_EMIT failed(QStringLiteral("no playbin")); });
        return;
    }
    g_object_set(pipeline_, "uri", url.toUtf8().constData(), nullptr);
    if (GstElement* sink = makeVideoSink(&view_))
        g_object_set(pipeline_, "video-sink", sink, nullptr);
    // Without an audio device a real audio sink could fail and stop the picture too; fakesink
    // discards the sound instead.
    if (QMediaDevices::audioOutputs().isEmpty())
        g_object_set(pipeline_, "audio-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
    g_signal_connect(pipeline_, "source-setup", G_CALLBACK(&HeaderVideoPlayer::onSourceSetup), this);
    busTimer_ = new QTimer(this);
    busTimer_->setInterval(40);
    connect(busTimer_, &QTimer::timeout, this, &HeaderVideoPlayer::pollBus);
    busTimer_->start();
}

HeaderVideoPlayer::~HeaderVideoPlayer()
{
    if (pipeline_) {
        // Stops the streaming threads before the view goes.
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    // The QPointer is null if a parent widget has already deleted the view, and deleting null does
    // nothing.
    delete view_.data();
}

void HeaderVideoPlayer::onSourceSetup(GstElement*, GstElement* source, void* self)
{
    auto* player = static_cast<HeaderVideoPlayer*>(self);
    // Only sources with this property can take headers; for others, such as a local file source,
    // the property lookup fails and nothing is set.
    if (player->headers_.isEmpty() || !g_object_class_find_property(G_OBJECT_GET_CLASS(source), "extra-headers"))
        return;
    GstStructure* extra = gst_structure_new_empty("extra-headers");
    for (auto it = player->headers_.cbegin(); it != player->headers_.cend(); ++it)
        gst_structure_set(extra, it.key().toUtf8().constData(), G_TYPE_STRING, it.value().toUtf8().constData(), nullptr);
    // Setting the property copies the structure, so the local one is still ours to free.
    g_object_set(source, "extra-headers", extra, nullptr);
    gst_structure_free(extra);
}

void HeaderVideoPlayer::start()
{
    play();
}

void HeaderVideoPlayer::play()
{
    // A change that is still in progress counts as playing; only an outright failure leaves
    // playing_ as it was. changed() goes out either way.
    if (pipeline_ && gst_element_set_state(pipeline_, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
        playing_ = true;
    Q_EMIT changed();
}

void HeaderVideoPlayer::pause()
{
    if (pipeline_)
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    playing_ = false;
    Q_EMIT changed();
}

qint64 HeaderVideoPlayer::positionMs() const
{
    // Reads 0 while the pipeline cannot answer. GStreamer counts nanoseconds, so 2500000000
    // becomes 2500 ms.
    gint64 ns = 0;
    return pipeline_ && gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) ? ns / 1000000 : 0;
}

qint64 HeaderVideoPlayer::durationMs() const
{
    gint64 ns = 0;
    return pipeline_ && gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &ns) ? ns / 1000000 : 0;
}

void HeaderVideoPlayer::seek(qint64 ms)
{
    // FLUSH drops data already queued so the jump shows at once, and KEY_UNIT lands on a key
    // frame, so the position reached may differ from ms.
    if (pipeline_)
        gst_element_seek_simple(pipeline_, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                ms * 1000000);
}

double HeaderVideoPlayer::aspectRatio() const
{
    // 0.0 means the shape is not known; a 1920 x 1080 frame gives about 1.78.
    const QSize size = view_ ? view_->frameSize() : QSize();
    return size.height() > 0 ? double(size.width()) / size.height() : 0.0;
}

void HeaderVideoPlayer::pollBus()
{
    if (!pipeline_)
        return;
    GstBus* bus = gst_element_get_bus(pipeline_);
    // gst_bus_pop does not wait: it returns null on an empty bus, which ends the loop. Each popped
    // message is owned here and released at the bottom.
    while (GstMessage* message = gst_bus_pop(bus)) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            // Loop: back to the start, or a fresh request where the source cannot seek.
            if (!gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                         GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0)) {
                // Dropping to READY discards the current stream position, and playing_ then
                // decides whether the restarted stream runs or waits paused.
                gst_element_set_state(pipeline_, GST_STATE_READY);
                gst_element_set_state(pipeline_, playing_ ? GST_STATE_PLAYING : GST_STATE_PAUSED);
            }
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            // Only the error text: the debug details may quote the request.
            const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("playback error");
            g_clear_error(&error);
            qWarning().noquote() << "[VideoPopup] playback failed:" << text;
            playing_ = false;
            Q_EMIT failed(text);
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    // Repeated on each tick while playing, so listeners can follow the position without a timer of
    // their own.
    if (playing_)
        Q_EMIT changed();
}
