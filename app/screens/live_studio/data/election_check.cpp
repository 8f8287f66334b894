/*
 * Checks an election board and sorts what it finds into problems (contradictory seats, seats
 * without a party name, repeated names) and notes (missing or blank details). One pass over the
 * parties reports row problems at once and counts the gaps, which become summary notes after the
 * loop.
 */
#include "app/screens/live_studio/data/election_check.h"

#include "app/models/live/election_state.h"

#include <QCoreApplication>
#include <QSet>

namespace {

QString checkTr(const char* text)
{
    return QCoreApplication::translate("ElectionCheck", text);
}

// The verb is part of the phrase so that it agrees with the count: "1 party has", "2 parties
// have".
QString partiesPhrase(int n)
{
    return n == 1 ? checkTr("party has") : checkTr("parties have");
}

} // namespace

ElectionCheck ElectionCheck::of(const ElectionState& s)
{
    ElectionCheck out;
    const QString trimmedName = s.name.trimmed();
    const QString stateName = trimmedName.isEmpty() ? checkTr("this state") : trimmedName;
    // A total below 1 counts as not filled in: both seat limits are then skipped and a note is
    // added instead.
    const bool seated = s.totalSeats >= 1;
    if (seated && s.accounted() > s.totalSeats)
        out.problems << checkTr("The board accounts for %1 seats, but %2 has only %3.")
                            .arg(s.accounted())
                            .arg(stateName)
                            .arg(s.totalSeats);
    QSet<QString> names;
    QSet<QString> shorts;
    int emptyRows = 0;
    int withoutShort = 0;
    int withoutLogo = 0;
    for (std::size_t i = 0; i < s.parties.size(); ++i) {
        const ElectionParty& p = s.parties[i];
        const int row = int(i) + 1;
        // A blank row is only counted, so it adds nothing to the missing logo and short name
        // counts, but it still uses up its row number.
        if (p.isEmpty()) {
            ++emptyRows;
            continue;
        }
        const QString band = p.band();
        const QString label = band.trimmed().isEmpty() ? checkTr("Row %1").arg(row) : band;
        const QString name = p.name.trimmed();
        const QString shortName = p.shortName.trimmed();
        if (name.isEmpty() && (p.won > 0 || p.leading > 0))
            out.problems << checkTr("Row %1 has seats against it but no party name.").arg(row);
        // Won and leading seats count together: with 10 seats in total, 6 won and 5 leading is
        // reported, while 6 and 4 passes.
        if (seated && p.won + p.leading > s.totalSeats)
            out.problems << checkTr("%1 shows %2 seats, more than %3 has.").arg(label).arg(p.won + p.leading).arg(stateName);
        if (!name.isEmpty()) {
            // Names are compared trimmed and in lower case, so "Abc" and " ABC " clash. Each
            // repeat adds its own problem, so three equal names give two.
            if (names.contains(name.toLower()))
                out.problems << checkTr("Two rows are both named %1.").arg(name);
            names.insert(name.toLower());
        }
        if (!shortName.isEmpty()) {
            if (shorts.contains(shortName.toLower()))
                out.problems << checkTr("Two rows share the short name %1.").arg(shortName);
            shorts.insert(shortName.toLower());
        }
        if (!p.logo || p.logo->isEmpty())
            ++withoutLogo;
        if (shortName.isEmpty())
            ++withoutShort;
    }
    // Blank rows still count as parties here, so a board of blank rows gets the empty row note
    // instead.
    if (s.parties.empty())
        out.notes << checkTr("%1 has no parties on it yet.").arg(stateName);
    if (!seated)
        out.notes << checkTr("Total seats for %1 is empty, so there is no majority mark.").arg(stateName);
    if (emptyRows > 0)
        out.notes << checkTr("%1 empty %2 will be saved blank.").arg(emptyRows).arg(emptyRows == 1 ? checkTr("row") : checkTr("rows"));
    if (withoutShort > 0)
        out.notes << checkTr("%1 %2 no short name for the band.").arg(withoutShort).arg(partiesPhrase(withoutShort));
    if (withoutLogo > 0)
        out.notes << checkTr("%1 %2 no logo.").arg(withoutLogo).arg(partiesPhrase(withoutLogo));
    return out;
}
