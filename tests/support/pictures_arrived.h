#pragma once

#include <QApplication>
#include <QWidget>

#include <algorithm>

#include "app/widgets/cached_image.h"
#include "app/widgets/luma_gfx_thumb.h"
#include "app/widgets/network_picture.h"
#include "support/event_wait.h"

namespace testsupport {

// Whether every picture the windows show has come over the network (or failed to):
// thumbnails fetched straight or through the asset cache, and the luma stills, which
// start their fetch once painted.
inline bool picturesArrived()
{
    const QWidgetList widgets = QApplication::allWidgets();
    return std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) {
        if (!w->isVisible())
            return false;
        if (auto* p = qobject_cast<NetworkPicture*>(w))
            return p->state() == NetworkPicture::State::loading;
        if (auto* c = qobject_cast<CachedImage*>(w))
            return c->state() == CachedImage::State::loading;
        if (auto* t = qobject_cast<LumaGfxThumb*>(w))
            return t->started() && t->state() != LumaGfxThumb::State::shown && t->state() != LumaGfxThumb::State::failed;
        return false;
    });
}

// Saves a picture of `w` (as saveShot) once what it shows has drawn and its pictures
// have arrived; false when they did not within `ms`.
inline bool saveShotWithPictures(QWidget* w, const QString& fileName, int ms = 20000)
{
    settle();
    const bool arrived = waitUntil(picturesArrived, ms);
    return saveShot(w, fileName) && arrived;
}

} // namespace testsupport
