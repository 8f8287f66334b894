/*
 * Builds the rows of the model's objects and the property rows of one object, and writes their
 * changes into the document. Values such as colour, rough and strength live in an entry of
 * "objects" found by name, while visibility, labels and the floor have fields of their own. Rows
 * read the document through overrideOf and isHidden; changes run inside ws_.edit, where
 * overrideFor adds a missing entry. Refreshers update sliders and the visibility switch in place,
 * and shape describes what they do not cover.
 */
#include "app/screens/live_studio_workspace/studio_objects_panel.h"

#include "app/data/icon_font_glyphs.h"
#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_people_panel.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_text_box.h"
#include "app/screens/live_studio_workspace/studio_views.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace {

using Json = nlohmann::ordered_json;
using Sel = StudioWorkspaceModel::Sel;

// The icon shows the present state and the tooltip names what a click will do, so a hidden object
// has the crossed eye and "Show".
QToolButton* objectEyeButton(const ZqColors& c, bool hidden)
{
    auto* b = new QToolButton;
    b->setText(hidden ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
    b->setToolTip(hidden ? QStringLiteral("Show") : QStringLiteral("Hide"));
    QFont f(iconFontFamily());
    f.setPixelSize(16);
    b->setFont(f);
    b->setFixedSize(26, 26);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;background:transparent;}")
                         .arg(ZqText::color(hidden ? c.textMuted : c.text).name()));
    return b;
}

// A slider row that reads through `read` and follows the document between rebuilds.
QWidget* objectSlider(LiveStudioWorkspace& ws, const QString& label, double min, double max,
                      std::function<double()> read, std::function<void(double)> write)
{
    const ZqColors& c = ZqColors::of(&ws);
    QWidget* row = StudioRows::slider(c, label, std::move(write), read(), min, max);
    // The refresher holds the row by plain pointer, so the row must exist whenever it runs.
    ws.addRefresher([row, read, min, max] {
        const double v = read();
        // The number field gets the value as stored, even outside the range; only the slider
        // position below is clamped.
        if (auto* n = row->findChild<StudioNum*>())
            n->setValue(v);
        // A slider being dragged is left alone, so the refresh does not pull the handle from under
        // the pointer. Otherwise the value is scaled to the slider's steps: 1.0 in the range 0 to
        // 4 lands at a quarter of kSliderSteps.
        if (auto* s = row->findChild<QSlider*>(); s && !s->isSliderDown())
            s->setValue(int(std::lround((tolerantClamp(v, min, max) - min) / (max - min) * StudioRows::kSliderSteps)));
    });
    return row;
}

} // namespace

StudioObjectsPanel::StudioObjectsPanel(LiveStudioWorkspace& ws) : ws_(ws) {}

// Returns the first entry with this name. The pointer goes stale when an entry is added to the
// list, so callbacks look it up again instead of keeping it.
const StudioObjectsPanel::Json* StudioObjectsPanel::overrideOf(const QString& name) const
{
    const Json& asset = ws_.asset();
    const auto list = asset.find("objects");
    if (list == asset.end() || !list->is_array())
        return nullptr;
    for (const Json& o : *list)
        if (o.is_object() && StudioWorkspaceModel::text(o, "name") == name)
            return &o;
    return nullptr;
}

// Call this only inside an edit, since it can change the document merely by being asked. The
// reference holds until the list next grows.
StudioObjectsPanel::Json& StudioObjectsPanel::overrideFor(const QString& name)
{
    Json& list = ws_.asset()["objects"];
    if (!list.is_array())
        list = Json::array();
    for (Json& o : list)
        if (o.is_object() && StudioWorkspaceModel::text(o, "name") == name)
            return o;
    list.push_back(Json{{"name", name.toStdString()}});
    return list.back();
}

// The key is captured as a bare pointer, so pass a string literal. The sliders give a merge name
// made of the property and the object, such as "shine." and the name; the colour gives none.
void StudioObjectsPanel::setValue(const QString& name, const char* key, const Json& value, const QString& merge)
{
    ws_.edit([this, name, key, value] { overrideFor(name)[key] = value; }, merge);
}

// A rough of 0.2 shows as 0.8. A negative rough counts as not set and shows 0.5, like a missing
// one.
double StudioObjectsPanel::shineOf(const Json* o)
{
    if (o && o->contains("rough") && (*o)["rough"].is_number() && (*o)["rough"].get<double>() >= 0)
        return 1.0 - (*o)["rough"].get<double>();
    return 0.5;
}

bool StudioObjectsPanel::isHidden(const QString& name) const
{
    const Json hidden = ws_.asset().value("hidden", Json::array());
    if (!hidden.is_array())
        return false;
    for (const Json& h : hidden)
        if (h.is_string() && QString::fromStdString(h.get<std::string>()) == name)
            return true;
    return false;
}

void StudioObjectsPanel::toggleHidden(const QString& name)
{
    // The state is read inside the edit, so the flip starts from the document as it is then, not
    // from what a button last showed.
    ws_.edit([this, name] {
        const bool wasHidden = isHidden(name);
        // Rebuilding the list removes every copy of the name, so showing an object works even if
        // it was listed twice: "a", "b", "a" becomes "b". Entries that are not strings are dropped
        // as well.
        Json next = Json::array();
        const Json hidden = ws_.asset().value("hidden", Json::array());
        if (hidden.is_array())
            for (const Json& h : hidden)
                if (h.is_string() && QString::fromStdString(h.get<std::string>()) != name)
                    next.push_back(h);
        if (!wasHidden)
            next.push_back(name.toStdString());
        ws_.asset()["hidden"] = next;
    });
}

void StudioObjectsPanel::makeScreen(const QString& name)
{
    // Where the user last clicked the object, else the middle of the current view.
    const auto& m = ws_.model();
    ws_.people().makeScreen(name, m.objectHit.value_or(m.goal.target));
}

QString StudioObjectsPanel::shape() const
{
    const auto& m = ws_.model();
    QString s = m.floorName() + QLatin1Char('|');
    // A hidden object "desk" labelled "Desk" adds "desk=Deskh;", so a new label or a visibility
    // change gives a different string.
    for (const QString& n : m.objectNames())
        s += n + QLatin1Char('=') + m.label(n) + (isHidden(n) ? QStringLiteral("h;") : QStringLiteral(";"));
    if (m.sel == Sel::Object) {
        // Only the selected object's colour counts, because the swatch and the Original button
        // have no refresher. Shine and glow are left out, as their sliders follow by themselves.
        const Json* o = overrideOf(m.selId);
        s += o && o->contains("color") ? QString::fromStdString((*o)["color"].dump()) : QStringLiteral("-");
    }
    return s;
}

std::vector<QWidget*> StudioObjectsPanel::list()
{
    const ZqColors& c = ZqColors::of(&ws_);
    const auto& m = ws_.model();
    std::vector<QWidget*> rows;
    for (const QString& name : m.objectNames()) {
        const bool hidden = isHidden(name);
        QToolButton* eye = objectEyeButton(c, hidden);
        eye->setObjectName(QStringLiteral("eye_") + name);
        // The button is the context object, so the connection ends when the button is destroyed.
        QObject::connect(eye, &QToolButton::clicked, eye, [this, name] { toggleHidden(name); });
        QWidget* row = StudioRows::listRow(c, QStringLiteral("category"), m.label(name),
                                           [this, name] { ws_.select(Sel::Object, name); },
                                           m.sel == Sel::Object && m.selId == name, eye, hidden);
        row->setObjectName(QStringLiteral("objectRow_") + name);
        rows.push_back(row);
    }
    return rows;
}

void StudioObjectsPanel::props(QVBoxLayout* rows, const QString& name)
{
    const ZqColors& c = ZqColors::of(&ws_);
    rows->addWidget(StudioRows::section(c, ws_.model().label(name)));

    const Json* o = overrideOf(name);
    // Decides both the swatch colour and whether Original is offered. The grey used without a
    // colour is only displayed, not written to the document.
    const bool coloured = o && o->contains("color") && (*o)["color"].is_number();
    auto* colour = new QWidget;
    auto* h = new QHBoxLayout(colour);
    h->setContentsMargins(0, 0, 0, 0);
    // Read as a double, which holds every 32-bit colour exactly; an opaque one such as 0xFF808080
    // is too large for a signed 32-bit integer.
    h->addWidget(StudioRows::swatch(c, coloured ? std::uint32_t((*o)["color"].get<double>()) : 0xFF808080u,
                                    [this, name](std::uint32_t argb) { setValue(name, "color", argb); }));
    if (coloured)
        h->addWidget(StudioRows::button(c, QStringLiteral("Original"), {}, [this, name] {
            // Removes the colour alone; the entry and its other values stay.
            ws_.edit([this, name] { overrideFor(name).erase("color"); });
        }));
    h->addStretch(1);
    rows->addWidget(StudioRows::field(c, QStringLiteral("Colour"), colour));

    // The document stores roughness, so the slider is inverted: a shine of 0.75 is written as
    // rough 0.25, and shineOf turns it back.
    rows->addWidget(objectSlider(ws_, QStringLiteral("Shine"), 0, 1, [this, name] { return shineOf(overrideOf(name)); },
                                 [this, name](double v) { setValue(name, "rough", 1.0 - v, QStringLiteral("shine.") + name); }));
    rows->addWidget(objectSlider(ws_, QStringLiteral("Glow"), 0, 4, [this, name] {
        const Json* now = overrideOf(name);
        return now ? StudioWorkspaceModel::numberOr(*now, "strength", 1.0) : 1.0;
    }, [this, name](double v) { setValue(name, "strength", v, QStringLiteral("oglow.") + name); }));
    // The switch's own state is ignored: toggleHidden flips what the document says, and the
    // refresher below sets the switch to match.
    QWidget* visible = StudioRows::toggle(c, QStringLiteral("Visible"), !isHidden(name), [this, name](bool) { toggleHidden(name); });
    ws_.addRefresher([this, visible, name] {
        if (auto* s = visible->findChild<ZqSwitch*>())
            s->setValue(!isHidden(name));
    });
    rows->addWidget(visible);
    rows->addWidget(StudioRows::button(c, QStringLiteral("Make this a screen"), QStringLiteral("tv"), [this, name] { makeScreen(name); }));

    if (!ws_.isAdvanced())
        return;
    auto* label = new StudioTextBox(c, ws_.model().label(name), [this, name](const QString& t) {
        ws_.edit([this, name, t] {
            // Labels are kept apart from the overrides, keyed by the object's own name, so
            // relabelling does not break the lookups by name. An emptied box stores an empty
            // string.
            Json& labels = ws_.asset()["labels"];
            if (!labels.is_object())
                labels = Json::object();
            labels[name.toStdString()] = t.trimmed().toStdString();
        });
    });
    // Shows the model's own name, which the label in the box above may differ from.
    QLabel* own = StudioRows::note(c, name);
    StudioViews::more(ws_, rows, {StudioRows::field(c, QStringLiteral("Name"), label),
                                  StudioRows::button(c, QStringLiteral("Use as floor"), QStringLiteral("layers"), [this, name] {
                                      // The floor is stored by object name, not by label.
                                      ws_.edit([this, name] { ws_.asset()["floor"] = name.toStdString(); });
                                  }),
                                  own});
}
