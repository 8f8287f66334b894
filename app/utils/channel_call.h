#pragma once
// Awaiting one method call on a channel of the application's messenger end.

#include <qcoro/qcorofwd.h>

#include <stdexcept>
#include <string>

namespace engine {
class EncodableValue;
}

// The other end answered with an error, did not implement the method, did not answer
// in time, or there is no engine to ask. code() is the engine's code ("BUSY"),
// "NOT_IMPLEMENTED", "TIMEOUT" or "NO_ENGINE".
class ChannelCallError : public std::runtime_error {
public:
    ChannelCallError(std::string code, std::string message);
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    std::string code_;
    std::string message_;
};

// The reply of `method` on `channel`. A timeout of 0 or less waits for ever; a reply
// that comes after the timeout is dropped.
QCoro::Task<engine::EncodableValue> callChannel(const std::string& channel, const std::string& method,
                                                engine::EncodableValue arguments, int timeoutMs = 0);
