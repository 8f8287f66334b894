#pragma once

#include <qcoro/qcorofwd.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;
class QVideoFrame;
class QVideoSink;

// The one player of local video and audio files: QtMultimedia's player on its GStreamer
// back end, with its own video sink (frames as pictures for a painting widget) and an
// audio output where the machine has a device. The clip player, the audio previews, the
// recorder's playback and the audio editor all use it.
//
// Made for a path and not yet opened: the caller connects what it needs, calls open()
// (or awaits initialize()), plays, and releases it (or deletes it) when done. A seek made
// before the media has loaded is kept and applied once it has: the toolkit's player drops
// it otherwise. With no sound device the picture still plays and the clock still runs.
class VideoController : public QObject {
    Q_OBJECT
public:
    explicit VideoController(const QString& path, QObject* parent = nullptr);
    ~VideoController() override;

    const QString& path() const { return path_; }

    // Starts loading the file; ready() or failed() follows. A second call does nothing.
    void open();
    // open() and wait: true once the media has loaded, false when it failed or the
    // controller was released first.
    QCoro::Task<bool> initialize();

    void play();
    void pause();
    // Pauses and goes back to the start.
    void stop();
    // Milliseconds from the start, held within the length once it is known.
    void seekTo(qint64 ms);
    void setLooping(bool looping);
    // 0 (silent) .. 1 (full); kept when there is no device.
    void setVolume(double volume);
    // For a file with only sound: without a sound device the player has no audio output,
    // and such a file then stops with a stream error before it loads. An output without a
    // device still drives the player's clock, so it plays (silently) to its end.
    void keepSoundClockWithoutDevice();
    // Plays without any sound output at all (a muted preview needs no device).
    void dropSound();
    double volume() const { return volume_; }

    bool isReady() const { return ready_; }
    bool hasError() const { return !error_.isEmpty(); }
    const QString& errorText() const { return error_; }
    bool isPlaying() const;
    // Waiting for data while asked to play (stalled or still loading).
    bool isBuffering() const;
    // The media played to its end (cleared by play or a seek).
    bool isCompleted() const { return completed_; }
    qint64 positionMs() const;
    qint64 durationMs() const;
    // Size of the picture as shown (display rotation applied); empty while unknown or
    // for audio.
    QSize videoSize() const;
    // Width / height of the picture; 0 while unknown.
    double aspectRatio() const;
    // The newest frame as a picture, in the colours of the file's tags (matrix and
    // range, read once at open); null before the first frame and until the tags are read.
    QImage currentFrame() const;

    // Sends the frames to another output (a QVideoWidget or QVideoSink) instead of the
    // controller's own sink; currentFrame() then stays empty.
    void setVideoOutput(QObject* output);
    // Stops and lets go of the file and the devices; safe to call twice. Nothing is
    // emitted afterwards.
    void release();
    bool isReleased() const { return released_; }

    // The toolkit's player, for a signal not forwarded here; null once released.
    QMediaPlayer* mediaPlayer() const { return player_.get(); }

Q_SIGNALS:
    void ready();
    void failed(const QString& text);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playingChanged(bool playing);
    void completed();
    void frameChanged();
    // Any of the above or the buffering state changed.
    void stateChanged();
    // Once per controller: the load ended (ready, failed, or released first).
    void loadSettled();

private:
    void wireSignals();
    void onMediaStatus(int status);
    void onVideoFrame(const QVideoFrame& frame);
    void applyPendingSeek();
    void fail(const QString& text);
    void settleLoad();
    void readColourTags();

    QString path_;
    std::unique_ptr<QMediaPlayer> player_;
    QVideoSink* sink_ = nullptr;
    QAudioOutput* audio_ = nullptr;
    QPointer<QObject> externalOutput_;
    std::unique_ptr<QVideoFrame> lastFrame_;
    struct Colours;
    std::unique_ptr<Colours> colours_;
    QString error_;
    std::optional<qint64> pendingSeekMs_;
    double volume_ = 1.0;
    bool opened_ = false;
    bool ready_ = false;
    bool completed_ = false;
    bool released_ = false;
    bool settled_ = false;
};

// A new player for a local file path, not yet opened. The path is taken as it stands
// (made into a file URL, never rewritten).
std::unique_ptr<VideoController> videoControllerForPath(const QString& path);
