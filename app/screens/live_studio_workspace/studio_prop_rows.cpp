/*
 * Turns a table of properties into panel rows that read and write one JSON map. The map is never
 * held between calls: each read or write calls target() again and copes with null. A change goes
 * from the control through set into the workspace's edit, and number, slider, switch and text rows
 * also register a refresher that carries the map's value back to the control.
 */
#include "app/screens/live_studio_workspace/studio_prop_rows.h"

#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_text_box.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_switch.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;

// A null map, a missing key and a value of another type all give the fallback, so a refresher can
// still run after the map has gone.
double propNumber(const Json* m, const StudioProp& p)
{
    const double fallback = p.shownWhenMissing.is_number() ? p.shownWhenMissing.get<double>() : 0.0;
    if (!m || !m->is_object())
        return fallback;
    const auto it = m->find(p.key);
    return it != m->end() && it->is_number() ? it->get<double>() : fallback;
}

} // namespace

std::vector<QWidget*> StudioPropRows::build(LiveStudioWorkspace& ws, const Target& target, const QString& id,
                                            const std::vector<StudioProp>& props)
{
    const ZqColors& c = ZqColors::of(&ws);
    std::vector<QWidget*> out;
    const Json* now = target();
    for (const StudioProp& p : props) {
        // The id keeps edits of two targets apart under the same merge word; an empty word stays
        // empty, without the id.
        const QString merge = p.merge.isEmpty() ? QString() : p.merge + id;
        // Captures copies of the key and merge text, because the callback outlives this loop and
        // its table; ws is held by reference and must outlive the rows. The map is looked up
        // inside the edit, so a vanished one is left alone.
        auto set = [&ws, target, key = p.key, merge](Json value) {
            ws.edit([target, key, value] {
                if (Json* m = target())
                    (*m)[key] = value;
            }, merge);
        };
        QWidget* row = nullptr;
        switch (p.kind) {
        case StudioProp::Kind::Number:
            row = StudioRows::num(c, p.label, [set](double v) { set(v); }, propNumber(now, p), {p.step, p.min, p.max, p.decimals});
            ws.addRefresher([row, target, p] {
                if (auto* n = row->findChild<StudioNum*>())
                    n->setValue(propNumber(target(), p));
            });
            break;
        case StudioProp::Kind::Slider:
            row = StudioRows::slider(c, p.label, [set](double v) { set(v); }, propNumber(now, p), p.min, p.max);
            ws.addRefresher([row, target, p] {
                const double v = propNumber(target(), p);
                if (auto* n = row->findChild<StudioNum*>())
                    n->setValue(v);
                // A handle being dragged is left to the user, and an empty range is skipped
                // because it would divide by zero. With a range of 0 to 2, a value of 0.5 becomes
                // step 250.
                if (auto* s = row->findChild<QSlider*>(); s && !s->isSliderDown() && p.max > p.min)
                    s->setValue(int(std::lround((tolerantClamp(v, p.min, p.max) - p.min) / (p.max - p.min) * StudioRows::kSliderSteps)));
            });
            break;
        case StudioProp::Kind::Switch: {
            const bool fallback = p.shownWhenMissing.is_boolean() && p.shownWhenMissing.get<bool>();
            auto read = [p, fallback](const Json* m) {
                // contains() has to come first: operator[] on a const JSON object requires the key
                // to exist.
                return m && m->contains(p.key) && (*m)[p.key].is_boolean() ? (*m)[p.key].get<bool>() : fallback;
            };
            row = StudioRows::toggle(c, p.label, read(now), [set](bool v) { set(v); });
            ws.addRefresher([row, target, read] {
                if (auto* s = row->findChild<ZqSwitch*>())
                    s->setValue(read(target()));
            });
            break;
        }
        case StudioProp::Kind::Colour: {
            // Read as a double and then narrowed, as an opaque ARGB value is too large for a
            // signed 32-bit integer. Opaque white is used only when the table's own fallback is
            // not a number.
            const std::uint32_t shown = now && now->contains(p.key) && (*now)[p.key].is_number()
                                            ? std::uint32_t((*now)[p.key].get<double>())
                                            : std::uint32_t(p.shownWhenMissing.is_number() ? p.shownWhenMissing.get<double>() : 0xFFFFFFFFu);
            row = StudioRows::color(c, p.label, shown, [set](std::uint32_t argb) { set(argb); });
            break;
        }
        case StudioProp::Kind::Text: {
            const QString shown = now ? StudioWorkspaceModel::text(*now, p.key.c_str()) : QString();
            // Outer spaces are dropped before storing, so " Desk " is saved as "Desk".
            auto* box = new StudioTextBox(c, shown, [set](const QString& t) { set(t.trimmed().toStdString()); });
            row = StudioRows::field(c, p.label, box);
            ws.addRefresher([box, target, key = p.key] {
                if (const Json* m = target())
                    box->setValue(StudioWorkspaceModel::text(*m, key.c_str()));
            });
            break;
        }
        }
        out.push_back(row);
    }
    return out;
}

void StudioPropRows::add(LiveStudioWorkspace& ws, QVBoxLayout* rows, const Target& target, const QString& id,
                         const std::vector<StudioProp>& props)
{
    // The rows come without a parent; adding them to the layout hands them to its widget.
    for (QWidget* w : build(ws, target, id, props))
        rows->addWidget(w);
}
