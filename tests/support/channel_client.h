#pragma once

// Calls a method channel from a test as the application does, spinning the Qt event
// loop until the reply arrives.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "engine/method_channel.h"
#include "engine/method_result.h"

namespace testsupport {

struct ChannelReply {
    bool done = false;
    bool ok = false;
    bool notImplemented = false;
    engine::EncodableValue value;
    std::string code, message;

    // A value of the success map (null when absent or not a map).
    engine::EncodableValue field(const char* key) const
    {
        const auto* map = value.getIf<engine::EncodableMap>();
        if (!map)
            return {};
        auto it = map->find(engine::EncodableValue(key));
        return it == map->end() ? engine::EncodableValue() : it->second;
    }
};

template <typename Pred>
bool spinUntil(Pred done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    // Sleeps between events (a poll at full speed took a CPU from the threads it waited
    // for); the tick re-checks what changes without an event.
    QTimer wake;
    wake.start(5);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

inline engine::EncodableMap encodableMap(
    std::initializer_list<std::pair<const char*, engine::EncodableValue>> entries)
{
    engine::EncodableMap map;
    for (const auto& [key, value] : entries)
        map[engine::EncodableValue(key)] = value;
    return map;
}

class ChannelClient {
public:
    ChannelClient(engine::BinaryMessenger* messenger, const std::string& name) : channel_(messenger, name) {}

    std::shared_ptr<ChannelReply> send(const std::string& method, engine::EncodableValue args = {})
    {
        auto r = std::make_shared<ChannelReply>();
        channel_.invokeMethod(method, std::move(args),
                              std::make_unique<engine::MethodResultFunctions>(
                                  [r](const engine::EncodableValue& v) {
                                      r->ok = true;
                                      r->value = v;
                                      r->done = true;
                                  },
                                  [r](const std::string& c, const std::string& m,
                                      const engine::EncodableValue&) {
                                      r->code = c;
                                      r->message = m;
                                      r->done = true;
                                  },
                                  [r] {
                                      r->notImplemented = true;
                                      r->done = true;
                                  }));
        return r;
    }

    ChannelReply call(const std::string& method, engine::EncodableValue args = {}, int ms = 20000)
    {
        auto r = send(method, std::move(args));
        EXPECT_TRUE(spinUntil([&] { return r->done; }, ms)) << method << ": no reply";
        return *r;
    }

    engine::MethodChannel& channel() { return channel_; }

private:
    engine::MethodChannel channel_;
};

} // namespace testsupport
