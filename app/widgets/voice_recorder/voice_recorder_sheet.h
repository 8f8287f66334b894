#pragma once
// "Record Voice Over": before a take, the microphone and quality choice, "Script" (the
// teleprompter) and "Start Recording", which hands the running take to the floating
// recorder bar by closing with "minimize_recording". Opened on a finished take it
// offers Play, Retake, Use and "Enhance Audio" (a cleaned-up copy replacing the take).
// It closes with a recorder result map (RecorderResult) or with none.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/audio_capture_backend.h"

class QComboBox;
class QLabel;
class QPushButton;
class Spinner;
class WavPlayer;

class VoiceRecorderSheet : public QWidget {
    Q_OBJECT
public:
    enum class Phase { idle, recording, recorded };
    static constexpr int kDialogFrom = 1000;

    VoiceRecorderSheet(bool inDialog, std::optional<QString> takePath = std::nullopt, qint64 elapsedMs = 0,
                       QWidget* parent = nullptr);
    ~VoiceRecorderSheet() override;

    // Opens the sheet over `context`'s window (a centred dialog from 1000 px wide, else a
    // bottom sheet) and completes with the map it closed with.
    static QCoro::Task<std::optional<QVariantMap>> open(QWidget* context, std::optional<QString> takePath = std::nullopt,
                                                        qint64 elapsedMs = 0);

    // Runs once when the sheet ends: with its result map, or none (closed, dismissed).
    std::function<void(std::optional<QVariantMap>)> onFinished;

    Phase phase() const { return phase_; }
    QString timeLabel() const;
    const std::optional<QString>& takePath() const { return takePath_; }
    bool highQuality() const { return highQuality_; }
    void setHighQuality(bool high);
    bool isPlaying() const { return playing_; }
    bool isEnhancing() const { return enhancing_; }
    const std::vector<AudioInputDevice>& devices() const { return devices_; }
    const std::optional<AudioInputDevice>& selectedDevice() const { return selected_; }
    void selectDevice(const QString& id);

    // The sheet's actions, as its buttons run them.
    QCoro::Task<void> startRecording();
    QCoro::Task<void> openTeleprompter();
    QCoro::Task<void> togglePlayback();
    void retake();
    void useRecording();
    QCoro::Task<void> enhanceAudio();
    // The close button: no result.
    void dismiss();

    // A device's text in the drop-down ("Device <id>" when it has no label).
    static QString deviceText(const AudioInputDevice& device);

signals:
    void closed();

private:
    void finish(std::optional<QVariantMap> result);
    void build();
    void refresh();
    QWidget* buildHeader();
    QWidget* buildAmplitudeBars();
    QWidget* buildAudioSettings();
    QWidget* buildActionButtons();
    void loadCapabilities();
    QCoro::Task<void> loadInputDevices();
    QCoro::Task<void> handleTeleprompterResult(std::optional<QVariantMap> result);
    void releasePlayer();
    void notice(const QString& text, int ms);
    bool voiceProcessing() const { return hasNoiseSuppression_ || hasAgc_; }
    QVariantMap minimizeResult(qint64 elapsedMs) const;

    bool inDialog_;
    Phase phase_ = Phase::idle;
    bool hasNoiseSuppression_ = false;
    bool hasAgc_ = false;
    bool noiseReductionWanted_ = true;
    bool agcWanted_ = true;
    bool highQuality_ = false;
    std::vector<AudioInputDevice> devices_;
    std::optional<AudioInputDevice> selected_;
    qint64 labelMs_ = 0;
    std::array<double, 16> levels_{};
    std::optional<QString> takePath_;
    std::unique_ptr<WavPlayer> player_;
    bool playing_ = false;
    bool enhancing_ = false;
    bool handedOver_ = false;
    bool starting_ = false;
    bool finished_ = false;

    QLabel* timeLabel_ = nullptr;
    QPushButton* scriptButton_ = nullptr;
    QWidget* settingsBox_ = nullptr;
    QWidget* micRow_ = nullptr;
    QComboBox* micChoice_ = nullptr;
    QPushButton* standardButton_ = nullptr;
    QPushButton* highButton_ = nullptr;
    QLabel* qualityCaption_ = nullptr;
    QWidget* idleButtons_ = nullptr;
    QWidget* recordedButtons_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* enhanceButton_ = nullptr;
    Spinner* enhanceSpinner_ = nullptr;
};
