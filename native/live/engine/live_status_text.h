#pragma once

#include <string>
#include <string_view>

namespace tarnwicklive {

// Appends ,"<key>":"<value>" to a JSON object being written: a quote or a backslash gets a
// backslash before it, bytes 0x00..0x1F are dropped, and a byte that does not start a
// valid UTF-8 sequence becomes U+FFFD (a driver's name or a library's error text must not
// make the whole text unreadable). Valid UTF-8 is copied unchanged.
void writeJsonTextField(std::string& out, std::string_view key, std::string_view value);

// The value as a JSON string with its quotes: bytes 0x00..0x1F become \u00xx (a line feed
// \u000a), a quote or a backslash gets a backslash before it, a byte that does not start a
// valid UTF-8 sequence becomes U+FFFD; valid UTF-8 is copied unchanged.
std::string jsonQuote(std::string_view value);

} // namespace tarnwicklive
