#include "app/services/live/live_preview_session.h"

#include <qcoro/qcorotask.h>

#include "app/services/channel_call.h"

LivePreviewSession& LivePreviewSession::instance()
{
    static LivePreviewSession session;
    return session;
}

QCoro::Task<std::optional<std::uint32_t>> LivePreviewSession::pickColor(double x, double y)
{
    auto call = ChannelCall::invoke(QString::fromLatin1(kChannel), QStringLiteral("pickColor"),
                                   nlohmann::ordered_json{{"x", x}, {"y", y}});
    const ChannelCall::Reply reply = co_await call;
    if (!reply.value || !reply.value->is_number_integer())
        co_return std::nullopt;
    const auto v = std::uint32_t(reply.value->get<std::int64_t>());
    if (v == 0)
        co_return std::nullopt;
    co_return v;
}
