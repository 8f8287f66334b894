/*
 * Draws a tinted, outlined box with a wrapping label and an icon. The label sits in a row layout,
 * while the box and icon are painted by hand in paintEvent(), so the layout's left margin must
 * keep room for the icon.
 */
#include "app/widgets/desk/zq_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

ZqNotice::ZqNotice(const QString& text, bool error, QWidget* parent)
    : QWidget(parent)
    , error_(error)
    , label_(new QLabel(text, this))
{
    // Left to guess, QLabel would render text that looks like markup as rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    const ZqColors& c = ZqColors::of(this);
    const ZqTextStyle body = ZqText::body(c);
    label_->setFont(body.font);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, body.color);
    label_->setPalette(pal);
    auto* row = new QHBoxLayout(this);
    // 26 px on the left: a 6 px margin, the 14 px icon and a 6 px gap.
    row->setContentsMargins(6 + 14 + 6, 6, 6, 6);
    row->setSpacing(6);
    row->addWidget(label_, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void ZqNotice::setIcon(const ZqIcon& icon)
{
    icon_ = icon;
    update();
}

void ZqNotice::setAction(QWidget* action)
{
    // The cast relies on the constructor's QHBoxLayout; stretch 0 leaves spare width to the label.
    static_cast<QHBoxLayout*>(layout())->addWidget(action, 0, Qt::AlignVCenter);
}

ZqIcon ZqNotice::shownIcon() const
{
    if (!icon_.isNull())
        return icon_;
    return error_ ? ZqIcon(ZqIcon::Glyph::errorOutline) : ZqIcon(ZqIcon::Glyph::infoOutline);
}

void ZqNotice::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    const quint32 tone = error_ ? c.red : c.amber;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ZqText::color(tone, 0.45), 1));
    p.setBrush(ZqText::color(tone, 0.10));
    // Half a pixel in, the 1 px outline falls on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    // The icon sits on the first line of text.
    const int line = QFontMetrics(label_->font()).height();
    shownIcon().paint(p, QRectF(6, label_->y(), 14, line), 14, ZqText::color(error_ ? c.redText : c.amber));
}
