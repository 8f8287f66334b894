#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

using EncodableVariant = std::variant<std::monostate,          // null
                                      bool,                    // true / false
                                      int32_t,                 // int32
                                      int64_t,                 // int64
                                      double,                  // float64
                                      std::string,             // UTF-8 text
                                      std::vector<uint8_t>,    // uint8 list
                                      std::vector<int32_t>,    // int32 list
                                      std::vector<int64_t>,    // int64 list
                                      std::vector<double>,     // float64 list
                                      EncodableList,           // list
                                      EncodableMap>;           // map

// A value that crosses a method channel. Maps are ordered by a total order over
// all values (type first, then content), so any value may be a key.
// The variant is held, not inherited: std::variant's own comparison operators do
// not work for a recursive type in C++20.
class EncodableValue {
public:
    EncodableValue() = default;
    EncodableValue(std::monostate) {}
    EncodableValue(bool v) : v_(v) {}
    EncodableValue(int32_t v) : v_(v) {}
    EncodableValue(int64_t v) : v_(v) {}
    EncodableValue(double v) : v_(v) {}
    EncodableValue(const char* v) : v_(std::string(v)) {}
    EncodableValue(std::string v) : v_(std::move(v)) {}
    EncodableValue(std::vector<uint8_t> v) : v_(std::move(v)) {}
    EncodableValue(std::vector<int32_t> v) : v_(std::move(v)) {}
    EncodableValue(std::vector<int64_t> v) : v_(std::move(v)) {}
    EncodableValue(std::vector<double> v) : v_(std::move(v)) {}
    EncodableValue(EncodableList v) : v_(std::move(v)) {}
    EncodableValue(EncodableMap v) : v_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }

    // 32- or 64-bit integer as int64; throws std::bad_variant_access for other types.
    int64_t longValue() const;

    template <typename T>
    bool is() const { return std::holds_alternative<T>(v_); }
    template <typename T>
    const T* getIf() const { return std::get_if<T>(&v_); }
    template <typename T>
    T* getIf() { return std::get_if<T>(&v_); }
    // The held value; throws std::bad_variant_access when it is of another type.
    template <typename T>
    const T& get() const { return std::get<T>(v_); }

    size_t index() const { return v_.index(); }
    const EncodableVariant& variant() const { return v_; }
    EncodableVariant& variant() { return v_; }

    // Negative, zero or positive as this value orders before, with or after other.
    int compare(const EncodableValue& other) const;
    bool operator<(const EncodableValue& other) const;
    bool operator==(const EncodableValue& other) const;
    bool operator!=(const EncodableValue& other) const { return !(*this == other); }

private:
    EncodableVariant v_;
};

// Looks up a text key in a map; entries with keys of another type never match.
const EncodableValue* findValue(const EncodableMap& map, std::string_view key);

// Short readable text of a value, for logs and test failures.
std::string describe(const EncodableValue& value);

} // namespace engine
