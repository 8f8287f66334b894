/*
 * Derives what the host sees of a guest from its stored fields: whether it has joined, whether it
 * is still connecting, a stage line and a progress figure. Nothing is cached, so a change of
 * state, iceState or the picture fields shows on the next call. The stage and progress tests run
 * from the strongest sign to the weakest, and the first match wins.
 */
#include "app/services/vc_guest.h"

bool VcGuest::joined() const
{
    return peerId && (state == QLatin1String("waiting") || state == QLatin1String("live"));
}

// A guest whose camera is off is not connecting, since no picture is expected from it.
bool VcGuest::isConnecting() const
{
    return peerId && !hasPicture() && !camOff && state != QLatin1String("left") && state != QLatin1String("removed")
        && iceState != QLatin1String("failed") && iceState != QLatin1String("disconnected");
}

QString VcGuest::connectStage() const
{
    if (state == QLatin1String("removed"))
        return QStringLiteral("Removed");
    // Tested before the picture: a guest still "live" with a texture would otherwise read "Live"
    // after its connection failed.
    if (state == QLatin1String("left") || iceState == QLatin1String("failed"))
        return QStringLiteral("Disconnected");
    if (hasPicture())
        return QStringLiteral("Live");
    // Must come before the "connected" test, or the host would be told to wait for a camera that
    // is switched off.
    if (camOff)
        return QStringLiteral("Camera off");
    if (iceState == QLatin1String("connected"))
        return QStringLiteral("Waiting for their camera");
    if (iceState == QLatin1String("connecting"))
        return QStringLiteral("Connecting video");
    if (state == QLatin1String("live"))
        return onSocket ? QStringLiteral("Guest is online") : QStringLiteral("Joining");
    if (state == QLatin1String("waiting"))
        return QStringLiteral("Opened the link — admit them");
    if (peerId)
        return QStringLiteral("Opened the link");
    if (hasLink())
        return QStringLiteral("Link sent — not opened yet");
    return QStringLiteral("No link yet");
}

// A guest who is "live" and on the socket stands at 55, moves to 70 when iceState is "connecting",
// 85 when "connected" and 100 once a picture is there.
int VcGuest::connectProgress() const
{
    if (hasPicture())
        return 100;
    if (iceState == QLatin1String("connected"))
        return 85;
    if (iceState == QLatin1String("connecting"))
        return 70;
    if (state == QLatin1String("live"))
        return onSocket ? 55 : 40;
    if (state == QLatin1String("waiting") || peerId)
        return 25;
    if (link.isEmpty() || inviteId.isEmpty())
        return 0;
    return 5;
}

void VcGuest::dropPicture()
{
    // A negative texture id alone makes hasPicture false; the size is cleared so no old dimensions
    // remain.
    textureId = -1;
    videoW = 0;
    videoH = 0;
}
