/*
 * Records one microphone take at a time. start() opens the encoder and the audio source; each
 * block the source pushes into the sink reaches take(), which updates the level and, unless paused
 * or failed, passes the samples to the AAC writer. A set source_ means a recording is running, and
 * start(), pause(), resume() and stop() test it. stop() and cancel() close the source before they
 * touch the writer, so no block reaches a writer that is being finished. A write error does not
 * end the recording: failed_ remembers it and stop() throws.
 */
#include "app/services/qaudio_capture_backend.h"

#include "app/services/aac_file_writer.h"
#include "app/utils/app_logger.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>

#include <cmath>
#include <functional>

namespace {
constexpr auto kCaptureTag = "VoiceRecorder";

// What the audio source writes its samples into (push mode: the source's own timer
// reads the sound server and hands every block over at once).
class CaptureSinkDevice : public QIODevice {
public:
    explicit CaptureSinkDevice(std::function<void(const char*, qint64)> onData) : onData_(std::move(onData))
    {
        // QAudioSource needs a device that is already open for writing. Unbuffered passes each
        // block straight to writeData().
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char*, qint64) override { return 0; }
    qint64 writeData(const char* data, qint64 len) override
    {
        onData_(data, len);
        // Reports the block as consumed even when take() drops it, so the source does not see a
        // paused or failed take as a device error.
        return len;
    }

private:
    std::function<void(const char*, qint64)> onData_;
};

std::optional<QAudioDevice> captureDeviceFor(const std::optional<QString>& id)
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    if (inputs.isEmpty())
        return std::nullopt;
    if (id) {
        for (const QAudioDevice& device : inputs)
            if (QString::fromUtf8(device.id()) == *id)
                return device;
    }
    // An unknown id records from the system's default input.
    const QAudioDevice preferred = QMediaDevices::defaultAudioInput();
    // The first input stands in when the system names no default; the list is known to hold one
    // here.
    return preferred.isNull() ? inputs.front() : preferred;
}
} // namespace

QAudioCaptureBackend::QAudioCaptureBackend() = default;
// Drops a take still running, including its ".part" file.
QAudioCaptureBackend::~QAudioCaptureBackend() { cancel(); }

std::vector<AudioInputDevice> QAudioCaptureBackend::devices()
{
    std::vector<AudioInputDevice> out;
    // The id uses the same UTF-8 conversion that captureDeviceFor() compares with, so an id from
    // this list can be passed back in the settings.
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        out.push_back({QString::fromUtf8(device.id()), device.description()});
    return out;
}

// Members are set only after the source has opened without error. A throw before that leaves
// source_ empty, so start() can be called again.
void QAudioCaptureBackend::start(const QString& path, const AudioCaptureSettings& settings)
{
    if (source_)
        throw AudioCaptureError("a recording is already running");
    const std::optional<QAudioDevice> device = captureDeviceFor(settings.deviceId);
    if (!device)
        throw AudioCaptureError("No input device available");
    QAudioFormat format;
    format.setSampleRate(settings.sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device->isFormatSupported(format))
        AppLogger::info(kCaptureTag, QStringLiteral("[VoiceRecorder] %1 does not list mono %2 Hz; asking anyway")
                                         .arg(device->description())
                                         .arg(settings.sampleRate));
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto writer = std::make_unique<AacFileWriter>();
    const QString part = partPathFor(path);
    if (!writer->open(part, settings.sampleRate, settings.bitRate)) {
        QFile::remove(part);
        throw AudioCaptureError(writer->error().toStdString());
    }
    auto source = std::make_unique<QAudioSource>(*device, format);
    // A block that arrives while source->start() is still running is dropped, because take()
    // returns until writer_ is set below.
    auto sink = std::make_unique<CaptureSinkDevice>([this](const char* data, qint64 len) { take(data, len); });
    // A short buffer keeps the delay between the voice and its samples short.
    source->setBufferSize(settings.sampleRate / 25 * 2); // 40 ms of 16-bit mono
    source->start(sink.get());
    if (source->error() != QAudio::NoError) {
        writer->abort();
        QFile::remove(part);
        throw AudioCaptureError("No audio device could be opened");
    }
    sink_ = std::move(sink);
    source_ = std::move(source);
    writer_ = std::move(writer);
    carry_.clear();
    path_ = path;
    paused_ = false;
    failed_ = false;
    sampleRate_ = settings.sampleRate;
    squares_.clear();
    squareSum_ = 0;
}

void QAudioCaptureBackend::take(const char* data, qint64 len)
{
    if (!writer_ || len <= 0)
        return;
    // Whole 16-bit samples only; an odd byte waits for the next block.
    QByteArray bytes = carry_ + QByteArray(data, len);
    // With nothing carried, a block of 5 bytes gives 2 samples and keeps 1 byte; a following block
    // of 5 then makes 6 bytes, 3 samples and no rest. This runs while paused too, so samples stay
    // aligned after resume().
    carry_ = bytes.size() % 2 ? bytes.right(1) : QByteArray();
    bytes.chop(bytes.size() % 2);
    const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
    const std::size_t count = std::size_t(bytes.size()) / sizeof(std::int16_t);
    // Comes before the pause test, so the level keeps moving while the take is paused.
    keepLevel(samples, count);
    if (paused_ || failed_ || count == 0)
        return;
    if (!writer_->write(samples, count)) {
        // Stops further writes, so the error is logged once per take.
        failed_ = true;
        AppLogger::error(kCaptureTag, QStringLiteral("[VoiceRecorder] writing the take failed: ") + writer_->error());
    }
}

void QAudioCaptureBackend::keepLevel(const std::int16_t* samples, std::size_t count)
{
    // A tenth of a second: 4410 samples at 44100 Hz. Each new square is added to the sum and the
    // one leaving the window subtracted, so levelDbfs() need not loop over the samples.
    const std::size_t window = std::size_t(sampleRate_ / 10);
    for (std::size_t i = 0; i < count; ++i) {
        const double v = samples[i] / 32768.0;
        squares_.push_back(v * v);
        squareSum_ += v * v;
        if (squares_.size() > window) {
            squareSum_ -= squares_.front();
            squares_.pop_front();
        }
    }
}

double QAudioCaptureBackend::levelDbfs()
{
    if (squares_.empty())
        return -160.0;
    // Repeated adding and subtracting can leave the sum slightly below zero, which would make the
    // square root NaN; max() prevents that.
    const double rms = std::sqrt(std::max(0.0, squareSum_ / double(squares_.size())));
    // 20 * log10(1e-8) is -160, so the cut-off meets the floor and log10 never sees zero. An rms
    // of 0.5 gives about -6 dBFS.
    return rms <= 1e-8 ? -160.0 : std::max(-160.0, 20.0 * std::log10(rms));
}

bool QAudioCaptureBackend::pause()
{
    if (!source_ || paused_)
        return false;
    // Only the flag changes. The result tells whether the call had an effect: pausing twice, or
    // without a recording, gives false.
    paused_ = true;
    return true;
}

bool QAudioCaptureBackend::resume()
{
    if (!source_ || !paused_)
        return false;
    paused_ = false;
    return true;
}

void QAudioCaptureBackend::closeSource()
{
    // The source writes into the sink, so it is stopped and destroyed first.
    if (source_)
        source_->stop();
    source_.reset();
    sink_.reset();
}

QString QAudioCaptureBackend::stop()
{
    if (!source_)
        throw AudioCaptureError("not recording");
    // Clears source_ before anything can fail, so a stop() that throws still ends the recording.
    closeSource();
    const QString part = partPathFor(path_);
    const bool ok = !failed_ && writer_->finish();
    // Read before the writer is destroyed; the exception below needs the text.
    const QString error = writer_->error();
    writer_.reset();
    if (!ok) {
        QFile::remove(part);
        throw AudioCaptureError((QStringLiteral("the take could not be written: ") + error).toStdString());
    }
    // QFile::rename() does not replace an existing file, so an earlier one of that name has to go
    // first.
    QFile::remove(path_);
    if (!QFile::rename(part, path_)) {
        QFile::remove(part);
        throw AudioCaptureError("the take could not be renamed");
    }
    return path_;
}

void QAudioCaptureBackend::cancel()
{
    // Nothing to drop, as after stop(); this lets the destructor call cancel() in any state.
    if (!source_ && !writer_)
        return;
    closeSource();
    if (writer_)
        writer_->abort();
    writer_.reset();
    QFile::remove(partPathFor(path_));
    path_.clear();
}
