#pragma once
// The player the audio editor plays through: the few operations it uses of a media
// player, so the playback rules can be driven by a fake clock in tests.

#include <qcoro/qcorofwd.h>

#include <QtGlobal>

#include <functional>
#include <memory>

class QString;

class AudioEditorPlayer {
public:
    virtual ~AudioEditorPlayer() = default;
    // Loads the file; false when it cannot be played.
    virtual QCoro::Task<bool> prepare() = 0;
    // False when playing could not start.
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual void seekMs(qint64 ms) = 0;
    virtual qint64 positionMs() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual bool isPlaying() const = 0;
    virtual bool isBuffering() const = 0;

    using Factory = std::function<std::unique_ptr<AudioEditorPlayer>(const QString& path)>;
    // The file's sound through WavPlayer (other formats than WAV from a decoded copy).
    static std::unique_ptr<AudioEditorPlayer> forFile(const QString& path);
};
