#pragma once
// A loopback RTMP(S) server for tests: an `ffmpeg -listen 1` child that copies the one
// FLV stream it receives into a file, with socat ending TLS in front of it for rtmps://;
// a test certificate authority made with openssl; free loopback ports. Everything binds
// to 127.0.0.1 and every child is stopped by its pid.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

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

// Whether a socket on 127.0.0.1:port, as /proc/net/tcp lists it, passes `test` (given
// its state, "0A" listening or "01" connected, and its inode).
template <class Test>
bool anyLoopbackSocket(int port, Test test)
{
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (local == wanted && test(state, inode))
            return true;
    }
    return false;
}

// Whether something listens on 127.0.0.1:port, read from /proc so the listener's one
// accept is not spent on a probe.
inline bool loopbackListening(int port)
{
    return anyLoopbackSocket(port, [](const std::string& state, const std::string&) { return state == "0A"; });
}

// Whether process `pid` holds a socket on 127.0.0.1:port that listens, or the one client
// it accepted there. An `ffmpeg -listen 1` stops listening once it accepts, and a client
// that keeps reconnecting (a muxer retrying the port) can take it within a millisecond,
// so "listening" alone is a window a poll can miss; the accepted connection lasts.
inline bool loopbackPortTakenBy(pid_t pid, int port)
{
    std::set<std::string> sockets;
    std::error_code error;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (std::filesystem::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        const std::string target = std::filesystem::read_symlink(it->path(), linkError).string();
        if (!linkError && target.rfind("socket:[", 0) == 0)
            sockets.insert(target.substr(8, target.size() - 9));
    }
    return anyLoopbackSocket(port, [&](const std::string& state, const std::string& inode) {
        return (state == "0A" || state == "01") && sockets.count(inode);
    });
}

// Blocks the calling thread (no event loop runs) until `done` or the time is up; the
// last answer.
inline bool blockUntil(const std::function<bool()>& done, int timeoutMs)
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
                       const std::string& certFile = {}, const std::string& keyFile = {},
                       const std::string& app = "app")
        : port_(port), key_(streamKey), app_(app), tls_(!certFile.empty())
    {
        const int rtmpPort = tls_ ? freeLoopbackPort() : port;
        QStringList args{"-hide_banner", "-loglevel", "error", "-y", "-listen", "1", "-f", "flv", "-i",
                         QString("rtmp://127.0.0.1:%1/%2/%3")
                             .arg(rtmpPort)
                             .arg(QString::fromStdString(app), QString::fromStdString(streamKey)),
                         "-c", "copy", "-f", "flv", QString::fromStdString(outFile)};
        process_.setStandardErrorFile(QString::fromStdString(outFile + ".log"));
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start("ffmpeg", args);
        started_ = process_.waitForStarted(10000) && takes(process_, rtmpPort);
        if (tls_ && started_) {
            tlsFront_.setStandardErrorFile(QString::fromStdString(outFile + ".tls.log"));
            tlsFront_.start("socat", {QString("OPENSSL-LISTEN:%1,bind=127.0.0.1,reuseaddr,cert=%2,key=%3,verify=0")
                                          .arg(port)
                                          .arg(QString::fromStdString(certFile), QString::fromStdString(keyFile)),
                                      QString("TCP:127.0.0.1:%1").arg(rtmpPort)});
            started_ = tlsFront_.waitForStarted(10000) && takes(tlsFront_, port);
        }
    }
    ~LoopbackRtmpServer() { kill(); }
    bool started() const { return started_; }
    int port() const { return port_; }
    std::string url() const
    {
        return std::string(tls_ ? "rtmps" : "rtmp") + "://127.0.0.1:" + std::to_string(port_) + "/" + app_ + "/" + key_;
    }
    pid_t pid() const { return static_cast<pid_t>(process_.processId()); }
    void pause() { ::kill(pid(), SIGSTOP); }
    void resume() { ::kill(pid(), SIGCONT); }
    // Waits for ffmpeg to end by itself (the stream ended); true when it did. (A caller
    // that ran an event loop may have seen the end already.)
    bool finish(int timeoutMs = 15000)
    {
        return process_.state() == QProcess::NotRunning || process_.waitForFinished(timeoutMs);
    }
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
    // The child took its port: it listens there, or already took the client that
    // connected at once (a reconnecting muxer does).
    static bool takes(QProcess& child, int onPort)
    {
        const auto id = static_cast<pid_t>(child.processId());
        return blockUntil([id, onPort] { return loopbackPortTakenBy(id, onPort); }, 10000);
    }

    int port_;
    std::string key_;
    std::string app_;
    bool tls_;
    QProcess process_;
    QProcess tlsFront_;
    bool started_ = false;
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

} // namespace testsupport
