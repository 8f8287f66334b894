#pragma once
// The call guests of the studio: boxes that show a guest (or a phone camera on a local
// call slot) follow their slot of the video call, the program scene's guest boxes tell
// the call their pixel sizes so each guest sends a picture that fits, the portrait
// layout's guest strip folds by itself when the preview gets short, and the cards'
// actions open the video-call page and copy invite links.
//
// The scene book keeps only what a box says about its slot (its `path`); the slot's
// photo travels in the engine's copy of the scene, never in the book.

#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class LiveScene;
class LiveSource;
class LiveStudio;
class QWidget;
struct LiveTextGuest;
struct VcGuest;

class LiveGuests : public QObject {
public:
    static constexpr double kFoldBelowPx = 190;

    static LiveGuests* attach(LiveStudio* screen);
    static LiveGuests* of(const LiveStudio* screen);

    // A box kind that names a call slot in its `path`.
    static bool isGuestBox(const LiveSource& source);

    // ---- Guest boxes ----
    // Hands every guest box of the program scene its size in output pixels.
    void pushGuestBoxSizes();
    // The call's callback: a guest's media were added, or the box shaping changed.
    void pushGuestBoxNow(const VcGuest& guest);
    // Rewrites the guest boxes of `scene` to the slot ids of the call (what the next save
    // stores) and answers the copy the engine gets, with each slot's photo.
    LiveScene normalizeGuestSources(LiveScene& scene) const;

    // ---- Texts linked to a box ----
    // Who is in box `window` of `scene`: the name and designation of the call guest (or
    // phone camera) on the slot the box names; none for other boxes and unknown slots.
    static std::optional<LiveTextGuest> guestInBox(const LiveScene& scene, int window);

    // ---- The video-call page ----
    // Completes when the page has closed; the camera then follows the project again.
    QCoro::Task<void> openVideoCall();
    // Shows the page and completes when it has left; a test puts its own in place.
    std::function<QCoro::Task<void>(QWidget* context)> openCallPage;

    // ---- Links ----
    QCoro::Task<void> copyGuestBoxLink(QString slot);

    // ---- The guest strip ----
    // The call has a room and guest slots.
    bool stripShown() const;
    bool stripFolded() const { return folded_; }
    void toggleStrip();
    // The portrait preview is `height` px high; a changed decision applies after the frame.
    void autoFoldGuestStrip(double height);
    // Follows the portrait preview's height from now on.
    void watchPreview(QWidget* preview);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LiveGuests(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    void installSceneHooks();
    void installTextLinks();
    void notifyChanged();

    LiveStudio* screen_;
    std::optional<QString> guestBoxSceneId_;
    bool folded_ = false;
    bool autoFolded_ = false;
    QPointer<QWidget> preview_;
};
