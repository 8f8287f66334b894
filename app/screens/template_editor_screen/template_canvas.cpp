/*
 * Shows a template scaled to fit the widget and lets the pointer select, move and resize its
 * boxes. Box positions are kept in canvas units in the editor state; scale and canvasRect map them
 * to widget pixels, and drags are divided by the same scale on the way back. A child overlay takes
 * the mouse and forwards it to pressed, moved and released, which change the state, tell the page
 * and repaint. Outlines are painted by that overlay or, over a visible page, by a layer above it.
 * refresh has to run after the page flags or the thumbnail change, since it updates the children
 * and the decoded picture.
 */
#include "app/screens/template_editor_screen/template_canvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/config/app_theme.h"
#include "app/screens/template_editor_screen/editor_icons.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/page_canvas_link.h"
#include "app/screens/template_editor_screen/template_editor_state.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/spinner.h"
#include "app/widgets/web_page_view.h"

namespace {

// Side of a handle in widget pixels. It does not scale with the canvas, and painting and hit
// testing share it, so what is seen is what can be grabbed.
constexpr double kHandle = 10;
const QColor kLight(0xE0, 0xE0, 0xE0);
const QColor kDark(0xBD, 0xBD, 0xBD);

QColor kindColour(EditorElementType type)
{
    switch (type) {
    case EditorElementType::text: return QColor(0xFF, 0xC1, 0x07);
    case EditorElementType::video: return QColor(0x21, 0x96, 0xF3);
    case EditorElementType::sticker: return QColor(0x4C, 0xAF, 0x50);
    }
    return Qt::gray;
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(alpha);
    return c;
}

// The handles in their drawing order, with the rules each applies.
struct HandleRule {
    TemplateCanvas::Handle handle;
    double fx, fy; // position on the box as fractions of its size
    Qt::CursorShape cursor;
    int horizontal; // -1 left rule, +1 right rule, 0 none
    int vertical;   // -1 top rule, +1 bottom rule, 0 none
};
// The corners stand first. hitTest takes the first match, so a corner wins over an edge where the
// squares overlap on a small box.
constexpr HandleRule kHandles[] = {
    {TemplateCanvas::Handle::topLeft, 0, 0, Qt::SizeFDiagCursor, -1, -1},
    {TemplateCanvas::Handle::topRight, 1, 0, Qt::SizeBDiagCursor, 1, -1},
    {TemplateCanvas::Handle::bottomLeft, 0, 1, Qt::SizeBDiagCursor, -1, 1},
    {TemplateCanvas::Handle::bottomRight, 1, 1, Qt::SizeFDiagCursor, 1, 1},
    {TemplateCanvas::Handle::top, 0.5, 0, Qt::SizeVerCursor, 0, -1},
    {TemplateCanvas::Handle::bottom, 0.5, 1, Qt::SizeVerCursor, 0, 1},
    {TemplateCanvas::Handle::left, 0, 0.5, Qt::SizeHorCursor, -1, 0},
    {TemplateCanvas::Handle::right, 1, 0.5, Qt::SizeHorCursor, 1, 0},
};

const HandleRule* ruleOf(TemplateCanvas::Handle handle)
{
    // A handle that is not in the table, such as Handle::none, gives null, which callers have to
    // check.
    for (const HandleRule& s : kHandles)
        if (s.handle == handle)
            return &s;
    return nullptr;
}

// One axis of a resize: the far edge grows by the delta, the near edge moves with it.
// A step that would go below the minimum is dropped whole.
void resizeAxis(double& pos, double& size, double delta, int rule, double minimum)
{
    // With pos 10, size 50 and delta 5, the right rule gives size 55. The left rule gives pos 15
    // and size 45, so the far edge stays at 60. With size 22 and a minimum of 20, a step of -5 on
    // the right rule is dropped and the size stays 22, not 20.
    if (rule > 0) {
        if (size + delta >= minimum)
            size += delta;
    } else if (rule < 0) {
        if (size - delta >= minimum) {
            pos += delta;
            size -= delta;
        }
    }
}

// White text on a dark rounded chip, in the painter's font.
void paintChip(QPainter& p, const QRectF& chip, const QString& text, double radius)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 160));
    p.drawRoundedRect(chip, radius, radius);
    p.setPen(Qt::white);
    p.drawText(chip, Qt::AlignCenter, text);
}

} // namespace

// The transparent sibling raised above the page canvas: takes the pointer, and draws the
// outlines while no page is up (over a page they are drawn by the layer above it).
class CanvasOverlay : public QWidget {
public:
    explicit CanvasOverlay(TemplateCanvas* canvas) : QWidget(canvas), canvas_(canvas)
    {
        setObjectName(QStringLiteral("canvasOverlay"));
        setAttribute(Qt::WA_TranslucentBackground);
        // Without tracking, moves arrive only while a button is held, and the cursor could not
        // change on hovering.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (canvas_->overPage())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        canvas_->paintOverlay(p);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            canvas_->pressed(e->position());
    }
    // Uses the buttons that are held, as button() names none in a move event.
    void mouseMoveEvent(QMouseEvent* e) override { canvas_->moved(e->position(), e->buttons() & Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            canvas_->released(e->position());
    }

private:
    TemplateCanvas* canvas_;
};

TemplateCanvas::TemplateCanvas(TemplateEditorState& state, PageCanvasLink& page, QWidget* parent)
    : QWidget(parent), state_(state), page_(page)
{
    setObjectName(QStringLiteral("templateCanvas"));
    setMinimumSize(120, 120);
    pageHost_ = new QWidget(this);
    pageHost_->setObjectName(QStringLiteral("pageCanvasHost"));
    pageHost_->setAttribute(Qt::WA_TranslucentBackground);
    overlay_ = new CanvasOverlay(this);
    veilSpinner_ = new Spinner(28, 3, overlay_);
    static_cast<Spinner*>(veilSpinner_)->setColour(Qt::white);
    // Comes last because it shows, places and raises the children made above. The layer above the
    // page does not exist yet; liftOverlayAbovePage adds it.
    refresh();
}

double TemplateCanvas::scale() const
{
    // An empty canvas size would divide by zero here, and callers divide by the result too.
    if (state_.canvasW <= 0 || state_.canvasH <= 0)
        return 1;
    // The smaller ratio makes the whole canvas fit. A 1920 x 1080 canvas in a 960 x 1080 widget
    // gives min(0.5, 1) = 0.5.
    return std::min(width() / state_.canvasW, height() / state_.canvasH);
}

QRectF TemplateCanvas::canvasRect() const
{
    const double s = scale();
    const QSizeF size(state_.canvasW * s, state_.canvasH * s);
    // Centres the scaled canvas. In the same example it is 960 x 540, with (1080 - 540) / 2 = 270
    // px free above and below.
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

QRectF TemplateCanvas::boxRect(const EditorElement& box) const
{
    const double s = scale();
    // At scale 0.5 a box at (100, 50) starts 50 px right of and 25 px below the canvas corner.
    return QRectF(canvasRect().topLeft() + QPointF(box.x * s, box.y * s), QSizeF(box.w * s, box.h * s));
}

QPointF TemplateCanvas::handlePoint(Handle handle) const
{
    const EditorElement* box = state_.selectedElement();
    const HandleRule* rule = ruleOf(handle);
    // With no selection the result is the point (0, 0), which is also a real position, so callers
    // check the selection first.
    if (!box || !rule)
        return {};
    const QRectF r = boxRect(*box);
    return r.topLeft() + QPointF(r.width() * rule->fx, r.height() * rule->fy);
}

bool TemplateCanvas::playCoverShown() const
{
    // Needs webReady, while the veil needs it to be false, so the cover and the veil are not shown
    // together.
    return state_.gfxTapToPlay && state_.webReady;
}

bool TemplateCanvas::veilShown() const
{
    // The loading state: the page can be shown and has not failed, but has not reported ready.
    return state_.webEnvReady && !state_.webFailed && !state_.webReady;
}

void TemplateCanvas::setStoredThumbnail(const QImage& image)
{
    storedThumb_ = image;
    update();
    repaintOverlay();
}

void TemplateCanvas::refresh()
{
    // Decodes only when the bytes differ from those decoded last, so that frequent refreshes stay
    // cheap. Bytes that are not an image leave newThumb_ null.
    if (state_.thumbBytes && *state_.thumbBytes != decodedFrom_) {
        decodedFrom_ = *state_.thumbBytes;
        newThumb_ = QImage::fromData(decodedFrom_);
    }
    pageHost_->setVisible(state_.webEnvReady && !state_.webFailed);
    // isVisibleTo looks at the host's own setting relative to this widget. isVisible would be
    // false as long as the window itself is not shown.
    if (layerAbovePage_)
        layerAbovePage_->setVisible(pageHost_->isVisibleTo(this));
    veilSpinner_->setVisible(veilShown());
    layoutChildren();
    // The overlay goes above the page host, then the layer above both. Raising them in another
    // order would let the page cover the outlines.
    overlay_->raise();
    if (layerAbovePage_)
        layerAbovePage_->raise();
    update();
    repaintOverlay();
}

void TemplateCanvas::liftOverlayAbovePage()
{
    // Made once. If createLayerAbove gives null, the overlay goes on painting and a later call
    // tries again.
    if (layerAbovePage_)
        return;
    layerAbovePage_ = WebPageView::createLayerAbove(this, [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        // The size chip belongs to the background, under every box: the page draws a
        // box's preview picture below this layer, so the chip leaves those boxes out.
        if (!backgroundPicture()) {
            // The clip is for the size chip alone; restoring it lets the outlines below be drawn
            // over the preview pictures.
            p.save();
            p.setClipRegion(outsidePreviewPictures());
            paintSizeChip(p, canvasRect());
            p.restore();
        }
        paintOverlay(p);
    });
    if (layerAbovePage_)
        refresh();
}

QRegion TemplateCanvas::outsidePreviewPictures() const
{
    QRegion outside(rect());
    for (const EditorElement& e : state_.elements)
        if (e.visible && state_.previewImages.count(e.id) > 0)
            outside -= boxRect(e).toAlignedRect();
    return outside;
}

bool TemplateCanvas::overPage() const
{
    // Decides who paints the outlines and the size chip: the layer when this is true, the overlay
    // and paintEvent when it is false.
    return layerAbovePage_ && layerAbovePage_->isVisibleTo(this);
}

void TemplateCanvas::repaintOverlay()
{
    overlay_->update();
    if (layerAbovePage_)
        layerAbovePage_->update();
}

void TemplateCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void TemplateCanvas::layoutChildren()
{
    const QRectF box = canvasRect();
    // The page covers the canvas alone, while the overlay and the layer cover the whole widget.
    // Their coordinates are therefore those of this widget, so mouse positions need no mapping,
    // and handles may stick out past the canvas edge.
    pageHost_->setGeometry(box.toAlignedRect());
    overlay_->setGeometry(rect());
    if (layerAbovePage_)
        layerAbovePage_->setGeometry(rect());
    // Half of the 28 px given to the spinner, so that it sits in the middle of the canvas.
    veilSpinner_->move((box.center() - QPointF(14, 14)).toPoint());
}

void TemplateCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    paintBackground(p, canvasRect());
}

const QImage* TemplateCanvas::backgroundPicture() const
{
    // A new thumbnail goes before the stored one, even when it cannot be decoded; the checkerboard
    // shows then. The stored picture counts only while the state still has its URL, so clearing
    // that hides it although storedThumb_ keeps the image.
    const QImage& picture = state_.thumbBytes ? newThumb_ : storedThumb_;
    return (state_.thumbBytes || state_.thumbUrl) && !picture.isNull() ? &picture : nullptr;
}

void TemplateCanvas::paintBackground(QPainter& p, const QRectF& box)
{
    if (const QImage* picture = backgroundPicture()) {
        p.drawImage(box, *picture);
        return;
    }
    // The checkerboard: 10 px squares from the top-left corner, light where row + column is even.
    p.save();
    p.setClipRect(box);
    // Rounded up so that the last squares reach the edge: 95 px need 10 columns, and the clip cuts
    // the tenth in half.
    const int cols = int(std::ceil(box.width() / 10));
    const int rows = int(std::ceil(box.height() / 10));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            p.fillRect(QRectF(box.left() + c * 10, box.top() + r * 10, 10, 10), (r + c) % 2 == 0 ? kLight : kDark);
    p.restore();
    // Over a page the page's own checkerboard covers this one: the size goes above it.
    if (!overPage())
        paintSizeChip(p, box);
}

void TemplateCanvas::paintSizeChip(QPainter& p, const QRectF& box)
{
    const QString label = QStringLiteral("%1 x %2").arg(qint64(state_.canvasW)).arg(qint64(state_.canvasH));
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    const QRectF text = p.fontMetrics().boundingRect(label).adjusted(-10, -5, 10, 5);
    const QRectF chip(box.center() - QPointF(text.width() / 2, text.height() / 2), text.size());
    p.setRenderHint(QPainter::Antialiasing);
    paintChip(p, chip, label, 6);
}

void TemplateCanvas::paintOverlay(QPainter& p)
{
    const QRectF box = canvasRect();
    // Later entries are painted over earlier ones, and hitTest walks the same list backwards. The
    // sequence here (other boxes, cover, text boxes, handles) must stay the reverse of the order
    // in which hitTest looks, or clicks would land on something other than what is seen on top.
    const std::vector<EditorElement> layers = ElementOperations::byLayer(state_);
    for (const EditorElement& e : layers)
        if (e.visible && e.type != EditorElementType::text)
            paintBox(p, e);
    if (playCoverShown())
        paintCover(p, box, 0.54);
    for (const EditorElement& e : layers)
        if (e.visible && e.type == EditorElementType::text)
            paintBox(p, e);
    paintHandles(p);
    // Painted last, so it dims the handles and outlines too.
    if (veilShown())
        p.fillRect(box, QColor(0, 0, 0, int(0.38 * 255)));
}

void TemplateCanvas::paintBox(QPainter& p, const EditorElement& e)
{
    const ThemeColors& c = AppTheme::current().colors;
    const QRectF r = boxRect(e);
    const QColor kind = kindColour(e.type);
    const bool hasPicture = state_.previewImages.count(e.id) > 0;
    // A video or sticker box without a preview picture gets a tinted fill, an icon and perhaps its
    // name. For other boxes the outline and layer number are enough, as the content shows through.
    const bool plain = e.type != EditorElementType::text && !hasPicture;
    const bool selected = state_.selectedId && *state_.selectedId == e.id;
    p.setBrush(plain ? withAlpha(kind, 0.2) : QColor(Qt::transparent));
    p.setPen(selected ? QPen(c.primary, 2) : QPen(withAlpha(kind, 0.3), 1));
    p.drawRect(r);
    if (plain) {
        const double s = scale();
        // The icon follows the canvas scale within limits: 20 px at scale 1, 12 at 0.5 (10 is too
        // small) and 28 at 2 (40 is too large).
        const int icon = int(tolerantClamp(20 * s, 12.0, 28.0));
        const auto kindIcon = e.type == EditorElementType::video ? EditorIcons::Kind::videoCamera
                                                                 : EditorIcons::Kind::stickyNote;
        // The name needs a box more than 36 px high on screen. Without it textH is 0, and the icon
        // is centred alone instead of as one block with the name.
        const bool named = r.height() > 36;
        QFont f = p.font();
        f.setPixelSize(int(tolerantClamp(11 * s, 8.0, 13.0)));
        const double textH = named ? QFontMetricsF(f).height() : 0;
        const QPointF iconAt(r.center().x() - icon / 2.0, r.center().y() - (icon + textH) / 2);
        // The box lies on the template's own picture, of any colour: the icon is drawn
        // light on a dark chip, as the layer number is, so it reads on every picture.
        const QRectF chip(iconAt.x() - 3, iconAt.y() - 3, icon + 6, icon + 6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 160));
        p.drawRoundedRect(chip, 4, 4);
        p.drawPixmap(iconAt, EditorIcons::pixmap(kindIcon, icon, kind.lighter(160)));
        if (named) {
            p.setFont(f);
            p.setPen(Qt::white);
            const QRectF line(r.left() + 2, iconAt.y() + icon, r.width() - 4, textH);
            p.drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                       QFontMetricsF(f).elidedText(e.displayName, Qt::ElideRight, line.width()));
        }
    }
    // The layer number on a dark chip in the top-left corner.
    QFont small = p.font();
    small.setPixelSize(9);
    small.setBold(true);
    p.setFont(small);
    const QString z = QString::number(e.order);
    const QRectF chip(r.topLeft() + QPointF(2, 2), QSizeF(QFontMetricsF(small).horizontalAdvance(z) + 6, 12));
    paintChip(p, chip, z, 3);
}

void TemplateCanvas::paintHandles(QPainter& p)
{
    const EditorElement* box = state_.selectedElement();
    // The same condition as in hitTest, so a hidden box has no handles to see or to grab.
    if (!box || !box->visible)
        return;
    const ThemeColors& c = AppTheme::current().colors;
    p.setPen(QPen(c.primary, 1.5));
    p.setBrush(c.surface);
    for (const HandleRule& s : kHandles) {
        const QPointF at = handlePoint(s.handle);
        p.drawRect(QRectF(at - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)));
    }
}

void TemplateCanvas::paintCover(QPainter& p, const QRectF& box, double alpha)
{
    p.fillRect(box, QColor(0, 0, 0, int(alpha * 255)));
    // The 48 px icon reaches from 40 px above the centre to 8 px below it; the text starts at 14,
    // which leaves a gap of 6.
    p.drawPixmap(box.center() - QPointF(24, 40), EditorIcons::pixmap(EditorIcons::Kind::playCircle, 48, Qt::white));
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(box.left(), box.center().y() + 14, box.width(), 22), Qt::AlignCenter,
               QStringLiteral("Tap to Play GFX"));
}

TemplateCanvas::Target TemplateCanvas::hitTest(QPointF pos) const
{
    // Handles come first because they overlap the box and may lie outside it; tested later, they
    // would lose to the box underneath.
    if (const EditorElement* sel = state_.selectedElement(); sel && sel->visible) {
        for (const HandleRule& s : kHandles)
            if (QRectF(handlePoint(s.handle) - QPointF(kHandle / 2, kHandle / 2), QSizeF(kHandle, kHandle)).contains(pos))
                return {Target::Kind::handle, sel->id, s.handle};
    }
    const std::vector<EditorElement> layers = ElementOperations::byLayer(state_);
    auto topmost = [&](bool text) -> const EditorElement* {
        // From the last layer back, so that the topmost of overlapping boxes wins. The pointer
        // leads into the local list and ends with this call, which is why a target carries the
        // box's id.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            if (it->visible && (it->type == EditorElementType::text) == text && boxRect(*it).contains(pos))
                return &*it;
        return nullptr;
    };
    if (const EditorElement* e = topmost(true))
        return {Target::Kind::box, e->id, Handle::none};
    // The cover is tested between the two kinds of boxes: text boxes can still be picked while it
    // is shown, but videos and stickers under it cannot.
    const bool inCanvas = canvasRect().contains(pos);
    if (playCoverShown() && inCanvas)
        return {Target::Kind::cover, {}, Handle::none};
    if (const EditorElement* e = topmost(false))
        return {Target::Kind::box, e->id, Handle::none};
    // A click on free canvas clears the selection, whereas one beside the canvas does nothing.
    return {inCanvas ? Target::Kind::empty : Target::Kind::none, {}, Handle::none};
}

void TemplateCanvas::sendToPage(const EditorElement& box)
{
    // Text boxes are sent one at a time; videos and stickers go as a whole set.
    if (box.type == EditorElementType::text)
        page_.sendTextElement(state_, box);
    else
        page_.syncElements(state_);
}

void TemplateCanvas::dragBox(const QString& id, QPointF screenDelta)
{
    // Looked up by id at each step, so a box that is removed during the drag ends the move
    // quietly.
    EditorElement* box = state_.find(id);
    if (!box)
        return;
    // Pixels become canvas units: 10 px at scale 0.5 move the box by 20. On a 1920 wide canvas a
    // box 400 wide stops at x = 1520.
    const double s = scale();
    // A box larger than the canvas is held at 0 on that axis.
    box->x = tolerantClamp(box->x + screenDelta.x() / s, 0.0, state_.canvasW - box->w);
    box->y = tolerantClamp(box->y + screenDelta.y() / s, 0.0, state_.canvasH - box->h);
    sendToPage(*box);
    repaintOverlay();
    emit boxesChanged();
}

void TemplateCanvas::resizeWithHandle(Handle handle, QPointF screenDelta)
{
    // Works on the selected box, as hitTest offers handles for no other.
    EditorElement* box = state_.selectedElement();
    const HandleRule* rule = ruleOf(handle);
    if (!box || !rule)
        return;
    const double s = scale();
    // An edge handle has rule 0 on the other axis, which resizeAxis leaves alone. The minimums are
    // in canvas units, like the box.
    resizeAxis(box->x, box->w, screenDelta.x() / s, rule->horizontal, kMinW);
    resizeAxis(box->y, box->h, screenDelta.y() / s, rule->vertical, kMinH);
    sendToPage(*box);
    repaintOverlay();
    emit boxesChanged();
}

void TemplateCanvas::pressed(QPointF pos)
{
    // Only records what is under the pointer. Whether this becomes a click or a drag is settled in
    // moved and released, and the target stays the same even if the pointer leaves it.
    pressTarget_ = hitTest(pos);
    pressPos_ = pos;
    lastPos_ = pos;
    dragging_ = false;
}

void TemplateCanvas::moved(QPointF pos, bool buttonDown)
{
    if (!buttonDown) {
        const Target t = hitTest(pos);
        const HandleRule* rule = t.kind == Target::Kind::handle ? ruleOf(t.handle) : nullptr;
        overlay_->setCursor(rule ? rule->cursor : t.kind == Target::Kind::box ? Qt::SizeAllCursor : Qt::ArrowCursor);
        return;
    }
    if (pressTarget_.kind != Target::Kind::box && pressTarget_.kind != Target::Kind::handle)
        return;
    // Small shakes still count as a click: (2, 0) has length 2 and is ignored, while (2, 1) has
    // length 3 and starts the drag. lastPos_ is not touched until then, so the first step includes
    // the distance covered so far.
    if (!dragging_ && (pos - pressPos_).manhattanLength() < 3)
        return;
    dragging_ = true;
    const QPointF delta = pos - lastPos_;
    lastPos_ = pos;
    // A box can be dragged without being selected, as it is found by its id.
    if (pressTarget_.kind == Target::Kind::box)
        dragBox(pressTarget_.id, delta);
    else
        resizeWithHandle(pressTarget_.handle, delta);
}

void TemplateCanvas::released(QPointF)
{
    const Target target = pressTarget_;
    // Copied above and then cleared, so that nothing is left to drag after the release.
    pressTarget_ = {};
    if (dragging_) {
        dragging_ = false;
        // Raised before the signal, so listeners already see the new number. During the drag only
        // boxesChanged was sent. Returning here keeps the end of a drag from also selecting or
        // playing anything.
        ++state_.panelRev;
        emit panelChanged();
        return;
    }
    // A click acts on what was pressed, not on what lies under the release point. A handle pressed
    // without a drag falls to the default and keeps the selection.
    switch (target.kind) {
    case Target::Kind::box:
        ElementOperations::select(state_, target.id);
        emit panelChanged();
        break;
    case Target::Kind::empty:
        ElementOperations::clearSelection(state_);
        emit panelChanged();
        break;
    case Target::Kind::cover: page_.playGfx(); break;
    default: break;
    }
    repaintOverlay();
}
