#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The result of ApiService::getBytes. Never a failure: errors are in `error`.
struct BytesResult {
    std::optional<QByteArray> bytes; // the body on 2xx
    std::optional<QString> error;    // a sentence for the user
    int status = 0;                  // HTTP status, 0 when no reply arrived
};
