/*
 * Builds the property rows for one box and carries out the placing and reset actions behind them.
 * The handlers keep the layout pointer and the box index, and the actions here look the box up
 * again in the draft when they run. The placing actions work in output pixels and meet in place(),
 * which turns pixels into the fractions of the padded area that the scene stores. The two resets
 * change the draft first, rebuild the stage, send the new values to the engines and end with
 * layoutChanged().
 */
#include "app/screens/live_studio/canvas/pc_box_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_button_row.h"
#include "app/screens/live_studio/canvas/pc_box_controls.h"
#include "app/screens/live_studio/canvas/pc_box_handles.h"
#include "app/screens/live_studio/canvas/pc_box_source.h"
#include "app/screens/live_studio/canvas/pc_crop.h"
#include "app/screens/live_studio/canvas/pc_fit_bar.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_num.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"
#include "app/screens/live_studio/canvas/pc_refl_panel.h"
#include "app/screens/live_studio/canvas/pc_reflections.h"
#include "app/screens/live_studio/canvas/pc_transform.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_icon.h"

#include <QCursor>
#include <QGridLayout>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>

namespace {
namespace pc_box_panel_parts {

// outW and outH are output pixels; usableW and usableH are the shares of them left between the
// pads. Box rectangles are stored as fractions of that usable area, not of the whole canvas.
struct Canvas {
    double outW = 1920;
    double outH = 1080;
    double usableW = 1;
    double usableH = 1;
};

// An output size that is not positive leaves 1920 × 1080. The lower bound of 0.05 matters because
// place() divides by these shares: pads of 0.1 and 0.1 leave 0.8, while pads adding up to 1.2 give
// 0.05 and not -0.2.
Canvas canvasOf(const LiveStudioState& s, const LiveScene& scene)
{
    Canvas c;
    if (s.outW() > 0)
        c.outW = s.outW();
    if (s.outH() > 0)
        c.outH = s.outH();
    c.usableW = tolerantClamp(1 - scene.padL - scene.padR, 0.05, 1.0);
    c.usableH = tolerantClamp(1 - scene.padT - scene.padB, 0.05, 1.0);
    return c;
}

// Null when the scene has no rectangles of its own or the index lies outside them. The pointer
// leads into the scene's vector, so it must not be kept across a change of that vector.
const SceneRect* rectOf(const LiveScene& scene, int index)
{
    if (!scene.customRects || index < 0 || index >= static_cast<int>(scene.customRects->size()))
        return nullptr;
    return &(*scene.customRects)[static_cast<std::size_t>(index)];
}

// A pin is eight numbers with at least one that is not zero; eight zeros count as no pin, and so
// does a list of another length.
bool hasPin(const LiveSource& source)
{
    return source.pin && source.pin->size() == 8
           && std::any_of(source.pin->begin(), source.pin->end(), [](double v) { return v != 0; });
}

// The preview engine hears every change; the program engine only while it shows the
// edited scene.
void sendPinZero(PcLayout& layout, int index)
{
    const std::vector<double> zero(8, 0.0);
    // The returned value is dropped, so nothing here waits for the engine or learns how the call
    // went.
    auto toPreview = LivePreviewSession::instance().setWindowPin(index, zero);
    Q_UNUSED(toPreview);
    if (layout.state().editingProgram()) {
        auto toProgram = LiveStreamService::setWindowPin(index, zero);
        Q_UNUSED(toProgram);
    }
}

// 28 device pixels at ratio 2 make a 14 × 14 drawing area, sharp on dense screens. The inner scope
// ends the painter before the pixmap is copied into the icon.
ZqIcon turnIcon(bool clockwise)
{
    QPixmap pm(28, 28);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        PcGlyphs::turn(p, QRectF(0, 0, 14, 14), 13, QColor::fromRgba(ZqColors::of().text), clockwise);
    }
    return ZqIcon(QIcon(pm));
}

// When `on` is false the field still shows its value but gets an empty handler, so an edit could
// reach nothing.
PcNum* angleField(QWidget* parent, double value, std::function<void(double)> onChange, bool on)
{
    auto* field = new PcNum(parent);
    field->setObjectName(QStringLiteral("boxAngle"));
    field->set({value, on ? std::move(onChange) : std::function<void(double)>(), QStringLiteral("°"), on, 1});
    return field;
}

} // namespace pc_box_panel_parts
} // namespace

namespace pbp = pc_box_panel_parts;

QWidget* PcBoxPanel::build(PcLayout& layout, QWidget* parent)
{
    LiveStudioState& s = layout.state();
    LiveScene* scene = layout.draft();
    if (!scene || !s.selWindow)
        return nullptr;
    const int i = *s.selWindow;
    const SceneRect* rect = pbp::rectOf(*scene, i);
    const LiveSource* found = pcDraftSource(layout, i);
    if (!rect || !found)
        return nullptr;
    // A copy, so every row below shows the values as they were when the panel was built.
    const LiveSource src = *found;
    const bool on = !rect->pinned;
    PcLayout* pc = &layout;
    // Each tap passes through here: a locked box gets an empty function in its place, so the lock
    // does not rest on the dimming alone.
    const auto tapIf = [on](std::function<void()> tap) { return on ? tap : std::function<void()>(); };

    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("boxPanel"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A side panel narrower than the rows wraps the placing buttons rather than scrolling.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(PcBoxControls::lockStrip(QStringLiteral("boxLockStrip"), !on,
                                               [pc, i] { PcBoxButtonRow::toggleBoxLock(*pc, i); }, content));

    // Everything except the lock strip goes into this body. dimLocked() at the end works on the
    // body, which leaves the strip outside it free to unlock the box.
    auto* body = new QWidget(content);
    body->setObjectName(QStringLiteral("boxPanelBody"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(4);

    rows->addWidget(PcBoxControls::head(
        QObject::tr("Transform"),
        PcBoxControls::link(QObject::tr("Reset"), tapIf([pc, i] { PcBoxPanel::reset(*pc, i); }), body), body));
    PcTransform transform(layout);
    for (QWidget* row : PcTransform::widgets(transform.rows(*scene, QStringLiteral("box:%1").arg(i)), body))
        rows->addWidget(row);

    const ZqIcon left = pbp::turnIcon(false);
    const ZqIcon right = pbp::turnIcon(true);
    // Both buttons count from this captured angle: at 30° they ask for -60 or 120. The picture's
    // buttons further down pass a step of 90 either way instead of a target angle.
    const double boxRot = src.boxRotDeg;
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Box turn"),
        {pbp::angleField(body, boxRot, [pc, i](double v) { PcBoxHandles::boxTurn(*pc, i, v); }, on),
         PcBoxControls::icon(left, QObject::tr("Rotate left"),
                             tapIf([pc, i, boxRot] { PcBoxHandles::boxTurn(*pc, i, boxRot - 90); }), body),
         PcBoxControls::icon(right, QObject::tr("Rotate right"),
                             tapIf([pc, i, boxRot] { PcBoxHandles::boxTurn(*pc, i, boxRot + 90); }), body)},
        body));
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Picture turn"),
        {pbp::angleField(body, src.rotationDeg, [pc, i](double v) { PcBoxHandles::boxRotate(*pc, i, v); }, on),
         PcBoxControls::icon(left, QObject::tr("Rotate left"), tapIf([pc, i] { PcBoxHandles::boxTurn90(*pc, i, -90); }),
                             body),
         PcBoxControls::icon(right, QObject::tr("Rotate right"),
                             tapIf([pc, i] { PcBoxHandles::boxTurn90(*pc, i, 90); }), body)},
        body));

    const bool pinEditing = layout.edit().pinEditBox == i;
    std::vector<QWidget*> shape{PcBoxControls::toggle(
        pinEditing ? QObject::tr("Done") : QObject::tr("Corner pin"), pinEditing, tapIf([pc, i] {
            // The state holds one index, so at most one box is in pin editing. Pressing the button
            // for another box moves the editing there; pressing it for the same box ends it.
            std::optional<int>& edited = pc->edit().pinEditBox;
            edited = edited == i ? std::nullopt : std::optional<int>(i);
            pc->rebuild();
        }),
        body)};
    if (pbp::hasPin(src))
        shape.push_back(PcBoxControls::link(QObject::tr("Reset"), tapIf([pc, i] { PcBoxPanel::pinReset(*pc, i); }), body));
    rows->addWidget(PcBoxControls::row(QObject::tr("Shape"), shape, body));

    if (PcReflections::canReflect(src) && PcReflections::hasTarget(*scene, i)) {
        const ZqIcon drop = PcReflPanel::dropIcon();
        std::vector<QWidget*> refl{PcBoxControls::toggle(
            src.refl ? QObject::tr("Where to reflect?") : QObject::tr("Add"), src.refl.has_value(),
            tapIf([pc, i, body] { PcReflections::pick(*pc, i, QCursor::pos(), body); }), body, &drop)};
        if (src.refl)
            refl.push_back(
                PcBoxControls::link(QObject::tr("Edit"), tapIf([pc, i] { PcReflHandles::select(*pc, i); }), body));
        rows->addWidget(PcBoxControls::row(QObject::tr("Reflection"), refl, body));
    }
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Flip"),
        {PcBoxControls::toggle(QObject::tr("Horizontal"), src.camFlipH,
                               tapIf([pc, i] { PcBoxHandles::boxFlip(*pc, i, true); }), body),
         PcBoxControls::toggle(QObject::tr("Vertical"), src.camFlipV,
                               tapIf([pc, i] { PcBoxHandles::boxFlip(*pc, i, false); }), body)},
        body));

    rows->addWidget(PcBoxControls::head(QObject::tr("Fit"), nullptr, body));
    // The three words set the segment's least width themselves.
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Picture"),
        {PcBoxControls::seg(std::clamp(src.srcFit, 0, 2),
                            on ? std::function<void(int)>([pc, i](int mode) { PcFitBar::applyFit(*pc, i, mode); })
                               : std::function<void(int)>(),
                            body)},
        body));
    // The blur row appears for fit mode 1 alone, and not for a variable source or one with chroma
    // on. The toggle sends the opposite of the value read here.
    if (src.srcFit == 1 && !src.variable && !src.chromaOn()) {
        const bool blur = src.fitBlur;
        rows->addWidget(PcBoxControls::row(
            QObject::tr("Blur"),
            {PcBoxControls::toggle(QObject::tr("Background"), blur,
                                   tapIf([pc, i, blur] { PcFitBar::setFitBlur(*pc, i, !blur); }), body)},
            body));
    }

    rows->addWidget(PcBoxControls::head(QObject::tr("Place"), nullptr, body));
    auto* places = new QWidget(body);
    auto* line = new QGridLayout(places);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    const ZqIcon place(ZqIcon::Glyph::place);
    line->addWidget(PcBoxControls::button(place, QObject::tr("Center"), tapIf([pc, i] { PcBoxPanel::center(*pc, i); }),
                                          places), 0, 0);
    line->addWidget(PcBoxControls::button(place, QObject::tr("Fit to screen"),
                                          tapIf([pc, i] { PcBoxPanel::fitScreen(*pc, i); }), places), 0, 1);
    line->addWidget(PcBoxControls::button(place, QObject::tr("Stretch to screen"),
                                          tapIf([pc, i] { PcBoxPanel::stretchToScreen(*pc, i); }), places), 1, 0, 1, 2);
    rows->addWidget(places);

    if (!on)
        PcBoxControls::dimLocked(body);
    column->addWidget(body);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Example with outW 1920 and side pads of 0.1: x = 192 becomes (0.1 - 0.1) / 0.8 = 0, and a width
// of 768 becomes 0.4 / 0.8 = 0.5. A position loses the pad before the division, a size does not.
// Points inside a pad give negative fractions.
void PcBoxPanel::place(PcLayout& layout, int index, std::optional<double> x, std::optional<double> y,
                       std::optional<double> bw, std::optional<double> bh)
{
    LiveScene* scene = layout.draft();
    if (!scene)
        return;
    const pbp::Canvas c = pbp::canvasOf(layout.state(), *scene);
    // Converts a given value and passes a missing one on as missing, so layoutSetRect() can tell
    // "leave it" from zero.
    const auto over = [](std::optional<double> v, auto f) { return v ? std::optional<double>(f(*v)) : std::nullopt; };
    PcBoxHandles::layoutSetRect(layout, index,
                                over(x, [&](double v) { return (v / c.outW - scene->padL) / c.usableW; }),
                                over(y, [&](double v) { return (v / c.outH - scene->padT) / c.usableH; }),
                                over(bw, [&](double v) { return v / c.outW / c.usableW; }),
                                over(bh, [&](double v) { return v / c.outH / c.usableH; }));
    layout.layoutChanged();
}

// Example: a 16:9 shape with half its width cropped has an aspect of 0.889. On 1920 × 1080 the
// full width would need a height of 2160, so the height becomes 1080, the width 960 and x 480.
QRectF PcBoxPanel::fitScreenRect(std::optional<double> shape, const LiveSource& source, double outW, double outH)
{
    double r = shape.value_or(0);
    // Each uncropped share is held at 0.05 or more, so a crop that takes everything cannot divide
    // by zero.
    if (r > 0)
        r = r * std::max(1 - source.cropL - source.cropR, 0.05) / std::max(1 - source.cropT - source.cropB, 0.05);
    // Written as a negation so that a shape that is not a number also falls back to the canvas
    // aspect.
    if (!(r > 0))
        r = outW / outH;
    double w = outW;
    double h = outW / r;
    if (h > outH) {
        h = outH;
        w = r * outH;
    }
    return QRectF((outW - w) / 2, (outH - h) / 2, w, h);
}

// Needs a source as well as a scene, since the result depends on the picture's shape and crop;
// without one the box stays where it is.
void PcBoxPanel::fitScreen(PcLayout& layout, int index)
{
    LiveScene* scene = layout.draft();
    const LiveSource* src = pcDraftSource(layout, index);
    if (!scene || !src)
        return;
    const pbp::Canvas c = pbp::canvasOf(layout.state(), *scene);
    const QRectF r = fitScreenRect(PcCrop::pictureShape(layout, index, *src), *src, c.outW, c.outH);
    place(layout, index, r.x(), r.y(), r.width(), r.height());
}

// Turns the stored size back into pixels, the reverse of place(): 0.5 × 0.8 × 1920 = 768, so x is
// 576. Just the position is handed on, which spares the size a round trip. An empty box can be
// centred too.
void PcBoxPanel::center(PcLayout& layout, int index)
{
    LiveScene* scene = layout.draft();
    const SceneRect* rect = scene ? pbp::rectOf(*scene, index) : nullptr;
    if (!rect)
        return;
    const pbp::Canvas c = pbp::canvasOf(layout.state(), *scene);
    const double bw = rect->w * c.usableW * c.outW;
    const double bh = rect->h * c.usableH * c.outH;
    place(layout, index, (c.outW - bw) / 2, (c.outH - bh) / 2);
}

// Covers the pads as well: with side pads of 0.1 it asks for x = -0.125 and a width of 1.25 in
// usable fractions.
void PcBoxPanel::stretchToScreen(PcLayout& layout, int index)
{
    LiveScene* scene = layout.draft();
    if (!scene)
        return;
    const pbp::Canvas c = pbp::canvasOf(layout.state(), *scene);
    place(layout, index, 0.0, 0.0, c.outW, c.outH);
}

// The order counts. The old box angle and the pin are read before the fields are cleared, because
// they decide what the engines have to be told; after the clearing hasPin() would be false.
void PcBoxPanel::reset(PcLayout& layout, int index)
{
    LiveSource* src = pcDraftSource(layout, index);
    if (!src)
        return;
    CanvasEditState& edit = layout.edit();
    const double boxRot = src->boxRotDeg;
    if (pbp::hasPin(*src))
        pbp::sendPinZero(layout, index);
    // Pin editing ends with the pin, but another box being edited is left alone.
    if (edit.pinEditBox == index)
        edit.pinEditBox.reset();
    src->rotationDeg = 0;
    src->boxRotDeg = 0;
    src->pin.reset();
    if (src->type != LiveSourceType::camera) {
        src->camFlipH = false;
        src->camFlipV = false;
    }
    src->cropL = src->cropT = src->cropR = src->cropB = 0;
    src->scale = 1;
    src->offX = src->offY = 0;
    src->stretchX = src->stretchY = 1;
    if (src->type == LiveSourceType::video || src->type == LiveSourceType::image)
        src->srcFit = 2;
    // Taken before rebuild(), so the program engine gets the values just reset without going
    // through the pointer into the draft again.
    const LiveSource after = *src;
    layout.rebuild();
    // Crop mode is left when it was on this box, as its crop has just been set to zero.
    if (edit.cropBox == index)
        PcCrop::setCropWin(layout, std::nullopt);
    const bool program = layout.state().editingProgram();
    // A box that was not turned needs no message. The preview gets it in either case, the program
    // engine while its scene is the one edited.
    if (boxRot != 0) {
        auto toPreview = LivePreviewSession::instance().setWindowBoxRotation(index, 0);
        Q_UNUSED(toPreview);
        if (program) {
            auto toProgram = LiveStreamService::setWindowBoxRotation(index, 0);
            Q_UNUSED(toProgram);
        }
    }
    // Picture turn and crop are sent as zeros even if they were zero before; the source's
    // transform follows from the copy.
    if (program) {
        auto turn = LiveStreamService::updateWindowRotation(index, 0);
        auto crop = LiveStreamService::updateWindowCrop(index, 0, 0, 0, 0);
        Q_UNUSED(turn);
        Q_UNUSED(crop);
        layout.pushSourceTransform(index, after);
    }
    layout.layoutChanged();
}

// Unlike reset(), sends the zeros without asking whether a pin was set, and leaves pin editing as
// it is.
void PcBoxPanel::pinReset(PcLayout& layout, int index)
{
    LiveSource* src = pcDraftSource(layout, index);
    if (!src)
        return;
    src->pin.reset();
    layout.rebuild();
    pbp::sendPinZero(layout, index);
    layout.layoutChanged();
}
