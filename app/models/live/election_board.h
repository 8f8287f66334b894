#pragma once
// The election board of a live project: states (a count of seats per region) with
// their parties. Only what the phone-facing servers read and write is here so far; the
// board's studio side (drawing, variables) grows around the same records.

#include "app/models/json_read.h"

#include <QString>

#include <vector>

struct ElectionParty {
    QString id;
    QString name;
    QString shortName;   // "short" in JSON
    QString logo;        // an absolute file path, or empty
    QString color = QStringLiteral("#9E9E9E");
    int won = 0;
    int lead = 0;
    int change = 0;

    // A party that is not a map or an id that is not text fails with a JsonReadError.
    static ElectionParty fromJson(const Json& map);
    Json toJson() const;
};

struct ElectionState {
    QString id;
    QString name;
    int seats = 0;
    bool autoSort = true;
    std::vector<ElectionParty> parties;

    static ElectionState fromJson(const Json& map);
    Json toJson() const;
};

class ElectionBoard {
public:
    // A new board holding the demo state.
    static ElectionBoard fresh();
    Json toJson() const;

    const ElectionState* byId(const QString& id) const;

    std::vector<ElectionState> states;
    QString openId;   // the state shown on air; empty when none
};
