#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QSlider;
class Spinner;
class VideoController;

// A full page that plays one local file: its name on top, the picture at the clip's
// aspect, a slider with position and length, and a large play / pause button. A file that
// cannot be played shows why instead of an endless spinner. The player is released when
// the page closes.
class VideoPlayerScreen : public QWidget {
    Q_OBJECT
public:
    explicit VideoPlayerScreen(const QString& path, QWidget* parent = nullptr);
    ~VideoPlayerScreen() override;
    // Pushes the page over the context's page stack, or shows it as a window when there
    // is none.
    static VideoPlayerScreen* open(QWidget* context, const QString& path);

    VideoController* controller() const { return player_.get(); }
    bool isReady() const { return ready_; }
    QString errorText() const;
    QString positionText() const;
    QString lengthText() const;
    // "m:ss" with minutes not wrapped at an hour (75 minutes read 75:00).
    static QString formatClock(qint64 ms);
    // The part of a path after its last "/" or "\".
    static QString fileNameOf(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onReady();
    void syncControls();
    void togglePlay();
    void leave();

    std::unique_ptr<VideoController> player_;
    bool ready_ = false;
    QWidget* picture_ = nullptr;
    Spinner* spinner_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* controls_ = nullptr;
    QSlider* slider_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* length_ = nullptr;
    QPushButton* playButton_ = nullptr;
};
