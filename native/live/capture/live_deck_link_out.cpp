#include "live/capture/live_deck_link_out.h"

namespace tarnwicklive {

bool LiveDeckLinkOut::start(const std::string&, int32_t, int32_t, bool)
{
    return false;
}

} // namespace tarnwicklive
