// Linked into every tool that needs no backend: unless TARNWICK_BACKEND_URL names one,
// the backend address is empty for the whole process, so whatever screen or service a
// tool runs sends no request anywhere (a request to an address without a scheme fails
// before any connection), least of all to the organisation's real backend.
#include "app/config/env.h"

#include <QString>

#include <cstdlib>
#include <optional>

namespace {

const bool kNoBackend = [] {
    const char* named = std::getenv("TARNWICK_BACKEND_URL");
    if (!named || !*named)
        Env::setOverrides(QString(), std::nullopt);
    return true;
}();

} // namespace
