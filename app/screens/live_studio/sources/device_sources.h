#pragma once
// Boxes fed by a device outside the computer's own cameras: a phone that joined a slot
// of the phone-camera server, and a capture card's input. Making their sources, opening
// the phone camera page from a box, the free slot for a new phone box, and editing a
// capture card's settings with the program picture following the dialog.
//
// This system has no capture-card driver: the settings dialog lists no device, the box
// keeps its map and the engine draws the box empty.

#include "app/models/live/live_source.h"
#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class LiveStudio;
class QWidget;

class DeviceSources : public QObject {
public:
    // What the desk uses of the phone-camera server; tests answer it.
    struct PhoneSlot {
        QString id;
        QString name;
    };
    struct Phone {
        QString slot;
        QString state;
    };
    struct PhoneServer {
        std::function<QCoro::Task<bool>()> start;
        std::function<bool()> running;
        std::function<std::vector<PhoneSlot>()> cameraSlots;
        // In arrival order.
        std::function<std::vector<Phone>()> phones;
        // Pushes the phone camera page over `at` and completes when it closed.
        std::function<QCoro::Task<void>(QWidget* at)> openPage;
    };
    // The capture card's settings dialog: the final map, none when cancelled.
    using AskDeckLink = std::function<QCoro::Task<std::optional<Json>>(QWidget* at, Json settings,
                                                                       std::function<void(const Json&)> onChange)>;

    static DeviceSources* attach(LiveStudio* screen);
    static DeviceSources* of(const LiveStudio* screen);

    static LiveSource ipCamSource(const QString& slotId);
    // "IP camera 3 · Desk" for slot "ip3" named Desk; without " · …" for a slot the server does not know.
    QString slotDisplayName(const QString& slotId) const;

    // Opens the phone camera page; with a box, that box gets the first phone that has not failed.
    QCoro::Task<void> openPhoneCameraPage(std::optional<int> window = std::nullopt);
    // A new phone box in box `window`: a connected phone not shown on the stage, else a free slot.
    QCoro::Task<void> pcIpCamInto(int window);
    // Sets the slot of the phone box `window` of the edited scene.
    void choosePhoneSlot(int window, const QString& slotId);

    QCoro::Task<std::optional<LiveSource>> newDeckLinkSource(std::optional<LiveSource> from = std::nullopt);
    // Edits the capture card of box `window` of the edited scene; `program`: that scene is on air.
    QCoro::Task<void> editDeckLink(int window, bool program);

    PhoneServer phoneServer;
    AskDeckLink askDeckLink;

private:
    explicit DeviceSources(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    LiveSource* boxOf(const QString& sceneId, int window, LiveSourceType type) const;

    LiveStudio* screen_;
};
