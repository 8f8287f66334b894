/*
 * Computes the texts of the election fields and writes them into the "el_" variables.
 * electionWriteVariables drives it: the writer indexes the existing variables by name, then for
 * each state orders the parties, asks the value functions for each key and stores the answers
 * through put. Only put touches the variables, and it records a name only when the stored value
 * differs, so the returned list holds real changes. The value functions change nothing and can be
 * called on their own.
 */
#include "app/models/live/election_values.h"

#include "app/models/live/election_board.h"
#include "app/models/live/live_variable.h"

#include <QHash>
#include "app/utils/tolerant_clamp.h"

#include <algorithm>

// The colour is left out of the test, so a row that has only been given a colour is still empty
// and shows no zeros.
bool electionPartyEmpty(const ElectionParty& p)
{
    return p.name.trimmed().isEmpty() && p.shortName.trimmed().isEmpty() && p.logo.isEmpty() && p.won == 0
           && p.lead == 0 && p.change == 0;
}

std::vector<ElectionParty> electionOrdered(const ElectionState& state)
{
    // Works on a copy, so sorting for display leaves the state's manual order alone.
    std::vector<ElectionParty> out = state.parties;
    if (!state.autoSort)
        return out;
    // Compares won plus lead, then won, then the name without regard to case. With 20 + 5 against
    // 22 + 3 the sums tie at 25 and the second goes first; rows equal in all three keep their
    // stored order.
    std::stable_sort(out.begin(), out.end(), [](const ElectionParty& a, const ElectionParty& b) {
        const long long ta = static_cast<long long>(a.won) + a.lead;
        const long long tb = static_cast<long long>(b.won) + b.lead;
        if (ta != tb)
            return ta > tb;
        if (a.won != b.won)
            return a.won > b.won;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

const ElectionState* electionOpen(const ElectionBoard& board)
{
    // No open id means no open state, and the writer then empties the variables that carry no
    // state part.
    return board.openId.isEmpty() ? nullptr : board.byId(board.openId);
}

QString electionBoardValue(const ElectionState* s, const QString& key)
{
    if (!s)
        return {};
    long long declared = 0;
    long long accounted = 0;
    // Summed in 64 bits. Declared counts won seats alone, accounted adds the leads: rows of 180 +
    // 25 and 95 + 18 give 275 and 318.
    for (const ElectionParty& p : s->parties) {
        declared += p.won;
        accounted += static_cast<long long>(p.won) + p.lead;
    }
    // Without a seat total, the texts that depend on it are empty rather than something like
    // "275/0"; the name and the two sums still appear.
    const bool seated = s->seats >= 1;
    if (key == QLatin1String("state_name"))
        return s->name.trimmed();
    if (key == QLatin1String("seats"))
        return seated ? QString::number(s->seats) : QString();
    // More than half of the seats: 101 give 51, and 100 also give 51, since exactly 50 would be a
    // tie.
    if (key == QLatin1String("majority"))
        return seated ? QString::number(s->seats / 2 + 1) : QString();
    if (key == QLatin1String("declared"))
        return QString::number(declared);
    if (key == QLatin1String("accounted"))
        return QString::number(accounted);
    // The bounds are 0 and the seat total, for rows that add up to more seats than the state has
    // or to less than nothing.
    if (key == QLatin1String("awaited"))
        return seated ? QString::number(tolerantClamp<long long>(s->seats - accounted, 0, s->seats)) : QString();
    if (key == QLatin1String("declared_of_seats"))
        return seated ? QStringLiteral("%1/%2").arg(declared).arg(s->seats) : QString();
    if (key == QLatin1String("accounted_of_seats"))
        return seated ? QStringLiteral("%1/%2").arg(accounted).arg(s->seats) : QString();
    return {};
}

QString electionPartyValue(const ElectionParty* p, const QString& key)
{
    if (!p)
        return {};
    // Decides between an empty text and "0" for the numbers below: a named party with no seats
    // shows "0", an untouched row shows nothing.
    const bool empty = electionPartyEmpty(*p);
    if (key == QLatin1String("name"))
        return p->name.trimmed();
    if (key == QLatin1String("short")) {
        const QString s = p->shortName.trimmed();
        return s.isEmpty() ? p->name.trimmed() : s;
    }
    if (key == QLatin1String("won"))
        return p->won == 0 && empty ? QString() : QString::number(p->won);
    if (key == QLatin1String("lead"))
        return p->lead == 0 && empty ? QString() : QString::number(p->lead);
    if (key == QLatin1String("total"))
        return empty ? QString() : QString::number(static_cast<long long>(p->won) + p->lead);
    if (key == QLatin1String("change")) {
        // A plus sign has to be added by hand, while the minus comes with the number: 6 becomes
        // "+6" and -18 stays "-18".
        if (p->change > 0)
            return QStringLiteral("+%1").arg(p->change);
        if (p->change < 0)
            return QString::number(p->change);
        return empty ? QString() : QStringLiteral("0");
    }
    if (key == QLatin1String("logo"))
        return p->logo;
    return {};
}

// The trailing underscore separates the state from the key: "es_demo" gives "demo_", so the seats
// land in "el_demo_seats". An empty id adds nothing and gives "el_seats".
QString electionStatePart(const QString& stateId)
{
    if (stateId.isEmpty())
        return {};
    QString id = stateId;
    if (id.startsWith(QLatin1String("es_")))
        id = id.mid(3);
    return id.toLower() + QLatin1Char('_');
}

namespace {

// These keys become part of the variable names, and their order is the order of writing. Each
// needs a matching branch in electionBoardValue, or its variable stays empty.
const char* const kElectionBoardFieldKeys[] = {"state_name", "seats",     "majority",          "declared",
                                                "accounted",  "awaited",   "declared_of_seats", "accounted_of_seats"};
const char* const kElectionPartyFieldKeys[] = {"short", "name", "total", "won", "lead", "change", "logo"};

struct ElectionWriter {
    LiveVariables& variables;
    // Positions in the item list, not pointers, since appending may move the items. Keys are
    // lower-cased, so names differing only in case share one variable.
    QHash<QString, std::size_t> byLowerName;
    QStringList changed;

    explicit ElectionWriter(LiveVariables& v)
        : variables(v)
    {
        // The first of equal names wins, as in LiveVariables::byName.
        for (std::size_t i = variables.items.size(); i-- > 0;)
            byLowerName.insert(variables.items[i].name.toLower(), i);
    }

    void put(const QString& name, LiveVarType type, const QString& value)
    {
        const QString lower = name.toLower();
        auto it = byLowerName.constFind(lower);
        if (it == byLowerName.constEnd()) {
            variables.items.emplace_back(name, type, true);
            it = byLowerName.insert(lower, variables.items.size() - 1);
        }
        // Fetched only after the append, which could have invalidated a reference taken sooner.
        // The type passed in applies to new variables; an existing one keeps its own.
        LiveVariable& variable = variables.items[*it];
        const QStringList words = value.trimmed().isEmpty() ? QStringList() : QStringList{value};
        // An equal value returns before the name is noted, so a second run on an unchanged board
        // adds nothing here.
        if (variable.values == words)
            return;
        variable.values = words;
        changed << variable.name;
    }

    void state(const ElectionState* s, const QString& part)
    {
        const QString prefix = QStringLiteral("el_") + part;
        const std::vector<ElectionParty> parties = s ? electionOrdered(*s) : std::vector<ElectionParty>();
        // Six rows are the minimum, so with four parties rows 5 and 6 are written empty; with
        // eight parties the loop goes on to row 8.
        const std::size_t count = std::max<std::size_t>(6, parties.size());
        for (const char* key : kElectionBoardFieldKeys) {
            const QString k = QString::fromLatin1(key);
            put(prefix + k, LiveVarType::singleLine, electionBoardValue(s, k));
        }
        for (std::size_t n = 1; n <= count; ++n) {
            // The pointer leads into the local list above, which outlives the loop. Null stands
            // for a row without a party and gives empty texts.
            const ElectionParty* party = n <= parties.size() ? &parties[n - 1] : nullptr;
            for (const char* key : kElectionPartyFieldKeys) {
                const QString k = QString::fromLatin1(key);
                put(QStringLiteral("%1p%2_%3").arg(prefix).arg(n).arg(k),
                    k == QLatin1String("logo") ? LiveVarType::image : LiveVarType::singleLine, electionPartyValue(party, k));
            }
        }
    }
};

} // namespace

QStringList electionWriteVariables(const ElectionBoard& board, LiveVariables& variables)
{
    ElectionWriter writer(variables);
    // The open state is written here without a state part and again in the loop below under its
    // own id, so a scene can follow whichever state is open or stay with one.
    writer.state(electionOpen(board), QString());
    for (const ElectionState& s : board.states)
        writer.state(&s, electionStatePart(s.id));
    return writer.changed;
}
