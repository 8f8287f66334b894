#include "app/services/video_call_service.h"

#include <algorithm>

VideoCallService& VideoCallService::instance()
{
    static VideoCallService service;
    return service;
}

VideoCallService::VideoCallService(QObject* parent)
    : QObject(parent)
{
}

const VcLanSlot* VideoCallService::guestByInvite(const QString& slot) const
{
    for (const VcLanSlot& s : _lanSlots)
        if (s.slot == slot)
            return &s;
    return nullptr;
}

const VcGuest* VideoCallService::findGuest(const QString& key) const
{
    if (key.isEmpty())
        return nullptr;
    for (QString VcGuest::*field : {&VcGuest::slot, &VcGuest::invite, &VcGuest::peer})
        for (const bool phone : {false, true})
            for (const VcGuest& g : _guests)
                if (g.phone == phone && g.*field == key)
                    return &g;
    return nullptr;
}

void VideoCallService::reportGuests(std::vector<VcGuest> guests)
{
    _guests = std::move(guests);
    emit changed();
}

void VideoCallService::setLanListenPage(bool on)
{
    if (_lanListenPage == on)
        return;
    _lanListenPage = on;
    emit changed();
}

void VideoCallService::setListen(const QString& slot, bool on)
{
    for (VcLanSlot& s : _lanSlots)
        if (s.slot == slot && s.listening != on) {
            s.listening = on;
            emit changed();
        }
}

void VideoCallService::reportLanSlot(const VcLanSlot& slot)
{
    auto it = std::find_if(_lanSlots.begin(), _lanSlots.end(), [&](const VcLanSlot& s) { return s.slot == slot.slot; });
    if (it != _lanSlots.end())
        *it = slot;
    else
        _lanSlots.push_back(slot);
    emit changed();
}

void VideoCallService::dropLanSlot(const QString& slot)
{
    const auto before = _lanSlots.size();
    std::erase_if(_lanSlots, [&](const VcLanSlot& s) { return s.slot == slot; });
    if (_lanSlots.size() != before)
        emit changed();
}
