#pragma once
// One party row of an election state: names, colour, logo and its seat numbers.

#include "app/models/json_read.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

struct ElectionParty {
    static constexpr std::int64_t kNumberLimit = 1000000000;

    // A new "ep_" id unless one is given.
    explicit ElectionParty(QString colorHex, QString id = QString(), QString name = QString(),
                           QString shortName = QString(), std::optional<QString> logo = std::nullopt, std::int64_t won = 0,
                           std::int64_t leading = 0, std::int64_t change = 0);

    QString id;
    QString name;
    QString shortName;             // "short" in JSON
    std::optional<QString> logo;   // an absolute file path
    QString colorHex;              // "color" in JSON, "#RRGGBB"
    std::int64_t won = 0;
    std::int64_t leading = 0;      // "lead" in JSON
    std::int64_t change = 0;

    // Names blank, no logo, no numbers; the colour does not count.
    bool isEmpty() const;
    // The short name, or the name when it has none; both trimmed.
    QString band() const;
    // colorHex as an opaque colour; grey when it is not six hex digits.
    QColor color() const;

    // Refuses a party that is not a map or a wrong-typed "id" or "logo".
    static ElectionParty fromJson(const Json& map);
    Json toJson() const;
    // Any JSON value as a whole number that never fails: unreadable gives 0, and the
    // result stays within ±kNumberLimit so sums of a few stay far from overflow.
    static std::int64_t _int(const Json& value);
};
