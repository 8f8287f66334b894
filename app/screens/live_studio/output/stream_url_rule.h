#pragma once
// The addresses a stream may go to: the engine's output opens whatever address it is
// given, so "file:" or a mistyped "rtmp//host" would write over a local file or fail on
// air. Only an rtmp or rtmps URL (any case of the scheme) with a host passes.

#include <QString>

namespace StreamUrlRule {

inline constexpr const char* kError = "Use an rtmp:// or rtmps:// address.";

bool accepts(const QString& url);
// `url` when it passes, else the empty text (a backend's address of another scheme).
QString keepIfAccepted(const QString& url);

} // namespace StreamUrlRule
