// Prints what the graphics probe answers in this process, one "key=value" a line; run
// by the editor canvas tests with another GL driver chosen through the environment.
#include <cstdio>

#include "plugins/editor_canvas/editor_canvas_plugin.h"

int main()
{
    const tarnwickeditorcanvas::GraphicsProbeResult r = tarnwickeditorcanvas::EditorCanvasPlugin::probeGraphics();
    std::printf("ok=%d\nreason=%s\nvendor=%s\nrenderer=%s\nversion=%s\n", r.ok ? 1 : 0, r.reason.c_str(),
                r.glVendor.c_str(), r.glRenderer.c_str(), r.glVersion.c_str());
    return 0;
}
