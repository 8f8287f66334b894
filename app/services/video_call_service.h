#pragma once
// The application's side of the video call, as far as the phone cameras need it: the
// LAN slots the engine keeps for camera phones (picture texture, size, whether the
// phone's sound is heard) and whether the phone-camera page is open, which lets LAN
// phones with listening on be heard on the PC. The engine side of the call reports
// into it; screens rebuild on `changed`.

#include <QObject>
#include <QString>

#include <vector>

struct VcLanSlot {
    QString slot;
    int textureIndex = -1;   // the engine texture of the phone's picture; -1 when none
    int width = 0;
    int height = 0;
    bool listening = false;
};

class VideoCallService : public QObject {
    Q_OBJECT
public:
    static VideoCallService& instance();
    explicit VideoCallService(QObject* parent = nullptr);

    const std::vector<VcLanSlot>& lanSlots() const { return _lanSlots; }
    // The LAN slot of the camera with that slot id, or null.
    const VcLanSlot* guestByInvite(const QString& slot) const;
    bool lanListenPage() const { return _lanListenPage; }
    void setLanListenPage(bool on);
    void setListen(const QString& slot, bool on);

    // What the engine reports about a LAN slot; an existing slot is replaced.
    void reportLanSlot(const VcLanSlot& slot);
    void dropLanSlot(const QString& slot);

signals:
    void changed();

private:
    std::vector<VcLanSlot> _lanSlots;
    bool _lanListenPage = false;
};
