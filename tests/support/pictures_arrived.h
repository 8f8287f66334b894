#pragma once

#include <QApplication>
#include <QNetworkReply>
#include <QWidget>

#include <algorithm>

#include "app/widgets/cached_image.h"
#include "app/widgets/luma_gfx_thumb.h"
#include "app/widgets/network_picture.h"
#include "support/event_wait.h"
#include "support/replies_running.h"

namespace testsupport {

// Whether `w` still waits for its picture from the backend (its placeholder is what would
// be photographed): thumbnails fetched straight or through the asset cache, and the luma
// stills, which start their fetch once painted. Hidden ones wait for the user, not the page.
inline bool pictureOnItsWay(QWidget* w)
{
    if (!w->isVisible())
        return false;
    if (auto* p = qobject_cast<NetworkPicture*>(w))
        return p->state() == NetworkPicture::State::loading;
    if (auto* c = qobject_cast<CachedImage*>(w))
        return c->state() == CachedImage::State::loading;
    if (auto* t = qobject_cast<LumaGfxThumb*>(w))
        return t->started() && t->state() != LumaGfxThumb::State::shown && t->state() != LumaGfxThumb::State::failed;
    return false;
}

// Whether a picture shown under `root` is still on its way.
inline bool picturesOnTheirWay(QWidget* root)
{
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(), pictureOnItsWay);
}

// Runs the event loop until the pictures shown under `root` came (or failed) and the
// window settled; false when some still waited after `ms`.
inline bool waitForPictures(QWidget* root, int ms = 5000)
{
    const bool arrived = waitUntil([root] { return !picturesOnTheirWay(root); }, ms);
    settle();
    return arrived;
}

// Saves a picture of `w` (as saveShot) once what it shows has drawn and the pictures of
// every window have arrived; false when they did not within `ms`.
inline bool saveShotWithPictures(QWidget* w, const QString& fileName, int ms = 20000)
{
    settle();
    const bool arrived = waitUntil(
        [] {
            const QWidgetList widgets = QApplication::allWidgets();
            return std::none_of(widgets.begin(), widgets.end(), pictureOnItsWay);
        },
        ms);
    return saveShot(w, fileName) && arrived;
}

} // namespace testsupport
