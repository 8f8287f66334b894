/*
 * Turns a canvas element's frame into rows of number fields and writes a typed number back into
 * the scene. rows() reads the element and gives each field a handler that fetches the draft again,
 * puts the one number into the element's current frame through edited(), and passes the result to
 * apply(). apply() leaves the decision to the scene writer, then sends a written table to a commit
 * and other changes to the layout. widgets() turns the rows into panel controls.
 */
#include "app/screens/live_studio/canvas/pc_transform.h"

#include "app/models/live/elements/element_caps.h"
#include "app/models/live/elements/scene_element_writer.h"
#include "app/models/live/elements/scene_elements.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_controls.h"
#include "app/screens/live_studio/canvas/pc_num.h"
#include "app/screens/live_studio/canvas/pc_tables.h"
#include "app/screens/live_studio/base/live_studio_state.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <algorithm>

PcTransform::PcTransform(PcLayout& layout)
    : layout_(layout)
{
}

std::optional<LiveElement> PcTransform::element(const LiveScene& scene, const QString& id) const
{
    for (LiveElement& e : SceneElements::of(scene, layout_.state().portrait()))
        if (e.id == id)
            return std::move(e);
    return std::nullopt;
}

std::vector<PcTransformRow> PcTransform::rows(const LiveScene& scene, const QString& id)
{
    const std::optional<LiveElement> found = element(scene, id);
    if (!found)
        return {};
    const ElementCaps caps = ElementCaps::of(found->type);
    // A locked or unwritable element still gets its rows with their values; only `on` goes false.
    const bool on = caps.canWrite && !found->locked;
    const ElementRect frame = found->frame;
    // The handlers find the scene again through the edited scene, never a kept pointer,
    // and keep a copy of this transform: the panels build their rows from one on the
    // stack, gone long before a number is typed. A value goes onto the element as it is
    // when typed: the panel is not redrawn while the operator moves from field to field,
    // so the frame these rows were drawn with may already be out of date.
    auto write = [this, id, frame](Field field) {
        // `mutable` because apply() is not const. The copy takes tableCommit as it is when rows()
        // runs, so a caller that wants its own commit must set it before that.
        return [self = *this, id, frame, field](double v) mutable {
            LiveScene* edited = self.layout_.draft();
            if (!edited)
                return;
            const std::optional<LiveElement> now = self.element(*edited, id);
            // With a current frame of 100, 50, 300 × 200, typing 250 into W passes on 100, 50, 250
            // × 200. If the element is gone the drawn frame stands in, and apply() looks the id up
            // again itself.
            self.apply(*edited, id, PcTransform::edited(now ? now->frame : frame, field, v));
        };
    };
    auto field = [&](const char* label, double value, Field f) {
        return PcTransformField{QString::fromLatin1(label), value, on, write(f)};
    };
    std::vector<PcTransformRow> out;
    if (caps.canMove)
        out.push_back({QStringLiteral("Position"), {field("X", frame.x, Field::x), field("Y", frame.y, Field::y)}});
    if (caps.canResize)
        out.push_back({QStringLiteral("Size"), {field("W", frame.w, Field::w), field("H", frame.h, Field::h)}});
    return out;
}

// Only the sides have a limit: a width of 3 becomes 8, while a position goes through as typed,
// negative ones included.
ElementRect PcTransform::edited(ElementRect frame, Field field, double value)
{
    switch (field) {
    case Field::x: frame.x = value; break;
    case Field::y: frame.y = value; break;
    case Field::w: frame.w = std::max(value, kMinSide); break;
    case Field::h: frame.h = std::max(value, kMinSide); break;
    }
    return frame;
}

void PcTransform::apply(LiveScene& scene, const QString& id, ElementRect frame)
{
    // This has to come before the lookup, so that the element handed to the writer comes from the
    // scene as materialize() left it.
    if (id.startsWith(QLatin1String("box:")) && !scene.customRects)
        layout_.materialize(scene);
    const std::optional<LiveElement> found = element(scene, id);
    if (!found)
        return;
    const WriteResult result = SceneElementWriter::setFrame(scene, *found, frame, layout_.state().portrait());
    if (result.status != WriteStatus::changed)
        return;
    // A table id that is not in the scene's list takes the plain layoutChanged() path below.
    const bool table = result.tableId && std::any_of(scene.tables.begin(), scene.tables.end(), [&](const auto& t) {
                           return t.id == *result.tableId;
                       });
    if (table && tableCommit) {
        tableCommit(scene, *result.tableId);
    } else if (table) {
        // The result is held only to be dropped: apply() returns without waiting on it.
        auto committing = layout_.tables().tableCommit(*result.tableId);
        Q_UNUSED(committing);
    } else {
        layout_.layoutChanged();
    }
}

std::vector<QWidget*> PcTransform::widgets(const std::vector<PcTransformRow>& rows, QWidget* parent)
{
    std::vector<QWidget*> out;
    for (const PcTransformRow& row : rows) {
        std::vector<QWidget*> fields;
        for (const PcTransformField& f : row.fields) {
            auto* num = new PcNum(parent);
            // rows() attaches a handler even to a disabled field, so it is swapped for an empty
            // function here.
            num->set({f.value, f.on ? f.onChange : std::function<void(double)>(), f.label, f.on, 0});
            fields.push_back(num);
        }
        out.push_back(PcBoxControls::row(row.label, fields, parent));
    }
    return out;
}
