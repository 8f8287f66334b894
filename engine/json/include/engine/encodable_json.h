#pragma once

// Conversion between the channel's values and JSON. Whole numbers become 32-bit
// integers (64-bit when they do not fit), other numbers doubles; typed number lists
// and byte lists read back as JSON arrays; map keys that are not text are written
// in their readable form.

#include <nlohmann/json_fwd.hpp>

namespace engine {
class EncodableValue;
}

namespace EncodableJson {

nlohmann::ordered_json toJson(const engine::EncodableValue& value);
engine::EncodableValue toEncodable(const nlohmann::ordered_json& json);

} // namespace EncodableJson
