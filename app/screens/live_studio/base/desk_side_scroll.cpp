/*
 * Keeps the position of a one-row strip in the hidden horizontal scroll bar: the wheel and the two
 * arrow buttons both move the content by setting that bar's value. Changes of the bar's value or
 * range, and resizes of the strip, end in placeArrows, which lays the arrows out and decides which
 * of them show. The arrows are children of the scroll area and not of the scrolled content, so
 * they stay at the edges while the content moves beneath them.
 */
#include "app/screens/live_studio/base/desk_side_scroll.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"

#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace {
namespace desk_side_scroll_parts {

constexpr int kArrowW = 18;

QToolButton* arrow(const QString& name, const QString& glyph, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                                         " font-size: 13px; font-weight: 700; padding: 0; }")
                              .arg(DeskKit::css(c.panel), DeskKit::css(c.text), DeskKit::css(c.border)));
    button->hide();
    return button;
}

} // namespace desk_side_scroll_parts
} // namespace

namespace dssp = desk_side_scroll_parts;

DeskSideScroll::DeskSideScroll(int height, QWidget* parent)
    : QScrollArea(parent)
    , back_(dssp::arrow(QStringLiteral("deskSideBack"), QStringLiteral("\u2039"), this))
    , forward_(dssp::arrow(QStringLiteral("deskSideForward"), QStringLiteral("\u203a"), this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(height);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    QScrollBar* bar = horizontalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] { placeArrows(); });
    // The range also changes when the content grows or shrinks while the strip keeps its size,
    // which neither valueChanged nor resizeEvent would report.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { placeArrows(); });
    const auto step = [this](int direction) {
        QScrollBar* b = horizontalScrollBar();
        // Moves three quarters of the visible width, so part of the old view stays in sight: a 400
        // px viewport moves by 300. The floor of 40 keeps a very narrow strip moving, and setValue
        // clamps at both ends.
        b->setValue(b->value() + direction * std::max(40, viewport()->width() * 3 / 4));
    };
    connect(back_, &QToolButton::clicked, this, [step] { step(-1); });
    connect(forward_, &QToolButton::clicked, this, [step] { step(1); });
}

void DeskSideScroll::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A sideways delta wins over a vertical one. A usual wheel notch of 120 moves 60 px, and a
    // positive delta goes back towards the start.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    event->accept();
}

void DeskSideScroll::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeArrows();
}

void DeskSideScroll::placeArrows()
{
    const QScrollBar* bar = horizontalScrollBar();
    const int h = std::max(1, height() - 2);
    back_->setGeometry(0, 1, dssp::kArrowW, h);
    forward_->setGeometry(width() - dssp::kArrowW, 1, dssp::kArrowW, h);
    back_->setVisible(bar->value() > bar->minimum());
    forward_->setVisible(bar->value() < bar->maximum());
    // The viewport is a sibling of the arrows and covers the same area, so they must lie above it
    // to be seen and clicked.
    back_->raise();
    forward_->raise();
}
