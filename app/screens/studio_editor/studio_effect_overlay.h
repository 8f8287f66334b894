#pragma once
// The tracking box over the clip editor's preview while effect mode is on and the play
// position lies in a section: dragging anywhere moves the box, dragging the corner
// handle sizes it, and the release records a key at the play position.

#include <QWidget>

class StudioEditorController;
class StudioPreviewBox;

class StudioEffectOverlay : public QWidget {
    Q_OBJECT
public:
    StudioEffectOverlay(StudioEditorController& controller, StudioPreviewBox* preview);

    // Placed over the preview's picture; shown only while the box can be edited.
    void refresh();
    // The box outline and the size handle's touch area, in this widget's pixels.
    QRectF boxRect() const;
    QRectF handleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { none, move, resize };
    StudioEditorController& c_;
    StudioPreviewBox* preview_;
    Drag drag_ = Drag::none;
    QPointF last_;
};
