/*
 * Runs one take at a time over a single process-wide state that holds the backend, the permission
 * question and the flags. A start leads to recording, pause and resume switch a flag within it,
 * and stop or cancel lead back to idle. The backend is called before the flags change: a failed
 * start, pause or resume leaves them as they were, while stop and cancel clear them even when the
 * backend throws.
 */
#include "app/services/voice_recorder_service.h"

#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/app_permissions.h"
#include "app/services/qaudio_capture_backend.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QFile>

namespace {
constexpr auto kRecorderServiceTag = "VoiceRecorder";

// `paused` is true only while `recording` is, and `path` is empty outside a take. There is no
// lock, so callers have to stay on one thread.
struct RecorderServiceState {
    std::unique_ptr<AudioCaptureBackend> backend;
    std::function<QCoro::Task<bool>()> askPermission;
    bool recording = false;
    bool paused = false;
    bool permissionPending = false;
    QString path;
};

RecorderServiceState& recorderState()
{
    static RecorderServiceState state;
    return state;
}
} // namespace

bool VoiceRecorderService::isRecording() { return recorderState().recording; }
bool VoiceRecorderService::isPaused() { return recorderState().paused; }
QString VoiceRecorderService::currentPath() { return recorderState().path; }

AudioCaptureBackend& VoiceRecorderService::backend()
{
    auto& s = recorderState();
    // Built on first use, so a backend set beforehand keeps the real one from being created.
    if (!s.backend)
        s.backend = std::make_unique<QAudioCaptureBackend>();
    return *s.backend;
}

void VoiceRecorderService::setBackend(std::unique_ptr<AudioCaptureBackend> backend)
{
    // The former backend is destroyed here, which ends references handed out by backend(). A null
    // pointer makes the next backend() call create the default again. The recording flags stay as
    // they are.
    recorderState().backend = std::move(backend);
}

void VoiceRecorderService::setPermissionAsker(std::function<QCoro::Task<bool>()> asker)
{
    // An empty function brings back the question to AppPermissions.
    recorderState().askPermission = std::move(asker);
}

void VoiceRecorderService::resetForTesting()
{
    auto& s = recorderState();
    s.backend.reset();
    s.askPermission = {};
    s.recording = s.paused = s.permissionPending = false;
    s.path.clear();
}

QCoro::Task<bool> VoiceRecorderService::requestPermission()
{
    auto& s = recorderState();
    if (s.permissionPending)
        co_return true;
    // Set before the wait, because another request can arrive while this one is suspended.
    s.permissionPending = true;
    try {
        auto ask = s.askPermission ? s.askPermission() : AppPermissions::microphone();
        const bool granted = co_await ask;
        recorderState().permissionPending = false;
        co_return granted;
    } catch (...) {
        // Without this a throwing question would leave the flag set, and later requests would
        // return early without asking.
        recorderState().permissionPending = false;
        throw;
    }
}

QString VoiceRecorderService::generateOutputPath()
{
    // Only composes a name from the clock; no file is created or looked up.
    return AppDirs::files() + QStringLiteral("/vo_recording_%1.m4a").arg(QDateTime::currentMSecsSinceEpoch());
}

QCoro::Task<std::vector<AudioInputDevice>> VoiceRecorderService::listInputDevices()
{
    try {
        // Creating the backend lies inside the try as well, so a failure there also gives an empty
        // list.
        co_return backend().devices();
    } catch (const std::exception& e) {
        AppLogger::error(kRecorderServiceTag, QStringLiteral("[VoiceRecorder] devices: ") + QString::fromUtf8(e.what()));
        co_return std::vector<AudioInputDevice>{};
    }
}

bool VoiceRecorderService::meansNoMicrophone(const QString& message)
{
    // Matches parts of the text in any letter case: "Error: No Input Device found" counts.
    const QString lower = message.toLower();
    return lower.contains(QLatin1String("no audio recording device")) || lower.contains(QLatin1String("no audio device"))
           || lower.contains(QLatin1String("no input device"));
}

QCoro::Task<VoiceRecorderService::StartOutcome> VoiceRecorderService::startRecording(int bitRate, std::optional<AudioInputDevice> device,
                                                                                   QString path, int sampleRate, bool voiceProcessing)
{
    // Tested before anything else, so a running take keeps its path and settings.
    if (isRecording())
        co_return StartOutcome::alreadyRecording;
    AudioCaptureSettings settings;
    settings.sampleRate = sampleRate;
    settings.bitRate = bitRate;
    settings.voiceProcessing = voiceProcessing;
    // Without a device the id keeps the default of AudioCaptureSettings.
    if (device)
        settings.deviceId = device->id;
    try {
        // A throw here leaves the state idle with no path, since the flags are set only
        // afterwards.
        backend().start(path, settings);
    } catch (const AudioCaptureError& e) {
        if (meansNoMicrophone(QString::fromUtf8(e.what())))
            throw NoMicrophoneException();
        throw;
    }
    auto& s = recorderState();
    s.recording = true;
    s.paused = false;
    s.path = path;
    co_return StartOutcome::started;
}

QCoro::Task<bool> VoiceRecorderService::pauseRecording()
{
    auto& s = recorderState();
    if (!s.recording || s.paused)
        co_return false;
    try {
        // A refusal and an exception both leave `paused` untouched, so the flag follows what the
        // backend confirmed.
        if (!backend().pause())
            co_return false;
    } catch (const std::exception& e) {
        AppLogger::error(kRecorderServiceTag, QStringLiteral("[VoiceRecorder] pause: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    s.paused = true;
    co_return true;
}

QCoro::Task<bool> VoiceRecorderService::resumeRecording()
{
    auto& s = recorderState();
    if (!s.recording || !s.paused)
        co_return false;
    try {
        if (!backend().resume())
            co_return false;
    } catch (const std::exception& e) {
        AppLogger::error(kRecorderServiceTag, QStringLiteral("[VoiceRecorder] resume: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    s.paused = false;
    co_return true;
}

QCoro::Task<std::optional<QString>> VoiceRecorderService::stopRecording()
{
    auto& s = recorderState();
    if (!s.recording)
        co_return std::nullopt;
    // Stays empty when the backend throws, which callers see as no finished file.
    std::optional<QString> result;
    try {
        result = backend().stop();
    } catch (const std::exception& e) {
        AppLogger::error(kRecorderServiceTag, QStringLiteral("[VoiceRecorder] stop: ") + QString::fromUtf8(e.what()));
    }
    // Cleared after a failure too; otherwise every later start would answer alreadyRecording.
    s.recording = s.paused = false;
    s.path.clear();
    co_return result;
}

QCoro::Task<void> VoiceRecorderService::cancelRecording()
{
    auto& s = recorderState();
    if (!s.recording)
        co_return;
    // Copied because the state's path is cleared before the file is removed.
    const QString former = s.path;
    try {
        backend().cancel();
    } catch (const std::exception& e) {
        AppLogger::error(kRecorderServiceTag, QStringLiteral("[VoiceRecorder] cancel: ") + QString::fromUtf8(e.what()));
    }
    s.recording = s.paused = false;
    s.path.clear();
    if (!former.isEmpty() && QFile::exists(former))
        QFile::remove(former);
}

double VoiceRecorderService::amplitudeFromDbfs(double dbfs)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(dbfs > -160.0))
        return 0.0;
    if (dbfs >= 0.0)
        return 1.0;
    // Linear in decibels, not in loudness: -80 gives 80 / 160 = 0.5 and -40 gives 0.75.
    return (dbfs + 160.0) / 160.0;
}

QCoro::Task<double> VoiceRecorderService::getAmplitude()
{
    if (!isRecording())
        co_return 0.0;
    try {
        co_return amplitudeFromDbfs(backend().levelDbfs());
    } catch (const std::exception&) {
        co_return 0.0;
    }
}
