/*
 * Builds the property column for the reflection selected on the canvas. The widgets are filled
 * once from a copy of the reflection, while value edits go back through closures that hold the
 * layout pointer and the box index and look the reflection up again when they run. Such an edit
 * changes the draft scene, pushes the result to the engines and then reports the layout change, in
 * that order. Locking, corner pin editing, target choice and removal take their own routes through
 * PcReflHandles, the edit state and PcReflections.
 */
#include "app/screens/live_studio/canvas/pc_refl_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_controls.h"
#include "app/screens/live_studio/canvas/pc_box_menu.h"
#include "app/screens/live_studio/canvas/pc_glyphs.h"
#include "app/screens/live_studio/canvas/pc_num.h"
#include "app/screens/live_studio/canvas/pc_refl_handles.h"
#include "app/screens/live_studio/canvas/pc_reflections.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/widgets/desk/zq_icon.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {
namespace pc_refl_panel_parts {

ZqIcon dropGlyph()
{
    // 28 device pixels at a ratio of 2 make a 14 × 14 logical icon, which is why the drop is
    // painted into a 14 × 14 rectangle.
    QPixmap pm(28, 28);
    pm.setDevicePixelRatio(2);
    // A new QPixmap has undefined contents, so it is cleared before painting.
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon.
        QPainter p(&pm);
        PcGlyphs::drop(p, QRectF(0, 0, 14, 14), 11, PcReflHandles::kCyan);
    }
    return ZqIcon(QIcon(pm));
}

} // namespace pc_refl_panel_parts
} // namespace

namespace prp = pc_refl_panel_parts;

ZqIcon PcReflPanel::dropIcon()
{
    return prp::dropGlyph();
}

QWidget* PcReflPanel::build(PcLayout& layout, QWidget* parent)
{
    const std::optional<int> sel = PcReflHandles::selected(layout);
    LiveScene* scene = layout.draft();
    const LiveReflection* found = sel ? PcReflHandles::reflOf(layout, *sel) : nullptr;
    if (!scene || !found)
        return new QWidget(parent);
    const int i = *sel;
    // A copy supplies the initial values; no closure keeps a pointer into the scene, since the
    // reflection can be removed while the panel is still up.
    const LiveReflection refl = *found;
    // The callbacks capture this raw pointer, so the layout must outlive the panel.
    PcLayout* pc = &layout;
    // Applied, sent and reported as one step; a value arriving after the reflection went
    // (a field's late focus-out) changes nothing.
    const auto set = [pc, i](std::function<void(LiveReflection&)> change) {
        return [pc, i, change] {
            LiveReflection* r = PcReflHandles::reflOf(*pc, i);
            if (!r)
                return;
            // The change has to come before the push, because push reads the reflection back from
            // the draft.
            change(*r);
            PcReflections::push(*pc, i);
            pc->layoutChanged();
        };
    };
    // Adapts a setter that takes a number to a field's callback: the value is bound when the field
    // reports it and then runs through the same step as set.
    const auto setTo = [set](std::function<void(LiveReflection&, double)> change) {
        return [set, change](double v) { set([change, v](LiveReflection& r) { change(r, v); })(); };
    };
    const auto num = [](QWidget* owner, const QString& label, double value, std::function<void(double)> onChange,
                        bool on) {
        auto* field = new PcNum(owner);
        field->setObjectName(QStringLiteral("reflNum"));
        field->set({value, std::move(onChange), label, on, 0});
        return field;
    };
    // One flag gates the controls below: number fields receive it directly, taps go through tapIf.
    const bool on = !refl.locked;
    const LiveStudioState& s = layout.state();
    // The output size converts canvas fractions to pixels and is a divisor further down, so an
    // unset size falls back to 1920 × 1080.
    const double outW = s.outW() > 0 ? s.outW() : 1920;
    const double outH = s.outH() > 0 ? s.outH() : 1080;
    const std::vector<SceneRect> rects = scene->effectiveRects(s.portrait());
    // The whole canvas stands in when the scene has no rectangle for this box, so the position
    // fields still have a box to count from.
    SceneRect b;
    b.x = 0;
    b.y = 0;
    b.w = 1;
    b.h = 1;
    if (i < static_cast<int>(rects.size()))
        b = rects[static_cast<std::size_t>(i)];
    const auto keep = [b](LiveReflection& r) { PcReflections::keepOnCanvas(b, r); };

    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("reflPanel"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    // The lock strip sits in the outer column and not in the body, so dimming a locked body leaves
    // the control that unlocks it alone.
    column->addWidget(PcBoxControls::lockStrip(QStringLiteral("reflLockStrip"), refl.locked, [pc, i] { PcReflHandles::toggleLock(*pc, i); }, content));

    auto* body = new QWidget(content);
    body->setObjectName(QStringLiteral("reflPanelBody"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(4);
    // While the reflection is locked an empty function replaces the tap, which leaves the control
    // nothing to run.
    const auto tapIf = [on](std::function<void()> tap) { return on ? tap : std::function<void()>(); };

    rows->addWidget(PcBoxControls::head(
        QObject::tr("Reflection of Source %1").arg(i + 1),
        PcBoxControls::link(QObject::tr("Remove"), tapIf([pc, i] { PcReflections::remove(*pc, i); }), body), body));

    QString target = QObject::tr("Frame");
    if (refl.target >= 0) {
        // The target is a stored index whose box may be gone, so the bounds are tested before the
        // slot is read; an emptied slot counts as missing too.
        const bool missing = refl.target >= static_cast<int>(scene->windows.size())
                             || !scene->windows[static_cast<std::size_t>(refl.target)];
        if (missing) {
            target = QObject::tr("Missing");
        } else {
            const LiveSource& t = *scene->windows[static_cast<std::size_t>(refl.target)];
            // Shown numbers are one-based: target 2 reads "Source 3". The layout's label callback
            // wins when it is set.
            target = QObject::tr("Source %1 · %2")
                         .arg(refl.target + 1)
                         .arg(layout.sourceLabel ? layout.sourceLabel(t) : PcBoxMenu::sourceLabel(t));
        }
    }
    auto* name = new QLabel(body);
    name->setObjectName(QStringLiteral("reflTarget"));
    name->setMinimumWidth(40);
    // The name is cut at 120 px to keep the row narrow; the tooltip carries it in full.
    name->setText(name->fontMetrics().elidedText(target, Qt::ElideRight, 120));
    name->setToolTip(target);
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Reflect on"),
        {name, PcBoxControls::button(PcReflPanel::dropIcon(), QObject::tr("Change"),
                                     tapIf([pc, i] { PcReflections::pick(*pc, i, QCursor::pos(), nullptr); }), body)},
        body));
    const ZqIcon eye(ZqIcon::Glyph::eye);
    // The caption comes from the copy, but the tap flips the flag the reflection has at that
    // moment.
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Show"),
        {PcBoxControls::toggle(refl.hidden ? QObject::tr("Hidden") : QObject::tr("Shown"), !refl.hidden,
                               tapIf(set([](LiveReflection& r) { r.hidden = !r.hidden; })), body, &eye)},
        body));

    rows->addWidget(PcBoxControls::head(QObject::tr("Look"), nullptr, body));
    // Stored as 0 to 1 and shown as a percentage: 0.35 reads 35, and typing 150 stores 1.0.
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Strength"),
        {num(body, QStringLiteral("%"), refl.strength * 100,
             setTo([](LiveReflection& r, double v) { r.strength = std::clamp(v / 100, 0.0, 1.0); }), on)},
        body));
    // The fade has a floor of 5 %, so typing 2 stores 0.05.
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Fade"),
        {num(body, QStringLiteral("%"), refl.fade * 100,
             setTo([](LiveReflection& r, double v) { r.fade = std::clamp(v / 100, 0.05, 1.0); }), on)},
        body));
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Blur"),
        {num(body, QStringLiteral("%"), refl.blur * 100,
             setTo([](LiveReflection& r, double v) { r.blur = std::clamp(v / 100, 0.0, 1.0); }), on)},
        body));

    // Reset clears offset, zoom, pan and pin but keeps the target and the look. With dy at 0 the
    // reflection starts right at the box's bottom edge.
    rows->addWidget(PcBoxControls::head(QObject::tr("Place"),
                                        PcBoxControls::link(QObject::tr("Reset"), tapIf(set([](LiveReflection& r) {
                                                                r.dx = 0;
                                                                r.dy = 0;
                                                                r.zoom = 1;
                                                                r.panX = 0;
                                                                r.panY = 0;
                                                                r.pin.reset();
                                                            })),
                                                            body),
                                        body));
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Position"),
        {num(body, QStringLiteral("X"), (b.x + refl.dx) * outW,
             setTo([b, outW, keep](LiveReflection& r, double v) {
                 // X is the reflection's left edge in output pixels, while dx is relative to the
                 // box. With a width of 1920 and b.x = 0.25, typing 672 gives 0.35 - 0.25 = 0.1.
                 r.dx = v / outW - b.x;
                 keep(r);
             }),
             on),
         num(body, QStringLiteral("Y"), (b.y + b.h + refl.dy) * outH,
             setTo([b, outH, keep](LiveReflection& r, double v) {
                 // Y is the top edge, and dy counts from the bottom of the box: at a height of
                 // 1080 with the box ending at 0.5, typing 594 gives 0.55 - 0.5 = 0.05.
                 r.dy = v / outH - (b.y + b.h);
                 keep(r);
             }),
             on)},
        body));
    // Gap edits the same dy as Y, but measured from the box's bottom edge: 27 px of 1080 is 0.025,
    // and a negative gap moves the reflection up over the box.
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Gap"),
        {num(body, QStringLiteral("px"), refl.dy * outH, setTo([outH](LiveReflection& r, double v) { r.dy = v / outH; }),
             on)},
        body));
    const bool portrait = s.portrait();
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Start"),
        {PcBoxControls::button(ZqIcon(ZqIcon::Glyph::arrowUp), QObject::tr("On its target"),
                               tapIf(set([pc, i, portrait](LiveReflection& r) {
                                   // The draft is fetched at click time, so the placement works
                                   // from the rectangles the scene has then.
                                   if (const LiveScene* sc = pc->draft())
                                       PcReflections::place(*sc, portrait, i, r);
                               })),
                               body)},
        body));
    rows->addWidget(PcBoxControls::row(
        QObject::tr("Zoom"),
        {num(body, QStringLiteral("%"), refl.zoom * 100,
             setTo([](LiveReflection& r, double v) { r.zoom = std::clamp(v / 100, 0.2, 5.0); }), on)},
        body));
    std::vector<QWidget*> shape;
    // Pin editing is a mode of the canvas, not a property of the reflection, so its toggle only
    // rebuilds; nothing is pushed or reported.
    const bool pinEdit = layout.edit().reflPinEdit;
    const ZqIcon check(ZqIcon::Glyph::check);
    shape.push_back(PcBoxControls::toggle(pinEdit ? QObject::tr("Done") : QObject::tr("Corner pin"), pinEdit,
                                          tapIf([pc] {
                                              pc->edit().reflPinEdit = !pc->edit().reflPinEdit;
                                              pc->rebuild();
                                          }),
                                          body, &check));
    if (refl.hasPin())
        shape.push_back(
            PcBoxControls::link(QObject::tr("Reset"), tapIf(set([](LiveReflection& r) { r.pin.reset(); })), body));
    rows->addWidget(PcBoxControls::row(QObject::tr("Shape"), shape, body));

    if (refl.locked)
        PcBoxControls::dimLocked(body);
    column->addWidget(body);
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}
