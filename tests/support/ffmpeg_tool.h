#pragma once
// ffmpeg and ffprobe run by tests to make fixtures and probe results.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// Runs ffmpeg (quiet, overwriting) with these arguments; true when it succeeded.
inline bool ffmpeg(const QStringList& args, int timeoutMs = 300000)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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
