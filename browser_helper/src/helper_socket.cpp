/*
 * Wraps one socket descriptor, which it owns and closes, as Qt signals: when the notifier finds it
 * readable, readAll drains the waiting packets and emits message for the good ones, while send
 * writes through the same descriptor. A malformed packet is logged and skipped, and the end of the
 * connection is reported by closed.
 */
#include "helper_socket.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>

#include "browser_protocol.h"

HelperSocket::HelperSocket(int fd, QObject* parent)
    : QObject(parent), fd_(fd), notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this))
{
    connect(notifier_, &QSocketNotifier::activated, this, &HelperSocket::readAll);
}

HelperSocket::~HelperSocket()
{
    ::close(fd_);
}

bool HelperSocket::send(const engine::EncodableMap& message, int fd)
{
    return browser_protocol::sendMessage(fd_, message, fd);
}

void HelperSocket::readAll()
{
    for (;;) {
        browser_protocol::Packet packet;
        std::string error;
        switch (browser_protocol::readMessage(fd_, packet, &error)) {
        case browser_protocol::ReadStatus::Ok:
            // The parent never sends descriptors; one that arrives is not kept.
            if (packet.fd >= 0)
                ::close(packet.fd);
            emit message(packet.message);
            break;
        case browser_protocol::ReadStatus::Bad:
            std::fprintf(stderr, "[BrowserHelper] dropped a message: %s\n", error.c_str());
            break;
        case browser_protocol::ReadStatus::WouldBlock:
            return;
        case browser_protocol::ReadStatus::Closed:
            // A socket whose peer is gone stays readable, so an enabled notifier would fire again
            // and again.
            notifier_->setEnabled(false);
            emit closed();
            return;
        }
    }
}
