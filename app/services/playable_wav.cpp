/*
 * Gives a player a WAV for a sound file, decoding through ffmpeg only when the file is no WAV or
 * must be made louder. of() checks the file, then looks for a cached copy under the name copyPath
 * derives, and runs ffmpeg only if there is none. The shared name prefix ties the copies to
 * removeCopies, which finds them by it.
 */
#include "app/services/playable_wav.h"

#include "app/services/ffmpeg_service.h"
#include "app/utils/app_dirs.h"

#include <qcoro/qcorotask.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {
constexpr auto kCopyPrefix = "play_wav_";
}

QString PlayableWav::copyPath(const QString& path, double gain)
{
    const QFileInfo info(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(path.toUtf8());
    hash.addData(QByteArray::number(info.size()));
    hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
    const QByteArray digest = hash.result();
    // The first 8 digest bytes, high byte first, make a 64-bit key; a changed size or time gives a
    // different name, so an edited file is decoded anew.
    quint64 key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | quint8(digest[i]);
    // A gain of 1.5 becomes 150, the same two decimals that of() hands ffmpeg as volume=1.50.
    const long percent = std::lround(gain * 100.0);
    return AppDirs::cacheSync() + QStringLiteral("/%1%2_%3.wav").arg(QLatin1String(kCopyPrefix)).arg(key).arg(percent);
}

bool PlayableWav::isWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

QCoro::Task<std::optional<QString>> PlayableWav::of(QString path, double gain)
{
    if (!QFileInfo(path).isFile())
        co_return std::nullopt;
    const bool boosted = gain > 1.0;
    if (!boosted && isWav(path))
        co_return path;
    // Gains of 1 and below share the copy named for 100 percent, as none of them is boosted.
    const QString copy = copyPath(path, boosted ? gain : 1.0);
    if (QFile::exists(copy))
        co_return copy;
    // Written beside the copy and renamed once whole: a cut run never leaves a copy that
    // looks finished.
    const QString part = copy + QStringLiteral(".part");
    QStringList args{QStringLiteral("-y"), QStringLiteral("-i"), FFmpegService::ffmpegInputPath(path), QStringLiteral("-vn")};
    if (boosted)
        args << QStringLiteral("-af") << QStringLiteral("volume=") + QString::number(gain, 'f', 2);
    args << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le") << QStringLiteral("-f") << QStringLiteral("wav") << part;
    auto run = FFmpegService::run(args);
    const FFmpegService::RunResult result = co_await run;
    const bool ok = result.ok && QFile::exists(part) && QFile::rename(part, copy);
    QFile::remove(part);
    co_return ok ? std::optional<QString>(copy) : std::nullopt;
}

void PlayableWav::removeCopies()
{
    const QString dir = AppDirs::cacheSync();
    if (dir.isEmpty())
        return;
    // The pattern also matches .part files left by a cut run.
    for (const QString& name : QDir(dir).entryList({QLatin1String(kCopyPrefix) + QLatin1Char('*')}, QDir::Files))
        QFile::remove(dir + QLatin1Char('/') + name);
}
