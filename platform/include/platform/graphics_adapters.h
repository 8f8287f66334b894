#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A graphics card of the machine: a display-class PCI device (class 0x03xxxx). CPU
// renderers such as llvmpipe are not PCI devices and never appear.
struct GraphicsAdapter {
    std::string name;          // vendor and device name from the PCI id database
    uint16_t vendorId = 0;
    uint16_t deviceId = 0;
    std::string vendor;        // "NVIDIA", "AMD", "Intel", or "" for any other maker
    int32_t vramMB = 0;        // dedicated video memory when the driver tells it, else 0
    std::string driver;        // kernel driver name, then its module version when it has one
    std::string pciAddress;    // "0000:01:00.0"
};

// Where the adapters are read from; tests point these at a fake tree.
struct GraphicsAdapterSource {
    std::string pciDevicesRoot = "/sys/bus/pci/devices";
    std::string pciIdsPath;    // empty: the system's PCI id database
};

// "NVIDIA" for 0x10DE, "AMD" for 0x1002, "Intel" for 0x8086, "" otherwise.
std::string graphicsVendorWord(uint16_t vendorId);

// The display-class PCI devices, in PCI address order. Empty when there are none or the
// tree cannot be read.
std::vector<GraphicsAdapter> listGraphicsAdapters(const GraphicsAdapterSource& source = {});

} // namespace platform
