#pragma once
// The live stream's encoding rules that the quality screen, the desk's summary and the
// start of a stream share, so what the screen announces is what the stream does.

#include <QString>

class LiveQuality {
public:
    static constexpr int kMinKbps = 800;
    static constexpr int kMaxKbps = 12000;
    static constexpr int kStepKbps = 400;

    // The automatic video bitrate for an output of `resolution` lines.
    static int recommendedKbps(int resolution) { return resolution == 720 ? 2500 : 3500; }
    // "800 kbps", "2.5 Mbps", "12 Mbps".
    static QString bitrateLabel(int kbps);
    // The multiple of the slider's step nearest to `kbps`, halves going up.
    static int sliderStep(int kbps);
};
