#pragma once
// A plug-in's registrar whose channel answers can be held back: the plug-in does its work
// as ever, and the answer to the call named waits until the test lets it go, as an answer
// from a slow engine would. The calls after it (progress polls) are answered as usual.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/binary_messenger.h"
#include "engine/method_codec.h"
#include "engine/plugin_registrar.h"

class HeldReplies {
public:
    HeldReplies() = default;
    HeldReplies(const HeldReplies&) = delete;
    HeldReplies& operator=(const HeldReplies&) = delete;

    // What the plug-in registers with in place of `real` (which must outlive it).
    engine::PluginRegistrar* wrap(engine::PluginRegistrar* real)
    {
        registrar_ = std::make_unique<Registrar>(*real, *this);
        return registrar_.get();
    }
    // The answer to the `nth` call of `method` from now on (1: the next one) waits for release().
    void holdReply(std::string method, int nth)
    {
        std::lock_guard lock(mutex_);
        heldMethod_ = std::move(method);
        heldCall_ = calls_[heldMethod_] + nth;
    }
    // The held call was answered by the plug-in and waits.
    bool holding() const
    {
        std::lock_guard lock(mutex_);
        return !waiting_.empty();
    }
    void release()
    {
        std::vector<std::pair<engine::BinaryReply, std::vector<uint8_t>>> answers;
        {
            std::lock_guard lock(mutex_);
            heldMethod_.clear();
            answers.swap(waiting_);
        }
        for (auto& [reply, bytes] : answers)
            reply(bytes.data(), bytes.size());
    }

private:
    class Messenger : public engine::BinaryMessenger {
    public:
        Messenger(engine::BinaryMessenger& real, HeldReplies& owner) : real_(real), owner_(owner) {}
        void send(const std::string& channel, std::vector<uint8_t> message, engine::BinaryReply reply) const override
        {
            real_.send(channel, std::move(message), std::move(reply));
        }
        void setMessageHandler(const std::string& channel, engine::BinaryMessageHandler handler) override
        {
            if (!handler) {
                real_.setMessageHandler(channel, nullptr);
                return;
            }
            HeldReplies* owner = &owner_;
            real_.setMessageHandler(channel, [owner, handler](const uint8_t* message, size_t size, engine::BinaryReply reply) {
                handler(message, size, owner->passOrHold(message, size, std::move(reply)));
            });
        }

    private:
        engine::BinaryMessenger& real_;
        HeldReplies& owner_;
    };

    class Registrar : public engine::PluginRegistrar {
    public:
        Registrar(engine::PluginRegistrar& real, HeldReplies& owner) : real_(real), messenger_(*real.messenger(), owner) {}
        const std::string& pluginName() const override { return real_.pluginName(); }
        engine::BinaryMessenger* messenger() override { return &messenger_; }
        engine::TextureRegistrar* textureRegistrar() override { return real_.textureRegistrar(); }
        engine::TaskRunner* taskRunner() override { return real_.taskRunner(); }
        engine::WindowService* windowService() override { return real_.windowService(); }
        void addPlugin(std::unique_ptr<engine::Plugin> plugin) override { real_.addPlugin(std::move(plugin)); }

    private:
        engine::PluginRegistrar& real_;
        Messenger messenger_;
    };

    engine::BinaryReply passOrHold(const uint8_t* message, size_t size, engine::BinaryReply reply)
    {
        const auto call = engine::StandardMethodCodec::instance().decodeMethodCall(message, size);
        {
            std::lock_guard lock(mutex_);
            if (!call || ++calls_[call->methodName()] != heldCall_ || call->methodName() != heldMethod_)
                return reply;
        }
        return [this, reply = std::move(reply)](const uint8_t* data, size_t length) {
            {
                std::lock_guard lock(mutex_);
                if (!heldMethod_.empty()) {
                    waiting_.emplace_back(reply, std::vector<uint8_t>(data, data + length));
                    return;
                }
            }
            reply(data, length); // let go before it came
        };
    }

    mutable std::mutex mutex_;
    std::map<std::string, int> calls_;
    std::string heldMethod_;
    int heldCall_ = 0;
    std::vector<std::pair<engine::BinaryReply, std::vector<uint8_t>>> waiting_;
    std::unique_ptr<Registrar> registrar_;
};
