/*
 * Lets rows be dragged within the list but leaves them in place. A drop is turned into a source
 * row and a landing position, which dropRow receives one event loop turn later; it asks
 * PlaylistPanels for the final index and, if there is one, calls moved. Drags from other widgets
 * are refused both while hovering and on the drop.
 */
#include "app/screens/live_studio/sources/clip_reorder_list.h"

#include "app/screens/live_studio/sources/playlist_panels.h"

#include <QDropEvent>
#include <QPointer>
#include <QTimer>

ClipReorderList::ClipReorderList(QWidget* parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("pcPlaylistList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setSpacing(2);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QStringLiteral("QListWidget{background:transparent;} QListWidget::item{background:transparent;}"));
}

void ClipReorderList::addRow(const QString& key, QWidget* row)
{
    auto* item = new QListWidgetItem(this);
    item->setData(Qt::UserRole, key);
    item->setSizeHint(row->sizeHint());
    setItemWidget(item, row);
}

QSize ClipReorderList::sizeHint() const
{
    // Adds up the row heights fixed in addRow, with the spacing above and below each: three rows
    // of 40 with spacing 2 and no frame give 3 * 44 = 132.
    int h = 2 * frameWidth();
    for (int i = 0; i < count(); ++i)
        h += item(i)->sizeHint().height() + 2 * spacing();
    return {QListWidget::sizeHint().width(), h};
}

void ClipReorderList::dropRow(int from, int at)
{
    const std::optional<int> to = PlaylistPanels::dropTarget(from, at);
    if (to && moved)
        moved(from, *to);
}

void ClipReorderList::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void ClipReorderList::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    const int from = currentRow();
    const QModelIndex over = indexAt(event->position().toPoint());
    // A drop on the empty space lands at count(). With the indicator below row 2 the position is
    // 3, otherwise 2.
    int at = over.isValid() ? over.row() : count();
    if (over.isValid() && dropIndicatorPosition() == QAbstractItemView::BelowItem)
        ++at;
    // The list keeps its rows: the playlist moves, and the rebuild it causes would
    // delete this list while Qt still finishes the drop.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    QPointer<ClipReorderList> self(this);
    QTimer::singleShot(0, this, [self, from, at] {
        if (self && from >= 0)
            self->dropRow(from, at);
    });
}
