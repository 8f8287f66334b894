/*
 * Lays out one chip per size class in a sideways scrolling strip and reports taps through a
 * callback. The classifier is read only while the row is being built, so the chips are a snapshot
 * of its labels, counts and selection. A tap just runs the callback; a chip's selected state is
 * fixed at construction, so a new selection shows only in a newly built row. Each chip's object
 * name carries its label, which is how labels() reads them back.
 */
#include "app/widgets/size_filter_row.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVariantAnimation>

#include "app/config/app_theme.h"
#include "app/models/size_classifier.h"
#include "app/widgets/desktop_scroll_wrapper.h"

namespace {
// One chip: the class, then a small badge with the count.
class SizeChip : public QWidget {
public:
    SizeChip(QString label, int count, bool selected, std::function<void()> onTap)
        : label_(std::move(label)), count_(count), selected_(selected), onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("sizeChip:") + label_);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        setFont(f);
        const QFontMetrics fm(f);
        // Left margin, label, gap, badge and right margin: a 40-pixel label with a 20-pixel badge
        // gives 14 + 40 + 6 + 20 + 10 = 90. paintEvent() places the label and badge with the same
        // numbers, so change them together.
        setFixedSize(14 + fm.horizontalAdvance(label_) + 6 + badgeWidth() + 10, 34);
        anim_ = new QVariantAnimation(this);
        anim_->setDuration(200);
        anim_->setEasingCurve(QEasingCurve::OutCubic);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            fill_ = v.toDouble();
            update();
        });
        // The fill starts at 0, so a selected chip fades in when it is created; an unselected one
        // never starts its animation and stays an outline.
        if (selected_)
            anim_->start();
    }
    const QString& label() const { return label_; }

protected:
    // Measured in the 13-pixel chip font although the count is painted at 11, which leaves some
    // slack. A count 8 pixels wide gets the minimum of 20; one 15 pixels wide gets 25.
    int badgeWidth() const { return std::max(20, QFontMetrics(font()).horizontalAdvance(QString::number(count_)) + 10); }
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so that the one-pixel outline falls on whole pixels and is not
        // clipped at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = c.primary;
        fill.setAlphaF(fill_);
        QPainterPath path;
        path.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(path, fill);
        QColor outline = c.outlineVariant;
        // The outline fades out as the fill fades in: at fill 0.25 it still has 0.75 of its
        // opacity.
        outline.setAlphaF(1.0 - fill_);
        p.setPen(QPen(outline, 1));
        p.drawPath(path);
        const QColor text = selected_ ? c.onPrimary : c.onSurface;
        p.setPen(text);
        const QFontMetrics fm(font());
        p.drawText(QRectF(14, 0, fm.horizontalAdvance(label_), height()), Qt::AlignVCenter, label_);
        const QRectF badge(14 + fm.horizontalAdvance(label_) + 6, (height() - 18) / 2.0, badgeWidth(), 18);
        // An opaque badge in a pair of roles made to be read together: the count in the
        // accent on a see-through tint of it read 3.3-4.1:1.
        const QColor badgeFill = selected_ ? c.onPrimary : c.primaryContainer;
        QPainterPath b;
        b.addRoundedRect(badge, 9, 9);
        p.fillPath(b, badgeFill);
        QFont small = font();
        small.setPixelSize(11);
        p.setFont(small);
        p.setPen(selected_ ? c.primary : c.onPrimaryContainer);
        p.drawText(badge, Qt::AlignCenter, QString::number(count_));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Acts on release and only inside the chip, so a press can be cancelled by moving off it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && !selected_ && onTap_)
            onTap_();
    }

private:
    QString label_;
    int count_;
    bool selected_;
    double fill_ = 0;
    std::function<void()> onTap_;
    QVariantAnimation* anim_;
};
} // namespace

SizeFilterRow::SizeFilterRow(const SizeClassifier& sizes, std::function<void(const QString&)> onSelect,
                             bool dragWrapper, QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    // The vertical margins and the 34-pixel chips add up to the row's fixed height: 6 + 34 + 6 =
    // 46.
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    for (const SizeClassifier::Chip& chip : sizes.chips()) {
        // Copied because the tap callback captures it and runs long after this loop.
        const QString label = chip.label;
        row->addWidget(new SizeChip(label, chip.count, label == sizes.selection(), [onSelect, label] { onSelect(label); }));
    }
    row->addStretch();
    auto* area = new QScrollArea(this);
    area->setFrameShape(QFrame::NoFrame);
    // With both scroll bars hidden, the bar would otherwise take space from a row only just taller
    // than its chips.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->setStyleSheet(QStringLiteral("background: transparent;"));
    if (dragWrapper)
        DesktopScrollWrapper::enableDragScrolling(area);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
}

QWidget* SizeFilterRow::build(const SizeClassifier& sizes, std::function<void(const QString&)> onSelect,
                              bool dragWrapper)
{
    // Either result is a widget without a parent, which the caller has to place or delete.
    if (!sizes.rowShown()) {
        auto* gap = new QWidget;
        gap->setFixedHeight(8);
        return gap;
    }
    return new SizeFilterRow(sizes, std::move(onSelect), dragWrapper);
}

std::vector<QString> SizeFilterRow::labels() const
{
    std::vector<QString> out;
    // SizeChip has no meta-object of its own to search by, so chips are recognised by their name
    // prefix. The prefix is 9 characters long: "sizeChip:Small" gives "Small".
    for (QWidget* w : findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1String("sizeChip:")))
            out.push_back(w->objectName().mid(9));
    return out;
}
