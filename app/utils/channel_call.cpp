#include "app/utils/channel_call.h"

#include "engine/encodable_value.h"
#include "engine/method_channel.h"
#include "engine_qt/embedding.h"

#include <QCoreApplication>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>

namespace {

struct CallState {
    bool finished = false;
    engine::EncodableValue value;
    std::optional<ChannelCallError> error;
    std::coroutine_handle<> waiter;

    void finish(engine::EncodableValue v, std::optional<ChannelCallError> e)
    {
        if (finished)
            return;
        finished = true;
        value = std::move(v);
        error = std::move(e);
        // Resumed from the event loop, never from inside the messenger's delivery.
        if (auto h = std::exchange(waiter, nullptr))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }
};

struct CallAwaiter {
    std::shared_ptr<CallState> state;
    bool await_ready() const { return state->finished; }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    engine::EncodableValue await_resume()
    {
        if (state->error)
            throw *state->error;
        return std::move(state->value);
    }
};

std::unique_ptr<engine::MethodResult> resultFor(const std::shared_ptr<CallState>& state)
{
    return std::make_unique<engine::MethodResultFunctions>(
        [state](const engine::EncodableValue& v) { state->finish(v, std::nullopt); },
        [state](const std::string& code, const std::string& message, const engine::EncodableValue&) {
            state->finish({}, ChannelCallError(code, message));
        },
        [state] { state->finish({}, ChannelCallError("NOT_IMPLEMENTED", "Method not implemented")); });
}

} // namespace

ChannelCallError::ChannelCallError(std::string code, std::string message)
    : std::runtime_error(message.empty() ? code : code + ": " + message), code_(std::move(code)),
      message_(std::move(message))
{
}

QCoro::Task<engine::EncodableValue> callChannel(const std::string& channel, const std::string& method,
                                                engine::EncodableValue arguments, int timeoutMs)
{
    auto* embedding = engine_qt::Embedding::current();
    if (!embedding)
        throw ChannelCallError("NO_ENGINE", "The native engine is not running");
    auto state = std::make_shared<CallState>();
    engine::MethodChannel(embedding->messenger(), channel).invokeMethod(method, std::move(arguments), resultFor(state));
    if (timeoutMs > 0 && !state->finished)
        QTimer::singleShot(timeoutMs, QCoreApplication::instance(), [state, method] {
            state->finish({}, ChannelCallError("TIMEOUT", method + " was not answered"));
        });
    CallAwaiter awaiter{state};
    co_return co_await awaiter;
}
