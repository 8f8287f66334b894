#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <filesystem>
#include <fstream>

#include "app/services/device_id_service.h"
#include "app/services/machine_id_service.h"
#include "session_test_support.h"

using sessiontest::run;
namespace fs = std::filesystem;

namespace {

// A stand-in for "/" with the files the fingerprint reads.
class FakeMachine {
public:
    void put(const std::string& path, const std::string& content)
    {
        const fs::path p = dir_.path() / path.substr(1);
        fs::create_directories(p.parent_path());
        std::ofstream(p) << content;
    }
    void disk(const std::string& name, const std::string& serial, bool removable = false)
    {
        put("/sys/block/" + name + "/device/model", "disk");
        put("/sys/block/" + name + "/removable", removable ? "1\n" : "0\n");
        if (!serial.empty())
            put("/sys/block/" + name + "/device/serial", serial + "\n");
    }
    QString root() const { return QString::fromStdString(dir_.path().string()); }

private:
    testsupport::TempDir dir_;
};

QString sha(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

class DeviceIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeviceIdService::resetForTesting();
        MachineIdService::setSystemRootForTesting(machine.root());
        MachineIdService::setSeedFileForTesting(home.path("seed/tarnwick_device_seed"));
    }
    void TearDown() override
    {
        MachineIdService::setSystemRootForTesting({});
        MachineIdService::setSeedFileForTesting({});
        DeviceIdService::resetForTesting();
    }
    sessiontest::IsolatedHome home;
    FakeMachine machine;
};

TEST_F(DeviceIdentityTest, FingerprintOfMachineIdAndDiskSerialComputedOncePerProcess)
{
    machine.put("/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    machine.disk("loop0", "LOOPSERIAL");          // virtual: skipped
    machine.disk("sda", "USBSTICK", true);        // removable: skipped
    machine.disk("vda", "");                      // no serial anywhere: skipped
    machine.disk("vdb", "DISK-42");
    machine.put("/sys/class/dmi/id/board_serial", "To be filled by O.E.M.\n");

    const auto first = run(DeviceIdService::get());
    const auto second = run(DeviceIdService::get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->platform, QStringLiteral("linux"));
    EXPECT_EQ(first->deviceId, sha(QStringLiteral("TARNWICKID|0123456789abcdef0123456789abcdef|||DISK-42")));
    EXPECT_EQ(second->deviceId, first->deviceId);
    EXPECT_EQ(MachineIdService::computeCountForTesting(), 1);
    EXPECT_EQ(run(MachineIdService::getMachineId()), first->deviceId) << "the kept value survives being handed out";
    EXPECT_EQ(MachineIdService::computeCountForTesting(), 1);
}

TEST_F(DeviceIdentityTest, UdevDatabaseSuppliesTheSerialWhenSysfsHasNone)
{
    machine.disk("nvme0n1", "");
    machine.put("/sys/block/nvme0n1/dev", "259:0\n");
    machine.put("/run/udev/data/b259:0", "S:disk/by-id/x\nE:ID_SERIAL=Maker_X_SN77\nE:ID_SERIAL_SHORT=SN77\n");
    EXPECT_EQ(MachineIdService::readFacts().diskSerial, QStringLiteral("SN77"));
}

TEST_F(DeviceIdentityTest, DifferentMachinesGetDifferentIdentities)
{
    machine.put("/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    const QString a = MachineIdService::computeFingerprint();
    machine.put("/etc/machine-id", "fedcba9876543210fedcba9876543210\n");
    const QString b = MachineIdService::computeFingerprint();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), 64);
}

TEST_F(DeviceIdentityTest, MachinesWithoutReadableFactsNeverShareAnIdentity)
{
    // Placeholders only: nothing machine-unique can be read.
    machine.put("/etc/machine-id", "not-an-id\n");
    machine.put("/sys/class/dmi/id/product_uuid", "00000000-0000-0000-0000-000000000000\n");
    ASSERT_FALSE(MachineIdService::readFacts().anyMachineUnique());

    const QString first = MachineIdService::computeFingerprint();
    EXPECT_EQ(MachineIdService::computeFingerprint(), first) << "the stored random id is reused";
    EXPECT_NE(first, sha(QStringLiteral("TARNWICKID||||")));

    // Another such machine (its own seed file) gets another identity.
    MachineIdService::setSeedFileForTesting(home.path("other/tarnwick_device_seed"));
    EXPECT_NE(MachineIdService::computeFingerprint(), first);
}

} // namespace
