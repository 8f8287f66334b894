// Prints a live scene text the way the live engine reads it: every key with the value
// the engine keeps (defaults filled in), numbers locale-free, one key per line.
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "live/common/live_numbers.h"
#include "live/engine/live_records.h"
#include "live/engine/window_layout.h"
#include "live/json/scene_reader.h"

using namespace tarnwicklive;

namespace {

class KeyPrinter {
public:
    explicit KeyPrinter(std::string prefix) : prefix_(std::move(prefix)) {}

    void num(std::string_view key, double v) const { line(key, writeShortest(v)); }
    // Float fields in their own shortest form (0.3f, not 0.30000001192092896).
    void num(std::string_view key, float v) const
    {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        line(key, std::string(buf, res.ec == std::errc() ? res.ptr : buf));
    }
    void integer(std::string_view key, int64_t v) const { line(key, std::to_string(v)); }
    void flag(std::string_view key, bool v) const { line(key, v ? "true" : "false"); }
    void color(std::string_view key, uint32_t v) const
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", v);
        line(key, buf);
    }
    void text(std::string_view key, std::string_view v) const { line(key, "\"" + escaped(v) + "\""); }

private:
    // Control bytes and the quote are escaped so that every key stays on one line.
    static std::string escaped(std::string_view v)
    {
        std::string out;
        for (unsigned char c : v) {
            if (c == '\\' || c == '"') {
                out.push_back('\\');
                out.push_back(static_cast<char>(c));
            } else if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        return out;
    }
    void line(std::string_view key, const std::string& value) const
    {
        std::cout << prefix_ << key << '=' << value << '\n';
    }

    std::string prefix_;
};

void printChroma(const KeyPrinter& p, const LiveChromaKey& k)
{
    p.flag("chroma.enabled", k.enabled);
    p.num("chroma.red", k.red);
    p.num("chroma.green", k.green);
    p.num("chroma.blue", k.blue);
    p.num("chroma.threshold", k.threshold);
    p.num("chroma.softness", k.softness);
    p.num("chroma.spill", k.spill);
    p.num("chroma.clipBlack", k.clipBlack);
    p.num("chroma.clipWhite", k.clipWhite);
}

void printPin(const KeyPrinter& p, std::string_view key, const std::array<double, 8>& pin)
{
    std::string joined;
    for (std::size_t i = 0; i < pin.size(); ++i)
        joined += (i ? "," : "") + writeShortest(pin[i]);
    p.text(key, joined);
}

void printWindow(const KeyPrinter& p, const LiveWindowSpec& w)
{
    p.integer("win", w.id);
    p.num("x", w.x);
    p.num("y", w.y);
    p.num("w", w.w);
    p.num("h", w.h);
    p.integer("kind", w.kind);
    p.flag("audioOn", w.audioOn);
    p.num("gain", w.gain);
    p.flag("monitorOn", w.monitorOn);
    p.flag("loop", w.loop);
    p.flag("resume", w.resume);
    p.text("presetVideo", w.presetVideo);
    p.flag("cuePlay", w.cuePlay);
    p.integer("camId", w.camId);
    p.flag("camFlipV", w.camFlipV);
    p.flag("camFlipH", w.camFlipH);
    p.num("scale", w.scale);
    p.num("offX", w.offX);
    p.num("offY", w.offY);
    p.num("alpha", w.alpha);
    p.num("cropL", w.cropL);
    p.num("cropT", w.cropT);
    p.num("cropR", w.cropR);
    p.num("cropB", w.cropB);
    p.num("rotationDeg", w.rotationDeg);
    p.integer("srcFit", w.srcFit);
    p.num("stretchX", w.stretchX);
    p.num("stretchY", w.stretchY);
    p.flag("fitBlur", w.fitBlur);
    p.num("boxRot", w.boxRot);
    printPin(p, "pin", w.pin);
    p.flag("pinActive", w.pinActive);
    p.flag("aboveFrame", w.aboveFrame);
    p.flag("refl.given", w.reflGiven);
    p.flag("refl.hidden", w.reflHidden);
    p.integer("refl.target", w.reflTarget);
    p.num("refl.dx", w.reflDx);
    p.num("refl.dy", w.reflDy);
    p.num("refl.fade", w.reflFade);
    p.num("refl.strength", w.reflStrength);
    p.num("refl.blur", w.reflBlur);
    p.num("refl.zoom", w.reflZoom);
    p.num("refl.panX", w.reflPanX);
    p.num("refl.panY", w.reflPanY);
    printPin(p, "refl.pin", w.reflPin);
    p.text("path", w.path);
    for (std::size_t i = 0; i < w.clips.size(); ++i)
        p.text("clips[" + std::to_string(i) + "]", w.clips[i]);
    p.text("bgPath", w.bgPath);
    p.num("bgScale", w.bgScale);
    p.num("bgOffX", w.bgOffX);
    p.num("bgOffY", w.bgOffY);
    p.integer("bgFit", w.bgFit);
    p.flag("bgAlways", w.bgAlways);
    p.text("browserUrl", w.browserUrl);
    p.integer("browserW", w.browserW);
    p.integer("browserH", w.browserH);
    p.flag("browserFit", w.browserFit);
    p.flag("browserRaw", w.browserRaw);
    const LiveDeckLinkConfig& dl = w.deckLink;
    p.text("dl.device", dl.deviceKey);
    p.integer("dl.videoConn", dl.videoConnection);
    p.integer("dl.audioConn", dl.audioConnection);
    p.integer("dl.mode", dl.displayMode);
    p.integer("dl.colorSpace", dl.colorSpace);
    p.integer("dl.colorRange", dl.colorRange);
    p.integer("dl.channels", dl.audioChannels);
    p.flag("dl.swapFcLfe", dl.swapFcLfe);
    p.flag("dl.buffering", dl.buffering);
    p.flag("dl.deactivate", dl.deactivate);
    p.flag("dl.10Bit", dl.tenBit);
    const LiveScreenSettings& sc = w.screen;
    p.integer("sc.mode", sc.captureMode);
    p.text("sc.monitorId", sc.monitorId);
    p.integer("sc.monitor", sc.monitorIndex);
    p.text("sc.winTitle", sc.windowTitle);
    p.text("sc.winClass", sc.windowClass);
    p.text("sc.winExe", sc.windowProgram);
    p.flag("sc.cursor", sc.cursor);
    p.flag("sc.client", sc.clientArea);
    p.text("studioJson", w.studioJson);
    p.flag("studioSlot", w.studioSlot);
    printChroma(p, w.chroma);
}

void printStyle(const KeyPrinter& p, const LiveTextStyle& s)
{
    p.text("style.fontPath", s.fontSpec);
    p.flag("style.fakeBold", s.fakeBold);
    p.num("style.fontSize", s.fontSize);
    p.color("style.color", s.color);
    p.integer("style.align", s.align);
    p.flag("style.multiline", s.multiline);
    p.integer("style.w", s.width);
    p.integer("style.h", s.height);
    p.num("style.lineHeight", s.lineHeight);
    p.flag("style.strokeEnabled", s.strokeEnabled);
    p.color("style.strokeColor", s.strokeColor);
    p.num("style.strokeWidth", s.strokeWidth);
    p.flag("style.shadowEnabled", s.shadowEnabled);
    p.color("style.shadowColor", s.shadowColor);
    p.num("style.shadowBlur", s.shadowBlur);
    p.num("style.shadowDx", s.shadowDx);
    p.num("style.shadowDy", s.shadowDy);
    p.flag("style.plateEnabled", s.plateEnabled);
    p.color("style.plateColor", s.plateColor);
    p.num("style.plateRadius", s.plateRadius);
    p.integer("style.fillMode", s.fillMode);
    p.text("style.fillImage", s.fillImage);
    p.flag("style.fillImageTile", s.fillImageTile);
    p.flag("style.fillImageContain", s.fillImageContain);
    p.color("style.fillColor", s.fillColor);
    p.color("style.fillColor2", s.fillColor2);
    p.num("style.fillAngle", s.fillAngle);
    p.num("style.fillRadius", s.fillRadius);
    p.flag("style.fillGroup", s.fillGroup);
}

void printScene(const LiveSceneSpec& scene)
{
    const KeyPrinter top("");
    top.text("sceneId", scene.sceneId);
    top.flag("cue", scene.cue);
    top.flag("cueKeep", scene.cueKeep);
    top.num("padL", scene.margins.left);
    top.num("padT", scene.margins.top);
    top.num("padR", scene.margins.right);
    top.num("padB", scene.margins.bottom);
    top.integer("windows", static_cast<int64_t>(scene.windows.size()));
    for (std::size_t i = 0; i < scene.windows.size(); ++i)
        printWindow(KeyPrinter("window[" + std::to_string(i) + "]."), scene.windows[i]);
    top.integer("texts", static_cast<int64_t>(scene.texts.size()));
    for (std::size_t i = 0; i < scene.texts.size(); ++i) {
        const LiveTextItem& t = scene.texts[i];
        const KeyPrinter p("text[" + std::to_string(i) + "].");
        p.num("x", t.x);
        p.num("y", t.y);
        printStyle(p, t.style);
        p.integer("stayMs", t.stayMs);
        p.text("anim", t.anim);
        p.integer("animMs", t.animMs);
        p.integer("inTimeMs", t.inTimeMs);
        for (std::size_t j = 0; j < t.lines.size(); ++j) {
            p.text("line[" + std::to_string(j) + "].text", t.lines[j].text);
            p.text("line[" + std::to_string(j) + "].sig", t.lines[j].signature);
        }
    }
    top.flag("ads", scene.adsGiven);
    top.integer("ads.bandH", scene.bandH);
    top.flag("ads.animate", scene.animate);
    top.flag("ads.shrinkLogo", scene.shrinkLogo);
    top.flag("ads.shrinkStamp", scene.shrinkStamp);
    top.flag("ads.bannerTop", scene.bannerTop);
    top.flag("ads.bannerOverlay", scene.bannerOverlay);
    for (std::size_t i = 0; i < scene.adItems.size(); ++i) {
        const LiveAdItem& a = scene.adItems[i];
        const KeyPrinter p("ad[" + std::to_string(i) + "].");
        p.text("id", a.id);
        p.text("path", a.path);
        p.integer("leftW", a.leftW);
        p.num("gapSec", a.gapSec);
        p.num("staySec", a.staySec);
        p.flag("stretch", a.stretch);
        p.flag("overlay", a.overlay);
    }
    top.flag("audios", scene.audiosGiven);
    for (std::size_t i = 0; i < scene.audios.size(); ++i) {
        const LiveAudioTrack& a = scene.audios[i];
        const KeyPrinter p("audio[" + std::to_string(i) + "].");
        p.text("id", a.id);
        p.text("path", a.path);
        p.num("gain", a.gain);
        p.flag("loop", a.loop);
        p.flag("monitor", a.monitor);
    }
}

bool parseCanvasSize(std::string_view text, int32_t& w, int32_t& h)
{
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    const char* end = text.data() + text.size();
    auto a = std::from_chars(text.data(), text.data() + x, w);
    auto b = std::from_chars(text.data() + x + 1, end, h);
    return a.ec == std::errc() && a.ptr == text.data() + x && b.ec == std::errc() && b.ptr == end && w > 0
        && h > 0;
}

int usage()
{
    std::cerr << "usage: live_scene_dump SCENE.json [--boxes WxH]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // As the application's toolkit does: the user's locale is in force from here on, so
    // the output shows that scene numbers do not depend on it.
    std::setlocale(LC_ALL, "");
    if (argc != 2 && argc != 4)
        return usage();
    int32_t canvasW = 0;
    int32_t canvasH = 0;
    const bool boxes = argc == 4;
    if (boxes && (std::string_view(argv[2]) != "--boxes" || !parseCanvasSize(argv[3], canvasW, canvasH)))
        return usage();

    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cannot open " << argv[1] << '\n';
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LiveSceneSpec scene;
    if (!parseSceneJson(text, scene)) {
        std::cerr << "not read\n";
        return 1;
    }
    if (!boxes) {
        printScene(scene);
        return 0;
    }
    for (std::size_t i = 0; i < scene.windows.size(); ++i) {
        const LiveWindowSpec& w = scene.windows[i];
        const LiveBox box = layoutWindowBox(w.x, w.y, w.w, w.h, scene.margins, canvasW, canvasH);
        std::cout << "window[" << i << "] win=" << w.id << " box=" << box.x << ',' << box.y << ','
                  << box.width << ',' << box.height << '\n';
    }
    return 0;
}
