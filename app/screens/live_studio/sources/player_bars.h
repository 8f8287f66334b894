#pragma once
// The transport bars under the preview: a player bar for every web page of the program
// scene that reports a media player (play/pause, seek, time, volume), and while the
// output runs a scrub bar for every video box (play/pause, elapsed, position, length).
//
// Sliders follow the operator's hand only (moved and released): the polls set their
// values too, and a value-change signal would send those straight back to the engine.
// A video seek leaves the box paused at the new place, and for a while after the last
// seek the status poll keeps the operator's position instead of the engine's.

#include "app/screens/live_studio/sources/screen_part.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QString>

#include <map>
#include <optional>
#include <tuple>
#include <vector>

class LiveStudio;
class QTimer;
class QToolButton;
class QWidget;

class PlayerBars : public QObject {
    Q_OBJECT
public:
    static constexpr int kBarHeight = 34;
    static constexpr int kScrubDebounceMs = 100;
    static constexpr int kSeekHoldMs = 700;
    static constexpr double kMutedBelow = 0.001;

    static PlayerBars* attach(LiveStudio* screen);
    static PlayerBars* of(const LiveStudio* screen);

    // ---- Web page bars ----
    std::vector<int> playerBarWins() const;
    // An empty widget when window `win` reports no media.
    QWidget* playerBar(int win, QWidget* parent);
    // The column of player bars under the desk's program picture: one bar per window of
    // playerBarWins(), built again when that set changes.
    QWidget* webPlayerBars(QWidget* parent);
    static QString clock(double seconds);

    // ---- Video scrub bars ----
    QWidget* videoScrubBars(QWidget* parent);
    QWidget* videoScrubBar(int win, const std::optional<QString>& label, QWidget* parent);
    static QString fmtMs(double ms);
    void seekTo(int win, double fraction);
    void toggleSourcePause(int win, int sceneIndex);

    // The play or pause icon of a bar's button at `px`, in one colour when given: made once
    // per kind for the life of the bars. The polls refresh every bar a few times a second,
    // and a new icon each time left a new scaled copy in the pixmap cache each time.
    const QIcon& playIcon(bool paused, int px, std::optional<QColor> color);

    // ---- Drags in progress ----
    std::optional<int> webSeekDragWin;
    double webSeekDragValue = 0;
    std::optional<int> webVolumeDragWin;
    double webVolumeDragValue = 0;
    double scrubDragValue = 0;

private:
    explicit PlayerBars(LiveStudio* screen);
    template <class Part, class Screen>
    friend Part* screen_part::attach(Screen* screen);
    void install();
    void fillPlayerBar(int win, QWidget* bar);
    void setPlayIcon(QToolButton* button, bool paused, std::optional<QColor> color = std::nullopt);
    void scrubMoved(int win, double value);
    void scrubReleased(int win, double value);
    QTimer* holdTimer(int win);

    LiveStudio* screen_;
    QTimer* scrubDebounce_;
    std::map<int, QTimer*> seekHoldTimers_;
    // By paused, size, whether tinted and the tint.
    std::map<std::tuple<bool, int, bool, QRgb>, QIcon> playIcons_;
};
