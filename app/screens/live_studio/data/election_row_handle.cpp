/*
 * Lets a party row be dragged by its grip. A left press only arms the drag; moving past the
 * system's drag distance lifts a picture of the row, further moves slide it inside the list, and
 * the release works out a drop index. The row itself keeps its place here: the callback gets both
 * indexes and is left to reorder. Row, parent list and picture are checked again at each mouse
 * event, since a list can be rebuilt while the button is down.
 */
#include "app/screens/live_studio/data/election_row_handle.h"

#include "app/config/live_palette.h"
#include "app/widgets/desk/zq_icon.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>

#include <algorithm>

namespace {

// The lifted row's shadow grows to its full depth over this time.
constexpr int kElectionLiftMs = 200;
constexpr qreal kElectionLiftBlur = 12;

} // namespace

ElectionRowHandle::ElectionRowHandle(QWidget* row, int index, Dropped dropped, QWidget* parent)
    : QLabel(parent)
    , row_(row)
    , index_(index)
    , dropped_(std::move(dropped))
{
    setObjectName(QStringLiteral("dragHandle"));
    setFixedSize(22, 28);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::OpenHandCursor);
    setToolTip(tr("Drag to reorder"));
    setPixmap(ZqIcon(ZqIcon::Glyph::dragHandle).toIcon(18, QColor::fromRgba(LivePalette::of(this).textSoft)).pixmap(18, 18));
}

// Goes by geometry, not by child order. With rows 30 px high at 0, 30 and 60 the middles are 14,
// 44 and 74, so y = 50 gives 2. Without a list the row's own index comes back.
int ElectionRowHandle::dropIndexAt(int y) const
{
    QWidget* list = row_ ? row_->parentWidget() : nullptr;
    if (!list)
        return index_;
    int above = 0;
    for (QObject* child : list->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != lifted_ && w->objectName().startsWith(QLatin1String("row_")) && w->geometry().center().y() < y)
            ++above;
    }
    return above;
}

void ElectionRowHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !row_) {
        QLabel::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    pressAt_ = event->position().toPoint();
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void ElectionRowHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || !row_ || !row_->parentWidget())
        return;
    const QPoint inList = mapTo(row_->parentWidget(), event->position().toPoint());
    if (!lifted_ && (event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance())
        lift();
    if (lifted_)
        follow(inList);
    event->accept();
}

void ElectionRowHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_)
        return;
    pressed_ = false;
    setCursor(Qt::OpenHandCursor);
    if (!lifted_ || !row_ || !row_->parentWidget())
        return;
    const int drop = dropIndexAt(mapTo(row_->parentWidget(), event->position().toPoint()).y());
    // The picture goes and the fade is lifted before the callback runs, so a callback that
    // rebuilds the list finds no drag state left over.
    lifted_->deleteLater();
    lifted_ = nullptr;
    row_->setGraphicsEffect(nullptr);
    event->accept();
    if (dropped_)
        dropped_(index_, drop);
}

void ElectionRowHandle::lift()
{
    QWidget* list = row_->parentWidget();
    lifted_ = new QLabel(list);
    lifted_->setObjectName(QStringLiteral("liftedRow"));
    // Taken before the fade is set, so the picture shows the row at full strength.
    lifted_->setPixmap(row_->grab());
    lifted_->setAutoFillBackground(true);
    lifted_->setGeometry(row_->geometry());
    auto* shadow = new QGraphicsDropShadowEffect(lifted_);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 110));
    shadow->setBlurRadius(0);
    lifted_->setGraphicsEffect(shadow);
    auto* rise = new QPropertyAnimation(shadow, "blurRadius", lifted_);
    rise->setDuration(kElectionLiftMs);
    rise->setEndValue(kElectionLiftBlur);
    rise->start(QAbstractAnimation::DeleteWhenStopped);
    // Keeps the grabbed point under the pointer: a row at 60 pressed at 75 gives 15, so a pointer
    // at 100 puts the top at 85.
    grabOffsetY_ = mapTo(list, pressAt_).y() - row_->y();
    // The row's place stays visible but faded while its picture travels.
    auto* faded = new QGraphicsOpacityEffect(row_);
    faded->setOpacity(0.35);
    row_->setGraphicsEffect(faded);
    lifted_->show();
    lifted_->raise();
}

void ElectionRowHandle::follow(const QPoint& inList)
{
    QWidget* list = row_->parentWidget();
    // std::clamp needs an upper bound not below the lower one, hence the inner max for a list
    // shorter than the picture.
    const int top = std::clamp(inList.y() - grabOffsetY_, 0, std::max(0, list->height() - lifted_->height()));
    lifted_->move(row_->x(), top);
}
