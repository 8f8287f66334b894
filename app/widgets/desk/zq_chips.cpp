/*
 * Builds one button per choice in a wrapping layout and leaves the question of which are on to the
 * owner. A click only emits tapped(); the chips hold no on state and do not toggle themselves. The
 * owner's answer is read while painting, so a change on its side shows at the next repaint.
 */
#include "app/widgets/desk/zq_chips.h"

#include <QAbstractButton>
#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/flow_layout.h"

namespace {

QFont zqChipFont()
{
    return ZqText::font(11, 600);
}

class ZqChip : public QAbstractButton {
public:
    // The owner is also the parent, which deletes its chips, so the plain pointer stays valid
    // while a chip paints.
    ZqChip(const ZqChoiceItem& item, const ZqChips* owner, QWidget* parent)
        : QAbstractButton(parent)
        , value_(item.value)
        , owner_(owner)
    {
        setText(item.label);
        setCursor(Qt::PointingHandCursor);
        // Label width plus 8 px padding on each side and 2 px for the border; being fixed, the
        // label is never elided.
        setFixedSize(QFontMetrics(zqChipFont()).horizontalAdvance(item.label) + 16 + 2, 22);
    }
    const QVariant& value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        // Asked on each paint and not cached, so it should be cheap and free of side effects.
        const bool on = owner_->isOn(value_);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ZqText::color(on ? c.accentFill : c.border), 1));
        p.setBrush(ZqText::color(on ? c.accentFill : c.panel));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.setFont(zqChipFont());
        p.setPen(on ? QColor(Qt::white) : ZqText::color(c.text));
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter, text());
    }

private:
    QVariant value_;
    const ZqChips* owner_;
};

} // namespace

ZqChips::ZqChips(const ZqChoiceItems& items, QWidget* parent)
    : QWidget(parent)
    , items_(items)
    , flow_(new FlowLayout(this, 4, 4))
{
    flow_->setContentsMargins(0, 0, 0, 0);
    for (const ZqChoiceItem& item : items_) {
        auto* chip = new ZqChip(item, this, this);
        // The value is copied into the handler, because item is only a reference inside this loop.
        connect(chip, &QAbstractButton::clicked, this, [this, value = item.value] { emit tapped(value); });
        flow_->addWidget(chip);
    }
}

void ZqChips::setIsOn(std::function<bool(const QVariant&)> isOn)
{
    isOn_ = std::move(isOn);
    // Repaints the chips even when the new function gives the same answers. An empty function
    // turns them all off.
    for (QWidget* chip : chips())
        chip->update();
}

QList<QWidget*> ZqChips::chips() const
{
    QList<QWidget*> out;
    for (int i = 0; i < flow_->count(); ++i)
        if (QWidget* w = flow_->itemAt(i)->widget())
            out.push_back(w);
    return out;
}
