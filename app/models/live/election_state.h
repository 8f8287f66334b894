#pragma once
// One state (region) of the election board: its seats and its party rows.

#include "app/models/live/election_party.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct ElectionState {
    static inline const QString kDemoId = QStringLiteral("es_demo");

    // A new "es_" id unless one is given.
    explicit ElectionState(QString name, QString id = QString(), std::int64_t totalSeats = 0, bool autoSort = true,
                           std::vector<ElectionParty> parties = {});

    QString id;
    QString name;
    std::int64_t totalSeats = 0;   // "seats" in JSON; below 1 means not set
    bool autoSort = true;
    std::vector<ElectionParty> parties;   // stored (manual) order

    bool isDemo() const { return id == kDemoId; }
    std::int64_t declared() const;
    std::int64_t accounted() const;
    std::int64_t awaited() const;

    // Party ids by seats: won plus leading, then won, higher first; then the name
    // lower-cased; ties keep their stored order.
    QStringList sortedIds() const;
    // The parties as shown and published: stored order, or seat order when autoSort.
    std::vector<ElectionParty> ordered() const;
    const ElectionParty* partyById(const QString& partyId) const;

    // Refuses a state that is not a map or holds a wrong-typed field, whole.
    static ElectionState fromJson(const Json& map);
    Json toJson() const;
};
