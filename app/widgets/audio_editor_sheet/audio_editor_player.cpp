#include "app/widgets/audio_editor_sheet/audio_editor_player.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include "app/services/playable_wav.h"
#include "app/services/wav_player.h"

namespace {

// Plays the file from memory through WavPlayer: a WAV as it is, any other sound from the
// copy ffmpeg decodes once (a child process; the window goes on meanwhile). Never a
// media pipeline, whose loading can deadlock on the UI thread.
class WavAudioPlayer final : public AudioEditorPlayer {
public:
    explicit WavAudioPlayer(const QString& path)
        : path_(path)
    {
    }

    QCoro::Task<bool> prepare() override
    {
        auto decoding = PlayableWav::of(path_);
        const std::optional<QString> wav = co_await decoding;
        co_return wav && player_.load(*wav);
    }
    bool play() override
    {
        if (!player_.isLoaded())
            return false;
        player_.play();
        return player_.isPlaying();
    }
    void pause() override { player_.pause(); }
    void seekMs(qint64 ms) override { player_.seekTo(ms); }
    qint64 positionMs() const override { return player_.positionMs(); }
    qint64 durationMs() const override { return player_.durationMs(); }
    bool isPlaying() const override { return player_.isPlaying(); }
    bool isBuffering() const override { return false; }

private:
    QString path_;
    WavPlayer player_;
};

} // namespace

std::unique_ptr<AudioEditorPlayer> AudioEditorPlayer::forFile(const QString& path)
{
    return std::make_unique<WavAudioPlayer>(path);
}
