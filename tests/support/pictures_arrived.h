#pragma once

#include <QCoreApplication>
#include <QNetworkReply>
#include <QWidget>

#include "app/widgets/cached_image.h"
#include "app/widgets/network_picture.h"
#include "support/event_wait.h"

namespace testsupport {

// Whether a picture shown under `root` still waits for its file from the backend (its
// placeholder is what would be photographed). Hidden ones wait for the user, not the page.
inline bool picturesOnTheirWay(QWidget* root)
{
    for (CachedImage* image : root->findChildren<CachedImage*>())
        if (image->isVisible() && image->state() == CachedImage::State::loading)
            return true;
    for (NetworkPicture* picture : root->findChildren<NetworkPicture*>())
        if (picture->isVisible() && picture->state() == NetworkPicture::State::loading)
            return true;
    return false;
}

// Whether any request of the application is still unanswered.
inline bool repliesRunning()
{
    for (QNetworkReply* reply : QCoreApplication::instance()->findChildren<QNetworkReply*>())
        if (reply->isRunning())
            return true;
    return false;
}

// Runs the event loop until the pictures shown under `root` came (or failed) and the
// window settled; false when some still waited after `ms`.
inline bool waitForPictures(QWidget* root, int ms = 5000)
{
    const bool arrived = waitUntil([root] { return !picturesOnTheirWay(root); }, ms);
    settle();
    return arrived;
}

} // namespace testsupport
