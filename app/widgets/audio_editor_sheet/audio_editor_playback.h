#pragma once
// Playback inside the audio editor: the player (made on the first play and kept until
// the editor closes) and the 30 ms tick that moves the cursor with the sound, skips
// deleted regions, stops at the end of the selection or of the kept audio and keeps the
// playhead in view.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "app/widgets/audio_editor_sheet/audio_editor_player.h"

class AudioEditorState;
class QTimer;

class AudioEditorPlayback : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 30;
    // A start seeks only when the player is further than this from the cursor.
    static constexpr qint64 kSeekToleranceMs = 50;
    // Ticks after which a player that neither plays nor buffers counts as ended.
    static constexpr int kStallTicks = 10;
    static constexpr double kEndMarginSec = 0.05;

    struct Hooks {
        std::function<void()> changed;                         // redraw the editor
        std::function<void(const QString& text, int ms)> notice; // a short message
    };

    AudioEditorPlayback(AudioEditorState& state, QString filePath, AudioEditorPlayer::Factory factory, Hooks hooks,
                        QObject* parent = nullptr);
    ~AudioEditorPlayback() override;

    bool isPlaying() const { return playing_; }
    bool playerLoading() const { return playerLoading_; }
    bool toggleBusy() const { return toggleBusy_; }
    bool hasPlayer() const { return bool(player_); }
    AudioEditorPlayer* player() const { return player_.get(); }

    QCoro::Task<bool> ensurePlayer();
    QCoro::Task<void> togglePlayback();
    void stopPlayback();
    QCoro::Task<void> seekAndPlayFromCursor();
    QCoro::Task<void> seekAndPlayFromTrimHandle();
    // Fire-and-forget forms for buttons and gestures (they log their own failures).
    void toggleDetached();
    void seekAndPlayFromCursorDetached();
    void seekAndPlayFromTrimHandleDetached();

    // One step of the play timer (public so tests can step a fake clock).
    void tick();
    void autoScrollToCursor();

private:
    void changed();

    AudioEditorState& state_;
    QString filePath_;
    AudioEditorPlayer::Factory factory_;
    Hooks hooks_;
    std::unique_ptr<AudioEditorPlayer> player_;
    QTimer* timer_;
    bool playing_ = false;
    bool playerLoading_ = false;
    bool toggleBusy_ = false;
    int ticks_ = 0;
    // Cleared when the editor goes away, so awaited steps change nothing more.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
