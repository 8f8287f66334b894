#pragma once
// The reel editor's preview area: the engine's picture in the output frame's shape,
// centred on black, and the hand gestures over it. A drag pans, a pinch (trackpad or
// touch) zooms, and the wheel with Ctrl or Meta zooms about the pointer. Points are
// reported as fractions 0..1 of the frame; without a texture the area reads "Preview
// unavailable" and takes no gestures.

#include <QWidget>

#include <optional>

class QLabel;
namespace engine_qt {
class TextureView;
}

class ImageReelPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWheelStep = 1.12;

    explicit ImageReelPreview(QWidget* parent = nullptr);

    void setAspect(int width, int height);
    void setTextureId(std::optional<qint64> textureId);
    bool hasTexture() const { return textureId_.has_value(); }
    // Where the frame lies in the widget.
    QRectF frameRect() const;

signals:
    void wheelZoom(QPointF frameFraction, double factor);
    void scaleStarted(QPointF frameFraction);
    // `pinch` is the gesture's scale since it began (1 for a plain drag).
    void scaleUpdated(double pinch, QPointF frameFraction);
    void scaleEnded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointF fractionOf(QPointF position) const;
    void place();

    engine_qt::TextureView* view_;
    QLabel* placeholder_;
    std::optional<qint64> textureId_;
    int aspectW_ = 16, aspectH_ = 9;
    bool dragging_ = false;
    bool pinching_ = false;
    double pinch_ = 1.0;
};
