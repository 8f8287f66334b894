#pragma once

#include <string>
#include <vector>

#include "live/capture/live_deck_link_devices.h"
#include "live/engine/live_records.h"

namespace tarnwicklive {

// The capture-card JSON texts of the live channel: no spaces, texts through jsonQuote,
// frame rates with three decimals whatever the process locale.
std::string formatDeckLinkInputs(const std::vector<LiveDeckLinkInputInfo>& inputs);
std::string formatDeckLinkOutputs(const std::vector<LiveDeckLinkOutputInfo>& outputs);
std::string formatDeckLinkPreviewStatus(const DeckLinkPreviewStatus& status);
std::string formatDeckLinkOutputStatus(const DeckLinkOutputStatus& status);

} // namespace tarnwicklive
