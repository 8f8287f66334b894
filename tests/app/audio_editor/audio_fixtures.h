#pragma once
// Audio fixtures made at test time with ffmpeg's lavfi sources, and probes of results.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include "support/ffmpeg_tool.h"

namespace audiofixtures {

using testsupport::ffmpeg;
using testsupport::ffprobe;

// An audio file of `expr` (of t, in seconds) lasting `seconds`.
inline bool expression(const QString& path, const QString& expr, double seconds, int rate = 44100)
{
    return ffmpeg({"-f", "lavfi", "-i",
                   QStringLiteral("aevalsrc=exprs='%1':s=%2:d=%3").arg(expr).arg(rate).arg(seconds), path});
}

// A steady tone lasting `seconds`, for files that only have to be long: ffmpeg's sine
// source writes half an hour in under a second, where an expression takes several.
inline bool longTone(const QString& path, double seconds, int rate = 44100)
{
    return ffmpeg({"-f", "lavfi", "-i", QStringLiteral("sine=frequency=330:sample_rate=%1:duration=%2").arg(rate).arg(seconds), path});
}

// 0-3 s sine at full level, 3-6 s silence, 6-10 s sine at half level (lossless, so the
// loudest peak is where the level says).
inline bool levelSteps(const QString& flac)
{
    return expression(flac, "if(lt(t,3),1,if(lt(t,6),0,0.5))*sin(2*PI*440*t)", 10);
}

// 440 Hz to 3 s, 660 to 6, 880 to 8, 1000 to 9, 1200 to 10: each part tells its tone.
inline bool toneCoded(const QString& path)
{
    return expression(path, "sin(2*PI*t*if(lt(t,3),440,if(lt(t,6),660,if(lt(t,8),880,if(lt(t,9),1000,1200)))))", 10);
}

// A clip with an H.264 picture and AAC sound.
inline bool clip(const QString& path, double seconds)
{
    const QString d = QString::number(seconds);
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x96:rate=25:duration=" + d, "-f", "lavfi", "-i",
                   "sine=frequency=440:duration=" + d, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                   "-shortest", path});
}

// A clip with a picture and no sound at all.
inline bool silentVideo(const QString& path)
{
    return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x96:rate=25:duration=2", "-c:v", "libx264", "-pix_fmt",
                   "yuv420p", path});
}

// The dominant tone of a part of a file, from astats' zero-crossing rate.
inline double toneOf(const QString& path, double from, double to)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {"-hide_banner", "-i", path, "-af",
             QStringLiteral("atrim=start=%1:end=%2,astats")
                 .arg(from)
                 .arg(to),
             "-f", "null", "-"});
    p.waitForFinished(60000);
    const QString log = QString::fromUtf8(p.readAllStandardError());
    const auto rate = QRegularExpression(QStringLiteral("Zero crossings rate: ([0-9.]+)")).match(log);
    const QString sampleRate = ffprobe({"-select_streams", "a:0", "-show_entries", "stream=sample_rate", "-of", "csv=p=0", path});
    return rate.hasMatch() ? rate.captured(1).toDouble() * sampleRate.toDouble() / 2 : -1;
}

// Child processes of this test named `name` that are still there.
inline int childrenNamed(const QString& name)
{
    int count = 0;
    const QString me = QString::number(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(stat.readAll());
        const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
        const QString comm = text.mid(text.indexOf(QLatin1Char('(')) + 1, close - text.indexOf(QLatin1Char('(')) - 1);
        const QStringList rest = text.mid(close + 2).split(QLatin1Char(' '));
        if (comm == name && rest.size() > 1 && rest[1] == me)
            ++count;
    }
    return count;
}

} // namespace audiofixtures
