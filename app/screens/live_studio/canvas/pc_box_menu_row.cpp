/*
 * Draws one menu row and turns a left click on it into its QAction. sizeHint() and paintEvent()
 * lay the same parts along one line from shared constants, so the width asked for is the width the
 * painting uses up. The row lights up from two sources, its own hover flag and the parent menu's
 * active action. A release triggers the action first and closes the menu after it.
 */
#include "app/screens/live_studio/canvas/pc_box_menu_row.h"

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/widgets/desk/zq_icon.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
namespace pc_box_menu_row_parts {

constexpr double kIconLeft = 10;
constexpr double kIconSize = 15;
constexpr double kTitleLeft = 32;
constexpr double kLockSize = 12;
constexpr double kRightPad = 18;
constexpr double kGap = 10;

// The size is set in pixels, so sizeHint() and paintEvent() get equal fonts whatever unit the base
// font uses.
QFont sized(const QFont& base, int pixels, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

} // namespace pc_box_menu_row_parts
} // namespace

namespace pbmr = pc_box_menu_row_parts;

PcBoxMenuRow::PcBoxMenuRow(QAction* action, const PcBoxMenuEntry& entry, QWidget* parent)
    : QWidget(parent)
    , action_(action)
    , entry_(entry)
{
    setObjectName(QStringLiteral("pcBoxPickRow%1").arg(entry.box));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
}

// Example: a title 60 wide and a label 40 wide give 32 + 60 + 10 + 40 + 18 = 160; a lock adds its
// 12 and the 6 before it, 178 in all. A part added to the painting must be added here too, or the
// label loses its room.
QSize PcBoxMenuRow::sizeHint() const
{
    const QFontMetricsF title(pbmr::sized(font(), 12, QFont::DemiBold));
    const QFontMetricsF detail(pbmr::sized(font(), 11, QFont::Normal));
    double w = pbmr::kTitleLeft + title.horizontalAdvance(entry_.title) + pbmr::kGap
               + detail.horizontalAdvance(entry_.detail) + pbmr::kRightPad;
    if (entry_.pinned)
        w += pbmr::kLockSize + 6;
    return QSize(static_cast<int>(std::ceil(w)), kHeight);
}

void PcBoxMenuRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ZqColors& colors = ZqColors::of(this);
    // hovered_ follows the pointer; the menu's active action covers a row reached by the keys.
    // With a parent that is no QMenu the hover flag alone decides.
    const bool active = hovered_ || (qobject_cast<QMenu*>(parentWidget())
                                     && qobject_cast<QMenu*>(parentWidget())->activeAction() == action_);
    if (active) {
        QColor wash = QColor::fromRgba(colors.accent);
        wash.setAlphaF(0.12);
        p.fillRect(rect(), wash);
    }
    // The menu keeps the application's colours while the desk may be dark: the muted tone
    // is the kit's, moved until it reads on the menu's own ground.
    const QColor ground = palette().color(QPalette::Window);
    const QColor muted = AppTheme::readableOn(QColor::fromRgba(colors.textMuted), ground, 4.5);
    const double mid = height() / 2.0;
    const QRectF icon(pbmr::kIconLeft, mid - pbmr::kIconSize / 2, pbmr::kIconSize, pbmr::kIconSize);
    if (entry_.selected) {
        ZqIcon(ZqIcon::Glyph::check).paint(p, icon, pbmr::kIconSize, QColor::fromRgba(colors.accent));
    } else {
        p.setPen(QPen(muted, 1.3));
        p.setBrush(Qt::NoBrush);
        // The 15 px icon cell shrinks by 2.5 on each side, which leaves a 10 px square.
        p.drawRoundedRect(icon.adjusted(2.5, 2.5, -2.5, -2.5), 2, 2);
    }
    // The title in the menu's own ink, the label in the muted one.
    const QFont titleFont = pbmr::sized(font(), 12, QFont::DemiBold);
    p.setFont(titleFont);
    p.setPen(palette().color(QPalette::WindowText));
    const double titleW = QFontMetricsF(titleFont).horizontalAdvance(entry_.title);
    p.drawText(QRectF(pbmr::kTitleLeft, 0, titleW + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, entry_.title);
    double x = pbmr::kTitleLeft + titleW;
    if (entry_.pinned) {
        x += 6;
        PcGlyphs::lock(p, QRectF(x, mid - pbmr::kLockSize / 2, pbmr::kLockSize, pbmr::kLockSize), pbmr::kLockSize, muted,
                       true);
        x += pbmr::kLockSize;
    }
    p.setFont(pbmr::sized(font(), 11, QFont::Normal));
    p.setPen(muted);
    // In a row narrower than its hint the label's width stops at zero instead of turning negative.
    p.drawText(QRectF(x + pbmr::kGap, 0, std::max(0.0, width() - pbmr::kRightPad - x - pbmr::kGap), height()),
               Qt::AlignRight | Qt::AlignVCenter, entry_.detail);
}

void PcBoxMenuRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A press dragged off the row before the release neither triggers the action nor closes the
    // menu here.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    QMenu* menu = qobject_cast<QMenu*>(parentWidget());
    action_->trigger();
    if (menu)
        menu->close();
}

void PcBoxMenuRow::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void PcBoxMenuRow::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}
