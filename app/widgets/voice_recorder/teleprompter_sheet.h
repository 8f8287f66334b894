#pragma once
// The script prompter of the voice-over recorder, a full page over the window: the user
// types or pastes a script, reads it scrolling by itself (or by hand) and records while
// reading. It ends with {"action": "save", path, elapsedMs} after "Stop & Save", with
// {"action": "minimize", elapsedMs} when "Hide script" hands the running take to the
// floating bar, or with nothing. The back action (Escape, closing the page) is refused
// while recording.

#include <qcoro/qcorofwd.h>

#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/services/audio_capture_backend.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;

class TeleprompterSheet : public QWidget {
    Q_OBJECT
public:
    struct Args {
        bool highQuality = false;
        bool noiseReductionWanted = true; // not used by this page
        bool agcWanted = true;            // not used by this page
        bool hasNoiseSuppression = false;
        bool hasAgc = false;
        std::optional<AudioInputDevice> device;
    };
    enum class Phase { idle, recording };

    static constexpr double kMinFont = 16, kMaxFont = 80, kFontStep = 4;
    static constexpr double kMinSpeed = 10, kMaxSpeed = 120, kSpeedStep = 5;

    explicit TeleprompterSheet(Args args, QWidget* parent = nullptr);
    ~TeleprompterSheet() override;

    // Shows the page over `context`'s window and completes with the map it closed with.
    static QCoro::Task<std::optional<QVariantMap>> open(QWidget* context, Args args);

    std::function<void(std::optional<QVariantMap>)> onFinished;

    // State and actions, as the page's controls use them.
    QString script() const;
    void setScript(const QString& text);
    bool readEnabled() const;
    bool readingView() const { return reading_; }
    Phase phase() const { return phase_; }
    double fontSize() const { return fontSize_; }
    double speed() const { return speed_; }
    void setSpeed(double pxPerSec);
    bool autoScroll() const { return autoScroll_; }
    bool autoScrollRunning() const;
    QString timeLabel() const;
    int scrollPosition() const;
    void enterReadMode();
    void backToEdit();
    void smaller();
    void larger();
    void toggleAutoScroll();
    void resetScroll();
    QCoro::Task<void> startRecording();
    QCoro::Task<void> stopRecording();
    void minimizeToFloating();
    // Escape or the page's close: refused while recording ("Stop recording first").
    void backAction();
    void closeWithoutResult();

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildEditorView();
    QWidget* buildReadView();
    void refresh();
    void finish(std::optional<QVariantMap> result);
    void tick();
    void startAutoScroll();
    void stopAutoScroll();
    void scrollStep();
    qint64 stopwatchMs() const;
    void notice(const QString& text, int ms = 3000);

    Args args_;
    double fontSize_ = 30;
    bool autoScroll_ = true;
    double speed_ = 30;
    bool reading_ = false;
    Phase phase_ = Phase::idle;
    qint64 startedAt_ = 0;
    qint64 labelMs_ = 0;
    double scrollPos_ = 0;
    bool handedOver_ = false;
    bool starting_ = false;
    bool finished_ = false;
    QTimer* tickTimer_ = nullptr;
    QTimer* scrollTimer_ = nullptr;

    QStackedWidget* views_ = nullptr;
    QPlainTextEdit* scriptField_ = nullptr;
    QPushButton* readButton_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QLabel* scriptText_ = nullptr;
    QToolButton* backButton_ = nullptr;
    QToolButton* hideButton_ = nullptr;
    QLabel* fontLabel_ = nullptr;
    QPushButton* autoChip_ = nullptr;
    QWidget* speedRow_ = nullptr;
    QSlider* speedSlider_ = nullptr;
    QLabel* speedValue_ = nullptr;
    QLabel* timeText_ = nullptr;
    QPushButton* recordButton_ = nullptr;
};
