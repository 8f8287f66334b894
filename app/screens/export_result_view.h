#pragma once
// The view of a finished export: success badge, file facts, save status, the player of
// the video (with the reporter's name watermark), the hand-off buttons by user type, the
// debug report button and the confetti. Narrow and wide forms (wide from 700 px).

#include <QPointer>
#include <QWidget>

class ConfettiOverlay;
class ExportScreen;
class QLabel;
class VideoController;
class QSlider;
class FrameView;

class ExportResultView : public QWidget {
    Q_OBJECT
public:
    ExportResultView(ExportScreen* screen, VideoController* player, bool videoReady, bool wide, QWidget* parent = nullptr);

    bool wide() const { return wide_; }
    ConfettiOverlay* confetti() const { return confetti_; }
    // The picture of the player card; null while there is no ready player.
    FrameView* videoView() const { return video_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* header(bool large);
    QWidget* saveStatusRow();
    QWidget* saveLocationCard();
    QWidget* playerCard();
    QWidget* actionButtons();
    // The Drive button of agencies and reporters; null for other users.
    QWidget* driveButton();
    void refreshDriveButton();
    QWidget* infoBar();
    QWidget* tile(const QString& objectName, QColor from, QColor to, const QString& icon, const QString& label,
                  std::function<void()> action);

    ExportScreen* screen_;
    VideoController* player_;
    bool videoReady_;
    bool wide_;
    ConfettiOverlay* confetti_ = nullptr;
    FrameView* video_ = nullptr;
    QPointer<QLabel> position_;
    QPointer<QSlider> scrub_;
    class QPushButton* drive_ = nullptr;
    bool shownDriveUploaded_ = false;
};
