#pragma once
// The publishable fields of the election board: the state fields and the fields of one
// party row, their labels, and the names and texts of the "el_" variables they become.

#include "app/models/live/live_variable.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct ElectionParty;
struct ElectionState;
class ElectionBoard;
class LiveVariables;

struct ElectionField {
    const char* key;
    const char* label;
    const char* shortLabel;
    LiveVarType type;

    // "" for none or an empty id; else the id without one leading "es_" (case kept in
    // the test), lower-cased, then "_".
    static QString _statePart(const std::optional<QString>& stateId);
};

const std::vector<ElectionField>& electionBoardFields();
const std::vector<ElectionField>& electionPartyFields();

// "el_" + state part + key, e.g. el_demo_seats, or el_seats for no state.
QString electionBoardVar(const std::optional<QString>& stateId, const QString& key);
// "el_" + state part + "p" + row (from 1) + "_" + key, e.g. el_demo_p1_short.
QString electionPartyVar(const std::optional<QString>& stateId, int row, const QString& key);
// The text of one field; "" for no state or party, an empty party, or another key.
QString electionBoardValue(const ElectionState* state, const QString& key);
QString electionPartyValue(const ElectionParty* party, const QString& key);

// Writes the board into its "el_" variables in one pass: the open state with no state
// part, then every state under its own; party rows 1 up to the larger of 6 and the
// state's party count, in shown order. Missing variables are made (system, the field's
// type). Answers the names whose values changed, in writing order.
QStringList electionWriteVariables(const ElectionBoard& board, LiveVariables& variables);
