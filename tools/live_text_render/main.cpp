/*
 * Renders one piece of live text to a PNG, so a style can be checked without running the engine.
 * The JSON style file is parsed once and then turned into the style type that the chosen kind
 * needs. The renderer fills a shared RGBA buffer and its size, which the PNG writer converts to
 * cairo's pixel layout. Bad arguments exit with 2, and failures to read, render or write exit with
 * 1.
 */
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "live/common/live_numbers.h"
#include "live/json/json_reader.h"
#include "live/json/json_value.h"
#include "live/json/scene_reader.h"
#include "live/text/scroll_text_renderer.h"
#include "live/text/stamp_text.h"
#include "live/text/text_item_renderer.h"

using namespace tarnwicklive;

namespace {

// The keys of "setScroll"'s style map.
LiveScrollStyle scrollStyleFrom(const JsonValue& o)
{
    LiveScrollStyle s;
    s.fontSpec = o.getString("fontPath");
    s.fakeBold = o.getBool("fakeBold", false);
    s.italic = o.getBool("italic", false);
    s.fontSize = static_cast<float>(o.getDouble("fontSize", 32));
    // The default of -1 becomes 0xFFFFFFFF, with all four bytes at full value.
    s.color = static_cast<uint32_t>(o.getInt("color", -1));
    s.stripHeight = static_cast<float>(o.getDouble("stripHeight", 60));
    s.picturePath = o.getString("imagePath");
    // Any value other than "end" puts the picture at the start.
    s.pictureAtEnd = o.getString("imagePosition", "start") == "end";
    return s;
}

// The keys of "setStamp"'s style map.
LiveStampStyle stampStyleFrom(const JsonValue& o, int64_t receivedMs)
{
    LiveStampStyle s;
    s.fontSpec = o.getString("fontPath");
    s.fakeBold = o.getBool("fakeBold", false);
    s.fontSize = static_cast<float>(o.getDouble("fontSize", 28));
    s.color = static_cast<uint32_t>(o.getInt("textColor", -1));
    // The default goes through a signed 32-bit value and comes back with the same bits,
    // 0x80000000.
    s.plateColor = static_cast<uint32_t>(o.getInt("rectColor", static_cast<int32_t>(0x80000000u)));
    s.type = o.getString("type", "time");
    s.dateFormat = o.getString("dateFormat", "dd/MM/yyyy");
    s.timeFormat = o.getString("timeFormat", "hh:mm a");
    s.customText = o.getString("customText");
    s.alternateSec = static_cast<float>(o.getDouble("alternateSec", 3));
    // A base time counts only if it is a JSON number; a string is ignored. The time of receipt is
    // stored only beside a positive base, so the two belong together.
    if (const JsonValue* base = o.find("baseEpochMs"); base && base->kind == JsonValue::kNumber) {
        s.baseTimeMs = static_cast<int64_t>(base->number);
        if (s.baseTimeMs > 0)
            s.baseReceivedMs = receivedMs;
    }
    return s;
}

// Takes packed RGBA with straight alpha and writes it through a cairo surface. Returns false if
// the surface cannot be made or the file cannot be written.
bool writeRgbaPng(const std::vector<uint8_t>& px, int w, int h, const char* path)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo reports a failed creation through the status and not with a null pointer, so this must
    // be checked before the pixel data is used.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return false;
    unsigned char* data = cairo_image_surface_get_data(s);
    // Rows are found by cairo's own stride in bytes, not by assuming w * 4.
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            const uint32_t a = p[3];
            // Cairo's ARGB32 wants colours already multiplied by alpha, in one native 32-bit word.
            // Adding 127 before dividing by 255 rounds to nearest: red 200 at alpha 128 gives
            // (25600 + 127) / 255 = 100.
            row[x] = (a << 24) | (((p[0] * a + 127) / 255) << 16) | (((p[1] * a + 127) / 255) << 8) | ((p[2] * a + 127) / 255);
        }
    }
    // Cairo has to be told that its pixels were changed directly before it uses the surface again.
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

int usage()
{
    std::fprintf(stderr, "usage: live_text_render STYLE.json TEXT OUT.png [--kind item|strip|scroll|stamp] [--now MS]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> positional;
    std::string kind = "item";
    const int64_t systemNow = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch()).count();
    // Kept apart from systemNow because --now moves only the moment a stamp shows, not the moment
    // its base time counts as received.
    int64_t now = systemNow;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--kind") == 0 && i + 1 < argc) {
            kind = argv[++i];
        } else if (std::strcmp(argv[i], "--now") == 0 && i + 1 < argc) {
            std::size_t used = 0;
            now = static_cast<int64_t>(readDouble(argv[++i], used));
        } else {
            // An option without its value also lands here, so a trailing --kind after three proper
            // arguments makes four and brings up the usage message.
            positional.push_back(argv[i]);
        }
    }
    if (positional.size() != 3)
        return usage();
    std::ifstream in(positional[0], std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JsonValue style;
    // A file that did not open has its fail bit set without the end bit, so it is reported here
    // and not as bad JSON.
    if (!in.good() && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", positional[0]);
        return 1;
    }
    if (!parseJson(json, style) || !style.isObject()) {
        std::fprintf(stderr, "not a style object: %s\n", positional[0]);
        return 1;
    }
    std::string text = positional[1];
    std::vector<uint8_t> px;
    int32_t w = 0, h = 0;
    bool ok = false;
    if (kind == "item") {
        ok = renderTextItem(text, parseTextStyle(style), px, w, h);
    } else if (kind == "strip") {
        // This kind draws from the style alone. TEXT must still be given and is only echoed in the
        // final line.
        ok = parseTextStyle(style).renderStrip(px, w, h);
    } else if (kind == "scroll") {
        ok = renderScrollText(text, scrollStyleFrom(style), px, w, h);
    } else if (kind == "stamp") {
        // The base time of the style arrives "now", as when the engine takes it.
        const LiveStampStyle stamp = stampStyleFrom(style, systemNow);
        // The formatted stamp replaces the TEXT argument, so the last line prints what was really
        // drawn.
        text = formatStamp(stamp, now);
        ok = renderStamp(text, stamp, 0, px, w, h);
    } else {
        return usage();
    }
    if (!ok) {
        std::fprintf(stderr, "nothing rendered\n");
        return 1;
    }
    if (!writeRgbaPng(px, w, h, positional[2])) {
        std::fprintf(stderr, "cannot write %s\n", positional[2]);
        return 1;
    }
    std::printf("%dx%d %s\n", w, h, text.c_str());
    return 0;
}
