#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <memory>

// Turns a player's YUV frame into RGB with the matrix and range the file's colour tags
// name, so a video widget shows the colours ffmpeg decodes.
//
// The toolkit's video widget (Qt 6.4) draws YUV with its own matrices: BT.601 studio
// range comes out right, but its BT.709 matrix has the two chroma weights of the green
// row swapped (pure red shows as orange, 255,45,0), and the range the GStreamer player
// reports is studio range even for a full-range file. Frames so tagged are converted here
// by GStreamer's video converter; BT.601 studio-range frames pass as they are (no cost).
class TaggedFrameConverter {
public:
    // What a file's tags say; unknown where the file says nothing.
    struct Tags {
        QVideoFrameFormat::ColorSpace matrix = QVideoFrameFormat::ColorSpace_Undefined;
        QVideoFrameFormat::ColorRange range = QVideoFrameFormat::ColorRange_Unknown;
        bool operator==(const Tags&) const = default;
    };
    // A probe that has not answered by then leaves the tags unknown.
    static constexpr int kTagsLimitMs = 3000;

    // From FFmpegService::probeVideoInfo's "color_space" and "color_range" texts.
    static Tags tagsOfProbe(const nlohmann::ordered_json& probe);
    // The tags of a local file, read with ffprobe; unknown when it cannot tell in time.
    static QCoro::Task<Tags> tagsOfFile(QString path);
    // The tags used for a frame: the file's, else what the player says of the frame,
    // else BT.601 studio range.
    static Tags tagsFor(const QVideoFrameFormat& format, const Tags& file);

    TaggedFrameConverter();
    ~TaggedFrameConverter();
    TaggedFrameConverter(const TaggedFrameConverter&) = delete;
    TaggedFrameConverter& operator=(const TaggedFrameConverter&) = delete;

    // The frame in RGB converted with `file`'s tags; the frame itself where the widget
    // draws it right as it is, or where it cannot be read or is not a YUV layout this
    // converter knows.
    QVideoFrame convert(const QVideoFrame& frame, const Tags& file);

private:
    struct Converter;
    std::unique_ptr<Converter> converter_;
};
