/*
 * Paints a rounded label whose fill and text colours are both chosen from its tone. sizeHint() and
 * paintEvent() share one font and the same paddings, so a change to either must be made in both.
 * Text and icon affect the size and therefore notify the layout; a new tone just repaints.
 */
#include "app/widgets/desk/zq_tag.h"

#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {

constexpr int kZqTagIconGap = 3;

QFont zqTagFont()
{
    QFont f = ZqText::font(8.5, 800);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

} // namespace

ZqTag::ZqTag(const QString& text, ZqTone tone, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , tone_(tone)
{
    // Fixed both ways, so a layout keeps the tag at its sizeHint instead of stretching the fill.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ZqTag::setText(const QString& text)
{
    text_ = text;
    updateGeometry();
    update();
}

void ZqTag::setTone(ZqTone tone)
{
    tone_ = tone;
    update();
}

void ZqTag::setIcon(const ZqIcon& icon)
{
    icon_ = icon;
    updateGeometry();
    update();
}

QColor ZqTag::fillColor() const
{
    const ZqColors& c = ZqColors::of(this);
    switch (tone_) {
    case ZqTone::neutral: return ZqText::color(c.control);
    case ZqTone::red: return ZqText::color(c.redFill);
    case ZqTone::redSoft: return ZqText::color(c.red, 0.15);
    case ZqTone::amber: return ZqText::color(c.amber, 0.18);
    case ZqTone::green: return ZqText::color(c.greenFill);
    }
    // Reached only by a value outside the listed tones; it yields an invalid colour.
    return {};
}

QColor ZqTag::textColor() const
{
    const ZqColors& c = ZqColors::of(this);
    switch (tone_) {
    case ZqTone::neutral: return ZqText::color(c.mutedInk);
    case ZqTone::red:
    case ZqTone::green: return Qt::white;
    case ZqTone::redSoft: return ZqText::color(c.redText);
    case ZqTone::amber: return ZqText::color(c.amber);
    }
    return {};
}

QSize ZqTag::sizeHint() const
{
    const QFontMetrics fm(zqTagFont());
    const int icon = icon_.isNull() ? 0 : fm.height() + kZqTagIconGap;
    // 10 and 2 are the paddings paintEvent takes off, plus one spare pixel. An advance of 30 with
    // an icon and a line height of 12 gives 30 + 15 + 10 + 1 = 56 by 14.
    return {fm.horizontalAdvance(text_) + icon + 10 + 1, fm.height() + 2};
}

void ZqTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fillColor());
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    p.setFont(zqTagFont());
    p.setPen(textColor());
    QRect textBox = rect().adjusted(5, 1, -5, -1);
    if (!icon_.isNull()) {
        const int side = QFontMetrics(zqTagFont()).height();
        icon_.paint(p, QRectF(textBox.left(), textBox.top(), side, textBox.height()), side - 2, textColor());
        // Continuing that example, the inner 46 px lose 15 to icon and gap, leaving 31 for the
        // text.
        textBox.setLeft(textBox.left() + side + kZqTagIconGap);
    }
    p.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, text_);
}
