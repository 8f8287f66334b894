#pragma once

#include <string>

namespace tarnwicklive {

// One multistream destination as the engine keeps it: the app's destination id and the
// full RTMP URL with the stream key appended. The URL is a secret: it never reaches a log.
struct LiveMultiTarget {
    std::string id;
    std::string url;
};

} // namespace tarnwicklive
