// The studio's configuration entry, its background model hand-over and its floor.
#include "live/studio3d/live_studio3d_win.h"

#include <algorithm>

#include "live/json/json_reader.h"

namespace tarnwicklive {

// Takes in new settings and finished loads, and works out which draws are the floor.
// adoptFinishedLoad only stores the model and sets uploadPending; the GL work happens in
// uploadModel, which then calls findFloor. New settings, a finished load and a floor search each
// clear pictureFresh.
LiveStudio3dWin::LiveStudio3dWin() = default;

// GL objects are deleted by releaseGl on the compose thread; a pending load only drops
// its shared slot.
LiveStudio3dWin::~LiveStudio3dWin() = default;

void LiveStudio3dWin::setConfig(const std::string& text)
{
    if (text == lastConfig)
        return;
    JsonValue root;
    if (!parseJson(text, root) || !root.isObject())
        return;
    // Stored only once parsing has succeeded, so bad text is not mistaken for applied text on the
    // next call.
    lastConfig = text;
    pictureFresh = false;
    parseStudioConfig(*this, root);
}

void LiveStudio3dWin::setStatus(const char* state)
{
    std::lock_guard lock(statusLock);
    statusState_ = state;
}

std::string LiveStudio3dWin::statusState() const
{
    std::lock_guard lock(statusLock);
    return statusState_;
}

bool LiveStudio3dWin::adoptFinishedLoad()
{
    std::shared_ptr<GltfModel> loaded;
    std::string path;
    if (!loader.take(loaded, path))
        return false;
    pictureFresh = false;
    if (!loaded || loaded->draws.empty()) {
        setStatus("error");
        return true;
    }
    model = std::move(loaded);
    loadedPath = path;
    uploadPending = true;
    setStatus("ready");
    return true;
}

void LiveStudio3dWin::findFloor()
{
    floorFound = false;
    {
        std::lock_guard lock(statusLock);
        floorName.clear();
    }
    pictureFresh = false;
    for (StudioDraw& draw : draws)
        draw.isFloor = false;
    if (floor == "none" || draws.empty())
        return;
    std::string name = floor;
    if (name.empty()) {
        const float modelArea = (boundsMax[2] - boundsMin[2]) * (boundsMax[0] - boundsMin[0]);
        const float modelHeight = boundsMax[1] - boundsMin[1];
        float best = 0.0f;
        for (const StudioDraw& draw : draws) {
            const float sx = draw.boundsMax[0] - draw.boundsMin[0];
            const float sz = draw.boundsMax[2] - draw.boundsMin[2];
            const float thickness = draw.boundsMax[1] - draw.boundsMin[1];
            const float area = sx * sz;
            // A floor must be thin, cover at least 12% of the set's footprint and end within its
            // lowest quarter; a 10 by 8 slab may be 0.32 thick. The largest wins, the first on a
            // tie.
            if (thickness > std::max(sx, sz) * 0.03f + 0.02f || area < 0.12f * std::max(modelArea, 0.001f) ||
                draw.boundsMax[1] > boundsMin[1] + 0.25f * std::max(modelHeight, 0.001f) || !(area > best))
                continue;
            name = draw.objectName;
            best = area;
        }
        if (name.empty())
            return;
    }
    float height = -1e9f;
    bool matched = false;
    for (StudioDraw& draw : draws)
        if (draw.objectName == name) {
            draw.isFloor = true;
            // Several draws can share the name; the highest top becomes the floor's height.
            height = std::max(height, draw.boundsMax[1]);
            matched = true;
        }
    if (!matched)
        return;
    floorFound = true;
    // Status answers on other threads read both values, so they change together under the lock.
    std::lock_guard lock(statusLock);
    floorY = height;
    floorName = name;
}

} // namespace tarnwicklive
