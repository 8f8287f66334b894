/*
 * Turns mouse events on a watched widget into a Qt drag. The event filter remembers a left press,
 * waits until the pointer has moved the platform's start distance, then calls start(), which fades
 * the widget, builds the mime data and the chip, and blocks in QDrag::exec until the drop.
 * pressed_ arms one drag per press, and dragging_ keeps a second from starting while the first
 * runs. The widget owns this object, so both can be gone by the time exec returns.
 */
#include "app/screens/live_studio/sources/pc_draggable.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"

namespace {
namespace pc_draggable_parts {

constexpr int kChipLabelMax = 180;
constexpr int kChipIcon = 14;
constexpr int kChipRadius = 6;
constexpr int kChipShadow = 4;
// With the 4 px shadow margin the hot spot becomes (-4, -4), so the chip's body starts 8 px to the
// right of the pointer and 7 px below it.
constexpr int kPointerGap = 8;

} // namespace pc_draggable_parts
} // namespace

namespace pdp = pc_draggable_parts;

PcDraggable::PcDraggable(QWidget* source, PcDrop drop, QString label, ZqIcon icon, std::function<void()> onStart)
    : QObject(source)
    , source_(source)
    , drop_(std::move(drop))
    , label_(std::move(label))
    , icon_(icon)
    , onStart_(std::move(onStart))
{
    source->setCursor(Qt::SizeAllCursor);
    source->installEventFilter(this);
}

// Returns a new object without a parent; start() gives it to QDrag, which takes ownership. Another
// caller has to delete it.
QMimeData* PcDraggable::mimeData() const
{
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(PcDrop::kMime), drop_.encoded());
    return mime;
}

QPixmap PcDraggable::chip() const
{
    const ZqColors& c = ZqColors::of(source_);
    QFont font = source_ ? source_->font() : QFont();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QString text = metrics.elidedText(label_, Qt::ElideRight, pdp::kChipLabelMax);
    const int pad = 8;
    const QSize body(pad + pdp::kChipIcon + 6 + metrics.horizontalAdvance(text) + pad, 26);
    const qreal dpr = source_ ? source_->devicePixelRatioF() : 1.0;
    // Allocated in device pixels, then painted in logical ones: a 100 by 26 body needs a 108 by 34
    // canvas, which is 216 by 68 pixels at ratio 2.
    QPixmap pixmap((body + QSize(2 * pdp::kChipShadow, 2 * pdp::kChipShadow)) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chipRect(pdp::kChipShadow, pdp::kChipShadow - 1, body.width(), body.height());
    // A soft shadow: a few widening, fainter rounded rects under the chip.
    for (int i = pdp::kChipShadow; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawRoundedRect(chipRect.adjusted(-i, -i + 2, i, i + 2), pdp::kChipRadius + i, pdp::kChipRadius + i);
    }
    p.setBrush(ZqText::color(c.accent));
    p.drawRoundedRect(chipRect, pdp::kChipRadius, pdp::kChipRadius);
    const QRectF iconBox(chipRect.left() + pad, chipRect.top(), pdp::kChipIcon, chipRect.height());
    icon_.paint(p, iconBox, pdp::kChipIcon, Qt::white);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(iconBox.right() + 6, chipRect.top(), chipRect.right() - iconBox.right() - 6, chipRect.height()),
               Qt::AlignVCenter | Qt::AlignLeft, text);
    return pixmap;
}

bool PcDraggable::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != source_)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        pressed_ = press->button() == Qt::LeftButton;
        pressAt_ = press->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        pressed_ = false;
    } else if (event->type() == QEvent::MouseMove && pressed_ && !dragging_) {
        auto* move = static_cast<QMouseEvent*>(event);
        if ((move->buttons() & Qt::LeftButton)
            && (move->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed first, because start() blocks and the release that ends the drag may never
            // reach this filter.
            pressed_ = false;
            // This object may be deleted when start() returns, so no member may be touched after
            // it.
            start();
            return true;
        }
    }
    return false;
}

void PcDraggable::start()
{
    if (!source_)
        return;
    if (onStart_)
        onStart_();
    QPointer<QWidget> source(source_);
    auto* fade = new QGraphicsOpacityEffect(source);
    fade->setOpacity(kDraggedOpacity);
    source->setGraphicsEffect(fade);
    dragging_ = true;
    auto* drag = new QDrag(source);
    drag->setMimeData(mimeData());
    drag->setPixmap(chip());
    // The chip sits just below and right of the pointer.
    drag->setHotSpot(QPoint(-pdp::kPointerGap + pdp::kChipShadow, -pdp::kPointerGap + pdp::kChipShadow));
    // exec runs an event loop in which the widget, and this object with it, can be deleted; the
    // guard is checked before any member is used.
    QPointer<PcDraggable> self(this);
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    if (!self)
        return;
    dragging_ = false;
    // Passing null also deletes the fade, which the widget took over in setGraphicsEffect.
    if (source)
        source->setGraphicsEffect(nullptr);
}
