#pragma once
// Who may make which of the demo backend's own calls, as the administration panel
// offers its tabs to each role: crash reports, releases, storage, mobile versions,
// deletion requests and the cloud upload are the administrators'; the catalogue team
// (administrators, sub-administrators, designers, resellers) keeps the catalogue;
// export logs, tutorial videos and useful apps also belong to resellers. Any other
// "admin/" call is the administrators' alone. The organisation's calls (users,
// agencies, editions, settings) keep their own table in the data set.

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace demobackend {

class DemoRouteGate {
public:
    // The roles (the demo's account roles: "admin", "reseller", "agency", ...) that may
    // make `call` ("admin/releases", "admin/crash_report_view/7"); none when the call is
    // open to every signed-in account.
    static std::optional<std::set<std::string>> rolesFor(const std::string& call);
    // The gated calls, wildcards written as "*" (what a table test walks).
    static std::vector<std::string> calls();
};

} // namespace demobackend
