/*
 * Forwards the calls of the IpCameraLan interface to the application's shared services: slots,
 * offers, answers and candidates go to VideoCallService, data-channel text goes to
 * LiveStreamService, and the ICE list comes from CloudflareTurnKey. The adapter holds no state of
 * its own, so one object can serve the whole process.
 */
#include "app/services/ip_camera_lan.h"
#include "app/services/cloudflare_turn_key.h"
#include "app/services/video_call_service.h"

#include "app/services/live/live_stream_service.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace {

class StandardIpCameraLan final : public IpCameraLan {
public:
    void lanSlot(const QString& slot, const QString& name) override { VideoCallService::instance()._lanSlot(slot, name); }
    void setLanSlotName(const QString& slot, const QString& name) override
    {
        VideoCallService::instance().setLanSlotName(slot, name);
    }
    void removeLanSlot(const QString& slot) override { VideoCallService::instance().removeLanSlot(slot); }
    void removeLanSlots() override { VideoCallService::instance().removeLanSlots(); }
    QCoro::Task<bool> lanPhoneOffer(QString ice, QString name, QString peer, QString sdp, QString slot) override
    {
        return VideoCallService::instance().lanPhoneOffer(std::move(ice), std::move(name), std::move(peer), std::move(sdp),
                                                          std::move(slot));
    }
    // Not a coroutine itself: it hands back the service's own task, with the peer moved into that
    // call.
    QCoro::Task<void> lanPhoneGone(QString peer) override { return VideoCallService::instance().lanPhoneGone(std::move(peer)); }
    void lanCandidate(const QString& peer, const QString& candidate, const std::optional<QString>& sdpMid,
                      int sdpMLineIndex) override
    {
        VideoCallService::instance().lanCandidate(peer, candidate, sdpMid, sdpMLineIndex);
    }
    void lanAnswer(const QString& peer, const QString& sdp) override { VideoCallService::instance().lanAnswer(peer, sdp); }
    QCoro::Task<bool> sendCtrl(QString peer, QString json) override
    {
        auto send = LiveStreamService::vcSendCtrl(peer, json);
        co_return co_await send;
    }
    QCoro::Task<Json> publicIce() override
    {
        auto minting = CloudflareTurnKey::instance().publicIce();
        const std::vector<CloudflareTurnKey::Json> servers = co_await minting;
        // Starts as an empty array because a default Json is null; with no servers the caller
        // still gets a list.
        Json list = Json::array();
        for (const CloudflareTurnKey::Json& server : servers)
            list.push_back(server);
        co_return list;
    }
};

} // namespace

IpCameraLan& IpCameraLan::standard()
{
    // Built on the first call and kept until exit, so IpCameraServer can hold a plain pointer to
    // it.
    static StandardIpCameraLan lan;
    return lan;
}
