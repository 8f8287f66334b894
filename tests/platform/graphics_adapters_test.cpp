// Graphics adapters read from a PCI device tree: display cards only, with names from the
// PCI id database, vendor words, video memory and the kernel driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/graphics_adapters.h"
#include "platform/pci_id_database.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Checks the listing of graphics adapters against a PCI device tree built in a temporary folder.
// write() makes the single files and makeTree() uses it to lay out devices, drivers and modules
// joined by links. The first test points a GraphicsAdapterSource at that tree and at a small id
// database, then compares the result with a table, entry by entry in address order. The second
// covers a missing tree and the id database installed on the machine.
void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

struct FakeDevice {
    const char* address;
    const char* pciClass;
    const char* vendor;
    const char* device;
    const char* driver;        // "" for none
    const char* driverVersion; // "" when the module has none
    const char* vram;          // "" when the driver does not tell
};

// A sysfs-like tree: devices/<address>/{class,vendor,device,driver -> drivers/<name>}
// and drivers/<name>/module -> module/<name> with an optional version.
void makeTree(const fs::path& root, const std::vector<FakeDevice>& devices)
{
    for (const FakeDevice& d : devices) {
        const fs::path dev = root / "devices" / d.address;
        write(dev / "class", d.pciClass);
        write(dev / "vendor", d.vendor);
        write(dev / "device", d.device);
        // No file is written for an empty value, so the listing meets an absent file and not a
        // blank one.
        if (*d.vram)
            write(dev / "mem_info_vram_total", d.vram);
        // Without a driver the device gets no "driver" link at all, as for the card at
        // 0000:03:00.0.
        if (!*d.driver)
            continue;
        const fs::path module = root / "module" / d.driver;
        fs::create_directories(module);
        if (*d.driverVersion)
            write(module / "version", d.driverVersion);
        const fs::path driver = root / "drivers" / d.driver;
        // Devices may share a driver. Its "module" link is made once, because
        // create_directory_symlink throws when the name exists.
        if (!fs::exists(driver)) {
            fs::create_directories(driver);
            fs::create_directory_symlink(module, driver / "module");
        }
        fs::create_directory_symlink(driver, dev / "driver");
    }
}

TEST(GraphicsAdapters, ListsDisplayCardsWithNamesVendorsMemoryAndDriver)
{
    testsupport::TempDir tmp;
    // The leading class byte 03 marks a display device: 0x030000, 0x030200 and 0x038000 are all
    // listed, 0x040380 and 0x020000 are not. The network card carries NVIDIA's vendor id, so the
    // vendor alone must not qualify a device.
    makeTree(tmp.path(), {
        {"0000:00:02.0", "0x030000", "0x8086", "0x9a49", "i915", "", ""},
        {"0000:00:1f.3", "0x040380", "0x8086", "0xa0c8", "snd_hda_intel", "", ""}, // sound
        {"0000:01:00.0", "0x030200", "0x10de", "0x2204", "nvidia", "535.54.03", ""},
        {"0000:02:00.0", "0x030000", "0x1002", "0x73bf", "amdgpu", "", "17163091968"},
        {"0000:03:00.0", "0x038000", "0x1af4", "0x1050", "", "", ""},
        {"0000:04:00.0", "0x020000", "0x10de", "0x0001", "", "", ""}, // network
    });
    // Device 9a49 stands only on a line with two tabs, which describes a subsystem, so its name
    // has to fall back to "Device 9a49".
    write(tmp / "pci.ids",
          "# comment\n"
          "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
          "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
          "\t\t1002 0e3a  Radeon RX 6900 XT\n"
          "10de  NVIDIA Corporation\n"
          "\t2204  GA102 [GeForce RTX 3090]\n"
          "1af4  Red Hat, Inc.\n"
          "8086  Intel Corporation\n"
          "\t\t9a49 0001  A subsystem line, not the device\n"
          "C 03  Display controller\n"
          "\t00  VGA compatible controller\n");

    platform::GraphicsAdapterSource source;
    source.pciDevicesRoot = (tmp / "devices").string();
    source.pciIdsPath = (tmp / "pci.ids").string();
    const auto adapters = platform::listGraphicsAdapters(source);
    // Stops the test on a wrong count, since the loop below indexes expected[] by the size of the
    // result.
    ASSERT_EQ(adapters.size(), 4u);

    // Memory is in whole MiB: 17163091968 / 1048576 = 16368, and 0 where the tree has no memory
    // file. A maker without a short vendor word gives "" there but keeps its full name.
    struct Expected {
        const char* address;
        const char* name;
        const char* vendor;
        int vramMB;
        const char* driver;
    } const expected[] = {
        {"0000:00:02.0", "Intel Corporation Device 9a49", "Intel", 0, "i915"},
        {"0000:01:00.0", "NVIDIA Corporation GA102 [GeForce RTX 3090]", "NVIDIA", 0, "nvidia 535.54.03"},
        {"0000:02:00.0", "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]",
         "AMD", 16368, "amdgpu"},
        {"0000:03:00.0", "Red Hat, Inc. Device 1050", "", 0, ""},
    };
    for (size_t i = 0; i < adapters.size(); ++i) {
        SCOPED_TRACE(expected[i].address);
        EXPECT_EQ(adapters[i].pciAddress, expected[i].address);
        EXPECT_EQ(adapters[i].name, expected[i].name);
        EXPECT_EQ(adapters[i].vendor, expected[i].vendor);
        EXPECT_EQ(adapters[i].vramMB, expected[i].vramMB);
        EXPECT_EQ(adapters[i].driver, expected[i].driver);
    }
    // Index 1 is 0000:01:00.0, because the sound device before it was dropped.
    EXPECT_EQ(adapters[1].vendorId, 0x10de);
    EXPECT_EQ(adapters[1].deviceId, 0x2204);
}

TEST(GraphicsAdapters, MissingTreeGivesNoAdaptersAndTheSystemDatabaseNamesMakers)
{
    platform::GraphicsAdapterSource source;
    source.pciDevicesRoot = "/nonexistent/pci/devices";
    EXPECT_TRUE(platform::listGraphicsAdapters(source).empty());

    // Built without a path, the database finds the installed file itself, so this part depends on
    // the machine.
    const platform::PciIdDatabase system;
    ASSERT_FALSE(system.path().empty()) << "the PCI id database is not installed";
    EXPECT_EQ(system.lookup(0x10de, 0xffff).vendor, "NVIDIA Corporation");
    EXPECT_EQ(system.lookup(0xfff0, 0).vendor, "");
}

} // namespace
