#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QAudioSink;
class QBuffer;
class QTimer;

// Plays a short WAV file (voice previews, generated voice-overs) from memory: the PCM is
// read from the file and written to the sound device through QAudioSink.
//
// It never builds a media pipeline: QtMultimedia's player on the GStreamer back end can
// deadlock inside setSource on the UI thread, which froze the window when a voice was
// previewed. Without a sound device the file plays silently on a clock of its own, so
// its position and its end come as they would with sound.
class WavPlayer : public QObject {
    Q_OBJECT
public:
    struct Pcm {
        int sampleRate = 0;
        int channels = 0;
        int bitsPerSample = 0; // 8, 16 or 32 (32: float when `isFloat`, else integer)
        bool isFloat = false;
        QByteArray data;
        int bytesPerFrame() const { return channels * bitsPerSample / 8; }
    };
    // The PCM of a RIFF/WAVE file of integer or float samples; nothing when the bytes are
    // not such a file (compressed formats, cut headers, empty data).
    static std::optional<Pcm> parse(const QByteArray& bytes);

    explicit WavPlayer(QObject* parent = nullptr);
    ~WavPlayer() override;

    // Reads the file; false (with errorText()) when it cannot be played.
    bool load(const QString& path);
    void play();
    void pause();
    // Pauses and goes back to the start.
    void stop();
    void seekTo(qint64 ms);
    // 0 (silent) .. 1 (full).
    void setVolume(double volume);

    bool isLoaded() const { return pcm_.sampleRate > 0; }
    bool isPlaying() const { return playing_; }
    // Played to its end (cleared by play or a seek).
    bool isCompleted() const { return completed_; }
    // Playing through a sound device, not on the silent clock.
    bool hasSound() const { return sink_ != nullptr; }
    qint64 positionMs() const;
    qint64 durationMs() const;
    const QString& errorText() const { return error_; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void completed();
    // Either of the above.
    void stateChanged();

private:
    void startSink();
    void stopOutput();
    // Lets the device play what it still holds, then closes the sink.
    void releaseOutputLater();
    void tick();
    void finish();
    qint64 bytesToMs(qint64 bytes) const;
    qint64 msToBytes(qint64 ms) const;
    // The length of what the sink was given for this run, in microseconds.
    qint64 runUs() const;

    Pcm pcm_;
    QString error_;
    std::unique_ptr<QBuffer> buffer_;
    QAudioSink* sink_ = nullptr;
    QTimer* clock_ = nullptr;
    QElapsedTimer sinceStart_;
    qint64 startMs_ = 0; // position where the current run started
    double volume_ = 1.0;
    bool playing_ = false;
    bool completed_ = false;
};
