#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/encodable_value.h"

namespace tarnwick {

// Lenient readers of method-call arguments, shared by every plug-in of the library.
// Keys are looked up as text; an entry whose key is of another type never matches.
// None of them fails: a missing key or a value of another kind gives the default.

// The value stored under key, or null when there is none.
const engine::EncodableValue* findMapValue(const engine::EncodableMap& map, std::string_view key);

// The value when it is a bool, else def (an integer is not taken as a bool).
bool mapGetBool(const engine::EncodableMap& map, std::string_view key, bool def);

// A 32-bit integer unchanged; a 64-bit integer as its low 32 bits (so an ARGB colour
// that the codec carried as a 64-bit number keeps its 32 bits); a double truncated toward
// zero (NaN gives def, values beyond the 32-bit range saturate); anything else def.
int32_t mapGetInt(const engine::EncodableMap& map, std::string_view key, int32_t def);

// A double unchanged; a 32-bit or 64-bit integer converted; anything else def.
double mapGetDouble(const engine::EncodableMap& map, std::string_view key, double def);

// The value when it is text, else def.
std::string mapGetString(const engine::EncodableMap& map, std::string_view key,
                         const std::string& def = {});

// False, leaving out untouched, when the key is absent or holds null. Otherwise true,
// with out converted as by the readers above, or set to false / 0 / 0.0 / empty text
// when the stored value is of another kind.
bool mapTryGetBool(const engine::EncodableMap& map, std::string_view key, bool& out);
bool mapTryGetInt(const engine::EncodableMap& map, std::string_view key, int32_t& out);
bool mapTryGetDouble(const engine::EncodableMap& map, std::string_view key, double& out);
bool mapTryGetString(const engine::EncodableMap& map, std::string_view key, std::string& out);

// When the key holds a list, appends each element that is a double or a 32-/64-bit
// integer (as a double) in list order and skips the rest; otherwise leaves out unchanged.
// Typed number lists of the codec are taken whole.
void mapGetDoubleList(const engine::EncodableMap& map, std::string_view key,
                      std::vector<double>& out);

// When the key holds a list, appends each integer element (64-bit ones as their low
// 32 bits, doubles truncated as by mapGetInt) and skips the rest.
void mapGetIntList(const engine::EncodableMap& map, std::string_view key,
                   std::vector<int32_t>& out);

// When the key holds a list, appends each text element and skips the rest.
void mapGetStringList(const engine::EncodableMap& map, std::string_view key,
                      std::vector<std::string>& out);

// The map stored under key, or null when the value is absent or not a map.
const engine::EncodableMap* mapGetMap(const engine::EncodableMap& map, std::string_view key);

// The map elements of the list stored under key, in order; elements that are not maps
// are skipped, and a value that is not a list gives none.
std::vector<const engine::EncodableMap*> mapGetMapList(const engine::EncodableMap& map,
                                                       std::string_view key);

// Conversions used by the readers, for values already at hand.
bool encodableToInt(const engine::EncodableValue& value, int32_t& out);
bool encodableToDouble(const engine::EncodableValue& value, double& out);

} // namespace tarnwick
