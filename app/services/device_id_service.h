#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

// What sign-in and registration send to tie the account to this PC: "platform" and
// "device_id", added key for key to the request body.
struct DeviceIdentity {
    QString platform; // "linux"
    QString deviceId; // the fingerprint of MachineIdService
};

class DeviceIdService {
public:
    // The identity, or nothing when no fingerprint could be made. Never fails.
    static QCoro::Task<std::optional<DeviceIdentity>> get();
    static void resetForTesting();
};
