#pragma once
// One slot of the video call: a call guest ("s1" … "s4") or a phone camera on the local
// network. A plain value: the service keeps them in slot order and callers find one again
// by slot or peer after every wait, never by a pointer kept across it.

#include <QString>

#include <optional>

struct VcGuest {
    QString slot;
    QString inviteId;
    QString label;
    QString link;
    std::optional<QString> peerId;
    QString name;
    QString designation;
    QString state = QStringLiteral("empty");
    bool muted = false;
    double volume = 1.0;
    bool airMuted = false;
    bool listen = true;
    bool micLocked = false;
    bool camOff = false;
    bool camOffAsked = false;
    QString iceState = QStringLiteral("new");
    qint64 textureId = -1;
    int videoW = 0;
    int videoH = 0;
    bool onSocket = false;
    std::optional<QString> photo;
    bool photoAlways = false;

    VcGuest() = default;
    VcGuest(QString slotId, QString boxLabel) : slot(std::move(slotId)), label(std::move(boxLabel)) {}

    bool waiting() const { return state == QLatin1String("waiting"); }
    // The host let the guest in (the server reports them live): only then may the engine
    // put them into their box.
    bool admitted() const { return state == QLatin1String("live"); }
    bool joined() const;
    bool hasLink() const { return !link.isEmpty() && !inviteId.isEmpty(); }
    bool isOn() const { return state == QLatin1String("live") || iceState == QLatin1String("connected"); }
    bool hasPicture() const { return textureId >= 0 && videoW >= 1 && isOn(); }
    bool isConnecting() const;
    // The card's stage line and its progress from 0 to 100.
    QString connectStage() const;
    int connectProgress() const;
    void dropPicture();
};
