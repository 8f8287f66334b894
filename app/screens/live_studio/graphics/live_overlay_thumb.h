#pragma once
// One picture of the overlay library: a 60 × 60 tile of the picture cropped to fill,
// its border 1 wide, or 2.5 wide in the accent colour for the active overlay, and a
// small round close badge at the top right. A click on the picture chooses it, a
// click on the badge removes it.

#include <QPixmap>
#include <QString>
#include <QWidget>

class LiveOverlayThumb : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 60;
    static constexpr int kBadge = 16;

    LiveOverlayThumb(const QString& path, bool active, QWidget* parent = nullptr);

    QString path() const { return path_; }
    bool isActive() const { return active_; }
    // Where the close badge lies.
    QRectF badgeRect() const;
    QSize sizeHint() const override { return {kSide, kSide}; }

signals:
    void chosen(const QString& path);
    void removed(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString path_;
    bool active_ = false;
    QPixmap picture_;
};
