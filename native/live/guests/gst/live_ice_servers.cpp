/*
 * Turns a JSON list of ICE servers into entries and writes each entry in the URI form the media
 * engine takes. parseIceServers passes each object to iceAddServers, which filters by scheme and
 * adds to one shared result. stunServerUri and turnServerUri later rebuild an address from an
 * entry through iceHostPort.
 */
#include "live/guests/gst/live_ice_servers.h"

#include <nlohmann/json.hpp>

#include "core/util/json_reader.h"

namespace tarnwicklive {

namespace {

constexpr std::size_t kIceListCap = 64 * 1024;

bool iceSchemeKnown(const std::string& uri)
{
    return uri.rfind("stun:", 0) == 0 || uri.rfind("turn:", 0) == 0 || uri.rfind("turns:", 0) == 0;
}

// A missing key and a value that is not a string both read as empty, so a malformed entry does not
// throw.
std::string iceText(const nlohmann::ordered_json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void iceAddServers(const nlohmann::ordered_json& object, std::vector<LiveIceServer>& out)
{
    if (!object.is_object())
        return;
    std::vector<std::string> uris;
    const auto urls = object.find("urls");
    const auto url = object.find("url");
    // "urls" wins whenever the key exists, even if its value is of an unusable type; "url" is not
    // tried then.
    const auto* source = urls != object.end() ? &*urls : url != object.end() ? &*url : nullptr;
    if (!source)
        return;
    if (source->is_string())
        uris.push_back(source->get<std::string>());
    else if (source->is_array())
        for (const auto& u : *source)
            if (u.is_string())
                uris.push_back(u.get<std::string>());
    const std::string user = iceText(object, "username");
    std::string secret = iceText(object, "credential");
    if (secret.empty())
        secret = iceText(object, "password");
    // Each address becomes its own entry with the same credentials. The limit counts the entries
    // of the whole list, so later ones are dropped.
    for (const std::string& uri : uris)
        if (iceSchemeKnown(uri) && out.size() < kMaxIceServers)
            out.push_back({uri, user, secret});
}

// What follows the scheme: "host:port", with a relay's "?transport=…" kept when asked.
std::string iceHostPort(const std::string& uri, bool keepQuery)
{
    // "turn:host:port?transport=udp" becomes "host:port", plus the query when keepQuery is set. A
    // "//" after the scheme is accepted and removed.
    std::string rest = uri.substr(uri.find(':') + 1);
    if (rest.rfind("//", 0) == 0)
        rest.erase(0, 2);
    const auto q = rest.find('?');
    // A query with nothing before it means there is no host.
    if (q == 0)
        return {};
    if (q != std::string::npos && !keepQuery)
        rest.erase(q);
    return rest;
}

// Without this, a ":" or "@" in a credential would be taken for a separator of the URI: "a:b@c"
// becomes "a%3Ab%40c". The unsigned type keeps the table index in range for bytes above 127.
std::string icePercentEncoded(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

std::vector<LiveIceServer> parseIceServers(const std::string& iceListJson, const std::string& defaultStun)
{
    std::vector<LiveIceServer> out;
    if (auto doc = tarnwick::readJson(iceListJson, kIceListCap)) {
        if (doc->is_array()) {
            for (const auto& object : *doc)
                iceAddServers(object, out);
        } else {
            // A single object without an enclosing array is accepted as well.
            iceAddServers(*doc, out);
        }
    }
    // The default is added as given, without the scheme check.
    if (out.empty() && !defaultStun.empty())
        out.push_back({defaultStun, {}, {}});
    return out;
}

bool iceListHasServers(const std::string& iceListJson)
{
    // No default is passed, so only servers named in the text itself count.
    return !parseIceServers(iceListJson, {}).empty();
}

std::string stunServerUri(const LiveIceServer& server)
{
    const std::string hostPort = iceHostPort(server.uri, false);
    return hostPort.empty() ? std::string() : "stun://" + hostPort;
}

std::string turnServerUri(const LiveIceServer& server)
{
    const std::string hostPort = iceHostPort(server.uri, true);
    if (hostPort.empty())
        return {};
    const std::string scheme = server.uri.rfind("turns:", 0) == 0 ? "turns://" : "turn://";
    return scheme + icePercentEncoded(server.username) + ":" + icePercentEncoded(server.password) + "@" + hostPort;
}

} // namespace tarnwicklive
