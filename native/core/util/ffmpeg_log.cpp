#include "core/util/ffmpeg_log.h"

#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

extern "C" {
#include <libavutil/log.h>
}

namespace tarnwick {

namespace {

constexpr const char* kMask = "\xE2\x80\xA6"; // "…"

bool endsUrl(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == '<' || c == '>' ||
           c == '\0';
}

bool rtmpScheme(const std::string& line, size_t schemeEnd)
{
    size_t start = schemeEnd;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '+'))
        --start;
    std::string scheme = line.substr(start, schemeEnd - start);
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme.rfind("rtmp", 0) == 0;
}

std::mutex& logSecretsLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<std::string, int>& logSecrets()
{
    static auto* secrets = new std::map<std::string, int>;
    return *secrets;
}

// One repeated text: when its window began, how many were printed in it and how many held.
struct LogRepeat {
    int64_t windowStartMs = 0;
    int shown = 0;
    int held = 0;
};

std::mutex& logRepeatsLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::unordered_map<std::string, LogRepeat>& logRepeats()
{
    static auto* repeats = new std::unordered_map<std::string, LogRepeat>;
    return *repeats;
}

// The text that counts as the same line: "[mp3float @ 0x55d0c8a1b2c0] Header missing" of
// every decoder object reads as "[mp3float] Header missing".
std::string repeatKey(const std::string& line)
{
    std::string key = line;
    size_t at = 0;
    while ((at = key.find(" @ 0x", at)) != std::string::npos) {
        size_t end = at + 5;
        while (end < key.size() && std::isxdigit(static_cast<unsigned char>(key[end])))
            ++end;
        key.erase(at, end - at);
    }
    return key;
}

int64_t steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ffmpegLogLine(void* avcl, int level, const char* fmt, va_list args)
{
    if (level > AV_LOG_WARNING)
        return;
    // FFmpeg may deliver one line in pieces; collect them per thread.
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char buffer[1024];
    av_log_format_line2(avcl, level, fmt, args, buffer, sizeof buffer, &printPrefix);
    pending += buffer;
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        if (!line.empty())
            for (const std::string& shown : rateLimitedLogLines(maskLogLine(line), steadyNowMs()))
                std::fprintf(stderr, "[FFmpeg] %s\n", shown.c_str());
    }
    if (pending.size() > 4096) {
        std::fprintf(stderr, "[FFmpeg] %s\n", maskLogLine(pending).c_str());
        pending.clear();
    }
}

} // namespace

std::vector<std::string> rateLimitedLogLines(const std::string& line, int64_t nowMs)
{
    std::lock_guard lock(logRepeatsLock());
    auto& repeats = logRepeats();
    // Many different texts (each with its own number) would grow the table without end.
    if (repeats.size() > 512)
        repeats.clear();
    LogRepeat& r = repeats[repeatKey(line)];
    std::vector<std::string> out;
    if (r.shown == 0 || nowMs - r.windowStartMs >= kLogRepeatWindowMs) {
        if (r.held > 0)
            out.push_back("(" + std::to_string(r.held) + " more like this in " +
                          std::to_string(kLogRepeatWindowMs / 1000) + " s) " + line);
        r = LogRepeat{nowMs, 0, 0};
    }
    if (r.shown < kLogRepeatsShown) {
        ++r.shown;
        out.push_back(line);
    } else {
        ++r.held;
    }
    return out;
}

void resetLogRateLimit()
{
    std::lock_guard lock(logRepeatsLock());
    logRepeats().clear();
}

std::string maskUrlSecrets(const std::string& line)
{
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t scheme = line.find("://", pos);
        if (scheme == std::string::npos) {
            out.append(line, pos, std::string::npos);
            return out;
        }
        const bool rtmp = rtmpScheme(line, scheme);
        size_t at = scheme + 3;
        out.append(line, pos, at - pos);
        size_t end = at;
        while (end < line.size() && !endsUrl(line[end]))
            ++end;
        std::string url = line.substr(at, end - at);
        // userinfo: everything before the last '@' of the authority
        const size_t slash = url.find('/');
        const size_t atSign = url.rfind('@', slash == std::string::npos ? std::string::npos : slash);
        if (atSign != std::string::npos && (slash == std::string::npos || atSign < slash))
            url = std::string(kMask) + url.substr(atSign);
        if (rtmp) {
            const size_t hostEnd = url.find('/');
            if (hostEnd != std::string::npos) {
                const size_t appEnd = url.find('/', hostEnd + 1);
                if (appEnd != std::string::npos && appEnd + 1 < url.size())
                    url = url.substr(0, appEnd + 1) + kMask;
                else if (appEnd == std::string::npos) {
                    // no key segment, but a query may carry one
                    const size_t query = url.find('?');
                    if (query != std::string::npos)
                        url = url.substr(0, query + 1) + kMask;
                }
            }
        }
        out += url;
        pos = end;
    }
}

void addLogSecret(const std::string& secret)
{
    if (secret.size() < 4)
        return;
    std::lock_guard guard(logSecretsLock());
    logSecrets()[secret] += 1;
}

void removeLogSecret(const std::string& secret)
{
    std::lock_guard guard(logSecretsLock());
    auto it = logSecrets().find(secret);
    if (it != logSecrets().end() && --it->second <= 0)
        logSecrets().erase(it);
}

std::string maskLogLine(const std::string& line)
{
    std::string out = line;
    {
        std::lock_guard guard(logSecretsLock());
        for (const auto& [secret, count] : logSecrets())
            for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3))
                out.replace(at, secret.size(), kMask);
    }
    return maskUrlSecrets(out);
}

std::vector<std::string> urlSecrets(const std::string& url)
{
    std::vector<std::string> secrets;
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return secrets;
    const size_t authority = scheme + 3;
    const size_t pathStart = url.find('/', authority);
    const size_t at = url.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at > authority && (pathStart == std::string::npos || at < pathStart))
        secrets.push_back(url.substr(authority, at - authority));
    if (rtmpScheme(url, scheme) && pathStart != std::string::npos) {
        const size_t appEnd = url.find('/', pathStart + 1);
        if (appEnd != std::string::npos && appEnd + 1 < url.size())
            secrets.push_back(url.substr(appEnd + 1));
        const size_t query = url.find('?', pathStart);
        if (query != std::string::npos && query + 1 < url.size())
            secrets.push_back(url.substr(query + 1));
    }
    return secrets;
}

void installFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(ffmpegLogLine);
    });
}

} // namespace tarnwick
