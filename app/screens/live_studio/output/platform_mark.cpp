/*
 * Builds the small picture for a platform, either as a live widget or as an icon painted from that
 * same widget. YouTube and Facebook have brand widgets, and any other id falls through to the
 * server sign drawn here.
 */
#include "app/screens/live_studio/output/platform_mark.h"

#include "app/config/zq_colors.h"
#include "app/widgets/brand_icons.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace {

// Three stacked rack units with a status light each.
class ServerMark : public QWidget {
public:
    ServerMark(int size, QWidget* parent) : QWidget(parent) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Looked up at each paint and not stored, so a repaint uses the colours in force at that
        // moment.
        const QColor ink = QColor::fromRgba(ZqColors::of(this).textMuted);
        // The three racks start at 0.3, 1.4 and 2.5 units and are 0.9 high, so the last ends at
        // 3.4 of the 3.6 units and the sign fits at any size.
        const qreal w = width(), unit = height() / 3.6;
        for (int i = 0; i < 3; ++i) {
            const QRectF rack(w * 0.1, unit * 0.3 + i * unit * 1.1, w * 0.8, unit * 0.9);
            p.setPen(QPen(ink, 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(rack, 2, 2);
            p.setBrush(ink);
            p.drawEllipse(QPointF(rack.left() + rack.height() * 0.55, rack.center().y()), 1.3, 1.3);
        }
    }
};

} // namespace

namespace PlatformMark {

QWidget* make(const QString& platform, int size, QWidget* parent)
{
    if (platform == QLatin1String("youtube"))
        return new YouTubeIcon(size, parent);
    if (platform == QLatin1String("facebook"))
        return new FacebookIcon(size, parent);
    return new ServerMark(size, parent);
}

} // namespace PlatformMark

QIcon PlatformMark::icon(const QString& platform)
{
    QPixmap pix(38, 38);
    pix.fill(Qt::transparent);
    // The mark has no parent, so it belongs to this function and is deleted below once it has been
    // painted.
    QWidget* mark = make(platform, 26, nullptr);
    mark->setAttribute(Qt::WA_DontShowOnScreen);
    mark->resize(26, 26);
    QPainter p(&pix);
    // An offset of 6 centres the mark: 6 + 26 + 6 = 38. Passing only DrawChildren leaves out the
    // window background, which would fill the transparent margin behind the mark.
    mark->render(&p, QPoint(6, 6), QRegion(), QWidget::DrawChildren);
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    delete mark;
    return QIcon(pix);
}
