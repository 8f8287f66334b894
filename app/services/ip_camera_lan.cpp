#include "app/services/ip_camera_lan.h"
#include "app/services/cloudflare_turn_key.h"

#include "app/services/live/live_stream_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace {

class StandardIpCameraLan final : public IpCameraLan {
public:
    void lanSlot(const QString&, const QString&) override {}
    void setLanSlotName(const QString&, const QString&) override {}
    void removeLanSlot(const QString&) override {}
    void removeLanSlots() override {}
    QCoro::Task<bool> lanPhoneOffer(QString, QString, QString, QString, QString) override { co_return false; }
    QCoro::Task<void> lanPhoneGone(QString) override { co_return; }
    void lanCandidate(const QString&, const QString&, const std::optional<QString>&, int) override {}
    void lanAnswer(const QString&, const QString&) override {}
    QCoro::Task<bool> sendCtrl(QString peer, QString json) override
    {
        auto send = LiveStreamService::vcSendCtrl(peer, json);
        co_return co_await send;
    }
    QCoro::Task<Json> publicIce() override
    {
        auto minting = CloudflareTurnKey::instance().publicIce();
        const std::vector<CloudflareTurnKey::Json> servers = co_await minting;
        Json list = Json::array();
        for (const CloudflareTurnKey::Json& server : servers)
            list.push_back(server);
        co_return list;
    }
};

} // namespace

IpCameraLan& IpCameraLan::standard()
{
    static StandardIpCameraLan lan;
    return lan;
}
