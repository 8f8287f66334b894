/*
 * Models what one window shows: its stored form, clip list, chroma key settings and repeat flags,
 * plus checks for network stream addresses. Reading builds the source through its constructor and
 * then overwrites the fields from the map; writing leaves out many values that equal the reader's
 * defaults, so the two must change together. The clip edits finish by copying the first clip into
 * path. Chroma settings have no fields of their own: they live as JSON under "chroma" in studio,
 * where the getters read them and setChromaFull rewrites them.
 */
#include "app/models/live/live_source.h"

#include "app/utils/tolerant_clamp.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

using namespace jsonread;

namespace {

// The position in this list is the enum value, and both lookups cast between the two, so the order
// must match LiveSourceType. The names are also the stored form; a renamed one would make saved
// sources read as camera.
constexpr std::array<const char*, 10> kLiveSourceTypeNames = {
    "camera", "video", "image", "guest", "browser", "network", "decklink", "screen", "ipcam", "studio"};

constexpr std::int64_t kChromaDefaultColor = 0xFF00FF00;
constexpr double kChromaDefaultStrength = 0.3;
constexpr double kChromaDefaultSoftness = 0.1;
constexpr double kChromaDefaultSpill = 0.5;
constexpr double kChromaDefaultClipBlack = 0.0;
constexpr double kChromaDefaultClipWhite = 1.0;

// A corner pin: only a list of exactly eight numbers (null counting as 0); anything
// else is no pin rather than a failed read.
std::optional<std::vector<double>> liveSourcePinFrom(const Json* v)
{
    if (!v || !v->is_array() || v->size() != 8)
        return std::nullopt;
    std::vector<double> pin;
    pin.reserve(8);
    for (const Json& e : *v) {
        if (e.is_null())
            pin.push_back(0);
        else if (e.is_number())
            pin.push_back(e.get<double>());
        else
            return std::nullopt;
    }
    return pin;
}

bool liveSourcePinSet(const std::optional<std::vector<double>>& pin)
{
    // A pin of eight zeros counts as no pin, so it is not written and is gone after the next read.
    return pin && pin->size() == 8 && std::any_of(pin->begin(), pin->end(), [](double d) { return d != 0; });
}

Json liveSourcePinJson(const std::vector<double>& pin)
{
    Json list = Json::array();
    for (double d : pin)
        list.push_back(d);
    return list;
}

bool liveSourceExactlyTrue(const Json& map, std::string_view key)
{
    // Only a JSON boolean counts; a number 1 or the string "true" reads as false.
    const Json* v = find(map, key);
    return v && v->is_boolean() && v->get<bool>();
}

double liveSourceChromaReal(const Json* v, double def)
{
    return v && v->is_number() ? v->get<double>() : def;
}

} // namespace

const char* liveSourceTypeName(LiveSourceType type)
{
    return kLiveSourceTypeNames[static_cast<std::size_t>(type)];
}

LiveSourceType liveSourceTypeByName(const Json& value)
{
    if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        for (std::size_t i = 0; i < kLiveSourceTypeNames.size(); ++i)
            if (name == kLiveSourceTypeNames[i])
                return static_cast<LiveSourceType>(i);
    }
    // A missing, unknown or non-string type ends up here instead of failing the read.
    return LiveSourceType::camera;
}

// ---- LiveReflection ----------------------------------------------------------------

LiveReflection LiveReflection::fromJson(const Json& map)
{
    requireMap(map, "refl");
    LiveReflection r;
    r.target = int32(map, "target", -1);
    r.dx = real(map, "dx", 0);
    r.dy = real(map, "dy", 0);
    r.fade = real(map, "fade", 0.6);
    r.strength = real(map, "strength", 0.45);
    r.blur = real(map, "blur", 0);
    r.zoom = real(map, "zoom", 1);
    r.panX = real(map, "panX", 0);
    r.panY = real(map, "panY", 0);
    r.pin = liveSourcePinFrom(find(map, "pin"));
    r.hidden = liveSourceExactlyTrue(map, "hidden");
    r.locked = liveSourceExactlyTrue(map, "locked");
    return r;
}

Json LiveReflection::toJson() const
{
    Json m = Json::object();
    m["target"] = target;
    m["dx"] = dx;
    m["dy"] = dy;
    m["fade"] = fade;
    m["strength"] = strength;
    m["blur"] = blur;
    m["zoom"] = zoom;
    m["panX"] = panX;
    m["panY"] = panY;
    // The pin and the two flags are written only when set, which matches what fromJson assumes for
    // missing keys.
    if (hasPin())
        m["pin"] = liveSourcePinJson(*pin);
    if (hidden)
        m["hidden"] = true;
    if (locked)
        m["locked"] = true;
    return m;
}

bool LiveReflection::hasPin() const
{
    return liveSourcePinSet(pin);
}

// ---- LiveSource --------------------------------------------------------------------

LiveSource::LiveSource(LiveSourceType type_, std::optional<QString> path_, QStringList clips_)
    : type(type_)
    , path(std::move(path_))
    , audioOn(type_ == LiveSourceType::video)
    , loop(type_ == LiveSourceType::video)
{
    // A given clip list wins and path stays as passed, so the two may differ until the first clip
    // edit. Without a list, a non-empty path becomes the only clip.
    if (!clips_.isEmpty())
        clips = std::move(clips_);
    else if (path && !path->isEmpty())
        clips = QStringList{*path};
}

LiveSource LiveSource::fromJson(const Json& map)
{
    requireMap(map, "source");
    const LiveSourceType type = liveSourceTypeByName(find(map, "type") ? *find(map, "type") : Json());
    auto path = optString(map, "path");

    QStringList clips;
    if (const Json* list = optList(map, "clips")) {
        for (const Json& e : *list) {
            // Entries with an empty text form are dropped, so the list holds no blank clips.
            QString clip = textForm(&e);
            if (!clip.isEmpty())
                clips.push_back(std::move(clip));
        }
    }

    // The constructor derives the clips from the path when the list is empty. The audioOn and loop
    // values it picks by type are replaced further down.
    LiveSource s(type, path, clips);
    if (auto v = optString(map, "variable")) {
        // A variable made only of spaces is treated as not set.
        const QString t = v->trimmed();
        if (!t.isEmpty())
            s.variable = t;
    }
    s.autoNextScene = flag(map, "autoNextScene", false);
    s.endSceneId = optString(map, "endSceneId");
    // For a guest the stored flag is ignored and the shared constant decides; toNativePayload's
    // window maps do the same.
    s.audioOn = type == LiveSourceType::guest ? kGuestOnAir : flag(map, "audioOn", true);

    // These four maps are kept as they are, unknown keys included, but a value that is not an
    // object is ignored.
    if (const Json* v = find(map, "studio"); v && v->is_object())
        s.studio = *v;
    if (const Json* v = find(map, "deckLink"); v && v->is_object())
        s.deckLink = *v;
    if (const Json* v = find(map, "screen"); v && v->is_object())
        s.screen = *v;
    if (const Json* v = find(map, "vstudio"); v && v->is_object())
        s.vstudio = *v;

    s.scale = real(map, "scale", 1);
    s.offX = real(map, "offX", 0);
    s.offY = real(map, "offY", 0);
    s.alpha = real(map, "alpha", 1);
    s.cropL = real(map, "cropL", 0);
    s.cropT = real(map, "cropT", 0);
    s.cropR = real(map, "cropR", 0);
    s.cropB = real(map, "cropB", 0);
    s.rotationDeg = real(map, "rotationDeg", 0);
    s.stretchX = real(map, "stretchX", 1);
    s.stretchY = real(map, "stretchY", 1);
    s.boxRotDeg = real(map, "boxRot", 0);
    s.bgScale = real(map, "bgScale", 1);
    s.bgOffX = real(map, "bgOffX", 0);
    s.bgOffY = real(map, "bgOffY", 0);

    s.srcFit = int32(map, "srcFit", 0);
    s.bgFit = int32(map, "bgFit", 0);
    s.browserW = int32(map, "browserW", 1280);
    s.browserH = int32(map, "browserH", 720);
    s.camDeviceId = optInt32(map, "camDeviceId");

    // Gain may boost up to double: a stored 3.5 becomes 2 and a negative value becomes 0.
    s.gain = tolerantClamp(real(map, "gain", 1), 0.0, 2.0);

    s.fitBlur = liveSourceExactlyTrue(map, "fitBlur");
    s.aboveFrame = liveSourceExactlyTrue(map, "aboveFrame");
    s.resume = liveSourceExactlyTrue(map, "resume");
    s.single = liveSourceExactlyTrue(map, "single");

    // A reflection that is not an object is skipped, while an object is parsed with "refl" given
    // as the context.
    if (const Json* v = find(map, "refl"); v && v->is_object())
        s.refl = within("refl", [&] { return LiveReflection::fromJson(*v); });
    s.pin = liveSourcePinFrom(find(map, "pin"));

    s.loop = flag(map, "loop", true);
    s.monitorOn = flag(map, "monitorOn", true);
    s.camFlipV = flag(map, "camFlipV", false);
    s.camFlipH = flag(map, "camFlipH", false);
    s.browserFit = flag(map, "browserFit", false);
    s.browserRaw = flag(map, "browserRaw", false);

    if (const Json* v = find(map, "presetVideo"); v && v->is_string()) {
        const auto& name = v->get_ref<const std::string&>();
        // Other names are dropped, leaving the source without a preset video.
        if (name == "video1" || name == "video2" || name == "video3")
            s.presetVideo = qs(name);
    }

    s.browserUrl = optString(map, "browserUrl");
    s.netName = optString(map, "netName");
    s.bgPath = optString(map, "bgPath");
    return s;
}

Json LiveSource::toJson() const
{
    Json m = Json::object();
    m["type"] = liveSourceTypeName(type);
    if (path)
        m["path"] = ss(*path);
    if (variable)
        m["variable"] = ss(*variable);
    // One clip is read back from the path; a one-clip list without that path is kept as a list.
    if (clips.size() >= 2 || (clips.size() == 1 && clips.front() != path.value_or(QString()))) {
        Json list = Json::array();
        for (const QString& c : clips)
            list.push_back(ss(c));
        m["clips"] = std::move(list);
    }
    if (autoNextScene)
        m["autoNextScene"] = true;
    if (endSceneId)
        m["endSceneId"] = ss(*endSceneId);
    // The audio and flip flags are written in every case, even at their defaults.
    m["audioOn"] = audioOn;
    m["camFlipV"] = camFlipV;
    m["camFlipH"] = camFlipH;
    if (camDeviceId)
        m["camDeviceId"] = *camDeviceId;
    if (browserUrl)
        m["browserUrl"] = ss(*browserUrl);
    if (netName)
        m["netName"] = ss(*netName);
    // 1280 and 720 are also the defaults in fromJson. Changing them in one place only would alter
    // the size of saved sources that left them out.
    if (browserW != 1280)
        m["browserW"] = browserW;
    if (browserH != 720)
        m["browserH"] = browserH;
    if (browserFit)
        m["browserFit"] = true;
    if (browserRaw)
        m["browserRaw"] = true;
    if (!deckLink.empty())
        m["deckLink"] = deckLink;
    if (!screen.empty())
        m["screen"] = screen;
    if (!vstudio.empty())
        m["vstudio"] = vstudio;
    if (studio)
        m["studio"] = *studio;
    const auto realUnless = [&m](const char* key, double value, double def) {
        // Exact comparison is enough, because a value nobody changed is the very default; anything
        // even slightly different is written.
        if (value != def)
            m[key] = value;
    };
    realUnless("scale", scale, 1);
    realUnless("offX", offX, 0);
    realUnless("offY", offY, 0);
    realUnless("alpha", alpha, 1);
    realUnless("cropL", cropL, 0);
    realUnless("cropT", cropT, 0);
    realUnless("cropR", cropR, 0);
    realUnless("cropB", cropB, 0);
    realUnless("rotationDeg", rotationDeg, 0);
    if (srcFit != 0)
        m["srcFit"] = srcFit;
    realUnless("stretchX", stretchX, 1);
    realUnless("stretchY", stretchY, 1);
    if (fitBlur)
        m["fitBlur"] = true;
    realUnless("boxRot", boxRotDeg, 0);
    if (hasPin())
        m["pin"] = liveSourcePinJson(*pin);
    if (aboveFrame)
        m["aboveFrame"] = true;
    if (refl)
        m["refl"] = refl->toJson();
    // The reader takes a missing loop as true, but the constructor starts every type except video
    // with false, so false has to be written.
    if (!loop)
        m["loop"] = false;
    if (resume)
        m["resume"] = true;
    if (single)
        m["single"] = true;
    if (presetVideo)
        m["presetVideo"] = ss(*presetVideo);
    if (!monitorOn)
        m["monitorOn"] = false;
    realUnless("gain", gain, 1);
    if (bgPath)
        m["bgPath"] = ss(*bgPath);
    realUnless("bgScale", bgScale, 1);
    realUnless("bgOffX", bgOffX, 0);
    realUnless("bgOffY", bgOffY, 0);
    if (bgFit != 0)
        m["bgFit"] = bgFit;
    return m;
}

bool LiveSource::hasPin() const
{
    return liveSourcePinSet(pin);
}

const Json* LiveSource::chromaValue(const char* key) const
{
    // Returns null when any level is missing or is not an object. The result points into studio,
    // so it must not be kept across a change such as setChromaFull.
    if (!studio || !studio->is_object())
        return nullptr;
    const Json* chroma = find(*studio, "chroma");
    if (!chroma || !chroma->is_object())
        return nullptr;
    return find(*chroma, key);
}

bool LiveSource::chromaOn() const
{
    const Json* v = chromaValue("enabled");
    return v && v->is_boolean() && v->get<bool>();
}

std::int64_t LiveSource::chromaColor() const
{
    const Json* v = chromaValue("color");
    if (!v || !v->is_number())
        return kChromaDefaultColor;
    // A number that cannot be converted gives the default colour, so callers of this getter need
    // not handle a read error.
    try {
        return numberToInt64(*v, "color");
    } catch (const JsonReadError&) {
        return kChromaDefaultColor;
    }
}

double LiveSource::chromaStrength() const
{
    // What the interface calls strength is stored under the key "similarity".
    return liveSourceChromaReal(chromaValue("similarity"), kChromaDefaultStrength);
}

double LiveSource::chromaSoftness() const
{
    return liveSourceChromaReal(chromaValue("softness"), kChromaDefaultSoftness);
}

double LiveSource::chromaSpill() const
{
    return liveSourceChromaReal(chromaValue("spill"), kChromaDefaultSpill);
}

double LiveSource::chromaClipBlack() const
{
    return liveSourceChromaReal(chromaValue("clipBlack"), kChromaDefaultClipBlack);
}

double LiveSource::chromaClipWhite() const
{
    return liveSourceChromaReal(chromaValue("clipWhite"), kChromaDefaultClipWhite);
}

bool LiveSource::chromaAllowed() const
{
    // Keying is refused only for a video with two or more clips. The stored settings stay, so they
    // apply again once the list is back to one clip.
    return !(type == LiveSourceType::video && clips.size() >= 2);
}

void LiveSource::setChromaFull(std::optional<bool> enabled, std::optional<std::int64_t> color,
                               std::optional<double> strength, std::optional<double> softness,
                               std::optional<double> spill, std::optional<double> clipBlack,
                               std::optional<double> clipWhite)
{
    // Works on a copy of the current map, so other keys in studio and in "chroma" survive. An
    // argument that is not given leaves the stored value as it is.
    Json next = studio && studio->is_object() ? *studio : Json::object();
    Json chroma = Json::object();
    if (auto it = next.find("chroma"); it != next.end() && it->is_object())
        chroma = *it;
    if (enabled)
        chroma["enabled"] = *enabled;
    if (color)
        chroma["color"] = *color;
    if (strength)
        chroma["similarity"] = *strength;
    if (softness)
        chroma["softness"] = *softness;
    if (spill)
        chroma["spill"] = *spill;
    if (clipBlack)
        chroma["clipBlack"] = *clipBlack;
    if (clipWhite)
        chroma["clipWhite"] = *clipWhite;
    // Runs after the arguments are applied and touches only missing keys, so the result has all
    // seven. Passing just enabled = true on a source without studio data stores colour 0xFF00FF00,
    // similarity 0.3 and the other defaults beside it.
    const auto fill = [&chroma](const char* key, const Json& def) {
        if (!chroma.contains(key))
            chroma[key] = def;
    };
    fill("enabled", false);
    fill("color", kChromaDefaultColor);
    fill("similarity", kChromaDefaultStrength);
    fill("softness", kChromaDefaultSoftness);
    fill("spill", kChromaDefaultSpill);
    fill("clipBlack", kChromaDefaultClipBlack);
    fill("clipWhite", kChromaDefaultClipWhite);
    next["chroma"] = std::move(chroma);
    studio = std::move(next);
}

void LiveSource::syncPathToClips()
{
    // No clips means no path at all, not an empty string, so toJson leaves the key out.
    if (clips.isEmpty())
        path.reset();
    else
        path = clips.front();
}

void LiveSource::addClips(const QStringList& paths)
{
    // The check runs against the growing list, so repeats within paths are caught as well: clips a
    // plus paths b, "", b, a give a, b.
    for (const QString& p : paths)
        if (!p.isEmpty() && !clips.contains(p))
            clips.push_back(p);
    syncPathToClips();
}

void LiveSource::removeClip(int index)
{
    // A bad index is ignored, and path then stays untouched too.
    if (index < 0 || index >= clips.size())
        return;
    clips.removeAt(index);
    syncPathToClips();
}

void LiveSource::moveClip(int from, int to)
{
    if (from < 0 || from >= clips.size())
        return;
    // The clip is taken out first, so the target counts positions in the shortened list. Moving 0
    // to 2 in a, b, c leaves b, c and inserts at 2, giving b, c, a. A target outside the list goes
    // to the nearest end.
    QString clip = clips.takeAt(from);
    const int at = tolerantClamp(to, 0, static_cast<int>(clips.size()));
    clips.insert(at, std::move(clip));
    syncPathToClips();
}

std::optional<QString> LiveSource::currentClip() const
{
    // The path is the fallback for a source whose list is empty.
    if (!clips.isEmpty())
        return clips.front();
    return path;
}

void LiveSource::setRepeat(bool on)
{
    // Repeating and moving on to the next scene exclude each other: switching one on clears the
    // other here and in setAutoNextScene. Switching one off leaves the other alone, so both can be
    // off.
    loop = on;
    if (on)
        autoNextScene = false;
}

void LiveSource::setAutoNextScene(bool on)
{
    autoNextScene = on;
    if (on)
        loop = false;
}

bool LiveSource::isWindowCapture() const
{
    if (type != LiveSourceType::screen)
        return false;
    const Json* mode = find(screen, "scMode");
    if (!mode || !mode->is_number())
        return false;
    // The range accepts what would truncate to 1, so 1 and 1.9 count as window capture while 0.5
    // and 2 do not.
    const double d = mode->get<double>();
    return d >= 1 && d < 2;
}

// ---- network stream addresses -------------------------------------------------------

namespace {
// Entries must be lower case, because the scheme is lowered before it is compared. The hint text
// is built from the same list.
constexpr std::array<const char*, 8> kNetworkSourceSchemes = {"rtsp", "rtsps", "rtmp", "rtmps",
                                                              "http", "https", "udp",  "rtp"};
}

namespace {

// The authority runs from after "//" to the first "/", "?" or "#".
std::pair<int, int> networkAuthoritySpan(const QString& text)
{
    const int slashes = text.indexOf(QStringLiteral("://"));
    if (slashes < 0)
        return {-1, -1};
    const int from = slashes + 3;
    int to = int(text.size());
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const int at = text.indexOf(end, from);
        if (at >= 0)
            to = std::min(to, at);
    }
    return {from, to};
}

} // namespace

std::optional<QString> normalizeNetworkSourceUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Stream servers split the user part at the last "@", so a password may hold a raw
    // "@", which QUrl refuses; the check parses the address with the user part encoded.
    QString parsed = trimmed;
    const auto [from, to] = networkAuthoritySpan(trimmed);
    if (from >= 0) {
        // Searching backwards from the end of the authority finds the last "@" there and ignores
        // one in the path or query. A hit before the span means there is no user part.
        const int at = trimmed.lastIndexOf(QLatin1Char('@'), to - 1);
        if (at >= from) {
            const QString user = trimmed.mid(from, at - from);
            const int colon = user.indexOf(QLatin1Char(':'));
            const QString name = colon < 0 ? user : user.left(colon);
            QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(name));
            if (colon >= 0)
                encoded += QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(user.mid(colon + 1)));
            // Only this copy is encoded. On success the caller gets the trimmed text as typed,
            // with its raw password.
            parsed = trimmed.left(from) + encoded + trimmed.mid(at);
        }
    }
    const QUrl url(parsed, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    const bool known = std::any_of(kNetworkSourceSchemes.begin(), kNetworkSourceSchemes.end(),
                                   [&scheme](const char* s) { return scheme == QLatin1String(s); });
    if (!known)
        return std::nullopt;
    // Most schemes need a host, but udp and rtp are accepted without one as long as QUrl finds the
    // address valid.
    if (!url.host().isEmpty())
        return trimmed;
    if (scheme.startsWith(QLatin1String("udp")) || scheme == QLatin1String("rtp"))
        return trimmed;
    return std::nullopt;
}

QString maskedNetworkAddress(const QString& text)
{
    const auto [from, to] = networkAuthoritySpan(text);
    if (from < 0)
        return text;
    // Uses the same last "@" as normalizeNetworkSourceUrl, so a password with a raw "@" is covered
    // up to its end.
    const int at = text.lastIndexOf(QLatin1Char('@'), to - 1);
    if (at < from)
        return text;
    // A colon after the "@" introduces the port, so a user part without a password leaves the text
    // unchanged.
    const int colon = text.indexOf(QLatin1Char(':'), from);
    if (colon < 0 || colon >= at)
        return text;
    return text.left(colon + 1) + QString(3, QChar(0x2022)) + text.mid(at);
}

QString networkSourceSchemesHint()
{
    QStringList parts;
    for (const char* s : kNetworkSourceSchemes)
        parts.push_back(QString::fromLatin1(s) + QStringLiteral("://"));
    return parts.join(QStringLiteral(", "));
}
