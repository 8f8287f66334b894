#pragma once
// ffmpeg and ffprobe run by tests to make fixtures and probe results.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#include "support/test_paths.h"

namespace testsupport {

namespace ffmpegcache {

// Whether the file these arguments make depends on nothing but the arguments: every
// input is one of ffmpeg's own generators (lavfi), no filter reads a file, and the one
// output is the last argument (no pattern, no pipe, no second file named before it).
inline bool madeFromArgumentsAlone(const QStringList& args)
{
    if (args.size() < 4)
        return false;
    const QString& out = args.last();
    if (out.startsWith(QLatin1Char('-')) || out.contains(QLatin1Char('%')) || out.contains(QLatin1Char(':')))
        return false;
    bool anyInput = false;
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-i")) {
            if (i < 2 || args[i - 2] != QLatin1String("-f") || args[i - 1] != QLatin1String("lavfi"))
                return false;
            anyInput = true;
        }
        if (a.contains(QLatin1String("movie=")) || a.contains(QLatin1String("_script")) || a == QLatin1String("-attach")
            || a.startsWith(QLatin1String("-pass")) || (a.startsWith(QLatin1Char('/')) && !a.startsWith(QLatin1String("/usr/"))))
            return false;
    }
    return anyInput;
}

// The folder of this process's made fixtures, removed when the process ends.
inline QString folder()
{
    static const std::unique_ptr<TempDir> made = std::make_unique<TempDir>();
    return QString::fromStdString(made->path().string());
}

// Where the file of these arguments is kept: named by the arguments before the output
// and the output's suffix (which picks the container).
inline QString keptFile(const QStringList& args)
{
    const QByteArray key = args.mid(0, args.size() - 1).join(QChar(0x1f)).toUtf8();
    return folder() + QLatin1Char('/') + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex())
        + QLatin1Char('.') + QFileInfo(args.last()).suffix();
}

inline bool copyOver(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace ffmpegcache

// Runs ffmpeg (quiet, overwriting) with these arguments; true when it succeeded. Cases
// often make the same clip from the same generator arguments, each in its own folder:
// such a file is made once per process and copied for the next case that asks for it.
inline bool ffmpeg(const QStringList& args, int timeoutMs = 300000)
{
    const bool keepable = ffmpegcache::madeFromArgumentsAlone(args);
    const QString kept = keepable ? ffmpegcache::keptFile(args) : QString();
    if (keepable && QFileInfo(kept).size() > 0 && ffmpegcache::copyOver(kept, args.last()))
        return true;
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    const bool made = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (made && keepable && QFileInfo(args.last()).size() > 0) {
        // Copied under another name first, so a half copy is never taken for the file.
        const QString partial = kept + QStringLiteral(".%1.partial").arg(quintptr(&p));
        if (ffmpegcache::copyOver(args.last(), partial))
            QFile::rename(partial, kept);
    }
    return made;
}

// Standard output of ffprobe with these arguments, trimmed.
inline QString ffprobe(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), QStringList{"-v", "error"} + args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace testsupport
