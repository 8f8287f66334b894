/*
 * Keeps a column of widgets that the user reorders by dragging their handles. rows_ holds the
 * order and the layout is refilled from it. The event filter on the handles runs a drag: a press
 * sets dragFrom_, each move sets dropGap_ and places the indicator line, and the release goes
 * through endDrag() to move(), which emits moved(). Gaps run from 0 to count(), one more than
 * there are rows, the last being below the final row.
 */
#include "app/widgets/reorder_list.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

ReorderList::ReorderList(QWidget* parent)
    : QWidget(parent)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    // The stretch stays last and keeps the rows at the top.
    column_->addStretch();
    // Left out of the layout, since showGap() positions it by hand over the rows.
    indicator_ = new QFrame(this);
    indicator_->setObjectName(QStringLiteral("dropIndicator"));
    indicator_->setStyleSheet(QStringLiteral("background:#1e88e5;border-radius:2px;"));
    indicator_->setFixedHeight(4);
    indicator_->hide();
}

void ReorderList::setRows(std::vector<QWidget*> rows)
{
    // Comes first, while dragFrom_ still refers to the old rows.
    endDrag(false);
    for (QWidget* old : rows_) {
        column_->removeWidget(old);
        // Deleted later, as the call may come from a signal of one of these rows. For the same
        // reason a row of the old set must not be passed in again.
        old->deleteLater();
    }
    rows_ = std::move(rows);
    for (QWidget* row : rows_) {
        row->setParent(this);
        // Looks for handles at any depth, but only now: one added to a row afterwards starts no
        // drag.
        for (QWidget* handle : row->findChildren<QWidget*>(QStringLiteral("dragHandle"))) {
            handle->installEventFilter(this);
            handle->setCursor(Qt::OpenHandCursor);
        }
        row->show();
    }
    relayout();
}

void ReorderList::relayout()
{
    // All rows come out before any goes in, leaving just the stretch, so index i in rows_ is also
    // the layout position.
    for (QWidget* row : rows_)
        column_->removeWidget(row);
    for (size_t i = 0; i < rows_.size(); ++i)
        column_->insertWidget(int(i), rows_[i]);
}

int ReorderList::finalIndex(int from, int to, int count)
{
    if (from < 0 || from >= count || to < 0 || to > count)
        return -1;
    // Taking the row out shifts later positions down by one. Row 1 dropped at gap 1 or gap 2 ends
    // at 1 again, so both gaps beside a row count as no move.
    const int index = from < to ? to - 1 : to;
    return index == from ? -1 : index;
}

void ReorderList::move(int from, int to)
{
    const int index = finalIndex(from, to, count());
    if (index < 0)
        return;
    QWidget* row = rows_[size_t(from)];
    rows_.erase(rows_.begin() + from);
    rows_.insert(rows_.begin() + index, row);
    relayout();
    // Passes on the gap as given, not the final index: with A, B, C, move(0, 2) gives B, A, C and
    // emits moved(0, 2). The new order is already in place for listeners.
    emit moved(from, to);
}

int ReorderList::gapAt(int y) const
{
    // The upper half of a row means the gap before it, the lower half the gap after. With rows 40
    // high and 8 apart, y = 30 is past the first centre (19) but not the second (67), so the gap
    // is 1.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (y < rows_[i]->geometry().center().y())
            return int(i);
    return count();
}

void ReorderList::showGap(int gap)
{
    dropGap_ = gap;
    if (finalIndex(dragFrom_, gap, count()) < 0) {
        indicator_->hide();
        return;
    }
    const int spacing = column_->spacing();
    // Between two rows the line is centred in the spacing: with a top at 48 and spacing 8, y is 44
    // and the line, 4 high, starts at 42. A valid final index means there is a row, so back() has
    // one to return.
    const int y = gap < count() ? rows_[size_t(gap)]->geometry().top() - spacing / 2
                                : rows_.back()->geometry().bottom() + spacing / 2;
    indicator_->setGeometry(0, y - indicator_->height() / 2, width(), indicator_->height());
    indicator_->show();
    // The dragged row was raised on the press, so the line has to go above it again.
    indicator_->raise();
}

void ReorderList::endDrag(bool drop)
{
    // Copied and cleared before move(), whose moved() signal may lead a listener to call setRows()
    // and so come back here.
    const int from = dragFrom_;
    const int gap = dropGap_;
    if (from >= 0 && from < count()) {
        QWidget* row = rows_[size_t(from)];
        row->setGraphicsEffect(nullptr);
        row->setProperty("dragging", false);
        // Style rules that depend on a property are not looked at again when it changes, so the
        // row is repolished.
        row->style()->unpolish(row);
        row->style()->polish(row);
    }
    dragFrom_ = -1;
    dropGap_ = -1;
    indicator_->hide();
    // A press and release without any movement leaves the gap at -1 and moves nothing.
    if (drop && from >= 0 && gap >= 0)
        move(from, gap);
}

bool ReorderList::eventFilter(QObject* watched, QEvent* event)
{
    auto* handle = qobject_cast<QWidget*>(watched);
    if (!handle)
        return false;
    // Looked up on each press, since earlier moves change a row's index.
    const auto rowOf = [this, handle] {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i]->isAncestorOf(handle))
                return int(i);
        return -1;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        dragFrom_ = rowOf();
        if (dragFrom_ < 0)
            return false;
        // The lifted row: raised with a shadow until it is dropped.
        QWidget* row = rows_[size_t(dragFrom_)];
        auto* shadow = new QGraphicsDropShadowEffect(row);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 90));
        row->setGraphicsEffect(shadow);
        row->setProperty("dragging", true);
        row->style()->unpolish(row);
        row->style()->polish(row);
        row->raise();
        handle->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove:
        if (dragFrom_ >= 0) {
            // The event's own position is relative to the handle, while gapAt() needs the list's
            // coordinates.
            const QPoint at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            showGap(gapAt(at.y()));
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (dragFrom_ >= 0) {
            handle->setCursor(Qt::OpenHandCursor);
            endDrag(true);
            return true;
        }
        return false;
    default:
        return false;
    }
}
