#pragma once
// "Camera & Quality": automatic quality, the frame rate, the video bitrate and the audio
// quality of the live stream. Every change is written at once and read back, so the
// screen never shows a value the store refused.

#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QSlider;
class QStackedLayout;
class QVBoxLayout;
class ZqSwitch;

class LiveQualitySettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr quint32 kMarkRed = 0xFFE23B3B;

    explicit LiveQualitySettingsScreen(int resolution, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> setAuto(bool on);
    QCoro::Task<void> setFps(int fps);
    QCoro::Task<void> setVideoKbps(int kbps);
    QCoro::Task<void> setAudio(int bps);
    QCoro::Task<void> reset();

    int autoKbps() const;
    int effectiveFps() const;
    int effectiveKbps() const;
    int shownKbps() const { return videoKbps_ != 0 ? videoKbps_ : autoKbps(); }

    bool isLoading() const { return loading_; }
    bool isAuto() const { return auto_; }
    int fps() const { return fps_; }
    int videoKbps() const { return videoKbps_; }
    int audioBps() const { return audioBps_; }
    QString summaryText() const;
    QString bitrateText() const;
    bool fpsNoteShown() const;
    bool useRecommendedShown() const;
    QSlider* slider() const { return slider_; }
    QPushButton* resetButton() const { return reset_; }
    // The chip of a frame rate or an audio bitrate.
    QPushButton* fpsChip(int fps) const;
    QPushButton* audioChip(int bps) const;

signals:
    void redrawn();

private:
    void build();
    void redraw();
    void styleChip(QPushButton* chip, bool marked, bool tappable) const;
    // After a write: the stored value wins, with one snack bar when it differs.
    template <typename T>
    void keepStored(T& shown, T stored);

    int resolution_;
    bool loading_ = true;
    bool auto_ = true;
    int fps_ = 30;
    int videoKbps_ = 0;
    int audioBps_ = 160000;

    QStackedLayout* states_;
    QPushButton* reset_;
    ZqSwitch* autoSwitch_ = nullptr;
    QLabel* autoText_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* fpsTitle_ = nullptr;
    QLabel* bitrateTitle_ = nullptr;
    QLabel* bitrateValue_ = nullptr;
    QLabel* recommended_ = nullptr;
    QPushButton* useRecommended_ = nullptr;
    QWidget* fpsNote_ = nullptr;
    QSlider* slider_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> fpsChips_;
    std::vector<std::pair<int, QPushButton*>> audioChips_;
};
