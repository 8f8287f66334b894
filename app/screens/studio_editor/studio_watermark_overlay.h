#pragma once
// The user's watermark over the clip editor's preview, drawn from its PNG at its size,
// opacity and place (or scrolling with the play position). In watermark mode it is
// framed and can be dragged, and Ctrl+wheel sizes it like a pinch; otherwise every
// pointer event passes through. The engine never draws it.

#include <QPixmap>
#include <QWidget>

class StudioPreviewBox;
class StudioWatermarkEditor;
struct StudioEditorModel;

class StudioWatermarkOverlay : public QWidget {
    Q_OBJECT
public:
    StudioWatermarkOverlay(const StudioEditorModel& model, StudioWatermarkEditor& editor, StudioPreviewBox* preview);
    void refresh();
    // The picture's place in this widget's pixels.
    QRectF drawnRect() const;
    const QPixmap& pixmap() const { return pixmap_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPixmap();

    const StudioEditorModel& m_;
    StudioWatermarkEditor& ed_;
    StudioPreviewBox* preview_;
    QPixmap pixmap_;
    QString pixmapPath_;
    bool dragging_ = false;
    QPointF last_;
};
