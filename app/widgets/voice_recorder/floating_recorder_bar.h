#pragma once
// The bar every voice-over take runs in: along the bottom of the window over a dark
// scrim that leaves the editor's canvas clear, with a pulsing dot, a 14-bar level meter,
// the running time (MM:SS.t), Pause/Resume, "Reset take" and "Stop & save". It ends
// with {"action": "review", path, elapsedMs} after "Stop & save", or {"action":
// "cancel"} when "Reset take" finds no microphone. Escape does nothing here; a bar
// removed any other way discards its take.

#include <qcoro/qcorofwd.h>

#include <QVariantMap>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "app/services/audio_capture_backend.h"
#include "app/widgets/voice_recorder/recorder_result.h"

class QLabel;
class QTimer;
class QToolButton;
class RecPulse;
class RecLevelMeter;

class FloatingRecorderBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLevels = 14;

    FloatingRecorderBar(RecorderResult::BarArgs args, QWidget* window);
    ~FloatingRecorderBar() override;

    // Shows the bar over `context`'s window and completes with the map it closed with.
    static QCoro::Task<std::optional<QVariantMap>> open(QWidget* context, RecorderResult::BarArgs args);

    std::function<void(std::optional<QVariantMap>)> onFinished;

    bool isPaused() const { return paused_; }
    qint64 currentElapsedMs() const;
    QString timeLabel() const;
    const std::array<double, kLevels>& levels() const { return levels_; }
    std::optional<QRect> clearRect() const { return canvasRect_; }
    const std::optional<AudioInputDevice>& device() const { return device_; }

    QCoro::Task<void> togglePause();
    QCoro::Task<void> stop();
    QCoro::Task<void> reset();
    void tick();

    // Height in px and opacity (0..255) of a meter bar for a level.
    static double barHeightFor(double level);
    static int barAlphaFor(double level);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(std::optional<QVariantMap> result);
    void refresh();
    void place();
    void measureCanvas();
    QCoro::Task<void> resolveDevice();
    QCoro::Task<void> readLevel();
    qint64 stopwatchMs() const;

    RecorderResult::BarArgs args_;
    qint64 stopwatchStart_ = 0;
    bool stopwatchRunning_ = true;
    qint64 stopwatchStoppedAt_ = 0;
    qint64 baseMs_ = 0;
    qint64 pausedAtMs_ = 0;
    bool paused_ = false;
    bool busy_ = false;
    bool finished_ = false;
    std::array<double, kLevels> levels_{};
    std::optional<AudioInputDevice> device_;
    std::optional<QRect> canvasRect_;
    QTimer* tick_ = nullptr;

    QWidget* bar_ = nullptr;
    RecPulse* pulse_ = nullptr;
    RecLevelMeter* meter_ = nullptr;
    QLabel* time_ = nullptr;
    QToolButton* pauseButton_ = nullptr;
    QToolButton* resetButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
};
