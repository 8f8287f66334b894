// Small controls of the live channel: the next cover, whole-picture modes, frame slots, the
// program picture grab and colour pick, window settings (posted to the compose thread), the
// own camera's placement and the scene music.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <cmath>

#include "live/common/live_numbers.h"
#include "live/json/json_reader.h"
#include "live/json/scene_reader.h"
#include "live/sources/live_music_source_win.h"

namespace tarnwicklive {

namespace {

// Carries control calls over to the compose side by three routes: atomics for single values,
// locked fields for covers, frame slots and grabbed pixels, and closures posted to the render
// thread for windows and music. Two calls work as request and answer. Frame slots use a generation
// number that the caller asks about later, while the picture grab raises a flag and waits up to
// this many rounds of about 10 ms, a wait PickColor shares.
constexpr int kControlGrabTries = 30;

// The results match the cases in DrawCover: 1 wipe, 2 picture, 3 clip, 4 fade. A picture or clip
// without a path falls through to 0, the same answer as an unknown type.
int32_t controlCoverType(const std::string& type, const std::string& path)
{
    if (type == "color" || type == "colour" || type == "wipe")
        return 1;
    if (type == "image" && !path.empty())
        return 2;
    if (type == "video" && !path.empty())
        return 3;
    if (type == "fade")
        return 4;
    return 0;
}

} // namespace

void LiveEngineWin::SetNextCover(const std::string& type, uint32_t argb, const std::string& path, int32_t durationMs,
                                 const LiveChromaKey& chroma, bool sound)
{
    const int32_t kind = controlCoverType(type, path);
    // Kind 0 leaves no cover armed, yet the path, key, sound, colour and duration are still
    // stored. The other kinds go through ArmCover.
    if (kind == 0) {
        {
            std::lock_guard lock(coverLock);
            nextCoverPath = path;
            nextCoverChroma_ = chroma;
            nextCoverSound_ = sound;
        }
        nextCoverType.store(0);
        nextCoverArmed.store(false);
        nextCoverColor.store(argb);
        // Zero and negative durations become 1500 ms, while 200 stays 200.
        nextCoverDurationMs.store(durationMs > 0 ? durationMs : 1500);
        return;
    }
    ArmCover(kind, argb, durationMs, path, chroma, sound);
}

LiveChromaKey LiveEngineWin::nextCoverKey() const
{
    // The key has several fields, so it is copied out under the lock and a caller cannot get half
    // of an old key and half of a new one.
    std::lock_guard lock(coverLock);
    return nextCoverChroma_;
}

void LiveEngineWin::SetFadeToBlack(bool on, int32_t ms)
{
    // The duration goes in before the switch, so a reader that sees the new switch value also
    // finds its duration.
    fadeDurationMs.store(ms > 0 ? ms : 600);
    fadeToBlack.store(on);
}

int32_t LiveEngineWin::RequestFrameSlots()
{
    int32_t generation = 0;
    {
        std::lock_guard lock(frameSlotLock);
        // Counting under the lock gives two callers at the same moment different generations.
        generation = ++slotRequestCounter_;
    }
    frameSlotRequest.store(generation);
    return generation;
}

bool LiveEngineWin::FrameSlots(int32_t generation, std::vector<LiveFrameSlot>& slots) const
{
    std::lock_guard lock(frameSlotLock);
    // A later answer serves an earlier request: asking for 3 succeeds once 3 or 4 is published. On
    // false the caller's list is left as it was.
    if (publishedSlotGeneration_ < generation)
        return false;
    slots = publishedSlots_;
    return true;
}

bool LiveEngineWin::GrabPreview(std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    if (!previewRunning.load())
        return false;
    {
        std::lock_guard lock(grabLock);
        // Emptied before the request is raised, so that pixels left from an earlier grab are not
        // taken for this answer.
        grabPixels.clear();
        grabWidth = grabHeight = 0;
    }
    grabRequest.store(true);
    for (int i = 0; i < kControlGrabTries; ++i) {
        {
            // The lock is held for the check and the copy, then released before the sleep, so that
            // the pixels can be filled in between rounds.
            std::lock_guard lock(grabLock);
            if (!grabPixels.empty()) {
                pixels = grabPixels;
                width = grabWidth;
                height = grabHeight;
                return true;
            }
        }
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
    }
    // After some 300 ms the request is withdrawn, so it does not stay raised with nobody waiting
    // for it.
    grabRequest.store(false);
    return false;
}

uint32_t LiveEngineWin::PickColor(double x, double y)
{
    std::vector<uint8_t> pixels;
    int32_t w = 0, h = 0;
    if (!GrabPreview(pixels, w, h) || w <= 0 || h <= 0)
        return 0;
    // Outside numbers (NaN, infinities, huge values) saturate before they become a pixel.
    const int32_t column = std::clamp(saturatingInt(std::isnan(x) ? 0.0 : std::min(x * w, double(w - 1))), 0, w - 1);
    // The inputs are fractions of the picture: with h = 1080, 0.5 gives row 540 and 1.0 gives
    // 1079, not 1080. Negative values and NaN end at row 0.
    const int32_t row = std::clamp(saturatingInt(std::isnan(y) ? 0.0 : std::min(y * h, double(h - 1))), 0, h - 1);
    const size_t at = (size_t(row) * size_t(w) + size_t(column)) * 4;
    if (at + 3 >= pixels.size())
        return 0;
    // The grabbed bytes lie as red, green, blue, alpha and are packed as ARGB: 10 20 30 FF in hex
    // becomes FF102030. A failed pick returns 0, which a fully transparent black pixel gives as
    // well.
    return uint32_t(pixels[at + 3]) << 24 | uint32_t(pixels[at]) << 16 | uint32_t(pixels[at + 1]) << 8 | pixels[at + 2];
}

// The window is looked up by id when the closure runs, so a window gone by then is quietly passed
// over. The change runs after the caller has returned, so it must capture its values by copy,
// never by reference.
void LiveEngineWin::postWindowChange(int32_t win, std::function<void(LiveComposedWindow&)> change)
{
    PostToRenderThread([this, win, change = std::move(change)] {
        for (LiveComposedWindow& w : sceneWindows)
            if (w.spec.id == win)
                change(w);
    });
}

void LiveEngineWin::SetWindowPaused(int32_t win, bool paused)
{
    postSourceChange(win, &LiveWindowRuntime::clip, [paused](LiveClipSource& clip) { clip.setPaused(paused); });
}

void LiveEngineWin::SetWindowLoop(int32_t win, bool loop)
{
    postWindowChange(win, [loop](LiveComposedWindow& w) {
        // The spec keeps the setting even where no clip is running; a running clip has to be told
        // separately.
        w.spec.loop = loop;
        if (w.run.clip)
            w.run.clip->setLoop(loop);
    });
}

void LiveEngineWin::SeekWindow(int32_t win, double fraction)
{
    postSourceChange(win, &LiveWindowRuntime::clip, [fraction](LiveClipSource& clip) { clip.seek(fraction); });
}

void LiveEngineWin::UpdateWindowRotation(int32_t win, double degrees)
{
    postWindowChange(win, [degrees](LiveComposedWindow& w) { w.spec.rotationDeg = degrees; });
}

void LiveEngineWin::UpdateWindowCrop(int32_t win, double left, double top, double right, double bottom)
{
    postWindowChange(win, [=](LiveComposedWindow& w) {
        w.spec.cropL = left;
        w.spec.cropT = top;
        w.spec.cropR = right;
        w.spec.cropB = bottom;
    });
}

void LiveEngineWin::UpdateWindowTransform(int32_t win, double scale, double offX, double offY, double alpha,
                                          int32_t srcFit, double stretchX, double stretchY)
{
    postWindowChange(win, [=](LiveComposedWindow& w) {
        w.spec.scale = scale;
        w.spec.offX = offX;
        w.spec.offY = offY;
        w.spec.alpha = alpha;
        w.spec.srcFit = srcFit;
        w.spec.stretchX = stretchX;
        w.spec.stretchY = stretchY;
    });
}

void LiveEngineWin::UpdateWindowBg(int32_t win, double scale, double offX, double offY, int32_t fit, bool alwaysGiven,
                                   bool always)
{
    postWindowChange(win, [=](LiveComposedWindow& w) {
        w.spec.bgScale = scale;
        w.spec.bgOffX = offX;
        w.spec.bgOffY = offY;
        // A negative fit means not given and keeps the window's present one, just as alwaysGiven
        // guards the flag below.
        if (fit >= 0)
            w.spec.bgFit = fit;
        if (alwaysGiven)
            w.spec.bgAlways = always;
    });
}

void LiveEngineWin::SetWindowReflection(int32_t win, const std::string& json)
{
    // An empty or unreadable text gives the default reflection back.
    LiveWindowSpec settings;
    // The text is parsed on the calling thread, so the closure carries only finished values and
    // the render thread does no parsing.
    JsonValue value;
    if (!json.empty() && parseJson(json, value))
        parseReflection(&value, settings);
    postWindowChange(win, [settings](LiveComposedWindow& w) {
        w.spec.reflGiven = settings.reflGiven;
        w.spec.reflHidden = settings.reflHidden;
        w.spec.reflTarget = settings.reflTarget;
        w.spec.reflDx = settings.reflDx;
        w.spec.reflDy = settings.reflDy;
        w.spec.reflFade = settings.reflFade;
        w.spec.reflStrength = settings.reflStrength;
        w.spec.reflBlur = settings.reflBlur;
        w.spec.reflZoom = settings.reflZoom;
        w.spec.reflPanX = settings.reflPanX;
        w.spec.reflPanY = settings.reflPanY;
        w.spec.reflPin = settings.reflPin;
    });
}

void LiveEngineWin::SetWindowPin(int32_t win, const std::array<double, 8>& pin)
{
    // NaN counts as set: only eight zeros turn the pin off.
    const bool active = std::any_of(pin.begin(), pin.end(), [](double v) { return !(v == 0.0); });
    postWindowChange(win, [pin, active](LiveComposedWindow& w) {
        w.spec.pin = pin;
        w.spec.pinActive = active;
    });
}

void LiveEngineWin::SetWindowBoxRotation(int32_t win, double degrees)
{
    postWindowChange(win, [degrees](LiveComposedWindow& w) { w.spec.boxRot = degrees; });
}

void LiveEngineWin::SetWindowFitBlur(int32_t win, bool on)
{
    postWindowChange(win, [on](LiveComposedWindow& w) { w.spec.fitBlur = on; });
}

void LiveEngineWin::UpdateCamera(double scale, double offsetX, double offsetY)
{
    cameraScale.store(scale);
    cameraOffsetX.store(offsetX);
    cameraOffsetY.store(offsetY);
}

void LiveEngineWin::UpdateSceneAudio(const std::string& id, double gain, bool loop)
{
    // A gain that is not a number keeps the track's gain: taken as 0 it would mute the bed.
    const bool gainGiven = std::isfinite(gain);
    // The 0.0 is only a filler, since the closure returns before using it when no gain was given.
    // A gain of 1.7 becomes 1.0.
    const double clamped = gainGiven ? std::clamp(gain, 0.0, 1.0) : 0.0;
    PostToRenderThread([this, id, gainGiven, clamped, loop] {
        SceneMusic* target = nullptr;
        for (SceneMusic& music : sceneMusic)
            if (!target && music.id == id)
                target = &music;
        // Second try, when no music carries the id itself: the scene's track with this id is
        // looked up and matched to the music by path. The checks on target keep the first match.
        for (const LiveAudioTrack& track : currentScene.audios)
            if (!target && track.id == id)
                for (SceneMusic& music : sceneMusic)
                    if (!target && music.path == track.path)
                        target = &music;
        if (!target)
            return;
        target->loop = loop;
        if (target->source)
            target->source->loop.store(loop);
        // The loop setting is already applied here, so a call with an unusable gain still changes
        // it.
        if (!gainGiven)
            return;
        target->gain = clamped;
        if (target->source)
            target->source->gain.store(clamped);
        // The gain is held in three places, the music entry, its source and the desk, and they
        // must agree. Only the desk needs this lock.
        std::lock_guard lock(audioDeviceLock);
        if (desk_)
            desk_->setGain(target->deskId, clamped);
    });
}

} // namespace tarnwicklive
