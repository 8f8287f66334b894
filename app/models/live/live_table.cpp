/*
 * Turns a table drawn over a scene into JSON and back, and converts its column and row weights
 * into the lists a layout needs. fromJson fills missing keys with defaults, while toJson leaves
 * out bands that are off, plain text formats and unset bindings. vWeights and setVWeights form a
 * pair that must agree on slot order: header, rows, footer. norm turns weights into shares of the
 * whole and is what colFractions relies on.
 */
#include "app/models/live/live_table.h"

#include "app/models/live/live_ids.h"
#include "app/utils/tolerant_clamp.h"

#include <cmath>

using namespace jsonread;

namespace {

// A missing or empty list becomes three equal weights, so a table read from JSON has at least one
// column and one row. A null entry counts as 1: [2, null] gives 2 and 1. Zero and negative weights
// pass through here and are dealt with in norm.
std::vector<double> liveTableWeights(const Json& map, std::string_view key)
{
    std::vector<double> weights;
    if (const Json* list = optList(map, key)) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& e = (*list)[i];
            weights.push_back(e.is_null() ? 1.0 : numberToReal(e, indexed(key, i)));
        }
    }
    if (weights.empty())
        weights = {1, 1, 1};
    return weights;
}

// Unknown names and values that are not strings fall back to "text" instead of raising an error.
QString liveTableFormat(const Json& map, std::string_view key)
{
    const Json* v = find(map, key);
    if (v && v->is_string()) {
        const auto& f = v->get_ref<const std::string&>();
        if (f == "text" || f == "textImage" || f == "imageText" || f == "twoLine")
            return qs(f);
    }
    return QStringLiteral("text");
}

Json liveTableWeightsJson(const std::vector<double>& weights)
{
    Json list = Json::array();
    for (double d : weights)
        list.push_back(d);
    return list;
}

} // namespace

LiveTable::LiveTable(QString id_, bool header_, bool footer_)
    : id(std::move(id_))
    , header(header_)
    , footer(footer_)
{
}

LiveTable LiveTable::fromJson(const Json& map)
{
    requireMap(map, "table");
    const Json* idValue = find(map, "id");
    // A new id is made only when the record has none, because the cells find their table by it.
    // Both bands start off here and are set from the map below.
    LiveTable t(idValue ? textForm(idValue) : QStringLiteral("tb_") + LiveIds::next(), false, false);
    t.colW = liveTableWeights(map, "colW");
    t.rowH = liveTableWeights(map, "rowH");
    t.x = real(map, "x", 0.1);
    t.y = real(map, "y", 0.15);
    t.w = real(map, "w", 0.5);
    t.h = real(map, "h", 0.3);
    t.gap = real(map, "gap", 0.004);
    t.headH = real(map, "headH", 1);
    t.footH = real(map, "footH", 1);
    const Json* header = find(map, "header");
    // Only a JSON true switches the band on; 1 or "true" leaves it off.
    t.header = header && header->is_boolean() && header->get<bool>();
    const Json* footer = find(map, "footer");
    t.footer = footer && footer->is_boolean() && footer->get<bool>();
    t.headFmt = liveTableFormat(map, "headFmt");
    t.footFmt = liveTableFormat(map, "footFmt");
    if (const Json* v = find(map, "dataSrc"); v && v->is_string() && v->get_ref<const std::string&>() == "election")
        t.dataSrc = QStringLiteral("election");
    t.elState = optString(map, "elState");
    t.headField = optString(map, "headField");
    t.footField = optString(map, "footField");
    t.headField2 = optString(map, "headField2");
    t.footField2 = optString(map, "footField2");
    if (const Json* list = optList(map, "colField")) {
        for (const Json& e : *list) {
            // An entry that is empty or not a string keeps its place as nothing, so later bindings
            // do not shift: ["a", "", "c"] leaves "c" at index 2.
            if (e.is_string() && !e.get_ref<const std::string&>().empty())
                t.colField.emplace_back(qs(e.get_ref<const std::string&>()));
            else
                t.colField.emplace_back(std::nullopt);
        }
    }
    t.headSplit = tolerantClamp(real(map, "headSplit", 0.7), 0.1, 0.9);
    t.footSplit = tolerantClamp(real(map, "footSplit", 0.7), 0.1, 0.9);
    return t;
}

Json LiveTable::toJson() const
{
    Json m = Json::object();
    m["id"] = ss(id);
    m["x"] = x;
    m["y"] = y;
    m["w"] = w;
    m["h"] = h;
    m["colW"] = liveTableWeightsJson(colW);
    m["rowH"] = liveTableWeightsJson(rowH);
    m["gap"] = gap;
    if (header)
        m["header"] = true;
    if (footer)
        m["footer"] = true;
    m["headH"] = headH;
    m["footH"] = footH;
    if (headFmt != QLatin1String("text"))
        m["headFmt"] = ss(headFmt);
    if (dataSrc)
        m["dataSrc"] = ss(*dataSrc);
    if (elState)
        m["elState"] = ss(*elState);
    bool anyField = false;
    for (const auto& f : colField)
        anyField = anyField || f.has_value();
    // Unbound columns are written as null to hold their positions. A list without a single binding
    // is left out and reads back empty.
    if (anyField) {
        Json list = Json::array();
        for (const auto& f : colField)
            list.push_back(f ? Json(ss(*f)) : Json());
        m["colField"] = std::move(list);
    }
    if (headField)
        m["headField"] = ss(*headField);
    if (footField)
        m["footField"] = ss(*footField);
    if (headField2)
        m["headField2"] = ss(*headField2);
    if (footField2)
        m["footField2"] = ss(*footField2);
    if (footFmt != QLatin1String("text"))
        m["footFmt"] = ss(footFmt);
    m["headSplit"] = headSplit;
    m["footSplit"] = footSplit;
    return m;
}

std::vector<double> LiveTable::vWeights() const
{
    std::vector<double> v;
    v.reserve(rowH.size() + 2);
    if (header)
        v.push_back(headH);
    v.insert(v.end(), rowH.begin(), rowH.end());
    if (footer)
        v.push_back(footH);
    return v;
}

bool LiveTable::setVWeights(const std::vector<double>& weights)
{
    // The length is checked before anything is written, so a refused list changes nothing. With a
    // header, two rows and no footer it must hold 3 values. The flags must be the same as when the
    // list was built, since they decide whether slot 0 is the header or the first row.
    if (weights.size() != rowH.size() + (header ? 1 : 0) + (footer ? 1 : 0))
        return false;
    std::size_t i = 0;
    if (header)
        headH = weights[i++];
    for (double& r : rowH)
        r = weights[i++];
    if (footer)
        footH = weights[i];
    return true;
}

std::vector<double> LiveTable::colFractions() const
{
    return norm(colW);
}

std::vector<double> LiveTable::norm(const std::vector<double>& weights)
{
    // NaN, infinity, zero and negative weights add nothing, so one bad entry cannot spoil the sum:
    // {2, -1, 2} gives 0.5, 0 and 0.5.
    const auto positive = [](double wt) { return std::isfinite(wt) && wt > 0 ? wt : 0.0; };
    double sum = 0;
    for (double wt : weights)
        sum += positive(wt);
    std::vector<double> out;
    out.reserve(weights.size());
    // With no usable weight, {0, 0} gives 0.5 each. An empty list never enters the loop, so there
    // is no division by its size.
    for (double wt : weights)
        out.push_back(sum > 0 ? positive(wt) / sum : 1.0 / static_cast<double>(weights.size()));
    return out;
}
