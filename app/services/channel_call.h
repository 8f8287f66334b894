#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

#include "engine/encodable_value.h"

// One awaited method call from an app service to the native plug-ins, over the
// application's end of the current embedding's messenger. Replies arrive on the UI
// thread. The reply comes back as JSON; a missing embedding, an error answer or a
// method nobody answers give no value and the error text.
class ChannelCall {
public:
    struct Reply {
        std::optional<nlohmann::ordered_json> value;
        QString error; // empty when value is set
    };

    static QCoro::Task<Reply> invoke(QString channel, QString method,
                                     nlohmann::ordered_json arguments = nullptr);

    // The reply as the channel's own value (byte arrays stay bytes).
    struct RawReply {
        std::optional<engine::EncodableValue> value;
        QString code;  // the error code of an error answer; "not_implemented"; "no_embedding"
        QString error; // empty when value is set
    };
    static QCoro::Task<RawReply> invokeRaw(QString channel, QString method, engine::EncodableValue arguments = {});
};
