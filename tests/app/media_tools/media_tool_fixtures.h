#pragma once
// Clips made at test time for the media tool tests.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace mediatools {

// Runs ffmpeg quietly with these arguments; true when it succeeded.
inline bool ffmpegRun(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A 320 x 180 H.264 / AAC clip of `seconds`.
inline bool avClip(const QString& path, int seconds)
{
    return ffmpegRun({"-f", "lavfi", "-i", QStringLiteral("testsrc=size=320x180:rate=25:duration=%1").arg(seconds),
                      "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v",
                      "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
}

} // namespace mediatools
