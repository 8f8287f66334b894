/*
 * Redraws video frames as RGB when their colour matrix or range differs from BT.601 with video
 * range. The tags come from a probe of the file first and from the frame's own format where the
 * file is silent. Both frames are mapped and wrapped as GStreamer frames without a copy, and a
 * converter kept from the previous call is used again while the layouts stay the same. When no
 * conversion is needed or a step fails, the original frame is returned, so callers need no error
 * path. The kept converter has no lock, so one object must not convert on two threads at once.
 */
#include "app/services/tagged_frame_converter.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/ffmpeg_service.h"
#include "app/utils/await_within.h"

#include <algorithm>
#include <optional>
#include <string>

namespace {

using Format = QVideoFrameFormat;

GstVideoFormat gstFormatOf(Format::PixelFormat format)
{
    switch (format) {
    case Format::Format_YUV420P: return GST_VIDEO_FORMAT_I420;
    case Format::Format_YV12: return GST_VIDEO_FORMAT_YV12;
    case Format::Format_YUV422P: return GST_VIDEO_FORMAT_Y42B;
    case Format::Format_NV12: return GST_VIDEO_FORMAT_NV12;
    case Format::Format_NV21: return GST_VIDEO_FORMAT_NV21;
    case Format::Format_UYVY: return GST_VIDEO_FORMAT_UYVY;
    case Format::Format_YUYV: return GST_VIDEO_FORMAT_YUY2;
    case Format::Format_P010: return GST_VIDEO_FORMAT_P010_10LE;
    // An unlisted format makes convert() hand the frame back unchanged.
    default: return GST_VIDEO_FORMAT_UNKNOWN;
    }
}

GstVideoColorMatrix gstMatrixOf(Format::ColorSpace matrix)
{
    switch (matrix) {
    case Format::ColorSpace_BT709: return GST_VIDEO_COLOR_MATRIX_BT709;
    case Format::ColorSpace_BT2020: return GST_VIDEO_COLOR_MATRIX_BT2020;
    default: return GST_VIDEO_COLOR_MATRIX_BT601;
    }
}

// A view of one mapped frame as GStreamer's frame: the planes where the toolkit mapped
// them, each with its own line length. Nothing is copied.
class WrappedFrame {
public:
    // After an early return or a failed map, frame() is null and the caller must not convert. The
    // pixels still belong to `mapped`, which must stay mapped while frame() is in use.
    WrappedFrame(const QVideoFrame& mapped, GstVideoInfo info, GstMapFlags flags)
    {
        const uchar* first = mapped.bits(0);
        // The plane counts must agree, since the loop below fills one offset and one stride for
        // each plane of GStreamer's layout.
        if (!first || mapped.planeCount() != int(GST_VIDEO_INFO_N_PLANES(&info)))
            return;
        // The planes lie in one block from the first plane on; it ends where the last ends.
        qsizetype end = 0;
        for (int p = 0; p < mapped.planeCount(); ++p) {
            const qsizetype offset = mapped.bits(p) - first;
            // GStreamer describes planes as unsigned offsets from the start of the buffer, so a
            // plane that lies before the first cannot be expressed.
            if (!mapped.bits(p) || offset < 0)
                return;
            info.offset[p] = gsize(offset);
            info.stride[p] = mapped.bytesPerLine(p);
            // For a 1920x1080 NV12 frame without padding, the second plane starts at 2073600 and
            // holds 1036800 bytes, so the end is 3110400.
            end = std::max(end, offset + qsizetype(mapped.mappedBytes(p)));
        }
        info.size = gsize(end);
        info_ = info;
        // Memory of the source is marked read-only, so GStreamer refuses to map it for writing
        // despite the const_cast below.
        const auto memoryFlags = (flags & GST_MAP_WRITE) ? GstMemoryFlags(0) : GST_MEMORY_FLAG_READONLY;
        // No release function is passed, so dropping the buffer does not free the pixels.
        buffer_ = gst_buffer_new_wrapped_full(memoryFlags, const_cast<uchar*>(first), info.size, 0, info.size,
                                              nullptr, nullptr);
        mapped_ = gst_video_frame_map(&frame_, &info_, buffer_, flags);
    }
    ~WrappedFrame()
    {
        // Unmapped first: the mapped frame still refers to the buffer released after it.
        if (mapped_)
            gst_video_frame_unmap(&frame_);
        if (buffer_)
            gst_buffer_unref(buffer_);
    }
    WrappedFrame(const WrappedFrame&) = delete;
    WrappedFrame& operator=(const WrappedFrame&) = delete;

    GstVideoFrame* frame() { return mapped_ ? &frame_ : nullptr; }
    const GstVideoInfo& info() const { return info_; }

private:
    GstVideoInfo info_{};
    GstBuffer* buffer_ = nullptr;
    GstVideoFrame frame_{};
    bool mapped_ = false;
};

// Strides count as part of the layout: the same picture size with other line padding gets a new
// converter.
bool sameLayout(const GstVideoInfo& a, const GstVideoInfo& b)
{
    if (GST_VIDEO_INFO_FORMAT(&a) != GST_VIDEO_INFO_FORMAT(&b) || a.width != b.width || a.height != b.height
        || a.colorimetry.matrix != b.colorimetry.matrix || a.colorimetry.range != b.colorimetry.range)
        return false;
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&a); ++p)
        if (a.stride[p] != b.stride[p])
            return false;
    return true;
}

} // namespace

// Remembers a single pair of layouts. Frames that alternate between two sizes would rebuild the
// converter on each call.
struct TaggedFrameConverter::Converter {
    GstVideoInfo in{};
    GstVideoInfo out{};
    GstVideoConverter* converter = nullptr;

    ~Converter() { drop(); }
    void drop()
    {
        if (converter)
            gst_video_converter_free(converter);
        // Cleared so that the destructor, or the next drop(), does not free it twice.
        converter = nullptr;
    }
    // The converter of this pair of layouts; made anew only when a layout changes.
    GstVideoConverter* forLayouts(const GstVideoInfo& from, const GstVideoInfo& to)
    {
        if (converter && sameLayout(in, from) && sameLayout(out, to))
            return converter;
        drop();
        in = from;
        out = to;
        // One thread: a 1080p frame takes about 3.3 ms of CPU so, 4.4 ms spread over two.
        GstStructure* config = gst_structure_new("GstVideoConverter", GST_VIDEO_CONVERTER_OPT_DITHER_METHOD,
                                                 GST_TYPE_VIDEO_DITHER_METHOD, GST_VIDEO_DITHER_NONE,
                                                 GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, 1u, nullptr);
        // The converter takes over `config`, so it is not freed here. A null result is passed on,
        // and the next call tries again because no converter is kept.
        converter = gst_video_converter_new(&in, &out, config);
        return converter;
    }
};

TaggedFrameConverter::TaggedFrameConverter()
    : converter_(std::make_unique<Converter>())
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

// Defined here, below the struct, because unique_ptr needs the complete Converter type to delete
// it.
TaggedFrameConverter::~TaggedFrameConverter() = default;

TaggedFrameConverter::Tags TaggedFrameConverter::tagsOfProbe(const nlohmann::ordered_json& probe)
{
    // Gives an empty string when the probe is no object, the key is missing or its value is no
    // string; an empty string matches none of the names below.
    const auto text = [&](const char* key) {
        const auto found = probe.is_object() ? probe.find(key) : probe.end();
        return found != probe.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    Tags tags;
    const std::string space = text("color_space");
    if (space == "bt709")
        tags.matrix = Format::ColorSpace_BT709;
    else if (space == "smpte170m" || space == "bt470bg")
        tags.matrix = Format::ColorSpace_BT601;
    else if (space == "bt2020nc" || space == "bt2020c")
        tags.matrix = Format::ColorSpace_BT2020;
    const std::string range = text("color_range");
    if (range == "tv")
        tags.range = Format::ColorRange_Video;
    else if (range == "pc")
        tags.range = Format::ColorRange_Full;
    return tags;
}

QCoro::Task<TaggedFrameConverter::Tags> TaggedFrameConverter::tagsOfFile(QString path)
{
    // The wait is bounded by kTagsLimitMs. Without a probe result the default tags are returned,
    // and tagsFor() then relies on the frame.
    auto probing = awaitWithin(FFmpegService::probeVideoInfo(path), kTagsLimitMs);
    const std::optional<nlohmann::ordered_json> probe = co_await probing;
    co_return probe ? tagsOfProbe(*probe) : Tags{};
}

TaggedFrameConverter::Tags TaggedFrameConverter::tagsFor(const QVideoFrameFormat& format, const Tags& file)
{
    // Matrix and range are settled separately: a file that names bt709 but no range, with frames
    // marked full range, gives BT.709 with full range. If neither source names a value, BT.601 and
    // video range are assumed.
    Tags tags = file;
    if (tags.matrix == Format::ColorSpace_Undefined)
        tags.matrix = format.colorSpace() == Format::ColorSpace_Undefined ? Format::ColorSpace_BT601 : format.colorSpace();
    if (tags.range == Format::ColorRange_Unknown)
        tags.range = format.colorRange() == Format::ColorRange_Full ? Format::ColorRange_Full : Format::ColorRange_Video;
    return tags;
}

QVideoFrame TaggedFrameConverter::convert(const QVideoFrame& frame, const Tags& file)
{
    const QVideoFrameFormat format = frame.surfaceFormat();
    const GstVideoFormat layout = gstFormatOf(format.pixelFormat());
    const Tags tags = tagsFor(format, file);
    // Such a frame is passed through without the cost of mapping and converting it.
    const bool drawnRight = tags.matrix == Format::ColorSpace_BT601 && tags.range == Format::ColorRange_Video;
    if (layout == GST_VIDEO_FORMAT_UNKNOWN || drawnRight || format.frameWidth() < 2 || format.frameHeight() < 2)
        return frame;

    GstVideoInfo inInfo;
    gst_video_info_set_format(&inInfo, layout, guint(format.frameWidth()), guint(format.frameHeight()));
    // Set after gst_video_info_set_format, which fills in the whole structure with default colours
    // and would overwrite the tags.
    inInfo.colorimetry.matrix = gstMatrixOf(tags.matrix);
    inInfo.colorimetry.range =
        tags.range == Format::ColorRange_Full ? GST_VIDEO_COLOR_RANGE_0_255 : GST_VIDEO_COLOR_RANGE_16_235;
    GstVideoInfo outInfo;
    // RGB output uses the full range, so video-range white at 235 becomes 255.
    gst_video_info_set_format(&outInfo, GST_VIDEO_FORMAT_RGBx, guint(format.frameWidth()), guint(format.frameHeight()));
    // Only the matrix and range change: the picture keeps its transfer and primaries.
    outInfo.colorimetry.transfer = inInfo.colorimetry.transfer;
    outInfo.colorimetry.primaries = inInfo.colorimetry.primaries;

    // Mapping needs a non-const object; this copy shares the pixels of `frame`.
    QVideoFrame source(frame);
    if (!source.map(QVideoFrame::ReadOnly))
        return frame;
    QVideoFrameFormat rgbFormat(format.frameSize(), Format::Format_RGBX8888);
    rgbFormat.setViewport(format.viewport());
    rgbFormat.setFrameRate(format.frameRate());
    rgbFormat.setScanLineDirection(format.scanLineDirection());
    QVideoFrame rgb(rgbFormat);
    bool converted = false;
    if (rgb.map(QVideoFrame::WriteOnly)) {
        WrappedFrame from(source, inInfo, GST_MAP_READ);
        WrappedFrame to(rgb, outInfo, GST_MAP_WRITE);
        // Either wrapper may have refused its frame; the original is then returned below.
        if (from.frame() && to.frame()) {
            // The layouts are taken from the wrappers because these hold the real strides of the
            // mapped frames.
            if (GstVideoConverter* converter = converter_->forLayouts(from.info(), to.info())) {
                gst_video_converter_frame(converter, from.frame(), to.frame());
                converted = true;
            }
        }
        rgb.unmap();
    }
    source.unmap();
    if (!converted)
        return frame;
    // The new frame starts without timing or orientation, so both are carried over; otherwise it
    // would lose its place in playback and its rotation.
    rgb.setStartTime(frame.startTime());
    rgb.setEndTime(frame.endTime());
    rgb.setRotationAngle(frame.rotationAngle());
    rgb.setMirrored(frame.mirrored());
    return rgb;
}
