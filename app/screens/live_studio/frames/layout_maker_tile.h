#pragma once
// One tile of the layout chooser: a rounded panel that answers a click anywhere on it,
// with a small preview on top (an icon, or the boxes of a layout drawn at their
// fractions of a canvas-shaped frame), its title and, when given, a subtitle.

#include <QAbstractButton>

#include <vector>

#include "app/models/live/scene_layout.h"
#include "app/widgets/desk/zq_icon.h"

class LayoutMakerTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kPreviewHeight = 64;

    struct Spec {
        QString title;
        QString subtitle;
        ZqIcon icon;
        std::vector<SceneRect> rects;
        std::vector<SceneRect> textRects;
    };

    LayoutMakerTile(Spec spec, bool portrait, QWidget* parent = nullptr);

    const Spec& spec() const { return spec_; }
    // The preview's frame inside the tile: the canvas shape fitted into the top area.
    QRectF previewRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintBoxes(QPainter& p, const QRectF& frame) const;

    Spec spec_;
    bool portrait_ = false;
};
