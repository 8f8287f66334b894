// Linked into the tools that work against a backend: they say on standard error, before
// anything else, which address they use and where it came from.
#include "app/config/env.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

const bool kBackendSaid = [] {
    const char* named = std::getenv("TARNWICK_BACKEND_URL");
    std::fprintf(stderr, "backend: %s (%s)\n", Env::baseUrl().toUtf8().constData(),
                 named && *named ? "TARNWICK_BACKEND_URL" : "built-in default; set TARNWICK_BACKEND_URL for another");
    return true;
}();

} // namespace
