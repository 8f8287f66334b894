#pragma once
// "Proxy videos" from a composite screen: the "Proxy Videos" page in a window of its
// own over the screen (the screens are windows, not pages of the app's stack); done
// when the page is left or its window closed.

#include <qcoro/qcorofwd.h>

#include <functional>

class QWidget;

class StudioProxyManager {
public:
    using Opener = std::function<QCoro::Task<void>(QWidget* over)>;
    static QCoro::Task<void> open(QWidget* over);
    // Tests answer in its place (null restores the real page).
    static void setOpener(Opener opener);
};
