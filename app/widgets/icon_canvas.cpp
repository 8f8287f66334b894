/*
 * Sets up a painter for a caller's drawing function; size 12 gives a 24 x 24 pixel pixmap, each
 * drawing unit one device pixel.
 */
#include "app/widgets/icon_canvas.h"

#include <QPainter>

namespace IconCanvas {

QPixmap paint(int size, const std::function<void(QPainter&)>& draw)
{
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    return pm;
}

} // namespace IconCanvas
