#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// Routes FFmpeg's log through one callback for the whole library: warnings and errors
// become "[FFmpeg] ..." lines on stderr, lower levels are dropped (FFmpeg's RTMP layer
// prints the stream key at debug level). Safe to call any number of times, from any thread.
void installFfmpegLog();

// The line with secrets of URLs masked: the userinfo of any "scheme://user:pass@host" and,
// for rtmp and rtmps URLs, everything after the application segment (where the stream key
// sits).
std::string maskUrlSecrets(const std::string& line);

// Texts the log masks wherever they appear while registered (a stream key a server may
// echo in its error description). Registrations count: each add needs its own remove.
// Texts shorter than four characters are ignored.
void addLogSecret(const std::string& secret);
void removeLogSecret(const std::string& secret);
// The line with every registered secret masked, then maskUrlSecrets.
std::string maskLogLine(const std::string& line);

// The rate limit of the log: a line repeated (the same text, whatever the object's address
// in its "[name @ 0x...]" prefix) is printed kLogRepeatsShown times per kLogRepeatWindowMs;
// the rest are counted and told in one "(N more like this in ...)" line when the next window
// of that text starts. A looping clip with a damaged tail once printed 1,024 "Header
// missing" lines in 6 s.
inline constexpr int kLogRepeatsShown = 5;
inline constexpr int64_t kLogRepeatWindowMs = 10000;
// The lines to print for one finished log line arriving at nowMs (steady clock); empty when
// it is held back. The state is process-wide; resetLogRateLimit empties it (tests).
std::vector<std::string> rateLimitedLogLines(const std::string& line, int64_t nowMs);
void resetLogRateLimit();

// The secret part of a URL: for rtmp(s), what follows the application segment; for any
// URL, the userinfo. Empty when there is none.
std::vector<std::string> urlSecrets(const std::string& url);

} // namespace tarnwick
