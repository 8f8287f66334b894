#pragma once
// Guest photos: the still a call slot can carry, shown by the program engine in the
// guest's box while the guest sends no picture, or in its place at all times. The photo
// and its always flag belong to the slot (saved with the call); its framing in a box
// belongs to the box (saved with the scene). While a box is being framed the program
// shows its photo at once, so the operator can line it up on air.

#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <optional>

class LiveStudio;
class QMenu;
class QToolButton;
class QWidget;
struct VcGuest;

class GuestPhotos : public QObject {
public:
    static GuestPhotos* attach(LiveStudio* screen);
    static GuestPhotos* of(const LiveStudio* screen);

    // Picks a picture, keeps a copy of it and gives it to the slot.
    QCoro::Task<void> pickGuestPhoto(QString slot);
    // "pick", "adjust", "always" or "remove"; any other word does nothing.
    QCoro::Task<void> onGuestPhotoAction(QString slot, QString action);
    // The slot's box in the edited scene: a guest box naming its slot id or invite id.
    std::optional<int> guestWindowIndex(const QString& slot) const;

    // ---- Framing ----
    std::optional<int> framingWin() const { return framingWin_; }
    // The panel's "Show it now": starts (selecting the box) or ends the framing.
    void setFraming(int win, bool on);
    // Ends the framing; the program falls back to the slot's own always flag.
    void endPhotoFraming();
    // Ends the framing once the properties panel no longer shows the framed box.
    void reconcilePhotoFraming();
    // Sends box `win`'s framing to the program, only when `programWhenBuilt` (the edited
    // scene was the program scene when the caller's panel was built).
    void applyLive(int win, bool programWhenBuilt, std::optional<int> fit = std::nullopt,
                   std::optional<bool> always = std::nullopt);

    // Rebuilds and sends the program scene, which carries the slots' photos.
    void pushAfterPhotoChange();

    // ---- The card's photo button ----
    QToolButton* guestPhotoBtn(const VcGuest& guest, QWidget* parent);
    // The button's menu, one entry per action the slot offers (entries named by word).
    QMenu* photoMenu(const QString& slot, QWidget* parent);

private:
    explicit GuestPhotos(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    void startAdjust(const QString& slot);

    LiveStudio* screen_;
    std::optional<int> framingWin_;
};
