#pragma once
// Encodes mono 16-bit samples with FFmpeg's AAC-LC encoder into an MPEG-4 audio file
// (.m4a). The caller names the file it writes; nothing is renamed here.
// The encoder lives in its own module beside this one (libapp_aac_encoder.so), loaded at
// the first open: linked here, FFmpeg and the fifty libraries behind it would load with
// every start of the application module, for the one screen that records a voice.

#include <QString>

#include <cstdint>
#include <memory>

class AacEncoder;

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
    bool takeError(bool ok);

    std::unique_ptr<AacEncoder> encoder_;
    QString error_;
};
