#pragma once
// The Lights tab: lighting presets around the presenter, the circle seen from above that
// turns a light around the presenter, the list of lights and a light's settings.

#include "app/screens/live_studio_workspace/studio_vec.h"

#include <nlohmann/json.hpp>

#include <QPointF>
#include <QString>

#include <optional>

class LiveStudioWorkspace;
class QVBoxLayout;

class StudioLightsPanel {
public:
    using Json = nlohmann::ordered_json;

    explicit StudioLightsPanel(LiveStudioWorkspace& ws);

    void install();
    // "soft", "studio", "side", "neon" or "none".
    void applyPreset(const QString& key);
    // The circle: a light position as a point of the 190 × 190 square, and a drag there.
    QPointF toCircle(const StudioVec3& p) const;
    void circlePress(QPointF q);
    void circleDrag(QPointF q);
    std::optional<StudioVec3> presenterPos() const;

    // Drops every motion's tracks of a light id that a new light takes over.
    static void dropTracksOf(Json& asset, const std::string& lightId);

private:
    void build(QVBoxLayout* rows);
    void settings(QVBoxLayout* rows, const QString& id);
    Json* light(const QString& id);

    LiveStudioWorkspace& ws_;
};
