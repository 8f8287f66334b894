/*
 * Finds the quick widget behind a web view's focus proxy, makes it and the page background
 * transparent when asked, and copies its framebuffer out as an image; without such a widget the
 * image is null.
 */
#include "frame_grabber.h"

#include <QQuickWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

QQuickWidget* surfaceOf(QWebEngineView& view)
{
    return qobject_cast<QQuickWidget*>(view.focusProxy());
}

} // namespace

void FrameGrabber::prepare(QWebEngineView& view, bool transparent)
{
    if (!transparent)
        return;
    view.page()->setBackgroundColor(Qt::transparent);
    if (QQuickWidget* surface = surfaceOf(view)) {
        // A quick widget shows see-through content only when stacked on top with a transparent
        // clear colour.
        surface->setAttribute(Qt::WA_AlwaysStackOnTop);
        surface->setClearColor(Qt::transparent);
    }
}

QImage FrameGrabber::grab(QWebEngineView& view)
{
    QQuickWidget* surface = surfaceOf(view);
    if (!surface)
        return {};
    QImage image = surface->grabFramebuffer();
    if (image.isNull())
        return {};
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}
