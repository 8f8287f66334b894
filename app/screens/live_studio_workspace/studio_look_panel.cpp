/*
 * Builds the Look tab: theme chips, one row per glow group, sliders for the whole studio, the
 * selected object's rows and a block of further settings in advanced mode. Nearly everything is
 * stored in the asset map, but the quality goes into the inst map. Changes from the rows go
 * through the workspace's edit, and the callbacks find their place in the live maps again instead
 * of keeping pointers. shape sums up the values that are fixed when rows are built, while
 * refreshers bring glow names and strengths up to date in place. Object rows and their part of the
 * shape come from objects_.
 */
#include "app/screens/live_studio_workspace/studio_look_panel.h"

#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_objects_panel.h"
#include "app/screens/live_studio_workspace/studio_prop_rows.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_text_box.h"
#include "app/screens/live_studio_workspace/studio_views.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

using Json = nlohmann::ordered_json;
using Kind = StudioProp::Kind;
using Sel = StudioWorkspaceModel::Sel;

// A group without a numeric colour counts as opaque white, in the swatch as well as in the shape
// text.
std::uint32_t lookColour(const Json& o)
{
    return o.contains("color") && o["color"].is_number() ? std::uint32_t(o["color"].get<double>()) : 0xFFFFFFFFu;
}

// The theme's colour in a ring of the chip's ink: a gold or a green dot alone fades into
// a light chip.
QIcon lookDot(std::uint32_t argb, std::uint32_t ring)
{
    QPixmap pm(20, 20);
    // At ratio 2 the 20 pixels are a drawing area of 10 by 10. The circle runs from 1.3 to 8.7 and
    // half the pen adds 0.8 on each side, so the ring ends at 0.5 and 9.5 and is not cut off. The
    // ratio has to be set before the painter starts.
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ZqText::color(ring), 1.6));
    p.setBrush(ZqText::color(argb));
    p.drawEllipse(QRectF(1.3, 1.3, 7.4, 7.4));
    return QIcon(pm);
}

// A missing quality counts as 1, Medium. A value such as 1.5 or a text gives an invalid QVariant,
// so it is not rounded to a level that was never chosen.
QVariant qualityShown(const Json& inst)
{
    const Json q = inst.value("quality", Json(1));
    if (!q.is_number() || q.get<double>() != std::floor(q.get<double>()))
        return {};
    return QVariant(int(q.get<double>()));
}

} // namespace

// Each theme needs three colours, because applyTheme indexes them with i % 3. The first one is
// also the dot on the chip.
const std::vector<StudioLookPanel::Theme>& StudioLookPanel::themes()
{
    static const std::vector<Theme> all = {
        {"Blue news", {0xFF2E8BFF, 0xFFFFA62B, 0xFF5CE1FF}},
        {"Red breaking", {0xFFFF2D2D, 0xFFFFFFFF, 0xFFFF8A00}},
        {"Green", {0xFF20D07A, 0xFFE8FF5C, 0xFF00B3A1}},
        {"Gold", {0xFFFFC43D, 0xFFFFF1C1, 0xFFFF8A00}},
        {"Purple", {0xFF9B5CFF, 0xFFFF5CD6, 0xFF5CE1FF}},
    };
    return all;
}

StudioLookPanel::StudioLookPanel(LiveStudioWorkspace& ws) : ws_(ws), objects_(std::make_unique<StudioObjectsPanel>(ws)) {}

// Defined here, where the included header makes StudioObjectsPanel a complete type; unique_ptr
// needs that to delete it.
StudioLookPanel::~StudioLookPanel() = default;

void StudioLookPanel::install()
{
    ws_.setPanel(LiveStudioWorkspace::Tab::Look, [this](QVBoxLayout* rows) { build(rows); }, [this] { return shape(); });
}

QString StudioLookPanel::shape() const
{
    // Drop-downs, swatches and plain names are built with their values; numbers, sliders,
    // switches and text fields follow in place.
    QString s;
    // A group named Rim in 0xFF2E8BFF adds "Rim=4281240575;". Its strength is left out, since the
    // number field follows by a refresher.
    const Json groups = ws_.asset().value("groups", Json::array());
    if (groups.is_array())
        for (const Json& g : groups)
            s += StudioWorkspaceModel::text(g, "name") + QLatin1Char('=') + QString::number(lookColour(g)) + QLatin1Char(';');
    // A missing key is written as null, so setting it for the first time changes the text as well.
    s += QString::fromStdString(ws_.asset().value("lighting", Json()).dump()) + QLatin1Char('|')
         + QString::fromStdString(ws_.asset().value("floor", Json()).dump()) + QLatin1Char('|')
         + QString::fromStdString(ws_.inst().value("quality", Json()).dump()) + QLatin1Char('|');
    return s + objects_->shape();
}

// Gives the live object under the key and puts an empty one there when it is missing or of another
// kind, so the reflection and bloom rows always have an object to work on.
StudioLookPanel::Json* StudioLookPanel::section(const char* key)
{
    Json& m = ws_.asset()[key];
    if (!m.is_object())
        m = Json::object();
    return &m;
}

void StudioLookPanel::applyTheme(const QString& name)
{
    const auto& all = themes();
    const auto theme = std::find_if(all.begin(), all.end(), [&](const Theme& t) { return name == QLatin1String(t.name); });
    // An unknown name ends here, before the edit.
    if (theme == all.end())
        return;
    const auto colours = theme->colours;
    ws_.edit([this, colours] {
        Json& groups = ws_.asset()["groups"];
        if (!groups.is_array())
            return;
        // The colours repeat after three: with "Blue news" the groups 0, 1 and 2 get blue, orange
        // and light blue, and group 3 is blue again. An entry that is not an object is skipped but
        // still uses up its turn.
        for (std::size_t i = 0; i < groups.size(); ++i)
            if (groups[i].is_object())
                groups[i]["color"] = colours[i % 3];
    });
}

void StudioLookPanel::build(QVBoxLayout* rows)
{
    const ZqColors& c = ZqColors::of(&ws_);
    themeChips(rows);
    glowRows(rows);
    rows->addWidget(StudioRows::section(c, QStringLiteral("Whole studio")));
    // These values lie at the top level of the asset, so the target is the whole map and the rows
    // need no id.
    const StudioPropRows::Target whole = [this] { return &ws_.asset(); };
    StudioPropRows::add(ws_, rows, whole, {}, {
        {QStringLiteral("Brightness"), Kind::Slider, "ambient", 0, 2, 0, 2, 0.55, QStringLiteral("ambient")},
        {QStringLiteral("Glow strength"), Kind::Slider, "glow", 0, 4, 0, 2, 1.0, QStringLiteral("glowAll")},
    });
    const auto& m = ws_.model();
    // An object's rows appear only while an object with a name is selected; a selected light, for
    // example, adds nothing here.
    if (m.sel == Sel::Object && !m.selId.isEmpty())
        objects_->props(rows, m.selId);
    moreBlock(rows);
}

void StudioLookPanel::themeChips(QVBoxLayout* rows)
{
    const ZqColors& c = ZqColors::of(&ws_);
    rows->addWidget(StudioRows::section(c, QStringLiteral("Theme")));
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Theme& t : themes()) {
        auto* chip = new QPushButton(lookDot(t.colours[0], c.text), QString::fromLatin1(t.name));
        chip->setObjectName(QStringLiteral("theme_") + QString::fromLatin1(t.name));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:12px;"
                                           "padding:3px 10px;font-size:12px;}")
                                .arg(ZqText::color(c.text).name(), ZqText::color(c.control).name(), ZqText::color(c.border).name()));
        const QString name = QString::fromLatin1(t.name);
        // The chip is also the context object, so the connection ends when the chip is deleted
        // with its row.
        QObject::connect(chip, &QPushButton::clicked, chip, [this, name] { applyTheme(name); });
        flow->addWidget(chip);
    }
    rows->addWidget(chips);
}

void StudioLookPanel::glowRows(QVBoxLayout* rows)
{
    const ZqColors& c = ZqColors::of(&ws_);
    // A copy is enough for building the rows; later reads and writes go through the group function
    // below.
    const Json groups = ws_.asset().value("groups", Json::array());
    if (!groups.is_array() || groups.empty())
        return;
    rows->addWidget(StudioRows::section(c, QStringLiteral("Glows")));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Json& g = groups[i];
        // Found again by place at every change: an undo may have replaced the list.
        auto group = [this, i]() -> Json* {
            Json& list = ws_.asset()["groups"];
            return list.is_array() && i < list.size() && list[i].is_object() ? &list[i] : nullptr;
        };
        // Without a merge key each change is an undo step of its own, as for colour and name. The
        // strength passes a key, so quick turns of the number join. When the group is gone,
        // nothing is written.
        auto set = [this, group](const char* key, Json value, const QString& merge = {}) {
            ws_.edit([group, key, value] {
                if (Json* now = group())
                    (*now)[key] = value;
            }, merge);
        };
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("glowRow_%1").arg(i));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(8);
        h->addWidget(StudioRows::swatch(c, lookColour(g), [set](std::uint32_t argb) { set("color", argb); }, 28));
        const QString name = StudioWorkspaceModel::text(g, "name");
        if (ws_.isAdvanced()) {
            auto* box = new StudioTextBox(c, name, [set](const QString& t) { set("name", t.trimmed().toStdString()); });
            box->setObjectName(QStringLiteral("glowName"));
            // Puts the live name back into the box, for instance after an undo; a group that no
            // longer exists leaves the box alone.
            ws_.addRefresher([box, group] {
                if (const Json* now = group())
                    box->setValue(StudioWorkspaceModel::text(*now, "name"));
            });
            h->addWidget(box, 1);
        } else {
            auto* l = new QLabel(name);
            QPalette ink = l->palette();
            ink.setColor(QPalette::WindowText, ZqText::color(c.text));
            l->setPalette(ink);
            // With its width ignored, a long name is cut off instead of widening the whole panel.
            l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            h->addWidget(l, 1);
        }
        auto* strength = new StudioNum(c, StudioWorkspaceModel::numberOr(g, "strength", 1.0), {0.1, 0, 5, 1},
                                       [set, name](double v) { set("strength", v, QStringLiteral("glow.") + name); });
        strength->setFixedWidth(72);
        // The default 1.0 has to match the one the field was built with, or a group without a
        // strength would change its number at the first refresh.
        ws_.addRefresher([strength, group] {
            if (const Json* now = group())
                strength->setValue(StudioWorkspaceModel::numberOr(*now, "strength", 1.0));
        });
        h->addWidget(strength);
        rows->addWidget(row);
    }
}

void StudioLookPanel::moreBlock(QVBoxLayout* rows)
{
    // Outside advanced mode the tab ends before this block, the list of objects included.
    if (!ws_.isAdvanced())
        return;
    const ZqColors& c = ZqColors::of(&ws_);
    const StudioPropRows::Target whole = [this] { return &ws_.asset(); };
    const StudioPropRows::Target reflection = [this] { return section("reflection"); };
    const StudioPropRows::Target bloom = [this] { return section("bloom"); };
    // Makes the handler for a drop-down that stores its choice as text at the top level of the
    // asset. It keeps only the pointer to the key, so callers must pass a string literal or
    // something that lives as long.
    auto choose = [this](const char* key) {
        return [this, key](const QVariant& v) {
            const std::string text = v.toString().toStdString();
            ws_.edit([this, key, text] { ws_.asset()[key] = text; });
        };
    };
    std::vector<QWidget*> more;
    auto append = [&more](std::vector<QWidget*> ws) { more.insert(more.end(), ws.begin(), ws.end()); };
    // An asset without a lighting entry shows "studio"; nothing is written until a choice is made.
    more.push_back(StudioRows::dropdown(c, QStringLiteral("Lighting"), StudioWorkspaceModel::text(ws_.asset(), "lighting", QStringLiteral("studio")),
                                        {{QStringLiteral("studio"), QStringLiteral("Studio light")}, {QStringLiteral("baked"), QStringLiteral("Baked in model")}},
                                        choose("lighting")));
    append(StudioPropRows::build(ws_, whole, {}, {
        {QStringLiteral("Exposure"), Kind::Number, "exposure", -4, 4, 0.1, 2, 0.0, QStringLiteral("exposure")},
        {QStringLiteral("Base light"), Kind::Number, "key", 0, 3, 0.05, 2, 0.75, QStringLiteral("key")},
        {QStringLiteral("Light from"), Kind::Number, "keyYaw", -180, 180, 5, 0, 35.0, QStringLiteral("keyYaw")},
        {QStringLiteral("Light height"), Kind::Number, "keyPitch", 0, 90, 5, 0, 50.0, QStringLiteral("keyPitch")},
    }));
    // The fixed choices come first, then one for each object: its name is what gets stored, its
    // label is what is shown.
    StudioRows::Items floors = {{QString(), QStringLiteral("Automatic")}, {QStringLiteral("none"), QStringLiteral("None")}};
    for (const QString& name : ws_.model().objectNames())
        floors.push_back({name, ws_.model().label(name)});
    more.push_back(StudioRows::dropdown(c, QStringLiteral("Floor"), StudioWorkspaceModel::text(ws_.asset(), "floor"), floors, choose("floor")));
    append(StudioPropRows::build(ws_, reflection, {}, {
        {QStringLiteral("Reflection"), Kind::Switch, "on", 0, 0, 0, 0, true},
        {QStringLiteral("Reflection"), Kind::Number, "strength", 0, 1, 0.05, 2, 0.35, QStringLiteral("reflStr")},
        {QStringLiteral("Softness"), Kind::Number, "blur", 0, 2, 0.05, 2, 0.25, QStringLiteral("reflBlur")},
    }));
    append(StudioPropRows::build(ws_, bloom, {}, {
        {QStringLiteral("Bloom"), Kind::Switch, "on", 0, 0, 0, 0, true},
        {QStringLiteral("Bloom amount"), Kind::Number, "amount", 0, 3, 0.05, 2, 0.6, QStringLiteral("bloomAmt")},
        {QStringLiteral("Bloom from"), Kind::Number, "threshold", 0, 1, 0.05, 2, 0.75, QStringLiteral("bloomThr")},
    }));
    // The vignette lies directly in the asset, not in "bloom", so it needs its own call with the
    // whole map as target.
    append(StudioPropRows::build(ws_, whole, {}, {
        {QStringLiteral("Vignette"), Kind::Number, "vignette", 0, 1, 0.05, 2, 0.12, QStringLiteral("vig")},
    }));
    more.push_back(StudioRows::dropdown(c, QStringLiteral("Quality"), qualityShown(ws_.inst()),
                                        {{0, QStringLiteral("Low")}, {1, QStringLiteral("Medium")}, {2, QStringLiteral("High")}},
                                        [this](const QVariant& v) {
                                            // Stored as a whole number, which is the form
                                            // qualityShown accepts.
                                            const int q = v.toInt();
                                            ws_.edit([this, q] { ws_.inst()["quality"] = q; });
                                        }));
    more.push_back(StudioRows::section(c, QStringLiteral("Objects")));
    append(objects_->list());
    StudioViews::more(ws_, rows, more);
}
