#pragma once
// The one microphone recording of the application. The recorder sheet, the floating
// recorder bar and the teleprompter all start, pause, stop and cancel takes here; only
// one take runs at a time. Takes are "<files>/vo_recording_<ms>.m4a": mono AAC-LC at
// 44.1 kHz / 128 kbit/s (standard) or 48 kHz / 192 kbit/s (high).

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/services/audio_capture_backend.h"

// No capture device: nothing was started and no file exists.
class NoMicrophoneException : public std::runtime_error {
public:
    NoMicrophoneException() : std::runtime_error("No microphone connected") {}
};

struct RecorderCapabilities {
    bool noiseSuppression = false;
    bool agc = false;
};

class VoiceRecorderService {
public:
    static constexpr int kStandardRate = 44100;
    static constexpr int kStandardBitRate = 128000;
    static constexpr int kHighRate = 48000;
    static constexpr int kHighBitRate = 192000;

    enum class StartOutcome { started, alreadyRecording };

    static bool isRecording();
    static bool isPaused();
    static QString currentPath();

    // Asks for the microphone; overlapping requests share the pending one's yes.
    static QCoro::Task<bool> requestPermission();
    static QString generateOutputPath();
    // The capture devices; empty on any error.
    static QCoro::Task<std::vector<AudioInputDevice>> listInputDevices();
    static RecorderCapabilities getDeviceCapabilities() { return {}; }
    // Starts a take written to `path`. A start while a take runs changes nothing and
    // answers alreadyRecording. Throws NoMicrophoneException without a capture device;
    // any other failure of the recorder passes on as AudioCaptureError.
    static QCoro::Task<StartOutcome> startRecording(int bitRate, std::optional<AudioInputDevice> device, QString path,
                                                    int sampleRate, bool voiceProcessing);
    // True when the take is now paused (or running again); false when nothing changed.
    static QCoro::Task<bool> pauseRecording();
    static QCoro::Task<bool> resumeRecording();
    // The finished file, or none (nothing recording, or the recorder failed).
    static QCoro::Task<std::optional<QString>> stopRecording();
    // Ends the take and deletes its file.
    static QCoro::Task<void> cancelRecording();
    // The input level mapped to 0..1; 0 when not recording or unreadable.
    static QCoro::Task<double> getAmplitude();
    static double amplitudeFromDbfs(double dbfs);

    // Whether a recorder error text means "no capture device".
    static bool meansNoMicrophone(const QString& message);

    // The recorder (created on first use); tests put a fake in place and reset it.
    static AudioCaptureBackend& backend();
    static void setBackend(std::unique_ptr<AudioCaptureBackend> backend);
    // The permission question (AppPermissions.microphone unless replaced).
    static void setPermissionAsker(std::function<QCoro::Task<bool>()> asker);
    // Forgets the recording flags and seams (tests).
    static void resetForTesting();
};
