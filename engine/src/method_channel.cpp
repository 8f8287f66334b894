/*
 * Carries method calls over a binary messenger in both directions. An outgoing call is encoded and
 * sent with a callback that decodes the reply envelope and completes the caller's result. An
 * incoming message is decoded and passed to the handler together with a ReplyResult, which encodes
 * the answer and sends it through the messenger's reply. Undecodable input becomes a DECODE_FAILED
 * error on either path.
 */
#include "engine/method_channel.h"

#include <cstdio>

namespace engine {

namespace {

// The result handed to a call handler: encodes the answer and sends it back
// through the messenger's reply. If the handler (or the worker that took the
// result over) drops it unanswered, the caller still gets "not implemented"
// rather than waiting for ever.
class ReplyResult final : public MethodResult {
public:
    ReplyResult(BinaryReply reply, const StandardMethodCodec* codec, std::string context)
        : reply_(std::move(reply)), codec_(codec), context_(std::move(context)) {}
    // The fallback answer has to be sent here and not in the base destructor: by then the
    // overrides, the reply and the codec pointer of this class would already be gone.
    ~ReplyResult() override
    {
        if (!completed()) {
            std::fprintf(stderr, "[MethodChannel] %s: result dropped without an answer\n",
                         context_.c_str());
            notImplemented();
        }
    }

protected:
    void successInternal(const EncodableValue& value) override
    {
        send(codec_->encodeSuccessEnvelope(value));
    }
    void errorInternal(const std::string& code, const std::string& message,
                       const EncodableValue& details) override
    {
        send(codec_->encodeErrorEnvelope(code, message, details));
    }
    // An empty reply is the wire form of "not implemented"; decodeEnvelope reads size 0 that way.
    void notImplementedInternal() override { send({}); }

private:
    void send(const std::vector<uint8_t>& bytes)
    {
        if (reply_)
            reply_(bytes.data(), bytes.size());
    }
    BinaryReply reply_;
    // Not owned, so the codec must outlive each pending result.
    const StandardMethodCodec* codec_;
    std::string context_;
};

} // namespace

MethodChannel::MethodChannel(BinaryMessenger* messenger, std::string name,
                             const StandardMethodCodec* codec)
    : messenger_(messenger), name_(std::move(name)), codec_(codec)
{
}

void MethodChannel::invokeMethod(const std::string& method, EncodableValue arguments,
                                 std::unique_ptr<MethodResult> result) const
{
    auto message = codec_->encodeMethodCall(MethodCall(method, std::move(arguments)));
    // Without a result nobody waits for the answer, so no reply callback is passed.
    if (!result) {
        messenger_->send(name_, std::move(message), nullptr);
        return;
    }
    // std::function needs a copyable callable: share the result.
    std::shared_ptr<MethodResult> shared(std::move(result));
    // The callback captures the codec pointer instead of this, so a reply can still be handled
    // after the channel object is gone.
    const StandardMethodCodec* codec = codec_;
    messenger_->send(name_, std::move(message), [shared, codec](const uint8_t* data, size_t size) {
        std::string why;
        auto env = codec->decodeEnvelope(data, size, &why);
        if (!env) {
            // The caller gets an answer even when the reply is unreadable.
            shared->error("DECODE_FAILED", "Reply could not be decoded: " + why);
            return;
        }
        switch (env->kind) {
        case MethodEnvelope::Kind::Success:
            shared->success(env->value);
            break;
        case MethodEnvelope::Kind::Error:
            shared->error(env->errorCode, env->errorMessage, env->value);
            break;
        case MethodEnvelope::Kind::NotImplemented:
            shared->notImplemented();
            break;
        }
    });
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    // Wrapping an empty handler in the lambda below would leave it calling nothing, so the
    // messenger is given nullptr.
    if (!handler) {
        messenger_->setMessageHandler(name_, nullptr);
        return;
    }
    // Copies for the lambda, which may outlive this channel object.
    const StandardMethodCodec* codec = codec_;
    std::string channel = name_;
    messenger_->setMessageHandler(
        name_, [handler = std::move(handler), codec, channel](const uint8_t* data, size_t size,
                                                               BinaryReply reply) {
            std::string why;
            auto call = codec->decodeMethodCall(data, size, &why);
            if (!call) {
                std::fprintf(stderr, "[MethodChannel] %s: undecodable call (%s)\n", channel.c_str(),
                             why.c_str());
                auto bytes = codec->encodeErrorEnvelope("DECODE_FAILED",
                                                        "Call could not be decoded: " + why, {});
                if (reply)
                    reply(bytes.data(), bytes.size());
                return;
            }
            // The handler owns the result and may keep it to answer later, but the decoded call is
            // a local that ends with this callback. The context, "channel.method", names the call
            // if the result is dropped.
            handler(*call, std::make_unique<ReplyResult>(std::move(reply), codec,
                                                         channel + "." + call->methodName()));
        });
}

} // namespace engine
