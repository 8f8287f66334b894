#pragma once

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

class PopupPlayback;
class QLabel;
class QPushButton;
class QSlider;
class QStackedLayout;
class Spinner;

// The shared video popup: one local file or one network video (with request headers)
// in a loop, with play/pause, a scrub bar and position / duration texts.
class VideoPopup : public QDialog {
    Q_OBJECT
public:
    VideoPopup(const QString& name, const std::optional<QString>& filePath, const std::optional<QString>& networkUrl,
               const QMap<QString, QString>& httpHeaders, QWidget* parent = nullptr);
    ~VideoPopup() override;

    PopupPlayback* playback() const { return playback_.get(); }
    bool isReady() const { return ready_; }
    QString errorText() const { return error_; }
    void togglePlay();
    // "00:07", "03:25", "1:02:03".
    static QString formatTime(qint64 ms);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fail();

    std::unique_ptr<PopupPlayback> playback_;
    QStackedLayout* middle_ = nullptr;
    QLabel* error_label_ = nullptr;
    QLabel* playMark_ = nullptr;
    Spinner* spinner_ = nullptr;
    QWidget* bottom_ = nullptr;
    QSlider* scrub_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* duration_ = nullptr;
    bool ready_ = false;
    QString error_;
};

// Opens the popup over the calling screen and completes when it closes. A non-empty
// filePath wins; otherwise networkUrl is played with httpHeaders.
QCoro::Task<void> showVideoPopup(QWidget* context, QString name, std::optional<QString> filePath = std::nullopt,
                                 std::optional<QString> networkUrl = std::nullopt,
                                 QMap<QString, QString> httpHeaders = {});
