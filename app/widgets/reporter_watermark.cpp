/*
 * Paints one laid-out line of text over a tilted grid that overshoots the widget on all sides, so
 * that no corner stays bare after the rotation.
 */
#include "app/widgets/reporter_watermark.h"

#include <QPainter>
#include <QStaticText>

#include <cmath>

ReporterWatermark::ReporterWatermark(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    setObjectName(QStringLiteral("reporterWatermark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ReporterWatermark::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

QFont ReporterWatermark::tileFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

ReporterWatermark::Tiling ReporterWatermark::tilingFor(QSizeF box, QSizeF textSize)
{
    const double w = box.width(), h = box.height();
    // A 400 x 300 box with a 120 x 16 text gives columns from -400 to 800 every 175 and rows from
    // -300 to 600 every 81. The added 55 and 65 keep the steps above zero, without which the paint
    // loops would not end.
    return {-w, -h, textSize.width() + 55, textSize.height() + 65, 2 * w, 2 * h};
}

void ReporterWatermark::paintEvent(QPaintEvent*)
{
    if (text_.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Laid out once, on one line, left to right; painted at every grid point.
    QStaticText laid(text_);
    // Names with characters such as < are drawn literally.
    laid.setTextFormat(Qt::PlainText);
    QTextOption opt;
    opt.setTextDirection(Qt::LeftToRight);
    opt.setWrapMode(QTextOption::NoWrap);
    laid.setTextOption(opt);
    const QFont f = tileFont(font());
    // Uses the painting font, so that laid.size() below measures what is drawn.
    laid.prepare(QTransform(), f);
    p.setFont(f);
    p.setPen(QColor::fromRgbF(1, 1, 1, 0.16f));
    const Tiling t = tilingFor(size(), laid.size());
    const double w = width(), h = height();
    // Turns the grid by half a radian, about 28.6 degrees counter-clockwise, around the box's
    // centre.
    p.translate(w / 2, h / 2);
    p.rotate(-0.5 * 180.0 / M_PI);
    p.translate(-w / 2, -h / 2);
    for (double y = t.y0; y < t.yEnd; y += t.stepY)
        for (double x = t.x0; x < t.xEnd; x += t.stepX)
            p.drawStaticText(QPointF(x, y), laid);
}
