/*
 * Shows one row of the layers list, partly as child widgets and partly as its own painting. show()
 * stores the row and its look, starts the selection fade when needed, then sets up and places the
 * children; paintEvent() draws from the same stored state, so the geometry and conditions used in
 * both must agree. The buttons, the pick and the drag are reported through callbacks that the
 * owner may leave empty. The handle is a plain widget whose mouse events reach the row through its
 * event filter.
 */
#include "app/screens/live_studio/canvas/pc_layer_row_view.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_layer_icons.h"
#include "app/screens/live_studio/canvas/live_pc_layers.h"
#include "app/widgets/desk/zq_icon.h"

#include <QApplication>
#include <QEasingCurve>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>

namespace {
namespace pc_layer_row_view_parts {

constexpr double kIconSize = 16;
constexpr double kGlobeSize = 13;
constexpr double kLabelGap = 8;

QColor rowInk(std::uint32_t argb)
{
    // fromRgba() keeps the alpha byte, which the QColor constructor taking a QRgb would ignore.
    return QColor::fromRgba(argb);
}

// A button's icon drawn by `draw` into a 16 px square, sharp on screens up to 2×.
QIcon drawnIcon(const std::function<void(QPainter&, const QRectF&)>& draw)
{
    QPixmap pixmap(32, 32);
    // The ratio is set before the painter opens, so 32 device pixels count as 16 units and `draw`
    // works in a 16 by 16 box.
    pixmap.setDevicePixelRatio(2);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    draw(p, QRectF(0, 0, 16, 16));
    return QIcon(pixmap);
}

} // namespace pc_layer_row_view_parts
} // namespace

namespace plrv = pc_layer_row_view_parts;

PcLayerRowView::PcLayerRowView(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(PcLayers::kRowHeight);
    setAttribute(Qt::WA_Hover);
    handle_ = new QWidget(this);
    handle_->setObjectName(QStringLiteral("layerHandle"));
    handle_->setCursor(Qt::OpenHandCursor);
    handle_->installEventFilter(this);
    eye_ = slotButton(QStringLiteral("layerEye"));
    lock_ = slotButton(QStringLiteral("layerLock"));
    bin_ = slotButton(QStringLiteral("layerDelete"));
    bin_->setToolTip(tr("Delete"));
    // The globe is painted by the row; this bare child only carries its tooltip and lets
    // clicks fall through to the row.
    globe_ = new QWidget(this);
    globe_->setObjectName(QStringLiteral("layerGlobe"));
    globe_->setToolTip(tr("On every scene"));
    // Each callback is tested at the click and not here, because the owner assigns it after the
    // row is built.
    connect(eye_, &QToolButton::clicked, this, [this] {
        if (onEye)
            onEye();
    });
    connect(lock_, &QToolButton::clicked, this, [this] {
        if (onLock)
            onLock();
    });
    connect(bin_, &QToolButton::clicked, this, [this] {
        if (onDelete)
            onDelete();
    });
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kBackingMs);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    // Each step of the fade stores its value in backing_, from which paintEvent() takes the
    // strength of the accent.
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        backing_ = v.toDouble();
        update();
    });
}

QToolButton* PcLayerRowView::slotButton(const QString& name)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(kButtonSlot, kButtonSlot);
    b->setIconSize(QSize(16, 16));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; border-radius: 4px; }"
                                    "QToolButton:hover { background: rgba(127,127,127,40); }"));
    return b;
}

// This overload hides QWidget::show(), so code holding a PcLayerRowView makes it visible with
// setVisible(true).
void PcLayerRowView::show(const PcLayerRow& row, const PcLayerRowLook& look)
{
    // Read before look_ is replaced below, since the fade depends on the change between the two.
    const bool wasSelected = look_.selected;
    const bool first = !shown_;
    shown_ = true;
    row_ = row;
    look_ = look;
    setObjectName(QStringLiteral("layerRow.") + row.id);
    // A refresh that leaves the selection as it was does not touch a running fade. The first call
    // sets the backing at once, so a row created selected does not fade in.
    if (first || wasSelected != look.selected) {
        const double target = look.selected ? 1.0 : 0.0;
        fade_->stop();
        if (first) {
            backing_ = target;
        } else {
            // Starting from the present strength avoids a jump when the selection flips midway: a
            // row deselected at 0.6 fades from 0.6 to 0.
            fade_->setStartValue(backing_);
            fade_->setEndValue(target);
            fade_->start();
        }
    }
    restyleButtons();
    placeChildren();
    update();
}

void PcLayerRowView::restyleButtons()
{
    const ZqColors& c = ZqColors::of(this);
    const QColor text = plrv::rowInk(c.text);
    const QColor muted = plrv::rowInk(c.textMuted);
    // Only graphics can be hidden per scene from here, so other rows get no eye.
    const bool gfx = row_.id.startsWith(QLatin1String("gfx:"));
    // The slots' own flags, not isVisible(): a row not yet on screen still gets its icons.
    const bool eye = look_.editable && gfx;
    // The test is for a lock state, not for being locked: false shows an open padlock, while an
    // empty optional shows no button.
    const bool lock = look_.editable && look_.locked.has_value();
    const bool bin = look_.editable && look_.deletable;
    handle_->setVisible(look_.editable && look_.draggable);
    eye_->setVisible(eye);
    if (eye) {
        const bool open = look_.visible;
        eye_->setToolTip(open ? tr("Hide on this scene") : tr("Show on this scene"));
        // Capturing by reference works because drawnIcon() runs the drawing before it returns.
        eye_->setIcon(plrv::drawnIcon([&](QPainter& p, const QRectF& r) { PcLayerIcons::eye(p, r, 16, open ? text : muted, open); }));
    }
    lock_->setVisible(lock);
    if (lock) {
        const bool closed = *look_.locked;
        lock_->setToolTip(closed ? tr("Unlock") : tr("Lock"));
        lock_->setIcon(plrv::drawnIcon([&](QPainter& p, const QRectF& r) { PcGlyphs::lock(p, r, 14, closed ? text : muted, closed); }));
    }
    bin_->setVisible(bin);
    if (bin)
        bin_->setIcon(ZqIcon(ZqIcon::Glyph::trash).toIcon(16, muted));
}

void PcLayerRowView::placeChildren()
{
    const int h = height();
    // A reflection row is indented by 16 px. iconBox() repeats the same two numbers and has to
    // change with them.
    const int left = row_.reflection ? 20 : 4;
    handle_->setGeometry(left, 0, kHandleSlot, h);
    const int top = (h - kButtonSlot) / 2;
    const int right = width() - 4;
    // Slots are counted from the right edge whether or not their button shows, so the columns line
    // up across rows. At a width of 300 the bin starts at 270, the lock at 244 and the eye at 218.
    bin_->move(right - kButtonSlot, top);
    lock_->move(right - 2 * kButtonSlot, top);
    eye_->move(right - 3 * kButtonSlot, top);
    globe_->setGeometry(globeBox().toAlignedRect());
    globe_->setVisible(row_.element.scope == ElementScope::global);
}

// Used for both the painted globe and the child with its tooltip, which keeps them in the same
// place. At a width of 300 the slots start at 218, so the globe starts at 199.
QRectF PcLayerRowView::globeBox() const
{
    const double slotsLeft = width() - 4 - 3 * kButtonSlot;
    return {slotsLeft - plrv::kGlobeSize - 6, 0, plrv::kGlobeSize, double(height())};
}

QRectF PcLayerRowView::iconBox() const
{
    const double left = (row_.reflection ? 20 : 4) + kHandleSlot;
    return {left, 0, plrv::kIconSize, double(height())};
}

void PcLayerRowView::paintEvent(QPaintEvent*)
{
    const ZqColors& c = ZqColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (backing_ > 0.001) {
        QColor accent = plrv::rowInk(c.accent);
        // The accent peaks at 12 % opacity; halfway through the fade it is at 6 %.
        accent.setAlphaF(0.12 * backing_);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 6, 6);
    }
    const QColor ink = look_.visible ? plrv::rowInk(c.text) : plrv::rowInk(c.textMuted);
    // Must match the condition that shows handle_, or a grip would appear that cannot be dragged.
    if (look_.editable && look_.draggable)
        PcLayerIcons::grip(p, QRectF(handle_->geometry()), 16, plrv::rowInk(c.textMuted));
    const QRectF icon = iconBox();
    // Selection wins over dimming for the icon only: a hidden, selected row has an accent icon and
    // a muted label.
    PcLayerIcons::paint(p, icon, plrv::kIconSize, look_.selected ? plrv::rowInk(c.accent) : ink, row_.icon);
    // The slots on the right: three buttons, and the globe before them.
    const double slotsLeft = width() - 4 - 3 * kButtonSlot;
    double labelRight = slotsLeft - 4;
    if (row_.element.scope == ElementScope::global) {
        const QRectF globe = globeBox();
        PcLayerIcons::globe(p, globe, plrv::kGlobeSize, plrv::rowInk(c.textMuted));
        labelRight = globe.left() - 4;
    }
    // The background is never unlocked: its fixed lock shows in and out of layout mode.
    if (row_.id == QLatin1String("background")) {
        // The same slot that lock_ occupies, so this lock lines up with the buttons of other rows.
        const QRectF lockSlot(width() - 4 - 2 * kButtonSlot, 0, kButtonSlot, height());
        PcGlyphs::lock(p, lockSlot, 14, plrv::rowInk(c.textMuted), true);
    }
    // At 96 dpi the size below comes to 9.375 points; the lower bound of 1 prevents a division by
    // zero.
    QFont f = font();
    // 12.5 px: a pixel size is whole, a point size is not.
    f.setPointSizeF(12.5 * 72.0 / std::max(1, logicalDpiY()));
    f.setWeight(look_.selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(ink);
    const double labelLeft = icon.right() + plrv::kLabelGap;
    // In a very narrow row the right limit falls left of the label's start, so the width is held
    // at zero.
    const QRectF labelBox(labelLeft, 0, std::max(0.0, labelRight - labelLeft), height());
    // Measured with the final font, weight included, because bold text is wider and would
    // otherwise be cut off.
    const QString shown = QFontMetrics(f).elidedText(row_.label, Qt::ElideRight, int(labelBox.width()));
    p.drawText(labelBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
}

void PcLayerRowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The right-hand slots depend on the width, which can change after show() has placed them.
    placeChildren();
}

void PcLayerRowView::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the row cancels the pick.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return QWidget::mouseReleaseEvent(event);
    const Qt::KeyboardModifiers mods = event->modifiers();
    // Shift alone extends the pick; with Ctrl also held it counts as a plain one.
    const bool multi = mods.testFlag(Qt::ShiftModifier) && !mods.testFlag(Qt::ControlModifier);
    if (onPick)
        onPick(multi);
}

bool PcLayerRowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != handle_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            handlePressed_ = true;
            pressAt_ = e->position().toPoint();
            handle_->setCursor(Qt::ClosedHandCursor);
        }
        // Consuming the press keeps it from the row, so using the handle does not pick.
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: if the threshold is 10, moving 6 across and 4 down
        // starts the drag.
        if (handlePressed_ && (e->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the callback, which may run the whole drag before returning; the
            // handle may get no release afterwards, and later moves must not start a second drag.
            handlePressed_ = false;
            handle_->setCursor(Qt::OpenHandCursor);
            if (onDragStart)
                onDragStart();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        handlePressed_ = false;
        handle_->setCursor(Qt::OpenHandCursor);
        return true;
    default:
        return false;
    }
}
