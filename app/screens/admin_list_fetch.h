#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class LatestOnly;
class QObject;

// The admin directories (agencies, resellers) fetch their lists alike: only the newest of
// overlapping loads may land, so a slow old reply never replaces a newer list, and a
// refusal or a thrown failure comes back as the text to show.
class AdminListFetch {
public:
    using Json = nlohmann::ordered_json;

    struct Outcome {
        bool loaded = false;
        Json rows;       // the maps under the list's key, when loaded
        QString failure; // what to tell the user, when not
    };

    // Nothing when `owner` went away or a newer load of `loads` started meanwhile.
    static QCoro::Task<std::optional<Outcome>> latest(QObject* owner, LatestOnly& loads, std::function<QCoro::Task<Json>()> ask,
                                                      const char* key);
};
