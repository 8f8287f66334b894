#pragma once
// Sound fixtures and measures of the voice tests: lavfi sines, and ffmpeg's astats read
// back (overall RMS level, tone from the zero-crossing rate).

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "app/audio_editor/audio_fixtures.h"
#include "support/ffmpeg_tool.h"

namespace voicetest {

using audiofixtures::toneOf;

// The tone of a captured take: the median over short windows, so a moment where a busy
// machine's sound server dropped a few samples (a phase jump adds crossings) does not
// move the figure.
inline double capturedToneOf(const QString& path, double from, double to, int windows = 6)
{
    std::vector<double> tones;
    const double step = (to - from) / windows;
    for (int i = 0; i < windows; ++i)
        tones.push_back(toneOf(path, from + i * step, from + (i + 1) * step));
    std::sort(tones.begin(), tones.end());
    return (tones[(windows - 1) / 2] + tones[windows / 2]) / 2;
}
using testsupport::ffmpeg;
using testsupport::ffprobe;

// A 16-bit WAV sine (ffmpeg's sine source: amplitude 1/8, about -21 dBFS RMS).
inline bool sineWav(const QString& path, int hz, double seconds, int rate = 44100)
{
    return ffmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3").arg(hz).arg(rate).arg(seconds),
                   "-c:a", "pcm_s16le", path});
}

// A mono AAC .m4a sine, like a take.
inline bool sineTake(const QString& path, int hz = 1000, double seconds = 2.0)
{
    return ffmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(hz).arg(seconds),
                   "-ac", "1", "-c:a", "aac", "-b:a", "128k", path});
}

// astats over the part [from, to) of a file (whole file when `to` <= 0), after `filter`.
inline QString astatsLog(const QString& path, double from = 0, double to = 0, const QString& filter = {})
{
    QString chain = to > 0 ? QStringLiteral("atrim=start=%1:end=%2,").arg(from).arg(to) : QString();
    if (!filter.isEmpty())
        chain += filter + QLatin1Char(',');
    chain += QStringLiteral("astats=measure_perchannel=none");
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostats", "-i", path, "-af", chain, "-f", "null", "-"});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardError());
}

// The overall RMS level in dB of a part of a file (NaN when unreadable).
inline double rmsDb(const QString& path, double from = 0, double to = 0, const QString& filter = {})
{
    const auto m = QRegularExpression(QStringLiteral("RMS level dB: (-?[0-9.]+|-inf)")).match(astatsLog(path, from, to, filter));
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

inline QString streamField(const QString& path, const QString& field)
{
    return ffprobe({"-select_streams", "a:0", "-show_entries", "stream=" + field, "-of", "csv=p=0", path});
}

inline double durationSec(const QString& path)
{
    return ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", path}).toDouble();
}

// Files in a folder whose names end with `suffix`.
inline QStringList filesEndingWith(const QString& folder, const QString& suffix)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (name.endsWith(suffix))
            out << name;
    return out;
}

} // namespace voicetest
