#pragma once
// What the AAC writer asks of the encoder module (libapp_aac_encoder.so beside the
// application module). Plain C++ across the module boundary: the module links FFmpeg
// and nothing of Qt.

#include <cstddef>
#include <cstdint>
#include <string>

class AacEncoder {
public:
    virtual ~AacEncoder() = default;

    // Opens `path` (UTF-8) for writing; false (with error()) when the encoder or file cannot open.
    virtual bool open(const std::string& path, int sampleRate, int bitRate) = 0;
    // Appends mono 16-bit samples; false when encoding or writing failed.
    virtual bool write(const std::int16_t* samples, std::size_t count) = 0;
    // Encodes what is left and closes the file; false when that failed.
    virtual bool finish() = 0;
    // Closes without finishing (the file is left as it stands).
    virtual void abort() = 0;

    virtual bool isOpen() const = 0;
    virtual std::int64_t samplesWritten() const = 0;
    virtual const std::string& error() const = 0;
};

// The one symbol the module exports: a new encoder, owned by the caller.
extern "C" {
using AacEncoderFactory = AacEncoder* (*)();
}
inline constexpr const char* kAacEncoderFactoryName = "tarnwick_new_aac_encoder";
