#pragma once

#include <QFrame>

#include <functional>

class CachedImage;
class QLabel;

// One training video in the tutorial grid: a 16:9 picture (the thumbnail, cropped to
// fill, or a neutral area) under a soft gradient with a round play badge, and below it
// the title (two lines at most) with an "opens outside" mark. Tapping anywhere runs
// the given function. Its size is set by the grid.
class TutorialCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int kTitleArea = 64;

    TutorialCard(const QString& title, const QString& thumbnailUrl, std::function<void()> onTap,
                 QWidget* parent = nullptr);

    // The card height for a card `width` wide: the 16:9 picture and the title area.
    static int heightFor(int width) { return width * 9 / 16 + kTitleArea; }

    CachedImage* image() const { return image_; }
    QString title() const;
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitTitle();
    QWidget* picture_ = nullptr;
    CachedImage* image_ = nullptr;
    QWidget* overlay_ = nullptr;
    QWidget* titleRow_ = nullptr;
    QLabel* title_ = nullptr;
    QString fullTitle_;
    std::function<void()> onTap_;
};
