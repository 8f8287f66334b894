#pragma once
// The application's microphone recorder: QAudioSource (mono, 16-bit, the chosen rate and
// device) feeding FFmpeg's AAC encoder. The take is written as "<path>.part" and renamed
// to its name when it stops, so no half-written file ever looks finished. While paused
// the source stays open and its sound is dropped.

#include <QObject>
#include <QByteArray>

#include <deque>
#include <memory>

#include "app/services/audio_capture_backend.h"

class AacFileWriter;
class QAudioSource;
class QIODevice;

class QAudioCaptureBackend : public QObject, public AudioCaptureBackend {
    Q_OBJECT
public:
    QAudioCaptureBackend();
    ~QAudioCaptureBackend() override;

    std::vector<AudioInputDevice> devices() override;
    void start(const QString& path, const AudioCaptureSettings& settings) override;
    bool pause() override;
    bool resume() override;
    QString stop() override;
    void cancel() override;
    double levelDbfs() override;

    static QString partPathFor(const QString& path) { return path + QStringLiteral(".part"); }

private:
    void take(const char* data, qint64 len);
    void keepLevel(const std::int16_t* samples, std::size_t count);
    void closeSource();

    std::unique_ptr<QAudioSource> source_;
    std::unique_ptr<QIODevice> sink_;
    QByteArray carry_;
    std::unique_ptr<AacFileWriter> writer_;
    QString path_;
    bool paused_ = false;
    bool failed_ = false;
    int sampleRate_ = 44100;
    // Squares of the newest 100 ms of samples, for the level.
    std::deque<double> squares_;
    double squareSum_ = 0;
};
