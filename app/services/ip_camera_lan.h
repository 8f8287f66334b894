#pragma once
// What the IP-camera server needs of the video call and the public-mode key: the LAN
// slots of the cameras, a phone's offer, answer, candidates and departure, the data
// channel of a phone and the public ICE list. A narrow seam, so tests record and script
// these calls.

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

class IpCameraLan {
public:
    using Json = nlohmann::ordered_json;

    virtual ~IpCameraLan() = default;

    virtual void lanSlot(const QString& slot, const QString& name) = 0;
    virtual void setLanSlotName(const QString& slot, const QString& name) = 0;
    virtual void removeLanSlot(const QString& slot) = 0;
    virtual void removeLanSlots() = 0;
    // True when the engine took the offer; its answer comes back through the server's `push`.
    virtual QCoro::Task<bool> lanPhoneOffer(QString ice, QString name, QString peer, QString sdp, QString slot) = 0;
    virtual QCoro::Task<void> lanPhoneGone(QString peer) = 0;
    virtual void lanCandidate(const QString& peer, const QString& candidate, const std::optional<QString>& sdpMid,
                              int sdpMLineIndex) = 0;
    virtual void lanAnswer(const QString& peer, const QString& sdp) = 0;
    // The phone's data channel; false when the engine did not take the text.
    virtual QCoro::Task<bool> sendCtrl(QString peer, QString json) = 0;
    // The ICE servers of public mode; an empty list when it is off or fails.
    virtual QCoro::Task<Json> publicIce() = 0;

    // The application's own: the video call's LAN slots, the data channel through the
    // live engine and the public-mode key's ICE list.
    static IpCameraLan& standard();
};
