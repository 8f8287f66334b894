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

// One guest of the video call or a phone-camera slot, as the desk names it: the slot
// the guest sits in, the invite and peer ids that also find it, the guest's own name
// (empty until given) and the slot's label ("Guest 2", "Phone 1").
struct VcGuest {
    QString slot;
    QString invite;
    QString peer;
    QString name;
    QString label;
    bool phone = false;
};

class VideoCallService : public QObject {
    Q_OBJECT
public:
    static VideoCallService& instance();
    explicit VideoCallService(QObject* parent = nullptr);

    const std::vector<VcLanSlot>& lanSlots() const { return _lanSlots; }
    // The LAN slot of the camera with that slot id, or null.
    const VcLanSlot* guestByInvite(const QString& slot) const;
    // The call's guests and the phone-camera slots, in slot order.
    const std::vector<VcGuest>& guests() const { return _guests; }
    // The guest found by slot id, then invite id, then peer id; call slots before
    // phone slots; null when none matches or the key is empty.
    const VcGuest* findGuest(const QString& key) const;
    // What the call reports: its guests as they stand now.
    void reportGuests(std::vector<VcGuest> guests);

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
    std::vector<VcGuest> _guests;
    bool _lanListenPage = false;
};
