#include "app/widgets/reporter_watermark.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

ReporterWatermark::ReporterWatermark(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    setObjectName(QStringLiteral("reporterWatermark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ReporterWatermark::paintEvent(QPaintEvent*)
{
    if (text_.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(std::max(12, height() / 16));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(255, 255, 255, 56));
    const QFontMetrics fm(f);
    const int stepX = fm.horizontalAdvance(text_) + fm.height() * 2;
    const int stepY = fm.height() * 4;
    // Tiles over the box's diagonal span, turned by -30°.
    const int span = int(std::hypot(width(), height()));
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(-30);
    int row = 0;
    for (int y = -span; y <= span; y += stepY, ++row)
        for (int x = -span - (row % 2) * stepX / 2; x <= span; x += stepX)
            p.drawText(x, y, text_);
}
