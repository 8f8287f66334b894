#pragma once
// The marks over the engine's picture of the studio: floor grid, presenter places with
// their handles, screen labels, extra lights and where they aim, the picked object and
// the pivot of a camera drag. It takes no pointer events and keeps nothing between paints.

#include "app/config/zq_colors.h"
#include "app/screens/live_studio_workspace/studio_proj.h"

#include <QWidget>

class QPainter;
class StudioWorkspaceModel;

class StudioOverlayPainter : public QWidget {
public:
    StudioOverlayPainter(const StudioWorkspaceModel& model, const ZqColors& colors, QWidget* parent = nullptr);

    // Paints the overlay for a canvas of `size` (the viewport box).
    void paint(QPainter& p, QSizeF size) const;

    static void text(QPainter& p, const QString& label, QPointF at, const QColor& colour);
    // A studio-space segment as sixteen projected pieces; pieces with an end off screen
    // are left out, so lines through the camera lose only what lies behind it.
    static void line(QPainter& p, const StudioProj& proj, const StudioVec3& a, const StudioVec3& b);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintGrid(QPainter& p, const StudioProj& proj) const;
    void paintAnchors(QPainter& p, const StudioProj& proj) const;
    void paintScreens(QPainter& p, const StudioProj& proj) const;
    void paintLights(QPainter& p, const StudioProj& proj) const;
    void paintPicked(QPainter& p, const StudioProj& proj) const;
    void paintPivot(QPainter& p, const StudioProj& proj) const;

    const StudioWorkspaceModel& model_;
    const ZqColors& colors_;
};
