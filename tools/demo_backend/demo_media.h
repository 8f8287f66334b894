#pragma once
// The demo catalogue's pictures and graphics clips, made with the ffmpeg program in
// the backend's data folder: one process makes every clip, a second one every
// picture (its clip's graphics drawn over a colour gradient, with its title). What was made
// once is kept and reused while the list of media stays the same.

#include <string>
#include <vector>

namespace demobackend {

// A graphics clip: black background (keyed out by its brightness) with a coloured
// band that slides in under the headline box.
struct DemoClip {
    std::string file; // relative to the data folder
    int width = 0;
    int height = 0;
    std::string colour; // "0xRRGGBB"
};

// A catalogue picture (template thumbnail, event picture).
struct DemoPicture {
    std::string file; // relative to the data folder
    int width = 0;
    int height = 0;
    std::string title;
    std::string colour;
    int clip = -1; // index into the clips, or -1 for a plain gradient
};

class DemoMedia {
public:
    // Makes the files that are missing; false with `error` set when ffmpeg is missing
    // or failed. Only writes inside `dataFolder`.
    static bool make(const std::string& dataFolder, const std::vector<DemoClip>& clips,
                     const std::vector<DemoPicture>& pictures, std::string* error);
};

} // namespace demobackend
