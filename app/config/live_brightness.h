#pragma once

#include <cstdint>

// Whether a colour set is the dark or the light variant.
enum class LiveBrightness : std::uint8_t { dark, light };
