#pragma once
// What the DeckLink dialogs share with the engine: the driver check and device list they
// open with, and their settings map in the engine's call form.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

#include "engine/encodable_value.h"

class LiveDeckLinkDriver {
public:
    using Lister = QCoro::Task<std::vector<nlohmann::json>> (*)();

    struct Scan {
        QString issue; // why the driver cannot be used; empty when it can
        std::vector<nlohmann::json> devices;
    };

    // The devices `list` offers, asked only once the driver proved usable; none once
    // `owner` is gone, which the caller checks after the wait.
    static QCoro::Task<Scan> scan(QPointer<QObject> owner, Lister list);
    // The map as the engine's call arguments; an empty map for anything but an object.
    static engine::EncodableMap callArgs(const nlohmann::ordered_json& map);
};
