#pragma once
// The key colour of a template's "gfx_chroma" map. Templates write it either as the
// plain number (65280 is green) or as hexadecimal text with "#" or "0x" in front; the
// editor, the export and the live frames must all read it the same way, or the one
// design keys a different colour in each.

#include "app/models/json_read.h"

#include <cstdint>
#include <optional>

// The opaque colour (alpha forced to 0xFF) of a "color" value; nothing for any other
// kind of value or text that is not hexadecimal.
std::optional<std::uint32_t> gfxChromaColour(const Json& value);
