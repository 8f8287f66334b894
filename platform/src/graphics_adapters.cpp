/*
 * Lists graphics cards by reading the PCI device tree of sysfs. Each device folder goes through
 * readAdapter, which rejects everything but display-class devices with readable ids and fills in
 * the rest from small text files, the driver link and the PCI id database. Missing optional files
 * only leave their fields empty or zero.
 */
#include "platform/graphics_adapters.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/pci_id_database.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string firstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// A sysfs number such as "0x030000" or "17179869184"; -1 when unreadable.
long long readNumber(const fs::path& file)
{
    const std::string text = firstLine(file);
    if (text.empty())
        return -1;
    try {
        size_t used = 0;
        // Base 0 accepts both forms, hexadecimal with 0x and plain decimal; text left over after
        // the number makes it unreadable.
        const long long value = std::stoll(text, &used, 0);
        return used == text.size() ? value : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

// "amdgpu", or "nvidia 535.54.03" when the driver's module tells its version.
std::string driverText(const fs::path& device)
{
    std::error_code ec;
    const fs::path link = device / "driver";
    if (!fs::exists(link, ec))
        return {};
    // The link's target ends in the driver's name, so a target of "../drivers/amdgpu" gives
    // "amdgpu".
    const fs::path target = fs::is_symlink(link, ec) ? fs::read_symlink(link, ec) : link;
    std::string text = target.filename().string();
    const std::string version = firstLine(link / "module" / "version");
    if (!version.empty())
        text += " " + version;
    return text;
}

std::string adapterName(const PciIdDatabase& ids, uint16_t vendorId, uint16_t deviceId)
{
    char hex[8];
    const PciIdDatabase::Names names = ids.lookup(vendorId, deviceId);
    std::string vendor = names.vendor;
    // An unlisted id still gets a name, built from its four hex digits: 0x10DE becomes "Vendor
    // 10de".
    if (vendor.empty()) {
        std::snprintf(hex, sizeof hex, "%04x", vendorId);
        vendor = std::string("Vendor ") + hex;
    }
    std::string device = names.device;
    if (device.empty()) {
        std::snprintf(hex, sizeof hex, "%04x", deviceId);
        device = std::string("Device ") + hex;
    }
    return vendor + " " + device;
}

bool readAdapter(const fs::path& device, const PciIdDatabase& ids, GraphicsAdapter& out)
{
    const long long pciClass = readNumber(device / "class");
    // The base class is the top byte of three: 0x030000 >> 16 is 0x03 and passes, while 0x020000
    // gives 0x02 and is skipped.
    if (pciClass < 0 || ((pciClass >> 16) & 0xFF) != 0x03)
        return false;
    const long long vendorId = readNumber(device / "vendor");
    const long long deviceId = readNumber(device / "device");
    if (vendorId < 0 || deviceId < 0)
        return false;
    out.vendorId = static_cast<uint16_t>(vendorId);
    out.deviceId = static_cast<uint16_t>(deviceId);
    out.vendor = graphicsVendorWord(out.vendorId);
    out.name = adapterName(ids, out.vendorId, out.deviceId);
    const long long vram = readNumber(device / "mem_info_vram_total");
    // Bytes to MiB: 17179869184 >> 20 is 16384. A driver without this file gives -1 and so 0.
    out.vramMB = vram > 0 ? static_cast<int32_t>(vram >> 20) : 0;
    out.driver = driverText(device);
    out.pciAddress = device.filename().string();
    return true;
}

} // namespace

std::string graphicsVendorWord(uint16_t vendorId)
{
    switch (vendorId) {
    case 0x10DE:
        return "NVIDIA";
    case 0x1002:
        return "AMD";
    case 0x8086:
        return "Intel";
    default:
        return {};
    }
}

std::vector<GraphicsAdapter> listGraphicsAdapters(const GraphicsAdapterSource& source)
{
    std::vector<GraphicsAdapter> adapters;
    std::error_code ec;
    std::vector<fs::path> devices;
    for (fs::directory_iterator it(source.pciDevicesRoot, ec), end; !ec && it != end; it.increment(ec))
        devices.push_back(it->path());
    // Directory order is unspecified; PCI addresses use padded hex fields, so sorting the paths as
    // text puts "0000:01:00.0" before "0000:02:00.0".
    std::sort(devices.begin(), devices.end());
    const PciIdDatabase ids(source.pciIdsPath);
    for (const fs::path& device : devices) {
        GraphicsAdapter adapter;
        if (readAdapter(device, ids, adapter))
            adapters.push_back(std::move(adapter));
    }
    return adapters;
}

} // namespace platform
