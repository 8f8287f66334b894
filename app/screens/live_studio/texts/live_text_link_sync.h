#pragma once
// Keeps the text boxes linked to guests equal to their guests' words in studio mode: one
// coalesced run on the next turn of the event loop after the desk's monitors were built,
// and one whenever the call service says its guests changed. The call service is watched
// once and let go when this object goes.

#include "app/screens/live_studio/texts/live_text_source.h"
#include "app/utils/turn_once.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class LiveTextBoxes;

class LiveTextLinkSync : public QObject {
    Q_OBJECT
public:
    explicit LiveTextLinkSync(LiveTextBoxes* boxes);
    ~LiveTextLinkSync() override;

    // Who is in a box (the call service's answer); while it is unset nothing syncs.
    LiveTextSource::GuestInBox guestInBox;

    // Asks for one sync on the next turn; several asks before it runs give one.
    void afterMonitors();
    // Runs a sync whenever `service` emits `changedSignal` (a SIGNAL() string); a second
    // call for the same service changes nothing.
    void watchCalls(QObject* service, const char* changedSignal);
    // Syncs now; `forceId` takes its guest's words even when they look equal.
    QStringList syncNow(const std::optional<QString>& forceId = std::nullopt);

    bool pending() const { return syncTurn_.queued(); }
    int runs() const { return runs_; }

private slots:
    void onCallsChanged();

private:
    QPointer<LiveTextBoxes> boxes_;
    QPointer<QObject> watched_;
    QMetaObject::Connection watch_;
    TurnOnce syncTurn_;
    int runs_ = 0;
};
