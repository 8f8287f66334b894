/*
 * Builds the rows of the People tab from the slot list in the asset JSON and writes user changes
 * back through ws_.edit. Slots live in the asset, while the window each one shows lives in the
 * instance's own "slots" object keyed by slot id, so code that adds, binds or removes a slot has
 * to mind both. build lists the slots and then adds the properties of the selected one, branching
 * on whether its type is "screen". Row callbacks hold the slot id and look the entry up again when
 * they run, because a pointer kept from build time would not survive changes to the list.
 */
#include "app/screens/live_studio_workspace/studio_people_panel.h"

#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_prop_rows.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_views.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

using Json = nlohmann::ordered_json;
using Sel = StudioWorkspaceModel::Sel;
using Kind = StudioProp::Kind;

QString peopleText(const Json& o, const char* k, const QString& fallback = {})
{
    return StudioWorkspaceModel::text(o, k, fallback);
}

} // namespace

StudioPeoplePanel::StudioPeoplePanel(LiveStudioWorkspace& ws) : ws_(ws) {}

// Hands the workspace two callbacks for this tab: one that fills the layout and one that condenses
// the slots into a string. The string covers what decides the rows and their captions, namely id,
// name, type, picture label and faceCam. Slider values such as height are left out, so changing
// one leaves the string as it was.
void StudioPeoplePanel::install()
{
    ws_.setPanel(LiveStudioWorkspace::Tab::People, [this](QVBoxLayout* rows) { build(rows); }, [this] {
        // A slot with id "a1", name "Ann", type "anchor", no picture and faceCam false adds
        // "a1Annanchort;". A missing faceCam counts as true and gives "f".
        QString shape;
        const Json places = ws_.asset().value("slots", Json::array());
        if (places.is_array())
            for (const Json& s : places)
                shape += peopleText(s, "id") + peopleText(s, "name") + peopleText(s, "type") + sourceLabel(peopleText(s, "id"))
                         + (s.value("faceCam", true) == false ? "t" : "f") + QLatin1Char(';');
        return shape;
    });
}

// Finds the writable entry for an id, or null when "slots" is not a list or holds no such id. The
// pointer aims into the JSON array, so use it at once and do not keep it past a change to the
// list.
StudioPeoplePanel::Json* StudioPeoplePanel::slot(const QString& id)
{
    Json& places = ws_.asset()["slots"];
    if (!places.is_array())
        return nullptr;
    for (Json& s : places)
        if (peopleText(s, "id") == id)
            return &s;
    return nullptr;
}

// Goes from the slot id to its bound window number, then to the box choice with that number, and
// keeps the label up to the first " · ": "Box 2 · Guest" gives "Box 2". An unbound slot, a binding
// that is not a number, or a window absent from the choices gives an empty string.
QString StudioPeoplePanel::sourceLabel(const QString& slotId) const
{
    const Json binding = ws_.inst().value("slots", Json::object());
    if (!binding.is_object() || !binding.contains(slotId.toStdString()) || !binding[slotId.toStdString()].is_number())
        return {};
    const int win = int(binding[slotId.toStdString()].get<double>());
    for (const StudioBoxChoice& c : ws_.boxChoices())
        if (c.win == win)
            return c.label.section(QStringLiteral(" · "), 0, 0);
    return {};
}

// A value that is not a list of exactly four entries reads as no crop at all, while a single entry
// that is not a number reads as 0 and leaves the other three: [0.1, "x", 0, 0.2] becomes 0.1, 0,
// 0, 0.2.
std::array<double, 4> StudioPeoplePanel::cropOf(const Json& slot)
{
    std::array<double, 4> crop{0, 0, 0, 0};
    const Json c = slot.value("crop", Json());
    if (c.is_array() && c.size() == 4)
        for (std::size_t i = 0; i < 4; ++i)
            crop[i] = c[i].is_number() ? c[i].get<double>() : 0.0;
    return crop;
}

StudioVec3 StudioPeoplePanel::posOf(const Json& slot)
{
    return StudioCam::vec3(slot.value("pos", Json()));
}

// Adds one row per slot, then the selected slot's properties below the whole list. The slot id is
// copied into each row's click callback, since the JSON it came from is a local copy that ends
// with this call.
void StudioPeoplePanel::build(QVBoxLayout* rows)
{
    const ZqColors& c = ZqColors::of(&ws_);
    rows->addWidget(StudioRows::section(c, QStringLiteral("People & screens")));
    const Json places = ws_.asset().value("slots", Json::array());
    const auto& m = ws_.model();
    if (places.is_array())
        for (const Json& s : places) {
            const QString id = peopleText(s, "id");
            const bool screen = peopleText(s, "type") == QLatin1String("screen");
            QLabel* source = nullptr;
            // The label widget is created only for a slot with a picture; otherwise the row is
            // given a null source.
            if (const QString label = sourceLabel(id); !label.isEmpty()) {
                source = new QLabel(label);
                QPalette ink = source->palette();
                ink.setColor(QPalette::WindowText, ZqText::color(c.textMuted));
                source->setPalette(ink);
                QFont f = source->font();
                f.setPointSizeF(11 * 0.75);
                source->setFont(f);
            }
            auto* row = StudioRows::listRow(c, screen ? QStringLiteral("tv") : QStringLiteral("person"),
                                            s.contains("name") ? peopleText(s, "name") : id,
                                            [this, id] { ws_.select(Sel::Slot, id); }, m.sel == Sel::Slot && m.selId == id, source);
            row->setObjectName(QStringLiteral("slotRow_") + id);
            rows->addWidget(row);
        }
    if (m.sel != Sel::Slot)
        return;
    // The selection is just an id and may name a slot that is no longer there. Both property
    // builders dereference the lookup without a test, so this check has to come before them.
    const Json* selected = ws_.model().slotById(m.selId);
    if (!selected)
        return;
    if (peopleText(*selected, "type") == QLatin1String("screen"))
        screenProps(rows, m.selId);
    else
        presenterProps(rows, m.selId);
}

// Offers the boxes plus "None", which stands as -1 because the binding holds a window number. The
// choice is written to the instance and not to the slot itself, which is why deleteSlot has to
// clear it separately.
void StudioPeoplePanel::pictureRow(QVBoxLayout* rows, const QString& id)
{
    const ZqColors& c = ZqColors::of(&ws_);
    StudioRows::Items items = {{-1, QStringLiteral("None")}};
    for (const StudioBoxChoice& choice : ws_.boxChoices())
        items.push_back({choice.win, choice.label});
    const Json binding = ws_.inst().value("slots", Json::object());
    const std::string key = id.toStdString();
    const QVariant shown = binding.is_object() && binding.contains(key) && binding[key].is_number()
                               ? QVariant(int(binding[key].get<double>()))
                               : QVariant(-1);
    rows->addWidget(StudioRows::dropdown(c, QStringLiteral("Picture"), shown, items, [this, key](const QVariant& v) {
        const int win = v.toInt();
        ws_.edit([this, key, win] {
            Json& places = ws_.inst()["slots"];
            // A missing or malformed binding table is replaced by an empty object first, as
            // erasing or setting by key needs one. Choosing "None" removes the key instead of
            // storing -1.
            if (!places.is_object())
                places = Json::object();
            if (win < 0)
                places.erase(key);
            else
                places[key] = win;
        });
    }));
}

// Precondition: the id names an existing slot, which build has checked. The reference s is read
// only while the rows are made; target and the edit callbacks go through slot(id), which may
// return null by then.
void StudioPeoplePanel::presenterProps(QVBoxLayout* rows, const QString& id)
{
    const ZqColors& c = ZqColors::of(&ws_);
    const Json& s = *ws_.model().slotById(id);
    rows->addWidget(StudioRows::section(c, s.contains("name") ? peopleText(s, "name") : QStringLiteral("Presenter")));
    const StudioPropRows::Target target = [this, id] { return slot(id); };
    StudioPropRows::add(ws_, rows, target, id, {{QStringLiteral("Name"), Kind::Text, "name"}});
    pictureRow(rows, id);
    std::vector<StudioProp> props = {
        {QStringLiteral("Size"), Kind::Slider, "height", 0.3, 4, 0, 2, 1.75, QStringLiteral("h.")},
        {QStringLiteral("Face the camera"), Kind::Switch, "faceCam", 0, 0, 0, 0, true},
    };
    // The turn angle is offered only while facing the camera is off. Dragging the turn handle in
    // the viewport stores faceCam as false together with the yaw, so this row applies afterwards.
    if (s.value("faceCam", true) == false)
        props.push_back({QStringLiteral("Turn"), Kind::Slider, "yaw", -180, 180, 0, 2, 0.0, QStringLiteral("yaw.")});
    props.push_back({QStringLiteral("Reflection"), Kind::Slider, "refl", 0, 1, 0, 2, 0.35, QStringLiteral("refl.")});
    props.push_back({QStringLiteral("Shadow"), Kind::Slider, "shadow", 0, 1, 0, 2, 0.45, QStringLiteral("shadow.")});
    StudioPropRows::add(ws_, rows, target, id, props);
    rows->addWidget(StudioRows::button(c, QStringLiteral("Delete"), QStringLiteral("delete"), [this, id] { deleteSlot(id); }, true));

    if (!ws_.isAdvanced())
        return;
    // The position and the crop edit one entry of a list each.
    std::vector<QWidget*> more;
    const char* axes[] = {"X", "Y (feet)", "Z"};
    for (int i = 0; i < 3; ++i)
        more.push_back(StudioRows::num(c, QString::fromLatin1(axes[i]), [this, id, i](double v) {
            // Reads the position afresh inside the edit and replaces one axis, so the other two
            // keep whatever they hold at that moment, even if the place was dragged after the row
            // was built.
            ws_.edit([this, id, i, v] {
                if (Json* sl = slot(id)) {
                    StudioVec3 p = posOf(*sl);
                    p[std::size_t(i)] = v;
                    (*sl)["pos"] = StudioCam::toJson(p);
                }
            }, QStringLiteral("pos%1.%2").arg(i).arg(id));
        }, posOf(s)[std::size_t(i)]));
    const char* sides[] = {"Crop left", "Crop top", "Crop right", "Crop bottom"};
    const auto crop = cropOf(s);
    for (int i = 0; i < 4; ++i)
        more.push_back(StudioRows::num(c, QString::fromLatin1(sides[i]), [this, id, i, crop](double v) {
            ws_.edit([this, id, i, v, crop] {
                if (Json* sl = slot(id)) {
                    // The four values as the panel last showed them, with one side changed.
                    auto next = crop;
                    // With each side held to 0.45, two opposite sides take at most 0.9 together
                    // and at least a tenth of the picture remains. Typing 0.6 stores 0.45.
                    next[std::size_t(i)] = tolerantClamp(v, 0.0, 0.45);
                    (*sl)["crop"] = Json::array({next[0], next[1], next[2], next[3]});
                }
            }, QStringLiteral("crop%1.%2").arg(i).arg(id));
        }, crop[std::size_t(i)], {0.01, 0, 0.45, 2}));
    // These rows are built without being added to the layout, so that they land in the same "more"
    // group as the position and crop fields.
    for (QWidget* w : StudioPropRows::build(ws_, target, id, {
             {QStringLiteral("Reflection fade"), Kind::Number, "reflFade", 0.05, 1, 0.05, 2, 0.6, QStringLiteral("rf.")},
             {QStringLiteral("Edge light"), Kind::Number, "rim", 0, 2, 0.05, 2, 0.0, QStringLiteral("rim.")},
             {QStringLiteral("Edge colour"), Kind::Colour, "rimColor", 0, 0, 0, 0, 0xFFFFFFFFu},
             {QStringLiteral("Edge from"), Kind::Number, "rimAngle", -180, 180, 15, 0, 45.0, QStringLiteral("ra.")},
             {QStringLiteral("Colour match"), Kind::Number, "tint", 0, 1, 0.05, 2, 0.0, QStringLiteral("tint.")},
             {QStringLiteral("Match colour"), Kind::Colour, "tintColor", 0, 0, 0, 0, 0xFF4060FFu},
             {QStringLiteral("Brightness"), Kind::Number, "lift", -1, 1, 0.05, 2, 0.0, QStringLiteral("lift.")},
         }))
        more.push_back(w);
    StudioViews::more(ws_, rows, more);
}

// Has the same precondition as presenterProps: the slot must exist when this is called. Outside
// advanced mode it stops before the object choice.
void StudioPeoplePanel::screenProps(QVBoxLayout* rows, const QString& id)
{
    const ZqColors& c = ZqColors::of(&ws_);
    const Json& s = *ws_.model().slotById(id);
    rows->addWidget(StudioRows::section(c, s.contains("name") ? peopleText(s, "name") : QStringLiteral("Screen")));
    const StudioPropRows::Target target = [this, id] { return slot(id); };
    StudioPropRows::add(ws_, rows, target, id, {{QStringLiteral("Name"), Kind::Text, "name"}});
    pictureRow(rows, id);
    StudioPropRows::add(ws_, rows, target, id,
                        {{QStringLiteral("Brightness"), Kind::Slider, "bright", 0, 3, 0, 2, 1.0, QStringLiteral("sb.")}});
    rows->addWidget(StudioRows::button(c, QStringLiteral("Delete"), QStringLiteral("delete"), [this, id] { deleteSlot(id); }, true));
    if (!ws_.isAdvanced())
        return;
    // The dropdown shows each object's label but carries its real name as the value, and that name
    // is what the slot stores and makeScreen compares with.
    StudioRows::Items objects = {{QString(), QStringLiteral("None")}};
    for (const QString& name : ws_.model().objectNames())
        objects.push_back({name, ws_.model().label(name)});
    auto* object = StudioRows::dropdown(c, QStringLiteral("Object"), peopleText(s, "object"), objects, [this, id](const QVariant& v) {
        const std::string name = v.toString().toStdString();
        ws_.edit([this, id, name] {
            if (Json* sl = slot(id))
                (*sl)["object"] = name;
        });
    });
    StudioViews::more(ws_, rows, {object});
}

void StudioPeoplePanel::deleteSlot(const QString& id)
{
    // One undo step: the slot, its binding, and the lights that aimed at it.
    ws_.edit([this, id] {
        Json kept = Json::array();
        for (const Json& s : ws_.asset().value("slots", Json::array()))
            if (peopleText(s, "id") != id)
                kept.push_back(s);
        // The list is rebuilt without the id and stored whole, so no element is erased while the
        // loop is walking it. Should several entries share the id, all of them go.
        ws_.asset()["slots"] = kept;
        if (ws_.inst()["slots"].is_object())
            ws_.inst()["slots"].erase(id.toStdString());
        // Lights that aimed at the slot fall back to "centre", the same aim addLight gives when
        // there is no presenter. Otherwise they would keep an id that no longer names anything.
        if (ws_.asset()["lights"].is_array())
            for (Json& l : ws_.asset()["lights"])
                if (peopleText(l, "aim") == id)
                    l["aim"] = "centre";
    });
    ws_.select(Sel::None);
}

// Keeps one screen per object: if a slot already shows this object it is selected and nothing is
// edited, so the new mark is ignored. Otherwise a slot is added with an id that takes all existing
// slot ids into account.
void StudioPeoplePanel::makeScreen(const QString& object, const StudioVec3& mark)
{
    const Json places = ws_.asset().value("slots", Json::array());
    std::vector<QString> ids;
    int screens = 0;
    if (places.is_array())
        for (const Json& s : places) {
            ids.push_back(peopleText(s, "id"));
            if (peopleText(s, "type") != QLatin1String("screen"))
                continue;
            ++screens;
            if (peopleText(s, "object") == object) {
                ws_.select(Sel::Slot, peopleText(s, "id"));
                return;
            }
        }
    const QString id = LiveStudioWorkspace::newId(QStringLiteral("screen"), ids);
    // Numbered by the screens counted, not by all slots: with three presenters and two screens the
    // new one is "Screen 3".
    const std::string name = QStringLiteral("Screen %1").arg(screens + 1).toStdString();
    ws_.edit([this, id, name, object, mark] {
        Json s = Json::object();
        s["id"] = id.toStdString();
        s["type"] = "screen";
        s["name"] = name;
        s["object"] = object.toStdString();
        s["bright"] = 1.0;
        s["mark"] = StudioCam::toJson(mark);
        if (!ws_.asset()["slots"].is_array())
            ws_.asset()["slots"] = Json::array();
        ws_.asset()["slots"].push_back(s);
        // The object's own label is set to the screen's name in the same edit, so both lists show
        // one name for it.
        if (!ws_.asset()["labels"].is_object())
            ws_.asset()["labels"] = Json::object();
        ws_.asset()["labels"][object.toStdString()] = name;
    });
    ws_.setTab(LiveStudioWorkspace::Tab::People);
    ws_.select(Sel::Slot, id);
}
