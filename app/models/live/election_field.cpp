/*
 * Turns election states into texts and stores them in named live variables. Two tables list the
 * fields; for each state the writer walks both, builds a name from the state id, the row and the
 * key, and asks the value functions for the text. The same pass serves the open state, under names
 * without a state part, and then the listed states under their own. A field without a value is
 * still written, as an empty one, so old text does not linger in it.
 */
#include "app/models/live/election_field.h"

#include "app/models/live/election_board.h"

#include <QHash>

#include <algorithm>

// The prefix test is case-sensitive and runs before lower-casing: "es_North" gives "north_", while
// "ES_North" keeps its prefix and gives "es_north_".
QString ElectionField::_statePart(const std::optional<QString>& stateId)
{
    if (!stateId || stateId->isEmpty())
        return {};
    QString id = *stateId;
    if (id.startsWith(QLatin1String("es_")))
        id = id.mid(3);
    return id.toLower() + QLatin1Char('_');
}

const std::vector<ElectionField>& electionBoardFields()
{
    // The order here is the writing order, and so the order of the reported changes. A new key
    // also needs a branch in electionBoardValue, or its variable stays empty.
    static const std::vector<ElectionField> fields = {
        {"state_name", "State name", "State", LiveVarType::singleLine},
        {"seats", "Total seats", "Seats", LiveVarType::singleLine},
        {"majority", "Majority mark", "Majority", LiveVarType::singleLine},
        {"declared", "Declared", "Declared", LiveVarType::singleLine},
        {"accounted", "On board", "On board", LiveVarType::singleLine},
        {"awaited", "Awaited", "Awaited", LiveVarType::singleLine},
        {"declared_of_seats", "Declared / Total seats", "Decl./Seats", LiveVarType::singleLine},
        {"accounted_of_seats", "On board / Total seats", "Board/Seats", LiveVarType::singleLine},
    };
    return fields;
}

const std::vector<ElectionField>& electionPartyFields()
{
    static const std::vector<ElectionField> fields = {
        {"short", "Short name", "Short", LiveVarType::singleLine},
        {"name", "Party name", "Party", LiveVarType::singleLine},
        {"total", "Total seats", "Total", LiveVarType::singleLine},
        {"won", "Won", "Won", LiveVarType::singleLine},
        {"lead", "Leading", "Lead", LiveVarType::singleLine},
        {"change", "Gain / loss", "+/-", LiveVarType::singleLine},
        {"logo", "Logo", "Logo", LiveVarType::image},
    };
    return fields;
}

QString electionBoardVar(const std::optional<QString>& stateId, const QString& key)
{
    return QStringLiteral("el_") + ElectionField::_statePart(stateId) + key;
}

// Rows count from 1: state "es_North", row 2 and key "won" give "el_north_p2_won".
QString electionPartyVar(const std::optional<QString>& stateId, int row, const QString& key)
{
    return QStringLiteral("el_%1p%2_%3").arg(ElectionField::_statePart(stateId)).arg(row).arg(key);
}

QString electionBoardValue(const ElectionState* s, const QString& key)
{
    if (!s)
        return {};
    const bool seated = s->totalSeats >= 1;
    if (key == QLatin1String("state_name"))
        return s->name.trimmed();
    if (key == QLatin1String("declared"))
        return QString::number(s->declared());
    if (key == QLatin1String("accounted"))
        return QString::number(s->accounted());
    // The name and the two sums above make sense without a seat total; the keys below do not, so
    // they stay empty until one is set.
    if (!seated)
        return {};
    if (key == QLatin1String("seats"))
        return QString::number(s->totalSeats);
    // Whole-number division makes this the smallest count above half: 403 seats give 202, and 400
    // give 201.
    if (key == QLatin1String("majority"))
        return QString::number(s->totalSeats / 2 + 1);
    if (key == QLatin1String("awaited"))
        return QString::number(s->awaited());
    if (key == QLatin1String("declared_of_seats"))
        return QStringLiteral("%1/%2").arg(s->declared()).arg(s->totalSeats);
    if (key == QLatin1String("accounted_of_seats"))
        return QStringLiteral("%1/%2").arg(s->accounted()).arg(s->totalSeats);
    return {};
}

QString electionPartyValue(const ElectionParty* p, const QString& key)
{
    // An untouched row publishes nothing rather than a line of zeros. Once it has a name, its
    // numbers show as "0".
    if (!p || p->isEmpty())
        return {};
    if (key == QLatin1String("name"))
        return p->name.trimmed();
    if (key == QLatin1String("short"))
        return p->band();
    if (key == QLatin1String("won"))
        return QString::number(p->won);
    if (key == QLatin1String("lead"))
        return QString::number(p->leading);
    if (key == QLatin1String("total"))
        return QString::number(p->won + p->leading);
    // QString::number writes the minus itself but no plus, so a gain of 40 becomes "+40", a loss
    // of 22 "-22", and no change "0".
    if (key == QLatin1String("change"))
        return p->change > 0 ? QStringLiteral("+%1").arg(p->change) : QString::number(p->change);
    if (key == QLatin1String("logo"))
        return p->logo.value_or(QString());
    return {};
}

namespace {

struct ElectionVarWriter {
    LiveVariables& variables;
    // Holds positions rather than pointers, because adding to the items can move them in memory.
    // The positions stay right only while nothing but put changes the list.
    QHash<QString, std::size_t> byLowerName;
    QStringList changed;

    explicit ElectionVarWriter(LiveVariables& v)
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
        // Taken after the possible append above, which would have left an earlier reference
        // dangling. An existing variable keeps its own type and spelling of the name.
        LiveVariable& variable = variables.items[*it];
        // Blank text is stored as no values at all, not as one empty value; other text keeps its
        // outer spaces.
        const QStringList words = value.trimmed().isEmpty() ? QStringList() : QStringList{value};
        if (variable.values == words)
            return;
        variable.values = words;
        changed << variable.name;
    }

    void state(const ElectionState* s, const std::optional<QString>& stateId)
    {
        const std::vector<ElectionParty> parties = s ? s->ordered() : std::vector<ElectionParty>();
        // Writing at least six rows clears leftovers: when a state drops from five parties to
        // three, rows 4 and 5 become empty. Six rows make 8 + 6 * 7 = 50 variables per state.
        const std::size_t count = std::max<std::size_t>(6, parties.size());
        for (const ElectionField& f : electionBoardFields()) {
            const QString key = QLatin1String(f.key);
            put(electionBoardVar(stateId, key), f.type, electionBoardValue(s, key));
        }
        for (std::size_t n = 1; n <= count; ++n) {
            const ElectionParty* party = n <= parties.size() ? &parties[n - 1] : nullptr;
            for (const ElectionField& f : electionPartyFields()) {
                const QString key = QLatin1String(f.key);
                put(electionPartyVar(stateId, int(n), key), f.type, electionPartyValue(party, key));
            }
        }
    }
};

} // namespace

QStringList electionWriteVariables(const ElectionBoard& board, LiveVariables& variables)
{
    ElectionVarWriter writer(variables);
    // With no open state this passes null, which empties the variables without a state part
    // instead of leaving the last state's figures in them.
    writer.state(board.open(), std::nullopt);
    for (const ElectionState& s : board.states)
        writer.state(&s, s.id);
    return writer.changed;
}
