#include "app/services/device_id_service.h"

#include <qcoro/qcorotask.h>

#include "app/services/machine_id_service.h"

namespace {
std::optional<QString>& kept()
{
    static std::optional<QString> value;
    return value;
}
} // namespace

QCoro::Task<std::optional<DeviceIdentity>> DeviceIdService::get()
{
    try {
        if (!kept() || kept()->isEmpty())
            kept() = co_await MachineIdService::getMachineId();
        if (kept()->isEmpty())
            co_return std::nullopt;
        co_return DeviceIdentity{QStringLiteral("linux"), *kept()};
    } catch (...) {
        co_return std::nullopt;
    }
}

void DeviceIdService::resetForTesting()
{
    kept().reset();
    MachineIdService::resetForTesting();
}
