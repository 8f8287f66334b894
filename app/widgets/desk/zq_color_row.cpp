/*
 * Offers a set of colours as clickable swatches, with room for a label and a custom swatch. A
 * click goes out as a signal and does not change the value; the selection moves only when
 * setValue() is called, which repaints the swatches. Each swatch reads the row's value as it
 * paints, so the row is the one place where the selection is kept.
 */
#include "app/widgets/desk/zq_color_row.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/flow_layout.h"

namespace {

constexpr int kColorRowLabelBox = 92;

// One 18 px swatch; `argb` empty for the custom (eyedropper) swatch.
class ZqColorSwatch : public QWidget {
public:
    // The callback is called without a check, so it must not be empty.
    ZqColorSwatch(std::optional<quint32> argb, const ZqColorRow* row, std::function<void()> tap, QWidget* parent)
        : QWidget(parent)
        , argb_(argb)
        , row_(row)
        , tap_(std::move(tap))
    {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqColors& c = ZqColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The custom swatch has no colour and so is never selected, and an empty value selects
        // none. Alpha counts too: 0xFF102030 and 0x80102030 are different colours.
        const bool selected = argb_ && row_->value() && *row_->value() == *argb_;
        const qreal pen = selected ? 2.0 : 1.0;
        // Insetting by half the pen keeps the outline within the 18 px square, at 1 px as well as
        // at 2 px.
        const QRectF r = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
        p.setPen(QPen(ZqText::color(selected ? c.accent : c.border), pen));
        p.setBrush(argb_ ? QColor::fromRgba(*argb_) : ZqText::color(c.panel));
        p.drawRoundedRect(r, 3, 3);
        if (!argb_)
            ZqIcon(ZqIcon::Glyph::eyedropper).paint(p, rect(), 11, ZqText::color(c.text));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A tap counts on release, so dragging off the swatch before letting go cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            tap_();
    }

private:
    std::optional<quint32> argb_;
    const ZqColorRow* row_;
    std::function<void()> tap_;
};

// The row's label in its 92 px box.
class ZqColorRowLabel : public QWidget {
public:
    ZqColorRowLabel(const QString& text, QWidget* parent)
        : QWidget(parent)
        , text_(text)
    {
        setFixedWidth(kColorRowLabelBox);
        setMinimumHeight(18);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ZqTextStyle s = ZqText::label(ZqColors::of(this));
        QPainter p(this);
        p.setFont(s.font);
        p.setPen(s.color);
        // Drawn in the top 18 px only, level with the first line of swatches when they wrap, with
        // 4 px kept free before them.
        p.drawText(QRect(0, 0, width() - 4, 18), Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(s.font).elidedText(text_, Qt::ElideRight, width() - 4));
    }

private:
    QString text_;
};

} // namespace

ZqColorRow::ZqColorRow(const QList<quint32>& colors, QWidget* parent)
    : QWidget(parent)
    , colors_(colors)
    , swatchArea_(new QWidget(this))
    , flow_(new FlowLayout(swatchArea_, 4, 4))
{
    flow_->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(0);
    // The stretch gives the swatches all the width the label leaves, and that decides where they
    // wrap.
    row->addWidget(swatchArea_, 1);
    for (const quint32 argb : colors_)
        flow_->addWidget(new ZqColorSwatch(argb, this, [this, argb] { emit picked(argb); }, swatchArea_));
}

void ZqColorRow::setValue(std::optional<quint32> argb)
{
    value_ = argb;
    for (QWidget* s : swatches())
        s->update();
}

void ZqColorRow::setLabel(const QString& label)
{
    // The first label stays; later calls are ignored.
    if (label_)
        return;
    label_ = new ZqColorRowLabel(label, this);
    // The cast holds because the constructor gave this widget a QHBoxLayout. Index 0 puts the
    // label before the swatch area.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, label_, 0, Qt::AlignTop);
}

void ZqColorRow::setCustomSwatch(bool shown)
{
    // Created on first use and afterwards only shown or hidden. The fixed colours were added in
    // the constructor, so it comes last.
    if (shown && !custom_) {
        custom_ = new ZqColorSwatch(std::nullopt, this, [this] { emit customRequested(); }, swatchArea_);
        flow_->addWidget(custom_);
    }
    if (custom_)
        custom_->setVisible(shown);
}

// Walks the layout and not the visible widgets, so a custom swatch that was shown once stays in
// the list while hidden.
QList<QWidget*> ZqColorRow::swatches() const
{
    QList<QWidget*> out;
    for (int i = 0; i < flow_->count(); ++i)
        if (QWidget* w = flow_->itemAt(i)->widget())
            out.push_back(w);
    return out;
}
