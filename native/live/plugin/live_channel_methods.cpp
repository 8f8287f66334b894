/*
 * Turns method calls that arrive as a name and a loosely typed argument map into calls on the live
 * engine, and turns the results into one answer per call. Rows pairing a name with a small
 * function are grouped by area into constant tables. dispatchLiveMethod looks first among the rows
 * that need the plug-in itself, then in a hash table joined from the engine rows on first use, and
 * returns false for a name it finds in neither. The rows hold no state: engine, plug-in, arguments
 * and result are handed in on each call. isPreviewLiveMethod is a separate list of names that
 * dispatch does not consult.
 */
#include "live/plugin/live_channel_methods.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "engine/method_result.h"
#include "live/engine/live_engine_win.h"
#include "live/plugin/live_card_texts.h"
#include "live/plugin/live_channel_args.h"
#include "live/plugin/live_stream_plugin.h"
#include "live/capture/device_list_entry.h"
#include "live/capture/live_deck_link_devices.h"
#include "live/engine/live_source_factory.h"
#include "live/guests/live_guest_source_win.h"
#include "live/guests/live_video_call.h"
#include "live/output/live_multi_target.h"
#include "live/sources/live_screen_capture_win.h"
#include "live/web/live_cef_source_win.h"
#include "live/studio3d/inspect_glb.h"
#include "plugins/common/channel_args.h"

namespace tarnwicklive {

using engine::EncodableMap;
using engine::EncodableValue;
using engine::MethodResult;
using tarnwick::findMapValue;
using tarnwick::mapGetBool;
using tarnwick::mapGetDouble;
using tarnwick::mapGetInt;
using tarnwick::mapGetMap;
using tarnwick::mapGetString;

namespace {

// A method: its arguments are null when the call carried no map.
using LiveMethodFn = void (*)(LiveEngineWin&, const EncodableMap*, MethodResult&);

// One row of an engine table. The function is a plain pointer, so the lambda in a row must capture
// nothing and take what it needs from its three parameters. The lookup table keeps a view of the
// name rather than a copy, so the name must outlive the program's calls, as a string literal does.
struct LiveMethodEntry {
    const char* name;
    LiveMethodFn run;
};

// Lets a row run on its default values when the call carried no map. The empty map is static
// because a reference to it is returned; a local one would be gone before the caller read it. Rows
// that must do nothing without arguments test the pointer themselves instead.
const EncodableMap& liveArgsOrEmpty(const EncodableMap* args)
{
    static const EncodableMap empty;
    return args ? *args : empty;
}

// A missing "win" becomes -1 and not 0, so a call that forgot the number is not taken for one that
// asked for window 0.
int32_t liveWin(const EncodableMap& a)
{
    return mapGetInt(a, "win", -1);
}

// Spells the flag as a word, because std::to_string on a bool would give 1 or 0 and blend in with
// the numbers around it in the windowStatus text.
std::string liveBool(bool b)
{
    return b ? "true" : "false";
}

// A device list is gathered off the channel's thread after its "...Async" call; until the
// text is there the answer is null and the caller asks again.
template <bool (LiveEngineWin::*Take)(std::string&)>
void liveGatheredList(LiveEngineWin& e, const EncodableMap*, MethodResult& r)
{
    // The engine method to poll is a template argument, not a captured value, so each use in a
    // table is an ordinary function that fits LiveMethodFn.
    std::string list;
    // A list that was taken is answered as text even when that text is empty, so the caller can
    // tell "no devices" from the null that means "ask again".
    if ((e.*Take)(list))
        r.success(EncodableValue(std::move(list)));
    else
        r.success();
}

// --- scene and program picture
const LiveMethodEntry kLiveSceneMethods[] = {
    {"setScene",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // The engine is called even when no arguments came; it then gets what mapGetString
         // returns for a missing key. prepareScene below reads its scene the same way.
         e.SetScene(mapGetString(liveArgsOrEmpty(a), "scene"));
         r.success();
     }},
    {"prepareScene",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         e.PrepareScene(mapGetString(liveArgsOrEmpty(a), "scene"));
         r.success();
     }},
    {"sceneTxn",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // A call without "open" counts as open = false, so only an explicit true asks the engine
         // to open.
         e.SceneTxn(mapGetBool(liveArgsOrEmpty(a), "open", false));
         r.success();
     }},
    {"setIdle",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         e.SetIdle(mapGetBool(liveArgsOrEmpty(a), "idle", false));
         r.success();
     }},
    {"setNextCover",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Without arguments the engine is not called at all, so a bare call does not set a cover
         // made of defaults.
         if (a) {
             LiveChromaKey key;
             // The presence of a "key" map is itself the switch: keying is turned on whatever
             // parseChromaKey left in the enabled field. Without the map the key stays as
             // LiveChromaKey constructs it.
             if (const EncodableMap* keyMap = mapGetMap(*a, "key")) {
                 key = parseChromaKey(*keyMap);
                 key.enabled = true;
             }
             // The colour travels as a signed 32-bit number and is cast back to unsigned. The
             // default 0xFFD32F2F is too large for int32_t, so it is written as the signed value
             // with the same bits, -2937041, and the outer cast restores it unchanged.
             e.SetNextCover(mapGetString(*a, "type"), uint32_t(mapGetInt(*a, "color", int32_t(0xFFD32F2Fu))),
                            mapGetString(*a, "path"), mapGetInt(*a, "durMs", 1500), key,
                            mapGetBool(*a, "sound", true));
         }
         r.success();
     }},
    {"setLayoutOnly",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         if (a)
             e.SetLayoutOnly(mapGetBool(*a, "on", false));
         r.success();
     }},
    {"setFadeToBlack",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         if (a)
             e.SetFadeToBlack(mapGetBool(*a, "on", false), mapGetInt(*a, "ms", 600));
         // The answer is the engine's flag as it stands after the call, not an echo of the
         // argument. A call without arguments changes nothing and so serves as a plain query.
         r.success(EncodableValue(e.fadeToBlack.load()));
     }},
    {"requestFrameSlots",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(int64_t(e.RequestFrameSlots())));
     }},
    {"frameSlots",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         const int32_t gen = mapGetInt(liveArgsOrEmpty(a), "gen", 0);
         std::vector<LiveFrameSlot> slots;
         // A missing "gen" reads as 0 and is turned away before the engine is asked. The answer is
         // then null, as it is when FrameSlots returns false, while a successful call with no
         // slots answers an empty list. The early return matters because a result is to be
         // answered only once.
         if (gen <= 0 || !e.FrameSlots(gen, slots)) {
             r.success();
             return;
         }
         std::vector<double> boxes;
         // Slots are flattened to four doubles each in the order x, y, width, height, so slot i
         // starts at index 4 * i. Two slots give eight numbers, with the second slot's x at index
         // 4.
         boxes.reserve(slots.size() * 4);
         for (const LiveFrameSlot& s : slots)
             boxes.insert(boxes.end(), {s.x, s.y, s.width, s.height});
         r.success(EncodableValue(std::move(boxes)));
     }},
    {"pickColor",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Answers the number 0 rather than null when there are no coordinates, so the caller
         // receives a 64-bit integer on both paths.
         if (!a) {
             r.success(EncodableValue(int64_t(0)));
             return;
         }
         r.success(EncodableValue(int64_t(e.PickColor(mapGetDouble(*a, "x", 0.0), mapGetDouble(*a, "y", 0.0)))));
     }},
    {"grabPreview",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         std::vector<uint8_t> pixels;
         int32_t width = 0, height = 0;
         // The size is checked as well as the return value because it goes into the header as
         // unsigned: a width of -1 would be read back as 4294967295.
         if (!e.GrabPreview(pixels, width, height) || width <= 0 || height <= 0) {
             r.success();
             return;
         }
         // The answer is one block: width, then height, each as four bytes with the lowest byte
         // first, then the pixels as the engine gave them. Shifting writes the same order on any
         // machine. A width of 1280 (0x500) becomes the bytes 00 05 00 00, and the pixels begin at
         // offset 8.
         std::vector<uint8_t> bytes;
         bytes.reserve(8 + pixels.size());
         for (const uint32_t v : {uint32_t(width), uint32_t(height)})
             for (int shift = 0; shift < 32; shift += 8)
                 bytes.push_back(uint8_t(v >> shift));
         bytes.insert(bytes.end(), pixels.begin(), pixels.end());
         r.success(EncodableValue(std::move(bytes)));
     }},
};

// --- frame layer
const LiveMethodEntry kLiveFrameMethods[] = {
    {"setFrame",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // The key settings are read from the top level of the arguments here, not from a nested
         // "key" map as in setNextCover. Whether keying is on comes from "chroma" alone, which
         // counts as true when missing and overrides the parsed value.
         LiveChromaKey key;
         std::string path;
         if (a) {
             key = parseChromaKey(*a);
             key.enabled = mapGetBool(*a, "chroma", true);
             path = mapGetString(*a, "path");
         }
         // Called even without arguments, then with an empty path and a default key.
         e.SetFrame(path, key);
         r.success();
     }},
    {"setFrameRect",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Missing values stand for the rectangle from 0,0 with width and height 1.0. The call
         // replaces all four numbers together, so a caller that sends only "x" also resets the
         // others to these defaults.
         if (a)
             e.SetFrameRect(mapGetDouble(*a, "x", 0.0), mapGetDouble(*a, "y", 0.0), mapGetDouble(*a, "w", 1.0),
                            mapGetDouble(*a, "h", 1.0));
         r.success();
     }},
    {"setFrameGap",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         if (a)
             e.SetFrameGap(mapGetDouble(*a, "l", 0.0), mapGetDouble(*a, "t", 0.0), mapGetDouble(*a, "r", 0.0),
                           mapGetDouble(*a, "b", 0.0));
         r.success();
     }},
    {"setFrameVisible",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Visibility is a flag stored straight into the engine, so showing or hiding the frame
         // does not go through SetFrame and leaves its path and key alone.
         if (a)
             e.frameShown.store(mapGetBool(*a, "visible", true));
         r.success();
     }},
    {"setFramePaused",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         if (a)
             e.SetFramePaused(mapGetBool(*a, "paused", false));
         r.success();
     }},
    {"seekFrame",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         if (a)
             e.SeekFrame(mapGetDouble(*a, "fraction", 0.0));
         r.success();
     }},
    {"frameStatus",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.FrameStatus())); }},
};

// --- windows: without arguments each does nothing and answers null
#define LIVE_WINDOW_METHOD(NAME, ...)                                                                               \
    {NAME, [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {                                        \
         if (args) {                                                                                                 \
             const EncodableMap& a = *args;                                                                          \
             const int32_t win = liveWin(a);                                                                         \
             __VA_ARGS__;                                                                                            \
         }                                                                                                           \
         r.success();                                                                                                \
     }}

// Each row's code is pasted into the macro's lambda and may use e, a and win from there. The
// "always" value of updateWindowBg has three states, which mapGetBool could not tell apart: true
// passes (true, true), false passes (true, false), and a missing value or one that is no bool
// passes (false, false). The first flag tells the engine whether the second one was really sent. A
// missing "fit" is likewise passed as -1, apart from 0.
const LiveMethodEntry kLiveWindowMethods[] = {
    LIVE_WINDOW_METHOD("setWindowPaused", e.SetWindowPaused(win, mapGetBool(a, "paused", false))),
    LIVE_WINDOW_METHOD("setWindowLoop", e.SetWindowLoop(win, mapGetBool(a, "loop", false))),
    LIVE_WINDOW_METHOD("seekWindow", e.SeekWindow(win, mapGetDouble(a, "fraction", 0.0))),
    LIVE_WINDOW_METHOD("setWindowClip", e.SetWindowClip(win, mapGetInt(a, "index", 0))),
    LIVE_WINDOW_METHOD("updateWindowRotation", e.UpdateWindowRotation(win, mapGetDouble(a, "degrees", 0.0))),
    LIVE_WINDOW_METHOD("updateWindowCrop",
                       e.UpdateWindowCrop(win, mapGetDouble(a, "left", 0.0), mapGetDouble(a, "top", 0.0),
                                          mapGetDouble(a, "right", 0.0), mapGetDouble(a, "bottom", 0.0))),
    LIVE_WINDOW_METHOD("updateWindowTransform",
                       e.UpdateWindowTransform(win, mapGetDouble(a, "scale", 1.0), mapGetDouble(a, "offX", 0.0),
                                               mapGetDouble(a, "offY", 0.0), mapGetDouble(a, "alpha", 1.0),
                                               mapGetInt(a, "srcFit", 0), mapGetDouble(a, "stretchX", 1.0),
                                               mapGetDouble(a, "stretchY", 1.0))),
    LIVE_WINDOW_METHOD("updateWindowBg", {
        const EncodableValue* always = findMapValue(a, "always");
        const bool alwaysGiven = always && always->is<bool>();
        e.UpdateWindowBg(win, mapGetDouble(a, "scale", 1.0), mapGetDouble(a, "offX", 0.0),
                         mapGetDouble(a, "offY", 0.0), mapGetInt(a, "fit", -1), alwaysGiven,
                         alwaysGiven && always->get<bool>());
    }),
    LIVE_WINDOW_METHOD("setWindowReflection", e.SetWindowReflection(win, mapGetString(a, "json"))),
    LIVE_WINDOW_METHOD("setWindowPin", e.SetWindowPin(win, parsePinList(findMapValue(a, "pin")))),
    LIVE_WINDOW_METHOD("setWindowBoxRotation", e.SetWindowBoxRotation(win, mapGetDouble(a, "degrees", 0.0))),
    LIVE_WINDOW_METHOD("setWindowFitBlur", e.SetWindowFitBlur(win, mapGetBool(a, "on", false))),
    LIVE_WINDOW_METHOD("setWindowAudioEnabled", e.SetWindowAudioEnabled(win, mapGetBool(a, "on", false))),
    LIVE_WINDOW_METHOD("setWindowMonitor", e.SetWindowMonitor(win, mapGetBool(a, "on", false))),
    {"windowStatus",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Written out by hand because this row has an answer of its own, while the macro's rows
         // end in null.
         LiveWindowStatus s;
         // The null test comes first, so liveWin never dereferences missing arguments. The same
         // null answer covers a window for which the engine returns no status.
         if (!a || !e.WindowStatus(liveWin(*a), s)) {
             r.success();
             return;
         }
         // Seven fields joined by commas and told apart only by position: position, duration,
         // paused, loop, clip index, clip count, playlist ended. With whole numbers, a looping
         // clip playing at 1500 of 60000 ms, index 0 of 3, reads 1500,60000,false,true,0,3,false.
         // Inserting or reordering a field shifts the meaning of those after it for whoever splits
         // the text.
         r.success(EncodableValue(std::to_string(s.positionMs) + "," + std::to_string(s.durationMs) + "," +
                                  liveBool(s.paused) + "," + liveBool(s.loop) + "," + std::to_string(s.clipIndex) +
                                  "," + std::to_string(s.clipCount) + "," + liveBool(s.playlistEnded)));
     }},
};
#undef LIVE_WINDOW_METHOD

// --- graphic layers: without arguments each does nothing unless its row says otherwise
#define LIVE_LAYER_METHOD(NAME, ...)                                                                                \
    {NAME, [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {                                        \
         if (args) {                                                                                                 \
             const EncodableMap& a = *args;                                                                          \
             __VA_ARGS__;                                                                                            \
         }                                                                                                           \
         r.success();                                                                                                \
     }}

// Defaults differ between rows that look alike: a missing "visible" shows the logo, the overlay
// and the scroll, but hides the stamp. A missing "style" gives a default-constructed style, not
// the one in use. The scroll rows read "idx" with 0 as the default, so a caller with a single
// scroll may leave it out, while the text rows take their index through liveArgItemIndex.
// updateScroll carries only bar, speed and gap values; a change of text or style has to go through
// setScroll.
const LiveMethodEntry kLiveLayerMethods[] = {
    LIVE_LAYER_METHOD("updateLogo", e.UpdateLogo(mapGetDouble(a, "cx", 0.85), mapGetDouble(a, "cy", 0.12),
                                                 mapGetDouble(a, "scale", 0.15))),
    LIVE_LAYER_METHOD("setLogoActive", e.SetLogoActive(mapGetBool(a, "active", true))),
    LIVE_LAYER_METHOD("setLogoVisible", e.logoShown.store(mapGetBool(a, "visible", true))),
    {"setOverlay",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Stands outside the macro because a call without arguments must still reach the engine,
         // with the value mapGetString gives for a missing path.
         e.SetOverlay(mapGetString(liveArgsOrEmpty(a), "path"));
         r.success();
     }},
    LIVE_LAYER_METHOD("updateOverlay", e.UpdateOverlay(mapGetDouble(a, "cx", 0.5), mapGetDouble(a, "cy", 0.5),
                                                       mapGetDouble(a, "scale", 0.4))),
    LIVE_LAYER_METHOD("setOverlayVisible", e.overlayShown.store(mapGetBool(a, "visible", true))),
    LIVE_LAYER_METHOD("setBackground", e.SetBackground(uint32_t(mapGetInt(a, "color", 0)), mapGetString(a, "path"))),
    LIVE_LAYER_METHOD("setScroll", {
        const EncodableMap* style = mapGetMap(a, "style");
        e.SetScroll(mapGetString(a, "text"), style ? parseScrollStyle(*style) : LiveScrollStyle{},
                    uint32_t(mapGetInt(a, "bgColor", 0)), mapGetInt(a, "barH", 60), mapGetInt(a, "posY", 0),
                    mapGetDouble(a, "speed", 120.0), mapGetBool(a, "ltr", false), mapGetInt(a, "gapL", 0),
                    mapGetInt(a, "gapR", 0), mapGetInt(a, "idx", 0));
    }),
    LIVE_LAYER_METHOD("updateScroll",
                      e.UpdateScroll(mapGetInt(a, "barH", 60), mapGetInt(a, "posY", 0),
                                     mapGetDouble(a, "speed", 120.0), mapGetInt(a, "gapL", 0),
                                     mapGetInt(a, "gapR", 0), mapGetInt(a, "idx", 0))),
    LIVE_LAYER_METHOD("setScrollVisible", e.SetScrollVisible(mapGetBool(a, "visible", true), mapGetInt(a, "idx", 0))),
    {"setStamp",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // The second argument of SetStamp says whether a style was sent at all. Without it the
         // engine could not tell a style made of defaults from a call that carried none; both
         // missing arguments and a missing "style" pass false.
         const EncodableMap* style = a ? mapGetMap(*a, "style") : nullptr;
         e.SetStamp(style ? parseStampStyle(*style) : LiveStampStyle{}, style != nullptr);
         r.success();
     }},
    LIVE_LAYER_METHOD("setStampVisible", e.stampShown.store(mapGetBool(a, "visible", false))),
    LIVE_LAYER_METHOD("updateText",
                      e.UpdateText(liveArgItemIndex(a, "idx"), mapGetDouble(a, "x", 0.0), mapGetDouble(a, "y", 0.0))),
    LIVE_LAYER_METHOD("reloadTextItems", {
        const EncodableMap* style = mapGetMap(a, "style");
        e.ReloadTextItems(liveArgItemIndex(a, "idx"), parseTextList(a, "lines"), parseTextList(a, "sigs"),
                          style ? parseTextStyle(*style) : LiveTextStyle{}, mapGetInt(a, "stayMs", 3000),
                          mapGetString(a, "anim", "none"), mapGetInt(a, "animMs", 500), mapGetInt(a, "inTimeMs", 0));
    }),
    LIVE_LAYER_METHOD("setStickers", e.SetStickers(mapGetString(a, "scene"), mapGetString(a, "json"))),
    LIVE_LAYER_METHOD("previewAd", e.PreviewAd(mapGetInt(a, "index", -1), mapGetInt(a, "durMs", 5000))),
    LIVE_LAYER_METHOD("updateSceneAudio", e.UpdateSceneAudio(mapGetString(a, "id"), mapGetDouble(a, "gain", 0.0),
                                                             mapGetBool(a, "loop", false))),
};
#undef LIVE_LAYER_METHOD

// --- stage and status
const LiveMethodEntry kLiveStageMethods[] = {
    {"ping", [](LiveEngineWin&, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(LiveEngineWin::Ping())); }},
    {"status", [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.Status())); }},
    {"isLive", [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.live.load())); }},
    {"stopLive", [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.StopLive())); }},
    {"stopLiveAsync",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         // Answers null straight after the request, so the answer does not say that the stream has
         // ended. stopLive, in contrast, answers with the value StopLive returns.
         e.StopLiveAsync();
         r.success();
     }},
    {"studioInspect",
     [](LiveEngineWin&, const EncodableMap* a, MethodResult& r) {
         // Needs no engine, only the file named by "path". Without arguments it answers empty
         // text, so the caller gets a string on either path.
         r.success(EncodableValue(a ? inspectGlb(mapGetString(*a, "path")) : std::string()));
     }},
};

// --- going live, cameras, microphones and the audio desk: without arguments a setter
// calls nothing and answers null
#define LIVE_SETTER_METHOD(NAME, ...)                                                                                \
    {NAME, [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {                                        \
         if (args) {                                                                                                 \
             const EncodableMap& a = *args;                                                                          \
             __VA_ARGS__;                                                                                            \
         }                                                                                                           \
         r.success();                                                                                                \
     }}

// The rows here whose names begin with vc act on the engine's own sound settings and not on the
// call controller, unlike the guest tables below. checkConcurrentCameras, updateOrientation and
// keepScreenOn touch nothing, yet they need their rows: without them dispatch would report the
// names as unknown. Defaults below zero, such as -1 for a microphone or -2 for an extra one's
// device, keep a missing number apart from device 0.
const LiveMethodEntry kLiveOutputMethods[] = {
    {"armRecording",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         e.ArmRecording();
         r.success();
     }},
    {"cancelGoLive",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.CancelGoLive())); }},
    {"goLive",
     [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {
         // An empty map stands in for missing arguments, so even a bare call reaches GoLive, with
         // 4000 kbit/s and recording off.
         const EncodableMap& a = liveArgsOrEmpty(args);
         // 100 kbit/s to 100 Mbit/s: the encoder refuses a rate outside its range.
         e.GoLive(liveArgIntWithin(a, "videoBitrateKbps", 4000, 100, 100000), mapGetString(a, "url"), mapGetString(a, "key"),
                  mapGetBool(a, "record", false), mapGetString(a, "recordPath"));
         // This true says only that the request was passed on; no outcome of GoLive is read here.
         r.success(EncodableValue(true));
     }},
    {"goLiveMulti",
     [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {
         const EncodableMap& a = liveArgsOrEmpty(args);
         std::vector<LiveMultiTarget> targets;
         // An output without an id or a url is dropped without an error and the rest go ahead. Of
         // three outputs where one lacks its url, two are started, and the answer does not mention
         // the third.
         for (const EncodableMap* item : tarnwick::mapGetMapList(a, "outputs")) {
             LiveMultiTarget t{mapGetString(*item, "id"), mapGetString(*item, "url")};
             if (!t.id.empty() && !t.url.empty())
                 targets.push_back(std::move(t));
         }
         // The list is checked after filtering, so outputs that were all incomplete fail just like
         // an empty list. The error is given before the engine is touched, and the return keeps
         // the success below from answering a second time.
         if (targets.empty()) {
             r.error("INVALID", "no destinations");
             return;
         }
         // The same default and bounds as in goLive; a change to the range has to be made in both
         // places.
         e.GoLiveMulti(liveArgIntWithin(a, "videoBitrateKbps", 4000, 100, 100000), targets);
         r.success(EncodableValue(true));
     }},
    LIVE_SETTER_METHOD("updateCamera", e.UpdateCamera(mapGetDouble(a, "scale", 1.0), mapGetDouble(a, "offsetX", 0.0),
                                                      mapGetDouble(a, "offsetY", 0.0))),
    LIVE_SETTER_METHOD("switchCamera", e.SwitchCamera(mapGetBool(a, "front", false))),
    LIVE_SETTER_METHOD("setCameraEnabled", e.SetCameraEnabled(mapGetBool(a, "on", false))),
    LIVE_SETTER_METHOD("setBrightness", e.SetBrightness(mapGetDouble(a, "value", 0.0))),
    {"restartCamera",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.RestartCamera())); }},
    LIVE_SETTER_METHOD("setCameraDevice", e.SetCameraDevice(mapGetInt(a, "id", 0))),
    {"currentCamera",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.cameraIndex.load())); }},
    {"availableCamerasAsync",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         // The null answered here only acknowledges the request. The list itself is fetched by
         // calling availableCamerasResult until it gives text.
         e.AvailableCamerasAsync();
         r.success();
     }},
    {"availableCamerasResult", liveGatheredList<&LiveEngineWin::AvailableCamerasResult>},
    {"checkConcurrentCameras",
     [](LiveEngineWin&, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(false)); }},
    {"updateOrientation", [](LiveEngineWin&, const EncodableMap*, MethodResult& r) { r.success(); }},
    {"keepScreenOn", [](LiveEngineWin&, const EncodableMap*, MethodResult& r) { r.success(); }},
    LIVE_SETTER_METHOD("setSoundEngine",
                       e.SetSoundEngine(mapGetString(a, "engine"), liveArgIntWithin(a, "monitorBufferMs", 20, 0, 1000),
                                        mapGetBool(a, "keepInStep", false), mapGetString(a, "guestCushion"))),
    {"soundDiagnostics",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.SoundDiagnostics())); }},
    LIVE_SETTER_METHOD("setMicMuted", e.SetMicMuted(mapGetBool(a, "on", false))),
    LIVE_SETTER_METHOD("setMicSource", e.SetMicSource(mapGetInt(a, "id", -1))),
    {"availableMicsAsync",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         // Works like the camera pair: this call starts the gathering and availableMicsResult
         // hands over the text.
         e.AvailableMicsAsync();
         r.success();
     }},
    {"availableMicsResult", liveGatheredList<&LiveEngineWin::AvailableMicsResult>},
    {"currentMic",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.CurrentMic())); }},
    LIVE_SETTER_METHOD("setMonitorAudio", e.SetMonitorAudio(mapGetBool(a, "on", false))),
    LIVE_SETTER_METHOD("setMicMonitor", e.SetMicMonitor(mapGetBool(a, "on", false))),
    LIVE_SETTER_METHOD("setSourceGain", e.SetSourceGain(mapGetString(a, "tag"), mapGetDouble(a, "gain", 1.0))),
    LIVE_SETTER_METHOD("setExtraMic", e.SetExtraMic(mapGetInt(a, "slot", -1), mapGetInt(a, "device", -2),
                                                    mapGetBool(a, "stream", false), mapGetBool(a, "monitor", false),
                                                    mapGetDouble(a, "gain", 1.0))),
    {"sourceLevels",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.SourceLevels())); }},
    LIVE_SETTER_METHOD("setAudioBitrate", e.SetAudioBitrate(liveArgIntWithin(a, "bps", 128000, 0, 512000))),
    {"retryMic", [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.RetryMic())); }},
    LIVE_SETTER_METHOD("setMixerOpen", e.SetMixerOpen(mapGetBool(a, "on", false))),
    LIVE_SETTER_METHOD("vcSetCallsBus", e.SetCallsBus(mapGetBool(a, "present", false), mapGetBool(a, "stream", false),
                                                      mapGetBool(a, "monitor", false), mapGetDouble(a, "gain", 1.0))),
    LIVE_SETTER_METHOD("vcSetPeerMuted", e.SetPeerMuted(mapGetString(a, "slot"), mapGetBool(a, "muted", false))),
    LIVE_SETTER_METHOD("vcSetPeerListen", e.SetPeerListen(mapGetString(a, "slot"), mapGetBool(a, "on", false))),
    LIVE_SETTER_METHOD("vcSetTalkback", e.SetTalkback(mapGetBool(a, "on", false))),
    LIVE_SETTER_METHOD("vcSetMicToGuests", e.SetMicToGuests(mapGetBool(a, "on", false))),
};
#undef LIVE_SETTER_METHOD

// --- device and source lists, read on the calling thread (the engine's factory enumerates
// the system's devices unless a test gave it others)
const LiveMethodEntry kLiveListMethods[] = {
    {"availableCameras",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         // Answers with the list itself, so the calling thread is held for as long as the
         // enumeration takes. The Async and Result pair of the output table avoids that wait.
         r.success(EncodableValue(formatDeviceList(e.sourceFactory()->listCameras())));
     }},
    {"availableMics",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(formatDeviceList(e.sourceFactory()->listMicrophones())));
     }},
    {"browserAvailable",
     [](LiveEngineWin&, const EncodableMap*, MethodResult& r) {
         // A question about the browser source in general, asked of the class itself, so it needs
         // neither a window number nor an open page.
         r.success(EncodableValue(LiveCefSourceWin::isAvailable()));
     }},
    {"browserInteracting",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(e.BrowserInteracting()));
     }},
    {"browserTitles",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(formatPageLines(e.BrowserTitles())));
     }},
    {"browserMedia",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(formatPageLines(e.BrowserMedia())));
     }},
    {"screenMonitors",
     [](LiveEngineWin&, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(LiveScreenCaptureWin::listMonitorsJson()));
     }},
    {"screenWindows",
     [](LiveEngineWin&, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(LiveScreenCaptureWin::listWindowsJson()));
     }},
    {"deckLinkAvailable",
     [](LiveEngineWin&, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(isDeckLinkDriverPresent())); }},
    {"deckLinkDriverIssue",
     [](LiveEngineWin&, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(describeDeckLinkDriverIssue()));
     }},
};

// --- video-call guests, on the engine's call controller
const LiveMethodEntry kLiveGuestMethods[] = {
    {"vcInit",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Starts the controller even when no arguments came, with the value mapGetString gives
         // for a missing "ice".
         e.videoCall().init(mapGetString(liveArgsOrEmpty(a), "ice"));
         r.success();
     }},
    {"vcAddTunnel",
     [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {
         const EncodableMap& a = liveArgsOrEmpty(args);
         const std::string guest = mapGetString(a, "guest");
         const int32_t port = mapGetInt(a, "port", 0);
         const std::string ice = mapGetString(a, "ice");
         // The "ice" text chooses the kind of tunnel: empty or missing means a plain one by guest
         // and port, anything else goes along to the public one. A missing port reaches either of
         // them as 0.
         if (ice.empty())
             e.videoCall().addTunnel(guest, port);
         else
             e.videoCall().addPublicTunnel(guest, port, ice);
         r.success();
     }},
    {"vcSetPeerIce",
     [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {
         const EncodableMap& a = liveArgsOrEmpty(args);
         e.videoCall().setPeerIce(mapGetString(a, "guest"), mapGetString(a, "ice"));
         r.success();
     }},
    {"vcHandleOfferAsync",
     [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {
         const EncodableMap& a = liveArgsOrEmpty(args);
         // The answer to the offer is not ready when this call returns, hence the null below. The
         // caller collects it later through vcTakeAnswer under the same guest name.
         e.videoCall().handleOfferAsync(mapGetString(a, "guest"), mapGetString(a, "sdp"));
         r.success();
     }},
    {"vcTakeAnswer",
     [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {
         std::string answer;
         // Null means there is no answer to hand over for this guest at the moment, so the caller
         // can ask again.
         if (e.videoCall().takeAnswer(mapGetString(liveArgsOrEmpty(args), "guest"), answer))
             r.success(EncodableValue(std::move(answer)));
         else
             r.success();
     }},
    {"vcSendCtrl",
     [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {
         // The test on args comes first, so without arguments nothing is sent and the caller gets
         // false instead of null.
         const bool sent =
             args && e.videoCall().sendCtrl(mapGetString(*args, "guest"), mapGetString(*args, "json"));
         r.success(EncodableValue(sent));
     }},
    {"vcAudioAlive",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(e.videoCall().audioAlive()));
     }},
    {"vcTakeEvents",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(e.videoCall().takeEvents()));
     }},
};

// Takes a variable number of macro arguments so that a row's code may contain a comma outside
// parentheses. It differs from the rows above in its guard: without arguments the controller is
// not called at all, whereas vcInit, for one, runs on defaults.
#define LIVE_GUEST_SETTER(NAME, ...)                                                                                 \
    {NAME, [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {                                        \
         if (args) {                                                                                                 \
             const EncodableMap& a = *args;                                                                          \
             __VA_ARGS__;                                                                                            \
         }                                                                                                           \
         r.success();                                                                                                \
     }}

// Kept apart from kLiveGuestMethods only because of this guard; both tables end up in the same
// lookup. The rows name their guest by text, except vcSetHostCam, which is a single switch for the
// host.
const LiveMethodEntry kLiveGuestSetters[] = {
    LIVE_GUEST_SETTER("vcHandleAnswer", e.videoCall().handleAnswer(mapGetString(a, "guest"), mapGetString(a, "sdp"))),
    LIVE_GUEST_SETTER("vcAddCandidate",
                      e.videoCall().addCandidate(mapGetString(a, "guest"), mapGetString(a, "candidate"),
                                                 mapGetString(a, "sdpMid"), mapGetInt(a, "sdpMLineIndex", 0))),
    LIVE_GUEST_SETTER("vcSetMuted", e.videoCall().setMuted(mapGetString(a, "guest"), mapGetBool(a, "muted", false))),
    LIVE_GUEST_SETTER("vcSetHostCam", e.videoCall().setHostCam(mapGetBool(a, "on", false))),
};
#undef LIVE_GUEST_SETTER

// --- window source controls: pages, network streams and 3D studios (without arguments a
// control calls nothing; the text answers are then empty)
#define LIVE_SOURCE_CONTROL(NAME, ...)                                                                              \
    {NAME, [](LiveEngineWin& e, const EncodableMap* args, MethodResult& r) {                                        \
         if (args) {                                                                                                 \
             const EncodableMap& a = *args;                                                                          \
             const int32_t win = liveWin(a);                                                                         \
             __VA_ARGS__;                                                                                            \
         }                                                                                                           \
         r.success();                                                                                                \
     }}

// The rows made by the macro read the window number first and pass -1 on when it is missing.
// studioShot does the same with "ms", so a missing duration is not confused with a requested 0.
// The rows written out below either answer with text or, like retryOutput, are addressed by an id.
const LiveMethodEntry kLiveSourceControls[] = {
    LIVE_SOURCE_CONTROL("setBrowserInteractive", e.SetBrowserInteractive(win, mapGetBool(a, "on", false))),
    LIVE_SOURCE_CONTROL("reloadBrowser", e.ReloadBrowser(win)),
    LIVE_SOURCE_CONTROL("browserSeek", e.BrowserSeek(win, mapGetDouble(a, "sec", 0.0))),
    LIVE_SOURCE_CONTROL("browserPlay", e.BrowserPlay(win, mapGetBool(a, "on", false))),
    LIVE_SOURCE_CONTROL("browserVolume", e.BrowserVolume(win, mapGetDouble(a, "v", 1.0))),
    LIVE_SOURCE_CONTROL("setBrowserPaused", e.SetBrowserPaused(win, mapGetBool(a, "on", false))),
    LIVE_SOURCE_CONTROL("setBrowserMuted", e.SetBrowserMuted(win, mapGetBool(a, "on", false))),
    LIVE_SOURCE_CONTROL("reconnectNetwork", e.ReconnectNetwork(win)),
    LIVE_SOURCE_CONTROL("studioShot", e.StudioShot(win, mapGetString(a, "shot"), mapGetInt(a, "ms", -1))),
    LIVE_SOURCE_CONTROL("studioSequence", e.StudioSequence(win, mapGetString(a, "seq"))),
    LIVE_SOURCE_CONTROL("studioView", e.StudioView(win, mapGetString(a, "pose"))),
    LIVE_SOURCE_CONTROL("studioMotion", e.StudioMotion(win, mapGetString(a, "id"), mapGetDouble(a, "from", 0.0),
                                                       mapGetBool(a, "play", false))),
    // An output, not a window: no window number to read.
    {"retryOutput",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         if (a)
             e.RetryOutput(mapGetString(*a, "id"));
         r.success();
     }},
    {"networkStatus",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         r.success(EncodableValue(a ? e.NetworkStatus(liveWin(*a)) : std::string()));
     }},
    {"studioPick",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         r.success(EncodableValue(
             a ? e.StudioPick(liveWin(*a), mapGetDouble(*a, "x", 0.0), mapGetDouble(*a, "y", 0.0)) : std::string()));
     }},
    {"studioStatus",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         r.success(EncodableValue(a ? e.StudioStatus(liveWin(*a)) : std::string()));
     }},
};
#undef LIVE_SOURCE_CONTROL

// --- the projector and the capture cards
const LiveMethodEntry kLiveCardMethods[] = {
    {"openProjector",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Without arguments the projector is not opened and the answer is false; otherwise the
         // answer is what OpenProjector returned. Callers therefore always get a bool.
         r.success(EncodableValue(a && e.OpenProjector(mapGetString(*a, "monitor"), mapGetBool(*a, "fullscreen", false))));
     }},
    {"closeProjector",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         e.CloseProjector();
         r.success();
     }},
    {"projectorOpen",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) { r.success(EncodableValue(e.ProjectorOpen())); }},
    {"deckLinkDevices",
     [](LiveEngineWin&, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(formatDeckLinkInputs(listDeckLinkInputs())));
     }},
    {"deckLinkOutputDevices",
     [](LiveEngineWin&, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(formatDeckLinkOutputs(listDeckLinkOutputs())));
     }},
    {"deckLinkPreview",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // The configuration is read from the top level of the arguments. The null answer tells
         // nothing about the card: pictures come from deckLinkPreviewFrame and the state from
         // deckLinkPreviewStatus, both asked for separately.
         if (a)
             e.DeckLinkPreview(parseDeckLinkConfig(*a));
         r.success();
     }},
    {"deckLinkPreviewStop",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         e.DeckLinkPreviewStop();
         r.success();
     }},
    {"deckLinkPreviewFrame",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         std::vector<uint8_t> pixels;
         int32_t width = 0, height = 0;
         // Null means that there is no picture to hand over, so a caller that polls simply tries
         // again.
         if (!e.DeckLinkPreviewFrame(pixels, width, height)) {
             r.success();
             return;
         }
         // The same layout as grabPreview, so one reader can serve both: 1920 x 1080 begins with
         // 80 07 00 00 38 04 00 00, followed by the pixels. A change to either header has to be
         // made in both.
         std::vector<uint8_t> bytes;
         bytes.reserve(8 + pixels.size());
         for (const uint32_t v : {uint32_t(width), uint32_t(height)})
             for (int shift = 0; shift < 32; shift += 8)
                 bytes.push_back(uint8_t(v >> shift));
         bytes.insert(bytes.end(), pixels.begin(), pixels.end());
         r.success(EncodableValue(std::move(bytes)));
     }},
    {"deckLinkPreviewStatus",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(formatDeckLinkPreviewStatus(e.DeckLinkPreviewState())));
     }},
    {"deckLinkOutputStart",
     [](LiveEngineWin& e, const EncodableMap* a, MethodResult& r) {
         // Whatever start reports is not passed on; the caller learns how the output fares from
         // deckLinkOutputStatus.
         if (a)
             e.deckLinkOut().start(parseDeckLinkOutConfig(*a));
         r.success();
     }},
    {"deckLinkOutputStop",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         e.deckLinkOut().stop();
         r.success();
     }},
    {"deckLinkOutputStatus",
     [](LiveEngineWin& e, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(formatDeckLinkOutputStatus(e.deckLinkOut().status())));
     }},
};

// Methods that need the plug-in itself (its preview texture), not only its engine.
using LivePluginMethodFn = void (*)(LiveStreamPlugin&, const EncodableMap*, MethodResult&);

// Like LiveMethodEntry, but the function receives the plug-in and reaches the engine through it.
// These rows are searched first, so a name listed here hides an engine row of the same name.
struct LivePluginMethodEntry {
    const char* name;
    LivePluginMethodFn run;
};

// The guest rows pair a step on the call controller with one on the plug-in's textures, and both
// halves must stay together: the controller knows the guest, while the plug-in holds the texture
// registered under the guest's name.
const LivePluginMethodEntry kLivePluginMethods[] = {
    {"vcRelease",
     [](LiveStreamPlugin& p, const EncodableMap*, MethodResult& r) {
         // Ends the calls first and then drops the guest textures, the same order that
         // vcRemoveGuest uses for one guest.
         p.engine().videoCall().release();
         p.releaseGuestTextures();
         r.success();
     }},
    {"vcAddGuest",
     [](LiveStreamPlugin& p, const EncodableMap* args, MethodResult& r) {
         const EncodableMap& a = liveArgsOrEmpty(args);
         const std::string guest = mapGetString(a, "guest");
         // Stays -1 when addGuest returns no source. In that case no texture is registered, and
         // the caller recognises the failure by the negative id, not by an error.
         int64_t id = -1;
         if (auto source = p.engine().videoCall().addGuest(guest, mapGetString(a, "invite")))
             id = p.registerGuestTexture(guest, std::move(source));
         // The cast makes the argument match %lld, since int64_t is a plain long on some
         // platforms.
         std::fprintf(stderr, "[LiveVC] guest %s texture %lld\n", guest.c_str(), static_cast<long long>(id));
         r.success(EncodableValue(id));
     }},
    {"vcRemoveGuest",
     [](LiveStreamPlugin& p, const EncodableMap* args, MethodResult& r) {
         const std::string guest = mapGetString(liveArgsOrEmpty(args), "guest");
         // The controller lets go of the guest before the texture is unregistered. Leaving out the
         // second step would keep a texture under the name of a guest who is gone.
         p.engine().videoCall().removeGuest(guest);
         p.unregisterGuestTexture(guest);
         r.success();
     }},
    {"remuxRecording",
     [](LiveStreamPlugin& p, const EncodableMap* a, MethodResult& r) { p.remuxRecording(a, r); }},
    {"remuxStatus",
     [](LiveStreamPlugin& p, const EncodableMap*, MethodResult& r) {
         // Gathers the repack state under three fixed keys so that a caller can poll it with one
         // call; remuxProgress gives the progress number alone.
         EncodableMap status;
         status[EncodableValue("running")] = EncodableValue(p.repackRunningNow());
         status[EncodableValue("progress")] = EncodableValue(p.repackProgressNow());
         status[EncodableValue("error")] = EncodableValue(p.repackErrorNow());
         r.success(EncodableValue(std::move(status)));
     }},
    {"remuxProgress",
     [](LiveStreamPlugin& p, const EncodableMap*, MethodResult& r) {
         r.success(EncodableValue(p.repackProgressNow()));
     }},
    {"startPreview",
     [](LiveStreamPlugin& p, const EncodableMap* a, MethodResult& r) {
         LiveEngineWin& e = p.engine();
         // A size no engine can compose is refused whether or not a preview runs: the
         // caller must not take the running texture for an answer to what it asked.
         const LivePreviewConfig config = a ? parsePreviewConfig(*a) : LivePreviewConfig{};
         // An empty text means the size is acceptable; any other text goes to the caller as the
         // error message. Without arguments the defaults of LivePreviewConfig are put to the same
         // test.
         if (const std::string refusal = previewConfigRefusal(config); !refusal.empty()) {
             r.error("LIVE_UNAVAILABLE", refusal);
             return;
         }
         // The running compose thread keeps its canvas size: a new texture of another size
         // would show its pictures black or sheared, so the one it feeds stays.
         if (e.previewRunning.load() && p.textureId() >= 0) {
             // The requested configuration is dropped here and the caller gets the id of the
             // running texture, which may have another size. Both conditions are needed: a running
             // preview without a texture has no id to answer with, so it goes on to the setup
             // below.
             r.success(EncodableValue(p.textureId()));
             return;
         }
         // The texture gets its size before the preview starts, so the first pictures already find
         // one that fits them. Its id is answered only once the start has succeeded.
         const int64_t id = p.setPreviewSize(config.width, config.height);
         if (!e.StartPreview(config)) {
             // The reason is asked for right after the failed start. The fixed sentence is used
             // only when the engine gives none, so the error never has an empty message.
             const std::string why = e.previewError();
             r.error("LIVE_UNAVAILABLE", why.empty() ? "Camera could not start." : why);
             return;
         }
         r.success(EncodableValue(id));
     }},
};

// Joins the engine tables into one lookup by name. The table is built on the first call, and the
// language guarantees that this happens once even when several threads arrive together; afterwards
// it is only read. The keys are views of the string literals in the rows, so no names are copied.
const std::unordered_map<std::string_view, LiveMethodFn>& liveMethodTable()
{
    static const auto table = [] {
        std::unordered_map<std::string_view, LiveMethodFn> t;
        // Takes the array by reference, which keeps its length and lets one lambda serve tables of
        // different sizes. emplace leaves an existing key alone: if two rows share a name, the one
        // added first wins and the later one is silently ignored.
        auto add = [&t](const auto& entries) {
            for (const LiveMethodEntry& entry : entries)
                t.emplace(entry.name, entry.run);
        };
        // A new table has to be added to this list, or its rows compile but are never found. The
        // order matters only for names that appear twice.
        add(kLiveSceneMethods);
        add(kLiveFrameMethods);
        add(kLiveWindowMethods);
        add(kLiveLayerMethods);
        add(kLiveStageMethods);
        add(kLiveOutputMethods);
        add(kLiveGuestMethods);
        add(kLiveListMethods);
        add(kLiveGuestSetters);
        add(kLiveSourceControls);
        add(kLiveCardMethods);
        return t;
    }();
    return table;
}

} // namespace

// Tells whether a name belongs to the preview set, by exact, case-sensitive match, without running
// anything. The list is kept by hand beside the tables, so a new method answers false until its
// name is added here too. For instance startPreview and status are in it, while goLive and isLive
// are not.
bool isPreviewLiveMethod(std::string_view name)
{
    // Holds views of literals, so a lookup by string_view needs no temporary string.
    static const std::unordered_set<std::string_view> names = {
        "ping", "status", "startPreview", "stopLive", "stopLiveAsync", "setScene", "setStickers", "setFrame",
        "setFrameVisible", "setFrameGap", "setFrameRect", "setLayoutOnly", "setBackground", "setWindowMonitor",
        "setWindowPaused", "setWindowLoop", "seekWindow", "setWindowClip", "windowStatus", "pickColor",
        "setFramePaused", "seekFrame", "frameStatus", "requestFrameSlots", "frameSlots", "grabPreview",
        "updateText", "reloadTextItems", "updateWindowRotation", "updateWindowCrop", "updateWindowTransform",
        "updateWindowBg", "setWindowFitBlur", "setWindowBoxRotation", "setWindowPin", "setWindowReflection",
        "updateLogo", "setLogoActive", "setLogoVisible", "setOverlay", "updateOverlay", "setOverlayVisible",
        "setScroll", "updateScroll", "setScrollVisible", "setStamp", "setStampVisible", "previewAd", "setIdle",
        "studioShot", "studioSequence", "studioView", "studioStatus", "studioInspect", "studioMotion",
        "studioPick"};
    return names.count(name) != 0;
}

// Runs the method called name and returns whether that name is known, not whether the method
// succeeded: goLiveMulti without usable outputs answers an error, yet this returns true. On false,
// result has not been touched and the caller still has to answer it. args may be null, and each
// row deals with that itself.
bool dispatchLiveMethod(LiveStreamPlugin& plugin, const std::string& name, const EncodableMap* args,
                        MethodResult& result)
{
    // A plain walk is enough for these few rows. They come first because their functions have
    // another signature and cannot share the engine lookup.
    for (const LivePluginMethodEntry& entry : kLivePluginMethods)
        if (name == entry.name) {
            entry.run(plugin, args, result);
            return true;
        }
    const auto& table = liveMethodTable();
    // The std::string converts to a string_view for the search, so no copy is made; the view need
    // only last for this call.
    const auto it = table.find(name);
    if (it == table.end())
        return false;
    // Engine rows receive just the engine, so a row that also needs the plug-in's textures or its
    // repacking belongs in kLivePluginMethods.
    it->second(plugin.engine(), args, result);
    return true;
}

} // namespace tarnwicklive
