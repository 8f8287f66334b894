/*
 * Stacks rows in a scroll area and turns their callbacks, which carry only an index, into
 * callbacks with the row's data. The rows are fixed at construction; a move or removal is only
 * reported to the owner, and the list does not change itself. A reorder starts at a row's handle,
 * travels as drag data holding the row's index and ends in dropEvent(), which reports the old
 * index and the target gap.
 */
#include "app/screens/live_studio/sources/dock_row_list.h"

#include "app/screens/live_studio/sources/dock_row.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

DockRowList::DockRowList(std::vector<SourcesDockRow> rows, const std::vector<bool>& selected, bool editable,
                         QWidget* parent)
    : QScrollArea(parent), rows_(std::move(rows))
{
    setObjectName(QStringLiteral("dockRowList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A list that is not editable takes no drops, and its rows below get neither handle nor delete
    // button.
    setAcceptDrops(editable);
    auto* body = new QWidget(this);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, SourcesDockRows::kListPad, 0, SourcesDockRows::kListPad);
    column->setSpacing(0);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const SourcesDockRow& row = rows_[i];
        // `selected` may be shorter than the rows; those beyond its end count as not selected.
        auto* w = new DockRow(row.icon, row.label, i < selected.size() && selected[i], editable && row.movable,
                              editable ? tr("Delete") : QString(), body);
        w->setProperty("rowKey", row.key());
        const int index = int(i);
        w->onPick = [this, index](Qt::KeyboardModifiers keys) {
            if (onPick)
                onPick(rows_[std::size_t(index)], keys);
        };
        w->onDelete = [this, index] {
            if (onRemove)
                onRemove(rows_[std::size_t(index)]);
        };
        w->onDragStart = [this, index] { startDrag(index); };
        column->addWidget(w);
        widgets_.push_back(w);
    }
    // Takes up the spare height, so a short list stays at the top with its rows unstretched.
    column->addStretch(1);
    setWidget(body);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (onScrolled)
            onScrolled(value);
    });
}

DockRow* DockRowList::rowWidget(int index) const
{
    return index >= 0 && index < int(widgets_.size()) ? widgets_[std::size_t(index)] : nullptr;
}

// Gap n lies before row n, and the last gap, equal to the row count, lies after the last row.
// Adding half a row before dividing moves the switch to a row's middle: the upper half of row 1
// gives gap 1, its lower half gap 2. Positions above or below the rows are clamped to the first or
// last gap. This relies on rows of exactly kRowH with no spacing.
int DockRowList::gapAt(int viewportY) const
{
    const int y = viewportY + verticalScrollBar()->value() - SourcesDockRows::kListPad;
    const int gap = (y + SourcesDockRows::kRowH / 2) / SourcesDockRows::kRowH;
    return std::clamp(gap, 0, int(rows_.size()));
}

void DockRowList::startDrag(int index)
{
    QPointer<DockRowList> self(this);
    // The list is the drag's source, which ours() compares against. exec() below returns only when
    // the drag has ended, so dropEvent() and the owner's onMove run inside it.
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMime), QByteArray::number(index));
    drag->setMimeData(mime);
    if (DockRow* w = rowWidget(index))
        drag->setPixmap(w->grab());
    drag->exec(Qt::MoveAction);
}

bool DockRowList::ours(const QDropEvent* event) const
{
    // Only a row of this list, dragged in this process.
    return event->mimeData()->hasFormat(QString::fromLatin1(kMime)) && event->source() == this;
}

void DockRowList::dragEnterEvent(QDragEnterEvent* event)
{
    if (ours(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Moves are tested like the entry, because a drop is delivered only where the last move was
// accepted.
void DockRowList::dragMoveEvent(QDragMoveEvent* event)
{
    if (ours(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DockRowList::dropEvent(QDropEvent* event)
{
    if (!ours(event)) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int from = event->mimeData()->data(QString::fromLatin1(kMime)).toInt(&ok);
    // The index comes back as text, so it is parsed and checked against the rows before use.
    if (!ok || from < 0 || from >= int(rows_.size()))
        return;
    const QPoint at = viewport()->mapFrom(this, event->position().toPoint());
    event->acceptProposedAction();
    // The gap is counted with the dragged row still in place: in A, B, C, moving A between B and C
    // reports from 0, to 2. Dropping a row on its own place is reported too, as `to` equal to
    // `from` or `from` + 1.
    const int to = gapAt(at.y());
    if (onMove)
        onMove(from, to);
}
