#pragma once
// Loads what the audio editor shows of a file: its length (ffprobe, else the player) and
// its peaks, from an 8000 Hz mono 16-bit extraction by ffmpeg into a uniquely named file
// of the user's private temporary folder. The file is read in chunks while the peaks are
// built and removed whatever happens.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <vector>

#include "app/services/ffmpeg_service.h"
#include "app/widgets/audio_editor_sheet/audio_editor_player.h"

class WaveformLoader {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr qint64 kReadChunkBytes = 64 * 1024;

    struct Result {
        double durationSec = 0;
        std::vector<double> peaks;
        QString error; // set when the load failed: the text the editor shows
    };

    // `group` lets the caller cancel the extraction; `players` makes the player asked
    // for the length when ffprobe tells none (the application's player when empty).
    static QCoro::Task<Result> load(QString filePath, FFmpegService::Group group = 0,
                                    AudioEditorPlayer::Factory players = {});

    // The peaks of a finished sample file (16-bit little-endian mono), read in chunks.
    // Raises std::runtime_error when the file cannot be read or holds no samples.
    static std::vector<double> peaksOfSampleFile(const QString& path, double durationSec);
};
