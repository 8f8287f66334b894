#pragma once
// The words the election board gives the studio's "el_" variables: the fields of a
// state and of a party as text, the party order, and the state part of a name.

#include <QString>

#include <vector>

#include <QStringList>

class LiveVariables;
struct ElectionParty;
struct ElectionState;
class ElectionBoard;

// Name and short name blank, no logo, won, lead and change 0.
bool electionPartyEmpty(const ElectionParty& party);
// The parties in show order: most won plus lead first, then most won, then by name
// ignoring case, when the state sorts itself; else as entered.
std::vector<ElectionParty> electionOrdered(const ElectionState& state);
// The open state of the board; null when none is open or the id names none.
const ElectionState* electionOpen(const ElectionBoard& board);
// "state_name", "seats", "majority", "declared", "accounted", "awaited",
// "declared_of_seats", "accounted_of_seats"; empty for no state and any other key.
QString electionBoardValue(const ElectionState* state, const QString& key);
// "name", "short", "won", "lead", "total", "change", "logo"; empty for no party and any
// other key.
QString electionPartyValue(const ElectionParty* party, const QString& key);
// "" for an empty id, else the id without a leading "es_", lower-cased, then "_".
QString electionStatePart(const QString& stateId);

// Writes the board into its "el_" variables: the open state under "el_" + field, then
// every state under "el_" + its part + field; 6 party slots or as many as the state has.
// Missing variables are made (system, the field's type). Answers the names whose values
// changed, in writing order.
QStringList electionWriteVariables(const ElectionBoard& board, LiveVariables& variables);
