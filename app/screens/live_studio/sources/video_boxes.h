#pragma once
// Video and playlist boxes: the playlist's clips (add, remove, move, play now), looping,
// the end action, and while the show is on air the status poll of the program scene's
// video boxes with the end action that moves the program on when a playlist played out.
//
// The poll is single flight: a tick that finds it running skips, so an older answer
// never overwrites a newer one. An end action is marked done only once the scene really
// switched; a switch held by the previous one's settling is tried again by a later poll.

#include "app/screens/live_studio/sources/screen_part.h"

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class LiveSource;
class LiveStudio;

class VideoBoxes : public QObject {
public:
    static constexpr int kEndActionGuardMs = 3000;
    // The end-action list's value for "Do nothing".
    static constexpr const char* kNoEndAction = "__none__";

    static VideoBoxes* attach(LiveStudio* screen);
    static VideoBoxes* of(const LiveStudio* screen);

    // ---- Clips of box `win` of the edited scene ----
    QCoro::Task<void> addClipsToWindow(int win);
    // The paths picked for a box, in order, already collected (the picker's part).
    void addClips(int win, const QStringList& paths);
    void removeClipFromWindow(int win, int clip);
    void moveClipInWindow(int win, int from, int to);
    void playClipInWindow(int win, int clip);
    // Loop of box `win` of scene `scene` (the edited scene when none).
    void toggleSourceLoop(int win, std::optional<int> scene = std::nullopt);
    // The end action of box `win` of the edited scene: kNoEndAction, none ("Next
    // scene") or a scene id.
    void setEndAction(int win, const std::optional<QString>& value);
    // "Continue from last scene": saved, and sent with the next push of the program scene.
    void setResume(int win, bool on);

    // ---- On air ----
    std::vector<int> videoWindowsInScene() const;
    QCoro::Task<void> pollSourceStatus();
    bool polling() const { return polling_; }
    void onPlaylistEnded(int win);
    // A scene was selected: the clip marks and the handled ends start again.
    void sceneSelected();

    // Playback as last reported (never pruned).
    const std::map<int, int>& videoDurMs() const { return durMs_; }
    std::map<int, int>& videoPosMs() { return posMs_; }
    const std::map<int, int>& videoClipIndex() const { return clipIndex_; }
    std::uint64_t videoStatusTick() const { return statusTick_; }
    const QSet<int>& playlistEndHandled() const { return endHandled_; }
    // The player bars' marks: the window whose scrub bar is dragged, the held seeks.
    std::optional<int> scrubDragWin;
    QSet<int> seekHold;

private:
    explicit VideoBoxes(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    LiveSource* editedVideo(int win);
    void commit(bool push);
    void fire(QCoro::Task<void>&& task);

    LiveStudio* screen_;
    std::map<int, int> durMs_;
    std::map<int, int> posMs_;
    std::map<int, int> clipIndex_;
    std::uint64_t statusTick_ = 0;
    QSet<int> endHandled_;
    std::int64_t lastEndActionMs_ = 0;
    bool polling_ = false;
};
