#include "live/output/live_muxer.h"

#include "core/util/ffmpeg_log.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace tarnwicklive {

namespace {

std::string repackErrorText(const char* step, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(step) + ": " + text;
}

uint64_t bigEndian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// Where the reading of a recording must stop. A recording cut short (a full disk, a
// killed writer) may end anywhere: inside a fragment's media data only the missing
// samples are lost, but inside a fragment header FFmpeg refuses the whole file, with
// every whole fragment before it. Walks the top-level boxes and answers where a cut box
// other than media data starts; 0 when no such box ends the file, or when the boxes make
// no sense (FFmpeg then judges the file as it is). A plain offset, not an optional: GCC
// 12 with the sanitizers' instrumentation took an inlined optional's empty state for an
// uninitialised value.
int64_t cutHeaderAt(const std::string& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file)
        return 0;
    uint64_t at = 0;
    while (at < size) {
        unsigned char head[16];
        const uint64_t left = size - at;
        file.seekg(static_cast<std::streamoff>(at));
        if (left < 8 || !file.read(reinterpret_cast<char*>(head), 8))
            return static_cast<int64_t>(at); // a box header cut short
        uint64_t boxSize = bigEndian(head, 4);
        uint64_t headerSize = 8;
        if (boxSize == 1) {
            if (left < 16 || !file.read(reinterpret_cast<char*>(head + 8), 8))
                return static_cast<int64_t>(at);
            boxSize = bigEndian(head + 8, 8);
            headerSize = 16;
        }
        if (boxSize == 0 || boxSize < headerSize)
            return 0; // the last box runs to the end, or no box at all
        if (boxSize > left)
            return std::memcmp(head + 4, "mdat", 4) == 0 ? 0 : static_cast<int64_t>(at);
        at += boxSize;
    }
    return 0;
}

// The first `length` bytes of a file, through FFmpeg's own reader of a part of a file.
std::string readableSource(const std::string& path, int64_t length)
{
    return "subfile,,start,0,end," + std::to_string(length) + ",,:file:" + path;
}

} // namespace

std::string LiveMuxer::repackFile(const std::string& sourcePath, const std::string& targetPath,
                                  std::atomic<double>* progress)
{
    tarnwick::installFfmpegLog();
    if (progress)
        progress->store(0.0);
    // Written beside the target and renamed once whole: a failed or cut repack never
    // leaves a finished-looking file.
    const std::string partPath = targetPath + ".tmp";
    AVFormatContext* input = nullptr;
    AVFormatContext* output = nullptr;
    AVPacket* packet = nullptr;
    std::string error;

    [&] {
        // The source is a recording on disk; nothing in it may make FFmpeg open other
        // protocols or files.
        AVDictionary* inputOptions = nullptr;
        av_dict_set(&inputOptions, "protocol_whitelist", "file", 0);
        std::string source = sourcePath;
        if (const int64_t cut = cutHeaderAt(sourcePath); cut > 0) {
            std::fprintf(stderr, "[LiveMux] repack: the recording ends inside a box header; reading its first %lld bytes\n",
                         static_cast<long long>(cut));
            source = readableSource(sourcePath, cut);
            av_dict_set(&inputOptions, "protocol_whitelist", "subfile,file", 0);
        }
        int ret = avformat_open_input(&input, source.c_str(), nullptr, &inputOptions);
        av_dict_free(&inputOptions);
        if (ret < 0) {
            error = repackErrorText("open input", ret);
            return;
        }
        if ((ret = avformat_find_stream_info(input, nullptr)) < 0) {
            error = repackErrorText("stream info", ret);
            return;
        }
        if (avformat_alloc_output_context2(&output, nullptr, "mp4", partPath.c_str()) < 0 || !output) {
            error = "alloc output";
            return;
        }
        std::vector<int> mapping(input->nb_streams, -1);
        bool mapped = false;
        for (unsigned i = 0; i < input->nb_streams; ++i) {
            const AVStream* in = input->streams[i];
            const AVMediaType type = in->codecpar->codec_type;
            if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
                continue;
            AVStream* out = avformat_new_stream(output, nullptr);
            if (!out) {
                error = "new stream";
                return;
            }
            if ((ret = avcodec_parameters_copy(out->codecpar, in->codecpar)) < 0) {
                error = repackErrorText("copy params", ret);
                return;
            }
            out->codecpar->codec_tag = 0;
            out->time_base = in->time_base;
            mapping[i] = out->index;
            mapped = true;
        }
        if (!mapped) {
            error = "no audio or video stream";
            return;
        }
        AVDictionary* ioOptions = nullptr;
        av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
        ret = avio_open2(&output->pb, partPath.c_str(), AVIO_FLAG_WRITE, nullptr, &ioOptions);
        av_dict_free(&ioOptions);
        if (ret < 0) {
            error = repackErrorText("create output", ret);
            return;
        }
        if ((ret = avformat_write_header(output, nullptr)) < 0) {
            error = repackErrorText("write header", ret);
            return;
        }
        packet = av_packet_alloc();
        if (!packet) {
            error = "alloc packet";
            return;
        }
        const int64_t sourceSize = input->pb ? avio_size(input->pb) : 0;
        std::vector<int64_t> lastDts(output->nb_streams, AV_NOPTS_VALUE);
        for (;;) {
            ret = av_read_frame(input, packet);
            if (ret == AVERROR_EOF)
                break;
            if (ret < 0) {
                // Only the end of the file ends the copy: a damaged middle must not pass
                // for a whole recording.
                error = repackErrorText("read packet", ret);
                return;
            }
            const int index = packet->stream_index;
            // The last packet of a cut recording comes flagged corrupt ("partial file").
            if (index < 0 || index >= static_cast<int>(mapping.size()) || mapping[index] < 0 ||
                (packet->flags & AV_PKT_FLAG_CORRUPT)) {
                av_packet_unref(packet);
                continue;
            }
            AVStream* out = output->streams[mapping[index]];
            av_packet_rescale_ts(packet, input->streams[index]->time_base, out->time_base);
            packet->stream_index = out->index;
            packet->pos = -1;
            if (packet->dts == AV_NOPTS_VALUE)
                packet->dts = packet->pts;
            int64_t& last = lastDts[out->index];
            if (last != AV_NOPTS_VALUE && packet->dts != AV_NOPTS_VALUE && last >= packet->dts) {
                const int64_t shift = last + 1 - packet->dts;
                packet->dts += shift;
                if (packet->pts != AV_NOPTS_VALUE)
                    packet->pts += shift;
            }
            if (packet->dts != AV_NOPTS_VALUE)
                last = packet->dts;
            if ((ret = av_interleaved_write_frame(output, packet)) < 0) {
                error = repackErrorText("write packet", ret);
                return;
            }
            if (progress && sourceSize > 0) {
                const double at = static_cast<double>(avio_tell(input->pb)) / static_cast<double>(sourceSize);
                progress->store(std::clamp(at, 0.0, 0.99));
            }
        }
        if ((ret = av_write_trailer(output)) < 0) {
            error = repackErrorText("write trailer", ret);
            return;
        }
    }();

    av_packet_free(&packet);
    if (output) {
        if (output->pb)
            avio_closep(&output->pb);
        avformat_free_context(output);
    }
    avformat_close_input(&input);
    if (error.empty() && std::rename(partPath.c_str(), targetPath.c_str()) != 0)
        error = "rename output";
    if (!error.empty()) {
        std::remove(partPath.c_str());
        return error;
    }
    if (progress)
        progress->store(1.0);
    return {};
}

} // namespace tarnwicklive
