/*
 * Adds up a state's seats, puts its parties in order and converts the state to and from JSON. The
 * sums are worked out from the party rows on each call, so nothing has to be refreshed after an
 * edit. Sorting never touches the stored list: sortedIds ranks pointers and ordered builds copies
 * from them, so the manual order is still there when autoSort is turned off.
 */
#include "app/models/live/election_state.h"

#include "app/models/live/live_ids.h"

#include <QHash>

#include <algorithm>

ElectionState::ElectionState(QString name_, QString id_, std::int64_t totalSeats_, bool autoSort_,
                             std::vector<ElectionParty> parties_)
    : id(id_.isEmpty() ? QStringLiteral("es_") + LiveIds::next() : std::move(id_))
    , name(std::move(name_))
    , totalSeats(totalSeats_)
    , autoSort(autoSort_)
    , parties(std::move(parties_))
{
}

std::int64_t ElectionState::declared() const
{
    std::int64_t sum = 0;
    for (const ElectionParty& p : parties)
        sum += p.won;
    return sum;
}

std::int64_t ElectionState::accounted() const
{
    std::int64_t sum = 0;
    for (const ElectionParty& p : parties)
        sum += p.won + p.leading;
    return sum;
}

std::int64_t ElectionState::awaited() const
{
    // Besides meaning "not set", a total below zero would give std::clamp an upper bound under its
    // lower one, which is undefined.
    if (totalSeats < 1)
        return 0;
    // 403 seats with 391 accounted for leave 12. Rows adding up to more than the total give 0
    // instead of a negative count.
    return std::clamp<std::int64_t>(totalSeats - accounted(), 0, totalSeats);
}

QStringList ElectionState::sortedIds() const
{
    std::vector<const ElectionParty*> rows;
    rows.reserve(parties.size());
    for (const ElectionParty& p : parties)
        rows.push_back(&p);
    // Stable: parties equal in every key keep the order the user gave them.
    std::stable_sort(rows.begin(), rows.end(), [](const ElectionParty* a, const ElectionParty* b) {
        // Won seats only break a tie in the sum: 10 won and 5 leading ranks below 12 won and 3
        // leading, though both make 15.
        const std::int64_t ta = a->won + a->leading;
        const std::int64_t tb = b->won + b->leading;
        if (ta != tb)
            return ta > tb;
        if (a->won != b->won)
            return a->won > b->won;
        return a->name.toLower() < b->name.toLower();
    });
    QStringList ids;
    for (const ElectionParty* p : rows)
        ids << p->id;
    return ids;
}

std::vector<ElectionParty> ElectionState::ordered() const
{
    if (!autoSort)
        return parties;
    QHash<QString, const ElectionParty*> byId;
    for (const ElectionParty& p : parties)
        byId.insert(p.id, &p);
    std::vector<ElectionParty> out;
    out.reserve(parties.size());
    // The ids come from the same list that filled the hash, so each lookup finds a party and the
    // pointer is not null.
    for (const QString& partyId : sortedIds())
        out.push_back(*byId.value(partyId));
    return out;
}

// The pointer leads into the parties vector and is no longer valid once rows are added, removed or
// the vector is replaced.
const ElectionParty* ElectionState::partyById(const QString& partyId) const
{
    for (const ElectionParty& p : parties)
        if (p.id == partyId)
            return &p;
    return nullptr;
}

ElectionState ElectionState::fromJson(const Json& map)
{
    jsonread::requireMap(map, "state");
    const Json* idValue = jsonread::find(map, "id");
    if (idValue && !idValue->is_string())
        throw JsonReadError("state.id", std::string("text expected, found ") + jsonread::kindName(*idValue));
    ElectionState s(jsonread::textForm(jsonread::find(map, "name")));
    if (idValue)   // kept as sent, even empty: the characters server refuses an empty id
        s.id = jsonread::qs(idValue->get<std::string>());
    const Json* seats = jsonread::find(map, "seats");
    // A missing seat count goes in as null and comes out as 0, the "not set" value; a present one
    // gets the same limit as the party numbers.
    s.totalSeats = ElectionParty::_int(seats ? *seats : Json());
    s.autoSort = jsonread::flag(map, "autoSort", true);
    if (const Json* list = jsonread::optList(map, "parties")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            // An entry that is not a map is passed over, but a map with a wrong-typed id or logo
            // throws and takes the whole state with it.
            if ((*list)[i].is_object())
                s.parties.push_back(jsonread::within(jsonread::indexed("parties", i), [&] { return ElectionParty::fromJson((*list)[i]); }));
        }
    }
    return s;
}

Json ElectionState::toJson() const
{
    Json list = Json::array();
    // Written in stored order, not seat order, so the user's own arrangement survives saving while
    // autoSort is on.
    for (const ElectionParty& p : parties)
        list.push_back(p.toJson());
    Json m = Json::object();
    m["id"] = id.toStdString();
    m["name"] = name.toStdString();
    m["seats"] = totalSeats;
    m["autoSort"] = autoSort;
    m["parties"] = std::move(list);
    return m;
}
