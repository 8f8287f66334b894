/*
 * Shows the engine's picture, or a start card while there is none, under a painted layer of
 * handles, badges and pickers. build() is the centre: it copies the studio state into a situation,
 * lets canvasSurfaceLayers() decide which layers show, and hands the overlay a fresh item list.
 * The order of that list is the stacking order, and the overlay offers a press to the topmost item
 * first, so moving an append changes what can be clicked. Studio changes, a changed status line
 * and a resize each lead to build(), which must therefore be able to run at any moment, including
 * during a drag. One class serves both the stage and the plain preview, told apart by stage_.
 */
#include "app/screens/live_studio/canvas/pc_preview_surface.h"
#include "app/screens/live_studio/canvas/pc_table_frames.h"

#include "app/config/app_theme.h"
#include "app/config/zq_colors.h"
#include "app/screens/live_studio/canvas/canvas_view.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_aids_layer.h"
#include "app/screens/live_studio/canvas/pc_box_menu.h"
#include "app/screens/live_studio/canvas/pc_graphic_handles.h"
#include "app/screens/live_studio/canvas/pc_overlay.h"
#include "app/screens/live_studio/graphics/live_channel_graphics.h"
#include "app/screens/live_studio/graphics/live_scroll_frame_layer.h"
#include "app/screens/live_studio/canvas/pc_source_controls.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"
#include "app/screens/live_studio/canvas/pc_text_handles.h"
#include "app/screens/live_studio/canvas/pc_window_boxes.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/widgets/desk/zq_icon.h"
#include "engine_qt/texture_view.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <iterator>

namespace {
namespace pc_preview_surface_parts {

constexpr QRgb kLiveRed = 0xFFE23B3B;

// The badge's pill: the on-air red deepened (hue kept) as far as its white 11 px words
// need to read at 4.5:1; the border keeps the on-air red itself.
QColor liveBadgeRed()
{
    // Worked out on the first call and kept, since both colours and the ratio are constants.
    static const QColor red = AppTheme::readableOn(QColor::fromRgba(kLiveRed), Qt::white, 4.5);
    return red;
}

// The two idle texts and a blank line are not worth showing over the picture. The comparison is
// exact after trimming, so a change of wording or case elsewhere makes an idle text count as news.
bool statusIsNews(const QString& status)
{
    const QString s = status.trimmed();
    return !s.isEmpty() && s != QLatin1String("Ready") && s != QLatin1String("Camera ready");
}

} // namespace pc_preview_surface_parts
} // namespace

namespace pps = pc_preview_surface_parts;

// The children have no common layout and overlap, so the order of creation is the stacking order:
// picture, card, aids, overlay, and last the ticker frames. A new child layer has to be created at
// the place where it should lie.
PcPreviewSurface::PcPreviewSurface(PcLayout& layout, engine_qt::Embedding* embedding, bool stage, QWidget* parent)
    : QWidget(parent)
    , layout_(layout)
    , stage_(stage)
{
    setObjectName(stage ? QStringLiteral("pcStageSurface") : QStringLiteral("pcPreviewSurface"));
    // A plain QWidget subclass paints its stylesheet background only with this attribute. The rule
    // is bound to the object name, which is why the name is set first and why the black does not
    // spread to the children.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1{background:#000;}").arg(objectName()));
    picture_ = new engine_qt::TextureView(this, embedding);

    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("pcStartCard"));
    auto* column = new QVBoxLayout(card_);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(10);
    spinner_ = new QProgressBar(card_);
    spinner_->setRange(0, 0);   // busy
    spinner_->setTextVisible(false);
    spinner_->setFixedSize(120, 6);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    const ZqColors& colors = ZqColors::of(parent);
    QPixmap camera(40, 40);
    camera.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter p(&camera);
        p.setRenderHint(QPainter::Antialiasing);
        ZqIcon(ZqIcon::Glyph::camera).paint(p, QRectF(0, 0, 40, 40), 36, QColor(255, 255, 255, 150));
    }
    cameraIcon_ = new QLabel(card_);
    cameraIcon_->setPixmap(camera);
    column->addWidget(cameraIcon_, 0, Qt::AlignHCenter);
    start_ = new QPushButton(QStringLiteral("▶  ") + tr("Start preview"), card_);
    start_->setObjectName(QStringLiteral("pcStartPreview"));
    start_->setCursor(Qt::PointingHandCursor);
    start_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:8px 16px;"
                                         "font-weight:600;} QPushButton:disabled{background:#555;color:#aaa;}")
                              .arg(QColor::fromRgba(colors.accent).name(), QColor::fromRgba(colors.onAccent).name()));
    // Starting the preview means adding a camera. The call is not waited for; the card changes
    // when a later build() finds a texture or a busy state.
    connect(start_, &QPushButton::clicked, this, [this] {
        auto starting = layout_.screen().addCamera();
        Q_UNUSED(starting);
    });
    column->addWidget(start_, 0, Qt::AlignHCenter);
    caption_ = new QLabel(tr("Camera and mic are off"), card_);
    caption_->setStyleSheet(QStringLiteral("color:rgba(255,255,255,0.7);font-size:12px;"));
    column->addWidget(caption_, 0, Qt::AlignHCenter);

    // Grid, safe area and guides belong to the stage, so aids_ is null elsewhere and each use
    // checks it.
    aids_ = stage ? new PcAidsLayer(this) : nullptr;
    overlay_ = new PcOverlay(this);
    overlay_->onUnhandledWheel = [this](QWheelEvent* event) {
        const LiveStudioState& s = layout_.state();
        // Outside the stage, a studio surface is only looked at.
        if (s.desk.studioMode && !stage_)
            return true;
        // Exact pixel movement is preferred where the device reports it, as touchpads do. The sign
        // is turned to match the overlay items' wheel: a notch of +120 away from the user becomes
        // −120.
        const double dy = event->pixelDelta().isNull() ? -event->angleDelta().y() : -event->pixelDelta().y();
        const bool taken = layout_.previewScroll(event->position(), dy, event->modifiers() & Qt::ControlModifier, width(),
                                                 height());
        // The stage inside the work area leaves what it does not take to the area's pan and zoom.
        return taken || !stage_;
    };
    // The ticker frames lie over the overlay; they take the pointer only over a frame.
    if (LiveChannelGraphics* graphics = stage ? LiveChannelGraphics::of(&layout_.screen()) : nullptr)
        new LiveScrollFrameLayer(graphics, this);
    // The connection has this widget as its context, so it ends with the widget.
    connect(&layout_.screen(), &LiveStudio::studioChanged, this, [this] { build(); });
    // The status line changes every second on air: only then is the overlay built again.
    if (layout_.followStatus)
        layout_.followStatus(this, [this] {
            if (layout_.state().run.statusText != shownStatus_)
                build();
        });
    build();
}

LiveScrollFrameLayer* PcPreviewSurface::scrollFrames() const
{
    // Found by name on each call instead of being kept in a member. It is null on a surface that
    // is not the stage or has no channel graphics, and the callers check for that.
    return findChild<LiveScrollFrameLayer*>(QStringLiteral("liveScrollFrameLayer"), Qt::FindDirectChildrenOnly);
}

// A negative result means there is no picture, and build() then shows the start card. The stage
// shares the plain preview's texture while the staged scene is also the active one; with another
// scene staged, or a trial running, it takes the preview session's texture, or −1 if that has
// none.
qint64 PcPreviewSurface::shownTexture() const
{
    const LiveStudioState& s = layout_.state();
    if (stage_) {
        // A trial advertisement plays on the preview engine, whichever scene is staged.
        const auto& trying = layout_.screen().hooks().desk.adTrying;
        const LiveScene* scene = s.stageScene();
        if (scene && scene == s.activeScene() && !(trying && trying()))
            return s.previewTexture;
        const std::optional<qint64> preview = LivePreviewSession::instance().textureId();
        return preview ? *preview : -1;
    }
    return s.previewTexture;
}

// The whole item list is made anew on each call and nothing is patched. Items are matched across
// builds by key, so a key has to stay the same for as long as the thing it stands for.
void PcPreviewSurface::build()
{
    const LiveStudioState& s = layout_.state();
    const CanvasEditState& c = s.canvas;
    PreviewSurfaceSituation sit;
    sit.stage = stage_;
    sit.studioMode = s.desk.studioMode;
    sit.onAir = s.onAir;
    sit.recordMode = s.recordMode;
    sit.fullScreen = s.fullScreen;
    sit.hideControls = c.hideControls;
    sit.editBoxes = s.editBoxes;
    sit.previewOn = s.previewOn;
    sit.pickingChroma = c.pickingChroma;
    sit.selectedHasBg = layout_.selectedHasBg && layout_.selectedHasBg();
    sit.textPanel = s.inspector == StudioInspector::text;
    sit.stickerPanel = s.inspector == StudioInspector::sticker;
    // Kept for the status callback, which compares the next text with this one. It is stored even
    // when the line is not shown, or every tick with an idle text would build again.
    shownStatus_ = s.run.statusText;
    sit.statusIsNews = pps::statusIsNews(shownStatus_);
    sit.lockScrollClock = c.lockScrollClock;
    fillGraphicsSituation(sit);
    const PreviewSurfaceLayers layers = canvasSurfaceLayers(sit);
    // This layer is a widget of its own and not part of the item list, so it is switched on and
    // off separately.
    if (LiveScrollFrameLayer* frames = scrollFrames())
        frames->setActive(layers.scrollFrames);

    const qint64 texture = shownTexture();
    picture_->setVisible(texture >= 0);
    // Set only on a real change, as build() runs far more often than the texture is replaced.
    if (texture >= 0 && picture_->textureId() != texture)
        picture_->setTextureId(texture);
    card_->setVisible(texture < 0);
    // While something is starting, the busy bar takes the place of the button, icon and caption,
    // so that a second start cannot be clicked.
    const bool waiting = s.busy || s.restarting;
    spinner_->setVisible(waiting);
    start_->setVisible(!waiting);
    caption_->setVisible(!waiting);
    cameraIcon_->setVisible(!waiting);
    start_->setEnabled(!s.onAir);
    if (aids_)
        aids_->setPainter(PcAidsPainter(s.desk.showGrid, s.desk.showSafe, c.guideXs, c.guideYs));

    std::vector<PcOverlayItem> items;
    const QRectF frame(rect());
    // A tap on empty surface: the stage clears everything, elsewhere a selected text.
    PcOverlayItem tap;
    // First in the list and as large as the surface, so it gets just the clicks that no item above
    // it took.
    tap.key = QStringLiteral("surface_tap");
    tap.rect = frame;
    // Looks at the state when the click comes, not when the item was built, since the selection
    // may have changed in between.
    tap.onClick = [this](QPointF, Qt::KeyboardModifiers) {
        if (stage_) {
            layout_.deselectAll();
        } else if (layout_.state().selText) {
            layout_.state().selText.reset();
            layout_.rebuild();
        }
    };
    items.push_back(std::move(tap));
    appendHandles(items, layers);
    if (layers.liveBadge) {
        PcOverlayItem live;
        live.key = QStringLiteral("live_badge");
        live.rect = QRectF(8, 8, 40, 20);
        // The badge is only looked at: clicks and drags reach the box beneath it.
        live.passThrough = true;
        live.paint = [](QPainter& p, const QRectF& r) {
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(r, 4, 4);
            p.fillPath(path, pps::liveBadgeRed());
            QFont font;
            font.setPixelSize(11);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, QStringLiteral("LIVE"));
        };
        items.push_back(std::move(live));
    }
    if (layers.status) {
        PcOverlayItem status;
        status.key = QStringLiteral("status_line");
        // A row 16 px high, 6 px above the bottom edge: on a surface 360 px high it runs from 338
        // to 354.
        status.rect = QRectF(8, frame.height() - 6 - 16, frame.width() - 16, 16);
        status.passThrough = true;
        // A copy, because the overlay paints later and shownStatus_ may hold another text by then.
        const QString text = shownStatus_;
        status.paint = [text](QPainter& p, const QRectF& r) {
            QFont font;
            font.setPixelSize(11);
            p.setFont(font);
            // On a dark plate of its own: white at 70 % alone is lost on a bright picture.
            const double w = QFontMetricsF(font).horizontalAdvance(text);
            // The plate hugs the right end of the row with 3 px on either side of the words, so a
            // text 100 px wide gets a plate of 106 px.
            const QRectF plate(r.right() - w - 6, r.top(), std::min(w + 6, r.width()), r.height());
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(plate, 4, 4);
            p.fillPath(path, QColor(0, 0, 0, 140));
            p.setPen(QColor(255, 255, 255, 178));
            p.drawText(plate.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        };
        items.push_back(std::move(status));
    }
    if (layers.border != PreviewBorder::none) {
        PcOverlayItem border;
        border.key = QStringLiteral("surface_border");
        border.rect = frame;
        border.passThrough = true;
        const bool live = layers.border == PreviewBorder::live;
        border.paint = [live](QPainter& p, const QRectF& r) {
            const double width = live ? 3 : 2;
            QPen pen(live ? QColor::fromRgba(pps::kLiveRed) : QColor(Qt::white), width);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // A pen is centred on its line, so the rectangle moves in by half the width: the 3 px
            // live border is inset by 1.5 px and stays inside the surface.
            p.drawRect(r.adjusted(width / 2, width / 2, -width / 2, -width / 2));
        };
        items.push_back(std::move(border));
    }
    // The hook may also decline by returning nothing, and then no toggle is added.
    if (layers.bgToggle && layout_.bgToggle)
        if (std::optional<PcOverlayItem> toggle = layout_.bgToggle(frame.width(), frame.height()))
            items.push_back(std::move(*toggle));
    if (layers.chromaPick) {
        // Covers the surface and comes after the handles, so while a colour is being picked no box
        // below can be selected or dragged by accident.
        PcOverlayItem pick;
        pick.key = QStringLiteral("chroma_pick");
        pick.rect = frame;
        pick.cursor = Qt::CrossCursor;
        // Acts on the press, so a small slip of the pointer before the release cannot turn the
        // pick into a drag.
        pick.onPress = [this](QPointF at, Qt::KeyboardModifiers) {
            if (layout_.pickChromaAt)
                layout_.pickChromaAt(at, width(), height());
        };
        pick.paint = [](QPainter& p, const QRectF& r) {
            p.fillRect(r, QColor(0, 0, 0, 38));
            QFont font;
            font.setPixelSize(12);
            p.setFont(font);
            const QString text = tr("Tap the colour to remove");
            // The 24 px are 12 on each side of the centred words.
            const double w = QFontMetricsF(font).horizontalAdvance(text) + 24;
            const QRectF pill(r.center().x() - w / 2, r.top() + 10, w, 26);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(pill, 13, 13);
            p.fillPath(path, Qt::black);
            p.setPen(Qt::white);
            p.drawText(pill, Qt::AlignCenter, text);
        };
        items.push_back(std::move(pick));
    }
    // Picking the frame's key colour on the stage: a press asks the Preview's picture,
    // over the boxes and the frame's handles.
    if (stage_ && s.desk.studioMode && c.keyPickMode && width() > 0 && height() > 0) {
        PcOverlayItem pick;
        pick.key = QStringLiteral("key_pick");
        pick.rect = frame;
        pick.cursor = Qt::CrossCursor;
        pick.onPress = [this](QPointF at, Qt::KeyboardModifiers) {
            // The point is passed as fractions, so it does not depend on the size of this surface:
            // x = 480 on a width of 960 gives 0.5. This is why the item is not added while either
            // side is zero.
            auto picking = layout_.framePickAt(at.x() / width(), at.y() / height());
            Q_UNUSED(picking);
        };
        items.push_back(std::move(pick));
    }
    // Handing over the list also marks the overlay for a repaint, so build() needs no update() of
    // its own.
    overlay_->setItems(std::move(items));
}

// Adds the editing items from the bottom up: boxes and their handles, source controls, graphics,
// texts, tables, the selected box's tools, and last the on-air items. Where two of these overlap,
// the later one takes the pointer.
void PcPreviewSurface::appendHandles(std::vector<PcOverlayItem>& items, const PreviewSurfaceLayers& layers)
{
    const double W = width();
    const double H = height();
    const auto append = [&items](std::vector<PcOverlayItem> more) {
        std::move(more.begin(), more.end(), std::back_inserter(items));
    };
    // Declared outside the block because the front list is appended much further down, after the
    // texts and tables. It stays empty when the boxes are not shown, and appending it then adds
    // nothing.
    PcBoxHandles::Lists handles;
    if (layers.boxes) {
        PcBoxLayerFlags flags;
        flags.editButtons = layers.boxEditButtons;
        flags.deskStage = stage_ && layout_.state().desk.studioMode;
        std::vector<PcOverlayItem> boxes = PcWindowBoxes::build(layout_, W, H, flags);
        if (flags.deskStage) {
            // The menu callback is stored in an item and may run later, so it watches the overlay
            // through a guarded pointer and does nothing once that is gone.
            const QPointer<PcOverlay> menuParent(overlay_);
            PcLayout* pc = &layout_;
            for (PcOverlayItem& box : boxes) {
                // Decorative and drag-only items have no click and are left alone. The box index
                // is read from what follows "box" in the key, so "box2" gives 2; the key format
                // and this line have to change together.
                if (!box.onClick || !box.key.startsWith(QLatin1String("box")))
                    continue;
                PcBoxHandles::makeMoveHandle(layout_, box, box.key.mid(3).toInt(), W, H);
                box.onSecondaryClick = [menuParent, pc, W, H](QPointF at, Qt::KeyboardModifiers) {
                    if (menuParent)
                        PcBoxMenu::open(*pc, menuParent, at, menuParent->mapToGlobal(at.toPoint()), W, H);
                };
            }
        }
        // Outside studio mode a box's body takes drags over the whole box: the selected
        // box's free-size handles lie above the bodies, or no handle could be pulled.
        const auto freeSizeStart = std::stable_partition(boxes.begin(), boxes.end(), [](const PcOverlayItem& item) {
            return !PcSourceShapes::isFreeSizeHandle(item);
        });
        std::vector<PcOverlayItem> freeSize(std::make_move_iterator(freeSizeStart), std::make_move_iterator(boxes.end()));
        // Drops the emptied items left behind by the move before the bodies are appended.
        boxes.erase(freeSizeStart, boxes.end());
        append(std::move(boxes));
        // Without the desk stage or box editing the three handle lists stay empty.
        if (flags.deskStage || layout_.state().editBoxes)
            handles = PcBoxHandles::build(layout_, W, H);
        // The back handles lie above the box bodies but under the free-size ones, and the middle
        // handles above both.
        append(std::move(handles.back));
        append(std::move(freeSize));
        append(std::move(handles.middle));
    }
    if (layers.sourceControls)
        append(PcSourceControls::build(layout_, W, H));
    // Called without a condition: the layers are passed on, and the graphics' own builder picks
    // from them.
    append(layout_.graphicHandles().build(layers, stage_, W, H));
    if (layers.textHandles)
        append(layout_.textHandles().build(layers.textReadOnly, W, H));
    // Inside a table's rectangle the table, not its cells, takes taps and drags.
    if (layers.tableFrames)
        append(PcTableFrames::build(layout_, W, H));
    // The selected box's tools lie above every other canvas item; in the work area its
    // front layer carries them, unclipped by the canvas.
    if (!property("frontInWorkArea").toBool())
        append(std::move(handles.front));
    if (layers.boxesOverTexts) {
        // The boxes' edit buttons stay reachable over the open text panel.
        PcBoxLayerFlags flags;
        flags.boxes = false;
        append(PcWindowBoxes::build(layout_, W, H, flags));
    }
    if (layers.onAirChrome) {
        PcBoxLayerFlags flags;
        flags.emptyOnly = true;
        flags.onAir = true;
        flags.editButtons = false;
        flags.skipSelected = false;
        // With free size on, the selected box shows its handles over the program picture.
        flags.handlesForSelected = layout_.sourceShapes().freeSizeOn();
        // A second pass over the boxes with its own flags, separate from the editing pass above.
        append(PcWindowBoxes::build(layout_, W, H, flags));
        // The first argument is the read-only switch, so texts are not edited through this pass.
        append(layout_.textHandles().build(true, W, H, true));
    }
}

// Without channel graphics the fields keep the values the situation started with.
void PcPreviewSurface::fillGraphicsSituation(PreviewSurfaceSituation& sit) const
{
    const LiveChannelGraphics* g = LiveChannelGraphics::of(&layout_.screen());
    if (!g)
        return;
    const LiveScene* stage = layout_.state().stageScene();
    // A preset can be switched off for one scene. With no staged scene nothing counts as switched
    // off.
    const auto stageOff = [stage](const char* key) {
        return stage && stage->presetOff.contains(QLatin1String(key));
    };
    // A graphic counts as shown when it has a file and is also switched visible; a path that is
    // set but empty is treated like none.
    sit.logoShown = g->logo.logoPath && !g->logo.logoPath->isEmpty() && g->logo.logoVisible;
    sit.logoOffOnStage = stageOff("logo");
    sit.overlayShown = g->logo.overlayPath && !g->logo.overlayPath->isEmpty() && g->logo.overlayVisible;
    // A ticker of nothing but blanks counts as no ticker, so it gets no handles for something that
    // cannot be seen.
    sit.scrollShown = g->scrollFields.visible && g->scrollFields.text && !g->scrollFields.text->trimmed().isEmpty();
    sit.clockShown = g->stamp.on && g->stamp.visible;
    sit.clockOffOnStage = stageOff("clock");
}

// The layers are resized by hand since no layout manages them. The list is then built again
// because item rectangles are in pixels of the old size.
void PcPreviewSurface::resizeEvent(QResizeEvent*)
{
    picture_->setGeometry(rect());
    card_->setGeometry(rect());
    if (aids_)
        aids_->setGeometry(rect());
    overlay_->setGeometry(rect());
    if (LiveScrollFrameLayer* frames = scrollFrames())
        frames->setGeometry(rect());
    build();
}
