/*
 * Imitates a capture device with files alone: start() leaves an empty .part file beside the target
 * path, stop() removes it and has ffmpeg write a two-second tone at that path, and cancel() just
 * removes it.
 */
#pragma once
// A recorder without a device for screen tests: a take becomes a lavfi sine .m4a at stop.

#include <QFile>

#include "app/services/audio_capture_backend.h"
#include "voice_fixtures.h"

namespace voicetest {

class FakeCaptureBackend : public AudioCaptureBackend {
public:
    // Read on each call, so a test can take the device away between two starts.
    bool noDevice = false;
    bool refusePause = false;
    QString path;
    int starts = 0;

    std::vector<AudioInputDevice> devices() override
    {
        if (noDevice)
            return {};
        return {{QStringLiteral("mic-1"), QStringLiteral("Desk Microphone")}, {QStringLiteral("mic-2"), QString()}};
    }
    void start(const QString& p, const AudioCaptureSettings&) override
    {
        if (noDevice)
            throw AudioCaptureError("No input device available");
        path = p;
        ++starts;
        QFile f(p + QStringLiteral(".part"));
        f.open(QIODevice::WriteOnly);
    }
    bool pause() override { return !refusePause; }
    bool resume() override { return !refusePause; }
    QString stop() override
    {
        QFile::remove(path + QStringLiteral(".part"));
        // The take lasts 2 s however long the recording ran.
        if (!sineTake(path, 1000, 2.0))
            throw AudioCaptureError("cannot write");
        return path;
    }
    void cancel() override { QFile::remove(path + QStringLiteral(".part")); }
    double levelDbfs() override { return -40.0; }
};

} // namespace voicetest
