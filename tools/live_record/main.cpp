// Encodes a synthetic program (a moving bar on a gradient, a 440 Hz tone) in real time
// through the live encoders into a recording and RTMP destinations. One destination goes
// through a single writer, several (or --multi) through the multistream set. Stream URLs
// hold keys: they are never printed, destinations are named "dest1", "dest2", ...
#include "live/output/live_audio_encoder.h"
#include "live/output/live_multistream.h"
#include "live/output/live_muxer.h"
#include "live/output/live_video_encoder.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace tarnwicklive;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int width = 1280;
    int height = 720;
    int fps = 30;
    int kbps = 4000;
    double seconds = 0; // 0: until stopped
    int reportMs = 1000;
    std::string record;
    std::vector<std::string> rtmp;
    bool multi = false;
    std::string caFile;
};

std::atomic<bool> stopRequested{false};

void onSignal(int)
{
    stopRequested.store(true);
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2)
                return false;
        } else if (arg == "--fps" && hasValue) {
            o.fps = std::atoi(argv[++i]);
        } else if (arg == "--kbps" && hasValue) {
            o.kbps = std::atoi(argv[++i]);
        } else if (arg == "--report-ms" && hasValue) {
            o.reportMs = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && hasValue) {
            o.seconds = std::strtod(argv[++i], nullptr);
        } else if (arg == "--record" && hasValue) {
            o.record = argv[++i];
        } else if (arg == "--rtmp" && hasValue) {
            o.rtmp.push_back(argv[++i]);
        } else if (arg == "--multi") {
            o.multi = true;
        } else if (arg == "--ca-file" && hasValue) {
            o.caFile = argv[++i];
        } else {
            return false;
        }
    }
    return o.width >= 16 && o.height >= 16 && o.fps > 0 && o.kbps > 0 && o.reportMs > 0;
}

// A picture that changes every frame (so the encoder does real work) without costing
// the producer much: a gradient copied in, a bar moving across it.
class SyntheticPicture {
public:
    SyntheticPicture(int w, int h) : w_(w), h_(h), background_(static_cast<size_t>(w) * h * 4), picture_(background_.size())
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &background_[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / w);
                p[1] = static_cast<uint8_t>(y * 255 / h);
                p[2] = static_cast<uint8_t>(128);
                p[3] = 255;
            }
    }
    const uint8_t* frame(int64_t index)
    {
        std::memcpy(picture_.data(), background_.data(), picture_.size());
        const int barW = std::max(8, w_ / 12);
        const int x0 = static_cast<int>((index * 7) % std::max(1, w_ - barW));
        for (int y = h_ / 4; y < 3 * h_ / 4; ++y) {
            uint8_t* row = &picture_[(static_cast<size_t>(y) * w_ + x0) * 4];
            for (int x = 0; x < barW; ++x) {
                row[x * 4 + 0] = static_cast<uint8_t>(255 - (index * 3) % 256);
                row[x * 4 + 1] = 255;
                row[x * 4 + 2] = static_cast<uint8_t>((index * 5) % 256);
            }
        }
        return picture_.data();
    }

private:
    int w_, h_;
    std::vector<uint8_t> background_;
    std::vector<uint8_t> picture_;
};

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: live_record [--size WxH] [--fps N] [--kbps K] [--seconds S] [--report-ms MS] "
                     "[--record file.mp4] [--rtmp URL ...] [--multi] [--ca-file PEM]\n");
        return 2;
    }
    if (o.record.empty() && o.rtmp.empty()) {
        std::fprintf(stderr, "live_record: nothing to write (--record or --rtmp)\n");
        return 2;
    }

    LiveVideoEncoder video;
    LiveAudioEncoder audio;
    if (!video.open(o.width, o.height, o.fps, o.kbps)) {
        std::fprintf(stderr, "live_record: video encoder init failed\n");
        return 1;
    }
    const bool haveAudio = audio.open(48000, 2, 128);
    std::printf("encoder %s %dx%d@%d, audio %s\n", video.encoderName().c_str(), o.width, o.height, o.fps,
                haveAudio ? "aac" : "none");

    std::unique_ptr<LiveMuxer> recording;
    if (!o.record.empty()) {
        recording = std::make_unique<LiveMuxer>();
        if (!recording->openMp4(o.record, video.codecContext(), haveAudio ? audio.codecContext() : nullptr)) {
            std::fprintf(stderr, "live_record: recording failed: %s\n", recording->lastError().c_str());
            return 1;
        }
    }
    std::unique_ptr<LiveMuxer> single;
    std::unique_ptr<LiveMultistream> multi;
    if (o.rtmp.size() == 1 && !o.multi) {
        single = std::make_unique<LiveMuxer>();
        if (!o.caFile.empty())
            single->setCaFile(o.caFile);
        if (!single->openFlv(o.rtmp[0], video.codecContext(), haveAudio ? audio.codecContext() : nullptr)) {
            std::fprintf(stderr, "live_record: stream failed: %s\n", single->lastError().c_str());
            return 1;
        }
    } else if (!o.rtmp.empty()) {
        multi = std::make_unique<LiveMultistream>();
        if (!o.caFile.empty())
            multi->setCaFile(o.caFile);
        std::vector<LiveMultiTarget> targets;
        for (size_t i = 0; i < o.rtmp.size(); ++i)
            targets.push_back({"dest" + std::to_string(i + 1), o.rtmp[i]});
        const int live = multi->start(targets, video.codecContext(), haveAudio ? audio.codecContext() : nullptr);
        std::printf("multistream: %d of %zu live\n", live, targets.size());
        if (live == 0) {
            std::fprintf(stderr, "live_record: stream connect failed: %s\n", multi->firstFailure().c_str());
            return 1;
        }
    }
    std::fflush(stdout);

    auto deliver = [&](AVPacket* packet, bool isVideo) {
        if (recording)
            isVideo ? recording->writeVideo(packet) : recording->writeAudio(packet);
        if (single)
            isVideo ? single->writeVideo(packet) : single->writeAudio(packet);
        if (multi)
            isVideo ? multi->pushVideo(packet) : multi->pushAudio(packet);
        return true;
    };
    const LivePacketSink videoSink = [&](AVPacket* p) { return deliver(p, true); };
    const LivePacketSink audioSink = [&](AVPacket* p) { return deliver(p, false); };

    const auto start = Clock::now();
    const int64_t lastFrame = o.seconds > 0 ? static_cast<int64_t>(std::llround(o.seconds * o.fps)) : INT64_MAX;
    std::atomic<bool> running{true};
    std::atomic<int64_t> blocks{0};

    std::thread desk([&] {
        try {
            std::vector<float> block(960 * 2);
            int64_t sample = 0;
            auto next = start;
            while (running.load()) {
                for (int i = 0; i < 960; ++i, ++sample) {
                    const float v = 0.2f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(sample) / 48000.0));
                    block[2 * i] = v;
                    block[2 * i + 1] = v;
                }
                if (haveAudio)
                    audio.encode(block.data(), 960, audioSink);
                blocks += 1;
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "live_record: audio thread failed: %s\n", e.what());
        }
    });

    SyntheticPicture picture(o.width, o.height);
    const auto frameTime = std::chrono::nanoseconds(1000000000LL / o.fps);
    int64_t frames = 0;
    int64_t late = 0;
    const auto reportEvery = std::chrono::milliseconds(o.reportMs);
    auto nextReport = start + reportEvery;
    while (!stopRequested.load()) {
        if (frames >= lastFrame)
            break;
        const auto due = start + frameTime * frames;
        const auto now = Clock::now();
        if (now > due + frameTime)
            ++late; // the picture of this slot comes later than its own slot
        else
            std::this_thread::sleep_until(due);
        const int64_t ptsUs = frames * 1000000LL / o.fps;
        video.encode(picture.frame(frames), ptsUs, videoSink);
        ++frames;
        if (Clock::now() >= nextReport) {
            nextReport += reportEvery;
            std::printf("t=%llds frames=%lld late=%lld",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count()),
                        static_cast<long long>(frames), static_cast<long long>(late));
            if (recording)
                std::printf(" rec[queued=%zu dropped=%lld bytes=%lld failed=%d]", recording->queuedPackets(),
                            static_cast<long long>(recording->droppedPackets()),
                            static_cast<long long>(recording->bytesWritten()), recording->writeFailed() ? 1 : 0);
            if (single)
                std::printf(" rtmp[queued=%zu dropped=%lld bytes=%lld failed=%d]", single->queuedPackets(),
                            static_cast<long long>(single->droppedPackets()),
                            static_cast<long long>(single->bytesWritten()), single->writeFailed() ? 1 : 0);
            if (multi)
                std::printf(" multi=%s", multi->outputsJson().c_str());
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    running.store(false);
    desk.join();

    video.flush(videoSink);
    if (haveAudio)
        audio.flush(audioSink);
    int64_t dropped = 0;
    bool ok = true;
    // A writer that failed a write is no good run, trailer or not.
    const auto finished = [&dropped](LiveMuxer& writer) {
        const bool clean = !writer.writeFailed();
        dropped += writer.droppedPackets();
        return writer.close() && clean;
    };
    if (recording)
        ok = finished(*recording) && ok;
    if (single)
        ok = finished(*single) && ok;
    std::string outputs;
    if (multi) {
        outputs = multi->outputsJson();
        multi->stop();
    }
    video.close();
    audio.close();
    std::printf("done frames=%lld late=%lld dropped=%lld blocks=%lld ok=%d%s%s\n", static_cast<long long>(frames),
                static_cast<long long>(late), static_cast<long long>(dropped), static_cast<long long>(blocks.load()),
                ok ? 1 : 0, outputs.empty() ? "" : " multi=", outputs.c_str());
    return ok ? 0 : 1;
}
