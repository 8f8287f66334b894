// A page host that breaks the protocol in one chosen way (FAKE_HELPER_MODE), so the
// client's checks can be seen to hold: "short-header", "bad-slot", "wrong-protocol",
// "garbage", "other-toolkit".
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "browser_protocol.h"

using namespace browser_protocol;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

EncodableMap message(const char* type, int64_t pageId)
{
    EncodableMap m = makeMessage(type);
    m[EncodableValue("pageId")] = EncodableValue(pageId);
    return m;
}

// Makes a shared memory file of the given size and writes a header for w by h into it. The header
// is written only if it fits; a shorter region keeps the zeros of a new file, as a copy would run
// past its end.
int region(size_t bytes, uint32_t w, uint32_t h)
{
    const int fd = memfd_create("fake_frames", 0);
    if (ftruncate(fd, off_t(bytes)) != 0)
        return -1;
    if (auto layout = frameLayout(w, h); layout && bytes >= sizeof(FrameHeader)) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        std::memcpy(p, &*layout, sizeof(FrameHeader));
        munmap(p, bytes);
    }
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    const int fd = 3;
    const std::string mode = std::getenv("FAKE_HELPER_MODE") ? std::getenv("FAKE_HELPER_MODE") : "";
    EncodableMap hello = makeMessage("hello");
    // Each mode spoils one field and leaves the other correct, so the client's complaint can be
    // tied to that field.
    hello[EncodableValue("protocol")] = EncodableValue(int64_t(mode == "wrong-protocol" ? 99 : kProtocolVersion));
    hello[EncodableValue("qt")] = EncodableValue(mode == "other-toolkit" ? "5.15.0" : TARNWICK_QT_VERSION);
    sendMessage(fd, hello);

    // Wait for the client's first page before answering for it.
    Packet packet;
    // Other messages are read and passed over. The fault has to wait for the open message, because
    // the client reports a crash per page and needs one to report it for.
    for (;;) {
        const auto status = readMessage(fd, packet);
        if (status == ReadStatus::Ok && messageType(packet.message) == "open")
            break;
        if (status == ReadStatus::Closed)
            return 0;
        usleep(10000);
    }
    const int64_t page = engine::findValue(packet.message, "pageId")->longValue();
    if (mode == "short-header") {
        EncodableMap m = message("frameBuffer", page);
        m[EncodableValue("w")] = EncodableValue(int64_t(64));
        m[EncodableValue("h")] = EncodableValue(int64_t(64));
        // 16 bytes for a picture that alone needs 64 * 64 * 4 = 16384.
        sendMessage(fd, m, region(16, 64, 64));
    } else if (mode == "bad-slot") {
        const auto layout = frameLayout(64, 64);
        EncodableMap m = message("frameBuffer", page);
        m[EncodableValue("w")] = EncodableValue(int64_t(64));
        m[EncodableValue("h")] = EncodableValue(int64_t(64));
        sendMessage(fd, m, region(layout->regionBytes, 64, 64));
        EncodableMap ready = message("frameReady", page);
        // The region sent before is complete and correct, so slot 7 is the only thing left to
        // object to.
        ready[EncodableValue("slot")] = EncodableValue(int64_t(7));
        ready[EncodableValue("seq")] = EncodableValue(int64_t(1));
        sendMessage(fd, ready);
    } else if (mode == "garbage") {
        // Sent raw, without sendMessage, so nothing gives these bytes a valid form.
        const char junk[] = "\x0d\xff\xff\xff\xff\x07";
        send(fd, junk, sizeof junk, 0);
    }
    // Stay until the client hangs up.
    for (;;) {
        // Leaving now would close the connection, and the client might report that in place of the
        // fault.
        const auto status = readMessage(fd, packet);
        if (status == ReadStatus::Closed)
            return 0;
        usleep(10000);
    }
}
