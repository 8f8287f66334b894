#pragma once
// Real components for the live output tests: a loopback RTMP(S) server (an ffmpeg
// listener), a silent TCP listener, a test certificate authority, stderr capture and a
// clip of encoded packets that can be replayed with rising time stamps.

#include "live/output/live_audio_encoder.h"
#include "live/output/live_video_encoder.h"

#include "support/ffmpeg_tool.h"
#include "support/loopback_rtmp.h"
#include "support/test_paths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace liveoutputtest {

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return testsupport::blockUntil(done, timeoutMs);
}

using testsupport::freeLoopbackPort;
using testsupport::LoopbackRtmpServer;
using testsupport::loopbackListening;
using testsupport::runTool;
using testsupport::TestCertificates;

// Accepts TCP connections (the kernel completes them) and never says a word.
class SilentListener {
public:
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(fd_, 8);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~SilentListener()
    {
        for (int fd : held_)
            ::close(fd);
        ::close(fd_);
    }
    int port() const { return port_; }
    // Connections the kernel completed so far. Taken off the queue and held open, still
    // without a word, so that the next one counts apart from those before it.
    int connectionsMade()
    {
        pollfd queue{fd_, POLLIN, 0};
        while (::poll(&queue, 1, 0) > 0 && (queue.revents & POLLIN)) {
            const int fd = ::accept(fd_, nullptr, nullptr);
            if (fd < 0)
                break;
            held_.push_back(fd);
        }
        return static_cast<int>(held_.size());
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> held_;
};

// Everything written to stderr (by this process, FFmpeg included) while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const std::filesystem::path& file) : path_(file)
    {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { release(); }
    // The text so far (stderr stays captured).
    std::string text() const
    {
        std::fflush(stderr);
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string release()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
            const std::string all = text();
            std::fprintf(stderr, "%s", all.c_str()); // shown in the test's output too
            return all;
        }
        return text();
    }

private:
    std::filesystem::path path_;
    int saved_ = -1;
};

inline int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// A few seconds of picture and sound encoded once, replayed as long as needed with time
// stamps that keep rising (each round shifted by the clip's length).
class EncodedClip {
public:
    struct Packet {
        AVPacket* packet;
        bool isVideo;
    };

    bool make(int width, int height, int fps, int kbps, double seconds, bool noisy = false)
    {
        fps_ = fps;
        if (!video.open(width, height, fps, kbps) || !audio.open(48000, 2, 128))
            return false;
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        uint32_t seed = 12345;
        const int frames = static_cast<int>(seconds * fps);
        auto keep = [this](bool isVideo) {
            return [this, isVideo](AVPacket* p) {
                packets.push_back({av_packet_clone(p), isVideo});
                return true;
            };
        };
        const tarnwicklive::LivePacketSink videoSink = keep(true);
        const tarnwicklive::LivePacketSink audioSink = keep(false);
        std::vector<float> block(960 * 2);
        int64_t sample = 0;
        for (int f = 0; f < frames; ++f) {
            for (size_t i = 0; i < rgba.size(); i += 4) {
                if (noisy) {
                    seed = seed * 1664525u + 1013904223u;
                    rgba[i] = static_cast<uint8_t>(seed >> 24);
                    rgba[i + 1] = static_cast<uint8_t>(seed >> 16);
                    rgba[i + 2] = static_cast<uint8_t>(seed >> 8);
                } else {
                    const size_t x = (i / 4) % static_cast<size_t>(width);
                    rgba[i] = static_cast<uint8_t>(x + static_cast<size_t>(f) * 4);
                    rgba[i + 1] = static_cast<uint8_t>(f * 8);
                    rgba[i + 2] = 90;
                }
                rgba[i + 3] = 255;
            }
            video.encode(rgba.data(), static_cast<int64_t>(f) * 1000000 / fps, videoSink);
            // 20 ms blocks up to the end of this picture
            while (sample * fps < static_cast<int64_t>(f + 1) * 48000) {
                for (int i = 0; i < 960; ++i, ++sample)
                    block[2 * i] = block[2 * i + 1] = 0.2f * static_cast<float>(std::sin(sample * 0.0575));
                audio.encode(block.data(), 960, audioSink);
            }
        }
        video.flush(videoSink);
        audio.flush(audioSink);
        lengthUs = static_cast<int64_t>(frames) * 1000000 / fps;
        return !packets.empty();
    }

    ~EncodedClip()
    {
        for (auto& p : packets)
            av_packet_free(&p.packet);
    }

    // Hands packet i (counting on through later rounds) to write with shifted stamps.
    template <typename Write>
    bool offer(size_t i, Write&& write)
    {
        Packet& p = packets[i % packets.size()];
        const int64_t round = static_cast<int64_t>(i / packets.size());
        AVPacket* copy = av_packet_clone(p.packet);
        const AVRational tb = p.isVideo ? video.codecContext()->time_base : audio.codecContext()->time_base;
        const int64_t shift = av_rescale_q(round * lengthUs, AVRational{1, 1000000}, tb);
        if (copy->pts != AV_NOPTS_VALUE)
            copy->pts += shift;
        if (copy->dts != AV_NOPTS_VALUE)
            copy->dts += shift;
        const bool result = write(copy, p.isVideo);
        av_packet_free(&copy);
        return result;
    }

    tarnwicklive::LiveVideoEncoder video;
    tarnwicklive::LiveAudioEncoder audio;
    std::vector<Packet> packets;
    int64_t lengthUs = 0;
    int fps_ = 30;
};

} // namespace liveoutputtest
