#include "app/models/live/election_board.h"

namespace {
QString electionId(const Json& map, const char* what)
{
    const Json* id = jsonread::find(map, "id");
    if (id && !id->is_string())
        throw JsonReadError(std::string(what) + ".id", std::string("text expected, found ") + jsonread::kindName(*id));
    return id ? QString::fromStdString(id->get<std::string>()) : QString();
}
} // namespace

ElectionParty ElectionParty::fromJson(const Json& map)
{
    jsonread::requireMap(map, "party");
    ElectionParty p;
    p.id = electionId(map, "party");
    p.name = jsonread::string(map, "name");
    p.shortName = jsonread::string(map, "short");
    p.logo = jsonread::string(map, "logo");
    p.color = jsonread::string(map, "color", p.color);
    p.won = jsonread::int32(map, "won", 0);
    p.lead = jsonread::int32(map, "lead", 0);
    p.change = jsonread::int32(map, "change", 0);
    return p;
}

Json ElectionParty::toJson() const
{
    return Json{{"id", id.toStdString()},     {"name", name.toStdString()}, {"short", shortName.toStdString()},
                {"logo", logo.toStdString()}, {"color", color.toStdString()}, {"won", won},
                {"lead", lead},               {"change", change}};
}

ElectionState ElectionState::fromJson(const Json& map)
{
    jsonread::requireMap(map, "state");
    ElectionState s;
    s.id = electionId(map, "state");
    s.name = jsonread::string(map, "name");
    s.seats = jsonread::int32(map, "seats", 0);
    s.autoSort = jsonread::flag(map, "autoSort", true);
    if (const Json* parties = jsonread::optList(map, "parties"))
        for (const Json& p : *parties)
            s.parties.push_back(ElectionParty::fromJson(p));
    return s;
}

Json ElectionState::toJson() const
{
    Json parties = Json::array();
    for (const ElectionParty& p : this->parties)
        parties.push_back(p.toJson());
    return Json{{"id", id.toStdString()}, {"name", name.toStdString()}, {"seats", seats},
                {"autoSort", autoSort},   {"parties", parties}};
}

ElectionBoard ElectionBoard::fresh()
{
    ElectionBoard b;
    ElectionState demo;
    demo.id = QStringLiteral("es_demo");
    demo.name = QStringLiteral("Demo");
    demo.seats = 100;
    ElectionParty a;
    a.id = QStringLiteral("ep_demo_a");
    a.name = QStringLiteral("Party A");
    a.shortName = QStringLiteral("PA");
    a.won = 30;
    a.lead = 10;
    ElectionParty c;
    c.id = QStringLiteral("ep_demo_b");
    c.name = QStringLiteral("Party B");
    c.shortName = QStringLiteral("PB");
    c.won = 25;
    c.lead = 5;
    demo.parties = {a, c};
    b.states.push_back(demo);
    b.openId = demo.id;
    return b;
}

Json ElectionBoard::toJson() const
{
    Json list = Json::array();
    for (const ElectionState& s : states)
        list.push_back(s.toJson());
    return Json{{"states", list}, {"openId", openId.toStdString()}};
}

const ElectionState* ElectionBoard::byId(const QString& id) const
{
    for (const ElectionState& s : states)
        if (s.id == id)
            return &s;
    return nullptr;
}
