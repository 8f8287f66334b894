/*
 * Gets an audio file's length and peaks in a chain of awaited steps: probe the length, ask the
 * player if that fails, extract raw samples to a file, reduce that file to peaks. The length comes
 * first because the number of peaks depends on it. Standard exceptions are turned into the
 * result's error text, so the caller checks that text rather than catching.
 */
#include "app/widgets/audio_editor_sheet/waveform_loader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/utils/app_dirs.h"
#include "app/services/network_error_handler.h"
#include "app/widgets/audio_editor_sheet/waveform_peak_reducer.h"

namespace {

// Removes the sample file on every way out of the load.
struct WaveformSampleFileGuard {
    // Empty until a file has been created, so an early return removes nothing.
    QString path;
    ~WaveformSampleFileGuard()
    {
        if (!path.isEmpty())
            QFile::remove(path);
    }
};

QString createWaveformSampleFile()
{
    const QString dir = AppDirs::cacheSync();
    if (dir.isEmpty())
        throw std::runtime_error("The temporary folder cannot be created");
    QTemporaryFile file(dir + QStringLiteral("/wf_XXXXXX.pcm"));
    // The QTemporaryFile object dies when this function returns and would take the file with it,
    // while ffmpeg still has to write to that name.
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error("A temporary file cannot be created");
    return file.fileName();
}

// Gives 0 when there is no player or it cannot prepare, which load() treats as an unknown length.
// The arguments are taken by value so that they outlive the suspension.
QCoro::Task<double> waveformDurationFromPlayer(QString path, AudioEditorPlayer::Factory players)
{
    std::unique_ptr<AudioEditorPlayer> player = players ? players(path) : AudioEditorPlayer::forFile(path);
    if (!player)
        co_return 0.0;
    auto preparing = player->prepare();
    const bool ok = co_await preparing;
    co_return ok ? double(player->durationMs()) / 1000.0 : 0.0;
}

} // namespace

std::vector<double> WaveformLoader::peaksOfSampleFile(const QString& path, double durationSec)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The waveform samples cannot be read");
    // Each sample takes two bytes. A 60-second file of 960000 bytes holds 480000 samples and gets
    // 600 peaks of 800 samples each. An empty file makes the constructor throw.
    WaveformPeakReducer reducer(file.size() / 2, WaveformPeakReducer::peakCount(durationSec));
    QByteArray chunk(int(kReadChunkBytes), Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), kReadChunkBytes);
        if (got < 0)
            throw std::runtime_error("The waveform samples cannot be read");
        if (got == 0)
            break;
        // Only the bytes actually read are passed on; the reducer copes with a read that ends
        // inside a sample.
        reducer.feedBytes(chunk.constData(), size_t(got));
    }
    return reducer.finish();
}

QCoro::Task<WaveformLoader::Result> WaveformLoader::load(QString filePath, FFmpegService::Group group,
                                                         AudioEditorPlayer::Factory players)
{
    Result result;
    WaveformSampleFileGuard samples;
    try {
        const QString input = FFmpegService::ffmpegInputPath(QFileInfo(filePath).absoluteFilePath());
        auto probing = FFmpegService::getVideoDuration(input);
        double duration = co_await probing;
        // Written as a negation so that NaN is also treated as no length.
        if (!(duration > 0)) {
            auto asking = waveformDurationFromPlayer(filePath, players);
            duration = co_await asking;
        }
        if (!(duration > 0)) {
            result.error = QStringLiteral("Cannot read audio duration");
            co_return result;
        }
        // The guard holds the path from here on, so every later return or exception removes the
        // file.
        samples.path = createWaveformSampleFile();
        // Raw output has no header, which lets the file size alone give the sample count. The -y
        // is needed because the file already exists, empty.
        const QStringList args{QStringLiteral("-i"),  input,          QStringLiteral("-vn"),    QStringLiteral("-ac"),
                               QStringLiteral("1"),   QStringLiteral("-ar"), QString::number(kSampleRate),
                               QStringLiteral("-f"),  QStringLiteral("s16le"), QStringLiteral("-acodec"),
                               QStringLiteral("pcm_s16le"), QStringLiteral("-y"), samples.path};
        auto extracting = FFmpegService::run(args, group);
        const FFmpegService::RunResult run = co_await extracting;
        if (!run.ok || !QFileInfo::exists(samples.path)) {
            result.error = QStringLiteral("Cannot extract waveform");
            co_return result;
        }
        result.peaks = peaksOfSampleFile(samples.path, duration);
        // Set last, so a failed load leaves the length at 0.
        result.durationSec = duration;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[AudioEditor] waveform load failed:" << e.what();
        result.error = NetworkErrorHandler::friendly(e);
        result.peaks.clear();
    }
    co_return result;
}
