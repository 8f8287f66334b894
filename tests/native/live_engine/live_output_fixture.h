#pragma once
// Real components for the live output tests: a loopback RTMP(S) server (an ffmpeg
// listener), a silent TCP listener, a test certificate authority, stderr capture and a
// clip of encoded packets that can be replayed with rising time stamps.

#include "live/output/live_audio_encoder.h"
#include "live/output/live_video_encoder.h"

#include "support/ffmpeg_tool.h"
#include "support/test_paths.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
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

// A port nobody listens on right now (bound and released again).
inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Whether something listens on 127.0.0.1:port, read from /proc so the listener's one
// accept is not spent on a probe.
inline bool loopbackListening(int port)
{
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A")
            return true;
    }
    return false;
}

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// `ffmpeg -listen 1` receiving one FLV stream and copying it into a file; stopped by pid.
// With a certificate it is an rtmps:// server: FFmpeg cannot listen for rtmps, so socat
// ends the TLS on the public port and hands the stream to the listener behind it.
class LoopbackRtmpServer {
public:
    // The listener's own messages go to outFile + ".log": they are not this process's.
    LoopbackRtmpServer(int port, const std::string& outFile, const std::string& streamKey = "key",
                       const std::string& certFile = {}, const std::string& keyFile = {})
        : port_(port), key_(streamKey), tls_(!certFile.empty())
    {
        const int rtmpPort = tls_ ? freeLoopbackPort() : port;
        QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-listen", "1", "-f", "flv", "-i",
                         QString("rtmp://127.0.0.1:%1/app/%2").arg(rtmpPort).arg(QString::fromStdString(streamKey)),
                         "-c", "copy", "-f", "flv", QString::fromStdString(outFile)};
        process_.setStandardErrorFile(QString::fromStdString(outFile + ".log"));
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start("ffmpeg", args);
        started_ = process_.waitForStarted(10000) && waitUntil([rtmpPort] { return loopbackListening(rtmpPort); }, 10000);
        if (tls_ && started_) {
            tlsFront_.setStandardErrorFile(QString::fromStdString(outFile + ".tls.log"));
            tlsFront_.start("socat", {QString("OPENSSL-LISTEN:%1,bind=127.0.0.1,reuseaddr,cert=%2,key=%3,verify=0")
                                          .arg(port)
                                          .arg(QString::fromStdString(certFile), QString::fromStdString(keyFile)),
                                      QString("TCP:127.0.0.1:%1").arg(rtmpPort)});
            started_ = tlsFront_.waitForStarted(10000) && waitUntil([port] { return loopbackListening(port); }, 10000);
        }
    }
    ~LoopbackRtmpServer() { kill(); }
    bool started() const { return started_; }
    int port() const { return port_; }
    std::string url() const
    {
        return std::string(tls_ ? "rtmps" : "rtmp") + "://127.0.0.1:" + std::to_string(port_) + "/app/" + key_;
    }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
    void pause() { ::kill(pid(), SIGSTOP); }
    void resume() { ::kill(pid(), SIGCONT); }
    // Waits for ffmpeg to end by itself (the stream ended); true when it did.
    bool finish(int timeoutMs = 15000) { return process_.waitForFinished(timeoutMs); }
    void kill()
    {
        for (QProcess* p : {&tlsFront_, &process_}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            const auto id = static_cast<pid_t>(p->processId());
            ::kill(id, SIGCONT);
            ::kill(id, SIGKILL);
            p->waitForFinished(5000);
        }
    }

private:
    int port_;
    std::string key_;
    bool tls_;
    QProcess process_;
    QProcess tlsFront_;
    bool started_ = false;
};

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
    ~SilentListener() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

inline bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAll().constData());
        return false;
    }
    return true;
}

// A certificate authority and a server certificate for 127.0.0.1 signed by it.
struct TestCertificates {
    std::string caFile, certFile, keyFile;
    bool ok = false;
    explicit TestCertificates(const std::filesystem::path& dir)
    {
        const QString d = QString::fromStdString(dir.string());
        caFile = (dir / "ca.pem").string();
        certFile = (dir / "cert.pem").string();
        keyFile = (dir / "key.pem").string();
        {
            std::ofstream ext(dir / "ext.cnf");
            ext << "subjectAltName=IP:127.0.0.1\n";
        }
        ok = runTool("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                 "-keyout", d + "/ca.key", "-out", d + "/ca.pem", "-days", "2", "-subj", "/CN=Live Test CA"}) &&
             runTool("openssl", {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                                 d + "/key.pem", "-out", d + "/server.csr", "-subj", "/CN=127.0.0.1"}) &&
             runTool("openssl", {"x509", "-req", "-in", d + "/server.csr", "-CA", d + "/ca.pem", "-CAkey", d + "/ca.key",
                                 "-CAcreateserial", "-out", d + "/cert.pem", "-days", "2", "-extfile", d + "/ext.cnf"});
    }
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
