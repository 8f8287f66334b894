#pragma once
// The composite's picture in the preview section: the engine texture, else the last
// pulled picture, else a spinner; the hint when there is no layer; the "Rendering…"
// cover while the engine starts. Wheel, drag and pinch edit the selected layer.

#include <QWidget>

#include <functional>

#include "app/screens/studio_editor/frame_canvas_overlay.h"
#include "app/screens/studio_editor/frame_canvas_view.h"

namespace engine_qt {
class TextureView;
}
class FrameBoxEditor;
class StudioEditorController;
class StudioPreviewCover;

class StudioPreviewBox : public QWidget {
    Q_OBJECT
public:
    StudioPreviewBox(StudioEditorController& controller, QWidget* parent);
    void refresh();
    engine_qt::TextureView* textureView() const { return view_; }
    // The pick ring moved to a point (fractions of the picture); `force` on touch-down.
    std::function<void(QPointF at, bool force)> onPickAt;
    // The finger lifted after a pick.
    std::function<void()> onPickEnd;
    // The picture box inside this widget (the canvas aspect, centred).
    QRect pictureRect() const;
    // At most half the window high (the column layouts), or the whole box (full canvas).
    void setHalfWindowLimit(bool on) { halfWindowLimit_ = on; refresh(); }

    // ---- frame studio: the canvas view and the boxes and texts over it ----
    FrameCanvasView& canvasView() { return canvas_; }
    void setBoxEditor(FrameBoxEditor* editor) { boxes_ = editor; }
    // The canvas fitted in the area (8 px margin) before zoom and pan.
    QRectF canvasBaseRect() const;
    // The canvas on screen (zoom and pan applied).
    QRectF canvasRect() const;
    void resetCanvasZoom();
    // The canvas view's zoom or pan changed (the full-canvas rail's "Fit" follows it).
    std::function<void()> onCanvasMoved;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class StudioPreviewCover;
    void paintCover(QPainter& p);
    void paintPickRing(QPainter& p, const QRect& box);
    bool picking() const;
    void canvasMoved();
    void paintFrameCanvas(QPainter& p);
    void paintFrameCover(QPainter& p);
    void framePress(QMouseEvent* e);
    void frameMove(QMouseEvent* e);
    void frameRelease();
    QPointF fractionAt(QPointF pos) const;

    StudioEditorController& c_;
    engine_qt::TextureView* view_;
    StudioPreviewCover* cover_;
    qint64 shownTexture_ = -1;
    bool dragging_ = false;
    bool halfWindowLimit_ = true;
    QPointF lastPos_;
    FrameCanvasView canvas_;
    FrameBoxEditor* boxes_ = nullptr;
    enum class FrameDrag { none, pan, move, edge };
    FrameDrag frameDrag_ = FrameDrag::none;
    FrameCanvasOverlay::Hit dragHit_;
};
