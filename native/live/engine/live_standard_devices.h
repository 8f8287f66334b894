#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "live/capture/device_list_entry.h"

namespace tarnwicklive {

class LiveMicPort;
class LiveExtraMicPort;
class LiveMonitorPort;

// The standard factory's sound devices over RtAudio: the main microphone, the extra
// microphones and the monitor output, with the process-wide settings they open with.
// Without a sound device a microphone fails to start with its reason; the monitor output
// runs and keeps looking for a device.
std::unique_ptr<LiveMicPort> makeStandardMicCapture();
std::shared_ptr<LiveExtraMicPort> makeStandardExtraMic(int32_t device);
std::unique_ptr<LiveMonitorPort> makeStandardMonitorOutput();
std::vector<DeviceListEntry> listStandardMicrophones();
void setStandardAudioBackend(const std::string& name);
void setStandardMonitorBufferMs(int32_t milliseconds);
std::string standardMicOpenLine();
std::string standardMonitorOpenLine();

} // namespace tarnwicklive
