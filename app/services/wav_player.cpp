#include "app/services/wav_player.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kWavClockTickMs = 40;
// A device that stops taking data (a stalled sound server) still ends the file this
// long after its length has passed by the wall clock.
constexpr qint64 kWavDeviceGraceMs = 1000;
// The sink is let go this long after the device's clock has passed the last sample: a
// sound card may still hold the last block in its own buffer, which closing drops.
constexpr int kWavSinkLingerMs = 300;
// The device's clock and the byte count of a run round apart by a few microseconds.
constexpr qint64 kWavRoundingUs = 1000;

quint32 wavLe32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 wavLe16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

QAudioFormat wavAudioFormat(const WavPlayer::Pcm& pcm)
{
    QAudioFormat format;
    format.setSampleRate(pcm.sampleRate);
    format.setChannelCount(pcm.channels);
    switch (pcm.bitsPerSample) {
    case 8: format.setSampleFormat(QAudioFormat::UInt8); break;
    case 16: format.setSampleFormat(QAudioFormat::Int16); break;
    default: format.setSampleFormat(pcm.isFloat ? QAudioFormat::Float : QAudioFormat::Int32); break;
    }
    return format;
}

} // namespace

std::optional<WavPlayer::Pcm> WavPlayer::parse(const QByteArray& bytes)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Pcm pcm;
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qint64 size = wavLe32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size())
                return std::nullopt;
            quint16 tag = wavLe16(bytes, body);
            pcm.channels = wavLe16(bytes, body + 2);
            pcm.sampleRate = int(wavLe32(bytes, body + 4));
            pcm.bitsPerSample = wavLe16(bytes, body + 14);
            // WAVE_FORMAT_EXTENSIBLE names its real format in the first two bytes of the GUID.
            if (tag == 0xFFFE && size >= 40 && body + 26 <= bytes.size())
                tag = wavLe16(bytes, body + 24);
            pcm.isFloat = tag == 3;
            const bool integer = tag == 1 && (pcm.bitsPerSample == 8 || pcm.bitsPerSample == 16 || pcm.bitsPerSample == 32);
            const bool floating = pcm.isFloat && pcm.bitsPerSample == 32;
            if (!(integer || floating) || pcm.channels < 1 || pcm.channels > 8 || pcm.sampleRate < 1000
                || pcm.sampleRate > 384000)
                return std::nullopt;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return std::nullopt;
            // Streamed writers leave the size open (0 or all ones): the data runs to the end.
            const qint64 available = bytes.size() - body;
            const qint64 length = size == 0 || size == 0xFFFFFFFF ? available : std::min<qint64>(size, available);
            pcm.data = bytes.mid(body, length - length % pcm.bytesPerFrame());
            if (pcm.data.isEmpty())
                return std::nullopt;
            return pcm;
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

WavPlayer::WavPlayer(QObject* parent)
    : QObject(parent)
    , clock_(new QTimer(this))
{
    clock_->setInterval(kWavClockTickMs);
    connect(clock_, &QTimer::timeout, this, &WavPlayer::tick);
}

WavPlayer::~WavPlayer() { stopOutput(); }

bool WavPlayer::load(const QString& path)
{
    stop();
    pcm_ = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("Cannot read %1").arg(path);
        return false;
    }
    std::optional<Pcm> pcm = parse(file.readAll());
    if (!pcm) {
        error_ = QStringLiteral("Not a playable WAV file: %1").arg(path);
        return false;
    }
    pcm_ = std::move(*pcm);
    error_.clear();
    return true;
}

qint64 WavPlayer::bytesToMs(qint64 bytes) const
{
    const qint64 perSecond = qint64(pcm_.sampleRate) * pcm_.bytesPerFrame();
    return perSecond > 0 ? bytes * 1000 / perSecond : 0;
}

qint64 WavPlayer::msToBytes(qint64 ms) const
{
    const qint64 frames = ms * pcm_.sampleRate / 1000;
    return std::clamp<qint64>(frames * pcm_.bytesPerFrame(), 0, pcm_.data.size());
}

qint64 WavPlayer::runUs() const
{
    const qint64 perSecond = qint64(pcm_.sampleRate) * pcm_.bytesPerFrame();
    return buffer_ && perSecond > 0 ? buffer_->size() * 1000000 / perSecond : 0;
}

qint64 WavPlayer::durationMs() const { return bytesToMs(pcm_.data.size()); }

qint64 WavPlayer::positionMs() const
{
    if (!playing_)
        return startMs_;
    const qint64 run = sink_ ? sink_->processedUSecs() / 1000 : sinceStart_.elapsed();
    return std::min(startMs_ + run, durationMs());
}

void WavPlayer::play()
{
    if (!isLoaded() || playing_)
        return;
    if (completed_ || startMs_ >= durationMs())
        startMs_ = 0;
    completed_ = false;
    startSink();
    sinceStart_.start();
    clock_->start();
    playing_ = true;
    Q_EMIT playingChanged(true);
    Q_EMIT stateChanged();
}

void WavPlayer::startSink()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const QAudioFormat format = wavAudioFormat(pcm_);
    if (device.isNull() || !device.isFormatSupported(format))
        return;
    // Only what is left to play: the sink sizes its pre-buffer by the source, and a run
    // shorter than its usual pre-buffer would never start.
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(pcm_.data.mid(msToBytes(startMs_)));
    buffer_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format, this);
    sink_->setVolume(volume_);
    sink_->start(buffer_.get());
    if (sink_->error() != QAudio::NoError)
        stopOutput(); // no usable device after all: the silent clock plays it
}

void WavPlayer::stopOutput()
{
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
        delete sink_;
        sink_ = nullptr;
    }
    buffer_.reset();
}

void WavPlayer::releaseOutputLater()
{
    if (!sink_)
        return;
    QAudioSink* sink = sink_;
    QBuffer* buffer = buffer_.release();
    sink_ = nullptr;
    sink->disconnect(this);
    buffer->setParent(sink);
    QTimer::singleShot(kWavSinkLingerMs, sink, [sink] {
        sink->stop();
        sink->deleteLater();
    });
}

void WavPlayer::tick()
{
    // Played when the device's clock has passed the run's last sample (the sink has
    // handed it over well before); a device that stops taking data ends it by the wall
    // clock, a while after the file's length.
    const qint64 left = durationMs() - startMs_;
    if (sink_ && sink_->processedUSecs() + kWavRoundingUs >= runUs()) {
        finish();
        return;
    }
    if (sinceStart_.elapsed() >= left + (sink_ ? kWavDeviceGraceMs : 0))
        finish();
}

void WavPlayer::finish()
{
    if (!playing_)
        return;
    clock_->stop();
    releaseOutputLater();
    playing_ = false;
    completed_ = true;
    startMs_ = durationMs();
    Q_EMIT playingChanged(false);
    Q_EMIT completed();
    Q_EMIT stateChanged();
}

void WavPlayer::pause()
{
    if (!playing_)
        return;
    startMs_ = positionMs();
    clock_->stop();
    stopOutput();
    playing_ = false;
    Q_EMIT playingChanged(false);
    Q_EMIT stateChanged();
}

void WavPlayer::stop()
{
    pause();
    startMs_ = 0;
    completed_ = false;
}

void WavPlayer::seekTo(qint64 ms)
{
    const bool was = playing_;
    pause();
    startMs_ = std::clamp<qint64>(ms, 0, durationMs());
    completed_ = false;
    if (was)
        play();
}

void WavPlayer::setVolume(double volume)
{
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (sink_)
        sink_->setVolume(volume_);
}
