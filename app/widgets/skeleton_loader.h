#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// Pulses its child between 35% and 100% opacity (1.2 s each way, eased) while it is
// shown; the animation runs only while the loader is visible.
class SkeletonLoader : public QWidget {
    Q_OBJECT
public:
    explicit SkeletonLoader(QWidget* child, QWidget* parent = nullptr);
    double opacity() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_;
    QVariantAnimation* anim_ = nullptr;
    double opacity_ = 1.0;
};

// One placeholder box; width or height 0 follows the parent's size.
class SkeletonBox : public QWidget {
    Q_OBJECT
public:
    SkeletonBox(int width, int height, int radius, std::optional<QColor> colour = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int radius_;
    std::optional<QColor> colour_;
};
