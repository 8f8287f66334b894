#pragma once
// The process-wide sound settings every microphone and the monitor share: the back-end
// setting, the microphone status line and the microphone list.

#include <memory>
#include <string>
#include <vector>

#include "live/capture/device_list_entry.h"

class RtAudio;

namespace tarnwicklive {

// "pulse", "alsa" or "jack" select that back end; any other text (the stored Windows words
// included) means PulseAudio, ALSA, JACK in that order. Empty stores "auto". Taken at the
// next context a microphone or the monitor makes.
void setAudioBackend(const std::string& name);
std::string audioBackendSetting();
// The back ends to try, by RtAudio's names, in order.
std::vector<std::string> audioBackendOrder();

std::string micStatusText();
void setMicStatusText(const std::string& text);

// "Automatic" (-1) first, then every device with input channels of the first back end of
// the order that lists any, each by its stable id.
std::vector<DeviceListEntry> listMicrophones();

// A microphone's id that stays the same while other devices come and go (RtAudio numbers
// devices by their place in the current enumeration): a positive 31-bit hash of the back
// end, the device's name and its ordinal among devices of the same name; never -1 or -2.
int stableMicId(const std::string& api, const std::string& name, int ordinal);

struct CaptureDevice {
    unsigned int rtId;   // RtAudio's id in this enumeration
    int stableId;
    std::string name;
};
// The devices with input channels of a context, in list order.
std::vector<CaptureDevice> captureDevices(RtAudio& audio);

// A context of the first back end of the order that lists any device; null when none does.
std::unique_ptr<RtAudio> openAudioContext();
// The devices with input channels of a context, as RtAudio device ids in list order.
std::vector<unsigned int> captureDeviceIds(RtAudio& audio);

} // namespace tarnwicklive
