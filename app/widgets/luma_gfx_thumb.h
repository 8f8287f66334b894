#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class CachedImage;

// The graphics thumbnail of one template in the administrator's lists: the graphics
// file from the download queue (downloaded with its percentage shown when missing),
// then its brightness-keyed first frame, drawn over a checkerboard so the transparency
// shows. It starts only once it is first painted, so cards scrolled out of sight in a
// row download nothing. When the file or its frame cannot be had, the template's
// picture stands in (or a faded broken-picture icon), with no message.
class LumaGfxThumb : public QWidget {
    Q_OBJECT
public:
    enum class State { idle, downloading, making, shown, failed };

    LumaGfxThumb(qint64 templateId, QString gfxUrl, QString pictureUrl = QString(), QWidget* parent = nullptr);

    // A new template or graphics address starts again; a new picture alone does not.
    void setSource(qint64 templateId, const QString& gfxUrl, const QString& pictureUrl);
    State state() const { return state_; }
    double progress() const { return progress_; }
    // The download's share in whole percent, as drawn: 0.456 reads "46%".
    static QString percentText(double fraction);
    QString picturePath() const { return picturePath_; }
    bool started() const { return started_; }
    QSize sizeHint() const override { return {160, 90}; }

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void start();
    void setState(State state);
    void showFallback();

    qint64 templateId_;
    QString url_;
    QString pictureUrl_;
    State state_ = State::idle;
    bool started_ = false;
    quint64 generation_ = 0;
    double progress_ = 0;
    QString picturePath_;
    QImage picture_;
    QPointer<CachedImage> fallback_;
};
