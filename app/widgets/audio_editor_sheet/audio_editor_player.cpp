#include "app/widgets/audio_editor_sheet/audio_editor_player.h"

#include <QAudioDevice>
#include <QMediaPlayer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "app/services/video_controller.h"
#include "app/utils/await_within.h"

namespace {

constexpr int kAudioPlayerPrepareMs = 10000;

// The application's one local-file player, used for its sound.
class VideoControllerAudioPlayer final : public AudioEditorPlayer {
public:
    explicit VideoControllerAudioPlayer(const QString& path)
        : controller_(videoControllerForPath(path))
    {
        controller_->keepSoundClockWithoutDevice();
    }
    ~VideoControllerAudioPlayer() override { controller_->release(); }

    QCoro::Task<bool> prepare() override
    {
        auto loading = awaitWithin(controller_->initialize(), kAudioPlayerPrepareMs);
        const std::optional<bool> loaded = co_await loading;
        if (!loaded)
            controller_->release(); // ends the wait that ran out of time
        co_return loaded.value_or(false) && !controller_->hasError();
    }
    bool play() override
    {
        controller_->play();
        return !controller_->hasError();
    }
    void pause() override { controller_->pause(); }
    void seekMs(qint64 ms) override { controller_->seekTo(ms); }
    qint64 positionMs() const override { return controller_->positionMs(); }
    qint64 durationMs() const override { return controller_->durationMs(); }
    bool isPlaying() const override { return controller_->isPlaying(); }
    bool isBuffering() const override { return controller_->isBuffering(); }

private:
    std::unique_ptr<VideoController> controller_;
};

} // namespace

std::unique_ptr<AudioEditorPlayer> AudioEditorPlayer::forFile(const QString& path)
{
    return std::make_unique<VideoControllerAudioPlayer>(path);
}
