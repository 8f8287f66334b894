#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <exception>

// How the organisation and administration screens read backend replies and records,
// in one place so every screen agrees:
// - a reply succeeded only when its "status" is the boolean true;
// - a refusal shows the text form of "message", or the operation's own fallback when
//   "message" is absent, null or empty; a thrown failure shows the friendly sentence;
// - record texts: absent or null give "", numbers their decimal digits;
// - integers by text form ("15" and 15 give 15; 12.5, "12a" and "" give 0), or by
//   truncating a number (12.9 gives 12) only where a record says so;
// - flags are set only by the boolean true.
class AdminReply {
public:
    using Json = nlohmann::ordered_json;

    static bool ok(const Json& reply);
    static QString message(const Json& reply, const QString& fallback);
    static QString failureText(std::exception_ptr failure);

    static QString text(const Json& value);
    static QString text(const Json& record, const char* key);
    static qint64 intByText(const Json& value);
    static qint64 intByText(const Json& record, const char* key);
    static qint64 intByTruncation(const Json& value);
    static bool flag(const Json& value);
    static bool flag(const Json& record, const char* key);
    // `is_active` / `is_mandatory` of releases: the number 1, the text "1" or true.
    static bool oneFlag(const Json& record, const char* key);
    // The maps of the list under `key`; none when it is missing or not a list.
    static Json objectsIn(const Json& reply, const char* key);
};
