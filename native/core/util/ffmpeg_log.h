#pragma once

#include <string>

namespace tarnwick {

// Routes FFmpeg's log through one callback for the whole library: warnings and errors
// become "[FFmpeg] ..." lines on stderr, lower levels are dropped (FFmpeg's RTMP layer
// prints the stream key at debug level). Safe to call any number of times, from any thread.
void installFfmpegLog();

// The line with secrets of URLs masked: the userinfo of any "scheme://user:pass@host" and,
// for rtmp and rtmps URLs, everything after the application segment (where the stream key
// sits).
std::string maskUrlSecrets(const std::string& line);

} // namespace tarnwick
