#pragma once
// A video call for the IP-camera tests: it records what the camera server asks of it and
// answers offers, the data channel and public mode as the test sets.

#include "app/services/ip_camera_lan.h"
#include "app/services/online_meet.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QRegularExpression>
#include <QStringList>
#include <QTimer>

namespace phonetest {

// Mailbox polls a few milliseconds apart; the close limit keeps its real length. The two
// are told apart by what they are timed on (the meet, or the close's reply), not by
// length: an idle poll waits as long as the close limit.
inline void quickenMailbox(OnlineMeet& meet)
{
    meet.clock.after = [polls = &meet](int ms, QObject* context, std::function<void()> fire) {
        QTimer::singleShot(context == polls ? 5 : ms, context, std::move(fire));
    };
}

class RecordingLan : public IpCameraLan {
public:
    void lanSlot(const QString& slot, const QString& name) override { log << "slot " + slot + " " + name; }
    void setLanSlotName(const QString& slot, const QString& name) override { log << "name " + slot + " " + name; }
    void removeLanSlot(const QString& slot) override { log << "remove " + slot; }
    void removeLanSlots() override { log << "remove all"; }
    QCoro::Task<bool> lanPhoneOffer(QString ice, QString name, QString peer, QString sdp, QString slot) override
    {
        log << "offer " + peer + " " + slot + " " + name + " [" + ice + "] " + sdp;
        co_return acceptOffers;
    }
    QCoro::Task<void> lanPhoneGone(QString peer) override
    {
        log << "gone " + peer;
        co_return;
    }
    void lanCandidate(const QString& peer, const QString& candidate, const std::optional<QString>& mid, int index) override
    {
        log << QStringLiteral("candidate %1 %2 %3 %4").arg(peer, candidate, mid.value_or("null")).arg(index);
    }
    void lanAnswer(const QString& peer, const QString& sdp) override { log << "answer " + peer + " " + sdp; }
    QCoro::Task<bool> sendCtrl(QString peer, QString json) override
    {
        ctrl << peer + " " + json;
        co_return channelUp;
    }
    QCoro::Task<Json> publicIce() override
    {
        ++iceAsked;
        Json copy = ice;   // co_return moves from what it names
        co_return copy;
    }

    QStringList matching(const QString& prefix) const { return log.filter(QRegularExpression("^" + prefix)); }

    QStringList log;
    QStringList ctrl;
    bool acceptOffers = true;
    bool channelUp = true;
    Json ice = Json::array();
    int iceAsked = 0;
};

} // namespace phonetest
