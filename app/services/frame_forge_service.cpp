#include "app/services/frame_forge_service.h"

#include <QDebug>

#include "app/services/channel_call.h"
#include "app/services/media_capabilities_service.h"

QCoro::Task<std::optional<nlohmann::ordered_json>> FrameForgeService::detectHardware()
{
    try {
        auto call = ChannelCall::invoke(QString::fromLatin1(kChannel), QStringLiteral("detectHardware"));
        ChannelCall::Reply reply = co_await call;
        if (!reply.value) {
            qWarning().noquote() << "[HwDetect] native detectHardware failed: " + reply.error;
            co_return std::nullopt;
        }
        if (!reply.value->is_object())
            co_return std::nullopt;
        std::optional<nlohmann::ordered_json> map = *reply.value;
        co_return map;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[HwDetect] native detectHardware failed: " << e.what();
        co_return std::nullopt;
    }
}

void FrameForgeService::installHardwareDetector()
{
    MediaCapabilitiesService::setDetector([] { return detectHardware(); });
}
