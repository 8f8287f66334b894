#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

// A passive rounded panel: a soft top-to-bottom two-colour gradient (per theme), a thin
// translucent white border, a soft shadow below and a faint light line along the top
// edge; the child is laid out inside the inner padding and clipped to the corners.
class GlassContainer : public QWidget {
    Q_OBJECT
public:
    GlassContainer(QWidget* child, int padding, QMargins margin = {}, int radius = 12, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    int radius() const { return radius_; }
    // A page in a look of its own (the live studio's) draws its panels in that look's
    // brightness, so they stay the ground its words are chosen for; none: the theme's.
    void setDarkLook(std::optional<bool> dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* child_;
    int radius_;
    QMargins margin_;
    std::optional<bool> darkLook_;
};
