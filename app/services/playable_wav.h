#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

// The WAV file a WavPlayer plays for any sound file: the file itself when it is a WAV the
// player reads, else a 16-bit copy that ffmpeg decodes into the cache, once per file
// (its path, size and time) and level. Playing never goes through a media pipeline, whose
// loading can deadlock on the UI thread.
class PlayableWav {
public:
    // `gain` above 1 boosts: the copy is made louder, which a player at full level cannot.
    // Nothing when the file cannot be decoded.
    static QCoro::Task<std::optional<QString>> of(QString path, double gain = 1.0);
    // Where the copy for `path` at `gain` lies (whether or not it exists yet).
    static QString copyPath(const QString& path, double gain);
    // A RIFF/WAVE header of integer or float samples (the rest is read by WavPlayer).
    static bool isWav(const QString& path);
    // Removes every copy from the cache.
    static void removeCopies();
};
