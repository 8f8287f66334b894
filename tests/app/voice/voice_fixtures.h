#pragma once
// Sound fixtures and measures of the voice tests: lavfi sines, and ffmpeg's astats read
// back (overall RMS level, tone from the zero-crossing rate).

#include <QDir>
#include <QMap>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

#include "app/audio_editor/audio_fixtures.h"
#include "support/ffmpeg_tool.h"

namespace voicetest {

using audiofixtures::toneOf;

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

// Several fields of the first audio stream from one ffprobe run, by name.
inline QMap<QString, QString> streamFields(const QString& path, const QStringList& fields)
{
    QMap<QString, QString> out;
    const QString text = ffprobe({"-select_streams", "a:0", "-show_entries", "stream=" + fields.join(QLatin1Char(',')),
                                  "-of", "default=noprint_wrappers=1", path});
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return out;
}

// The dominant tone of each of `windows` equal parts of [from, to), from astats'
// zero-crossing rate as toneOf reads it, all parts in one ffmpeg run (-1 for a part
// without a figure).
inline std::vector<double> tonesOf(const QString& path, double from, double to, int windows)
{
    const double step = (to - from) / windows;
    QString graph = QStringLiteral("[0:a]asplit=%1").arg(windows);
    for (int i = 0; i < windows; ++i)
        graph += QStringLiteral("[s%1]").arg(i);
    QStringList args{"-hide_banner", "-i", path};
    for (int i = 0; i < windows; ++i) {
        graph += QStringLiteral(";[s%1]atrim=start=%2:end=%3,astats[o%1]").arg(i).arg(from + i * step).arg(from + (i + 1) * step);
        args << "-map" << QStringLiteral("[o%1]").arg(i) << "-f" << "null" << "-";
    }
    args.insert(3, QStringLiteral("-filter_complex"));
    args.insert(4, graph);
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), args);
    p.waitForFinished(60000);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    // Each astats instance reports under its own name, numbered in the order of the parts.
    std::map<int, double> rateByInstance;
    const QRegularExpression line(QStringLiteral("\\[Parsed_astats_([0-9]+) @ [^\\]]*\\] Zero crossings rate: ([0-9.]+)"));
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const auto m = it.next();
        rateByInstance.try_emplace(m.captured(1).toInt(), m.captured(2).toDouble());
    }
    const double sampleRate = streamField(path, QStringLiteral("sample_rate")).toDouble();
    std::vector<double> tones(size_t(windows), -1.0);
    size_t i = 0;
    for (const auto& [instance, rate] : rateByInstance)
        if (i < tones.size())
            tones[i++] = rate * sampleRate / 2;
    return tones;
}

// The tone of a captured take: the median over short windows, so a moment where a busy
// machine's sound server dropped a few samples (a phase jump adds crossings) does not
// move the figure.
inline double capturedToneOf(const QString& path, double from, double to, int windows = 6)
{
    std::vector<double> tones = tonesOf(path, from, to, windows);
    std::sort(tones.begin(), tones.end());
    return (tones[(windows - 1) / 2] + tones[windows / 2]) / 2;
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
