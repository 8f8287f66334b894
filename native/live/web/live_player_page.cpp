/*
 * Maps video embed addresses to a player page and speaks that page's small protocol in both
 * directions. playerPageUrl() wraps an embed address into one on kPlayerHost, or in raw mode swaps
 * it for the site's own page, and playerPageHtml() builds the player page's markup. That page
 * reports its video in "tkestate:" lines, which readStateLine() parses, while playScript(),
 * seekScript() and volumeScript() produce the calls that drive it. The site names are shared by
 * all threads under one lock; the functions work on a copy, so new names affect later calls but
 * not a page already built.
 */
#include "live/web/live_player_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "live/common/live_numbers.h"

namespace tarnwicklive::playerpage {

namespace {

std::mutex g_playerSitesLock;
PlayerSiteNames g_playerSites;

bool playerHas(const std::string& url, const std::string& domain, const char* path)
{
    return !domain.empty() && url.find(domain + path) != std::string::npos;
}

// The value of one hex digit in either case, or -1 for any other character, which percentDecode()
// takes as a sign to keep the text as it is.
int playerHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Returns a copy, so callers can use the names at length without holding the lock.
PlayerSiteNames siteNames()
{
    std::lock_guard lock(g_playerSitesLock);
    return g_playerSites;
}

void useSiteNames(const PlayerSiteNames& names)
{
    std::lock_guard lock(g_playerSitesLock);
    g_playerSites = names;
}

// Keeps ASCII letters, digits and - . _ ~ and writes every other byte as % and two upper-case hex
// digits: '/' (0x2F) becomes "%2F", and a two-byte UTF-8 letter becomes two such groups.
std::string percentEncode(const std::string& text)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would give a negative index into the hex table.
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string percentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the sign, so "%4" at the end is copied unchanged, as is
        // "%zz". A '+' is not turned into a space.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = playerHexValue(text[i + 1]), lo = playerHexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                // Together with the loop's own step this skips the whole group. The decoded
                // character is not looked at again, so "%252F" yields "%2F" and not "/".
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Returns the value of the first parameter with this name, still percent-encoded. A missing
// parameter and an empty one both give an empty string, so callers cannot tell them apart.
std::string queryParam(const std::string& url, const std::string& key)
{
    const size_t q = url.find('?');
    if (q == std::string::npos)
        return {};
    const std::string prefix = key + "=";
    size_t start = q + 1;
    for (;;) {
        const size_t end = url.find('&', start);
        const std::string part = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // The name must stand at the start of the part: in "?playlist=a&list=b" the key "list"
        // skips the first part and returns "b".
        if (part.rfind(prefix, 0) == 0)
            return part.substr(prefix.size());
        if (end == std::string::npos)
            return {};
        start = end + 1;
    }
}

// Turns an embed address into the address of the site's ordinary page; an empty result means there
// is nothing to rewrite, and playerPageUrl() then keeps the original.
std::string rewriteEmbedUrl(const std::string& url)
{
    const PlayerSiteNames sites = siteNames();
    if (playerHas(url, sites.facebook, "/plugins/video.php")) {
        // The video's own address travels encoded in href. Only one that begins with "http" is
        // taken, so other schemes never become the page to open.
        const std::string h = percentDecode(queryParam(url, "href"));
        return h.size() >= 4 && h.rfind("http", 0) == 0 ? h : std::string();
    }
    if (!playerHas(url, sites.youtube, "/") && !playerHas(url, sites.youtubeNoCookie, "/"))
        return {};
    const size_t at = url.find("/embed/");
    if (at == std::string::npos)
        return {};
    // 7 is the length of "/embed/". The id runs to the next ?, & or #, or to the end:
    // "/embed/abc?rel=0" gives "abc" and so "/watch?v=abc".
    const size_t from = at + 7;
    const size_t to = url.find_first_of("?&#", from);
    const std::string id = url.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (id.empty())
        return {};
    // Here the path names no single video and the playlist is in the list parameter. It is passed
    // on still encoded, since it goes straight back into a query.
    if (id == "videoseries") {
        const std::string list = queryParam(url, "list");
        return list.empty() ? std::string() : sites.scheme + "://www." + sites.youtube + "/playlist?list=" + list;
    }
    return sites.scheme + "://www." + sites.youtube + "/watch?v=" + id;
}

std::string playerPageUrl(const std::string& url, bool raw)
{
    // Raw mode never uses the player page: an embed address becomes the site's ordinary page, and
    // any other address is returned unchanged.
    if (raw) {
        const std::string r = rewriteEmbedUrl(url);
        return r.empty() ? url : r;
    }
    // Only the embed forms are wrapped; an ordinary page of the same site is opened as it is. The
    // address is encoded so that its own ? and & stay inside src instead of starting new
    // parameters.
    const PlayerSiteNames sites = siteNames();
    if (playerHas(url, sites.youtube, "/embed/") || playerHas(url, sites.youtubeNoCookie, "/embed/") ||
        playerHas(url, sites.facebook, "/plugins/video.php"))
        return std::string("https://") + kPlayerHost + "/play.html?src=" + percentEncode(url);
    return url;
}

bool isPlayerPageUrl(const std::string& url)
{
    // The closing slash is part of the test; without it, a longer host name that merely begins
    // with kPlayerHost would pass as the player page.
    const std::string prefix = std::string("https://") + kPlayerHost + "/";
    return url.rfind(prefix, 0) == 0;
}

namespace {

// The next comma-separated number of a state line, read in the "C" locale whatever the
// process's (a decimal-comma locale would stop "%lf" at the full stop of "12.5").
bool stateLineNumber(std::string_view& rest, double& out)
{
    // Without a comma npos is used as the length, so the last field takes all the remaining text.
    const size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    size_t consumed = 0;
    out = readDouble(field, consumed);
    // The whole field must be a finite number: an empty field consumes nothing and "12x" leaves a
    // rest, and both are refused. On failure the remaining text is not moved on.
    if (consumed == 0 || consumed != field.size() || !std::isfinite(out))
        return false;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return true;
}

} // namespace

// Reads time, duration, paused, live and volume, in the order the page writes them:
// "tkestate:12.50,300.00,0,0,0.800" is 12.5 s into a 300 s clip, playing, not live, at volume 0.8.
// Ranges are not checked here.
bool readStateLine(const std::string& line, PagePlayerState& state)
{
    if (line.size() <= 8 || line.rfind("tkestate:", 0) != 0)
        return false;
    // 9 is the length of "tkestate:", which the test above has already found at the start.
    std::string_view rest = std::string_view(line).substr(9);
    double fields[5] = {};
    for (double& field : fields)
        if (!stateLineNumber(rest, field))
            return false;
    if (!rest.empty())
        return false; // more fields than the page writes
    // Nothing is written until all five fields have been read, so a bad line leaves the caller's
    // last state whole.
    state.known = true;
    state.timeSec = fields[0];
    state.durationSec = fields[1];
    state.paused = saturatingInt(fields[2]) != 0;
    state.live = saturatingInt(fields[3]) != 0;
    state.volume = fields[4];
    return true;
}

// The script tests for the function before calling it and swallows errors, so it does nothing on a
// page that does not define it, such as a site's own page in raw mode.
std::string playScript(bool play)
{
    return play ? "try{window.tkePlay&&tkePlay()}catch(e){}" : "try{window.tkePause&&tkePause()}catch(e){}";
}

// A negative time becomes 0, and so does NaN or infinity, which std::clamp alone would not handle:
// it passes NaN through. The page moves its own clock to the new time at once, without waiting for
// the player's answer.
std::string seekScript(double seconds)
{
    // Far beyond any clip, so the script stays short for any number it is given.
    const double at = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e9) : 0.0;
    return "try{window.tkeSeek&&tkeSeek(" + writeFixed(at, 3) + ")}catch(e){}";
}

std::string volumeScript(double volume)
{
    // Limited to 0..1; a value that is not finite means full volume. The page multiplies by 100
    // for the player, so 0.5 is sent as 50, and divides by 100 when it reports back.
    const double level = std::isfinite(volume) ? std::clamp(volume, 0.0, 1.0) : 1.0;
    return "try{window.tkeVol&&tkeVol(" + writeFixed(level, 3) + ")}catch(e){}";
}

} // namespace tarnwicklive::playerpage

namespace tarnwicklive::playerpage {

namespace {

// The player page. @YT@, @YTNC@ and @FB@ are the site names; @ORIGINS@ the exact
// origins whose messages are read and to which commands are posted.
const char* const kPlayerPageTemplate = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Player</title>
<style>html,body{margin:0;padding:0;background:#000;overflow:hidden;width:100%;height:100%}
iframe{position:absolute;left:0;top:0;width:100%;height:100%;border:0}
#shield{position:absolute;left:0;top:0;width:100%;height:100%;background:transparent}</style>
</head><body><script>
(function () {
  var YT = '@YT@', YTNC = '@YTNC@', ORIGINS = @ORIGINS@;
  var src = '';
  try { src = decodeURIComponent(new URLSearchParams(location.search).get('src') || ''); } catch (e) { src = ''; }
  if (!src) return;
  var isYT = (YT && src.indexOf(YT + '/embed/') >= 0) || (YTNC && src.indexOf(YTNC + '/embed/') >= 0);
  var frameSrc = src, srcUrl = null;
  try { srcUrl = new URL(src); } catch (e) { srcUrl = null; }
  if (isYT) {
    if (srcUrl) {
      var params = {enablejsapi: '1', controls: '0', modestbranding: '1', rel: '0', iv_load_policy: '3',
                    disablekb: '1', fs: '0', playsinline: '1'};
      var u = new URL(src);
      for (var k in params) u.searchParams.set(k, params[k]);
      frameSrc = u.toString();
    } else if (src.indexOf('enablejsapi=') < 0) {
      frameSrc = src + (src.indexOf('?') >= 0 ? '&' : '?') + 'enablejsapi=1';
    }
  }
  var frame = document.createElement('iframe');
  frame.setAttribute('allow', 'autoplay; encrypted-media; picture-in-picture');
  frame.src = frameSrc;
  document.body.appendChild(frame);
  var frameOrigin = '';
  try { frameOrigin = new URL(frameSrc).origin; } catch (e) { frameOrigin = ''; }
  if (isYT) { var shield = document.createElement('div'); shield.id = 'shield'; document.body.appendChild(shield); }
  function post(obj) {
    if (!frameOrigin || ORIGINS.indexOf(frameOrigin) < 0) return;
    try { frame.contentWindow.postMessage(JSON.stringify(obj), frameOrigin); } catch (e) {}
  }
  function command(name, args) { post({event: 'command', func: name, args: args || []}); }
  var st = null;
  function now() { return Date.now() / 1000; }
  function ensure() {
    if (!st) st = {time: 0, at: now(), duration: 0, live: false, paused: true, volume: 1, muted: false};
    return st;
  }
  function current() {
    if (!st) return 0;
    var t = st.time + (st.paused ? 0 : now() - st.at);
    return st.duration > 0 ? Math.min(t, st.duration) : t;
  }
  function setPlaying(playing) {
    var s = ensure();
    if (!playing && !s.paused) { s.time = current(); s.at = now(); s.paused = true; }
    else if (playing && s.paused) { s.at = now(); s.paused = false; }
  }
  function setState(n) { setPlaying(n === 1 || n === 3); }
  function report(info) {
    if (!info || typeof info !== 'object') return;
    var s = ensure();
    if (typeof info.currentTime === 'number' && typeof info.playerState !== 'number' && s.paused &&
        info.currentTime > current() + 0.05) setPlaying(true);
    if (typeof info.currentTime === 'number') { s.time = info.currentTime; s.at = now(); }
    if (typeof info.duration === 'number') s.duration = info.duration;
    if (typeof info.volume === 'number') s.volume = info.volume / 100;
    if (typeof info.muted === 'boolean') s.muted = info.muted;
    if (typeof info.playerState === 'number') setState(info.playerState);
    if (info.videoData && typeof info.videoData.isLive === 'boolean') s.live = info.videoData.isLive;
  }
  window.tkePause = function () { command('pauseVideo'); };
  window.tkePlay = function () { command('playVideo'); };
  window.tkeSeek = function (t) { command('seekTo', [t, true]); if (st) { st.time = t; st.at = now(); } };
  window.tkeVol = function (v) { command('setVolume', [Math.round(v * 100)]); if (st) st.volume = v; };
  try { document.title = (srcUrl ? srcUrl.hostname : '').replace(/^www\./, ''); } catch (e) {}
  var heard = false, fellBack = false, listening = setInterval(function () {
    post({event: 'listening', id: 1, channel: 'widget'});
  }, 1000);
  function fallback() {
    if (fellBack) return;
    fellBack = true;
    clearInterval(listening);
    if (!srcUrl || srcUrl.pathname.indexOf('/embed/') !== 0) return;
    var id = srcUrl.pathname.substring(7), list = srcUrl.searchParams.get('list');
    var base = '@SCHEME@://www.' + YT;
    if (id === 'videoseries') { if (list) location.replace(base + '/playlist?list=' + list); }
    else if (id) {
      var start = srcUrl.searchParams.get('start');
      location.replace(base + '/watch?v=' + id + (start ? '&t=' + start : ''));
    }
  }
  setTimeout(function () { if (!heard) fallback(); }, 10000);
  window.addEventListener('message', function (e) {
    if (e.source !== frame.contentWindow || ORIGINS.indexOf(e.origin) < 0) return;
    var m = null;
    try { m = typeof e.data === 'string' ? JSON.parse(e.data) : null; } catch (x) { m = null; }
    if (!m || typeof m !== 'object') return;
    heard = true;
    var code = m.event === 'onError' ? m.info : (m.info && m.info.errorCode);
    if (code === 101 || code === 150) { fallback(); return; }
    if (m.event === 'onStateChange' && typeof m.info === 'number') setState(m.info);
    else report(m.info);
    if (m.info && m.info.videoData && m.info.videoData.title) {
      document.title = m.info.videoData.title;
      clearInterval(listening);
    }
  });
  setInterval(function () {
    if (!st || !window.cefQuery) return;
    var line = 'tkestate:' + current().toFixed(2) + ',' + (st.duration > 0 ? st.duration : 0).toFixed(2) + ',' +
               (st.paused ? 1 : 0) + ',' + (st.live ? 1 : 0) + ',' + st.volume.toFixed(3);
    cefQuery({request: line, onSuccess: function () {}, onFailure: function () {}});
  }, 250);
})();
</script></body></html>
)HTML";

// Replaces every occurrence in place. The search goes on behind the inserted text, so a
// replacement that contains the placeholder cannot cause an endless loop. The text searched for
// must not be empty.
void playerReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Site names go into script string literals: only characters of host names and ports.
std::string playerScriptSafe(const std::string& name)
{
    // Other characters are dropped, not escaped, so a quote, backslash or slash cannot end or
    // alter the literal. The cast is needed because isalnum is undefined for negative char values.
    std::string out;
    for (const char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':')
            out += c;
    return out;
}

} // namespace

// Fills the site names into the template. In the finished page the script estimates the position
// between the player's messages and sends a state line every 250 ms once it has a state. If no
// accepted message arrives within 10 seconds, or the player reports error 101 or 150, an address
// whose path starts with /embed/ is replaced by the site's own watch or playlist page.
std::string playerPageHtml()
{
    const PlayerSiteNames sites = siteNames();
    const std::string scheme = playerScriptSafe(sites.scheme);
    const std::string yt = playerScriptSafe(sites.youtube), ytnc = playerScriptSafe(sites.youtubeNoCookie),
                      fb = playerScriptSafe(sites.facebook);
    std::string origins = "[";
    for (const auto& host : {yt, ytnc, fb}) {
        if (host.empty())
            continue;
        // A size of 1 means only the opening bracket has been written, so the first entry gets no
        // comma.
        if (origins.size() > 1)
            origins += ",";
        origins += "'" + scheme + "://www." + host + "','" + scheme + "://" + host + "'";
    }
    origins += "]";
    std::string html = kPlayerPageTemplate;
    // The order of these calls is free: filtered names cannot contain '@', so an inserted value
    // never forms another placeholder, and "@YT@" does not match inside "@YTNC@".
    playerReplaceAll(html, "@ORIGINS@", origins);
    playerReplaceAll(html, "@YTNC@", ytnc);
    playerReplaceAll(html, "@YT@", yt);
    playerReplaceAll(html, "@SCHEME@", scheme);
    return html;
}

} // namespace tarnwicklive::playerpage
