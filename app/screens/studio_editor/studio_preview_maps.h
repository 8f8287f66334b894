#pragma once
// The three maps the composite screens send to the native studio preview: the job map
// that starts it (with the studio map of layers inside), and the live map of
// adjustments pushed to a running preview. Keys go in the engine's reading order.

#include <QSize>

#include <array>

#include "app/screens/studio_editor/studio_editor_model.h"

class StudioPreviewMaps {
public:
    // The preview canvas: the output canvas, or (when the screen is known) rendered at
    // the preview section's physical height, even-sized, aspect kept.
    static QSize previewCanvas(int canvasW, int canvasH, double screenHeight, double devicePixelRatio);

    static Json jobMap(const StudioEditorModel& m, QSize canvas, const Json& audioSources);
    static Json studioMap(const StudioEditorModel& m);
    static Json liveMap(const StudioEditorModel& m, bool hasTexture);

    // The tracking box (x, y, w, h) at time t from the keyframes (interpolated), or the
    // box fields without keyframes.
    static std::array<double, 4> effBoxAt(const StudioEditorModel& m, double t);
};
