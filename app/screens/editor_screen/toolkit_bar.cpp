/*
 * Draws the editor's tools as equal cells and runs a tool's callback when its cell is clicked.
 * ToolkitBar moves each item into a ToolkitItem, and from then on the cell paints itself from that
 * item and the current theme. Active outranks content wherever the two states compete for a
 * colour. The two styles show the states differently: a bar cell eases in a box behind the icon,
 * while a row cell fills the whole cell at once.
 */
#include "app/screens/editor_screen/toolkit_bar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include "app/config/app_theme.h"

namespace {
const ThemeColors& colours() { return AppTheme::current().colors; }

// Alpha comes first: 0x11 is 17 of 255, so the green covers only about 7% of what lies under it.
constexpr QRgb kToolkitContentTint = 0x1143A047u;

// Linear blend of one colour channel: share 0 gives under, 1 gives over. For example, 0.2 under
// 1.0 at share 0.25 gives 0.4.
float toolkitMix(float under, float over, float share)
{
    return under + (over - under) * share;
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}
} // namespace

ToolkitItem::ToolkitItem(ToolkitItemData item, Style style, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), style_(style)
{
    // Reads item_, not the parameter, which has already been moved from here.
    setObjectName(QStringLiteral("toolkit_") + item_.label);
    setToolTip(item_.label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(style_ == Style::bar ? ToolkitBar::kBarHeight : 58);
    // Starts at the final colour, so the cell paints correctly even when no animation has run.
    iconBackground_ = targetBackground();
    // The name must match the Q_PROPERTY in the header: the animation writes through
    // setIconBackground, which also asks for the repaint.
    animation_ = new QPropertyAnimation(this, "iconBackground", this);
    animation_->setDuration(kBackgroundAnimationMs);
}

QColor ToolkitItem::foreground() const
{
    if (item_.active)
        return colours().primary;
    // The green that marks a tool in use, brought to a tone that reads on its tinted
    // cell in either appearance (the plain green read 2.9:1 on the light one). The
    // labels are small: their thin strokes show lighter than the colour, so it reads
    // with room above the floor.
    if (item_.hasContent) {
        // Contrast has to be judged against what is really behind the text, so the translucent
        // tint is first mixed into the surface, channel by channel.
        const QColor tint = QColor::fromRgba(kToolkitContentTint);
        const QColor ground = QColor::fromRgbF(toolkitMix(colours().surface.redF(), tint.redF(), tint.alphaF()),
                                               toolkitMix(colours().surface.greenF(), tint.greenF(), tint.alphaF()),
                                               toolkitMix(colours().surface.blueF(), tint.blueF(), tint.alphaF()));
        return AppTheme::readableOn(AppTheme::ink(kContentGreen), ground, 5.4);
    }
    return colours().onSurfaceVariant;
}

QColor ToolkitItem::targetBackground() const
{
    return item_.active ? withAlpha(colours().primary, 25) : QColor(Qt::transparent);
}

void ToolkitItem::setIconBackground(const QColor& colour)
{
    iconBackground_ = colour;
    update();
}

void ToolkitItem::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The highlight eases in when a panel opens (the page builds new cells then).
    if (item_.active) {
        // A cell can be shown more than once, so a run still under way is stopped before the fade
        // starts again from transparent.
        animation_->stop();
        animation_->setStartValue(QColor(Qt::transparent));
        animation_->setEndValue(targetBackground());
        animation_->start();
    }
}

void ToolkitItem::mouseReleaseEvent(QMouseEvent* event)
{
    // The release decides: pressing here and letting go outside the cell cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && item_.onTap)
        item_.onTap();
}

void ToolkitItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool row = style_ == Style::row;
    const QColor fg = foreground();
    const int iconSize = row ? 24 : 20;
    const int labelPx = row ? 12 : 10;
    const QRectF cell = QRectF(rect()).adjusted(2, 4, -2, -4);
    if (row && item_.active) {
        p.setPen(QPen(colours().primary, 1.5));
        p.setBrush(withAlpha(colours().primary, 20));
        p.drawRoundedRect(cell, 10, 10);
    } else if (row && item_.hasContent) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kToolkitContentTint));
        p.drawRoundedRect(cell, 10, 10);
    }
    QFont labelFont = font();
    labelFont.setPixelSize(labelPx);
    labelFont.setWeight(item_.active ? QFont::Bold : QFont::Medium);
    const int labelH = QFontMetrics(labelFont).height();
    const double boxSide = iconSize + 12;
    // Centres icon box, 2-pixel gap and label as one block. In a 64-pixel bar cell with a 12-pixel
    // label, the box is 32 and top is (64 - 32 - 2 - 12) / 2 = 9.
    const double top = (height() - boxSide - 2 - labelH) / 2.0;
    const QRectF box((width() - boxSide) / 2.0, top, boxSide, boxSide);
    if (!row && iconBackground_.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(iconBackground_);
        p.drawRoundedRect(box, 10, 10);
    }
    QFont iconFont = font();
    iconFont.setPixelSize(iconSize);
    p.setFont(iconFont);
    p.setPen(fg);
    p.drawText(box, Qt::AlignCenter, item_.icon);
    if (showsDot()) {
        const double dot = row ? 8 : 7;
        p.setPen(Qt::NoPen);
        p.setBrush(kContentGreen);
        p.drawEllipse(QRectF(box.right() - 1 - dot, box.top() + 1, dot, dot));
    }
    p.setFont(labelFont);
    p.setPen(fg);
    const QRectF labelRect(2, box.bottom() + 2, width() - 4, labelH);
    p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(labelFont).elidedText(item_.label, Qt::ElideRight, int(labelRect.width())));
}

ToolkitBar::ToolkitBar(std::vector<ToolkitItemData> items, ToolkitItem::Style style, QWidget* parent)
    : QWidget(parent), style_(style)
{
    setObjectName(style == ToolkitItem::Style::bar ? QStringLiteral("toolkitBar") : QStringLiteral("toolkitRow"));
    if (style == ToolkitItem::Style::bar)
        setFixedHeight(kBarHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(style == ToolkitItem::Style::row ? 6 : 0, 0, style == ToolkitItem::Style::row ? 6 : 0, 0);
    layout->setSpacing(style == ToolkitItem::Style::row ? 4 : 0);
    // The equal stretch of 1 shares the width evenly between the cells, whatever their labels.
    for (ToolkitItemData& item : items)
        layout->addWidget(new ToolkitItem(std::move(item), style, this), 1);
}

std::vector<ToolkitItem*> ToolkitBar::cells() const
{
    const auto list = findChildren<ToolkitItem*>(QString(), Qt::FindDirectChildrenOnly);
    return {list.begin(), list.end()};
}

void ToolkitBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), colours().surface);
    if (style_ == ToolkitItem::Style::bar) {
        p.setPen(QPen(colours().outline, 0.5));
        // Half a pixel wide and centred on 0.25, the line covers 0 to 0.5 and is not cut by the
        // widget's top edge.
        p.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
    }
}
