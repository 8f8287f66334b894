#pragma once
// The aids layer of the desk's stage: a transparent widget over the stage picture that
// paints the canvas aids (PcAidsPainter) and lets every pointer event through. Each
// stage build hands it a new painter; it repaints only when that paints differently.

#include "app/screens/live_studio/canvas/pc_aids_painter.h"

#include <QWidget>

class PcAidsLayer : public QWidget {
public:
    explicit PcAidsLayer(QWidget* parent = nullptr);

    void setPainter(PcAidsPainter painter);
    const PcAidsPainter& aids() const { return painter_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PcAidsPainter painter_{false, false, {}, {}};
};
