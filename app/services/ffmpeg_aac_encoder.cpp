/*
 * Turns blocks of mono samples into an AAC track in an MPEG-4 file through libavcodec and
 * libavformat. open builds everything in a local Codec and moves it into c_ only after the last
 * step succeeded, so a non-null c_ means ready for writing. write queues converted samples,
 * encodeFrames cuts the queue into encoder frames and drainPackets hands the packets to the muxer.
 * A complete file needs finish, which sends the remaining samples and the trailer; abort and the
 * destructor only release.
 */
#include "app/services/ffmpeg_aac_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <vector>

// Owns the raw FFmpeg objects. The pointers start as null and the free functions accept that, so a
// half-built Codec can be destroyed after any failed step of open. The stream belongs to the
// format context and is freed with it.
struct FfmpegAacEncoder::Codec {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::vector<float> pending; // samples waiting for a whole encoder frame
    // Start of the next frame counted in samples, which fits the encoder's time base of
    // 1/sampleRate.
    std::int64_t nextPts = 0;
    // Samples accepted by write, including those still waiting in pending.
    std::int64_t written = 0;
    bool headerWritten = false;

    ~Codec()
    {
        // The file must be closed first, because avformat_free_context does not close pb.
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
        avcodec_free_context(&encoder);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
};

FfmpegAacEncoder::FfmpegAacEncoder() = default;
FfmpegAacEncoder::~FfmpegAacEncoder() { abort(); }

bool FfmpegAacEncoder::isOpen() const { return c_ != nullptr; }
std::int64_t FfmpegAacEncoder::samplesWritten() const { return c_ ? c_->written : 0; }

// Returns false in every case, so a caller can store the error and leave in one statement.
bool FfmpegAacEncoder::fail(const std::string& what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    error_ = what + ": " + text;
    return false;
}

bool FfmpegAacEncoder::open(const std::string& path, int sampleRate, int bitRate)
{
    abort();
    auto c = std::make_unique<Codec>();
    const AVCodec* aac = avcodec_find_encoder_by_name("aac");
    if (!aac) {
        error_ = "the aac encoder is missing";
        return false;
    }
    // "ipod" is the .m4a flavour of MP4; the name may not end in .m4a (a .part file).
    int rc = avformat_alloc_output_context2(&c->format, nullptr, "ipod", path.c_str());
    if (rc < 0 || !c->format)
        return fail("cannot make the m4a container", rc);
    c->encoder = avcodec_alloc_context3(aac);
    c->encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->encoder->sample_rate = sampleRate;
    c->encoder->bit_rate = bitRate;
    c->encoder->profile = FF_PROFILE_AAC_LOW;
    av_channel_layout_default(&c->encoder->ch_layout, 1);
    c->encoder->time_base = AVRational{1, sampleRate};
    // MP4 keeps the codec setup in its header and not in the packets. The encoder must know this
    // before avcodec_open2.
    if (c->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((rc = avcodec_open2(c->encoder, aac, nullptr)) < 0)
        return fail("cannot open the aac encoder", rc);
    c->stream = avformat_new_stream(c->format, nullptr);
    c->stream->time_base = AVRational{1, sampleRate};
    // Must follow avcodec_open2, which fills in the setup data that is copied to the stream here.
    if ((rc = avcodec_parameters_from_context(c->stream->codecpar, c->encoder)) < 0)
        return fail("cannot describe the audio stream", rc);
    if ((rc = avio_open(&c->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        return fail("cannot create " + path, rc);
    if ((rc = avformat_write_header(c->format, nullptr)) < 0)
        return fail("cannot write the m4a header", rc);
    c->headerWritten = true;
    c->frame = av_frame_alloc();
    c->frame->format = AV_SAMPLE_FMT_FLTP;
    c->frame->sample_rate = sampleRate;
    // frame_size is known only once the encoder is open, and it sets how large a buffer
    // av_frame_get_buffer allocates.
    c->frame->nb_samples = c->encoder->frame_size;
    av_channel_layout_default(&c->frame->ch_layout, 1);
    if ((rc = av_frame_get_buffer(c->frame, 0)) < 0)
        return fail("cannot allocate an audio frame", rc);
    c->packet = av_packet_alloc();
    c_ = std::move(c);
    error_.clear();
    return true;
}

bool FfmpegAacEncoder::write(const std::int16_t* samples, std::size_t count)
{
    if (!c_)
        return false;
    c_->pending.reserve(c_->pending.size() + count);
    // Scales to the range -1.0 up to just below 1.0: -32768 gives -1.0 and 16384 gives 0.5.
    for (std::size_t i = 0; i < count; ++i)
        c_->pending.push_back(float(samples[i]) / 32768.0f);
    c_->written += std::int64_t(count);
    return encodeFrames(false);
}

bool FfmpegAacEncoder::encodeFrames(bool flush)
{
    const std::size_t frameSize = std::size_t(c_->encoder->frame_size);
    std::size_t used = 0;
    // Without flush only whole frames are sent. With a frame size of 1024 and 2500 samples
    // pending, two frames use 2048 and 452 stay for the next call; with flush those 452 go out as
    // a short third frame.
    while (c_->pending.size() - used >= frameSize || (flush && c_->pending.size() > used)) {
        const std::size_t n = std::min(frameSize, c_->pending.size() - used);
        // The encoder may still hold a reference to the buffer of the previous frame, so it must
        // not be overwritten before this call.
        int rc = av_frame_make_writable(c_->frame);
        if (rc < 0)
            return fail("audio frame busy", rc);
        auto* out = reinterpret_cast<float*>(c_->frame->data[0]);
        std::copy_n(c_->pending.data() + used, n, out);
        std::fill(out + n, out + frameSize, 0.0f);
        c_->frame->nb_samples = int(n);
        c_->frame->pts = c_->nextPts;
        c_->nextPts += std::int64_t(n);
        used += n;
        if ((rc = avcodec_send_frame(c_->encoder, c_->frame)) < 0)
            return fail("cannot encode audio", rc);
        if (!drainPackets())
            return false;
    }
    c_->pending.erase(c_->pending.begin(), c_->pending.begin() + std::ptrdiff_t(used));
    return true;
}

bool FfmpegAacEncoder::drainPackets()
{
    for (;;) {
        // EAGAIN means that the encoder wants more input, EOF that it is fully drained; both are
        // normal ends of the loop.
        int rc = avcodec_receive_packet(c_->encoder, c_->packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail("cannot encode audio", rc);
        // avformat_write_header may have picked another time base for the stream, so the encoder's
        // times are converted to it.
        av_packet_rescale_ts(c_->packet, c_->encoder->time_base, c_->stream->time_base);
        c_->packet->stream_index = c_->stream->index;
        rc = av_interleaved_write_frame(c_->format, c_->packet);
        av_packet_unref(c_->packet);
        if (rc < 0)
            return fail("cannot write audio", rc);
    }
}

bool FfmpegAacEncoder::finish()
{
    if (!c_)
        return false;
    bool ok = encodeFrames(true);
    if (ok) {
        // A null frame tells the encoder that no input follows, and it then gives out the packets
        // it held back. No frame can be sent after it.
        int rc = avcodec_send_frame(c_->encoder, nullptr);
        ok = rc >= 0 ? drainPackets() : fail("cannot end the audio stream", rc);
    }
    if (ok) {
        // The trailer carries the index of an MP4 file; without it players cannot read the audio.
        int rc = av_write_trailer(c_->format);
        if (rc < 0)
            ok = fail("cannot finish the m4a file", rc);
    }
    // Output is buffered, so a full disk may show only after the flush. This must be checked
    // before the reset closes the file.
    if (ok && c_->format->pb) {
        avio_flush(c_->format->pb);
        if (c_->format->pb->error < 0)
            ok = fail("cannot write the m4a file", c_->format->pb->error);
    }
    // Closes the encoder on success and on failure alike; the message in error_ outlives it.
    c_.reset();
    return ok;
}

void FfmpegAacEncoder::abort() { c_.reset(); }

// C linkage and default visibility give the function a plain exported name that can be looked up
// in a shared library. The caller owns the returned object.
extern "C" __attribute__((visibility("default"))) AacEncoder* tarnwick_new_aac_encoder()
{
    return new FfmpegAacEncoder();
}
