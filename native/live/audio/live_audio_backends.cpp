/*
 * Picks the sound back end, lists capture devices and keeps the shared setting and status texts
 * behind one mutex. openAudioContext walks audioBackendOrder and returns the first context that
 * reports a device. captureDevices turns the inputs of such a context into entries with stable
 * ids, and listMicrophones chains the two. Device queries run under rtAudioProbeLock, which is
 * separate from the settings lock.
 */
#include "live/audio/live_audio_backends.h"

#include <cstdint>
#include <map>

#include <RtAudio.h>

#include <mutex>

#include "core/audio/rt_audio_loss.h"

namespace tarnwicklive {

namespace {

std::mutex& audioSettingsLock()
{
    static std::mutex lock;
    return lock;
}

// The reference may be used only while audioSettingsLock is held; callers outside get a copy.
std::string& backendSettingText()
{
    static std::string text = "auto";
    return text;
}

std::string& micStatusLine()
{
    static std::string text = "microphone: not opened";
    return text;
}

} // namespace

void setAudioBackend(const std::string& name)
{
    std::lock_guard lock(audioSettingsLock());
    backendSettingText() = name.empty() ? "auto" : name;
}

std::string audioBackendSetting()
{
    std::lock_guard lock(audioSettingsLock());
    return backendSettingText();
}

std::vector<std::string> audioBackendOrder()
{
    const std::string setting = audioBackendSetting();
    // A named back end gives a list of one, so there is no fallback to the others when it has no
    // device.
    if (setting == "pulse" || setting == "alsa" || setting == "jack")
        return {setting};
    return {"pulse", "alsa", "jack"};
}

std::string micStatusText()
{
    std::lock_guard lock(audioSettingsLock());
    return micStatusLine();
}

void setMicStatusText(const std::string& text)
{
    std::lock_guard lock(audioSettingsLock());
    micStatusLine() = text;
}

std::unique_ptr<RtAudio> openAudioContext()
{
    tarnwick::silenceAlsaErrors();
    for (const std::string& name : audioBackendOrder()) {
        const RtAudio::Api api = RtAudio::getCompiledApiByName(name);
        // RtAudio answers UNSPECIFIED for a back end it was not built with.
        if (api == RtAudio::UNSPECIFIED)
            continue;
        try {
            std::lock_guard probe(tarnwick::rtAudioProbeLock());
            auto audio = std::make_unique<RtAudio>(api);
            audio->showWarnings(false);
            // A context without devices is destroyed at the end of this pass and the next back end
            // is tried, as after an exception.
            if (audio->getDeviceCount() > 0)
                return audio;
        } catch (const std::exception&) {
        }
    }
    return nullptr;
}

std::vector<unsigned int> captureDeviceIds(RtAudio& audio)
{
    std::vector<unsigned int> ids;
    std::lock_guard probe(tarnwick::rtAudioProbeLock());
    try {
        const unsigned int count = audio.getDeviceCount();
        for (unsigned int i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
            if (info.probed && info.inputChannels > 0)
                ids.push_back(i);
        }
    } catch (const std::exception&) {
        // A failure midway drops the ids found so far, so callers see no list rather than half of
        // one.
        ids.clear();
    }
    return ids;
}

int stableMicId(const std::string& api, const std::string& name, int ordinal)
{
    // FNV-1a over the three parts, each ended by a zero byte.
    std::uint32_t hash = 2166136261u;
    auto mix = [&](const std::string& part) {
        for (unsigned char c : part)
            hash = (hash ^ c) * 16777619u;
        // The zero byte keeps the parts apart: "ab" then "c" hashes different bytes from "a" then
        // "bc".
        hash = (hash ^ 0u) * 16777619u;
    };
    mix(api);
    mix(name);
    mix(std::to_string(ordinal));
    // Dropping the top bit keeps the int non-negative, and 0 is moved to 1 below to keep it
    // positive.
    const int id = int(hash & 0x7fffffffu);
    return id == 0 ? 1 : id;
}

std::vector<CaptureDevice> captureDevices(RtAudio& audio)
{
    std::vector<CaptureDevice> devices;
    const std::string api = RtAudio::getApiName(audio.getCurrentApi());
    // captureDeviceIds takes and releases the probe lock itself, so it runs before the lock is
    // taken here.
    const std::vector<unsigned int> ids = captureDeviceIds(audio);
    std::lock_guard probe(tarnwick::rtAudioProbeLock());
    try {
        std::map<std::string, int> seen;
        for (unsigned int id : ids) {
            std::string name = audio.getDeviceInfo(id).name;
            // Two devices with one name get ordinals 0 and 1 in list order, which gives their ids
            // different input.
            const int ordinal = seen[name]++;
            // Braced initialisers are evaluated left to right, so the name is hashed before it is
            // moved from.
            devices.push_back({id, stableMicId(api, name, ordinal), std::move(name)});
        }
    } catch (const std::exception&) {
        devices.clear();
    }
    return devices;
}

std::vector<DeviceListEntry> listMicrophones()
{
    std::vector<DeviceListEntry> list{{-1, "Automatic"}};
    std::unique_ptr<RtAudio> audio = openAudioContext();
    if (!audio)
        return list;
    for (CaptureDevice& device : captureDevices(*audio))
        list.push_back({device.stableId, std::move(device.name)});
    return list;
}

} // namespace tarnwicklive
