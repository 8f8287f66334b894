#pragma once
// Encodes mono 16-bit samples with FFmpeg's AAC-LC encoder into an MPEG-4 audio file
// (.m4a). The caller names the file it writes; nothing is renamed here.

#include <QString>

#include <cstdint>
#include <memory>

class AacFileWriter {
public:
    AacFileWriter();
    ~AacFileWriter(); // an unfinished file is closed as it stands

    // Opens `path` for writing; false (with error()) when the encoder or file cannot open.
    bool open(const QString& path, int sampleRate, int bitRate);
    // Appends samples; false when encoding or writing failed.
    bool write(const std::int16_t* samples, std::size_t count);
    // Encodes what is left and closes the file; false when that failed.
    bool finish();
    // Closes without finishing (the file is left incomplete for the caller to remove).
    void abort();

    bool isOpen() const;
    std::int64_t samplesWritten() const;
    const QString& error() const { return error_; }

private:
    struct Codec;
    bool encodeFrames(bool flush);
    bool drainPackets();
    bool fail(const QString& what, int code);

    std::unique_ptr<Codec> c_;
    QString error_;
};
