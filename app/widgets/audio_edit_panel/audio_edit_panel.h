#pragma once
// The audio panel of the selected step: its background music ("bg") or its voice-over.
// Without a file it offers the track's sources (a file, a clip's sound, a saved part,
// Quick Pick, and for the voice-over a recording or cloud speech); with a file it shows
// its name and length, preview, trim, quick save, remove and the volume controls (the
// voice-over up to 300 % with a boosted copy for the preview). Every change is written
// into the step and reported through onChange. The editor hands it a new configuration
// on each rebuild; the panel's own state (player, length, quick files) stays.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/video_split_data.h"
#include "app/services/quick_audio_service.h"

struct StepData;
class QVBoxLayout;
class WavPlayer;
class QLabel;

class AudioEditPanel : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString track; // "bg", else voice-over
        StepData* step = nullptr;
        std::function<void()> onChange;
        std::function<void()> onClose;
        std::function<void()> onUseOnAllSteps; // only for projects of two or more steps
    };
    enum class TtsSource { gemini, groq, system };

    explicit AudioEditPanel(Config config, QWidget* parent = nullptr);
    ~AudioEditPanel() override;

    // A new configuration from the editor (another step or track, or any rebuild).
    void setConfig(Config config);
    const Config& config() const { return config_; }

    bool isBg() const;
    std::optional<QString> filePath() const;
    std::optional<AudioSplitData> splitData() const;
    double currentVolume() const;
    QString title() const;
    QColor accentColor() const;
    double measuredSec() const { return lengthSec_; }
    bool isPlaying() const { return playing_; }
    bool isBoosting() const { return boosting_; }
    bool isQuickSaved() const { return quickSaved_; }
    const std::vector<QuickAudioEntry>& quickFiles() const { return quickFiles_; }
    const std::optional<QString>& playerPath() const { return playerPath_; }

    // ---- sources and file actions ----
    QCoro::Task<void> pickAudio();
    QCoro::Task<void> pickAudioFromVideo();
    QCoro::Task<void> pickAudioFromSavedPart();
    QCoro::Task<void> openRecorder();
    QCoro::Task<void> handleRecorderResult(std::optional<QVariantMap> result);
    QCoro::Task<std::optional<TtsSource>> showTtsSourceChooser();
    QCoro::Task<void> openTts();
    QCoro::Task<void> openAudioEditor();
    void removeAudio();
    void useOnAllSteps();
    QCoro::Task<void> probeAudioDuration();

    // ---- preview, volume, quick files ----
    QCoro::Task<void> togglePreview();
    void stopPreview();
    QCoro::Task<std::optional<QString>> resolvePlaybackPath();
    void setVolume(double factor);
    QCoro::Task<void> loadQuickFiles();
    QCoro::Task<void> checkIfSaved();
    QCoro::Task<void> toggleQuickSave();
    QCoro::Task<void> openAudioQuickPick();
    void pickFromQuickFile(const QuickAudioEntry& entry);

    static QString formatDurationSec(double seconds);
    static QString volumeLabel(double factor);
    static double dbToVol(double db);
    static QString fileNameOf(const QString& path);
    // The boosted copy of `path` at `percent`: a WAV named by a SHA-256 of the path, its
    // size and its modification time, in the private temporary folder.
    static QString boostCopyPath(const QString& path, int percent);
    // Removes every boosted or decoded copy (panel closing, start-up).
    static void removeBoostCopies();

signals:
    void rebuilt();

private:
    void rebuild();
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    QWidget* buildFileView();
    QWidget* buildVolumeControls(QWidget* parent);
    QWidget* compactActionBtn(int icon, const QString& label, std::function<void()> tap, std::optional<QColor> iconColour = {});
    QWidget* miniIconBtn(int icon, const QString& tooltip, std::function<void()> tap, std::optional<QColor> colour = {});
    QWidget* voPresetChip(const QString& label, double factor);
    void setFilePath(std::optional<QString> path);
    void setSplitData(std::optional<AudioSplitData> range);
    void takeNewFile(const QString& path, std::optional<AudioSplitData> range = std::nullopt);
    void releasePlayer();
    void notice(const QString& text, int ms);
    void changed();

    Config config_;
    double lengthSec_ = 0;
    std::optional<QString> measuredPath_;
    // Generated and recorded sound plays from memory, never through a media pipeline
    // (whose loading can deadlock on the UI thread): other formats play from a decoded copy.
    std::unique_ptr<WavPlayer> player_;
    std::optional<QString> playerPath_;
    bool playing_ = false;
    bool boosting_ = false;
    bool quickSaved_ = false;
    std::vector<QuickAudioEntry> quickFiles_;
    bool closed_ = false;
    bool themeStale_ = false; // a theme switch came while the panel was hidden
    QWidget* view_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};
