#include "app/screens/live_studio/canvas/pc_work_area.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/canvas/canvas_view.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_drops.h"
#include "app/screens/live_studio/canvas/pc_front_layer.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/utils/tolerant_clamp.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVariant>
#include <QTimer>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace {
namespace pc_work_area_parts {

constexpr double kPillH = 24;
constexpr double kPillPad = 10;

QFont pillFont(bool bold)
{
    QFont font;
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

// A rounded pill of text (with room for a dot on the left when `dot` is set).
PcOverlayItem pill(const QString& key, QPointF at, const QString& text, QColor fill, QColor ink, bool dot, bool anchorRight)
{
    const QFont font = pillFont(true);
    const double textW = QFontMetricsF(font).horizontalAdvance(text);
    const double w = textW + 2 * kPillPad + (dot ? 12 : 0);
    PcOverlayItem item;
    item.key = key;
    item.rect = QRectF(anchorRight ? at.x() - w : at.x(), at.y(), w, kPillH);
    item.paint = [text, fill, ink, dot, font](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, kPillH / 2, kPillH / 2);
        p.fillPath(path, fill);
        double x = r.left() + kPillPad;
        if (dot) {
            p.setBrush(QColor(0xFF, 0x5A, 0x5A));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(x + 3, r.center().y()), 3.5, 3.5);
            x += 12;
        }
        p.setPen(ink);
        p.setFont(font);
        p.drawText(QRectF(x, r.top(), r.right() - x - kPillPad, r.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    };
    return item;
}

// The drop tag: bold text on the accent, 10 px beside and 4 px above and below.
PcOverlayItem dropTag(const QString& key, const QString& text, QPointF centre, QColor fill, QColor ink)
{
    const QFont font = pillFont(true);
    const QFontMetricsF metrics(font);
    PcOverlayItem item;
    item.key = key;
    item.rect = QRectF(0, 0, metrics.horizontalAdvance(text) + 20, metrics.height() + 8);
    item.rect.moveCenter(centre);
    item.passThrough = true;
    item.paint = [text, fill, ink, font](QPainter& p, const QRectF& r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 4, 4);
        p.fillPath(path, fill);
        p.setPen(ink);
        p.setFont(font);
        p.drawText(r, Qt::AlignCenter, text);
    };
    return item;
}

// A tinted rectangle (with an accent border when `border`) that lets the pointer through.
PcOverlayItem dropTint(const QString& key, const QRectF& rect, QColor accent, double alpha, bool border)
{
    PcOverlayItem item;
    item.key = key;
    item.rect = rect;
    item.passThrough = true;
    item.paint = [accent, alpha, border](QPainter& p, const QRectF& r) {
        QColor tint = accent;
        tint.setAlphaF(alpha);
        p.fillRect(r, tint);
        if (!border)
            return;
        p.setPen(QPen(accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -1, -1));
    };
    return item;
}

bool isDrag(QEvent::Type type)
{
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::DragLeave || type == QEvent::Drop;
}

QColor argb(std::uint32_t value)
{
    return QColor::fromRgba(value);
}

} // namespace pc_work_area_parts
} // namespace

namespace pwa = pc_work_area_parts;

PcWorkArea::PcWorkArea(PcLayout& layout, QWidget* parent)
    : QWidget(parent)
    , layout_(layout)
    , checker_(PcCheckerPainter::forPanel(pwa::argb(ZqColors::of(parent).panel)))
{
    setObjectName(QStringLiteral("pcWorkArea"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    // Front items that only show (outlines, tags) lie in a layer of their own under the
    // overlay, which takes no pointer: the overlay's mask then holds only what can be hit,
    // and a click beside a handle reaches the stage.
    frontLooks_ = new PcOverlay(this);
    frontLooks_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_ = new PcOverlay(this);
    overlay_->installEventFilter(this);
    overlay_->setAcceptDrops(true);
    overlay_->onUnhandledWheel = [this](QWheelEvent* event) {
        wheelEvent(event);
        return true;
    };
    // Drags over the canvas reach the stage surface first, which passes them up here.
    setAcceptDrops(true);
    connect(&layout_.screen(), &LiveStudio::studioChanged, this, [this] { requestBuild(); });
}

void PcWorkArea::setStage(int stageIdx, double aspect)
{
    stageIdx_ = stageIdx;
    aspect_ = aspect > 0 ? aspect : 16.0 / 9.0;
    layout_.layoutArea(width(), height(), aspect_);
    build();
    // The surface draws the stage scene's picture and handles: another stage is another
    // picture, though nothing else about the studio changed.
    if (auto* stage = dynamic_cast<PcPreviewSurface*>(surface_.data()))
        stage->build();
}

void PcWorkArea::followStageProperties()
{
    followProperties_ = true;
    const QVariant index = property("stageIndex");
    if (index.isValid())
        setStage(index.toInt(), property("stageAspect").toDouble());
}

bool PcWorkArea::event(QEvent* event)
{
    if (pwa::isDrag(event->type()))
        return dragEvent(event);
    switch (event->type()) {
    case QEvent::DynamicPropertyChange:
        if (followProperties_) {
            const QVariant index = property("stageIndex");
            const QVariant aspect = property("stageAspect");
            if (index.isValid() && (index.toInt() != stageIdx_ || (aspect.isValid() && aspect.toDouble() != aspect_)))
                setStage(index.toInt(), aspect.isValid() ? aspect.toDouble() : aspect_);
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PcWorkArea::maskOverlay(const std::vector<QRectF>& over)
{
    const QRect all = rect();
    if (!surface_ || stageIdx_ < 0 || layout_.handOn() || layout_.edit().keyPickMode || dropHover_) {
        overlay_->clearMask();
        return;
    }
    QRegion region = QRegion(all).subtracted(QRegion(canvasRect().toAlignedRect()));
    for (const QRectF& r : over)
        region += r.toAlignedRect();
    overlay_->setMask(region);
}

void PcWorkArea::tapBelow(QPointF at, Qt::KeyboardModifiers mods)
{
    // The click a front item let through, given to the stage beneath it as the pointer's own.
    if (!surface_)
        return;
    const QPoint onSurface = surface_->mapFrom(this, at.toPoint());
    if (!surface_->rect().contains(onSurface))
        return;
    QWidget* target = surface_->childAt(onSurface);
    if (!target)
        target = surface_;
    const QPointF local = target->mapFrom(surface_, onSurface);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, mods);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, mods);
    QCoreApplication::sendEvent(target, &release);
}

void PcWorkArea::setSurface(QWidget* surface)
{
    surface_ = surface;
    if (surface_) {
        surface_->setParent(this);
        surface_->stackUnder(frontLooks_);
        surface_->setProperty("frontInWorkArea", true);
        surface_->show();
        // A drag on the canvas ends on the surface's own overlay: its release takes the
        // checkpoint too.
        for (QWidget* child : surface_->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    placeSurface();
}

QRectF PcWorkArea::canvasRect() const
{
    const CanvasView view = layout_.view();
    return QRectF(canvasTopLeft(view), canvasOnScreen(view));
}

void PcWorkArea::placeSurface()
{
    if (surface_)
        surface_->setGeometry(canvasRect().toAlignedRect());
}

void PcWorkArea::requestBuild()
{
    buildTurn_.request(this, [this] { build(); });
}

void PcWorkArea::build()
{
    LiveStudioState& s = layout_.state();
    const CanvasEditState& c = s.canvas;
    const ZqColors& colors = ZqColors::of(this);
    const bool hand = layout_.handOn();
    handAtBuild_ = hand;
    zoomAtBuild_ = c.zoom;
    const CanvasView view = layout_.view();
    const QRectF canvas = canvasRect();
    const bool stage = stageIdx_ >= 0;
    const bool program = stage && s.isProgramScene(stageIdx_);
    std::vector<PcOverlayItem> items;

    // 1. A click on empty work area clears the selection.
    if (!hand) {
        PcOverlayItem catcher;
        catcher.key = QStringLiteral("area_catcher");
        catcher.rect = QRectF(rect());
        catcher.onClick = [this](QPointF, Qt::KeyboardModifiers) { layout_.deselectAll(); };
        items.push_back(std::move(catcher));
    }
    // 2. The canvas border, over whatever the stage surface draws.
    if (stage) {
        PcOverlayItem border;
        border.key = QStringLiteral("canvas_border");
        const QColor ink = pwa::argb(program ? colors.red : colors.green);
        const double width = program ? 3 : 2;
        // Just outside the canvas: the stage surface owns the pixels inside it.
        border.rect = canvas.adjusted(-width, -width, width, width);
        border.passThrough = true;
        border.paint = [ink, width](QPainter& p, const QRectF& r) {
            QPen pen(ink, width);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        };
        items.push_back(std::move(border));
    }
    // 3. A graphic or source tool hovering the canvas.
    if (stage && dropHover_) {
        PcOverlayItem hover;
        hover.key = QStringLiteral("drop_hover");
        hover.rect = canvas;
        hover.passThrough = true;
        const QColor accent = pwa::argb(colors.accent);
        hover.paint = [accent](QPainter& p, const QRectF& r) {
            QColor tint = accent;
            tint.setAlphaF(0.10);
            p.fillRect(r, tint);
        };
        items.push_back(std::move(hover));
        PcOverlayItem label = pwa::pill(QStringLiteral("drop_label"), QPointF(), tr("Add to this scene"),
                                        pwa::argb(colors.accent), Qt::white, false, false);
        label.rect.moveCenter(canvas.center());
        label.passThrough = true;
        items.push_back(std::move(label));
    }
    // 7. Editing locked on air.
    if (stage && s.editLocked()) {
        PcOverlayItem chip = pwa::pill(QStringLiteral("lock_chip"), QPointF(view.areaW - 6, 6), tr("On air · locked"),
                                       pwa::argb(colors.red), Qt::white, false, true);
        chip.tooltip = tr("Pick another scene in Preview to edit it.");
        items.push_back(std::move(chip));
    }
    // 8. The program tag, never in the pointer's way.
    if (program) {
        const double x = tolerantClamp(canvas.left(), 4.0, view.areaW);
        const double y = canvas.top() >= 26 ? canvas.top() - 24 : 4;
        PcOverlayItem tag = pwa::pill(QStringLiteral("program_tag"), QPointF(x, y), tr("IN PROGRAM"),
                                      QColor(0, 0, 0, 0xB0), Qt::white, true, false);
        tag.passThrough = true;
        items.push_back(std::move(tag));
    }
    // The selected box's tools and the frame's handles, unclipped by the canvas.
    std::vector<QRectF> chips;
    std::vector<PcOverlayItem> looks;
    if (!hand && stage && canvas.width() > 0) {
        for (PcOverlayItem& item : PcFrontLayer::build(layout_, canvas.topLeft(), canvas.width(), canvas.height())) {
            // The mask also clips painting: a front item that only shows (the row's source
            // tag) is drawn only where the mask lets it.
            if (item.passThrough) {
                looks.push_back(std::move(item));
                continue;
            }
            chips.push_back(item.rect);
            if (item.tapThrough && !item.onClick)
                item.onClick = [this](QPointF at, Qt::KeyboardModifiers mods) { tapBelow(at, mods); };
            items.push_back(std::move(item));
        }
    }
    // A box in the canvas's top corner puts its tools where the tag stands: the tools win,
    // and the monitor's header still says the scene is in program.
    const auto underTools = [&chips](const PcOverlayItem& i) {
        return i.key == QLatin1String("program_tag")
               && std::any_of(chips.begin(), chips.end(), [&i](const QRectF& r) { return r.intersects(i.rect); });
    };
    items.erase(std::remove_if(items.begin(), items.end(), underTools), items.end());
    // 6. Picking the frame's key colour: a press on the canvas asks the preview's picture.
    // Over the front layer: the selected frame's handles cover the whole canvas.
    if (s.desk.studioMode && c.keyPickMode && canvas.width() > 0 && canvas.height() > 0) {
        PcOverlayItem pick;
        pick.key = QStringLiteral("key_pick");
        pick.rect = canvas;
        pick.cursor = Qt::CrossCursor;
        pick.onPress = [this, canvas](QPointF at, Qt::KeyboardModifiers) {
            auto picking = layout_.framePickAt((at.x() - canvas.left()) / canvas.width(),
                                               (at.y() - canvas.top()) / canvas.height());
            Q_UNUSED(picking);
        };
        items.push_back(std::move(pick));
    }
    // 4. A media file or guest hovering the canvas, or one box of a locked scene: over
    // the box tools, so the tag is never covered.
    if (stage)
        addDropHighlights(items, canvas);
    // 9, 10. The hand tool: drag to pan, click (or its pill) to leave it.
    if (hand) {
        PcOverlayItem catcher;
        catcher.key = QStringLiteral("hand_catcher");
        catcher.rect = QRectF(rect());
        catcher.cursor = c.handDragging ? Qt::SizeAllCursor : Qt::PointingHandCursor;
        catcher.onDragStart = [this](QPointF, Qt::KeyboardModifiers) {
            layout_.edit().handDragging = true;
            layout_.rebuild();
        };
        catcher.onDragMove = [this](QPointF delta, QPointF, Qt::KeyboardModifiers) { layout_.panBy(delta); };
        catcher.onDragEnd = [this](QPointF, Qt::KeyboardModifiers) {
            layout_.edit().handDragging = false;
            layout_.rebuild();
        };
        catcher.onClick = [this](QPointF, Qt::KeyboardModifiers) { layout_.handOff(); };
        items.push_back(std::move(catcher));
        PcOverlayItem pillItem = pwa::pill(QStringLiteral("hand_pill"), QPointF(10, 10), tr("Hand tool on · click to exit"),
                                           pwa::argb(colors.accent), pwa::argb(colors.onAccent), false, false);
        // A zoomed-in program canvas puts its tag in that corner too: the pill goes under it.
        const auto tag = std::find_if(items.begin(), items.end(),
                                      [](const PcOverlayItem& i) { return i.key == QLatin1String("program_tag"); });
        if (tag != items.end() && tag->rect.intersects(pillItem.rect))
            pillItem.rect.moveTop(tag->rect.bottom() + 6);
        pillItem.cursor = Qt::PointingHandCursor;
        pillItem.onClick = [this](QPointF, Qt::KeyboardModifiers) { layout_.handOff(); };
        items.push_back(std::move(pillItem));
    }
    for (const PcOverlayItem& item : items) {
        if (item.key == QLatin1String("lock_chip") || item.key == QLatin1String("program_tag"))
            chips.push_back(item.rect);
    }
    overlay_->setItems(std::move(items));
    frontLooks_->setItems(std::move(looks));
    maskOverlay(chips);
    placeSurface();
    update();
}

void PcWorkArea::resizeEvent(QResizeEvent*)
{
    overlay_->setGeometry(rect());
    frontLooks_->setGeometry(rect());
    layout_.layoutArea(width(), height(), aspect_);
    build();
}

void PcWorkArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    checker_.paint(painter, QRectF(rect()));
    if (stageIdx_ >= 0)
        painter.fillRect(canvasRect(), QColor(0x0B, 0x0D, 0x12));
}

bool PcWorkArea::acceptsDrop(const QString& text, bool fromThisProgram) const
{
    return stageIdx_ >= 0 && canvasDropAccepted(text, fromThisProgram, layout_.state().editLocked());
}

void PcWorkArea::dropText(const QString& text, QPointF at)
{
    const QString what = text.mid(4);
    if (text.startsWith(QLatin1String("gfx:"))) {
        if (layout_.addGraphic)
            layout_.addGraphic(what);
        return;
    }
    // The tool's picture is held by its corner: the drop point is where its middle sits.
    const QRectF canvas = canvasRect();
    PcDrops::dropTool(layout_, what, at - canvas.topLeft() + QPointF(17, 18), canvas.width(), canvas.height());
}

void PcWorkArea::addDropHighlights(std::vector<PcOverlayItem>& items, const QRectF& canvas) const
{
    const LiveStudioState& s = layout_.state();
    const ZqColors& colors = ZqColors::of(this);
    const QColor accent = pwa::argb(colors.accent);
    const QColor ink = pwa::argb(colors.onAccent);
    const auto boxRect = [&](const LiveScene* scene, int index) -> std::optional<QRectF> {
        const std::vector<SceneRect> rects = scene ? scene->effectiveRects(s.portrait()) : std::vector<SceneRect>();
        if (index < 0 || index >= static_cast<int>(rects.size()))
            return std::nullopt;
        const SceneRect& r = rects[static_cast<std::size_t>(index)];
        return QRectF(canvas.left() + r.x * canvas.width(), canvas.top() + r.y * canvas.height(), r.w * canvas.width(),
                      r.h * canvas.height());
    };
    if (const std::optional<int> box = s.canvas.dropBox) {
        if (const std::optional<QRectF> r = boxRect(layout_.draft(), *box)) {
            items.push_back(pwa::dropTint(QStringLiteral("drop_box"), *r, accent, 0.18, true));
            items.push_back(pwa::dropTag(QStringLiteral("drop_box_tag"), tr("Drop here"), r->center(), accent, ink));
        } else {
            items.push_back(pwa::dropTint(QStringLiteral("drop_canvas"), canvas, accent, 0.08, false));
            items.push_back(pwa::dropTag(QStringLiteral("drop_canvas_tag"), tr("Add as a source"), canvas.center(), accent, ink));
        }
    }
    // A box's own drop target draws its highlight 2 px inside the box.
    if (lockedDropBox_) {
        if (const std::optional<QRectF> r = boxRect(s.stageScene(), *lockedDropBox_)) {
            const QRectF inner = r->adjusted(2, 2, -2, -2);
            items.push_back(pwa::dropTint(QStringLiteral("drop_own_box"), inner, accent, 0.18, true));
            items.push_back(pwa::dropTag(QStringLiteral("drop_own_box_tag"), tr("Drop here"), inner.center(), accent, ink));
        }
    }
}

void PcWorkArea::setTextHover(bool on)
{
    if (dropHover_ == on)
        return;
    dropHover_ = on;
    build();
}

bool PcWorkArea::mediaDragAt(QEvent::Type type, const PcDrop& drop, QPointF at)
{
    CanvasEditState& c = layout_.edit();
    const QRectF canvas = canvasRect();
    const QPointF local = at - canvas.topLeft();
    const bool onCanvas = canvas.contains(at);
    const auto show = [this, &c](std::optional<int> canvasBox, std::optional<int> ownBox) {
        if (c.dropBox == canvasBox && lockedDropBox_ == ownBox)
            return;
        c.dropBox = canvasBox;
        lockedDropBox_ = ownBox;
        build();
    };
    // The canvas-wide target takes every drop while the stage scene is edited.
    if (const LiveScene* scene = layout_.draft(); scene && !layout_.state().editLocked()) {
        if (!onCanvas) {
            show(std::nullopt, std::nullopt);
            return false;
        }
        if (type != QEvent::Drop) {
            show(PcDrops::boxUnder(*scene, layout_.state().portrait(), local, canvas.width(), canvas.height()).value_or(-1),
                 std::nullopt);
            return true;
        }
        show(std::nullopt, std::nullopt);
        auto dropping = PcDrops::dropOnCanvas(layout_, drop, local, canvas.width(), canvas.height(), QPointer<QWidget>(this));
        Q_UNUSED(dropping);
        return true;
    }
    // Locked on air: only a box's own target takes it, replacing that box's source.
    const LiveScene* stageScene = layout_.state().stageScene();
    const bool own = layout_.state().desk.studioMode && layout_.state().editLocked() && stageScene && onCanvas;
    const std::optional<int> box = own ? PcDrops::boxUnder(*stageScene, layout_.state().portrait(), local, canvas.width(),
                                                            canvas.height())
                                       : std::nullopt;
    if (type == QEvent::Drop) {
        show(std::nullopt, std::nullopt);
        if (box)
            PcDrops::dropOnBox(layout_, *box, drop);
        return box.has_value();
    }
    show(std::nullopt, box);
    return box.has_value();
}

bool PcWorkArea::dragAt(QEvent::Type type, const QMimeData* mime, QPointF at, bool fromThisProgram)
{
    if (type == QEvent::DragLeave) {
        CanvasEditState& c = layout_.edit();
        const bool shown = dropHover_ || c.dropBox || lockedDropBox_;
        dropHover_ = false;
        c.dropBox.reset();
        lockedDropBox_.reset();
        if (shown)
            build();
        return false;
    }
    if (stageIdx_ >= 0 && fromThisProgram) {
        if (const std::optional<PcDrop> drop = PcDrop::fromMime(mime))
            return mediaDragAt(type, *drop, at);
    }
    // The rail's tools travel under the desk's own type; other desk drags as text.
    const QString toolMime = QStringLiteral("application/x-live-desk-tool");
    const QString text = !mime                      ? QString()
                         : mime->hasFormat(toolMime) ? QString::fromUtf8(mime->data(toolMime))
                                                     : mime->text();
    const bool taken = canvasRect().contains(at) && acceptsDrop(text, fromThisProgram);
    if (type == QEvent::Drop) {
        setTextHover(false);
        if (taken)
            dropText(text, at);
        return taken;
    }
    setTextHover(taken);
    return taken;
}

bool PcWorkArea::dragEvent(QEvent* event)
{
    if (event->type() == QEvent::DragLeave) {
        dragAt(QEvent::DragLeave, nullptr, QPointF(), false);
        return true;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    // source() is a widget of this program only; a drag from elsewhere has none.
    if (dragAt(event->type(), drag->mimeData(), drag->position(), drag->source() != nullptr))
        drag->acceptProposedAction();
    else
        drag->ignore();
    return true;
}

bool PcWorkArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == overlay_) {
        if (pwa::isDrag(event->type()))
            return dragEvent(event);
        if (event->type() == QEvent::MouseButtonPress)
            layout_.edit().tlFocus = false;
        else if (event->type() == QEvent::MouseButtonRelease)
            checkpointAfterRelease();
    } else if (event->type() == QEvent::MouseButtonRelease && surface_ && watched->isWidgetType()
               && surface_->isAncestorOf(static_cast<QWidget*>(watched))) {
        checkpointAfterRelease();
    }
    return QWidget::eventFilter(watched, event);
}

void PcWorkArea::mousePressEvent(QMouseEvent* event)
{
    layout_.edit().tlFocus = false;
    if (event->button() == Qt::MiddleButton) {
        layout_.edit().middlePanning = true;
        lastMiddle_ = event->position();
        event->accept();
        return;
    }
    event->ignore();
}

void PcWorkArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!layout_.edit().middlePanning) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    layout_.panBy(at - lastMiddle_);
    lastMiddle_ = at;
    event->accept();
}

void PcWorkArea::mouseReleaseEvent(QMouseEvent* event)
{
    layout_.edit().middlePanning = false;
    checkpointAfterRelease();
    event->accept();
}

void PcWorkArea::checkpointAfterRelease()
{
    // After the current event, so the release's own handlers have changed the scene first.
    if (!layout_.state().desk.studioMode)
        return;
    QTimer::singleShot(0, this, [this] { layout_.layoutCheckpoint(); });
}

void PcWorkArea::wheelEvent(QWheelEvent* event)
{
    const LiveStudioState& s = layout_.state();
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    const double dx = pixels.isNull() ? -angle.x() : -pixels.x();
    const double dy = pixels.isNull() ? -angle.y() : -pixels.y();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool picture = s.selWindow || s.inspector == StudioInspector::logo || s.inspector == StudioInspector::overlay;
    const CanvasWheel wheel = canvasWorkAreaWheel(mods & Qt::ShiftModifier, mods & Qt::AltModifier,
                                                  mods & Qt::ControlModifier, dx, dy, handAtBuild_, picture);
    switch (wheel.kind) {
    case CanvasWheel::Kind::pan:
        layout_.panBy(wheel.pan);
        break;
    case CanvasWheel::Kind::zoom:
        layout_.zoomTo(zoomAtBuild_ * wheel.factor, event->position());
        // Several events in one turn each build on the last one's zoom.
        zoomAtBuild_ = layout_.edit().zoom;
        break;
    case CanvasWheel::Kind::toSurface:
    case CanvasWheel::Kind::none:
        break;
    }
    event->accept();
}
