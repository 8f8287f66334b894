#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

#include "engine/encodable_value.h"

// One awaited method call from an app service to the native plug-ins, over the
// application's end of the current embedding's messenger. The waiting coroutine is
// resumed from the event loop, never from inside the messenger's delivery. A missing
// embedding, an error answer, a method nobody answers or a call not answered within
// `timeoutMs` (0: no limit; a later answer is dropped) give no value and the error.
class ChannelCall {
public:
    // The reply as the channel's own value (byte arrays stay bytes).
    struct RawReply {
        std::optional<engine::EncodableValue> value;
        // The error code of an error answer, "not_implemented", "no_embedding" or "timeout".
        QString code;
        QString error; // empty when value is set
        // An error answer's own message (empty when it sent none); absent for the
        // other failures, whose text is in `error`.
        std::optional<QString> message;
    };
    static QCoro::Task<RawReply> invokeRaw(QString channel, QString method, engine::EncodableValue arguments = {},
                                           int timeoutMs = 0);

    // The reply as JSON.
    struct Reply {
        std::optional<nlohmann::ordered_json> value;
        QString error; // empty when value is set
    };
    static QCoro::Task<Reply> invoke(QString channel, QString method, nlohmann::ordered_json arguments,
                                     int timeoutMs = 0);
    static QCoro::Task<Reply> invoke(QString channel, QString method);
};
