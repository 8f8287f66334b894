#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Names of PCI vendors and devices from the text database of PCI ids ("pci.ids": a vendor
// line "10de  NVIDIA Corporation", its devices below it as "\t2204  GA102 [...]").
// The file is read on each lookup; lookups are rare (a hardware probe).
class PciIdDatabase {
public:
    // The system's database (the first of the usual places that exists), or `path`.
    explicit PciIdDatabase(std::string path = {});

    struct Names {
        std::string vendor; // empty when the id is not listed
        std::string device;
    };
    Names lookup(uint16_t vendorId, uint16_t deviceId) const;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

} // namespace platform
