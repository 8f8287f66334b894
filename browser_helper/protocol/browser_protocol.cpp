/*
 * Works out and checks the layout of the shared frame region, and carries typed messages, with at
 * most one descriptor each, over a packet socket. A sender starts a map with makeMessage, adds its
 * fields and passes it to sendMessage; readMessage turns one packet back into a map, whose fields
 * are then read with the typed readers. Anything malformed is refused as a whole, and its
 * descriptor closed, before a caller acts on it. No state is shared between calls except a receive
 * buffer per thread.
 */
#include "browser_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/message_codec.h"

namespace browser_protocol {

// For 1920 x 1080 the stride is 7,680, the pixels start at 64 + 3 * 64 = 256, a slot takes
// 8,294,400 bytes and the region 24,883,456.
std::optional<FrameHeader> frameLayout(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return std::nullopt;
    FrameHeader h{};
    h.magic = kFrameMagic;
    h.version = kFrameVersion;
    h.width = width;
    h.height = height;
    h.stride = width * 4;
    h.format = kFormatBgra8Premultiplied;
    h.slotCount = kSlotCount;
    h.pixelsOffset = kHeaderBytes + kSlotCount * kSlotRecordBytes;
    // Widened before multiplying, so the sizes are computed in 64 bits; the largest slot, 16384 x
    // 16384, takes 2^30 bytes.
    h.slotBytes = uint64_t(h.stride) * height;
    h.regionBytes = h.pixelsOffset + h.slotBytes * kSlotCount;
    return h;
}

// Believes only the width and height, and those only within range: every other size is worked out
// again with frameLayout and must agree. A change to the layout there therefore changes what is
// accepted here.
std::string checkFrameHeader(const FrameHeader& h, size_t regionSize)
{
    if (regionSize < kHeaderBytes + kSlotCount * kSlotRecordBytes)
        return "frame region shorter than its header";
    if (h.magic != kFrameMagic || h.version != kFrameVersion)
        return "frame region has an unknown header";
    if (h.format != kFormatBgra8Premultiplied || h.slotCount != kSlotCount)
        return "frame region has an unknown format or slot count";
    const auto expected = frameLayout(h.width, h.height);
    if (!expected)
        return "frame region has a picture size out of range";
    if (h.stride != expected->stride || h.pixelsOffset != expected->pixelsOffset ||
        h.slotBytes != expected->slotBytes || h.regionBytes != expected->regionBytes)
        return "frame region layout does not match its picture size";
    // A region longer than its layout is accepted; a shorter one would let slotPixels point past
    // its end.
    if (h.regionBytes > regionSize)
        return "frame region is shorter than its layout";
    return {};
}

// The descriptor stays open and remains the caller's: the kernel gives the receiver a duplicate.
// An oversized message is refused before anything is sent.
bool sendMessage(int socket, const engine::EncodableMap& message, int fd)
{
    const std::vector<uint8_t> bytes = engine::StandardMessageCodec::instance().encode(message);
    if (bytes.size() > kMaxPacketBytes)
        return false;
    iovec iov{const_cast<uint8_t*>(bytes.data()), bytes.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // The alignment matters because the buffer is accessed as a cmsghdr.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof(int));
    }
    // Only an interrupted call is repeated. MSG_NOSIGNAL turns a vanished peer into an error
    // return; otherwise SIGPIPE could end the process.
    for (;;) {
        const ssize_t n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
        if (n >= 0)
            return size_t(n) == bytes.size();
        if (errno != EINTR)
            return false;
    }
}

namespace {

// The kernel has already opened every received descriptor in this process, so each must be either
// returned or closed, or it would leak. Gives -1 when the packet carried none.
int takeDescriptor(msghdr& msg)
{
    int fd = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // cmsg_len includes the control header, so that is taken off first: 8 bytes of data make
        // two descriptors.
        const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (size_t i = 0; i < count; ++i) {
            int received;
            std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            if (fd < 0)
                fd = received;
            else
                ::close(received); // one descriptor per packet; extras are not ours to keep
        }
    }
    return fd;
}

// The shared way out for a refused packet. Setting fd to -1 after closing keeps the caller from
// closing or using it again.
ReadStatus bad(Packet& out, std::string* error, const std::string& why)
{
    if (out.fd >= 0)
        ::close(out.fd);
    out.fd = -1;
    if (error)
        *error = why;
    return ReadStatus::Bad;
}

} // namespace

// Takes at most one packet and never waits, so a caller empties the socket by repeating until
// WouldBlock. After Ok, a descriptor in out.fd belongs to the caller, who must take it before
// reusing the same Packet, because the reset below forgets it without closing it.
ReadStatus readMessage(int socket, Packet& out, std::string* error)
{
    out = Packet{};
    // Kept per thread, so the 1 MiB is allocated once and not for each packet.
    static thread_local std::vector<uint8_t> buffer(kMaxPacketBytes);
    iovec iov{buffer.data(), buffer.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // Room for four descriptors, although one is kept; a packet whose control data does not fit is
    // marked MSG_CTRUNC and refused below.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
        // Close-on-exec is set as the descriptor arrives, leaving no moment in which a program
        // started by another thread could inherit it.
        n = ::recvmsg(socket, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    // An error other than "nothing there yet" is reported as Closed, the same as an orderly end.
    if (n < 0)
        return (errno == EAGAIN || errno == EWOULDBLOCK) ? ReadStatus::WouldBlock : ReadStatus::Closed;
    if (n == 0)
        return ReadStatus::Closed;
    // Taken before any check, so that each refusal below can close it through bad().
    out.fd = takeDescriptor(msg);
    if (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC))
        return bad(out, error, "packet larger than the protocol allows");
    std::string why;
    auto value = engine::StandardMessageCodec::instance().decode(buffer.data(), size_t(n), &why);
    if (!value)
        return bad(out, error, "undecodable packet: " + why);
    auto* map = value->getIf<engine::EncodableMap>();
    if (!map)
        return bad(out, error, "packet is not a map");
    out.message = std::move(*map);
    // A "type" that is not text reads as empty, so it is refused here as well.
    if (messageType(out.message).empty())
        return bad(out, error, "packet without a type");
    return ReadStatus::Ok;
}

std::string messageType(const engine::EncodableMap& message)
{
    return messageText(message, "type");
}

// A double is cut towards zero (2.9 gives 2, -2.9 gives -2). The bound of 9.0e18 lies just below
// 2^63, because converting a larger value to int64_t would be undefined.
int64_t messageInt(const engine::EncodableMap& message, const char* key, int64_t def)
{
    const engine::EncodableValue* v = engine::findValue(message, key);
    if (!v)
        return def;
    if (v->is<int32_t>() || v->is<int64_t>())
        return v->longValue();
    if (auto d = v->getIf<double>(); d && std::isfinite(*d) && std::fabs(*d) < 9.0e18)
        return int64_t(*d);
    return def;
}

// Integers are accepted too, since a sender may encode a whole number as one; above 2^53 they can
// lose their last digits.
double messageDouble(const engine::EncodableMap& message, const char* key, double def)
{
    const engine::EncodableValue* v = engine::findValue(message, key);
    if (!v)
        return def;
    if (auto d = v->getIf<double>())
        return std::isfinite(*d) ? *d : def;
    if (v->is<int32_t>() || v->is<int64_t>())
        return double(v->longValue());
    return def;
}

// A missing field, one of another kind and an empty text all give the same empty result, so
// callers cannot tell them apart.
std::string messageText(const engine::EncodableMap& message, const char* key)
{
    const engine::EncodableValue* v = engine::findValue(message, key);
    const std::string* s = v ? v->getIf<std::string>() : nullptr;
    return s ? *s : std::string();
}

// Only a real boolean counts; an integer 0 or 1 gives def.
bool messageBool(const engine::EncodableMap& message, const char* key, bool def)
{
    const engine::EncodableValue* v = engine::findValue(message, key);
    const bool* b = v ? v->getIf<bool>() : nullptr;
    return b ? *b : def;
}

// Sets the one field that readMessage insists on; the caller adds the rest.
engine::EncodableMap makeMessage(const char* type)
{
    return engine::EncodableMap{{engine::EncodableValue("type"), engine::EncodableValue(type)}};
}

} // namespace browser_protocol
