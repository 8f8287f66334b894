#include "app/services/channel_call.h"

#include <coroutine>
#include <memory>

#include "app/utils/encodable_json.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"

namespace {

struct PendingReply {
    bool done = false;
    ChannelCall::Reply reply;
    std::coroutine_handle<> waiter;

    void finish(ChannelCall::Reply r)
    {
        if (done)
            return;
        reply = std::move(r);
        done = true;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }
};

struct ReplyAwaiter {
    std::shared_ptr<PendingReply> pending;
    bool await_ready() const { return pending->done; }
    void await_suspend(std::coroutine_handle<> h) { pending->waiter = h; }
    ChannelCall::Reply await_resume() { return std::move(pending->reply); }
};

ChannelCall::Reply failure(QString text)
{
    ChannelCall::Reply r;
    r.error = std::move(text);
    return r;
}

std::unique_ptr<engine::MethodResult> resultInto(std::shared_ptr<PendingReply> pending)
{
    return std::make_unique<engine::MethodResultFunctions>(
        [pending](const engine::EncodableValue& v) {
            ChannelCall::Reply r;
            r.value = EncodableJson::toJson(v);
            pending->finish(std::move(r));
        },
        [pending](const std::string& code, const std::string& message, const engine::EncodableValue&) {
            pending->finish(failure(QString::fromStdString(code + ": " + message)));
        },
        [pending] { pending->finish(failure(QStringLiteral("not implemented"))); });
}

} // namespace

QCoro::Task<ChannelCall::Reply> ChannelCall::invoke(QString channel, QString method, nlohmann::ordered_json arguments)
{
    engine_qt::Embedding* embedding = engine_qt::Embedding::current();
    if (!embedding)
        co_return failure(QStringLiteral("no native embedding"));
    auto pending = std::make_shared<PendingReply>();
    // The channel must outlive the call: the messenger answers through it.
    auto ch = std::make_shared<engine::MethodChannel>(embedding->messenger(), channel.toStdString());
    ch->invokeMethod(method.toStdString(), EncodableJson::toEncodable(arguments), resultInto(pending));
    ReplyAwaiter awaiter{pending};
    Reply reply = co_await awaiter;
    co_return reply;
}
