#pragma once
// A floating teleprompter panel laid over the live studio's desk: a presenter at the
// studio PC reads the script from it while the camera runs. It scrolls the text itself
// (no native teleprompter, no rundown) and keeps its look and place in the studio's tp_*
// settings. The panel is a child of the area it floats over and follows its size; it can
// be moved by its header and resized by its corner. Reading counts down first only on air.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVariantAnimation;

class TeleprompterOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinBoxWidth = 190;
    static constexpr int kMinBoxHeight = 150;
    static constexpr int kAutoTop = 60;
    static constexpr int kScrollTickMs = 50;
    static constexpr int kCountdownTickMs = 1000;

    struct Box {
        double left = 0.04;
        double top = -1;   // negative: automatic, 60 px from the top
        double width = 0.55;
        double height = 0.55;
    };

    // `area` is the widget the panel floats over (the studio desk).
    TeleprompterOverlay(QString script, bool onAir, QWidget* area);
    ~TeleprompterOverlay() override;

    std::function<void()> onClose;
    std::function<void()> onEdit;

    // The panel's rectangle inside an area of `areaSize`.
    static QRect layoutBox(const Box& box, QSize areaSize);

    void setScript(const QString& script);
    void setOnAir(bool onAir);

    // ---- State, for the studio and tests ----
    bool loaded() const { return loaded_; }
    bool playing() const { return playing_; }
    int countdownLeft() const { return countdownLeft_; }
    double speed() const { return speed_; }
    double fontSize() const { return fontSize_; }
    double dim() const { return dim_; }
    int countdown() const { return countdown_; }
    bool autoStart() const { return autoStart_; }
    bool alignLeft() const { return alignLeft_; }
    const Box& box() const { return box_; }
    double position() const { return position_; }
    double end() const;
    // ceil((end − position) / speed) while there is text below; else 0.
    int _secondsLeft() const;
    double _progress() const;
    bool _scrollReady() const;
    QString timeLeftText() const;

    // ---- Tickers: real timers, or driven by the caller ----
    // With manual tickers nothing runs by itself; `_scrollTick` and `_countdownTick` are
    // then called by whoever drives the clock (tests).
    void setManualTickers(bool manual) { manualTickers_ = manual; }
    bool scrollTicking() const { return scrollOn_; }
    bool countdownTicking() const { return countdownOn_; }
    void _scrollTick();
    void _countdownTick();

    // ---- Operations ----
    QCoro::Task<void> _loadPrefs();
    void _play();
    void _pause();
    void _stop();
    void _resetToTop();
    void _autoRoll();
    void _bumpSpeed(int direction);
    void _bumpFont(int direction);
    void _toggleAlign();
    void _cycleCountdown();
    void _toggleAutoStart();
    void _resetBox();
    void _saveBox();
    QCoro::Task<void> _openTuner();
    // A header drag by (dx, dy) pixels, and a corner resize by (dx, dy); each ends with a save.
    void _dragBy(QPoint delta);
    void _resizeBy(QPoint delta);
    void _endGesture();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void rebuildBar();
    void relayout();
    void applyText();
    void jumpTo(double y);
    void startAutoScroll();
    void stopAutoScroll();
    void refreshReading();
    QSize areaSize() const;

    QPointer<QWidget> area_;
    QString script_;
    bool onAir_ = false;
    double speed_ = 30;
    double fontSize_ = 30;
    double dim_ = 0.8;
    int countdown_ = 0;
    bool autoStart_ = true;
    bool alignLeft_ = false;
    Box box_;
    bool playing_ = false;
    int countdownLeft_ = 0;
    bool loaded_ = false;
    double position_ = 0;
    int ticks_ = 0;

    bool manualTickers_ = false;
    bool raiseQueued_ = false;
    bool scrollOn_ = false;
    bool countdownOn_ = false;
    QTimer* scrollTimer_ = nullptr;
    QTimer* countdownTimer_ = nullptr;
    QVariantAnimation* toTop_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QWidget* header_ = nullptr;
    QScrollArea* reader_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* countdownMark_ = nullptr;
    QLabel* timeLeft_ = nullptr;
    QWidget* progressBar_ = nullptr;
    QLabel* speedValue_ = nullptr;
    QLabel* fontValue_ = nullptr;
    QWidget* bar_ = nullptr;
    QWidget* resizeHandle_ = nullptr;
    QPoint gestureFrom_;
    QWidget* gestureOn_ = nullptr;
};
