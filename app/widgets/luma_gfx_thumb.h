#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// The graphics thumbnail of one template in the administrator's lists: the graphics
// file from the download queue (downloaded with a progress bar when missing), then its
// brightness-keyed first frame, drawn over a checkerboard so the transparency shows.
class LumaGfxThumb : public QWidget {
    Q_OBJECT
public:
    enum class State { downloading, making, shown, failed };

    LumaGfxThumb(qint64 templateId, QString gfxUrl, QWidget* parent = nullptr);

    State state() const { return state_; }
    double progress() const { return progress_; }
    QString picturePath() const { return picturePath_; }
    QSize sizeHint() const override { return {160, 90}; }

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void start();
    void setState(State state);

    qint64 templateId_;
    QString url_;
    State state_ = State::downloading;
    double progress_ = 0;
    QString picturePath_;
    QImage picture_;
};
