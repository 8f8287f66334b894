#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/encodable_value.h"

// The wire between the native library and the off-screen page host `browser_helper`.
//
// One AF_UNIX SOCK_SEQPACKET socket pair; one message per packet, each a map encoded
// with the engine's standard codec whose "type" names the message. A packet may carry
// one file descriptor (SCM_RIGHTS): the shared frame region of a page.
//
// To the helper:   open{pageId,url,w,h,fps,transparent,paused,html?} resize{pageId,w,h}
//                  navigate{pageId,url,html?} reload{pageId} setFps{pageId,fps}
//                  evalJs{pageId,code} mouse{pageId,event,x,y,button,buttons,deltaY}
//                  key{pageId,event,key,text,modifiers}
//                  queryReply{pageId,id,ok,payload,code} close{pageId}
//                  setPaused{pageId,paused} setInteractive{pageId,open}
// From the helper: hello{protocol,qt}  frameBuffer{pageId,w,h,stride,slots}+fd
//                  loadState{pageId,state,ok} title{pageId,title}
//                  console{pageId,level,message,source,line}
//                  query{pageId,id,frameUrl,request,persistent} cancelQuery{pageId,id}
//                  crashed{pageId,reason} frameReady{pageId,slot,seq,ptsNs}
//                  interactive{pageId,ok,state}
namespace browser_protocol {

inline constexpr int64_t kProtocolVersion = 1;
inline constexpr size_t kMaxPacketBytes = 1 << 20;

// Shared frame region: a 64-byte header, then kSlotCount slot records of 64 bytes,
// then kSlotCount pictures of stride * height bytes (BGRA8, premultiplied alpha).
// The writer marks a slot 0 while it writes and then publishes the frame's sequence
// number with release order; a reader copies the slot with the highest sequence and
// keeps the copy only if the sequence is unchanged afterwards. Missed frames are dropped.
inline constexpr uint32_t kFrameMagic = 0x46425754; // "TWBF"
inline constexpr uint32_t kFrameVersion = 1;
inline constexpr uint32_t kFormatBgra8Premultiplied = 1;
inline constexpr uint32_t kSlotCount = 3;
inline constexpr uint32_t kMaxSide = 16384;
inline constexpr size_t kHeaderBytes = 64;
inline constexpr size_t kSlotRecordBytes = 64;

struct FrameHeader {
    uint32_t magic;
    uint32_t version;
    uint32_t width;
    uint32_t height;
    uint32_t stride;
    uint32_t format;
    uint32_t slotCount;
    uint32_t reserved0;
    uint64_t pixelsOffset;
    uint64_t slotBytes;
    uint64_t regionBytes;
    uint8_t reserved[8];
};
static_assert(sizeof(FrameHeader) == kHeaderBytes);

struct SlotRecord {
    std::atomic<uint64_t> seq; // 0 while being written
    std::atomic<uint64_t> ptsNs;
    uint8_t reserved[48];
};
static_assert(sizeof(SlotRecord) == kSlotRecordBytes);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

// The layout of a region for a picture of width x height; nullopt when either side is
// zero or above kMaxSide.
std::optional<FrameHeader> frameLayout(uint32_t width, uint32_t height);

// Checks a header read from a region of regionSize bytes: magic, version, format, slot
// count and sizes that fit inside the region. Returns an empty text when it is sound,
// else the reason.
std::string checkFrameHeader(const FrameHeader& header, size_t regionSize);

inline SlotRecord* slotRecord(void* region, uint32_t slot)
{
    return reinterpret_cast<SlotRecord*>(static_cast<uint8_t*>(region) + kHeaderBytes +
                                         size_t(slot) * kSlotRecordBytes);
}

inline uint8_t* slotPixels(void* region, const FrameHeader& header, uint32_t slot)
{
    return static_cast<uint8_t*>(region) + header.pixelsOffset + size_t(slot) * header.slotBytes;
}

// A message as it crossed the socket: its map and the descriptor it carried (or -1).
struct Packet {
    engine::EncodableMap message;
    int fd = -1;
};

enum class ReadStatus { Ok, WouldBlock, Closed, Bad };

// Sends one message (and a descriptor when fd >= 0). False when the peer is gone or the
// message is larger than kMaxPacketBytes.
bool sendMessage(int socket, const engine::EncodableMap& message, int fd = -1);

// Reads one packet. Bad means a packet that is not a map in the standard codec (its
// descriptor, if any, is closed); error says why.
ReadStatus readMessage(int socket, Packet& out, std::string* error = nullptr);

// Message builders and readers over engine::EncodableMap. Readers give def for a
// missing field or one of another kind; non-finite numbers count as missing.
std::string messageType(const engine::EncodableMap& message);
engine::EncodableMap makeMessage(const char* type);
int64_t messageInt(const engine::EncodableMap& message, const char* key, int64_t def);
double messageDouble(const engine::EncodableMap& message, const char* key, double def);
std::string messageText(const engine::EncodableMap& message, const char* key);
bool messageBool(const engine::EncodableMap& message, const char* key, bool def);

} // namespace browser_protocol
