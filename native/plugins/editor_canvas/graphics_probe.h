#pragma once

#include <string>
#include <vector>

namespace tarnwickeditorcanvas {

// A graphics card as the probe reports it.
struct GraphicsAdapter {
    std::string name;
    std::string vendor; // "NVIDIA", "AMD", "Intel" or ""
    std::string driver;
};

// What "probeGraphics" answers: whether OpenGL 3.3 works here, and the machine's cards.
//
// reason: "" when ok; "no_window" when no EGL display can be had; "no_context" when no
// context can be created or made current; "no_modern_context" when only a context below
// 3.3 can be had; "software_renderer" for Mesa's reference rasterisers (softpipe,
// swrast). llvmpipe is a usable renderer and answers ok.
struct GraphicsProbeResult {
    bool ok = false;
    std::string reason;
    std::string glVendor;
    std::string glRenderer;
    std::string glVersion;
    std::vector<GraphicsAdapter> adapters;

    // Fills ok, reason and the GL texts with a short-lived context on the calling thread.
    void probeOpenGl();
};

// The display-class PCI devices of the machine.
std::vector<GraphicsAdapter> listGraphicsAdapters();

} // namespace tarnwickeditorcanvas
