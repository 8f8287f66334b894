#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Delivers the reply bytes of one message. Empty bytes mean that nobody handled it.
// May be called from any thread, at most once.
using BinaryReply = std::function<void(const uint8_t* data, size_t size)>;

// Handles one message arriving on a channel; always called on the UI thread.
using BinaryMessageHandler =
    std::function<void(const uint8_t* message, size_t size, BinaryReply reply)>;

// Carries messages between the application logic and the native plug-ins by channel name.
class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // Sends a message from any thread. The handler runs later on the UI thread;
    // the reply callback also runs on the UI thread. A message on a channel
    // without a handler gets an empty reply.
    virtual void send(const std::string& channel, std::vector<uint8_t> message,
                      BinaryReply reply = nullptr) const = 0;

    // Installs (or, with an empty handler, removes) the channel's handler.
    virtual void setMessageHandler(const std::string& channel, BinaryMessageHandler handler) = 0;
};

} // namespace engine
