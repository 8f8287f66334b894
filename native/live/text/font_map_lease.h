#pragma once

#include <pango/pango.h>

#include <shared_mutex>

namespace tarnwicklive {

// The calling thread's Pango font map over the engine's private font configuration,
// held for one layout: adding a font file waits until no lease is out, and a map that
// has not seen the latest added file is refreshed when the lease is taken.
class FontMapLease {
public:
    FontMapLease();
    FontMapLease(const FontMapLease&) = delete;
    FontMapLease& operator=(const FontMapLease&) = delete;

    PangoFontMap* map() const { return map_; }

private:
    std::shared_lock<std::shared_mutex> lock_;
    PangoFontMap* map_ = nullptr;
};

} // namespace tarnwicklive
