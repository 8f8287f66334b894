#pragma once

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

// The secret part of a URL: for rtmp(s), what follows the application segment; for any
// URL, the userinfo. Empty when there is none.
std::vector<std::string> urlSecrets(const std::string& url);

} // namespace tarnwick
