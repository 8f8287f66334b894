#pragma once
// The shared calls of the live engine clients: one per kind of wrapper (command,
// yes/no, integer, text, JSON), each turning every failure into the kind's neutral
// answer. A failed call writes one line on the debug category "tarnwick.live.channel"
// (off by default) with the method and the error code only: arguments carry stream
// keys inside output URLs and never reach a log.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "engine/encodable_value.h"

class LiveChannelCall {
public:
    // What one call gave: the answer, or the failure with its user-facing text.
    struct Outcome {
        std::optional<engine::EncodableValue> value;
        QString code;
        // A platform error's message, its code when the message is empty; any other
        // failure as the network error handler words it.
        QString errorText;
        bool ok() const { return value.has_value(); }
    };

    static const char* programChannel();

    // One call on `channel`; an unanswered call fails after `timeoutMs` (0: never).
    static QCoro::Task<Outcome> call(QString channel, QString method, engine::EncodableValue arguments,
                                     int timeoutMs = 0);
    static QCoro::Task<Outcome> call(QString method, engine::EncodableValue arguments = {});

    static QCoro::Task<void> command(QString method, engine::EncodableValue arguments = {});
    static QCoro::Task<bool> yesNo(QString method, engine::EncodableValue arguments = {});
    static QCoro::Task<std::optional<std::int64_t>> integer(QString method, engine::EncodableValue arguments = {});
    static QCoro::Task<std::optional<QString>> text(QString method, engine::EncodableValue arguments = {});
    // The answer decoded as JSON; nothing when it is not a text or not JSON.
    static QCoro::Task<std::optional<nlohmann::json>> json(QString method, engine::EncodableValue arguments = {},
                                                          int timeoutMs = 0);

    // The one place that decodes JSON from the engines: bounded in size and depth.
    static std::optional<nlohmann::json> parseEngineJson(const QString& text);
    // An argument map with text keys.
    static engine::EncodableMap args(std::initializer_list<std::pair<const char*, engine::EncodableValue>> entries);
    // A text, or null for nothing.
    static engine::EncodableValue textOrNull(const std::optional<QString>& text);

    // Arguments both engines take alike. A frame rectangle of fewer than four sides is
    // not sent (nothing); a missing side takes the full frame's.
    static engine::EncodableMap frameArgs(const std::optional<QString>& path, bool chroma, std::int64_t color,
                                          double threshold, double softness, double spill, double clipBlack,
                                          double clipWhite);
    static std::optional<engine::EncodableMap>
    frameRectArgs(const std::optional<std::vector<std::optional<double>>>& rect);
    static engine::EncodableMap reflectionArgs(int win, const std::optional<engine::EncodableMap>& reflection);
    static engine::EncodableMap pinArgs(int win, const std::vector<double>& pin);

    // Reading answers: a boolean that is true; a number (truncated by the caller); any
    // value as text (texts as they are, other values as JSON; nothing when absent or null).
    static bool jsonFlag(const nlohmann::json& object, const char* key);
    static std::optional<double> jsonNumber(const nlohmann::json& object, const char* key);
    static std::optional<QString> jsonText(const nlohmann::json& object, const char* key);
    // A number truncated towards zero into int's range (0 for not-a-number).
    static int truncatedInt(double value);
    static const engine::EncodableValue* mapValue(const engine::EncodableValue& map, const char* key);
    static std::optional<double> numberOf(const engine::EncodableValue* value);

    // A channel value as JSON text (for the map and list arguments sent as text).
    static std::string toJsonText(const engine::EncodableValue& value);
};
