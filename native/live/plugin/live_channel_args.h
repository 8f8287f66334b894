#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "engine/encodable_value.h"
#include "live/capture/live_deck_link_out.h"
#include "live/engine/live_records.h"

namespace tarnwicklive {

// Readers of the live channels' argument maps. Each starts from the record's defaults and
// takes a key only when its value has the accepted kind; none of them fails.

LiveScrollStyle parseScrollStyle(const engine::EncodableMap& map);
LiveStampStyle parseStampStyle(const engine::EncodableMap& map);
LiveTextStyle parseTextStyle(const engine::EncodableMap& map);

// A key map ({color, threshold, softness, spill, clipBlack, clipWhite}); enabled stays false.
LiveChromaKey parseChromaKey(const engine::EncodableMap& map);

// The preview start settings; without a key the record's default stays.
LivePreviewConfig parsePreviewConfig(const engine::EncodableMap& map);

// Empty when the engine can compose at the settings' canvas size and frame rate; otherwise
// why "startPreview" refuses them (a canvas beyond 7680 x 4320 pixels, a side below 16, a
// rate outside 1 to 120 frames a second).
std::string previewConfigRefusal(const LivePreviewConfig& config);

// Numbers the engine sizes something by, bounded at the channel: an int as mapGetInt reads
// it, limited to [lo, hi].
int32_t liveArgIntWithin(const engine::EncodableMap& map, const char* key, int32_t def, int32_t lo, int32_t hi);

// An index of a list the engine grows to reach it (text items): -1, which the engine ignores,
// when it is beyond any list a scene can hold.
inline constexpr int32_t kLiveItemIndexLimit = 1024;
int32_t liveArgItemIndex(const engine::EncodableMap& map, const char* key);

// The first eight items of the pin list; a double or a 32-bit int gives its value, any other
// item (a 64-bit int among them) 0. A missing or non-list pin gives all zeros.
std::array<double, 8> parsePinList(const engine::EncodableValue* pin);

// One "window id|text" line per page entry, joined by line feeds; line breaks inside a text
// become blanks.
std::string formatPageLines(const std::vector<std::pair<int32_t, std::string>>& entries);

// The text items of the list under key, in order; anything else gives none.
std::vector<std::string> parseTextList(const engine::EncodableMap& map, const char* key);

// The capture-card input settings of "deckLinkPreview" (dl* keys) and the output settings
// of "deckLinkOutputStart"; the records' defaults, except forceSdr which defaults to true.
LiveDeckLinkConfig parseDeckLinkConfig(const engine::EncodableMap& map);
LiveDeckLinkOutConfig parseDeckLinkOutConfig(const engine::EncodableMap& map);

} // namespace tarnwicklive
