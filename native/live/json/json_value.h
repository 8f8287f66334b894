#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwicklive {

// One value of a tree read by parseJson. Every value carries all six fields; kind says
// which one counts. Members are kept in byte order of their names (not document order),
// and a name written twice keeps its last value. The typed getters look a member up by
// exact name and give the default when it is missing or of another kind.
struct JsonValue {
    static constexpr int32_t kNull = 0;
    static constexpr int32_t kBool = 1;
    static constexpr int32_t kNumber = 2;
    static constexpr int32_t kString = 3;
    static constexpr int32_t kArray = 4;
    static constexpr int32_t kObject = 5;

    int32_t kind = kNull;
    bool flag = false;
    double number = 0.0;
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue, std::less<>> members;

    JsonValue() = default;
    JsonValue(const JsonValue&) = default;
    JsonValue& operator=(const JsonValue&) = default;
    // A moved-from value keeps its kind but holds no text, items or members.
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;

    // The member's value, or null when this is not an object or has no such member.
    const JsonValue* find(std::string_view name) const;
    // A bool member's flag; a number member is true unless it equals 0 (NaN is true).
    bool getBool(std::string_view name, bool def) const;
    // A number member truncated toward zero to 64 bits, then its low 32 bits; NaN and
    // magnitudes of 2^63 or more give 0.
    int32_t getInt(std::string_view name, int32_t def) const;
    double getDouble(std::string_view name, double def) const;
    std::string getString(std::string_view name, const std::string& def = {}) const;
    // Borrowed from the tree: valid while the tree is neither changed nor destroyed.
    const std::vector<JsonValue>* getArray(std::string_view name) const;
    const JsonValue* getObject(std::string_view name) const;
    // The texts of the string elements of an array member; other elements are skipped.
    std::vector<std::string> getStringArray(std::string_view name) const;

    bool isObject() const { return kind == kObject; }
    bool isNumber() const { return kind == kNumber; }
};

// The getInt rule for a number already at hand.
int32_t jsonNumberToInt(double number);

} // namespace tarnwicklive
