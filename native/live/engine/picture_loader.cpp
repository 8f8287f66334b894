/*
 * Turns a picture file into upright RGBA pixels and can shrink the result. Loading reads the
 * file's time and size, asks the shared cache, and decodes only on a miss. A JPEG goes to FFmpeg
 * first so that its orientation is applied; other files go to stb_image, with FFmpeg as the
 * fallback. The outcome, good or bad, is then stored under the time and size read before decoding.
 * Shrinking is a separate step on pixels the caller already holds.
 */
#include "live/engine/picture_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <stb_image.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "live/engine/picture_cache.h"

namespace tarnwicklive {

namespace {

// Raised once per load that the cache could not answer, however many decoders that load then
// tries.
std::atomic<int64_t> livePictureDecodes{0};

// Both limits are inclusive: a side of 16384 passes, 16385 or 0 does not.
bool livePictureSizeAllowed(int64_t w, int64_t h)
{
    return w > 0 && h > 0 && w <= kLivePictureMaxSide && h <= kLivePictureMaxSide;
}

// Every picture demuxer ("*_pipe") plus "image2", for the detection open.
const std::string& livePictureDemuxers()
{
    // Built once on first use; the language makes this initialisation thread-safe. The result is a
    // comma-separated list such as "image2,png_pipe", the form FFmpeg's whitelist option takes.
    static const std::string list = [] {
        std::string names = "image2";
        void* it = nullptr;
        while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
            const std::string name = f->name ? f->name : "";
            if (name.size() > 5 && name.compare(name.size() - 5, 5, "_pipe") == 0)
                names += "," + name;
        }
        return names;
    }();
    return list;
}

bool livePictureOpen(AVFormatContext** ctx, const std::string& path, const AVInputFormat* format)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    if (format) {
        // A name holding "%d" is a single file here, never a numbered sequence.
        if (std::strcmp(format->name, "image2") == 0)
            av_dict_set(&options, "pattern_type", "none", 0);
    } else {
        // Without a given format FFmpeg detects it from the file, so the whitelist keeps that
        // detection to picture demuxers.
        av_dict_set(&options, "format_whitelist", livePictureDemuxers().c_str(), 0);
    }
    const int rc = avformat_open_input(ctx, path.c_str(), format, &options);
    // The open leaves options it did not use in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        // The context pointer is null after a failure, so the caller can try again with the same
        // variable.
        avformat_close_input(ctx);
        return false;
    }
    return true;
}

// A JPEG starts with its start-of-image marker; its orientation tag is only read on the FFmpeg route.
bool livePictureIsJpeg(const std::string& path)
{
    unsigned char head[3] = {0, 0, 0};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// The picture turned by whole quarter turns clockwise (a phone photo stored sideways with
// a display matrix), mirrored first when the matrix flips it.
void liveTurnUpright(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int quarterTurns, bool mirror)
{
    const int32_t w = width;
    const int32_t h = height;
    const auto px = [&](std::vector<uint8_t>& buf, int32_t stride, int32_t x, int32_t y) {
        return &buf[(static_cast<size_t>(y) * stride + x) * 4];
    };
    // Swaps pixels in place between the left and right halves; the middle column of an odd width
    // stays where it is.
    if (mirror)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w / 2; ++x)
                std::swap_ranges(px(pixels, w, x, y), px(pixels, w, x, y) + 4, px(pixels, w, w - 1 - x, y));
    // A C++ remainder keeps its sign: -1 % 4 is -1, and adding 4 gives 3, so one turn back becomes
    // three turns clockwise.
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    if (quarterTurns == 0)
        return;
    std::vector<uint8_t> out(pixels.size());
    const int32_t ow = quarterTurns == 2 ? w : h;
    const int32_t oh = quarterTurns == 2 ? h : w;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t nx = x, ny = y;
            // In a picture 3 wide and 2 high, one clockwise turn moves the top-left pixel (0, 0)
            // to (1, 0), the top right of the new picture 2 wide and 3 high.
            if (quarterTurns == 1) {
                nx = h - 1 - y;
                ny = x;
            } else if (quarterTurns == 2) {
                nx = w - 1 - x;
                ny = h - 1 - y;
            } else {
                nx = y;
                ny = w - 1 - x;
            }
            std::memcpy(px(out, ow, nx, ny), px(pixels, w, x, y), 4);
        }
    pixels.swap(out);
    width = ow;
    height = oh;
}

} // namespace

int64_t pictureDecodeCount()
{
    return livePictureDecodes.load();
}

bool decodePictureWithFfmpeg(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    std::string ext;
    // A dot in a folder name can be the last one: "a.b/pic" gives "b/pic", which matches no known
    // extension and falls to image2.
    if (const size_t dot = path.find_last_of('.'); dot != std::string::npos) {
        ext = path.substr(dot + 1);
        // The lambda takes unsigned char because tolower is undefined for negative values, which
        // non-ASCII bytes can be as plain char.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    }
    const char* formatName = "image2";
    if (ext == "webp")
        formatName = "webp_pipe";
    else if (ext == "png")
        formatName = "png_pipe";
    else if (ext == "jpg" || ext == "jpeg")
        formatName = "jpeg_pipe";
    const AVInputFormat* format = av_find_input_format(formatName);
    if (!format)
        format = av_find_input_format("image2");

    AVFormatContext* fmt = nullptr;
    // The first open goes by the extension; the second runs only when that fails and lets FFmpeg
    // detect the format.
    if (!livePictureOpen(&fmt, path, format) && !livePictureOpen(&fmt, path, nullptr)) {
        std::fprintf(stderr, "[live-win] image open failed: %s\n", path.c_str());
        return false;
    }

    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    bool ok = false;
    // Runs once; a break at any step leads to the shared cleanup below, whose free functions
    // accept pointers that are still null.
    do {
        if (!packet || !frame || avformat_find_stream_info(fmt, nullptr) < 0)
            break;
        const int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream < 0)
            break;
        const AVCodecParameters* par = fmt->streams[stream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        if (!decoder && ext == "webp")
            decoder = avcodec_find_decoder_by_name("webp");
        if (!decoder)
            break;
        // Refused before the decoder allocates a picture of the claimed size.
        if ((par->width || par->height) && !livePictureSizeAllowed(par->width, par->height))
            break;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, par) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
            break;
        bool got = false;
        // Packets of other streams are dropped, and a decoder that has no picture yet simply gets
        // the next packet.
        while (!got && av_read_frame(fmt, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                got = avcodec_receive_frame(codec, frame) >= 0;
            av_packet_unref(packet);
        }
        if (!got) {
            // A null packet tells the decoder that the input has ended, which releases a picture
            // it was still holding back.
            avcodec_send_packet(codec, nullptr);
            got = avcodec_receive_frame(codec, frame) >= 0;
        }
        // Checked again on the frame itself, since the earlier check lets a size of 0 x 0 pass as
        // not yet known.
        if (!got || !livePictureSizeAllowed(frame->width, frame->height))
            break;
        // Source and target have the same size, so this converts only the pixel format.
        sws = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                             frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws)
            break;
        width = frame->width;
        height = frame->height;
        // The scaler writes whole vector blocks: it gets a padded buffer.
        const size_t bytes = static_cast<size_t>(width) * height * 4;
        pixels.assign(bytes + 64, 0);
        uint8_t* dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {width * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        // Cuts the 64 padding bytes off again, so the buffer is exactly width x height x 4, the
        // length the turning step relies on.
        pixels.resize(bytes);
        // The decoder turns a JPEG's orientation tag into a display matrix: the picture is
        // kept upright, as the desk measures it for the box.
        if (const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX);
            side && side->size >= 9 * sizeof(int32_t)) {
            const auto* matrix = reinterpret_cast<const int32_t*>(side->data);
            // FFmpeg reports the angle counterclockwise, hence the minus sign below: -90 becomes
            // one clockwise quarter turn. A degenerate matrix gives NaN, and the picture is then
            // left as decoded.
            const double ccw = av_display_rotation_get(matrix);
            // The entries are 16.16 fixed point, so 1.0 times 1.0 is 65536 x 65536, which needs
            // the 64-bit products.
            const bool mirror = static_cast<int64_t>(matrix[0]) * matrix[4] - static_cast<int64_t>(matrix[1]) * matrix[3] < 0;
            if (!std::isnan(ccw))
                liveTurnUpright(pixels, width, height, static_cast<int>(std::lround(-ccw / 90.0)), mirror);
        }
        ok = true;
    } while (false);
    if (!ok)
        std::fprintf(stderr, "[live-win] image decode failed: %s\n", path.c_str());
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    return ok;
}

bool loadPictureRgba(const std::string& path, std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    if (path.empty())
        return false;
    struct stat st {};
    // When the file cannot be queried there is no time or size to check an entry against, so the
    // cache is neither read nor written; decoding is still tried.
    const bool known = ::stat(path.c_str(), &st) == 0;
    const int64_t timeNs = known ? int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : 0;
    const int64_t size = known ? int64_t(st.st_size) : 0;
    PictureCache& cache = PictureCache::instance();
    if (known) {
        const int found = cache.lookup(path, timeNs, size, pixels, width, height);
        if (found > 0)
            return true;
        if (found < 0)
            return false;
    }

    livePictureDecodes.fetch_add(1);
    bool ok = false;
    int w = 0, h = 0, comp = 0;
    // The size is checked from the header alone, so an oversized JPEG does not reach FFmpeg here,
    // nor in the branch below.
    if (livePictureIsJpeg(path) && stbi_info(path.c_str(), &w, &h, &comp) && livePictureSizeAllowed(w, h))
        ok = decodePictureWithFfmpeg(path, pixels, width, height);
    if (ok) {
        // Decoded upright by FFmpeg.
    } else if (stbi_info(path.c_str(), &w, &h, &comp)) {
        // stb knows the format: its header decides the size before anything is decoded.
        if (livePictureSizeAllowed(w, h)) {
            // The 4 asks stb for RGBA whatever channels the file has, so the copy length below
            // holds for grey and RGB files too.
            if (stbi_uc* data = stbi_load(path.c_str(), &w, &h, &comp, 4)) {
                pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
                width = w;
                height = h;
                stbi_image_free(data);
                ok = true;
            }
        }
        // stb understood the header but could not deliver the pixels, so FFmpeg gets a try.
        if (!ok && livePictureSizeAllowed(w, h))
            ok = decodePictureWithFfmpeg(path, pixels, width, height);
    } else {
        ok = decodePictureWithFfmpeg(path, pixels, width, height);
    }
    // The key uses the time and size from before decoding: if the file changed in either
    // meanwhile, the next lookup misses and decodes it again.
    if (known)
        cache.store(path, timeNs, size, ok ? &pixels : nullptr, width, height);
    return ok;
}

bool reducePictureRgba(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height, int32_t toWidth,
                       int32_t toHeight)
{
    // Both sides must shrink: 4000 x 1000 to 1920 x 1080 is refused because the height would grow.
    // The length check keeps the scaler from reading past the buffer.
    if (toWidth < 1 || toHeight < 1 || width <= toWidth || height <= toHeight ||
        pixels.size() < size_t(width) * size_t(height) * 4)
        return false;
    // Area averaging: every source pixel counts, where a bilinear draw would skip most.
    SwsContext* sws = sws_getContext(width, height, AV_PIX_FMT_RGBA, toWidth, toHeight, AV_PIX_FMT_RGBA, SWS_AREA,
                                     nullptr, nullptr, nullptr);
    if (!sws)
        return false;
    // Scaling goes into a second buffer, and the caller's picture is replaced only after all rows
    // have arrived, so a failure leaves it unchanged.
    std::vector<uint8_t> reduced(size_t(toWidth) * size_t(toHeight) * 4);
    const uint8_t* src[4] = {pixels.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {width * 4, 0, 0, 0};
    uint8_t* dst[4] = {reduced.data(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {toWidth * 4, 0, 0, 0};
    const int rows = sws_scale(sws, src, srcStride, 0, height, dst, dstStride);
    sws_freeContext(sws);
    if (rows != toHeight)
        return false;
    pixels = std::move(reduced);
    width = toWidth;
    height = toHeight;
    return true;
}

} // namespace tarnwicklive
