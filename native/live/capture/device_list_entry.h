#pragma once

#include <string>
#include <vector>

namespace tarnwicklive {

// A capture device as offered to the user.
struct DeviceListEntry {
    int id = 0;
    std::string name;
};

// "<id>|<name>" per device in list order, joined by "\n", no newline at the end.
std::string formatDeviceList(const std::vector<DeviceListEntry>& entries);

} // namespace tarnwicklive
