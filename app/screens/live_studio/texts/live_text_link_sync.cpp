#include "app/screens/live_studio/texts/live_text_link_sync.h"

#include "app/screens/live_studio/texts/live_text_boxes.h"


LiveTextLinkSync::LiveTextLinkSync(LiveTextBoxes* boxes)
    : QObject(boxes)
    , boxes_(boxes)
{
}

LiveTextLinkSync::~LiveTextLinkSync()
{
    if (watch_)
        QObject::disconnect(watch_);
}

void LiveTextLinkSync::afterMonitors()
{
    syncTurn_.request(this, [this] { syncNow(); });
}

void LiveTextLinkSync::watchCalls(QObject* service, const char* changedSignal)
{
    if (!service || (watched_ == service && watch_))
        return;
    if (watch_)
        QObject::disconnect(watch_);
    watched_ = service;
    watch_ = QObject::connect(service, changedSignal, this, SLOT(onCallsChanged()));
}

void LiveTextLinkSync::onCallsChanged()
{
    syncNow();
}

QStringList LiveTextLinkSync::syncNow(const std::optional<QString>& forceId)
{
    // Without a call service nobody can say who is in a box: the words stay as they are
    // rather than being emptied.
    if (!boxes_ || !guestInBox)
        return {};
    ++runs_;
    return LiveTextSource::syncLinkedTexts(*boxes_, guestInBox, forceId);
}
