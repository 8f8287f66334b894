#include "app/services/live/video_call_service.h"

VideoCallService::Backend& VideoCallService::backend()
{
    static Backend installed;
    return installed;
}

void VideoCallService::install(Backend b)
{
    backend() = std::move(b);
}

int VideoCallService::connectedGuests()
{
    return backend().connectedGuests ? backend().connectedGuests() : 0;
}

std::vector<VideoCallService::Peer> VideoCallService::allPeers()
{
    return backend().allPeers ? backend().allPeers() : std::vector<Peer>{};
}

void VideoCallService::reapplyDeskAudio()
{
    if (backend().reapplyDeskAudio)
        backend().reapplyDeskAudio();
}
