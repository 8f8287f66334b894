#pragma once

#include <string_view>

#include "live/engine/live_records.h"
#include "live/json/json_value.h"

namespace tarnwicklive {

// Reads a scene text of "setScene"/"prepareScene" into out. False, with out untouched,
// when the text is not JSON or its top value is not an object. Keys of another type read
// as missing, unknown keys are ignored, non-object list elements are skipped, and no
// value is clamped: consumers limit what they draw.
bool parseSceneJson(std::string_view text, LiveSceneSpec& out);

// Fills the reflection fields of window from a reflection object; anything else (null
// included) leaves the reflection off.
void parseReflection(const JsonValue* value, LiveWindowSpec& window);

// A text style: the LiveTextStyle defaults overridden by the keys of object.
LiveTextStyle parseTextStyle(const JsonValue& object);

} // namespace tarnwicklive
