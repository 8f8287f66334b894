#include "app/widgets/desk/zq_text.h"

#include <QLabel>
#include <QPalette>

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"

namespace {

// Logical pixels to points at the toolkit's 96 dpi reference, so sizes such as 10.5 px
// keep their fraction (pixel sizes are whole numbers only).
constexpr qreal kZqPointsPerPixel = 72.0 / 96.0;
// Well over 4.5:1: the desk's small print (11-12 px) has strokes barely a pixel wide, and
// their antialiased pixels read up to a sixth lower than the colours themselves.
constexpr double kZqReadable = 5.5;

} // namespace

ZqTextStyle ZqTextStyle::sized(qreal px) const
{
    ZqTextStyle s = *this;
    s.font.setPointSizeF(px * kZqPointsPerPixel);
    return s;
}

ZqTextStyle ZqTextStyle::colored(QColor c) const
{
    ZqTextStyle s = *this;
    s.color = c;
    return s;
}

void ZqTextStyle::applyTo(QLabel* label) const
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QFont ZqText::font(qreal px, int weight)
{
    QFont f;
    f.setPointSizeF(px * kZqPointsPerPixel);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QColor ZqText::color(quint32 argb, qreal opacity)
{
    QColor c = QColor::fromRgba(argb);
    if (opacity < 1.0)
        c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

QColor ZqText::fillUnderWhite(quint32 argb)
{
    return AppTheme::readableOn(color(argb), QColor(Qt::white), kZqReadable);
}

QColor ZqText::inkOn(quint32 argb, quint32 ground)
{
    return AppTheme::readableOn(color(argb), color(ground), kZqReadable);
}

ZqTextStyle ZqText::title(const ZqColors& c)
{
    return {font(13, 700), color(c.text)};
}

ZqTextStyle ZqText::sub(const ZqColors& c)
{
    return {font(10.5, 400), color(c.textMuted)};
}

ZqTextStyle ZqText::label(const ZqColors& c)
{
    return {font(12, 500), color(c.text)};
}

ZqTextStyle ZqText::section(const ZqColors& c)
{
    QFont f = font(10, 700);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return {f, color(c.textMuted)};
}

ZqTextStyle ZqText::body(const ZqColors& c)
{
    return {font(12, 400), color(c.text)};
}

ZqTextStyle ZqText::value(const ZqColors& c)
{
    QFont f = font(11, 500);
    f.setFamily(QStringLiteral("DejaVu Sans"));
    return {f, color(c.textMuted)};
}
