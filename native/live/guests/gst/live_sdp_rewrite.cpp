/*
 * Edits the Opus parameters of a session description as plain text, without parsing the rest.
 * mungeSdp looks up the payload type first, then either replaces the parameter text of that type's
 * fmtp line or has a new line inserted after the rtpmap line. Both ways draw on the same parameter
 * table and work by string offsets on a copy, so text outside the edited line passes through as it
 * was.
 */
#include "live/guests/gst/live_sdp_rewrite.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace tarnwicklive {

namespace {

const std::pair<const char*, const char*> kOpusParameters[] = {
    {"stereo", "1"},         {"sprop-stereo", "1"}, {"maxaveragebitrate", "128000"},
    {"useinbandfec", "1"},   {"usedtx", "0"},       {"maxplaybackrate", "48000"},
};

// The payload type of the first rtpmap line naming opus/48000, empty when none.
std::string sdpOpusPayloadType(const std::string& sdp)
{
    const std::string key = "a=rtpmap:";
    for (std::size_t at = sdp.find(key); at != std::string::npos; at = sdp.find(key, at + 9)) {
        const std::size_t space = sdp.find(' ', at);
        const std::size_t lineFeed = sdp.find('\n', at);
        // When a line feed comes before the space, that space belongs to a later line and this one
        // names no codec.
        if (space == std::string::npos || (lineFeed != std::string::npos && lineFeed < space))
            continue;
        std::string codec = sdp.substr(space + 1, lineFeed == std::string::npos ? std::string::npos : lineFeed - space - 1);
        std::transform(codec.begin(), codec.end(), codec.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // Only the start is compared, because the text may still carry a channel count and a
        // carriage return: "a=rtpmap:111 opus/48000/2" gives 111.
        if (codec.size() >= 10 && codec.rfind("opus/48000", 0) == 0)
            return sdp.substr(at + key.size(), space - at - key.size());
    }
    return {};
}

std::string sdpWithNewFmtp(const std::string& sdp, const std::string& pt)
{
    // The trailing space keeps payload type 11 from matching the line of 111.
    const std::size_t rtpmap = sdp.find("a=rtpmap:" + pt + " ");
    if (rtpmap == std::string::npos)
        return sdp;
    const std::size_t lineFeed = sdp.find('\n', rtpmap);
    if (lineFeed == std::string::npos)
        return sdp;
    std::string line = "a=fmtp:" + pt + " ";
    for (std::size_t i = 0; i < std::size(kOpusParameters); ++i)
        line += std::string(i ? ";" : "") + kOpusParameters[i].first + "=" + kOpusParameters[i].second;
    line += "\r\n";
    std::string out = sdp;
    out.insert(lineFeed + 1, line);
    return out;
}

std::string sdpRewrittenParameters(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t from = 0;
    // With no semicolon left, the piece runs to the end of the text and from becomes size + 1,
    // which ends the loop.
    while (from <= text.size()) {
        const std::size_t semicolon = std::min(text.find(';', from), text.size());
        std::string piece = text.substr(from, semicolon - from);
        piece.erase(0, piece.find_first_not_of(' ') == std::string::npos ? piece.size() : piece.find_first_not_of(' '));
        if (!piece.empty()) {
            const std::size_t eq = piece.find('=');
            if (eq == std::string::npos)
                pairs.emplace_back(piece, std::string());
            else
                pairs.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
        }
        from = semicolon + 1;
    }
    // Each pair with a table name takes the table's value, duplicates too, and keeps its place:
    // "minptime=10;usedtx=1" becomes "minptime=10;usedtx=0" followed by the five other names.
    for (const auto& [name, value] : kOpusParameters) {
        bool found = false;
        for (auto& pair : pairs)
            if (pair.first == name) {
                pair.second = value;
                found = true;
            }
        if (!found)
            pairs.emplace_back(name, value);
    }
    std::string out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i)
            out += ';';
        out += pairs[i].first;
        if (!pairs[i].second.empty())
            out += "=" + pairs[i].second;
    }
    return out;
}

} // namespace

std::string mungeSdp(const std::string& sdp)
{
    const std::string pt = sdpOpusPayloadType(sdp);
    if (pt.empty())
        return sdp;
    const std::string prefix = "a=fmtp:" + pt + " ";
    const std::size_t fmtp = sdp.find(prefix);
    if (fmtp == std::string::npos)
        return sdpWithNewFmtp(sdp, pt);
    const std::size_t begin = fmtp + prefix.size();
    std::size_t end = std::min(sdp.find('\n', begin), sdp.size());
    // The carriage return stays outside the replaced range, so the line keeps its ending.
    if (end > begin && end < sdp.size() && sdp[end - 1] == '\r')
        --end;
    std::string out = sdp;
    out.replace(begin, end - begin, sdpRewrittenParameters(sdp.substr(begin, end - begin)));
    return out;
}

} // namespace tarnwicklive
