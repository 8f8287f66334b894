#include "live/audio/live_audio_backends.h"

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
        if (api == RtAudio::UNSPECIFIED)
            continue;
        try {
            std::lock_guard probe(tarnwick::rtAudioProbeLock());
            auto audio = std::make_unique<RtAudio>(api);
            audio->showWarnings(false);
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
        ids.clear();
    }
    return ids;
}

std::vector<DeviceListEntry> listMicrophones()
{
    std::vector<DeviceListEntry> list{{-1, "Automatic"}};
    std::unique_ptr<RtAudio> audio = openAudioContext();
    if (!audio)
        return list;
    try {
        int position = 0;
        const std::vector<unsigned int> ids = captureDeviceIds(*audio);
        std::lock_guard probe(tarnwick::rtAudioProbeLock());
        for (unsigned int id : ids)
            list.push_back({position++, audio->getDeviceInfo(id).name});
    } catch (const std::exception&) {
        list.resize(1);
    }
    return list;
}

} // namespace tarnwicklive
