/*
 * Keeps a scrolling column of row views in step with the layers of one scene and turns what the
 * user does on them into calls on the layout's layers. refresh() is the centre: it reads the rows
 * anew, reuses the views by row id and restores the scroll position, both at construction and
 * whenever the studio changes. A drag goes from a row's handle through startDrag() and runDrag,
 * comes back as events on the content widget, and ends in dropAt(), which reorders the layers.
 * Anything that edits may refresh the list, so rows are looked up or copied before use.
 */
#include "app/screens/live_studio/canvas/pc_layers_list.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layers.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_layer_row_view.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/graphics/scene_presets.h"
#include "app/screens/live_studio/base/studio_hooks.h"

#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

PcLayersList::PcLayersList(PcLayout& layout, QString sceneId, QWidget* parent)
    : QScrollArea(parent)
    , layout_(layout)
    , sceneId_(std::move(sceneId))
{
    setObjectName(QStringLiteral("pcLayersList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The process id and this object's address tell this list's drags from those of another list
    // or program; dropAt() compares the token.
    token_ = QStringLiteral("%1.%2").arg(QCoreApplication::applicationPid()).arg(reinterpret_cast<quintptr>(this));
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("pcLayersContent"));
    content_->setAcceptDrops(true);
    content_->installEventFilter(this);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(0, kPad, 0, kPad);
    column_->setSpacing(0);
    // The stretch stays last and holds the rows at the top; refresh() inserts them before it.
    column_->addStretch(1);
    // The line is kept out of the column layout, so showing it does not move the rows.
    gapLine_ = new QFrame(content_);
    gapLine_->setFixedHeight(2);
    // The mask drops the alpha byte and the padding keeps six digits: 0xFF0A0B0C becomes 0a0b0c.
    gapLine_->setStyleSheet(QStringLiteral("background: #%1;").arg(ZqColors::of(this).accent & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    gapLine_->hide();
    setWidget(content_);
    // The position is kept in the layout's edit state, from which refresh() reads it back, also
    // for a list created later.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { layout_.edit().layersScroll = value; });
    connect(&layout_.screen(), &LiveStudio::studioChanged, this, &PcLayersList::refresh);
    runDrag = [](PcLayersList& list, const QString& id) {
        // exec() runs its own event loop, in which this list can be destroyed; the guard is
        // checked before the list is touched again.
        QPointer<PcLayersList> guard(&list);
        auto* drag = new QDrag(&list);
        drag->setMimeData(list.dragData(id));
        drag->exec(Qt::MoveAction);
        if (guard)
            guard->showGap(std::nullopt);
    };
    // Comes last because it needs the content widget, the column and the scroll bar connection.
    refresh();
}

void PcLayersList::install(LiveStudio& screen)
{
    QPointer<LiveStudio> guard(&screen);
    ScenePanelHooks& h = screen.hooks().scenes;
    // A hook already set is left alone. The one set here returns null once the screen is gone.
    if (!h.layersList)
        // The list decides its own editing from the desk (layout mode on this very scene).
        h.layersList = [guard](const QString& sceneId, bool, QWidget* parent) -> QWidget* {
            return guard ? new PcLayersList(guard->pcLayout(), sceneId, parent) : nullptr;
        };
}

// A list given a scene id shows that scene; one with an empty id follows the draft, or the edited
// scene when there is no draft. The result can be null, which callers check.
LiveScene* PcLayersList::shownScene()
{
    if (!sceneId_.isEmpty())
        return layout_.state().sceneById(sceneId_);
    if (LiveScene* draft = layout_.draft())
        return draft;
    return layout_.editScene();
}

void PcLayersList::refresh()
{
    LiveScene* scene = shownScene();
    const LiveStudioState& s = layout_.state();
    // Editing needs the shown scene to be the draft object itself, not merely another scene while
    // layout mode is on.
    editable_ = scene && s.editBoxes && layout_.draft() == scene;
    PcLayers& layers = layout_.layers();
    rows_ = scene ? layers.layerRows(*scene) : std::vector<PcLayerRow>();
    QHash<QString, PcLayerRowView*> kept;
    QStringList ids;
    for (const PcLayerRow& row : rows_) {
        // Taking the view out of views_ means that whatever is left there after the loop belongs
        // to rows that no longer exist.
        PcLayerRowView* view = views_.take(row.id);
        if (!view) {
            view = new PcLayerRowView(content_);
            wire(view);
        }
        PcLayerRowLook look;
        look.selected = layers.layerSelected(*scene, row);
        look.editable = editable_;
        look.draggable = PcLayers::layerDraggable(row);
        look.deletable = PcLayers::layerCanDelete(row);
        look.locked = PcLayers::layerLocked(*scene, row);
        look.visible = row.element.visible;
        view->show(row, look);
        column_->removeWidget(view);
        // kept.size() is the number of rows placed so far and so the next position. This relies on
        // each row id occurring once.
        column_->insertWidget(static_cast<int>(kept.size()), view);
        view->setVisible(true);
        kept.insert(row.id, view);
        ids << row.id;
    }
    for (PcLayerRowView* gone : std::as_const(views_)) {
        gone->hide();
        // Deletion is deferred because a refresh can be set off by a click on the very row being
        // removed.
        gone->deleteLater();
    }
    views_ = kept;
    // Runs before the stored scroll is read, so a position it puts there takes effect in this
    // pass.
    if (layout_.scrollToPending)
        layout_.scrollToPending(ids, this);
    const int scroll = static_cast<int>(layout_.edit().layersScroll);
    if (verticalScrollBar()->value() != scroll)
        verticalScrollBar()->setValue(scroll);
}

// The pointer leads into rows_ and is valid only until the next refresh() replaces them.
const PcLayerRow* PcLayersList::rowById(const QString& id) const
{
    const auto it = std::find_if(rows_.begin(), rows_.end(), [&id](const PcLayerRow& r) { return r.id == id; });
    return it == rows_.end() ? nullptr : &*it;
}

// The row's steps look their row up again when they run: the list may have been
// refreshed since the row was shown.
void PcLayersList::wire(PcLayerRowView* view)
{
    QPointer<PcLayerRowView> v(view);
    // Returns a copy, so the row outlives a refresh caused by the action it is passed to.
    const auto current = [this, v]() -> std::optional<PcLayerRow> {
        const PcLayerRow* row = v ? rowById(v->row().id) : nullptr;
        return row ? std::optional<PcLayerRow>(*row) : std::nullopt;
    };
    // Picking works outside layout mode too; the other callbacks also require editable_.
    view->onPick = [this, current](bool multi) {
        if (const std::optional<PcLayerRow> row = current())
            layout_.layers().layerPick(*row, multi);
    };
    view->onEye = [this, current] {
        const std::optional<PcLayerRow> row = current();
        LiveScene* scene = shownScene();
        if (!row || !scene || !editable_)
            return;
        ScenePresets(layout_.screen()).setScene(scene->id, row->graphicKey(), !row->element.visible);
        layout_.rebuild();
    };
    view->onLock = [this, current] {
        const std::optional<PcLayerRow> row = current();
        LiveScene* scene = shownScene();
        if (row && scene && editable_)
            layout_.layers().layerToggleLock(*scene, *row);
    };
    view->onDelete = [this, current] {
        const std::optional<PcLayerRow> row = current();
        LiveScene* scene = shownScene();
        if (row && scene && editable_)
            layout_.layers().layerDelete(*scene, *row);
    };
    view->onDragStart = [this, v] {
        if (v && editable_)
            startDrag(v->row().id);
    };
}

void PcLayersList::startDrag(const QString& id)
{
    if (runDrag)
        runDrag(*this, id);
}

QMimeData* PcLayersList::dragData(const QString& id) const
{
    auto* mime = new QMimeData;
    // The payload is the token, a line break and the row id, for example the token followed by
    // "box:3"; dropAt() splits it at the break.
    mime->setData(QString::fromLatin1(kMime), (token_ + QLatin1Char('\n') + id).toUtf8());
    return mime;
}

// Handles each stage of a drag over the list and returns whether the event is accepted. Every
// refusal also hides the gap line, so none is left from an earlier move.
bool PcLayersList::dropAt(QEvent::Type type, const QMimeData* mime, double y, bool fromThisProgram)
{
    const QString format = QString::fromLatin1(kMime);
    if (type == QEvent::DragLeave || !fromThisProgram || !mime || !mime->hasFormat(format)) {
        showGap(std::nullopt);
        return false;
    }
    const QStringList parts = QString::fromUtf8(mime->data(format)).split(QLatin1Char('\n'));
    if (parts.size() != 2 || parts[0] != token_) {
        showGap(std::nullopt);
        return false;
    }
    // The row is searched again at each event, since the list may have lost it or left layout mode
    // during the drag.
    const auto from = std::find_if(rows_.begin(), rows_.end(), [&](const PcLayerRow& r) { return r.id == parts[1]; });
    if (from == rows_.end() || !editable_) {
        showGap(std::nullopt);
        return false;
    }
    const int gap = PcLayers::dropIndex(y, static_cast<int>(rows_.size()));
    if (type != QEvent::Drop) {
        showGap(gap);
        return true;
    }
    showGap(std::nullopt);
    LiveScene* scene = shownScene();
    if (!scene)
        return false;
    // The rows are copied: the reorder's rebuild refreshes this list.
    const std::vector<PcLayerRow> rows = rows_;
    // The index was found in rows_, and the copy has the same order, so it fits the copy as well.
    layout_.layers().layerReorder(*scene, rows, static_cast<int>(from - rows_.begin()), gap);
    return true;
}

void PcLayersList::showGap(std::optional<int> gap)
{
    if (!gap) {
        gapLine_->hide();
        return;
    }
    // Gap g is the upper edge of row g. With 34 px rows, gap 2 puts the line's top at kPad + 67,
    // so its 2 px straddle the edge between the second and third rows.
    gapLine_->setGeometry(4, kPad + *gap * kRowHeight - 1, content_->width() - 8, 2);
    // Views created after the line are stacked above it and would cover it.
    gapLine_->raise();
    gapLine_->show();
}

bool PcLayersList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != content_)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // The position is relative to the content widget, so it already includes the scrolling.
        auto* drop = static_cast<QDropEvent*>(event);
        // source() names a widget of this process only; a drag from elsewhere has none.
        if (dropAt(event->type(), drop->mimeData(), drop->position().y(), drop->source() != nullptr))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    case QEvent::DragLeave:
        showGap(std::nullopt);
        return true;
    // QScrollArea filters its widget's events itself to follow size changes, so the rest must
    // reach the base class.
    default:
        return QScrollArea::eventFilter(watched, event);
    }
}
