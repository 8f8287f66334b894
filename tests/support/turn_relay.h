#pragma once
// A TURN relay for one test: Debian's coturn on 127.0.0.1 at a free port, its REST
// secret the test's own, a private database in the test's folder and no TLS, DTLS, TCP
// listener or admin console. Loopback peers are allowed, so both ends stay on this
// machine. Ready once it answers a STUN binding request; stopped by its pid.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/spawned_process.h"

namespace testsupport {

class TurnRelay {
public:
    static constexpr const char* kProgram = "/usr/bin/turnserver";

    static bool installed() { return ::access(kProgram, X_OK) == 0; }

    // Starts the relay with `secret`, its files in `folder`; false when it did not answer.
    bool start(const std::string& secret, const std::filesystem::path& folder, int waitMs = 10000)
    {
        port_ = freeUdpPort();
        if (port_ <= 0)
            return false;
        log_ = (folder / "turnserver.log").string();
        const std::string port = std::to_string(port_);
        if (!process_.start({kProgram, "-n", "--listening-ip=127.0.0.1", "--relay-ip=127.0.0.1", "--listening-port=" + port,
                             "--use-auth-secret", "--static-auth-secret=" + secret, "--realm=studio.test",
                             "--allow-loopback-peers", "--no-tls", "--no-dtls", "--no-tcp", "--no-cli",
                             "--db=" + (folder / "turn.db").string(), "--pidfile=" + (folder / "turn.pid").string(),
                             "--log-file=stdout", "--simple-log"},
                            log_))
            return false;
        return answersStun(waitMs);
    }
    void stop() { process_.stop(); }

    int port() const { return port_; }
    const std::string& logFile() const { return log_; }

private:
    static int freeUdpPort()
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        int port = -1;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }

    // A binding request (no attributes) every 100 ms until a reply comes back.
    bool answersStun(int waitMs) const
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            return false;
        sockaddr_in relay{};
        relay.sin_family = AF_INET;
        relay.sin_port = htons(uint16_t(port_));
        relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const unsigned char request[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        bool answered = false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (!answered && std::chrono::steady_clock::now() < until) {
            ::sendto(fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&relay), sizeof relay);
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 100) == 1) {
                unsigned char reply[512];
                answered = ::recv(fd, reply, sizeof reply, 0) >= 20 && reply[0] == 0x01 && reply[1] == 0x01;
            }
        }
        ::close(fd);
        return answered;
    }

    SpawnedProcess process_;
    int port_ = -1;
    std::string log_;
};

} // namespace testsupport
