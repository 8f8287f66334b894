// The engine's status text: one compact JSON object the app polls about once a second.
// Numbers are written without the process locale.
#include "live/engine/live_engine_win.h"

#include <algorithm>
#include <atomic>

#include "live/common/live_numbers.h"
#include "live/engine/live_status_text.h"
#include "live/sources/live_media_source_win.h"

namespace tarnwicklive {

std::string LiveEngineWin::Status()
{
    return StatusAt(nowNs());
}

std::string LiveEngineWin::StatusAt(int64_t now)
{
    const bool isLive = live.load();
    // A lost stream is live only until the app stops it; it no longer runs.
    const bool runs = isLive && !streamLost.load();
    const int64_t uptime = isLive ? (now - liveStartNs.load()) / 1000000000LL : 0;
    const auto flag = [](bool on) { return on ? "true" : "false"; };

    std::string text = "{\"srcAR\":{";
    bool first = true;
    for (size_t i = 0; i < srcAR.size(); ++i) {
        // Written by the compose thread while windows are drawn.
        const double aspect = std::atomic_ref<double>(srcAR[i]).load(std::memory_order_relaxed);
        if (!(aspect > 0))
            continue;
        if (!first)
            text += ',';
        first = false;
        text += '"' + std::to_string(i) + "\":" + writeFixed(aspect, 6);
    }
    text += "},\"running\":";
    text += flag(runs);
    text += ",\"uptimeSec\":" + std::to_string(uptime);
    text += ",\"width\":" + std::to_string(statusWidth_.load());
    text += ",\"height\":" + std::to_string(statusHeight_.load());
    const int64_t sent = framesSent.load();
    const int64_t repeated = repeatedSlots.load();
    int32_t fps = 0;
    {
        std::lock_guard lock(outputLock);
        const double elapsed = double(now - fpsTime) / 1e9;
        // The rate of new pictures: frames sent that showed the picture before again are
        // what a viewer sees as a frozen program. Polls closer than 0.9 s keep the last rate.
        if (elapsed >= 0.9) {
            const int64_t fresh = std::max<int64_t>(0, (sent - fpsFrames) - (repeated - fpsRepeated));
            const double rate = double(fresh) / elapsed + 0.5;
            fpsValue = rate > 0 ? saturatingInt(rate) : 0;
            fpsFrames = sent;
            fpsRepeated = repeated;
            fpsTime = now;
        }
        fps = isLive ? fpsValue : 0;
    }
    text += ",\"fps\":" + std::to_string(fps);
    text += ",\"framesSent\":" + std::to_string(sent);
    text += ",\"repeatedSlots\":" + std::to_string(isLive ? repeated : 0);
    const int64_t late = LiveMediaSourceWin::latePicturesDropped() - lateDroppedAtLive_.load();
    text += ",\"lateDropped\":" + std::to_string(isLive ? std::max<int64_t>(0, late) : 0);
    LiveDeskPort* deskPort = deskView_.load();
    text += ",\"camera\":";
    text += flag(cameraRunning.load());
    text += ",\"micDead\":";
    text += flag(deskPort && deskPort->micDead());
    text += ",\"recording\":";
    text += flag(recording.load());
    text += ",\"starting\":";
    text += flag(starting.load());
    text += ",\"stopping\":";
    text += flag(stopping.load());
    text += ",\"recordingOk\":";
    text += flag(recordingOk.load());
    text += ",\"stopPhase\":" + std::to_string(stopPhase.load());
    text += ",\"diskError\":";
    text += flag(diskError.load());
    std::string error, label;
    {
        std::lock_guard lock(outputLock);
        error = startError;
        label = encoderLabel;
    }
    writeJsonTextField(text, "startError", error);
    writeJsonTextField(text, "encoder", label);
    writeJsonTextField(text, "lastError", muxer_.lastError());
    text += ",\"outputs\":" + multistream_.outputsJson();
    text += '}';
    return text;
}

} // namespace tarnwicklive
