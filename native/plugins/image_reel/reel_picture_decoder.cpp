/*
 * Reads a picture file into tightly packed RGBA by trying up to three libraries in turn.
 * decodeReelPicture starts with stb_image, goes on to FFmpeg and, for HEIF-family extensions, ends
 * with libheif; the output is emptied between attempts so that nothing of a failed one remains.
 * The FFmpeg path runs in fixed steps (open the input, find the video stream, open its decoder,
 * read one picture, convert it), and the objects made on the way belong to an FfmpegStill that
 * frees them on any return. The functions share no state; what they produce goes through the
 * output argument.
 */
#include "plugins/image_reel/reel_picture_decoder.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <stb_image.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <libheif/heif.h>

namespace tarnwick {
namespace {

// The demuxer asked for first for an extension, and the one taken when FFmpeg lacks it.
struct DemuxerHint {
    const char* first = nullptr;
    const char* second = nullptr;
};

DemuxerHint hintForExtension(const std::string& ext)
{
    if (ext == "webp")
        return {"webp_pipe", "image2"};
    if (ext == "png")
        return {"png_pipe", "image2"};
    if (ext == "jpg" || ext == "jpeg")
        return {"jpeg_pipe", "image2"};
    if (ext == "avif" || ext == "heic" || ext == "heif")
        return {"mov,mp4,m4a,3gp,3g2,mj2", "mov"};
    // Without a hint, openInput lets FFmpeg detect the format from the file itself.
    return {};
}

bool isHeifExtension(const std::string& ext)
{
    return ext == "avif" || ext == "heic" || ext == "heif";
}

bool decodeWithStb(const std::string& path, ReelDecodedPicture& out)
{
    int w = 0, h = 0, comp = 0;
    // The 4 asks for RGBA whatever the file holds; comp receives the file's own channel count and
    // is not used.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &comp, 4);
    const bool ok = pixels && w > 0 && h > 0;
    if (ok) {
        out.rgba.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
        out.width = w;
        out.height = h;
    }
    // Also reached with a null pointer after a failed load, which stb_image passes on to free().
    stbi_image_free(pixels);
    return ok;
}

// Frees every FFmpeg object of one decode, whatever step it reached.
struct FfmpegStill {
    AVFormatContext* input = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~FfmpegStill()
    {
        // These calls accept null pointers, so a decode that stopped halfway needs no special
        // case.
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&input);
    }
};

bool openInput(FfmpegStill& s, const std::string& path, const std::string& ext)
{
    const DemuxerHint names = hintForExtension(ext);
    const AVInputFormat* hint = nullptr;
    if (names.first) {
        hint = av_find_input_format(names.first);
        if (!hint)
            hint = av_find_input_format(names.second);
    }
    int rc = avformat_open_input(&s.input, path.c_str(), hint, nullptr);
    // A hint forces one demuxer, which can reject a file whose content does not match its
    // extension. The second attempt drops the hint and lets FFmpeg probe. A failed open has
    // already freed the context, so there is nothing to release in between.
    if (rc < 0 && hint) {
        s.input = nullptr;
        rc = avformat_open_input(&s.input, path.c_str(), nullptr, nullptr);
    }
    if (rc < 0) {
        char err[128] = {0};
        av_strerror(rc, err, sizeof(err));
        std::fprintf(stderr, "[ImageReel] FFmpeg open FAIL: %s (%s)\n", err, path.c_str());
        return false;
    }
    return true;
}

bool openDecoder(FfmpegStill& s, const AVStream* stream, const std::string& path,
                 const std::string& ext)
{
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder && ext == "webp")
        decoder = avcodec_find_decoder_by_name("webp");
    if (!decoder) {
        std::fprintf(stderr, "[ImageReel] no decoder for codec %d: %s\n",
                     int(stream->codecpar->codec_id), path.c_str());
        return false;
    }
    s.codec = avcodec_alloc_context3(decoder);
    return s.codec && avcodec_parameters_to_context(s.codec, stream->codecpar) >= 0
           && avcodec_open2(s.codec, decoder, nullptr) >= 0;
}

// Feeds packets of the chosen stream to the decoder until one picture comes out; packets of other
// streams are skipped. A packet may be accepted without giving a picture yet, hence the loop.
bool readFirstPicture(FfmpegStill& s, int streamIndex)
{
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.frame || !s.packet)
        return false;
    bool got = false;
    while (!got && av_read_frame(s.input, s.packet) >= 0) {
        if (s.packet->stream_index == streamIndex && avcodec_send_packet(s.codec, s.packet) >= 0)
            got = avcodec_receive_frame(s.codec, s.frame) >= 0;
        // The packet is reused, so its data is released after each read, also when it belonged to
        // another stream.
        av_packet_unref(s.packet);
    }
    // A null packet tells the decoder that the input has ended, which makes it hand over a picture
    // it was still holding back.
    if (!got && avcodec_send_packet(s.codec, nullptr) >= 0)
        got = avcodec_receive_frame(s.codec, s.frame) >= 0;
    return got && s.frame->width > 0 && s.frame->height > 0;
}

// Converts the decoded picture to RGBA in an aligned image, then copies its rows tight.
bool convertToRgba(const AVFrame* frame, ReelDecodedPicture& out)
{
    const int w = frame->width, h = frame->height;
    // Source and target have the same size, so the pixel format changes but nothing is scaled.
    SwsContext* sws = sws_getContext(w, h, AVPixelFormat(frame->format), w, h, AV_PIX_FMT_RGBA,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    uint8_t* planes[4] = {};
    int strides[4] = {};
    // The alignment of 32 can pad the rows: a picture 5 pixels wide has 20 bytes of pixels a row
    // but a stride of 32. This is why the rows are copied one by one below, leaving the padding
    // out.
    bool ok = av_image_alloc(planes, strides, w, h, AV_PIX_FMT_RGBA, 32) >= 0;
    if (ok) {
        sws_scale(sws, frame->data, frame->linesize, 0, h, planes, strides);
        out.rgba.resize(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            std::memcpy(out.rgba.data() + size_t(y) * w * 4, planes[0] + size_t(y) * strides[0],
                        size_t(w) * 4);
        out.width = w;
        out.height = h;
        // av_image_alloc makes a single buffer that starts at planes[0], so this frees the whole
        // image.
        av_freep(&planes[0]);
    }
    sws_freeContext(sws);
    return ok;
}

void clear(ReelDecodedPicture& out)
{
    // clear() alone would keep the capacity; shrink_to_fit asks for the memory back, which matters
    // with large pictures.
    out.rgba.clear();
    out.rgba.shrink_to_fit();
    out.width = out.height = 0;
}

} // namespace

// "photo.HEIC" gives "heic". Only A to Z are lowered, so the result does not depend on the locale.
std::string reelPictureExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ext;
}

bool decodeStillWithFfmpeg(const std::string& path, ReelDecodedPicture& out)
{
    const std::string ext = reelPictureExtension(path);
    FfmpegStill s;
    if (!openInput(s, path, ext))
        return false;
    if (avformat_find_stream_info(s.input, nullptr) < 0)
        return false;
    const int streamIndex = av_find_best_stream(s.input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return false;
    // The decoder takes its parameters from the stream, so the stream information has to be read
    // before this step.
    if (!openDecoder(s, s.input->streams[streamIndex], path, ext))
        return false;
    return readFirstPicture(s, streamIndex) && convertToRgba(s.frame, out);
}

// Each libheif object is put under a unique_ptr as soon as it exists. They are released in reverse
// order: image, handle, context.
bool decodeStillWithLibheif(const std::string& path, ReelDecodedPicture& out)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(),
                                                                    &heif_context_free);
    if (!ctx || heif_context_read_from_file(ctx.get(), path.c_str(), nullptr).code != heif_error_Ok)
        return false;
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok)
        return false;
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, &heif_image_handle_release);
    heif_image* rawImage = nullptr;
    const heif_error err = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                                             heif_chroma_interleaved_RGBA, nullptr);
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
    if (err.code != heif_error_Ok || !image) {
        std::fprintf(stderr, "[ImageReel] libheif decode FAIL: %s (%s)\n",
                     err.message ? err.message : "", path.c_str());
        return false;
    }
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    // A stride below w * 4 would make the row copies read beyond a row, so such an image is
    // refused.
    if (!plane || w <= 0 || h <= 0 || stride < w * 4)
        return false;
    out.rgba.resize(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(out.rgba.data() + size_t(y) * w * 4, plane + size_t(y) * stride, size_t(w) * 4);
    out.width = w;
    out.height = h;
    return true;
}

bool decodeReelPicture(const std::string& path, ReelDecodedPicture& out)
{
    clear(out);
    if (decodeWithStb(path, out))
        return true;
    clear(out);
    if (decodeStillWithFfmpeg(path, out) && out.valid())
        return true;
    clear(out);
    // The extension limits this attempt to HEIF-family files; other formats go straight to the
    // failure message.
    if (isHeifExtension(reelPictureExtension(path)) && decodeStillWithLibheif(path, out)
        && out.valid())
        return true;
    clear(out);
    std::fprintf(stderr, "[ImageReel] decode FAIL (both stb_image and FFmpeg): %s\n", path.c_str());
    return false;
}

} // namespace tarnwick
