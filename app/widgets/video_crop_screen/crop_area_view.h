#pragma once

#include <QPointF>
#include <QWidget>

#include "app/widgets/video_crop_screen/crop_overlay_painter.h"

class QLabel;
class QPushButton;
class Spinner;
class VideoCropScreen;

// What fills the crop screen's area for the current item: the manual view (the media
// under a box-shaped rectangle, dragged to pan, zoomed by Ctrl+wheel or a touchpad
// pinch), the free rectangle with corner handles, the stretch and fit previews, or the
// loading ring and the error with "Retry".
class CropAreaView : public QWidget {
    Q_OBJECT
public:
    explicit CropAreaView(VideoCropScreen* screen);
    // Shows the ring, the error or the media as the screen's state says.
    void sync();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void paintMedia(QPainter& p);
    void paintManual(QPainter& p, const QSizeF& media);
    void paintFree(QPainter& p, const QSizeF& media);
    void paintPreview(QPainter& p, const QSizeF& media, bool stretch);
    void pinch(double factor, QPointF pan);

    VideoCropScreen* screen_;
    Spinner* spinner_;
    QWidget* errorBox_;
    QLabel* errorLabel_;
    QPushButton* retry_;
    CropOverlayPainter guides_{true};
    CropOverlayPainter simple_{false};
    QPointF lastPoint_;
    bool dragging_ = false;
};
