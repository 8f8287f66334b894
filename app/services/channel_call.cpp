/*
 * Sends a method call to the native side and lets a coroutine wait for its answer. invokeRaw
 * shares one pending reply between the answer callbacks, the optional timer and its own awaiter;
 * whichever of answer and timer comes first fills it and queues the waiter's resumption. invoke
 * wraps that call, turning JSON into channel values and back.
 */
#include "app/services/channel_call.h"

#include <QCoreApplication>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>

#include "engine/encodable_json.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"
#include "engine_qt/embedding.h"

namespace {

// Shared by the callbacks, the timer and the awaiter, so a late answer still finds it alive after
// the caller has gone on. It has no lock: its users must stay on one thread.
struct PendingReply {
    bool done = false;
    ChannelCall::RawReply reply;
    std::coroutine_handle<> waiter;

    void finish(ChannelCall::RawReply r)
    {
        // The first reply wins, so an answer after the timeout, or a timeout after the answer,
        // changes nothing.
        if (done)
            return;
        reply = std::move(r);
        done = true;
        // The handle is cleared as it is queued, so it is resumed just once.
        if (auto h = std::exchange(waiter, nullptr))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

struct ReplyAwaiter {
    std::shared_ptr<PendingReply> pending;
    // An answer that came during invokeMethod is taken at once, without suspending.
    bool await_ready() const { return pending->done; }
    void await_suspend(std::coroutine_handle<> h) { pending->waiter = h; }
    ChannelCall::RawReply await_resume() { return std::move(pending->reply); }
};

ChannelCall::RawReply failure(QString code, QString text)
{
    ChannelCall::RawReply r;
    r.code = std::move(code);
    r.error = std::move(text);
    return r;
}

std::unique_ptr<engine::MethodResult> resultInto(std::shared_ptr<PendingReply> pending)
{
    return std::make_unique<engine::MethodResultFunctions>(
        [pending](const engine::EncodableValue& v) {
            ChannelCall::RawReply r;
            r.value = v;
            pending->finish(std::move(r));
        },
        [pending](const std::string& code, const std::string& message, const engine::EncodableValue&) {
            ChannelCall::RawReply r = failure(QString::fromStdString(code),
                                              QString::fromStdString(message.empty() ? code : code + ": " + message));
            // Kept apart from error, which joins both: code "E" with message "busy" gives "E:
            // busy".
            r.message = QString::fromStdString(message);
            pending->finish(std::move(r));
        },
        [pending] { pending->finish(failure(QStringLiteral("not_implemented"), QStringLiteral("not implemented"))); });
}

} // namespace

QCoro::Task<ChannelCall::RawReply> ChannelCall::invokeRaw(QString channel, QString method,
                                                          engine::EncodableValue arguments, int timeoutMs)
{
    engine_qt::Embedding* embedding = engine_qt::Embedding::current();
    if (!embedding)
        co_return failure(QStringLiteral("no_embedding"), QStringLiteral("no native embedding"));
    auto pending = std::make_shared<PendingReply>();
    // The channel must outlive the call: the messenger answers through it.
    auto ch = std::make_shared<engine::MethodChannel>(embedding->messenger(), channel.toStdString());
    ch->invokeMethod(method.toStdString(), std::move(arguments), resultInto(pending));
    // No timer is needed when the answer arrived within the call itself.
    if (timeoutMs > 0 && !pending->done)
        QTimer::singleShot(timeoutMs, QCoreApplication::instance(), [pending, method] {
            pending->finish(failure(QStringLiteral("timeout"), method + QStringLiteral(" was not answered")));
        });
    ReplyAwaiter awaiter{pending};
    RawReply reply = co_await awaiter;
    co_return reply;
}

QCoro::Task<ChannelCall::Reply> ChannelCall::invoke(QString channel, QString method)
{
    return invoke(std::move(channel), std::move(method), nullptr);
}

QCoro::Task<ChannelCall::Reply> ChannelCall::invoke(QString channel, QString method, nlohmann::ordered_json arguments,
                                                    int timeoutMs)
{
    auto call = invokeRaw(channel, method, EncodableJson::toEncodable(arguments), timeoutMs);
    RawReply raw = co_await call;
    Reply reply;
    // The error code and the separate message are dropped here; a caller who needs them uses
    // invokeRaw.
    if (raw.value)
        reply.value = EncodableJson::toJson(*raw.value);
    else
        reply.error = raw.error;
    co_return reply;
}
