#pragma once
// Encodes mono 16-bit samples with FFmpeg's AAC-LC encoder into an MPEG-4 audio file
// (.m4a). The caller names the file it writes; nothing is renamed here.

#include "app/services/aac_encoder.h"

#include <memory>

class FfmpegAacEncoder final : public AacEncoder {
public:
    FfmpegAacEncoder();
    ~FfmpegAacEncoder() override; // an unfinished file is closed as it stands

    bool open(const std::string& path, int sampleRate, int bitRate) override;
    bool write(const std::int16_t* samples, std::size_t count) override;
    bool finish() override;
    void abort() override;

    bool isOpen() const override;
    std::int64_t samplesWritten() const override;
    const std::string& error() const override { return error_; }

private:
    struct Codec;
    bool encodeFrames(bool flush);
    bool drainPackets();
    bool fail(const std::string& what, int code);

    std::unique_ptr<Codec> c_;
    std::string error_;
};
