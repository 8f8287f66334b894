#pragma once
// The microphone recorder under the voice recorder service: lists capture devices and
// records one mono AAC file at a time. The application's own is QAudioCaptureBackend;
// tests put a fake in its place.

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct AudioInputDevice {
    QString id;
    QString label; // may be empty

    bool operator==(const AudioInputDevice&) const = default;
};

struct AudioCaptureSettings {
    int sampleRate = 44100;
    int bitRate = 128000;
    std::optional<QString> deviceId; // none: the system's default input
    // Noise suppression and gain control together; echo cancellation stays off.
    bool voiceProcessing = false;
};

// A failure of the recorder, with its message (a missing device says "no input device").
class AudioCaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioCaptureBackend {
public:
    virtual ~AudioCaptureBackend() = default;

    // The capture devices, in the system's order.
    virtual std::vector<AudioInputDevice> devices() = 0;
    // Starts writing `path`; throws AudioCaptureError when it cannot (no file is left).
    virtual void start(const QString& path, const AudioCaptureSettings& settings) = 0;
    // Pause drops the incoming sound until resume; false when the recorder refused.
    virtual bool pause() = 0;
    virtual bool resume() = 0;
    // Ends the take and answers the finished file; throws AudioCaptureError on failure.
    virtual QString stop() = 0;
    // Ends the take and removes what was written.
    virtual void cancel() = 0;
    // The input level of the last 100 ms in dBFS (-160 for silence).
    virtual double levelDbfs() = 0;
};
