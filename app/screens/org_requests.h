#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

// The backend round trips the organisation screens share: a list read into a screen and
// an action whose reply is told in the screen's snack bar. Each checks that the screen
// still stands before it tells anything, since a screen can be closed while it waits.
class OrgRequests {
public:
    using Json = nlohmann::ordered_json;

    // The snack bar of the organisation screens: red for a failure.
    static void snack(QWidget* host, const QString& text, bool error);
    // The objects under `key` of a good reply; nothing on a refusal or a failure, told in
    // `host`'s snack bar unless `quiet`. Nothing either once `host` is gone.
    static QCoro::Task<std::optional<Json>> list(QPointer<QWidget> host, QCoro::Task<Json> asking, const char* key, bool quiet = false);
    // Tells the reply's message (or why it failed); true when the backend did it and
    // `host` still stands.
    static QCoro::Task<bool> send(QPointer<QWidget> host, QCoro::Task<Json> sending);
};
