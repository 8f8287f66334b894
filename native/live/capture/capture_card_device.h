#pragma once
// What the capture-card layer asks of a card driver, as plain C++: devices with ids, names,
// attributes, connections and keyers; display modes; an input that delivers frames, sound
// packets and format changes to a handler; an output with scheduled frames, completions and
// scheduled sound. The codes are the driver's own numbers, so settings stored by the app keep
// their meaning.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwicklive {

// Pixel formats (four-character codes).
constexpr int32_t kCardFormat8BitYUV = 0x32767579;  // '2vuy'
constexpr int32_t kCardFormat10BitYUV = 0x76323130; // 'v210'
constexpr int32_t kCardFormat8BitARGB = 32;
constexpr int32_t kCardFormat8BitBGRA = 0x42475241; // 'BGRA'

// Display mode flags.
constexpr uint32_t kCardModeColorspaceRec601 = 1u << 1;
constexpr uint32_t kCardModeColorspaceRec709 = 1u << 2;
constexpr uint32_t kCardModeColorspaceRec2020 = 1u << 3;

// Flags of a detected input format.
constexpr uint32_t kCardDetectedRGB444 = 1u << 1;
constexpr uint32_t kCardDetected10BitDepth = 1u << 4;

// Flag of a captured frame that carries no input signal.
constexpr uint32_t kCardFrameHasNoInputSource = 1u << 31;

// Results of a scheduled output frame.
constexpr int32_t kCardFrameCompleted = 0;
constexpr int32_t kCardFrameDisplayedLate = 1;
constexpr int32_t kCardFrameDropped = 2;
constexpr int32_t kCardFrameFlushed = 3;

// Configuration items read and written on a device.
constexpr int32_t kCardConfigVideoInputConnection = 0x7669636e; // 'vicn'
constexpr int32_t kCardConfigAudioInputConnection = 0x6169636e; // 'aicn'

// Outcome of a call that may be refused because another program holds the device.
struct CardResult {
    enum Code { Ok, AccessDenied, Failed } code = Ok;
    uint32_t raw = 0; // the driver's code, for log lines
    bool ok() const { return code == Ok; }
};

struct CaptureCardMode {
    int32_t id = 0;
    std::optional<std::string> name; // empty when the driver cannot give it
    int32_t width = 0;
    int32_t height = 0;
    int64_t frameDuration = 0; // 0 when the rate cannot be read
    int64_t timeScale = 0;
    uint32_t flags = 0;
};

// Profile attributes; a value the driver cannot give is left empty.
struct CaptureCardAttributes {
    std::optional<uint64_t> persistentId;
    std::optional<uint64_t> topologicalId;
    std::optional<int64_t> videoInputConnections;
    std::optional<int64_t> audioInputConnections;
    std::optional<bool> formatDetection;
    std::optional<int64_t> maxAudioChannels;
    std::optional<bool> internalKeying;
    std::optional<bool> externalKeying;
};

struct CaptureCardVideoFrame {
    const uint8_t* bytes = nullptr;
    int32_t rowBytes = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelFormat = 0;
    uint32_t flags = 0;
    int64_t streamTimeUs = 0;
};

struct CaptureCardAudioPacket {
    const int32_t* samples = nullptr; // frames × the enabled channels, interleaved
    int32_t frames = 0;
};

// Called on the driver's own thread.
class CaptureCardInputHandler {
public:
    virtual ~CaptureCardInputHandler() = default;
    virtual void formatChanged(const CaptureCardMode& mode, uint32_t detectedFlags) = 0;
    virtual void frameArrived(const CaptureCardVideoFrame* frame, const CaptureCardAudioPacket* audio) = 0;
};

class CaptureCardInput {
public:
    virtual ~CaptureCardInput() = default;
    virtual std::vector<CaptureCardMode> displayModes() = 0;
    virtual bool supportsMode(int32_t mode, int32_t pixelFormat) = 0;
    virtual void setHandler(CaptureCardInputHandler* handler) = 0;
    virtual CardResult enableVideo(int32_t mode, int32_t pixelFormat, bool detectFormat) = 0;
    virtual bool enableAudio(int32_t channels) = 0; // 48 kHz, 32-bit integer samples
    virtual void disableVideo() = 0;
    virtual void disableAudio() = 0;
    virtual bool startStreams() = 0;
    virtual void stopStreams() = 0;
    virtual void pauseStreams() = 0;
    virtual void flushStreams() = 0;
};

// One frame made by an output; the layer writes its bytes and schedules it again and again.
struct CaptureCardOutputFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t pixelFormat = 0;
    std::vector<uint8_t> bytes;
};

class CaptureCardOutputHandler {
public:
    virtual ~CaptureCardOutputHandler() = default;
    virtual void frameCompleted(CaptureCardOutputFrame& frame, int32_t result) = 0;
};

class CaptureCardOutput {
public:
    virtual ~CaptureCardOutput() = default;
    virtual std::vector<CaptureCardMode> displayModes() = 0;
    virtual bool supportsMode(int32_t mode, int32_t pixelFormat, bool keying) = 0;
    virtual void setHandler(CaptureCardOutputHandler* handler) = 0;
    virtual CardResult enableVideo(int32_t mode) = 0;
    virtual bool enableAudio() = 0; // 48 kHz, 16-bit, stereo, time-stamped
    virtual void disableVideo() = 0;
    virtual void disableAudio() = 0;
    virtual std::shared_ptr<CaptureCardOutputFrame> createFrame(int32_t width, int32_t height, int32_t rowBytes,
                                                                int32_t pixelFormat) = 0;
    virtual bool scheduleFrame(CaptureCardOutputFrame& frame, int64_t time, int64_t duration, int64_t timeScale) = 0;
    virtual bool scheduleAudio(const int16_t* samples, int64_t frames, int64_t streamTime) = 0;
    virtual std::optional<int64_t> scheduledStreamTime(int64_t timeScale) = 0;
    virtual bool startPlayback(int64_t timeScale) = 0;
    virtual void stopPlayback() = 0;
    virtual bool hasKeyer() = 0;
    virtual void enableKeyer(bool external) = 0;
    virtual void setKeyLevel(int32_t level) = 0;
    virtual void disableKeyer() = 0;
};

class CaptureCardDevice {
public:
    virtual ~CaptureCardDevice() = default;
    virtual std::optional<std::string> displayName() = 0;
    virtual std::optional<std::string> modelName() = 0;
    // Empty when the device has no profile attributes.
    virtual std::optional<CaptureCardAttributes> attributes() = 0;
    virtual bool hasConfiguration() = 0;
    virtual std::optional<int64_t> configValue(int32_t item) = 0;
    virtual bool setConfigValue(int32_t item, int64_t value) = 0;
    // Null when the device cannot capture / play out.
    virtual std::shared_ptr<CaptureCardInput> input() = 0;
    virtual std::shared_ptr<CaptureCardOutput> output() = 0;
};

// The driver as a whole.
class CaptureCardSystem {
public:
    virtual ~CaptureCardSystem() = default;
    // The driver can be reached (its device iterator can be made).
    virtual bool available() = 0;
    // The driver's version in its encoding (major × 2^24 + minor × 2^16 + sub × 2^8); 0 when unreadable.
    virtual int64_t apiVersion() = 0;
    // Devices in the driver's enumeration order.
    virtual std::vector<std::shared_ptr<CaptureCardDevice>> devices() = 0;
};

// The layer of this machine: no card driver exists here, so it never lists a device.
class NoCaptureCards : public CaptureCardSystem {
public:
    bool available() override { return false; }
    int64_t apiVersion() override { return 0; }
    std::vector<std::shared_ptr<CaptureCardDevice>> devices() override { return {}; }
};

std::shared_ptr<CaptureCardSystem> systemCaptureCards();

} // namespace tarnwicklive
