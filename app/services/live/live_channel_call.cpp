/*
 * Carries the live clients' requests over an engine channel and turns each reply into a plain C++
 * value. The map builders shape the arguments; the call that names its channel sends them through
 * ChannelCall::invokeRaw and folds the reply into an Outcome, which holds either a value or a code
 * with its text. The typed wrappers sit on that call and reduce the Outcome to one kind of answer,
 * so a failure and an answer of the wrong type look the same to their callers.
 */
#include "app/services/live/live_channel_call.h"

#include <QLoggingCategory>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/services/channel_call.h"
#include "app/services/network_error_handler.h"

// Debug lines are off unless the rules switch them on ("tarnwick.live.channel.debug=true").
Q_LOGGING_CATEGORY(lcLiveChannel, "tarnwick.live.channel", QtInfoMsg)

const char* LiveChannelCall::programChannel() { return "com.orv.pellorin.tarnwickapp/live_stream"; }

engine::EncodableMap LiveChannelCall::args(
    std::initializer_list<std::pair<const char*, engine::EncodableValue>> entries)
{
    engine::EncodableMap map;
    // A key listed twice keeps its later value.
    for (const auto& [key, value] : entries)
        map[engine::EncodableValue(key)] = value;
    return map;
}

engine::EncodableValue LiveChannelCall::textOrNull(const std::optional<QString>& text)
{
    return text ? engine::EncodableValue(text->toStdString()) : engine::EncodableValue();
}

engine::EncodableMap LiveChannelCall::frameArgs(const std::optional<QString>& path, bool chroma, std::int64_t color,
                                                double threshold, double softness, double spill, double clipBlack,
                                                double clipWhite)
{
    return args({{"path", textOrNull(path)},
                 {"chroma", chroma},
                 {"color", color},
                 {"threshold", threshold},
                 {"softness", softness},
                 {"spill", spill},
                 {"clipBlack", clipBlack},
                 {"clipWhite", clipWhite}});
}

std::optional<engine::EncodableMap>
LiveChannelCall::frameRectArgs(const std::optional<std::vector<std::optional<double>>>& rect)
{
    // No rectangle at all means the full frame, while a short one yields no map, which also keeps
    // the indexing below in range. For example {0.25, none, 0.5, none} gives x 0.25, y 0, w 0.5, h
    // 1; entries past the fourth are ignored.
    if (rect && rect->size() < 4)
        return std::nullopt;
    auto at = [&rect](std::size_t i, double fallback) { return rect && (*rect)[i] ? *(*rect)[i] : fallback; };
    return args({{"x", at(0, 0.0)}, {"y", at(1, 0.0)}, {"w", at(2, 1.0)}, {"h", at(3, 1.0)}});
}

engine::EncodableMap LiveChannelCall::reflectionArgs(int win, const std::optional<engine::EncodableMap>& reflection)
{
    // Without a reflection the engine gets an empty text, not a null or a missing key.
    const std::string json = reflection ? toJsonText(engine::EncodableValue(*reflection)) : std::string();
    return args({{"win", win}, {"json", json}});
}

engine::EncodableMap LiveChannelCall::pinArgs(int win, const std::vector<double>& pin)
{
    engine::EncodableList corners;
    for (double v : pin)
        corners.emplace_back(v);
    return args({{"win", win}, {"pin", std::move(corners)}});
}

QCoro::Task<LiveChannelCall::Outcome> LiveChannelCall::call(QString channel, QString method,
                                                            engine::EncodableValue arguments, int timeoutMs)
{
    auto invoking = ChannelCall::invokeRaw(channel, method, std::move(arguments), timeoutMs);
    ChannelCall::RawReply raw = co_await invoking;
    Outcome outcome;
    if (raw.value) {
        outcome.value = std::move(raw.value);
        co_return outcome;
    }
    outcome.code = raw.code;
    // Only a missing message goes through the error handler, and the error text is wrapped in an
    // exception for it; an empty message still leaves the user the code.
    if (raw.message)
        outcome.errorText = raw.message->isEmpty() ? raw.code : *raw.message;
    else
        outcome.errorText = NetworkErrorHandler::friendly(std::runtime_error(raw.error.toStdString()));
    qCDebug(lcLiveChannel).noquote() << method << "failed:" << raw.code;
    co_return outcome;
}

QCoro::Task<LiveChannelCall::Outcome> LiveChannelCall::call(QString method, engine::EncodableValue arguments)
{
    return call(QString::fromLatin1(programChannel()), std::move(method), std::move(arguments));
}

QCoro::Task<void> LiveChannelCall::command(QString method, engine::EncodableValue arguments)
{
    auto calling = call(std::move(method), std::move(arguments));
    co_await calling;
}

QCoro::Task<bool> LiveChannelCall::yesNo(QString method, engine::EncodableValue arguments)
{
    auto calling = call(std::move(method), std::move(arguments));
    const Outcome outcome = co_await calling;
    // The pointer looks into `outcome`, which stays alive until the co_return. A failed call, a
    // null and a non-boolean all end as false.
    const bool* answer = outcome.value ? outcome.value->getIf<bool>() : nullptr;
    co_return answer && *answer;
}

QCoro::Task<std::optional<std::int64_t>> LiveChannelCall::integer(QString method, engine::EncodableValue arguments)
{
    auto calling = call(std::move(method), std::move(arguments));
    const Outcome outcome = co_await calling;
    // Both integer widths are accepted and widened to 64 bits; a double is refused, even a whole
    // one such as 3.0.
    if (outcome.value && (outcome.value->is<int32_t>() || outcome.value->is<int64_t>()))
        co_return outcome.value->longValue();
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LiveChannelCall::text(QString method, engine::EncodableValue arguments)
{
    auto calling = call(std::move(method), std::move(arguments));
    const Outcome outcome = co_await calling;
    const std::string* answer = outcome.value ? outcome.value->getIf<std::string>() : nullptr;
    if (!answer)
        co_return std::nullopt;
    co_return QString::fromStdString(*answer);
}

QCoro::Task<std::optional<nlohmann::json>> LiveChannelCall::json(QString method, engine::EncodableValue arguments,
                                                                 int timeoutMs)
{
    // Names the channel itself because the shorter overload has no timeout to pass on.
    auto calling = call(QString::fromLatin1(programChannel()), std::move(method), std::move(arguments), timeoutMs);
    const Outcome outcome = co_await calling;
    const std::string* answer = outcome.value ? outcome.value->getIf<std::string>() : nullptr;
    if (!answer)
        co_return std::nullopt;
    co_return parseEngineJson(QString::fromStdString(*answer));
}

const engine::EncodableValue* LiveChannelCall::mapValue(const engine::EncodableValue& map, const char* key)
{
    const auto* entries = map.getIf<engine::EncodableMap>();
    // A value that is not a map gives null, which numberOf accepts, so the two can be chained
    // without a check between them.
    return entries ? engine::findValue(*entries, key) : nullptr;
}

std::optional<double> LiveChannelCall::numberOf(const engine::EncodableValue* value)
{
    if (!value)
        return std::nullopt;
    if (const auto* d = value->getIf<double>())
        return *d;
    // Beyond 2^53 a 64-bit integer may lose its lowest digits in a double.
    if (value->is<int32_t>() || value->is<int64_t>())
        return double(value->longValue());
    return std::nullopt;
}

int LiveChannelCall::truncatedInt(double value)
{
    // Must come first: both range tests below are false for not-a-number, which would then reach
    // the cast.
    if (std::isnan(value))
        return 0;
    // Casting a double outside int's range is undefined in C++, so such values stop at the limits:
    // 3e9 becomes 2147483647, while -2.9 passes both tests and becomes -2.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}
