#pragma once
// Frames of the editor canvas's text and sticker animations, computed in the
// application and sent to the native canvas as layer moves: enter and exit frames, the
// sticker timeline, and a pausable stopwatch over a replaceable clock.

#include <QString>

#include <functional>

// A layer at one moment: offsets as fractions of the layer's own width and height.
struct CanvasFrame {
    double dx = 0;
    double dy = 0;
    double alpha = 1;
    bool visible = true;

    static CanvasFrame neutral() { return {}; }
    static CanvasFrame hidden() { return {0, 0, 1, false}; }
    bool operator==(const CanvasFrame&) const = default;
};

namespace CanvasAnimation {
// Entrance at progress t (0..1), eased out: slides come in from one layer size away,
// every other named animation fades in.
CanvasFrame enterFrame(const QString& name, double t);
// Exit at eased progress x (0..1): slides leave by one layer size, others fade out.
CanvasFrame exitFrame(const QString& name, double x);
// True for "" and "none".
bool isNone(const QString& name);
} // namespace CanvasAnimation

// One sticker's timeline: hidden for the in delay, entering, staying, leaving, then
// hidden until the repeat time (when longer than the rest) comes round again.
struct CanvasStickerTimeline {
    double centreX = 0.5, centreY = 0.5, scale = 0.2, aspect = 1;
    QString displayMode = QStringLiteral("default");
    double inDelay = 0, stayTime = 0, repeatTime = 0;
    QString inAnimation, outAnimation;
    double inDuration = 0, outDuration = 0;

    bool animates() const;
    CanvasFrame frameAt(double seconds) const;
};

// Milliseconds of a monotonic clock; tests put their own in place.
class CanvasClock {
public:
    static qint64 nowMs();
    static void setForTesting(std::function<qint64()> clock); // empty: the real one
};

// A stopwatch that keeps its elapsed time while paused.
class CanvasStopwatch {
public:
    void start();
    void pause();
    void reset(); // back to 0, keeping its running state
    bool running() const { return running_; }
    qint64 elapsedMs() const;

private:
    bool running_ = false;
    qint64 startedAt_ = 0;
    qint64 banked_ = 0;
};
