/*
 * Turns the argument maps of the live channels into typed records, and page texts into lines. Each
 * style or config parser builds a default record and passes its fields to small typed readers,
 * which write a field only when the key holds a usable value. A missing or mistyped key therefore
 * costs just that one setting. Range checks are separate from parsing: previewConfigRefusal judges
 * a finished preview record, while the bounded readers limit single numbers.
 */
#include "live/plugin/live_channel_args.h"

#include <cmath>
#include <limits>

#include "plugins/common/channel_args.h"
#include "plugins/common/channel_guard.h"
#include "live/common/live_numbers.h"

namespace tarnwicklive {

using tarnwick::findMapValue;
using tarnwick::mapTryGetBool;
using tarnwick::mapTryGetDouble;
using tarnwick::mapTryGetInt;
using tarnwick::mapTryGetString;

namespace {

// The try-getters also set a value of another kind to zero; the styles keep their default then.
template <typename T>
bool liveArgOfKind(const engine::EncodableMap& map, const char* key, T& out)
{
    // The kind must match exactly, with no conversion: an int 1 sent for a bool leaves out as it
    // was.
    const engine::EncodableValue* v = findMapValue(map, key);
    if (!v || !v->is<T>())
        return false;
    out = v->get<T>();
    return true;
}

// For the numbers, which arrive as whichever kind the sender's encoder picked.
template <typename T, bool (*Convert)(const engine::EncodableValue&, T&)>
bool liveArgConverted(const engine::EncodableMap& map, const char* key, T& out)
{
    const engine::EncodableValue* v = findMapValue(map, key);
    // Convert writes to a local value, so a conversion that fails half way cannot disturb the
    // default held in out.
    T value{};
    if (!v || !Convert(*v, value))
        return false;
    out = value;
    return true;
}

// A field narrower than what the sender encodes: a float from a double, an ARGB word from an int.
template <typename Wide, bool (*Read)(const engine::EncodableMap&, const char*, Wide&), typename Narrow>
bool liveArgNarrowed(const engine::EncodableMap& map, const char* key, Narrow& out)
{
    // The wide value is also local; out is assigned only after Read has succeeded.
    Wide wide{};
    if (!Read(map, key, wide))
        return false;
    out = Narrow(wide);
    return true;
}

bool liveArgBool(const engine::EncodableMap& map, const char* key, bool& out)
{
    return liveArgOfKind(map, key, out);
}

// Used for double fields directly and as the reading step of liveArgFloat, so both accept the same
// kinds.
bool liveArgNumber(const engine::EncodableMap& map, const char* key, double& out)
{
    return liveArgConverted<double, tarnwick::encodableToDouble>(map, key, out);
}

bool liveArgFloat(const engine::EncodableMap& map, const char* key, float& out)
{
    return liveArgNarrowed<double, liveArgNumber>(map, key, out);
}

bool liveArgInt(const engine::EncodableMap& map, const char* key, int32_t& out)
{
    return liveArgConverted<int32_t, tarnwick::encodableToInt>(map, key, out);
}

// Goes through a signed int because an opaque colour has its top bit set: 0xFFFF0000 arrives as
// -65536, and the cast to uint32_t restores the same 32 bits.
bool liveArgColor(const engine::EncodableMap& map, const char* key, uint32_t& out)
{
    return liveArgNarrowed<int32_t, liveArgInt>(map, key, out);
}

bool liveArgText(const engine::EncodableMap& map, const char* key, std::string& out)
{
    return liveArgOfKind(map, key, out);
}

// The key colour travels as one ARGB word (green when absent); the key wants its channels
// apart, and its alpha is not used.
void liveArgKeyColor(const engine::EncodableMap& map, const char* key, LiveChromaKey& chroma)
{
    // The result is ignored on purpose, since green stays in argb on failure. All three channels
    // are then written, so the record's own key colour never survives this call.
    uint32_t argb = 0xFF00FF00u;
    liveArgColor(map, key, argb);
    // Each byte is scaled to 0..1: 0xFF336699 gives 51/255 = 0.2 red, 0.4 green and 0.6 blue.
    chroma.red = float((argb >> 16) & 0xFF) / 255.0f;
    chroma.green = float((argb >> 8) & 0xFF) / 255.0f;
    chroma.blue = float(argb & 0xFF) / 255.0f;
}

} // namespace

// The position needs a text of its own because the record holds a bool. Once the key is present as
// text, any word but "end" sets pictureAtEnd to false; without it the default stays.
LiveScrollStyle parseScrollStyle(const engine::EncodableMap& map)
{
    LiveScrollStyle s;
    liveArgText(map, "fontPath", s.fontSpec);
    liveArgBool(map, "fakeBold", s.fakeBold);
    liveArgBool(map, "italic", s.italic);
    liveArgFloat(map, "fontSize", s.fontSize);
    liveArgColor(map, "color", s.color);
    liveArgFloat(map, "stripHeight", s.stripHeight);
    liveArgText(map, "imagePath", s.picturePath);
    std::string position;
    if (liveArgText(map, "imagePosition", position))
        s.pictureAtEnd = position == "end";
    return s;
}

// Formats and type are copied as sent, without checking that they are known.
LiveStampStyle parseStampStyle(const engine::EncodableMap& map)
{
    LiveStampStyle s;
    liveArgText(map, "fontPath", s.fontSpec);
    liveArgBool(map, "fakeBold", s.fakeBold);
    liveArgFloat(map, "fontSize", s.fontSize);
    liveArgColor(map, "textColor", s.color);
    liveArgColor(map, "rectColor", s.plateColor);
    liveArgText(map, "type", s.type);
    liveArgText(map, "dateFormat", s.dateFormat);
    liveArgText(map, "timeFormat", s.timeFormat);
    liveArgText(map, "customText", s.customText);
    liveArgFloat(map, "alternateSec", s.alternateSec);
    // Read by hand because the 32-bit reader is too narrow: an int32_t covers under 25 days of
    // milliseconds. The sender's encoder may pick either int width or a double, so all three are
    // tried. A double must be finite and below 9.2e18 in size, just under the int64_t limit of
    // about 9.223e18, as casting a value outside that range is undefined. The fraction is cut off.
    if (const engine::EncodableValue* v = findMapValue(map, "baseEpochMs")) {
        if (const auto* i64 = v->getIf<int64_t>())
            s.baseTimeMs = *i64;
        else if (const auto* i32 = v->getIf<int32_t>())
            s.baseTimeMs = *i32;
        else if (const auto* d = v->getIf<double>(); d && std::isfinite(*d) && std::fabs(*d) < 9.2e18)
            s.baseTimeMs = int64_t(*d);
    }
    liveArgNumber(map, "posX", s.x);
    liveArgNumber(map, "posY", s.y);
    return s;
}

// The enabling flags do not gate the other reads: strokeWidth is stored even when strokeEnabled is
// false, and the same goes for shadow, plate and fill.
LiveTextStyle parseTextStyle(const engine::EncodableMap& map)
{
    LiveTextStyle s;
    liveArgText(map, "fontPath", s.fontSpec);
    liveArgBool(map, "fakeBold", s.fakeBold);
    liveArgFloat(map, "fontSize", s.fontSize);
    liveArgColor(map, "color", s.color);
    liveArgInt(map, "align", s.align);
    liveArgBool(map, "multiline", s.multiline);
    liveArgInt(map, "w", s.width);
    liveArgInt(map, "h", s.height);
    liveArgFloat(map, "lineHeight", s.lineHeight);
    liveArgBool(map, "strokeEnabled", s.strokeEnabled);
    liveArgColor(map, "strokeColor", s.strokeColor);
    liveArgFloat(map, "strokeWidth", s.strokeWidth);
    liveArgBool(map, "shadowEnabled", s.shadowEnabled);
    liveArgColor(map, "shadowColor", s.shadowColor);
    liveArgFloat(map, "shadowBlur", s.shadowBlur);
    liveArgFloat(map, "shadowDx", s.shadowDx);
    liveArgFloat(map, "shadowDy", s.shadowDy);
    liveArgBool(map, "plateEnabled", s.plateEnabled);
    liveArgColor(map, "plateColor", s.plateColor);
    liveArgFloat(map, "plateRadius", s.plateRadius);
    liveArgInt(map, "fillMode", s.fillMode);
    liveArgColor(map, "fillColor", s.fillColor);
    liveArgColor(map, "fillColor2", s.fillColor2);
    liveArgFloat(map, "fillAngle", s.fillAngle);
    liveArgFloat(map, "fillRadius", s.fillRadius);
    liveArgBool(map, "fillGroup", s.fillGroup);
    liveArgText(map, "fillImage", s.fillImage);
    liveArgBool(map, "fillImageTile", s.fillImageTile);
    liveArgBool(map, "fillImageContain", s.fillImageContain);
    return s;
}

// The map is the key's own, so the names carry no prefix. parsePreviewConfig reads the same fields
// from a flat map under chroma names; a field added to one belongs in the other too.
LiveChromaKey parseChromaKey(const engine::EncodableMap& map)
{
    LiveChromaKey k;
    liveArgKeyColor(map, "color", k);
    liveArgFloat(map, "threshold", k.threshold);
    liveArgFloat(map, "softness", k.softness);
    liveArgFloat(map, "spill", k.spill);
    liveArgFloat(map, "clipBlack", k.clipBlack);
    liveArgFloat(map, "clipWhite", k.clipWhite);
    return k;
}

// Reads without judging: a rate of 0 is stored as sent and is for previewConfigRefusal to turn
// down.
LivePreviewConfig parsePreviewConfig(const engine::EncodableMap& map)
{
    LivePreviewConfig c;
    liveArgInt(map, "width", c.width);
    liveArgInt(map, "height", c.height);
    liveArgInt(map, "designWidth", c.designWidth);
    liveArgInt(map, "designHeight", c.designHeight);
    liveArgInt(map, "fps", c.fps);
    liveArgText(map, "logoPath", c.logoPath);
    liveArgBool(map, "logoIsVideo", c.logoIsClip);
    liveArgBool(map, "logoChroma", c.logoChroma.enabled);
    // This sets the colour whether or not logoChroma is enabled, to green when the key is absent.
    liveArgKeyColor(map, "chromaColor", c.logoChroma);
    liveArgFloat(map, "chromaThreshold", c.logoChroma.threshold);
    liveArgFloat(map, "chromaSoftness", c.logoChroma.softness);
    liveArgFloat(map, "chromaSpill", c.logoChroma.spill);
    liveArgFloat(map, "chromaClipBlack", c.logoChroma.clipBlack);
    liveArgFloat(map, "chromaClipWhite", c.logoChroma.clipWhite);
    liveArgBool(map, "frontCamera", c.frontCamera);
    return c;
}

std::string previewConfigRefusal(const LivePreviewConfig& config)
{
    // The largest canvas either way up; its pixels, the texture's copy and the encoder's
    // frames are allocated at this size.
    const tarnwick::PictureSizeBounds canvas{16, 7680, int64_t(7680) * 4320};
    // The checks run in order and the first refusal is kept, so a bad canvas hides a bad design
    // size or rate. The pixel limit matters beside the side limit: 7680 x 7680 has allowed sides
    // but twice too many pixels or nearly so, at 58982400 against 33177600.
    std::string refusal = tarnwick::pictureSizeRefusal("The live canvas", config.width, config.height, canvas);
    // The design size scales every layer's pixels: absent (0) or a real output size.
    if (refusal.empty() && (config.designWidth != 0 || config.designHeight != 0))
        refusal = tarnwick::pictureSizeRefusal("The design size", config.designWidth, config.designHeight, canvas);
    // Both ends are allowed; 0 gives "The frame rate must be 1 to 120 frames a second, not 0".
    if (refusal.empty() && (config.fps < 1 || config.fps > 120))
        refusal = "The frame rate must be 1 to 120 frames a second, not " + std::to_string(config.fps);
    return refusal;
}

// The limits apply to the default as well, so a def outside [lo, hi] is not returned as it stands.
int32_t liveArgIntWithin(const engine::EncodableMap& map, const char* key, int32_t def, int32_t lo, int32_t hi)
{
    return tolerantClamp(tarnwick::mapGetInt(map, key, def), lo, hi);
}

// Only the upper end is tested: 1023 passes and 1024 becomes -1. A negative index is returned as
// sent.
int32_t liveArgItemIndex(const engine::EncodableMap& map, const char* key)
{
    const int32_t index = tarnwick::mapGetInt(map, key, -1);
    return index < kLiveItemIndexLimit ? index : -1;
}

std::array<double, 8> parsePinList(const engine::EncodableValue* pin)
{
    // Zero-filled first, so a short list or an item of another kind leaves zeros in its own
    // places. The list 10, "x", 20.5 gives 10, 0, 20.5 and five zeros; later items do not move up.
    std::array<double, 8> out{};
    if (!pin)
        return out;
    // A pin may come as a list of mixed items or as a typed array of doubles or 32-bit ints, which
    // are different kinds and need a branch each.
    if (const auto* list = pin->getIf<engine::EncodableList>()) {
        for (size_t i = 0; i < out.size() && i < list->size(); ++i) {
            const engine::EncodableValue& item = (*list)[i];
            if (const auto* d = item.getIf<double>())
                out[i] = *d;
            else if (const auto* n = item.getIf<int32_t>())
                out[i] = *n;
        }
    } else if (const auto* doubles = pin->getIf<std::vector<double>>()) {
        for (size_t i = 0; i < out.size() && i < doubles->size(); ++i)
            out[i] = (*doubles)[i];
    } else if (const auto* ints = pin->getIf<std::vector<int32_t>>()) {
        for (size_t i = 0; i < out.size() && i < ints->size(); ++i)
            out[i] = (*ints)[i];
    }
    return out;
}

// "id|text" lines; a line feed or carriage return inside a page's text would split its line
// in two, so each becomes a blank ("|" stays: the reader splits at the first one).
std::string formatPageLines(const std::vector<std::pair<int32_t, std::string>>& entries)
{
    std::string out;
    for (const auto& [win, text] : entries) {
        // An empty out marks the first entry reliably, since each entry writes at least its number
        // and "|". An empty text still gives a line such as "3|".
        if (!out.empty())
            out += '\n';
        out += std::to_string(win);
        out += '|';
        // Blanks replace breaks one for one, so a carriage return and line feed together become
        // two blanks.
        for (const char c : text)
            out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

std::vector<std::string> parseTextList(const engine::EncodableMap& map, const char* key)
{
    std::vector<std::string> out;
    tarnwick::mapGetStringList(map, key, out);
    return out;
}

// An empty map gives exactly a default record, so a default is changed in the record and not here.
LiveDeckLinkConfig parseDeckLinkConfig(const engine::EncodableMap& map)
{
    LiveDeckLinkConfig c;
    liveArgText(map, "dlDevice", c.deviceKey);
    liveArgInt(map, "dlVideoConn", c.videoConnection);
    liveArgInt(map, "dlAudioConn", c.audioConnection);
    liveArgInt(map, "dlMode", c.displayMode);
    liveArgInt(map, "dlColorSpace", c.colorSpace);
    liveArgInt(map, "dlColorRange", c.colorRange);
    liveArgInt(map, "dlChannels", c.audioChannels);
    liveArgBool(map, "dlSwapFcLfe", c.swapFcLfe);
    liveArgBool(map, "dlBuffering", c.buffering);
    liveArgBool(map, "dlDeactivate", c.deactivate);
    liveArgBool(map, "dl10Bit", c.tenBit);
    return c;
}

// The keys have no "dl" prefix here, unlike the input settings, so the two maps are not
// interchangeable.
LiveDeckLinkOutConfig parseDeckLinkOutConfig(const engine::EncodableMap& map)
{
    LiveDeckLinkOutConfig c;
    liveArgText(map, "device", c.device);
    liveArgInt(map, "mode", c.mode);
    liveArgInt(map, "keyer", c.keyer);
    liveArgBool(map, "forceSdr", c.forceSdr);
    return c;
}

} // namespace tarnwicklive
