#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/statvfs.h>

namespace testsupport {

// A tmpfs of a few MB mounted over a folder for the life of the object, to fill a disk
// on purpose. Mounting needs root (CI runs as root); where it is not permitted,
// `mounted()` is false and `why()` says so, and the test skips.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& at, int megabytes) : at_(at)
    {
        std::error_code error;
        std::filesystem::create_directories(at_, error);
        const std::string options = "size=" + std::to_string(megabytes) + "m,mode=0700";
        if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return at_; }

    int64_t freeBytes() const
    {
        struct statvfs st {};
        return ::statvfs(at_.c_str(), &st) == 0 ? int64_t(st.f_bavail) * int64_t(st.f_frsize) : -1;
    }
    // Writes a filler file until no more than `leaveBytes` are free (another program
    // taking the disk); true when that was reached.
    bool fillLeaving(int64_t leaveBytes, const std::string& name = ".filler")
    {
        std::ofstream out(at_ / name, std::ios::binary | std::ios::app);
        const std::vector<char> block(64 * 1024, '\x5a');
        while (out && freeBytes() > leaveBytes) {
            const int64_t room = freeBytes() - leaveBytes;
            out.write(block.data(), std::streamsize(std::min<int64_t>(room, int64_t(block.size()))));
            out.flush();
        }
        return freeBytes() >= 0 && freeBytes() <= leaveBytes + int64_t(block.size());
    }
    void dropFiller(const std::string& name = ".filler")
    {
        std::error_code error;
        std::filesystem::remove(at_ / name, error);
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace testsupport
