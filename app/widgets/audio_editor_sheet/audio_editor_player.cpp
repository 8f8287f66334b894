#include "app/widgets/audio_editor_sheet/audio_editor_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDeadlineTimer>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QString>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/services/video_controller.h"

namespace {

constexpr int kAudioPlayerPrepareMs = 10000;

// The shared local-file player, used for its sound.
class VideoControllerAudioPlayer final : public AudioEditorPlayer {
public:
    explicit VideoControllerAudioPlayer(const QString& path)
        : player_(videoControllerForPath(path))
    {
        // Sound only where there is a device; without one the player still runs its clock.
        if (!QMediaDevices::audioOutputs().isEmpty()) {
            audio_ = std::make_unique<QAudioOutput>();
            player_->setAudioOutput(audio_.get());
        }
    }
    ~VideoControllerAudioPlayer() override
    {
        player_->stop();
        player_->setAudioOutput(nullptr);
    }

    QCoro::Task<bool> prepare() override
    {
        QDeadlineTimer deadline(kAudioPlayerPrepareMs);
        while (!deadline.hasExpired()) {
            const auto status = player_->mediaStatus();
            if (player_->error() != QMediaPlayer::NoError || status == QMediaPlayer::InvalidMedia)
                co_return false;
            if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
                co_return true;
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        }
        co_return false;
    }
    bool play() override
    {
        player_->play();
        return player_->error() == QMediaPlayer::NoError;
    }
    void pause() override { player_->pause(); }
    void seekMs(qint64 ms) override { player_->setPosition(ms); }
    qint64 positionMs() const override { return player_->position(); }
    qint64 durationMs() const override { return player_->duration(); }
    bool isPlaying() const override { return player_->playbackState() == QMediaPlayer::PlayingState; }
    bool isBuffering() const override
    {
        const auto status = player_->mediaStatus();
        return status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::BufferingMedia
            || status == QMediaPlayer::StalledMedia;
    }

private:
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
};

} // namespace

std::unique_ptr<AudioEditorPlayer> AudioEditorPlayer::forFile(const QString& path)
{
    return std::make_unique<VideoControllerAudioPlayer>(path);
}
